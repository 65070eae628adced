// The lines at the ends of a stem: beams of 1 to 4 lines at three resolutions, a beam on one side, slopes that
// disagree, a detached tip, short traces; the parallel-line search and the line helpers.
#include <cmath>

#include <gtest/gtest.h>

#include "recognition/symbols/StemEnds.h"
#include "tests/recognition/BeamRecords.h"
#include "tests/recognition/StemPages.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TBeamSpec;
using testsupport::TChordSpec;

TChordSpec UpChord(double x, int step)
{
    TChordSpec chord;
    chord.x = x;
    chord.heads = {{step, true, EHeadKind::kFilled, 0}};
    chord.stem = 1;
    return chord;
}

// Beams of 1 to 4 lines, 0.25 spaces apart: the line at the tip is traced (the lines further in are counted by
// the head search); the stems lengthened by 0.75 spaces for every line past the first, as engravers do.
TEST(StemEnds, BeamLinesAreTracedAtEveryResolution)
{
    for (int dpi : {150, 300, 600}) {
        for (int lines = 1; lines <= 4; ++lines) {
            CPageMaker maker = stemtest::OneStave(dpi);
            const double sp = std::round(0.07 * dpi);
            TChordSpec chord = UpChord(1.0 * dpi, 7);
            chord.length += 0.75 * (lines - 1);
            const int a = maker.AddChord(chord);
            chord.x += 3 * sp;
            chord.heads[0].step = 5;
            const int b = maker.AddChord(chord);
            chord.x += 3 * sp;
            chord.heads[0].step = 6;
            const int c = maker.AddChord(chord);
            maker.AddBeam({a, c, lines, 0.3 * sp});
            auto page = stemtest::Build(maker);
            for (int k : {a, b, c}) {
                CLocStem stem = page->StemOf(k);
                ASSERT_TRUE(stem.FindStemEnds(page->measures)) << dpi << " dpi, " << lines << " lines, stem " << k;
                const CLocLineSegment& top = stem.endSegments[0];
                EXPECT_TRUE(top.present);
                EXPECT_EQ(top.lineCount, 1) << dpi << " dpi, stem " << k;
                EXPECT_NEAR(top.thickness, 0.5 * sp, 0.15 * sp + 1) << dpi << " dpi, stem " << k;
                EXPECT_NEAR(top.slope, -0.8 / 6, 0.03) << dpi << " dpi, stem " << k;
                EXPECT_GT(top.thickness, 0);
                EXPECT_FALSE(stem.endSegments[1].present) << dpi << " dpi, stem " << k;
            }
        }
    }
}

// A beam printed thin is still a beam: on the program's pages at 300 dpi (a space of 19 pixels, staff lines 2
// pixels on a thin print) the music font's beams measure 8 to 9 pixels in a column, 6 to 8 where the print lost a
// pixel. A line 5 pixels thick at the tip (thicker than a slur's middle or a ledger line of the font) is not one.
TEST(StemEnds, ThinBeamsAreTracedAndThinnerLinesAreNot)
{
    struct TCase {
        double pixels;
        bool beam;
    };
    constexpr double sp = 19;
    for (const TCase c : {TCase{6, true}, TCase{7, true}, TCase{9, true}, TCase{5, false}}) {
        CPageMaker maker(1800, 750, 300);
        maker.AddStave({90, 1710, 270, sp, 2, 5});
        const int a = maker.AddChord(UpChord(300, 7));
        const int b = maker.AddChord(UpChord(300 + 3 * sp, 5));
        const int d = maker.AddChord(UpChord(300 + 6 * sp, 6));
        maker.AddBeam({.firstChord = a, .lastChord = d, .lines = 1, .rise = 0.3 * sp, .thickness = c.pixels / sp});
        auto page = stemtest::Build(maker);
        for (int k : {a, b, d}) {
            CLocStem stem = page->StemOf(k);
            EXPECT_EQ(stem.FindStemEnds(page->measures) != 0, c.beam) << c.pixels << " pixels, stem " << k;
            EXPECT_EQ(stem.endSegments[0].present != 0, c.beam) << c.pixels << " pixels, stem " << k;
        }
    }
}

