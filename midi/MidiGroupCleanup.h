#pragma once

class CMidiMeasure;

// What a measure does after its groups rendered: played notes of one staff voice and key must not overlap, and
// of several tempo events made by groups at one tick only the last one stays.

// Walks the measure's notes per staff voice and key: a note made by a group that starts inside the note before
// it is moved behind it (or deleted); a note before it that a group made or lengthened is cut at the note's
// start. Only notes made by groups are ever deleted; the performance chain closes over a deleted note.
void ResolveGroupNoteOverlaps(CMidiMeasure& measure);
// In every run of tempo events with the same start, the last stays and the other ones made by groups go.
void ThinGroupTempos(CMidiMeasure& measure);
