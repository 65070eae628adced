#pragma once

#include <cstdint>
#include <vector>

#include "midi/MidiGroupBases.h"

// The twin of an accelerando or ritardando line (its score partner answers ITempoSpanTwin): tempo events of its
// own on the master track, every tenth of the span, running from the begin percentage to the end percentage of
// the tempo in force where the line begins; at the span's end the tempo returns to that base tempo. Each system
// places the events that fall in it. Owned by the line.
class CMidiAccelerando : public CMidiNormalEventAddingGroup {
public:
    static constexpr int kKind = 0;

    explicit CMidiAccelerando(std::int32_t id);
    // The measures of its notes and the master-track measure of each of their systems.
    void GetMeasures(std::vector<CMidiMeasure*>& measures) const override;
    void Render(CMidiMeasure& measure) override;

    // The tempo of a step: S + (t − b) × D / (span − h), with the product formed first.
    static std::int32_t StepBpm(std::int32_t s, std::int32_t d, std::int32_t t, std::int32_t b, std::int32_t span,
                                std::int32_t h);
    // The first grid time in a system starting at `systemStart`: b + h when b lies in it or later, else the first
    // point b + k × h after the last one at or before the system's start.
    static std::int32_t FirstStep(std::int32_t b, std::int32_t h, std::int32_t systemStart);
};