// A steep beam on a thin print loses a pixel more at some of its steps: on the program's pages at 300 dpi (a space
// of 19 pixels) a beam rising 0.65 measured these runs in its columns, four of them a pixel under the least a beam
// measures. On a line longer than half the stave, columns a pixel short count half against the few thin columns a
// line may have; the same line a pixel thinner throughout is no beam, and neither is a trace as short as a note
// head's side with two such columns.
TEST(StemEnds, ASteepThinBeamWithAFewColumnsAPixelShortIsTraced)
{
    const std::vector<int> measured{7, 6, 6, 7, 6, 5, 7, 6, 6, 7, 6, 6, 7, 6, 6, 7, 6, 6, 7, 6, 7, 7, 6, 6, 7, 6, 6, 5,
                                    6, 6, 5, 6, 6, 5, 6, 6, 7, 8, 7, 6, 7, 7, 6, 7, 7, 6, 6, 7, 6, 6, 7, 6, 6, 7, 6};
    struct TCase {
        const char* name;
        std::size_t columns;
        int thinner;
        bool traced;
    };
    const std::vector<TCase> cases{
        {"as measured", measured.size(), 0, true},
        {"a pixel thinner throughout", measured.size(), 1, false},
        {"its first 29 columns", 29, 0, false},
    };
    constexpr double sp = 19;
    for (const TCase& c : cases) {
        CPageMaker maker(1800, 750, 300);
        maker.AddStave({90, 1710, 270, sp, 2, 5});
        const int x = 400, top = 120;
        maker.AddRect(x, top, x + 1, top + 110);  // the stem, its head left out
        for (std::size_t i = 0; i < c.columns; ++i) {
            const int y = top + static_cast<int>(std::lround(0.65 * static_cast<double>(i)));
            maker.AddRect(x + static_cast<int>(i), y, x + static_cast<int>(i) + 1, y + measured[i] - c.thinner);
        }
        auto page = stemtest::Build(maker);
        CLocStem stem;
        stem.Init(&page->Set());
        stem.stemLine = {x, top, x + 1, top + 110};
        stem.candidate = stem.stemLine;
        stem.FindStemEnds(page->measures);
        const CLocLineSegment& segment = stem.endSegments[0];
        EXPECT_EQ(segment.present != 0, c.traced) << c.name;
        if (c.traced) {
            EXPECT_EQ(segment.lineCount, 1) << c.name;
            EXPECT_NEAR(segment.slope, 0.65, 0.05) << c.name;
            EXPECT_GE(segment.x1, x + 45) << c.name;
        }
    }
}

// A flipped pixel four rows into a thin beam leaves a run at the edge as thin as a staff line, over a one-row hole.
// The edge trace took the hole for the gap under a staff line and stepped to the rest of the beam below it; where
// the beam's edge had just stepped down, the next column's edge broke the trace's course and the beam was lost
// (degraded seed 4, the piano's measure 13). The edge now stays on the beam, and the line is traced past the hole.
TEST(StemEnds, AOneRowHoleInAThinBeamKeepsTheTracedEdge)
{
    constexpr double sp = 19;
    CPageMaker maker(1800, 750, 300);
    maker.AddStave({90, 1710, 270, sp, 2, 5});
    const int x = 400, top = 120, beam = 7, hole = 13;  // the edge steps down a row at column `hole` (slope 0.45)
    auto edge = [&](int i) { return top + static_cast<int>(std::lround(0.45 * i)); };
    ASSERT_EQ(edge(hole), edge(hole - 1) + 1);
    ASSERT_EQ(edge(hole + 1), edge(hole));
    maker.AddRect(x, top, x + 1, top + 110);  // the stem, its head left out
    for (int i = 0; i < 90; ++i) {
        if (i == hole) {  // the column with the flipped pixel four rows in
            maker.AddRect(x + i, edge(i), x + i + 1, edge(i) + 4);
            maker.AddRect(x + i, edge(i) + 5, x + i + 1, edge(i) + beam);
        } else {
            maker.AddRect(x + i, edge(i), x + i + 1, edge(i) + beam);
        }
    }
    auto page = stemtest::Build(maker);
    CLocStem stem;
    stem.Init(&page->Set());
    stem.stemLine = {x, top, x + 1, top + 110};
    stem.candidate = stem.stemLine;
    ASSERT_TRUE(stem.FindStemEnds(page->measures));
    const CLocLineSegment& segment = stem.endSegments[0];
    ASSERT_TRUE(segment.present);
    EXPECT_GE(segment.x1, x + 80);
    EXPECT_NEAR(segment.slope, 0.45, 0.05);
}

