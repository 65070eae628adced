#pragma once

#include <cstdint>

#include "midi/MidiNoteGroup.h"

// The twin of a hairpin or dynamics line (its score partner answers IDynamicsSpanTwin): the played velocities of
// its notes run from the line's begin velocity at its first note to its end velocity at its last, in proportion
// to each note's start. Owned by the line.
class CMidiCrescendo : public CMidiNoteGroup {
public:
    static constexpr int kKind = 2;

    explicit CMidiCrescendo(std::int32_t id);
    void Render(CMidiMeasure& measure) override;

    // The velocity at `start` between t0 and t1: begin when t1 − t0 < 1, else begin + (start − t0) × (end −
    // begin) / (t1 − t0) truncated toward zero; held in 0..127.
    static int VelocityAt(std::int32_t start, std::int32_t t0, std::int32_t t1, int begin, int end);
};
