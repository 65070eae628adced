#pragma once

// The entry points through which the score keeps its MIDI twin in step. The score calls them after its own
// change; each does nothing while the score has no twin or the synchronisation is off. Structural additions
// (parts, staves, columns, measures) make their MIDI objects at once; content edits mark the MIDI measure for
// rebuilding, and the part's queue renders it again when the edit step ends (or is undone or redone).
// Removals need no call: a MIDI object goes with its score object.

class CMeasure;
class CModelDocument;
class CPart;
class CScore;
class CStaff;
class CSystem;

void MidiSyncPartInserted(CPart& part);
void MidiSyncStaffInserted(CStaff& staff);
void MidiSyncColumnInserted(CSystem& column);
void MidiSyncMeasureAttached(CMeasure& measure);
// Two measures of a part changed cells (either may be null for an empty cell): their MIDI measures follow them
// into the tracks and systems of their new cells, and the cells they left get empty MIDI measures.
void MidiSyncMeasuresSwapped(CMeasure* first, CMeasure* second);
// The time signature of a column changed, or the column moved to another signature: every column under the same
// signature gives its MIDI system the signature again and retimes its measures, whose twins then rebuild.
void MidiSyncSignatureChanged(CSystem& column);
// The score's drum arrangement or drum part changed: the drum part's twin makes or refills its automatic drum
// track, the other parts drop theirs.
void MidiSyncDrumTrackChanged(CScore& score);
// The score's default tempo changed: the twin's default tempo event takes it.
void MidiSyncDefaultTempoChanged(CScore& score);
// Something in the measure changed: its MIDI measure waits in the queue.
void MidiSyncMeasureChanged(const CMeasure* measure);
// Renders every waiting measure of the document's twin.
void MidiSyncProcess(CModelDocument* document);
