#pragma once

// The score's MIDI twin: building the whole MIDI model from a score, and rendering single score objects into
// their MIDI measures (used by the full build and by the incremental synchronisation alike). Every MIDI object
// built from a score object takes that object's id and is linked to it; events made for several values of one
// score object (controllers, lyrics, tempos) take fresh ids from the document's counter.

#include <cstdint>

class CKeySignatureChunk;
class CMeasure;
class CMeasureChunk;
class CMidi;
class CMidiChunk;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CNoteChunk;
class CPart;
class CScore;
class CScoreObject;
class CStaff;
class CSystem;
class CVerticalEventChunk;
class IControlChange;
class ITempoChange;

// The program-wide switch of score-to-MIDI synchronisation: off when the program starts, turned on by every full
// build. While it is off, notes, ties and refreshes leave the twin alone.
bool IsScoreMidiSyncOn();
void SetScoreMidiSync(bool on);

// Turns the synchronisation off for a scope (the conversion of MIDI into notation writes score objects that must
// not feed back), and back to its former state when the scope ends, however it ends.
class CScoreMidiSyncPause {
public:
    CScoreMidiSyncPause() : m_was(IsScoreMidiSyncOn()) { SetScoreMidiSync(false); }
    ~CScoreMidiSyncPause() { SetScoreMidiSync(m_was); }
    CScoreMidiSyncPause(const CScoreMidiSyncPause&) = delete;
    CScoreMidiSyncPause& operator=(const CScoreMidiSyncPause&) = delete;

private:
    bool m_was;
};

// Tempo in quarter notes per minute from a beat note value (code 1 breve .. 9 128th) with dots, and back.
std::int32_t TempoToQuarterBpm(int beatCode, int dots, std::int32_t bpm);
std::int32_t QuarterBpmToTempo(std::int32_t quarterBpm, int beatCode, int dots);

// ---- Whole model ----
// Removes every part of the model, then builds one MIDI part per score part. False when the score has no parts or
// a part fails.
bool BuildMidiFromScore(CScore& score, CMidi& midi);
// The same; a build that fails leaves an empty model.
bool BuildMidiFromScoreOrClear(CScore& score, CMidi& midi);
// Resets the MIDI part (master track only), links it, makes one system per column and one track per staff that
// is not an ossia staff.
bool BuildMidiPart(CPart& part, CMidiPart& midiPart);
// Links the track, gives it one measure per column of the part (the staff's measure's id, or a fresh one for an
// empty cell) and fills them.
bool BuildMidiTrack(CStaff& staff, CMidiTrack& track);
// The performance groups of the staff's spanning objects take the notes they cover and render into the track.
void RenderSpanningMidiGroups(CStaff& staff, CMidiTrack& track);
// After a spanning object of the staff was made or changed: the pieces of its spanning objects are built again and,
// while the staff has a MIDI track kept in step, their performance groups render anew.
void RefreshStaffMidiTrack(CStaff& staff);
// Renders everything of the score measure into its MIDI measure, then processes the part's regeneration queue.
bool FillMidiMeasureFromScore(CMeasure& measure, CMidiMeasure& midiMeasure);
// The rendering of FillMidiMeasureFromScore alone: the column's signature, the key that starts in the measure,
// and every note and chunk (existing twins are refreshed, missing ones made).
void RenderScoreMeasure(CMeasure& measure, CMidiMeasure& midiMeasure);
// The time signature, measure span and playback flag of the column.
void SetFromScoreSystem(const CSystem& column, CMidiSystem& system);

// ---- One score object into one MIDI measure ----
// Each takes the existing MIDI event (or null) and answers the event.
CMidiNote* CreateMidiNoteForNoteHead(CNoteChunk* note, CMidiMeasure* measure, CMidiNote* existing);
CMidiTrackEvent* RenderChunkToMidi(CMeasureChunk* chunk, CMidiMeasure* measure, CMidiTrackEvent* existing);
CMidiTrackEvent* RenderControlChangeEvents(IControlChange& source, CMidiMeasure* measure, CMidiTrackEvent* existing);
CMidiTrackEvent* RenderTempoChange(ITempoChange& source, CScoreObject& chunk, CMidiMeasure* measure,
                                   CMidiTrackEvent* existing);
// Pressures, pitch bends, program changes, meta and system-exclusive events of MIDI chunks.
CMidiTrackEvent* RenderMidiChunk(CMidiChunk& chunk, CMidiMeasure* measure, CMidiTrackEvent* existing);
CMidiTrackEvent* RenderLyric(CVerticalEventChunk& event, int index, CMidiMeasure* measure, CMidiTrackEvent* existing);
// The key of the signature (sharps positive, flats negative), major, for the measure's track in its system.
void UpdateMidiKeySignature(const CKeySignatureChunk& signature, CMidiMeasure& measure);
// For a controller source: every event of it that stands in a measure leaves it, and is deleted when asked.
void RemoveControlChangeEvents(CMeasureChunk& chunk, bool del);
// Renders one MIDI event again from its score source; an event without a source or measure is answered as is.
// Null while the synchronisation is off.
CMidiTrackEvent* RefreshMidiEventFromScore(CMidiTrackEvent* event);
// The key-signature event of track `index` in the system: the previous key continues when it is the same.
void SetKeySignatureForTrack(CMidiSystem& system, int index, int key, int mode);

// ---- Times ----
// Start and length of the note in the measure, cut at the measure's end (a note at the very end gets the measure
// length as start and 0 as length).
void GetClampedNoteTimes(const CNoteChunk& note, const CMidiMeasure& measure, std::int32_t& start,
                         std::int32_t& length);
// The written times: the start before the grace notes that moved the event, the length with them, clamped alike.
void GetWrittenNoteTimes(const CNoteChunk& note, const CMidiMeasure& measure, std::int32_t& start,
                         std::int32_t& length);
// t2 in m2 follows t1 in m1 directly: same measure and time, or the next measure of the track from 0 when t1
// reached the end of m1.
bool IsContiguousTime(std::int32_t t1, const CMidiMeasure* m1, std::int32_t t2, const CMidiMeasure* m2);
bool AreNotesContiguous(const CMidiNote* first, const CMidiNote* second);

// Ties made and taken away on the score side.
void TieMidiNotes(CNoteChunk* first, CNoteChunk* second);
void UntieMidiNote(CNoteChunk* note);

// The MIDI twins of score objects, null when there is none.
CMidiMeasure* MidiMeasureOf(const CMeasure* measure);
CMidiNote* MidiNoteOf(const CNoteChunk* note);
