#pragma once

#include <cstdint>
#include <utility>

#include "editor/ScoreEditorHooks.h"

class CBarlineChunk;
class CNoteChunk;
class CStemChunk;

// The click tools of the time signatures, key signatures, clefs, ties and glissandi: each works at the page x of a press in the
// editor's current staff row, records one named undo step and lays the part out again. A press that finds no
// measure, or a tool that does not apply there, records nothing.
namespace ScoreClickTools {

// The (numerator, denominator) a time-signature tool stands for; a denominator of 0 is the symbol form. The custom
// tool gives nothing here: its values are the palette set's.
std::pair<int, int> TimeSignatureOfTool(int tool);
// The accidental count and kind (0x80 sharps, 0x20 flats) of a key-signature tool; no accidentals for the first key
// tool (and any other id).
std::pair<int, int> KeySignatureOfTool(int tool);

// From the measure's column on, the part counts in numerator / denominator (with the courtesy signature at the end
// of the line before); at the start of the score's first part, 2/4 makes the default tempo a quarter at 60.
void InsertTimeSignatureAtPoint(CScoreEditor& editor, std::int32_t x, int numerator, int denominator, bool hidden);
// From the measure on, the staff is in the key of the tool; nothing on a percussion staff.
void InsertKeySignatureAtPoint(CScoreEditor& editor, std::int32_t x, int tool, bool hidden);
// Changes the clef under the pointer (the hot element), or the one at the start of the measure when the press is
// at its start, or inserts a clef at the press.
void InsertClefAtPoint(CScoreEditor& editor, std::int32_t x, int tool, bool hidden, CLayoutRect* hot);
// The staff loses its clefs and key signatures and starts with the percussion clef.
void SetPercussionStaff(CScoreEditor& editor);

// A barline tool on a barline: the barline takes the kind (1 single to 6 double repeat); with `keepRepeat` (the
// barline's rectangle marks a repeat that ends a line) a repeat kind stays a repeat: single, double and ending
// barlines become the repeat kinds 4, 7 and 8.
void ChangeBarline(CScoreEditor& editor, CBarlineChunk* barline, int kind, bool keepRepeat);
// A barline tool elsewhere: the column under x is split at x into two, the new one starting with a barline of the
// kind. A press at the very start or end of a measure splits nothing.
void InsertBarlineAtPoint(CScoreEditor& editor, std::int32_t x, int kind);

// Voice mode: the element under the pointer goes to the editor's current voice.
void SetVoiceAtPoint(CScoreEditor& editor);
// Hidden-symbols mode: the element under the pointer (a note's chord) is shown or hidden, one step per click.
void ToggleVisibilityAtPoint(CScoreEditor& editor);
// The pedal-line tool on a pedal line: a pedal change at the measure position of x.
void InsertPedalMark(CScoreEditor& editor, CLayoutRect* hot, std::int32_t x);
// Ctrl+click: the tool that makes the element under the pointer is chosen with its modifiers, and the custom
// values the element holds (a custom time signature's numbers, a custom tuplet's); without an element, the
// repeat-last-measure tool on such a measure, the multiple-measure rest with its count on one.
void PickToolFromElement(CScoreEditor& editor, const CHitPoint& point);

// The note is tied to the next note at its place: below the notes for a note on or under the middle line, above
// for a higher one, the other way round with `flip` (a right press).
void TieNote(CScoreEditor& editor, CNoteChunk* note, bool hidden, bool flip);
// Every note of the chord that can be tied is tied, each tie turned with `flip`.
void TieChord(CScoreEditor& editor, CStemChunk* stem, bool flip);
// A glissando from the note to the same note of the next chord of its voice.
void InsertGlissando(CScoreEditor& editor, CNoteChunk* note);
// Delete mode: the note's tie, the note's glissando, the ties of every note of the chord.
void DeleteTie(CScoreEditor& editor, CNoteChunk* note);
void DeleteGlissando(CScoreEditor& editor, CNoteChunk* note);
void DeleteChordTies(CScoreEditor& editor, CStemChunk* stem);

}  // namespace ScoreClickTools

// The hooks of the click tools above and of the property clicks (ScoreEditorProperties.h); the other hooks go to
// the next hooks (not owned, may be null).
class CScoreEditorClickHooks : public IScoreEditorHooks {
public:
    explicit CScoreEditorClickHooks(IScoreEditorHooks* next = nullptr) : m_next(next) {}
    bool Run(CScoreEditor& editor, const TEditorHookCall& call) override;

private:
    IScoreEditorHooks* m_next;  // not owned
};