// Lines that touch (a stack printed without gaps) are counted by their thickness against the beam thickness, up
// to three (a thicker stack is taken for three lines with the gaps filled).
TEST(StemEnds, TouchingLinesAreCountedByTheirThickness)
{
    for (int lines = 1; lines <= 3; ++lines) {
        CPageMaker maker = stemtest::OneStave(300);
        const int a = maker.AddChord(UpChord(300, 7));
        auto probe = stemtest::Build(maker);
        const int b = probe->measures.GetBeamThickness();
        const TLocRect stroke = probe->StrokeOf(a);
        maker.AddRect(stroke.left, stroke.top, stroke.right + 100, stroke.top + lines * b);
        auto page = stemtest::Build(maker);
        CLocStem stem = page->StemOf(a);
        ASSERT_TRUE(stem.FindStemEnds(page->measures)) << lines;
        EXPECT_EQ(stem.endSegments[0].lineCount, lines);
        EXPECT_NEAR(stem.endSegments[0].thickness, b, 1) << lines;
        EXPECT_EQ(stem.endSegments[0].y0, stroke.top) << lines;
    }
}

TEST(StemEnds, ABeamToTheRightOnlyGivesTheRightPiece)
{
    CPageMaker maker = stemtest::OneStave(300);
    const int a = maker.AddChord(UpChord(300, 6));
    const int b = maker.AddChord(UpChord(380, 6));
    maker.AddBeam({a, b, 2, 0});
    auto page = stemtest::Build(maker);
    CLocStem first = page->StemOf(a);
    ASSERT_TRUE(first.FindStemEnds(page->measures));
    const CLocLineSegment& s = first.endSegments[0];
    EXPECT_GE(s.x0, first.stemLine.right - 1);  // starts at the stem and runs right only
    EXPECT_GT(s.x1, first.stemLine.right + 60);
    EXPECT_EQ(s.lineCount, 1);
    CLocStem last = page->StemOf(b);
    ASSERT_TRUE(last.FindStemEnds(page->measures));
    EXPECT_LE(last.endSegments[0].x1, last.stemLine.left);  // the left piece alone
    EXPECT_LT(last.endSegments[0].x0, last.stemLine.left - 60);
}

TEST(StemEnds, PiecesWhoseSlopesDisagreeGiveNoLine)
{
    struct TCase {
        double slopeLeft, slopeRight;
        bool line;
    };
    for (const TCase c : {TCase{0.45, -0.45, false}, TCase{0.2, -0.2, true}}) {
        CPageMaker maker = stemtest::OneStave(300);
        const double dx = 90;
        const int a = maker.AddChord(UpChord(300, 7));
        const int b = maker.AddChord(UpChord(300 + dx, 7));
        const int d = maker.AddChord(UpChord(300 + 2 * dx, 7));
        // The beam to the left falls to the right by slopeLeft; the one to the right by slopeRight.
        maker.AddBeam({a, b, 1, -c.slopeLeft * dx});
        maker.AddBeam({b, d, 1, -c.slopeRight * dx});
        auto page = stemtest::Build(maker);
        CLocStem middle = page->StemOf(b);
        middle.FindStemEnds(page->measures);
        EXPECT_EQ(middle.endSegments[0].present != 0, c.line) << c.slopeLeft << ' ' << c.slopeRight;
    }
}

TEST(StemEnds, AGapNearTheTipMovesTheTopBelowIt)
{
    CPageMaker maker = stemtest::OneStave(300);
    const int a = maker.AddChord(UpChord(300, 7));
    const int b = maker.AddChord(UpChord(380, 7));
    maker.AddBeam({a, b, 1, 0});
    auto probe = stemtest::Build(maker);
    const TLocRect stroke = probe->StrokeOf(a);
    // A stray mark on the stem's columns above the beam, parted from it by two white rows.
    maker.AddRect(stroke.left, stroke.top - 20, stroke.right, stroke.top - 2);
    auto page = stemtest::Build(maker);
    CLocStem stem = page->StemOf(a);
    stem.stemLine.top = stroke.top - 20;
    ASSERT_TRUE(stem.FindStemEnds(page->measures));
    EXPECT_EQ(stem.stemLine.top, stroke.top - 1);
    EXPECT_TRUE(stem.endSegments[0].present);
    EXPECT_EQ(stem.endSegments[0].lineCount, 1);
}

