#pragma once

// Writing score measures again from their MIDI twins after the MIDI side was edited (notes moved, stretched,
// erased, pasted or snapped in a MIDI view), so that score and MIDI agree again. The notation comes from the
// MIDI-to-notation conversion of one measure without its stem and beam passes; a copy of the old measures taken
// first gives the new notation back what MIDI does not know: the marks of the old notes (articulations, fermatas,
// stem lengths, head shapes), the lyrics, arpeggios and hidden voices of the events at equal times, the old
// spacing and beaming. Ties into and out of the rewritten measures are made again, slurs and other spanning
// objects take the new stems, and the MIDI measures are then rendered afresh from the new notation.
// Every change of the score goes through the caller's transaction, so the MIDI edit is undone as one step.

#include <vector>

class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;
class COperationTransaction;

// Rewrites the score twins of the measures (those without a twin are left out) in one step of `transaction`.
// Nothing happens for an empty list.
void RebuildScoreFromMidiMeasures(const std::vector<CMidiMeasure*>& measures, COperationTransaction& transaction);
// Every measure of a track linked to a staff.
void RebuildScoreForTrack(CMidiTrack& track, COperationTransaction& transaction);
// Every track of a part linked to a score part.
void RebuildScoreForPart(CMidiPart& part, COperationTransaction& transaction);

// Adds to `measures` every measure of the notes joined to `note` by ties (the pieces of one tied note) and by
// the performance chain, each once; the list stays in system order, then track order.
void CollectNoteChainMeasures(CMidiNote& note, std::vector<CMidiMeasure*>& measures);
// Adds one measure to such a list at its place, unless it is there already.
void AddMeasureInOrder(CMidiMeasure* measure, std::vector<CMidiMeasure*>& measures);
