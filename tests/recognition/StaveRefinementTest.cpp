#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ScriptedUi.h"
#include "recognition/RecogPage.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/StaveTruth.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::TDrawnPage;
using testsupport::TStaveSpec;

namespace {

// 300 dpi: u = 4, S = 50, D/32 = 9.
constexpr int kWidth = 2400;
constexpr int kS = 50;
constexpr double kInterline = 21;

TStaveSpec Stave(double top, double left = 150, double right = 2250)
{
    return {left, right, top, kInterline, 3, 5};
}

using recogtest::Draw;
using recogtest::TDrawn;

// The stave candidate assembled from the first long run of the page.
int Assemble(CRecogPage& page, TStaveCandidate& candidate, TLongRunTable& table)
{
    EXPECT_EQ(page.FindLongRuns(table), 1);
    return page.AssembleStave(0, candidate, table);
}

// Breaks that hide a line from the long-run builder but leave ink where the middle-line probe looks
// ([W/2, W/2 + 2S)): its central window [W/2 - 4S, W/2 + 4S) sees ink only in the middle half of its centre, and
// beside the window the line is cut into dashes shorter than an eighth of the page with gaps wider than a sixth of
// an inch, too short to be kept when a band is traced from its densest window, even with its ends followed.
void HideFromBuilder(CPageMaker& maker, int stave, int line, int width, int sixth = kS)
{
    maker.AddBreak(stave, line, width / 2 - 4 * sixth, width / 2);
    maker.AddBreak(stave, line, width / 2 + 2 * sixth, width / 2 + 4 * sixth);
    const int dash = width / 16, gap = sixth * 6 / 5;
    for (int x = width / 2 - 4 * sixth - dash; x > -dash; x -= dash)
        maker.AddBreak(stave, line, x, x + gap);
    for (int x = width / 2 + 4 * sixth + dash - gap; x < width; x += dash)
        maker.AddBreak(stave, line, x, x + gap);
}

TEST(StaveDetection, BrokenInnerLineIsCompletedByTheMiddleLineProbe)
{
    CPageMaker maker(kWidth, 1000, 300);
    maker.AddStave(Stave(400));
    HideFromBuilder(maker, 0, 2, kWidth);
    TDrawn drawn = Draw(maker);
    TLongRunTable table;
    ASSERT_EQ(drawn.page.page->FindLongRuns(table), 1);
    EXPECT_EQ(table.count, 4);  // the broken line is no long run
    ASSERT_EQ(drawn.page.page->FindStaves(), 1);
    const TStaveTable& staves = drawn.page.page->GetStaveTable();
    ASSERT_EQ(staves.count, 1);
    const recogtest::TStaveErrors errors = recogtest::MeasureStaves(staves, drawn.truth);
    EXPECT_LE(errors.line, 1.5) << errors.Describe();
    EXPECT_LE(errors.start, 8) << errors.Describe();
    EXPECT_LE(errors.end, 8) << errors.Describe();
}

TEST(StaveDetection, ThreeLinesStartAStaveAndTheOthersAreProbed)
{
    CPageMaker maker(kWidth, 1000, 300);
    maker.AddStave(Stave(400));
    HideFromBuilder(maker, 0, 3, kWidth);
    HideFromBuilder(maker, 0, 4, kWidth);
    TDrawn drawn = Draw(maker);
    TLongRunTable table;
    TStaveCandidate candidate;
    EXPECT_EQ(Assemble(*drawn.page.page, candidate, table), 3);
    EXPECT_EQ(table.count, 3);
    ASSERT_EQ(candidate.Lines(), 5);
    for (int line = 0; line < 5; ++line)
        EXPECT_NEAR(candidate.Slot(candidate.firstLine + line).points[8].y, 400 + kInterline * line, 1.5);
    ASSERT_EQ(drawn.page.page->FindStaves(), 1);
    EXPECT_EQ(drawn.page.page->GetStaveTable().count, 1);

    // Two lines are not enough.
    CPageMaker two(kWidth, 1000, 300);
    two.AddStave(Stave(400));
    for (int line = 2; line < 5; ++line)
        HideFromBuilder(two, 0, line, kWidth);
    TDrawn twoDrawn = Draw(two);
    table = TLongRunTable();
    EXPECT_EQ(Assemble(*twoDrawn.page.page, candidate, table), 0);
    EXPECT_EQ(twoDrawn.page.page->FindStaves(), 1);
    EXPECT_EQ(twoDrawn.page.page->GetStaveTable().count, 0);
}

TEST(StaveDetection, MostlySolidInnerPointsAreRefused)
{
    // The candidate of a clean stave, stored on the clean page and on pages with ink blocks over the stave band.
    CPageMaker clean(kWidth, 1000, 300);
    clean.AddStave(Stave(400));
    TDrawn cleanPage = Draw(clean);
    TLongRunTable table;
    TStaveCandidate candidate;
    ASSERT_GE(Assemble(*cleanPage.page.page, candidate, table), 3);
    cleanPage.page.page->RefineCandidate(candidate);
    cleanPage.page.page->TrimStaveLines(candidate, false);
    TStaveTable staves;
    EXPECT_TRUE(cleanPage.page.page->StoreStave(staves, candidate));
    EXPECT_EQ(staves.count, 1);
    EXPECT_EQ(staves.current, 1);

    struct TBlock {
        double left, right;
        bool stored;
    };
    for (const TBlock block : {TBlock{150, 2250, false}, TBlock{300, 2100, false}, TBlock{600, 700, true}}) {
        CPageMaker beam(kWidth, 1000, 300);
        beam.AddStave(Stave(400));
        beam.AddRect(block.left, 398, block.right, 400 + 4 * kInterline + 2);
        TDrawn beamPage = Draw(beam);
        TStaveTable other;
        EXPECT_EQ(beamPage.page.page->StoreStave(other, candidate), block.stored) << block.left << " " << block.right;
        EXPECT_EQ(other.count, block.stored ? 1 : 0);
        EXPECT_EQ(other.current, block.stored ? 1 : 0);
    }
}

TEST(StaveDetection, StaveShorterThanAnEighthOfThePageIsRefused)
{
    for (const double length : {kWidth / 10.0, kWidth / 6.0}) {
        CPageMaker maker(kWidth, 1000, 300);
        maker.AddStave(Stave(400, kWidth / 2 - length / 2, kWidth / 2 + length / 2));
        TDrawn drawn = Draw(maker);
        ASSERT_EQ(drawn.page.page->FindStaves(), 1);
        EXPECT_EQ(drawn.page.page->GetStaveTable().count, length < kWidth / 8 ? 0 : 1) << length;
    }
}

TEST(StaveDetection, MoreLongRunsThanTheTableHoldsGiveNoStaves)
{
    CPageMaker maker(1200, 3000, 300);
    for (int y = 100; y < 2900; y += 12)
        maker.AddRect(100, y, 1100, y + 2);
    TDrawn drawn = Draw(maker);
    EXPECT_EQ(drawn.page.page->FindStaves(), 0);
    EXPECT_EQ(drawn.page.page->GetStaveTable().count, 0);
}

// A tall page at 150 dpi (u = 2, S = 25) with `count` staves whose two bottom lines are no long runs, so that 65
// staves fit in the long-run table.
CPageMaker ManyStaves(int count)
{
    const int width = 1240, pitch = 52;
    CPageMaker maker(width, 120 + count * pitch, 150);
    for (int i = 0; i < count; ++i) {
        const int s = maker.AddStave({80, 1160, 60.0 + i * pitch, 7, 1, 5});
        for (int line = 3; line < 5; ++line)
            HideFromBuilder(maker, s, line, width, 150 / 6);
    }
    return maker;
}

TEST(StaveDetection, APageOfMoreStavesThanTheTableHoldsIsRefusedWhole)
{
    platform::ScriptedUi ui;
    platform::UiOverride installed(ui);
    TDrawn full = Draw(ManyStaves(kRecogMaxStaves));
    ASSERT_EQ(full.page.page->FindStaves(), 1);
    EXPECT_EQ(full.page.page->GetStaveTable().count, kRecogMaxStaves);
    EXPECT_TRUE(ui.Requests().empty());

    TDrawn over = Draw(ManyStaves(kRecogMaxStaves + 1));
    EXPECT_EQ(over.page.page->FindStaves(), 0);
    EXPECT_EQ(over.page.page->GetStaveTable().count, 0);
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find("64"), std::string::npos) << ui.Requests()[0].message.text;
}