TEST(StemEnds, ABeamThatWoreAOnePixelStemAwayIsTracedFromItsFarEdge)
{
    // Thinner strokes take the first column of a beam that starts at a one-pixel stem (the column was the stem's):
    // the stem then ends at the beam's near edge and the beam's ink lies past its end only in the next column, so
    // the trace from the stem's end found no line and the beam was lost. The end is traced again from the beam's
    // far edge in that column, and the stem's end moves there. With a white column between stem and beam (not
    // the stem's beam) the end stays and no line is found.
    struct TCase {
        const char* name;
        bool up;
        int gap;  // white columns between the stem and the beam
        bool traced;
    };
    const std::vector<TCase> cases{
        {"stem up, beam at its tip", true, 0, true},
        {"stem down, beam at its foot", false, 0, true},
        {"stem up, a white column between", true, 1, false},
    };
    for (const TCase& c : cases) {
        CPageMaker maker = stemtest::OneStave(300);
        const int x = 400, beam = 8;
        const int y1 = static_cast<int>(maker.Stave(0).top);
        const int top = y1 - 30, bottom = y1 + 50;  // the stem's rows, off the staff lines at both ends
        maker.AddRect(x, top, x + 1, bottom);
        if (c.up)
            maker.AddRect(x + 1 + c.gap, top - beam, x + 120, top);
        else
            maker.AddRect(x + 1 + c.gap, bottom, x + 120, bottom + beam);
        auto page = stemtest::Build(maker);
        CLocStem stem;
        stem.Init(&page->Set());
        stem.stemLine = {x, top, x + 1, bottom};
        stem.candidate = stem.stemLine;
        EXPECT_EQ(stem.FindStemEnds(page->measures), c.traced) << c.name;
        const CLocLineSegment& segment = stem.endSegments[c.up ? 0 : 1];
        EXPECT_EQ(segment.present != 0, c.traced) << c.name;
        if (!c.traced) {
            EXPECT_EQ(stem.stemLine.top, top) << c.name;
            continue;
        }
        EXPECT_EQ(c.up ? stem.stemLine.top : stem.stemLine.bottom, c.up ? top - beam : bottom + beam) << c.name;
        EXPECT_EQ(segment.lineCount, 1) << c.name;
        EXPECT_NEAR(segment.thickness, beam, 1) << c.name;
        EXPECT_NEAR(segment.y0, c.up ? top - beam : bottom, 1) << c.name;
        EXPECT_GE(segment.x1, x + 110) << c.name;
        // Traced again on the moved end, the stem keeps it and its line.
        EXPECT_TRUE(stem.FindStemEnds(page->measures)) << c.name;
        EXPECT_EQ(stem.endSegments[c.up ? 0 : 1].present, 1) << c.name;
    }
}

