#pragma once

// A recognised piece against its truth, both read into measures of staves (tools/MeasureMusic.h).
//
// Notes are compared after tied notes are merged on both sides (a note tied to the next note of its pitch on its
// staff, in its measure where its end meets that note's onset, else at the start of the next measure, takes over
// that note's duration), grace notes apart. Two figures of the notes:
// - strict: a note is (staff, measure index, onset in the measure, written pitch, duration); the truth's and the
//   result's notes match one to one when all are equal, so a measure lost or added shifts every measure after it.
// - paired: the measures of the truth and of the result are paired in order by dynamic programming, the pairs
//   chosen so that the most notes and rests match within pairs (then the most pairs); a note then matches within
//   its pair of measures by (staff, onset, pitch, duration). A barline lost costs the notes of the two measures it
//   joined, not the rest of the piece: the gap between the two figures is what the measure structure costs.
// Rests are compared the same two ways by (staff, measure, onset, duration), a whole rest alone in its voice at the
// start of a measure taken for the measure's length on both sides (a measure's rest); grace notes within pairs by
// (staff, pitch). Clefs, keys and times are compared on every staff of every measure of the truth with its paired measure
// (a measure of the truth without a pair disagrees). A staff's measure fills its time when its notes and rests end
// exactly where its time signature ends it.
//
// Typical use:
//     const measuremusic::TMusicComparison c = measuremusic::CompareMusic(truth, found);
//     std::printf("strict %.3f paired %.3f\n", c.notesStrict.F1(), c.notesPaired.F1());

#include <string>
#include <utility>
#include <vector>

#include "tools/MeasureMusic.h"
#include "tools/ScoreComparison.h"

namespace measuremusic {

struct TMusicComparison {
    scorecompare::TMatchCounts notesStrict, notesPaired;
    scorecompare::TMatchCounts restsStrict, restsPaired;
    scorecompare::TMatchCounts graces;  // within paired measures
    scorecompare::TAgreement clefs, keys, times;  // staves of the truth's measures
    scorecompare::TAgreement truthFilled;  // staves of the truth's measures that fill their time
    scorecompare::TAgreement foundFilled;  // staves of the result's measures that fill their time
    scorecompare::TAgreement truthVoicesFilled, foundVoicesFilled;  // the same in every voice of the staff
    int truthMeasures = 0, foundMeasures = 0, pairedMeasures = 0;
    int truthStaves = 0, foundStaves = 0;
    int scores = 0;               // pieces added up
    int measureCountsEqual = 0;   // pieces whose result has as many measures as the truth
    int staffCountsEqual = 0;     // pieces whose result has as many staves as the truth

    TMusicComparison& operator+=(const TMusicComparison& other);
};

// A note or a rest after the ties are merged.
struct TMergedNote {
    int staff = 0;
    int measure = 0;
    TWholeFraction onset;
    int pitch = 0;  // 0 for a rest
    TWholeFraction duration;
    bool rest = false;

    auto operator<=>(const TMergedNote&) const = default;
};

// The notes and rests of the music, grace notes left out, each tied note merged with the notes it is tied to;
// sorted.
std::vector<TMergedNote> MergeTies(const TMusic& music);

// The measures paired in order, (truth index, result index), ascending in both.
std::vector<std::pair<int, int>> PairMeasures(const TMusic& truth, const TMusic& found);

TMusicComparison CompareMusic(const TMusic& truth, const TMusic& found);

// For a person: the truth's measures without a pair, and for each pair of measures (numbered from 1) the notes and
// rests missed and found in excess and the clefs, keys and times that differ, one line each.
std::vector<std::string> DescribeDifferences(const TMusic& truth, const TMusic& found);

}  // namespace measuremusic
