#include <cmath>
#include <iostream>
#include <numbers>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/StaveTruth.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::TDrawnPage;
using testsupport::TStaveSpec;

namespace {

// 300 dpi: u = 4, S = 50.
constexpr int kWidth = 2400;
constexpr double kInterline = 21;

using recogtest::Draw;
using recogtest::TDrawn;

const TStaveRecord& Record(CRecogPage& page, int i)
{
    return page.GetStaveTable().records[static_cast<std::size_t>(i)];
}

TEST(Systems, StavesJoinedAtTheLeftFormSystemsWithTheirRightEndsConfirmed)
{
    // Six staves in systems of two, joined at the left, with barlines through each system.
    TDrawn drawn = Draw(CPageMaker::A4(300, 6, 2));
    CRecogPage& page = *drawn.page.page;
    ASSERT_EQ(page.FindStaves(), 1);
    ASSERT_EQ(page.GetStaveTable().count, 6);
    for (int i = 0; i < 6; i += 2) {
        EXPECT_EQ(Record(page, i).flags & 12, 4) << i;
        EXPECT_EQ(Record(page, i + 1).flags & 12, 8) << i + 1;
        EXPECT_EQ(Record(page, i).systemWork1 & 14, 6) << i;
        EXPECT_EQ(Record(page, i + 1).systemWork1 & 14, 10) << i + 1;
    }
    const recogtest::TStaveErrors errors = recogtest::MeasureStaves(page.GetStaveTable(), drawn.truth);
    EXPECT_LE(errors.start, 2 * page.GetUnit()) << errors.Describe();
    EXPECT_LE(errors.end, 2 * page.GetUnit()) << errors.Describe();
}

// Two staves whose only join is a stroke `offset` columns left of their start, from the top line of the first to
// the bottom line of the second.
TDrawn BracedPair(double offset)
{
    CPageMaker maker(kWidth, 1200, 300);
    const int a = maker.AddStave({300, 2250, 400, kInterline, 3, 5});
    const int b = maker.AddStave({300, 2250, 600, kInterline, 3, 5});
    maker.AddRect(300 - offset, 399, 300 - offset + 4, 600 + 4 * kInterline + 2);
    (void)a;
    (void)b;
    return Draw(maker);
}

TEST(Systems, BraceLeftOfTheStavesJoinsThemOnlyNearTheirStart)
{
    // 1.5 interlines left of the start: outside the window of the stave's own left end, inside the join window.
    TDrawn near = BracedPair(32);
    CRecogPage& page = *near.page.page;
    ASSERT_EQ(page.FindStaves(), 1);
    ASSERT_EQ(page.GetStaveTable().count, 2);
    EXPECT_EQ(Record(page, 0).flags & 12, 4);
    EXPECT_EQ(Record(page, 1).flags & 12, 8);
    // The starts move to the stroke (its right column less a unit), and the stroke lies well left of them.
    const int stroke = 300 - 32 + 3;
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(Record(page, i).xStart, stroke - page.GetUnit(), page.GetUnit()) << i;
        EXPECT_EQ(Record(page, i).points[0].x, Record(page, i).xStart) << i;
    }
    EXPECT_EQ(Record(page, 0).leftJoinFlags, 8);
    EXPECT_EQ(Record(page, 1).leftJoinFlags, 4);

    TDrawn far = BracedPair(8 * kInterline);
    CRecogPage& farPage = *far.page.page;
    ASSERT_EQ(farPage.FindStaves(), 1);
    ASSERT_EQ(farPage.GetStaveTable().count, 2);
    EXPECT_EQ(Record(farPage, 0).flags & 12, 0);
    EXPECT_EQ(Record(farPage, 1).flags & 12, 0);
    EXPECT_NEAR(Record(farPage, 0).xStart, 300, 2 * farPage.GetUnit());
}

