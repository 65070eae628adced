#pragma once

#include <cstdint>

#include "midi/MidiGroupBases.h"

// The twin of a slur (its score partner answers ISlurTwin): plays its notes legato, each lengthened by the slur's
// percentage unless the slur switches that off, and none sounding past the end of the slur's last note. A note
// tied to a following note keeps its length. The pieces the track ties behind a lengthened note are the
// group's. Owned by the slur.
class CMidiSlur : public CMidiNormalNoteAddingGroup {
public:
    static constexpr int kKind = 9;

    explicit CMidiSlur(std::int32_t id);
    void Render(CMidiMeasure& measure) override;
    // Leaves the note, then deletes the pieces the group made in the note's measure.
    bool RemoveNote(CMidiTrackEvent* event) override;

    // L + L × p / 100 when extending, then cut so that start + L ≤ latestEnd.
    static std::int32_t NewLength(std::int32_t start, std::int32_t length, bool extend, int percentage,
                                  std::int32_t latestEnd);
};
