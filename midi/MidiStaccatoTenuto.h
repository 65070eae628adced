#pragma once

#include <cstdint>

#include "midi/MidiGroupBases.h"

// The twin of a staccato (variant 1, kind 7) or tenuto (variant 0, kind 8) mark of a chord: shortens the played
// length of the chord's notes to the staccato option's percentage, or lengthens it by the tenuto option's
// percentage. A note tied to a following note keeps its length. The pieces the track ties behind a lengthened
// note are the group's. Owned by the chord's score side.
class CMidiStaccatoTenuto : public CMidiArticulationNoteAddingGroup {
public:
    CMidiStaccatoTenuto(std::int32_t id, bool staccato);
    bool IsStaccato() const { return GetVariant() != 0; }
    void Render(CMidiMeasure& measure) override;
    // Leaves the note, then deletes the pieces the group made in the note's measure.
    bool RemoveNote(CMidiTrackEvent* event) override;

    // The new played length for an option byte: staccato L × p / 100, tenuto L + L × p / 100, at least 1; -1
    // when the option is switched off (bit 7).
    static std::int32_t NewLength(bool staccato, std::int32_t length, int option);
};

// Whether the note goes on in a piece tied after it that is not a piece made by a group.
bool IsTiedForward(const CMidiNote& note);