// Two staves of one-pixel lines joined at the left by a one-pixel stroke that jogs between two neighbouring columns
// every `jog` rows, as a thin barline does on a page turned a little and turned back: no single column of the
// stroke holds enough of the gap between the staves (it held about half of it, and the pair was not joined, so that
// its barlines were never looked for), while the two columns together cover all of it.
TEST(Systems, AThinStrokeSteppingBetweenColumnsJoinsTheStaves)
{
    for (const int jog : {16, 24, 40}) {
        SCOPED_TRACE("jog " + std::to_string(jog));
        CPageMaker maker(kWidth, 1200, 300);
        maker.AddStave({300, 2250, 400, kInterline, 1, 5});
        maker.AddStave({300, 2250, 600, kInterline, 1, 5});
        for (int y = 400; y < 600 + 4 * static_cast<int>(kInterline) + 1; ++y) {
            const int x = 300 + (y / jog) % 2;
            maker.AddRect(x, y, x + 1, y + 1);
        }
        TDrawn drawn = Draw(maker);
        CRecogPage& page = *drawn.page.page;
        ASSERT_EQ(page.FindStaves(), 1);
        ASSERT_EQ(page.GetStaveTable().count, 2);
        EXPECT_EQ(Record(page, 0).flags & 12, 4);
        EXPECT_EQ(Record(page, 1).flags & 12, 8);
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(Record(page, i).xStart, 300, 2 * page.GetUnit()) << i;
    }
    // The same two staves without the stroke stay apart.
    CPageMaker apart(kWidth, 1200, 300);
    apart.AddStave({300, 2250, 400, kInterline, 1, 5});
    apart.AddStave({300, 2250, 600, kInterline, 1, 5});
    TDrawn unjoined = Draw(apart);
    CRecogPage& page = *unjoined.page.page;
    ASSERT_EQ(page.FindStaves(), 1);
    ASSERT_EQ(page.GetStaveTable().count, 2);
    EXPECT_EQ(Record(page, 0).flags & 12, 0);
    EXPECT_EQ(Record(page, 1).flags & 12, 0);
}

// A table of `n` staves in pairs joined at the left, of which the pairs in `joinedRight` are also joined at the
// right.
void SetPairs(TStaveTable& table, int n, std::initializer_list<int> joinedRight)
{
    table = TStaveTable();
    table.count = n;
    for (int i = 0; i + 1 < n; i += 2) {
        table.records[static_cast<std::size_t>(i)].flags = 4;
        table.records[static_cast<std::size_t>(i + 1)].flags = 8;
    }
    for (const int pair : joinedRight) {
        table.records[static_cast<std::size_t>(2 * pair)].systemWork1 = 4;
        table.records[static_cast<std::size_t>(2 * pair + 1)].systemWork1 = 8;
    }
}

TEST(Systems, PianoPairsAreAllJoinedAtTheRightWhenMoreThanHalfAre)
{
    CRecogPage page;
    TStaveTable& table = page.GetStaveTable();
    struct TCase {
        int staves;
        std::initializer_list<int> joined;
        bool all;
    };
    const TCase cases[] = {{6, {0, 2}, true}, {6, {1}, false}, {4, {0}, false}, {8, {0, 1, 3}, true}};
    for (const TCase& c : cases) {
        SetPairs(table, c.staves, c.joined);
        page.PairStaves();
        for (int i = 0; i < c.staves; i += 2) {
            const bool joined = c.all || std::find(c.joined.begin(), c.joined.end(), i / 2) != c.joined.end();
            EXPECT_EQ(table.records[static_cast<std::size_t>(i)].systemWork1, joined ? 4 : 0) << c.staves << " " << i;
            EXPECT_EQ(table.records[static_cast<std::size_t>(i + 1)].systemWork1, joined ? 8 : 0) << c.staves << " " << i;
        }
    }
    // An odd count is never paired, and neither is a page where one pair is no two-stave system.
    SetPairs(table, 5, {0, 1});
    page.PairStaves();
    EXPECT_EQ(table.records[4].systemWork1, 0);
    SetPairs(table, 6, {0, 1});
    table.records[4].flags = 0;
    page.PairStaves();
    EXPECT_EQ(table.records[4].systemWork1, 0);
    EXPECT_EQ(table.records[5].systemWork1, 0);
}

// A table of staves 2000 pixels long whose top lines drop by the given amounts.
void SetDrops(TStaveTable& table, std::initializer_list<int> drops)
{
    table = TStaveTable();
    for (const int drop : drops) {
        TStaveRecord& s = table.records[static_cast<std::size_t>(table.count++)];
        s.xStart = 200;
        s.xEnd = 2200;
        s.pointCount = 3;
        s.points[0].x = 200;
        s.points[1].x = 1200;
        s.points[2].x = 2200;
        s.points[2].y[0] = drop;
    }
}