TEST(StaveRefinement, LevelTopLineGetsAShortGuardLineCentredOnThePage)
{
    CPageMaker maker(kWidth, 1000, 300);
    maker.AddStave(Stave(400));
    TDrawn drawn = Draw(maker);
    CRecogPage& page = *drawn.page.page;
    TLongRunTable table;
    TStaveCandidate c;
    ASSERT_EQ(Assemble(page, c, table), 5);
    ASSERT_EQ(c.Lines(), 5);
    const int top = c.firstLine, bottom = c.endLine - 1;
    CRecogPage::ClusterLineEnds(c, 0, page.GetUnit());
    CRecogPage::ClusterLineEnds(c, 1, page.GetUnit());
    EXPECT_EQ(page.TrimStaveLines(c, true), 7);
    ASSERT_EQ(c.firstLine, top - 1);
    ASSERT_EQ(c.endLine, bottom + 2);
    const int interline = c.lineDistance;
    for (const int slot : {top - 1, bottom + 1}) {
        const TLineSlot& guard = c.Slot(slot);
        EXPECT_EQ(guard.first, 7);
        EXPECT_EQ(guard.end, 11);
        const int xs[4] = {kWidth / 2 - 2 * interline, kWidth / 2 - interline, kWidth / 2 + interline,
                           kWidth / 2 + 2 * interline};
        const int from = slot < top ? top : bottom;
        const int dy = slot < top ? -interline : interline;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(guard.points[static_cast<std::size_t>(7 + i)].x, xs[i]);
            EXPECT_EQ(guard.points[static_cast<std::size_t>(7 + i)].y,
                      c.Slot(from).points[static_cast<std::size_t>(7 + i)].y + dy);
        }
        EXPECT_EQ(guard.Last().x - guard.First().x, 4 * interline);
    }
    // Trimming drops the short guard lines again.
    EXPECT_EQ(page.TrimStaveLines(c, false), 5);
    EXPECT_EQ(c.firstLine, top);
    EXPECT_EQ(c.endLine, bottom + 1);
}

