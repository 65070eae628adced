#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The stored choice of MIDI devices: profile section "Midi Devs", entries "OutDevNames" and "InpDevNames", each
// the chosen devices' names, every one followed by "\n".

// The output port mask that the stored names choose among the output ports (bit n = port n); port 0 when no
// name matches; 0 when there is no port.
std::uint32_t ReadMidiOutputDeviceMask();
// The input port mask that the stored names choose among the input devices (bit n + 1 = device n); device 0
// when no name matches; 0 when there is no input device.
std::uint32_t ReadMidiInputDeviceMask();

// The mask that `stored` chooses among `names` (list order): each name picks the first device of that exact
// name, which sets bit (index + firstBit); names of no device are skipped; no match gives the first device's
// bit. Devices beyond bit 31 cannot be chosen.
std::uint32_t DeviceMaskFromStoredNames(const std::vector<std::string>& names, const std::string& stored,
                                        int firstBit);
