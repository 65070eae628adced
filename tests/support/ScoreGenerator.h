#pragma once

// A generator of large, varied scores for round-trip tests and benchmarks: one part of several staves and many
// columns, every measure filled with notes, chords, rests, beams, ties, slurs, hairpins, lyrics, dynamics and
// tempo marks, under clefs, key and time signatures; some slurs and hairpins run on into the next measure. Further
// kinds join through `extras`, which run once per measure after the built-in content.

#include <functional>
#include <string>
#include <vector>

class CMeasure;
class CPart;
class CScore;

namespace testsupport {

// What one measure of the generated score is, for an extra kind that fills it further.
struct GeneratedMeasure {
    CScore& score;
    CMeasure& measure;
    int column = 0;
    int staff = 0;
};

struct ScoreGeneratorOptions {
    int staves = 8;
    int columns = 800;
    // Vertical events in each measure (each a note, a chord or a rest per staff).
    int eventsPerMeasure = 4;
    // Columns of this width fill about eight to a line of a letter page (about 100 pages for 800 columns).
    int columnWidth = 8000;
    std::vector<std::function<void(const GeneratedMeasure&)>> extras;
};

// A new part of one staff and one column (ids from the score's counter) after the score's parts, named and made
// current.
CPart& AddEmptyPart(CScore& score, const std::string& name);

// Adds one generated part to `score` (ids from the score's counter) and makes it current. Deterministic: the
// same options give the same score.
void GenerateScore(CScore& score, const ScoreGeneratorOptions& options = {});

}  // namespace testsupport