TEST(StaveRefinement, LineEndsCluster)
{
    struct TCase {
        int side;
        int x[5];
        TEndCluster first, second;
    };
    // u = 4: ends closer than (u + 1) / 2 + 1 = 3 to a cluster's x join it.
    const TCase cases[] = {
        {0, {100, 101, 102, 100, 101}, {100, 5, 5}, {32767, 0, 0}},
        {0, {100, 100, 100, 110, 110}, {100, 3, 3}, {110, 2, 5}},
        {0, {110, 110, 100, 100, 100}, {100, 3, 5}, {110, 2, 2}},
        {0, {100, 103, 106, 109, 100}, {100, 2, 5}, {103, 1, 2}},
        {1, {500, 499, 498, 500, 499}, {500, 5, 1}, {0, 0, 0}},
        {1, {500, 500, 520, 520, 520}, {520, 3, 3}, {500, 2, 1}},
    };
    for (const TCase& t : cases) {
        TStaveCandidate c;
        c.firstLine = 1;
        c.endLine = 6;
        for (int i = 0; i < 5; ++i) {
            TLineSlot& slot = c.Slot(1 + i);
            slot.first = 7;
            slot.end = 11;
            for (int p = 7; p < 11; ++p)
                slot.points[static_cast<std::size_t>(p)] = {static_cast<std::int16_t>(t.side ? t.x[i] - 40 + 10 * p - 70 : t.x[i] + 10 * (p - 7)), 100};
            if (t.side)
                slot.Last().x = static_cast<std::int16_t>(t.x[i]);
        }
        CRecogPage::ClusterLineEnds(c, t.side, 4);
        const TEndCluster& first = t.side ? c.right1 : c.left1;
        const TEndCluster& second = t.side ? c.right2 : c.left2;
        EXPECT_EQ(first.x, t.first.x) << t.x[0];
        EXPECT_EQ(first.count, t.first.count) << t.x[0];
        EXPECT_EQ(first.slot, t.first.slot) << t.x[0];
        EXPECT_EQ(second.x, t.second.x) << t.x[0];
        EXPECT_EQ(second.count, t.second.count) << t.x[0];
        if (second.count > 0) {
            EXPECT_EQ(second.slot, t.second.slot) << t.x[0];
        }
    }
}

// A level line on row 300 from column 100 to `end` plus the extra blocks given; the probe on its part up to 600.
struct TFollow {
    bool moved;
    TLinePoint end;
};

