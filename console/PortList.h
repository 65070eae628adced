#pragma once

#include <cstdint>
#include <vector>

#include "playback/engine/MidiPortRecord.h"

class QComboBox;

// The list of output ports that the console and the MIDI dialogs offer: with `withAll` and more than one port in
// the mask, first "All devices" (item data -1); then one item per port whose bit is set in the mask, named by a
// letter ("A" for port 0), its item data the port index. The first item is selected.
void FillPortList(QComboBox& combo, const std::vector<CMidiPortRecord>& ports, std::uint32_t outputMask,
                  bool withAll);
