#pragma once

// An extra for the score generator that adds every further kind of notation object, each made by its own creation
// call: octave lines, trills, tuplets, pedal lines with steps, ossias, written crescendi and tempo change lines,
// tremolos, glissandi, arpeggios, texts, guitar chords, breath, expression, pedal, rehearsal and tempo symbols,
// articulations and accidentals, jump signs, and the MIDI events that live in measures. The kinds take turns by
// column on the two top staves, so twelve columns hold every kind at least once.

#include <functional>

#include "tests/support/ScoreGenerator.h"

namespace testsupport {

// Columns needed for the extra to have placed every kind once.
constexpr int kEveryKindColumns = 12;

std::function<void(const GeneratedMeasure&)> EveryKindExtra();

}  // namespace testsupport
