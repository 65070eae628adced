#pragma once

#include <cstdint>
#include <vector>

// The event record of a MIDI event placed in a measure: what a MIDI chunk holds and what its change operation
// swaps whole. Which fields a kind uses is said by the kinds (MidiChunkKinds.h).
struct CMidiChunkEvent {
    std::uint32_t tag = 0;       // the chunk's type tag
    std::int32_t time = 0;       // score time units from the start of the measure
    std::int32_t voice = -1;     // 0 to 3, -1 for none (one signed byte in the file)
    std::int32_t parameter = 0;  // meta type of "meta", creation parameter of "sysx", else 0
    std::int32_t data1 = 0;
    std::int32_t data2 = 0;
    std::vector<std::uint8_t> bytes;  // meta data after type and length, or a system-exclusive message

    bool operator==(const CMidiChunkEvent& other) const = default;
};