TFollow Follow(double gapFrom, double gapTo, const std::vector<std::array<double, 4>>& blocks, double end = 1000)
{
    CPageMaker maker(1200, 600, 300);
    maker.AddRect(100, 299, gapFrom, 302);
    if (gapTo < end)
        maker.AddRect(gapTo, 299, end, 302);
    for (const auto& b : blocks)
        maker.AddRect(b[0], b[1], b[2], b[3]);
    TDrawn drawn = Draw(maker);
    TLineProbe probe;
    probe.firstPoint = {100, 300};
    probe.secondX = 400;
    probe.next = {400, 300};
    probe.lastPoint = {static_cast<std::int16_t>(gapFrom), 300};
    const bool moved = drawn.page.page->FollowLineEnd(probe, 2, 1);
    return {moved, probe.lastPoint};
}

TEST(StaveRefinement, LineEndFollowerCrossesShortGapsOnly)
{
    // A gap narrower than D/32 = 9 is crossed to the line's end.
    TFollow f = Follow(600, 607, {});
    EXPECT_TRUE(f.moved);
    EXPECT_EQ(f.end.x, 1000);
    EXPECT_NEAR(f.end.y, 300, 1);
    // A gap wider than a sixth of an inch is not.
    f = Follow(600, 660, {});
    EXPECT_FALSE(f.moved);
}

TEST(StaveRefinement, LineEndFollowerKeepsToTheLinesSlope)
{
    // From column 600 the line climbs one row every 5 columns (200/1024): not followed.
    std::vector<std::array<double, 4>> stairs;
    for (int k = 0; k < 20; ++k)
        stairs.push_back({600.0 + 5 * k, 299.0 - k, 605.0 + 5 * k, 302.0 - k});
    TFollow f = Follow(600, 2000, stairs);
    EXPECT_FALSE(f.moved);
    // With the level line going on as well, the level copy is taken.
    stairs.push_back({600, 299, 900, 302});
    f = Follow(600, 2000, stairs);
    EXPECT_TRUE(f.moved);
    EXPECT_EQ(f.end.x, 900);
    EXPECT_NEAR(f.end.y, 300, 1);
}

TEST(StaveRefinement, StaveAtThePageEdgeIsSettledThere)
{
    CPageMaker maker(kWidth, 1000, 300);
    maker.AddStave(Stave(400, 150, kWidth));
    TDrawn drawn = Draw(maker);
    CRecogPage& page = *drawn.page.page;
    TLongRunTable table;
    TStaveCandidate c;
    ASSERT_EQ(Assemble(page, c, table), 5);
    CRecogPage::ClusterLineEnds(c, 1, page.GetUnit());
    for (int pass = 0; pass < 4; ++pass)
        page.ExtendLinePolylines(c, 1, 1);
    CRecogPage::ClusterLineEnds(c, 1, page.GetUnit());
    EXPECT_GE(c.right1.x, kWidth - page.GetUnit());
    EXPECT_NE(page.ReachStaveEnds(c, false, 1), 0);

    ASSERT_EQ(page.FindStaves(), 1);
    ASSERT_EQ(page.GetStaveTable().count, 1);
    EXPECT_GE(page.GetStaveTable().records[0].xEnd, kWidth - 1 - 2 * page.GetUnit());
}

TEST(StaveRefinement, ImproveModeWithoutAGapMovesTheEndToTheWindowsFarEdge)
{
    CPageMaker maker(kWidth, 1000, 300);
    maker.AddStave(Stave(400));
    TDrawn drawn = Draw(maker);
    CRecogPage& page = *drawn.page.page;
    TLongRunTable table;
    TStaveCandidate c;
    ASSERT_EQ(Assemble(page, c, table), 5);
    // The right ends as if the lines had been followed only to column 1500.
    for (int slot = c.firstLine; slot < c.endLine; ++slot)
        c.Slot(slot).Last().x = 1500;
    CRecogPage::ClusterLineEnds(c, 1, page.GetUnit());
    const int interline = c.lineDistance;
    EXPECT_EQ(page.ReachStaveEnds(c, true, 1), 0);  // still moving
    for (int slot = c.firstLine; slot < c.endLine; ++slot)
        EXPECT_EQ(c.Slot(slot).Last().x, 1500 + 4 * interline) << slot;

    // The left end likewise moves out to its window's far (left) edge.
    for (int slot = c.firstLine; slot < c.endLine; ++slot)
        c.Slot(slot).First().x = 900;
    CRecogPage::ClusterLineEnds(c, 0, page.GetUnit());
    page.ReachStaveEnds(c, true, 0);
    for (int slot = c.firstLine; slot < c.endLine; ++slot)
        EXPECT_EQ(c.Slot(slot).First().x, 900 - 4 * interline) << slot;
}

