#pragma once

#include <cstdint>

#include "midi/MidiGroupBases.h"

// The twin of an accent mark of a chord: raises the played velocity of the chord's notes (and of their tie
// chains) above the velocity written on each note head. Kinds 3 (sforzato) and 4 (sforzando) add 30 percent
// whatever the chord's accent option says; kinds 5 (strong accent) and 6 (accent) add the option's percentage
// unless the option is switched off. Owned by the chord's score side.
class CMidiAccent : public CMidiArticulationGroup {
public:
    static constexpr int kFixedPercentage = 30;

    CMidiAccent(std::int32_t id, int kind);
    void Render(CMidiMeasure& measure) override;

    // The percentage a kind adds under an accent option byte; -1 when it adds nothing.
    static int Percentage(int kind, int option);
    // v + v × percentage / 100, truncated, held in 0..127.
    static int AccentedVelocity(int velocity, int percentage);
};
