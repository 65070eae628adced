#pragma once

// A score read into measures of staves (tools/MeasureMusic.h), as a recognised score is compared with the MusicXML
// truth of its pages: the measure columns of every part in order, the parts' staves that are no ossia staves
// numbered top to bottom over the parts, and on each the clef, key and time in force at the measure's start, the
// notes (written pitch, octave lines taken off, ties to the next note), rests and grace notes with their times.

#include "tools/MeasureMusic.h"

class CScore;

namespace scorecompare {

// The score's derived state is brought up to date first (clefs handed to the events, events retimed). Parts with
// fewer measure columns than the longest are filled up with empty measures.
measuremusic::TMusic ReadScoreMusic(CScore& score);

}  // namespace scorecompare
