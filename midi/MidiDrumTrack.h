#pragma once

// The automatic drum track of a score: one track of the part that plays the drums, filled measure by measure
// from the score's drum arrangement (its pattern entries), each pattern repeating over its range of measures.

class CDrumData;
class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;

// Every other part drops its automatic drum track; the given part (null: none) makes or refreshes its own when
// the arrangement plays anything, and drops it otherwise.
void SetMidiDrumPart(CMidi& midi, CMidiPart* part);
// The part's automatic drum track, filled again from the first system; made (named "Automatic drum track", one
// measure in every system) when the part has none.
CMidiTrack* GetOrCreateDrumTrack(CMidiPart& part);
// Fills the drum track's measures from the system on (null: from the first) with the entries of the arrangement;
// measures after the last entry keep their events. Nothing for a track that is not its part's drum track.
void FillDrumTrack(CMidiTrack& track, const CMidiSystem* from);
// A measure that joined (or became the first of) its part's drum track takes the arrangement's entry for its
// measure number; a measure of any other track is left alone.
void FillDrumMeasure(CMidiMeasure& measure);
// Replaces the measure's events by the notes of the pattern entry for each measure of its system (the first
// measure of the track keeps its pan and volume controllers, made when missing).
void FillMeasureFromDrumPattern(CMidiMeasure& measure, CDrumData& entry);
