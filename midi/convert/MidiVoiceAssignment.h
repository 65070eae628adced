#pragma once

class CMidiMeasure;
class CMidiTrack;

// Voice assignment of the conversion of MIDI into notation: every note of a track gets one of the staff's four
// voices (0..maxVoice), or -1 when none is free; notes with -1 are not written. Notes that start and end together
// share a voice as a chord; a note that overlaps a sounding one takes another voice; a note of the same pitch as
// one already in its chord takes a voice of its own; and a chord standing alone is spread over the voices that the
// measure uses but that are silent around it.

// Every measure of the track in order, each starting with all voices free.
void AssignTrackVoices(CMidiTrack& track, int maxVoice);
// One measure; `busy` holds the four busy flags (a voice holding a sounding note), cleared by the caller.
void AssignMeasureVoices(CMidiMeasure& measure, bool (&busy)[4], int maxVoice);