// A page turned by most of a degree and turned back keeps one-pixel lines that step: each line lies in teeth of
// `tooth` columns on two neighbouring rows by turns, every tooth ending where the next begins one row over.
void AddSteppingStave(CPageMaker& maker, double top, double left, double right, int tooth)
{
    for (int line = 0; line < 5; ++line) {
        const double row = top + line * kInterline;
        for (int k = 0; left + k * tooth < right; ++k)
            maker.AddRect(left + k * tooth, row + k % 2, std::min(right, left + (k + 1.0) * tooth), row + k % 2 + 1);
    }
}

TEST(StaveRefinement, LineEndFollowerStepsAlongAThinTurnedLine)
{
    // From the end of one tooth the follower takes the next, a row over: its short way off the line's slope is the
    // line's own step, on either side.
    CPageMaker maker(1200, 600, 300);
    maker.AddRect(300, 300, 700, 301);
    maker.AddRect(260, 301, 300, 302);
    maker.AddRect(700, 299, 735, 300);
    TDrawn drawn = Draw(maker);
    TLineProbe probe;
    probe.firstPoint = {300, 300};
    probe.lastPoint = {700, 300};
    probe.secondX = 500;
    probe.next = {500, 300};
    ASSERT_TRUE(drawn.page.page->FollowLineEnd(probe, 0, 1));
    EXPECT_EQ(probe.firstPoint.x, 260);
    EXPECT_EQ(probe.firstPoint.y, 301);
    ASSERT_TRUE(drawn.page.page->FollowLineEnd(probe, 2, 1));
    EXPECT_EQ(probe.lastPoint.x, 735);
    EXPECT_EQ(probe.lastPoint.y, 299);
}

TEST(StaveRefinement, ThinSteppingStaveWithFlippedPixelsIsFollowedToItsEnds)
{
    constexpr double kLeft = 240, kRight = kLeft + 27 * 72, kTop = 400;  // whole teeth
    for (const int tooth : {36, 72}) {
        CPageMaker maker(kWidth, 1000, 300);
        AddSteppingStave(maker, kTop, kLeft, kRight, tooth);
        maker.SetNoise({.seed = 4, .flipRate = 0.002});
        TDrawn drawn = Draw(maker);
        CRecogPage& page = *drawn.page.page;
        TLongRunTable table;
        TStaveCandidate c;
        ASSERT_GE(Assemble(page, c, table), 3) << tooth;
        ASSERT_EQ(c.Lines(), 5) << tooth;
        // The lines known only over the page's middle, as where signs and notes crowd them.
        for (int slot = c.firstLine; slot < c.endLine; ++slot) {
            TLineSlot& line = c.Slot(slot);
            const std::int16_t row = line.points[8].y;
            line.first = 8;
            line.end = 10;
            line.points[8] = {1000, row};
            line.points[9] = {1400, row};
        }
        for (int pass = 0; pass < 4; ++pass) {
            page.ExtendLinePolylines(c, 1, 0);
            page.ExtendLinePolylines(c, 1, 1);
        }
        for (int slot = c.firstLine; slot < c.endLine; ++slot) {
            const TLineSlot& line = c.Slot(slot);
            const double row = kTop + (slot - c.firstLine) * kInterline;
            EXPECT_NEAR(line.First().x, kLeft, 3) << tooth << " line " << slot;
            EXPECT_NEAR(line.First().y, row + 0.5, 1) << tooth << " line " << slot;
            EXPECT_NEAR(line.Last().x, kRight, 3) << tooth << " line " << slot;
            EXPECT_NEAR(line.Last().y, row + 0.5, 1) << tooth << " line " << slot;
        }
    }
}