TEST(StemEnds, AStrokeThatStepsTowardItsBeamIsClimbedToTheOuterBeam)
{
    // On a turned thinned page a one-pixel stem steps a column toward its beam before its end, and the beam's
    // first column lies one right of the stepped stroke: the stem search ends the stem below the step, where no
    // line leaves it. Under stacked beams the stroke goes on between them, parted from each beam's near edge by a
    // paper row or touching its corner, and the stem ended at an inner beam, whose line alone was traced. The end
    // is climbed along the stroke, through each beam starting at its right, to the outer beam's far edge, and the
    // line is traced from there.
    struct TCase {
        const char* name;
        bool up;
        bool stepped;  // the stroke's last rows one column right of the stem
        bool paperRow;  // a paper row between the stroke's end and the beam's near edge
        bool innerBeam;  // a short inner beam under the outer one, the stroke going on between them
        bool innerTraced;  // a short inner beam crossing the stem just inside its end, traced from there
        int beamGap;  // paper columns between the stroke and the beam
        bool traced;
    };
    const std::vector<TCase> cases{
        {"up, stepped", true, true, false, false, false, 0, true},
        {"down, stepped", false, true, false, false, false, 0, true},
        {"up, stepped, a paper row at the beam", true, true, true, false, false, 0, true},
        {"up, stepped, under an inner beam", true, true, true, true, false, 0, true},
        {"down, an inner beam over the outer one", false, false, false, true, false, 0, true},
        {"up, stepped, ended over a traced inner beam", true, true, false, false, true, 0, true},
        {"up, stepped, a paper column before the beam", true, true, false, false, false, 1, false},
    };
    for (const TCase& c : cases) {
        CPageMaker maker = stemtest::OneStave(300);
        const int x = 400, beam = 8, length = 80;
        const int y1 = static_cast<int>(maker.Stave(0).top);
        const int stemEnd = c.up ? y1 - 70 : y1 + 110;  // the stem's found end row, off the staff lines
        // Ink in columns [left, right) on the rows `from` (excluded) to `to` (included) rows past the stem's end.
        auto outward = [&](int left, int right, int from, int to) {
            if (c.up)
                maker.AddRect(left, stemEnd - to, right, stemEnd - from);
            else
                maker.AddRect(left, stemEnd + from + 1, right, stemEnd + to + 1);
        };
        outward(x, x + 1, -length, 0);  // the stem up to its end
        if (c.innerTraced)
            outward(x + 1, x + 50, -5 - beam, -5);
        int s = x, out = 0;  // the stroke's column, the rows drawn out past the stem's end
        if (c.stepped) {
            s = x + 1;
            outward(s, s + 1, out, out + 6);
            out += 6;
        }
        if (c.paperRow)
            out += 1;
        if (c.innerBeam) {
            outward(s + 1, s + 40, out, out + beam);
            out += beam + 1;  // the inner beam and a paper row past it
            outward(s, s + 1, out, out + 6);
            out += 6;
        }
        outward(s + 1 + c.beamGap, x + 140, out, out + beam);
        const int outerFar = c.up ? stemEnd - out - beam : stemEnd + out + beam;
        auto page = stemtest::Build(maker);
        CLocStem stem;
        stem.Init(&page->Set());
        stem.stemLine = c.up ? TLocRect{x, stemEnd, x + 1, stemEnd + length}
                             : TLocRect{x, stemEnd - length + 1, x + 1, stemEnd + 1};
        stem.candidate = stem.stemLine;
        const int end = c.up ? 0 : 1;
        EXPECT_EQ(stem.FindStemEnds(page->measures), c.traced) << c.name;
        const CLocLineSegment& segment = stem.endSegments[static_cast<std::size_t>(end)];
        EXPECT_EQ(segment.present != 0, c.traced) << c.name;
        if (!c.traced) {
            EXPECT_EQ(c.up ? stem.stemLine.top : stem.stemLine.bottom - 1, stemEnd) << c.name;
            continue;
        }
        EXPECT_EQ(c.up ? stem.stemLine.top : stem.stemLine.bottom - 1, outerFar) << c.name;
        EXPECT_NEAR(segment.thickness, beam, 1) << c.name;
        EXPECT_NEAR(segment.y0, c.up ? outerFar : outerFar - beam + 1, 1) << c.name;
        EXPECT_GE(segment.x1, x + 130) << c.name;  // the outer beam, not the inner one
        // Traced again on the moved end, the stem keeps it and its line.
        EXPECT_TRUE(stem.FindStemEnds(page->measures)) << c.name;
        EXPECT_EQ(stem.endSegments[static_cast<std::size_t>(end)].present, 1) << c.name;
        EXPECT_GE(stem.endSegments[static_cast<std::size_t>(end)].x1, x + 130) << c.name;
    }
}

TEST(StemEnds, ATraceShorterThanAThirdOfTheStaveGivesNoLine)
{
    CPageMaker maker = stemtest::OneStave(300);
    const double sp = std::round(0.07 * 300);
    const int a = maker.AddChord(UpChord(300, 7));
    const int b = maker.AddChord(UpChord(300 + 4 * sp / 3 - 8, 7));  // the beam spans under a third of 4 sp
    const int c = maker.AddChord(UpChord(600, 7));
    const int d = maker.AddChord(UpChord(600 + 4 * sp / 3 + 8, 7));
    maker.AddBeam({a, b, 1, 0});
    maker.AddBeam({c, d, 1, 0});
    auto page = stemtest::Build(maker);
    CLocStem shortBeam = page->StemOf(a);
    EXPECT_FALSE(shortBeam.FindStemEnds(page->measures));
    CLocStem longerBeam = page->StemOf(c);
    EXPECT_TRUE(longerBeam.FindStemEnds(page->measures));
}

