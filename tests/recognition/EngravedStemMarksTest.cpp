// Flags and tremolo strokes on the stems of a page engraved by another program (tests/data/engraved): a short
// thick oblique stroke across a stem, clear of its tip, is a tremolo mark and not a flag (also a few rows from the
// tip); the flags of real eighths of the same page still count.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

const char* kStanford = "stanford-sq-no-1-op-44-mvt1-m136-155";

struct TStemCase {
    const char* what;
    int staveTop;     // the top line's row of the stem's stave
    TLocRect stroke;  // the stem's columns and rows
    int direction;    // 0 up, 1 down
    TLocRect found;   // the ink the flag search found beside the stem
    TLocRect tipPart;  // the stem's rows between its heads and its tip
    int strokes;      // tremolo strokes across it (0: the ink is a flag)
};

// Each case's strokes counted on a page of the set's piece.
template <std::size_t N>
void CheckStrokes(const char* set, const char* piece, int pageNumber, const TStemCase (&cases)[N])
{
    auto prepared = recogtest::PrepareEngravedStaves(set, piece, pageNumber);
    ASSERT_TRUE(prepared.has_value()) << piece;
    CRecogPage& page = *prepared->page;
    for (const TStemCase& c : cases) {
        const int stave = recogtest::StaveIndexAt(page, c.stroke.left, c.staveTop);
        ASSERT_GE(stave, 0) << c.what << ": no stave there";
        CLocContext& localizers = page.GetLocalizers();
        CLocStem stem;
        stem.Init(&localizers);
        stem.stemLine = stem.candidate = stem.bounds = c.stroke;
        stem.direction = c.direction;
        EXPECT_EQ(stem.CountTremoloStrokes(c.found, c.tipPart, localizers.GetStave(stave).GetMeasures()), c.strokes)
            << c.what;
    }
}

TEST(EngravedStemMarks, AStrokeAcrossTheStemClearOfItsTipIsATremoloAndAFlagIsNot)
{
    const TStemCase cases[] = {
        // Quarters of the first violin (stem down) with one stroke a space above the tip.
        {"a stroke across a stem down through a staff line", 1272, {726, 1284, 728, 1368}, 1,
         {728, 1325, 742, 1346}, {726, 1303, 728, 1368}, 1},
        {"a stroke across a three-pixel stem down below the stave", 1720, {814, 1740, 817, 1816}, 1,
         {817, 1773, 831, 1794}, {814, 1752, 817, 1816}, 1},
        // An eighth of the first violin (stem up) whose flag leaves the tip and hangs on the right.
        {"a flag from the tip of a stem up", 492, {2253, 457, 2255, 560}, 0, {2255, 457, 2275, 514},
         {2253, 457, 2255, 515}, 0},
        // The same flag taken without the tip: it lies on one side of the stem only.
        {"a flag's lower part clear of the tip", 492, {2253, 457, 2255, 560}, 0, {2255, 480, 2275, 514},
         {2253, 457, 2255, 515}, 0},
        // A flat's upright with its bowl on the right, clear of the upright's top: ink on one side only.
        {"a bowl on one side of a stroke", 1720, {792, 1702, 794, 1755}, 0, {794, 1730, 809, 1753},
         {792, 1702, 794, 1755}, 0},
        // The stroke of the first case with the tip taken inside it: a stroke at the tip is a flag's place.
        {"a stroke reaching the tip", 1272, {726, 1284, 728, 1346}, 1, {728, 1325, 742, 1346},
         {726, 1303, 728, 1346}, 0},
    };
    CheckStrokes("leipzig", kStanford, 2, cases);
}

// Three strokes across the stem of a dotted chord (Smyth's quartet, page 2, the second violin): the stem runs on
// past the top stroke by a fifth of a space only, and the stroke's slant brings its right end nearer still.
TEST(EngravedStemMarks, StrokesAFewRowsFromTheTipAreATremolo)
{
    const TStemCase cases[] = {
        {"three strokes across a stem up, its tip four rows beyond them", 512, {825, 468, 827, 545}, 0,
         {812, 472, 841, 523}, {825, 468, 827, 540}, 3},
    };
    CheckStrokes("leipzig", "smyth-sq-in-e-minor-mvt1-m64-83", 2, cases);
}

// Strokes across stems through staff lines, well clear of the tip (Stanford's quartet in Bravura, page 2, the first
// violin's dotted quarters): the ink found beside the stem reaches the tip only by the staff lines' pieces on its
// way, or takes in the head's top; each stroke is still one tremolo stroke.
TEST(EngravedStemMarks, StaffLinesBesideTheStemDoNotHideAStrokesClearTip)
{
    const TStemCase cases[] = {
        {"a stroke across a stem down, staff lines beside it down to the tip", 1255, {578, 1255, 580, 1342}, 1,
         {580, 1276, 593, 1340}, {578, 1276, 580, 1342}, 1},
        // A stem up whose head (and its rhythm dot on the right) reaches into the rows searched: the head's columns
        // beside the stem also hold the stroke, and the head is no second stroke.
        {"a stroke across a stem up above its head and dot", 1255, {2273, 1267, 2275, 1343}, 0,
         {2275, 1295, 2288, 1332}, {2273, 1267, 2275, 1332}, 1},
    };
    CheckStrokes("bravura", "stanford-sq-no-1-op-44-mvt1-m136-155", 2, cases);
}

}  // namespace
