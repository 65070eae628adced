#include <cmath>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::TDrawnPage;
using testsupport::TStaveSpec;

namespace {

// 300 dpi: u = 4, S = 50; on a 1200-pixel page the central window is [500, 700), its neighbours [400, 500) and
// [700, 800).
constexpr int kWidth = 1200;

recogtest::TPreparedPage PrepareDrawn(const CPageMaker& maker, TDrawnPage* keep = nullptr)
{
    TDrawnPage drawn = maker.Draw();
    if (keep)
        keep->truth = drawn.truth;
    return recogtest::Prepare(std::move(drawn.image));
}

TStaveSpec Stave(double left, double right, double top, double thickness = 3)
{
    return {left, right, top, 21, thickness, 5};
}

TEST(LongRuns, ThickBorderAtTheTopIsSkipped)
{
    CPageMaker border(kWidth, 600, 300);
    border.AddRect(0, 0, kWidth, 50);
    auto page = PrepareDrawn(border);
    TLongRunTable table;
    EXPECT_EQ(page.page->BuildLongRuns(table), 0);

    // The same block lower down is traced: only the edge rows are skipped.
    CPageMaker block(kWidth, 600, 300);
    block.AddRect(0, 200, kWidth, 250);
    page = PrepareDrawn(block);
    table = TLongRunTable();
    EXPECT_GT(page.page->BuildLongRuns(table), 0);
}

TEST(LongRuns, LineInTheMarginIsNotTraced)
{
    CPageMaker margin(kWidth, 600, 300);
    margin.AddRect(100, 0, 1100, 3);  // rows 0 .. 2, inside the 4u margin
    auto page = PrepareDrawn(margin);
    TLongRunTable table;
    EXPECT_EQ(page.page->BuildLongRuns(table), 0);

    CPageMaker below(kWidth, 600, 300);
    below.AddRect(100, 20, 1100, 23);
    page = PrepareDrawn(below);
    table = TLongRunTable();
    EXPECT_EQ(page.page->BuildLongRuns(table), 1);
    EXPECT_EQ(table.records[0].y, 20);
    EXPECT_EQ(table.records[0].xLeft, 100);
    EXPECT_EQ(table.records[0].xRight, 1100);
}

TEST(LongRuns, LineThickerThanAnEighthOfTheSixthIsTracedTwiceAndMerged)
{
    CPageMaker maker(kWidth, 1000, 300);
    for (int i = 0; i < 3; ++i)
        maker.AddStave(Stave(100, 1100, 150 + 250 * i));
    // Line 2 of the middle stave is 10 rows thick; a band takes at most S / 8 = 6 rows.
    maker.AddRect(100, 400 + 42 - 5, 1100, 400 + 42 + 5);
    auto page = PrepareDrawn(maker);
    TLongRunTable table;
    ASSERT_EQ(page.page->BuildLongRuns(table), 16);
    EXPECT_EQ(table.records[7].y, 437);
    EXPECT_EQ(table.records[8].y, 443);
    page.page->MergeLongRuns(table);
    ASSERT_EQ(table.count, 15);
    EXPECT_EQ(table.records[7].y, 437);
    EXPECT_EQ(table.records[8].y, 463 - 1);
    EXPECT_EQ(table.distanceEstimate, 21 - (21 + 2) / 4) << "three quarters of the interline";

    table = TLongRunTable();
    ASSERT_EQ(page.page->FindLongRuns(table), 1);
    EXPECT_EQ(table.count, 15);
}

TEST(LongRuns, StavesAwayFromTheMiddleAreTracedFromTheirOwnWindow)
{
    CPageMaker maker(kWidth, 600, 300);
    maker.AddStave(Stave(20, 390, 100));   // ends left of the neighbourhood of the central window
    maker.AddStave(Stave(20, 525, 300));   // reaches 25 pixels into the window
    maker.AddStave(Stave(800, 900, 480));  // well short of an eighth of the page: no stave, no segment
    auto page = PrepareDrawn(maker);
    TLongRunTable table;
    ASSERT_EQ(page.page->BuildLongRuns(table), 10);
    for (int line = 0; line < 5; ++line) {
        // Traced from the window of its rows that holds the most ink, the whole line.
        const TLongRun& far = table.records[static_cast<std::size_t>(line)];
        EXPECT_NEAR(far.y, 100 + 21 * line, 1) << line;
        EXPECT_EQ(far.xLeft, 20) << line;
        EXPECT_EQ(far.xRight, 390) << line;
        const TLongRun& r = table.records[static_cast<std::size_t>(5 + line)];
        EXPECT_NEAR(r.y, 300 + 21 * line, 1) << line;
        EXPECT_EQ(r.xLeft, 20) << line;
        // The right end stays where the offset band placed it in the window: the traced run ends before it.
        EXPECT_EQ(r.xRight, 500 + 200 - (200 - 125 / 2) / 2) << line;
    }
    table = TLongRunTable();
    ASSERT_EQ(page.page->FindLongRuns(table), 1);
    EXPECT_EQ(table.count, 10);
}

TEST(LongRuns, MoreRunsThanTheTableHoldsEmptyIt)
{
    for (const int lines : {198, 199}) {
        CPageMaker maker(kWidth, 600, 300);
        for (int i = 0; i < lines; ++i)
            maker.AddRect(525, 20 + 2 * i, 675, 21 + 2 * i);  // 150 pixels in the window, one row each
        auto page = PrepareDrawn(maker);
        TLongRunTable table;
        if (lines == 198) {
            EXPECT_EQ(page.page->BuildLongRuns(table), 198);
            EXPECT_EQ(table.count, 198);
        } else {
            EXPECT_EQ(page.page->BuildLongRuns(table), -1);
            EXPECT_EQ(table.count, 0);
            EXPECT_EQ(page.page->FindLongRuns(table), 0);
            EXPECT_EQ(table.count, 0);
        }
    }
}

TEST(LongRuns, EmptyPageHasNoRunsAndMeansOverNothingAreZero)
{
    auto page = PrepareDrawn(CPageMaker(kWidth, 600, 300));
    TLongRunTable table;
    EXPECT_EQ(page.page->FindLongRuns(table), 0);
    table.meanLength = 99;
    page.page->ExtendLongRunEnds(table, 3);
    EXPECT_EQ(table.meanLength, 0);
    EXPECT_EQ(page.page->FilterLongRunsBySpacing(table), 0);
    EXPECT_EQ(page.page->EstimateLineDistance(table), 0);
}

TEST(LongRuns, RunExtentBridgesShortGaps)
{
    CPageMaker maker(kWidth, 100, 300);  // D / 32 = 9, D / 16 = 18, D / 8 = 37
    maker.AddRect(100, 10, 120, 11);     // 20 long
    maker.AddRect(125, 10, 145, 11);     // gap 5: bridged both ways
    maker.AddRect(300, 10, 400, 11);     // a long run
    maker.AddRect(500, 10, 510, 11);     // 10 long, alone
    maker.AddRect(530, 10, 540, 11);     // gap 20: too wide
    auto page = PrepareDrawn(maker);
    struct TCase {
        int x, length, end;
    } cases[] = {
        {110, 45, 145}, {130, 45, 145}, {122, 45, 145},  // inside either run, or in the gap between them
        {350, 100, 400}, {505, 10, 510}, {520, 0, 520}, {50, 0, 50}, {1200, 0, 1200}, {700, 0, 700},
    };
    for (const TCase& c : cases) {
        int length = -1, end = -1;
        page.page->RunExtentAt(10, c.x, length, end);
        EXPECT_EQ(length, c.length) << c.x;
        if (c.length > 0) {
            EXPECT_EQ(end, c.end) << c.x;
        }
    }
    int length = -1, end = -1;
    page.page->RunLengthAt(10, 130, length, end);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(end, 145);
    page.page->RunLengthAt(10, 122, length, end);
    EXPECT_EQ(length, 0);
}

TEST(LongRuns, EndsFollowALineThatDrifts)
{
    CPageMaker maker(kWidth, 300, 300);
    maker.AddRect(300, 100, 900, 103);
    maker.AddRect(900, 102, 1000, 105);  // steps down two rows
    maker.AddRect(1030, 103, 1100, 106); // after a gap of 30 (within S / 2 = 25 of a probe)
    auto page = PrepareDrawn(maker);
    TLongRun record{300, 100, 900, 100, 500, 700, 100, 100, 0};
    EXPECT_TRUE(page.page->ExtendLongRunEnd(record, 1));
    EXPECT_EQ(record.xRight, 1100);
    EXPECT_EQ(record.yRight, 103);
    EXPECT_FALSE(page.page->ExtendLongRunEnd(record, -1));
    EXPECT_EQ(record.xLeft, 300);
}

// Steps 2 to 8 of staff detection on whole pages: each line of each stave ends as one record near its centre, and
// the main spacing is the interline.
constexpr testsupport::TPageNoise kNoise{.seed = 11, .breaksPerLine = 3, .breakLength = 2, .thicknessJitter = 1};

struct TPageCase {
    int dpi;
    double tilt;
    int flips;  // per 10000 pixels
    int heads;
    int breaks = kNoise.breaksPerLine;
};

class LongRunsOnPages : public testing::TestWithParam<TPageCase> {};

TEST_P(LongRunsOnPages, EveryStaffLineIsOneRecord)
{
    const TPageCase c = GetParam();
    CPageMaker maker = CPageMaker::A4(c.dpi, 12, 2, c.heads);
    maker.SetTilt(c.tilt);
    testsupport::TPageNoise noise = kNoise;
    noise.flipRate = c.flips / 10000.0;
    noise.breaksPerLine = c.breaks;
    maker.SetNoise(noise);
    TDrawnPage drawn;
    auto page = PrepareDrawn(maker, &drawn);
    const auto& truth = drawn.truth;
    TLongRunTable table;
    ASSERT_EQ(page.page->FindLongRuns(table), 1);
    ASSERT_EQ(table.count, 60);
    const double window = truth.width / 2.0;
    for (int i = 0; i < 60; ++i) {
        const TLongRun& r = table.records[static_cast<std::size_t>(i)];
        const auto& stave = truth.staves[static_cast<std::size_t>(i / 5)];
        EXPECT_NEAR(r.y, truth.LineY(i / 5, i % 5, window), stave.thickness / 2 + 1) << i;
        // The ends reach the ends of the line, except a piece shorter than S / 2 cut off by a break near an end.
        double xl, yl, xr, yr;
        truth.LineEnds(i / 5, i % 5, xl, yl, xr, yr);
        const double reach = c.breaks ? page.page->GetSixth() / 2 + kNoise.breakLength + 1 : 3;
        EXPECT_NEAR(r.xLeft, xl, reach) << i;
        EXPECT_NEAR(r.xRight, xr + 1, reach) << i;
    }
    EXPECT_NEAR(table.mainSpacing, truth.staves[0].interline, 1);
}

INSTANTIATE_TEST_SUITE_P(Pages, LongRunsOnPages,
                         testing::Values(TPageCase{300, 0, 0, 0}, TPageCase{300, 0.25, 5, 3},
                                         TPageCase{200, -0.2, 5, 0}, TPageCase{400, 0.1, 2, 2},
                                         TPageCase{300, 0.25, 5, 3, 0}));

}  // namespace
