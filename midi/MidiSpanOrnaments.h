#pragma once

#include <cstdint>

#include "midi/MidiGroupBases.h"

// The ornaments of spanning marks, which divide their notes into played notes the group owns: the trill, the
// glissando and the two-note tremolo. Each is owned by its mark, its score partner.

// Trill (kind 12; partner ITrillTwin): every note under the line alternates with the note a step above, `rate`
// notes per quarter, ending exactly at the note's end. A rate or a note length that gives no pair leaves the note
// as it is.
class CMidiTrill : public CMidiNormalNoteAddingGroup {
public:
    static constexpr int kKind = 12;
    explicit CMidiTrill(std::int32_t id);
    void Render(CMidiMeasure& measure) override;
    // ceiling(L / q × rate / 2); 0 when that is not a positive count.
    static std::int32_t PairCount(std::int32_t length, std::int32_t division, int rate);
};

// A group rendered as one run over two notes, from the first note's measure: a note leaving it takes every note
// it made away, and a change of one of its measures renders it again in all of them.
class CMidiTwoNoteGroup : public CMidiNormalNoteAddingGroup {
public:
    using CMidiNormalNoteAddingGroup::CMidiNormalNoteAddingGroup;
    bool RemoveNote(CMidiTrackEvent* event) override;
    void OnMeasureChanged(CMidiMeasure* measure) override;
};

// Glissando (kind 11; partner IGlissandoTwin): from its first note to its second it climbs or falls through every
// pitch in between in equal slots, the second note starting after the last slot.
class CMidiGlissando : public CMidiTwoNoteGroup {
public:
    static constexpr int kKind = 11;
    explicit CMidiGlissando(std::int32_t id);
    void Render(CMidiMeasure& measure) override;
    // The start of the first note.
    std::int32_t GetStartTime() const override;
};

// Two-note tremolo (kind 16; partner ILongTremoloTwin): its two notes alternate in notes of two thirds of a
// stroke's step (a quarter halved once per stroke) over both notes' time, the second note itself played last.
// Only when the group has exactly two notes, the first not tied onward, the second not tied from before and
// starting where the first ends; otherwise every generated note goes. Rendered in the first note's measure.
class CMidiAltTremolo : public CMidiTwoNoteGroup {
public:
    static constexpr int kKind = 16;
    explicit CMidiAltTremolo(std::int32_t id);
    void Render(CMidiMeasure& measure) override;
};