TEST(Systems, SkewIsMeasuredOnlyWhenTheStavesAgree)
{
    CRecogPage page;
    TStaveTable& table = page.GetStaveTable();
    struct TCase {
        std::initializer_list<int> drops;
        int skew;
    };
    const TCase cases[] = {
        {{20, 20, 20}, (2000 + 10) / 20},                      // all falling
        {{16, 40}, ((2000 + 8) / 16 + (2000 + 20) / 40 + 1) / 2},
        {{-20, -20}, (2 * ((2000 + 10) / -20) - 1) / 2},       // rising
        {{0, 3, 20, 20, 20}, 0},                               // level staves and at most three falling
        {{0, 20, 20, 20, 20}, 100},               // one level stave and more than three falling
        {{0, -3, 20, 20, 20, 20, 20, 20, 20}, 100},            // two not falling, more than six falling
        {{20, -20}, 0},
    };
    for (const TCase& c : cases) {
        SetDrops(table, c.drops);
        EXPECT_EQ(page.MeasureSkew(), c.skew) << *c.drops.begin() << " and " << c.drops.size() - 1 << " more";
        EXPECT_EQ(table.skew, c.skew);
        EXPECT_EQ(table.records[0].drop, *c.drops.begin());
    }
}

// The skew measure of an A4 page of 12 staves at 300 dpi drawn with the given tilt, printed with its angle.
int MeasuredSkew(double tilt)
{
    CPageMaker maker = CPageMaker::A4(300, 12, 2);
    maker.SetTilt(tilt);
    TDrawn drawn = Draw(maker);
    CRecogPage& page = *drawn.page.page;
    EXPECT_EQ(page.FindStaves(), 1);
    EXPECT_EQ(page.GetStaveTable().count, 12) << tilt;
    const int skew = page.GetStaveTable().skew;
    std::cout << "[ measured ] tilt " << tilt << ": skew " << skew << ", angle "
              << (skew != 0 ? std::atan(1.0 / skew) * 180 / std::numbers::pi : 0.0) << "\n";
    return skew;
}

TEST(Systems, SkewOfATiltedPageGivesItsAngle)
{
    for (const double tilt : {0.5, 0.6, 0.75}) {
        const int skew = MeasuredSkew(tilt);
        ASSERT_GT(skew, 0) << tilt;
        EXPECT_NEAR(std::atan(1.0 / skew) * 180 / std::numbers::pi, tilt, 0.05);
    }
    // Turned the other way the staves rise: the measure is negative.
    const int rising = MeasuredSkew(-0.6);
    ASSERT_LT(rising, 0);
    EXPECT_NEAR(std::atan(1.0 / rising) * 180 / std::numbers::pi, -0.6, 0.05);
    // At one degree the line rows of the end points, measured over windows that lie inside the stave beside them,
    // shorten the drop by about 2 S tan(tilt): the angle comes out near 0.94 degrees. The page still counts as
    // falling.
    EXPECT_GT(MeasuredSkew(1.0), 0);
}

// Two staves joined at the left with every line broken over [gap0, gap1), and their records from the drawing.
TDrawn GappedSystem(double gap0, double gap1)
{
    CPageMaker maker(kWidth, 1000, 300);
    const int a = maker.AddStave({150, 2250, 300, kInterline, 3, 5});
    const int b = maker.AddStave({150, 2250, 500, kInterline, 3, 5});
    maker.JoinSystem(a, b, 3);
    maker.AddBreak(a, -1, gap0, gap1);
    maker.AddBreak(b, -1, gap0, gap1);
    return Draw(maker);
}

void SetFromTruth(TStaveTable& table, const testsupport::TPageTruth& truth)
{
    table = TStaveTable();
    for (int i = 0; i < static_cast<int>(truth.staves.size()); ++i)
        table.records[static_cast<std::size_t>(table.count++)] = recogtest::RecordFromTruth(truth, i);
    table.records[0].flags = 4;
    table.records[1].flags = 8;
}