TEST(StaveRefinement, ThinClosingLineSteppingAColumnEndsTheStavePastATallerStem)
{
    // One-pixel lines closed by a one-pixel line that steps a column halfway down (a page turned back), a stem
    // through most of the stave standing two spaces before it, whole in one column and so taller in any one.
    constexpr double kLeft = 240, kRight = 2212, kTop = 400;
    CPageMaker maker(kWidth, 1000, 300);
    maker.AddStave({kLeft, kRight, kTop, 19, 1, 5});
    const double top = kTop - 0.5, bottom = kTop + 4 * 19 + 0.5, middle = kTop + 2 * 19;
    maker.AddRect(kRight - 2, top, kRight - 1, middle);
    maker.AddRect(kRight - 1, middle, kRight, bottom);
    maker.AddRect(kRight - 48, kTop + 14, kRight - 47, bottom + 30);
    TDrawn drawn = Draw(maker);
    CRecogPage& page = *drawn.page.page;
    ASSERT_EQ(page.FindStaves(), 1);
    const TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, 1);
    EXPECT_NEAR(table.records[0].xEnd, kRight - 1, 2);
}

}  // namespace

namespace {

// A candidate line from (x0, y0) to (x1, y1).
TLineSlot TracedLine(int x0, int y0, int x1, int y1)
{
    TLineSlot slot;
    slot.first = 0;
    slot.end = 2;
    slot.points[0] = {static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0)};
    slot.points[1] = {static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)};
    return slot;
}

}  // namespace

// Trimming a candidate of more than five lines keeps the evenly spaced five: an end line off the spacing (a beam
// traced below or above the stave) goes even when it is the longer one, and the staff lines stay even when one of
// them was traced short (broken by specks); without a line off the spacing the shorter end line goes.
TEST(StaveRefinement, TrimmingKeepsTheEvenlySpacedLines)
{
    struct TLine {
        int x0, y0, x1, y1;
    };
    struct TCase {
        const char* name;
        std::vector<TLine> lines;  // top to bottom
        int keptTopRow;            // the first row of the top line kept
    };
    const std::vector<TCase> cases = {
        {"two beams below, a short top line",
         {{1054, 2604, 1379, 2604}, {921, 2626, 1775, 2626}, {142, 2647, 2386, 2647}, {142, 2668, 2386, 2668},
          {809, 2690, 1747, 2689}, {976, 2703, 1615, 2705}, {1182, 2732, 2350, 2742}},
         2604},
        {"two beams below, short outer lines",
         {{162, 2817, 2385, 2817}, {141, 2838, 2385, 2838}, {1141, 2859, 1488, 2860}, {1062, 2881, 2362, 2881},
          {142, 2902, 1901, 2902}, {976, 2911, 1372, 2915}, {1182, 2926, 1615, 2931}},
         2817},
        {"a beam above, a short bottom line",
         {{900, 388, 1700, 384}, {150, 400, 2250, 400}, {150, 421, 2250, 421}, {150, 442, 2250, 442},
          {150, 463, 2250, 463}, {1000, 484, 1200, 484}},
         400},
        {"a short ledger line below, evenly spaced",
         {{150, 400, 2250, 400}, {150, 421, 2250, 421}, {150, 442, 2250, 442}, {150, 463, 2250, 463},
          {150, 484, 2250, 484}, {1000, 505, 1080, 505}},
         400},
        {"a short ledger line above, evenly spaced",
         {{1000, 379, 1080, 379}, {150, 400, 2250, 400}, {150, 421, 2250, 421}, {150, 442, 2250, 442},
          {150, 463, 2250, 463}, {150, 484, 2250, 484}},
         400},
    };
    CRecogPage page;
    for (const TCase& c : cases) {
        TStaveCandidate candidate;
        candidate.firstLine = 1;
        candidate.endLine = static_cast<std::int16_t>(1 + c.lines.size());
        candidate.lineDistance = 21;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            const TLine& l = c.lines[i];
            candidate.Slot(static_cast<int>(1 + i)) = TracedLine(l.x0, l.y0, l.x1, l.y1);
        }
        EXPECT_EQ(page.TrimStaveLines(candidate, false), 5) << c.name;
        ASSERT_EQ(candidate.Lines(), 5) << c.name;
        EXPECT_EQ(candidate.Slot(candidate.firstLine).First().y, c.keptTopRow) << c.name;
        EXPECT_EQ(CRecogPage::MedianLineGap(candidate), 21) << c.name;
    }
}