// Blocks of ink on a page without staves, and the measures of a stave that is not drawn.
struct TBlocks {
    std::unique_ptr<stemtest::TStemPage> page;
};

std::unique_ptr<stemtest::TStemPage> BlocksPage(const std::vector<TLocRect>& blocks)
{
    CPageMaker maker = stemtest::OneStave(300);
    for (const TLocRect& b : blocks)
        maker.AddRect(b.left, b.top, b.right, b.bottom);
    return stemtest::Build(maker);
}

TEST(StemEnds, FindParallelLineNeedsRoomAndALineThatLasts)
{
    // Windows from column 1000 to 1040 and rows 500 on (below the stave), expected distance 5: the line rows
    // [502, 507).
    struct TCase {
        const char* name;
        std::vector<TLocRect> blocks;
        int next, xTo;
        bool found;
    };
    const std::vector<TCase> cases{
        {"a line across the window", {{1000, 502, 1040, 507}}, 505, 1040, true},
        {"expected distance under 4", {{1000, 502, 1040, 507}}, 503, 1040, false},
        {"window under 4 columns", {{1000, 502, 1040, 507}}, 505, 1003, false},
        {"gives out in the first third of the doubled window", {{1000, 502, 1022, 507}}, 505, 1040, false},
        {"followed by more ink", {{1000, 502, 1040, 507}, {1043, 502, 1068, 507}}, 505, 1040, false},
        {"followed by a little ink", {{1000, 502, 1040, 507}, {1043, 502, 1050, 507}}, 505, 1040, true},
    };
    for (const TCase& c : cases) {
        auto page = BlocksPage(c.blocks);
        int start = 500, next = c.next, outer = 0;
        const bool found = FindParallelLine(start, next, outer, 1000, c.xTo, 0.0, page->measures, page->Set());
        EXPECT_EQ(found, c.found) << c.name;
        if (c.found && found) {
            EXPECT_EQ(start, 502) << c.name;
            EXPECT_EQ(outer, 507) << c.name;
            EXPECT_EQ(next, 507) << c.name;
        }
    }
}

TEST(StemEnds, ExtendEndLinesLeavesAFullEndAlone)
{
    auto page = BlocksPage({{1000, 480, 1100, 490}, {1000, 470, 1100, 477}});
    CLocStem stem;
    stem.Init(&page->Set());
    stem.stemLine = {1050, 490, 1053, 600};
    CLocStemEnd& end = stem.endRecords[0];
    end.leftCount = 4;
    end.rightCount = 4;
    end.tipRow = 490;
    end.step = 10;
    end.farLeft = end.farRight = 530;
    const CLocStemEnd before = end;
    stem.ExtendEndLines(0, page->measures);
    EXPECT_EQ(end.leftCount, before.leftCount);
    EXPECT_EQ(end.tipRow, before.tipRow);
    // With room for more, the line above the tip is found and counted on both sides.
    end.leftCount = end.rightCount = 1;
    stem.ExtendEndLines(0, page->measures);
    EXPECT_EQ(end.leftCount, 2);
    EXPECT_EQ(end.rightCount, 2);
}

// A traced piece of a beam's top edge from (x0, y0) to (x1, y1), 8 rows thick.
CLocLineSegment EdgePiece(const CLocContext* set, int x0, int y0, int x1, int y1)
{
    return beamtest::Record(set, x0, y0, x1, y1, 8, {}).line;
}