TEST(Systems, AWideGapSplitsASystem)
{
    TDrawn drawn = GappedSystem(1400, 1600);
    CRecogPage& page = *drawn.page.page;
    TStaveTable& table = page.GetStaveTable();
    SetFromTruth(table, drawn.truth);
    EXPECT_EQ(page.SplitSystemsAtGaps(), 1);
    ASSERT_EQ(table.count, 4);
    const int flags[4] = {1 | 2, 1 | 4, 16 | 32, 16 | 64};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table.records[static_cast<std::size_t>(i)].splitFlags, flags[i]) << i;
    for (int i = 0; i < 2; ++i) {
        const TStaveRecord& left = table.records[static_cast<std::size_t>(i)];
        const TStaveRecord& right = table.records[static_cast<std::size_t>(i + 2)];
        EXPECT_NEAR(left.xEnd, 1400, 2 * page.GetUnit());
        EXPECT_EQ(left.points[static_cast<std::size_t>(left.pointCount - 1)].x, left.xEnd);
        EXPECT_EQ(left.xStart, 150);
        EXPECT_NEAR(right.xStart, 1600, 2 * page.GetUnit());
        EXPECT_EQ(right.points[0].x, right.xStart);
        EXPECT_EQ(right.xEnd, 2249);
        for (const TStaveRecord* s : {&left, &right}) {
            for (int p = 0; p < s->pointCount; ++p) {
                const TStavePoint& point = s->points[static_cast<std::size_t>(p)];
                if (p > 0) {
                    EXPECT_GT(point.x, s->points[static_cast<std::size_t>(p - 1)].x);
                }
                EXPECT_NEAR(point.y[0], drawn.truth.LineY(i, 0, point.x), 1);
            }
        }
        EXPECT_EQ(left.flags, right.flags);
    }
    // The parts are systems of their own: splitting again finds no gap.
    EXPECT_EQ(page.SplitSystemsAtGaps(), 1);
    EXPECT_EQ(table.count, 4);
}

TEST(Systems, NarrowGapsAndFullTablesAreNotSplit)
{
    TDrawn narrow = GappedSystem(1400, 1470);  // under 2S wide
    SetFromTruth(narrow.page.page->GetStaveTable(), narrow.truth);
    narrow.page.page->SplitSystemsAtGaps();
    EXPECT_EQ(narrow.page.page->GetStaveTable().count, 2);

    TDrawn nearEnd = GappedSystem(2100, 2250);  // closer than 4S to the end
    SetFromTruth(nearEnd.page.page->GetStaveTable(), nearEnd.truth);
    nearEnd.page.page->SplitSystemsAtGaps();
    EXPECT_EQ(nearEnd.page.page->GetStaveTable().count, 2);

    // With 63 staves in the table a split of two staves would pass the limit.
    TDrawn full = GappedSystem(1400, 1600);
    TStaveTable& table = full.page.page->GetStaveTable();
    SetFromTruth(table, full.truth);
    table.count = kRecogMaxStaves - 1;
    full.page.page->SplitSystemsAtGaps();
    EXPECT_EQ(table.count, kRecogMaxStaves - 1);
    EXPECT_EQ(table.records[0].splitFlags, 0);
}

TEST(Systems, ConnectionTestAcceptsLinesAtTheEndsAndRefusesLopsidedInk)
{
    CPageMaker maker(kWidth, 1000, 300);
    maker.AddStave({150, 2250, 400, kInterline, 3, 5});
    maker.AddRect(2246, 399, 2250, 400 + 4 * kInterline + 2);  // the closing barline
    maker.AddRect(1200, 399, 1203, 400 + 4 * kInterline + 2);  // a thin line inside
    maker.AddRect(1170, 399, 1199, 400 + 4 * kInterline + 2);  // with a block of ink against its left side
    TDrawn drawn = Draw(maker);
    CRecogPage& page = *drawn.page.page;
    const TStaveRecord stave = recogtest::RecordFromTruth(drawn.truth, 0);
    const int u = page.GetUnit();
    TShortRect rect;
    ShortRectSet(rect, 2240 - 2 * u, 400, 2249, 400 + 4 * static_cast<int>(kInterline));
    EXPECT_GT(page.TestStaveConnection(stave, rect, stave.lineDistance), 0);
    ShortRectSet(rect, 1200 - 2 * u, 400, 1203 + 2 * u, 400 + 4 * static_cast<int>(kInterline));
    EXPECT_LE(page.TestStaveConnection(stave, rect, stave.lineDistance), 0);
    // An empty rectangle connects nothing.
    EXPECT_EQ(page.TestStaveConnection(stave, TShortRect{}, stave.lineDistance), 0);
}

}  // namespace
