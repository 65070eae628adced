#pragma once

// Edits of MIDI events and systems that are twins of score objects. They change the score, with undo, and the
// twin follows the score as after any score edit; nothing here changes the MIDI side directly.

#include <cstdint>

class CMidiControlEvent;
class CMidiMeasure;
class CMidiNote;
class CMidiSystem;
class CMidiTempo;
class CMidiTrackEvent;
class COperationTransaction;

// Why a cell of the event list that an event twinned with the score refuses to take is refused: the id of the
// message for the user, 0 when nothing speaks against the edit. The start and the duration of a note of the score
// (and the time of its note-off row, which is the note's end) are those of its notation: the played times are
// rendered from the note's place and value whenever its measure is rebuilt, so they are changed in the score.
int LinkedEditRefusal(const CMidiTrackEvent& event, int column);

// A note linked to a score note head: a new pitch through the head's pitch, a new velocity on the head and on
// every head tied to it before and after. False for a note without a score note head.
bool ChangeLinkedNote(COperationTransaction& transaction, CMidiNote& note, int pitch, int velocity);
// A tempo event with a score tempo source changes the source; the model's default tempo of a score changes the
// score's default tempo, keeping its beat unit. False for any other tempo event (it changes on the MIDI side).
bool ChangeLinkedTempo(COperationTransaction& transaction, CMidiTempo& tempo, std::int32_t microseconds);
// A controller with a score source: the source takes the edited value. False without a source.
bool ChangeLinkedController(COperationTransaction& transaction, CMidiControlEvent& event, int value);
// The time signature of a system that is the twin of a score column: the column gets a signature of its own
// when it has none and takes numerator and denominator; its measures are recomputed. Answers the system's
// time-signature event afterwards; null for a system without a column.
CMidiTrackEvent* SetLinkedTimeSignature(COperationTransaction& transaction, CMidiSystem& system, int numerator,
                                        int denominator);
// A tempo copied into a measure of a system that is the twin of a score column: a hidden metronome mark (a
// quarter beat at the tempo's beats per minute) at that time of the column's first measure. Answers the mark's
// MIDI tempo; null when the system has no column or the column no first measure.
CMidiTrackEvent* InsertLinkedTempo(COperationTransaction& transaction, CMidiMeasure& measure, std::int32_t ticks,
                                   std::int32_t microseconds);
