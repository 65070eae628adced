#pragma once

#include <cstdint>

#include "midi/MidiGroupBases.h"

// The ornaments of a chord's articulation record, each played on the chord's last note head by dividing its
// MIDI note into several played notes that the group owns and chains after it: the mordent, the turn and the
// one-note tremolo. Owned by the chord's score side.

// Common base: deleting the made notes when the group moves to another chord, and the division of a source note.
class CMidiStemOrnament : public CMidiArticulationNoteAddingGroup {
public:
    CMidiStemOrnament(std::int32_t id, int kind, int variant);
    // A new chord: the notes made for the old one go first.
    void SetStem(IPerformanceStem* stem) override;
    // Without a chord every made note goes. Otherwise the ornament divides its source, the MIDI note of the
    // chord's last head when it lies in `measure` and the group acts on it, reusing the notes it made there
    // before; the notes it no longer needs go.
    void Render(CMidiMeasure& measure) final;

protected:
    // Divides the source (the kind's own steps).
    virtual void Divide(CMidiNote& source) = 0;

private:
    CMidiNote* Source(const CMidiMeasure& measure) const;
};

// Mordent: variant 0 (kind 13, the inverted mordent) plays the upper neighbour, variant 1 (kind 14) the lower:
// main L/8, neighbour L/8, main for the rest, tied on like the source.
class CMidiMordent : public CMidiStemOrnament {
public:
    CMidiMordent(std::int32_t id, int variant);

protected:
    void Divide(CMidiNote& source) override;
};

// Turn (kind 17): five notes of L/5 each: main, lower, main, upper, main.
class CMidiTurn : public CMidiStemOrnament {
public:
    explicit CMidiTurn(std::int32_t id);

protected:
    void Divide(CMidiNote& source) override;
};

// One-note tremolo (kind 15): repeated notes every quarter / 2^strokes, each two thirds of that long.
class CMidiTremolo : public CMidiStemOrnament {
public:
    explicit CMidiTremolo(std::int32_t id);

protected:
    void Divide(CMidiNote& source) override;
};

// The first step of dividing a source note: unties the note that followed it (answered), and sets the source's
// played length. The further notes then follow with NextGeneratedNote.
CMidiNote* BeginDivision(CMidiNote& source, std::int32_t firstLength, CGeneratedEvents& generated);
// Links the last played note to the note that followed the source: tied when `tie`, else chained.
void EndDivision(CMidiNote& last, CMidiNote* saved, bool tie);
