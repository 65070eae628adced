#pragma once

#include <cstdint>
#include <memory>

class CMidiTrackEvent;

// A new detached event of the class that serves a status (the bare message type 0x80-0xE0, 0xF0, 0xF7 or 0xFF)
// and a kind (the meta type for 0xFF, the carried message type for 0xF7; ignored otherwise). Null for a status
// that no class serves.
std::unique_ptr<CMidiTrackEvent> NewMidiEvent(std::int32_t id, int status, int kind);