TEST(StemEnds, PiecesEndToEndJoinOnTheLineThroughTheirFarEnds)
{
    // Two level beams 8 rows thick, 4 rows apart, over columns 300 to 700; a piece of the upper one's top edge
    // from 300 to 500. The piece traced from the group's other stem, fitted on a short stepped edge, may get a
    // slope a little off: its far end on the edge, its near end some rows off, so that each piece's line missed
    // the other's far end and the beam was lost. End to end, the pieces join when both lie on the line through
    // their far ends and the gap under that line is ink; a piece of the lower beam does not join, nor do
    // overlapping pieces whose lines disagree.
    CPageMaker maker = stemtest::OneStave(300);
    const int y = 150, lower = y + 12;
    maker.AddRect(300, y, 700, y + 8);
    maker.AddRect(300, lower, 700, lower + 8);
    auto page = stemtest::Build(maker);
    struct TCase {
        const char* name;
        int x0, y0, x1, y1;  // the second piece
        bool joined;
    };
    const std::vector<TCase> cases{
        {"its slope off, its far end on the edge", 501, y - 6, 700, y, true},
        {"on the line, level", 501, y, 700, y, true},
        {"on the lower beam", 501, lower, 700, lower, false},
        {"on the lower beam, its slope off toward the upper one", 501, y + 6, 700, lower, false},
        {"overlapping, its slope off", 480, y - 7, 700, y, false},
    };
    const int gap = page->measures.GetStaveHeight() / 6;
    for (const TCase& c : cases) {
        for (bool firstJoins : {true, false}) {
            CLocLineSegment first = EdgePiece(&page->Set(), 300, y, 500, y);
            CLocLineSegment second = EdgePiece(&page->Set(), c.x0, c.y0, c.x1, c.y1);
            CLocLineSegment& joining = firstJoins ? first : second;
            const CLocLineSegment& other = firstJoins ? second : first;
            const std::string what = std::string(c.name) + (firstJoins ? "" : ", joined the other way");
            EXPECT_EQ(joining.Join(other, gap, page->measures), c.joined) << what;
            if (c.joined) {
                EXPECT_EQ(joining.x0, 300) << what;
                EXPECT_EQ(joining.x1, 700) << what;
            }
        }
    }
}

TEST(StemEnds, LineHelpers)
{
    double fit[2] = {9, 9};
    const std::int32_t one[] = {5};
    FitLeastSquares(10, 1, 1, one, fit);
    EXPECT_EQ(fit[0], 0.0);
    EXPECT_EQ(fit[1], 0.0);
    const std::int32_t same[] = {5, 6, 7};
    FitLeastSquares(10, 0, 3, same, fit);  // every x alike: singular
    EXPECT_EQ(fit[0], 0.0);
    const std::int32_t rising[] = {10, 12, 14, 16};
    FitLeastSquares(100, -1, 4, rising, fit);
    EXPECT_NEAR(fit[0], -2.0, 1e-9);
    EXPECT_NEAR(fit[1], 210.0, 1e-9);

    EXPECT_TRUE(SlopesAgree(0.1, 0.99));
    EXPECT_FALSE(SlopesAgree(-0.45, 0.45));
    EXPECT_EQ(LineYAt(110, 100, 50, 0.25), 53);   // 2.5 rounds away from zero
    EXPECT_EQ(LineYAt(90, 100, 50, 0.25), 47);
    EXPECT_EQ(LineDistance(110, 60, 100, 50, 0.25), 7);

    CLocLineSegment segment;
    segment.Init(nullptr);
    segment.present = 1;
    segment.x0 = 10;
    segment.y0 = 20;
    segment.x1 = 30;
    segment.y1 = 30;
    segment.UpdateSlope();
    EXPECT_DOUBLE_EQ(segment.slope, 0.5);
    segment.MoveEnds(14, 40);
    EXPECT_EQ(segment.y0, 22);
    EXPECT_EQ(segment.y1, 35);
}

TEST(StemEnds, RefitCountFollowsTheBeamThickness)
{
    auto page = BlocksPage({});
    const int b = page->measures.GetBeamThickness();
    ASSERT_GT(b, 3);
    struct TCase {
        int count, thickness, expectedCount;
    };
    for (const TCase c : {TCase{2, b, 2}, TCase{3, 2 * b / 3, 2}, TCase{2, 3 * b / 2 + 1, 3}}) {
        CLocLineSegment s;
        s.Init(nullptr);
        s.present = 1;
        s.lineCount = c.count;
        s.thickness = c.thickness;
        s.RefitCount(page->measures);
        EXPECT_EQ(s.lineCount, c.expectedCount) << c.count << ' ' << c.thickness;
        EXPECT_EQ(s.thickness, (c.count * c.thickness + s.lineCount / 2) / s.lineCount);
    }
}

}  // namespace
