#pragma once

class CLongChunkData;
class CMeasure;

// The MIDI groups of the score's spanning marks. Each mark with a MIDI meaning (slur, hairpin or dynamics line,
// trill, glissando, accelerando or ritardando line) gets one group, linked to it as its twin and kept by the MIDI
// document; refreshing hands the group the MIDI notes the mark covers.

// Makes the mark's group when it has none and lists the notes again. Nothing for other kinds, while score-to-MIDI
// synchronisation is off, or when the mark's staff has no MIDI twin.
void RefreshSpanMidiGroup(CLongChunkData& data);
// Refreshes the groups of the marks that act on the stems of a score measure.
void RefreshSpanMidiGroupsOfMeasure(const CMeasure& measure);
