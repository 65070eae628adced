#pragma once

// How well a recognised score agrees with the score its pages were drawn from. Both scores are read into plain
// facts: every note, every rest and, for every staff in every row of music, the clef, key and time it opens with
// and its measure count. A note is (part, staff, row, column in the row, onset in the measure in time units,
// written pitch, duration in time units); two notes match one to one when all of these are equal. The same notes
// compared without their duration, and the rests by (part, staff, row, column, onset, duration), give the other
// two figures. Tied notes count one by one; grace notes are left out. The ties are counted apart, by the note
// each starts from (without its duration), and touch none of the note figures. Keys are found per row of music, so an
// extra or a missing barline costs the notes after it in its row and nothing in the rows that follow.
//
// Typical use:
//     const scorecompare::TScoreFacts truth = scorecompare::ReadScoreFacts(drawnScore);
//     const scorecompare::TScoreFacts found = scorecompare::ReadScoreFacts(recognisedScore);
//     const scorecompare::TComparison result = scorecompare::CompareScores(truth, found);
//     std::printf("notes F1 %.3f\n", result.notes.F1());

#include <cstdint>
#include <string>
#include <vector>

class CPart;
class CScore;
class CSystemManager;

namespace scorecompare {

// A note or a rest of a score. `row` counts the rows of music of the part from 0, `column` the measure columns
// of the row from 0; `staff` counts the part's staves without ossia staves. Times are the score's units (a whole
// note is 172032); the pitch is the written one as a MIDI number (the clef, key signature and accidentals in
// force; an octave line is not applied), 0 for a rest.
struct TScoreNote {
    int part = 0;
    int staff = 0;
    int row = 0;
    int column = 0;
    std::int32_t onset = 0;
    int pitch = 0;
    std::int32_t duration = 0;
    bool rest = false;

    auto operator<=>(const TScoreNote&) const = default;
};

// One staff in one row of music: what it opens with (clef type, key as + sharps / - flats, time signature as
// numerator and denominator, 0/0 when none is in force) and how many measure columns the row has.
struct TStaffRow {
    int part = 0;
    int staff = 0;
    int row = 0;
    int page = 0;  // the page of the part the row stands on, from 0
    int clef = -1;
    int key = 0;
    int timeNumerator = 0;
    int timeDenominator = 0;
    int measures = 0;
};

struct TScoreFacts {
    std::vector<TScoreNote> notes;  // notes and rests
    std::vector<TStaffRow> rows;    // by part, row, staff
    std::vector<TScoreNote> tieStarts;  // the notes a tie leaves, duration 0
    int pages = 0;                  // pages of the part with the most pages
};

// Reads the facts of every part, or with `onlyPart` of that part alone (numbered 0 in the facts). The score's
// derived state is brought up to date first (clefs handed to the events, accidentals threaded, events retimed), and
// the score is paginated when a part has no pages yet; the rows are those of the part's pages.
TScoreFacts ReadScoreFacts(CScore& score, int onlyPart = -1);

// Clefs handed to the events, accidentals threaded and events timed, as after opening a document: a score just
// built by the recogniser or a generator may not have done it for every measure.
void RefreshDerivedState(CPart& part);

// For every staff of the part's grid its number among the part's staves that are no ossia staves; -1 for an
// ossia staff.
std::vector<int> MainStaffNumbers(const CSystemManager& grid);

// The facts of one page (from 0) of the part pages: its rows only, numbered again from 0.
TScoreFacts PageFacts(const TScoreFacts& facts, int page);

// Counts of one kind of object.
struct TMatchCounts {
    int truth = 0;    // in the truth
    int found = 0;    // in the recognised score
    int matched = 0;  // matched one to one

    int FalsePositives() const { return found - matched; }
    int FalseNegatives() const { return truth - matched; }
    // 1 when there is nothing to find and nothing was found.
    double Precision() const;
    double Recall() const;
    double F1() const;
    TMatchCounts& operator+=(const TMatchCounts& other);
};

// Staff rows of the truth whose value the recognised score has for the same part, staff and row.
struct TAgreement {
    int rows = 0;
    int agreed = 0;

    double Fraction() const { return rows == 0 ? 1.0 : static_cast<double>(agreed) / rows; }
    TAgreement& operator+=(const TAgreement& other);
};

struct TComparison {
    TMatchCounts notes;        // every field
    TMatchCounts pitches;      // notes without their duration
    TMatchCounts rests;        // rests
    TMatchCounts ties;         // ties, by the note each leaves
    TAgreement clefs, keys, times, measures;

    TComparison& operator+=(const TComparison& other);
};

TComparison CompareScores(const TScoreFacts& truth, const TScoreFacts& found);

// The truth against nothing: every note, rest and staff row missed (a page that failed).
TComparison CompareWithNothing(const TScoreFacts& truth);

// One line of text per field of a note, for messages: "p0 s1 r2 c3 @43008 pitch 67 dur 43008".
std::string DescribeNote(const TScoreNote& note);

}  // namespace scorecompare
