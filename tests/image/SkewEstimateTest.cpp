// The skew and interline estimate on synthetic staff pages.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "StaffPageDrawing.h"
#include "image/ImgBitmap.h"
#include "image/SkewEstimate.h"

using imagetest::DrawStaffPage;
using imagetest::OwnedHandle;
using imagetest::StaffPage;

namespace {

struct Estimate {
    double angle = 0;
    int interline = -1;
};

Estimate EstimateOf(const StaffPage& page, bool withInterline = true)
{
    OwnedHandle handle(DrawStaffPage(page));
    Estimate result;
    result.angle = EstimateSkewAndInterline(handle.get(), withInterline, &result.interline, page.dpi);
    return result;
}

}  // namespace

TEST(SkewEstimate, PagesWithoutStrips)
{
    // A page 32 pixels wide has no strip; the interline is 0.
    StaffPage narrow;
    narrow.width = 32;
    const Estimate estimate = EstimateOf(narrow);
    EXPECT_EQ(estimate.angle, 0.0);
    EXPECT_EQ(estimate.interline, 0);

    // A page of a few rows never moves its band forever.
    StaffPage flat;
    flat.height = 3;
    flat.staves = 0;
    EXPECT_EQ(EstimateOf(flat).angle, 0.0);

    // An empty handle.
    int interline = 7;
    EXPECT_EQ(EstimateSkewAndInterline(nullptr, true, &interline, 300), 0.0);
}

TEST(SkewEstimate, AnglesOfDrawnStaves)
{
    struct Case {
        double slope;
        double expected;
    };
    // atan(slope) in degrees; a line descending to the right gives a negative angle.
    for (const Case c : {Case{0.0, 0.0}, Case{0.01, -0.5729}, Case{-0.01, 0.5729}, Case{0.02, -1.1458}}) {
        StaffPage page;
        page.slope = c.slope;
        const Estimate estimate = EstimateOf(page);
        EXPECT_NEAR(estimate.angle, c.expected, 0.02) << c.slope;
        EXPECT_EQ(estimate.interline, page.interline) << c.slope;
    }
}

TEST(SkewEstimate, LevelLinesGiveExactlyZero)
{
    EXPECT_EQ(EstimateOf(StaffPage()).angle, 0.0);
}

TEST(SkewEstimate, LineCentresOfAStrip)
{
    // Rows from 100 on: a 3-row run, a 62-row run, a 61-row run, then a run still open at the end.
    std::vector<int> counts(300, 0);
    const auto dark = [&](int from, int rows, int ink) {
        for (int r = from; r < from + rows; ++r)
            counts[static_cast<std::size_t>(r)] = ink;
    };
    dark(10, 3, 16);
    dark(20, 62, 9);
    dark(90, 61, 12);
    dark(160, 2, 8);  // not dark: fewer than 9 of 16 pixels
    dark(290, 10, 16);
    int centres[32] = {};
    const int maxRunAt300 = 300 / 5 + 1;
    ASSERT_EQ(FindLineCentres(counts.data(), 300, 100, maxRunAt300, centres), 2);
    EXPECT_EQ(centres[0], 100 + (10 + 12) / 2);
    EXPECT_EQ(centres[1], 100 + (90 + 150) / 2);

    // No more than 32 centres.
    std::vector<int> striped(200, 0);
    for (int r = 0; r < 200; r += 4)
        striped[static_cast<std::size_t>(r)] = 16;
    EXPECT_EQ(FindLineCentres(striped.data(), 200, 0, 61, centres), 32);
}

TEST(SkewEstimate, StaffPointsNeedFiveEqualGaps)
{
    const int centres[] = {100, 120, 140, 161, 180, 200};
    SkewPoint points[20];
    EXPECT_EQ(FindStaffPoints(centres, 4, 7, points), 0) << "four lines";
    ASSERT_EQ(FindStaffPoints(centres, 5, 7, points), 1) << "five lines";
    EXPECT_EQ(points[0].x, 7);
    EXPECT_EQ(points[0].y, 120) << "at the second line";
    ASSERT_EQ(FindStaffPoints(centres, 6, 7, points), 2) << "six lines";
    EXPECT_EQ(points[1].y, 140);
    const int uneven[] = {100, 120, 140, 164, 180};  // a gap 4 rows longer
    EXPECT_EQ(FindStaffPoints(uneven, 5, 7, points), 0);
}

TEST(SkewEstimate, LinesThickerThanAFifthOfAnInchGiveNoCentres)
{
    StaffPage page;
    page.height = 6000;
    page.firstLine = 900;
    page.interline = 100;
    page.staffDistance = 700;
    page.staves = 2;
    page.thickness = 62;  // the longest run at 300 dpi is 61 rows
    const Estimate tooThick = EstimateOf(page);
    EXPECT_EQ(tooThick.angle, 0.0);
    EXPECT_EQ(tooThick.interline, 0) << "no centre, so no gap";
    // Tilted, a line's edge rows are dark in part of the strip only: its run is never longer than its thickness.
    page.thickness = 61;
    page.slope = 0.01;
    const Estimate thick = EstimateOf(page);
    EXPECT_NEAR(thick.angle, -0.573, 0.02);
    EXPECT_EQ(thick.interline, 100);
}

TEST(SkewEstimate, FewerThanFiveLinesPerStaffGiveNoFit)
{
    for (const auto& [lines, finds] : {std::pair{4, false}, std::pair{5, true}, std::pair{6, true}}) {
        StaffPage page;
        page.linesPerStaff = lines;
        page.slope = 0.01;
        const Estimate estimate = EstimateOf(page);
        if (finds)
            EXPECT_NEAR(estimate.angle, -0.573, 0.02) << lines;
        else
            EXPECT_EQ(estimate.angle, 0.0) << lines;
        EXPECT_EQ(estimate.interline, 20) << lines;
    }
}

TEST(SkewEstimate, InterlineIsTheMostFrequentGap)
{
    for (const int interline : {12, 20, 31}) {
        StaffPage page;
        page.interline = interline;
        page.staffDistance = 8 * interline;
        EXPECT_EQ(EstimateOf(page).interline, interline) << interline;
    }
}

TEST(SkewEstimate, WithoutTheFlagTheInterlineIsTheLastGap)
{
    // Four staves, then a lone line 45 rows below the last one: the last gap of every strip is 45.
    StaffPage page;
    page.staves = 4;
    OwnedHandle handle(DrawStaffPage(page));
    const int lone = 500 + 3 * 200 + 4 * 20 + 45;
    for (int y = lone; y < lone + 3; ++y)
        std::fill_n(ImgGetRow(handle.image(), y), page.width / 8, std::uint8_t{0});
    int interline = -1;
    EXPECT_EQ(EstimateSkewAndInterline(handle.get(), false, &interline, 300), 0.0);
    EXPECT_EQ(interline, 45);
    EXPECT_EQ(EstimateSkewAndInterline(handle.get(), true, &interline, 300), 0.0);
    EXPECT_EQ(interline, 20);
}

TEST(SkewEstimate, StavesAcrossFewerThanFiveStripsGiveZeroAndTheInterline)
{
    // Strips are spread over the width from a sixteenth of it in (x = 120 on a 2000-pixel page, 32 apart): tilted
    // staves cut off at x = 230 cross four strips only, too few to fit.
    StaffPage page;
    page.slope = 0.01;
    OwnedHandle handle(DrawStaffPage(page));
    ImgBitmap* image = handle.image();
    for (int y = 0; y < page.height; ++y) {
        for (int x = 230; x < page.width; ++x)
            ImgGetRow(image, y)[x >> 3] = static_cast<std::uint8_t>(ImgGetRow(image, y)[x >> 3] | (0x80 >> (x & 7)));
    }
    int interline = -1;
    EXPECT_EQ(EstimateSkewAndInterline(handle.get(), true, &interline, 300), 0.0);
    EXPECT_EQ(interline, 20);
}

TEST(SkewEstimate, SmallTurnsAreMeasuredOverThePageWidth)
{
    // A row of error over the page's width is under a fortieth of a degree, and the fine rows of the lines in each
    // strip follow the steps of a drawn slope: small turns are read to a hundredth of a degree.
    for (const double slope : {0.0026, -0.0035, 0.0052, -0.0087}) {
        StaffPage page;
        page.slope = slope;
        page.thickness = 2;
        const double expected = -std::atan(slope) * 57.29577950560105;
        EXPECT_NEAR(EstimateOf(page).angle, expected, 0.01) << slope;
    }
}

TEST(SkewEstimate, ATiltedPageShearedByItsEstimateIsLevel)
{
    StaffPage page;
    page.slope = 0.012;
    page.thickness = 4;
    OwnedHandle handle(DrawStaffPage(page));
    int interline = 0;
    const double angle = EstimateSkewAndInterline(handle.get(), true, &interline, page.dpi);
    ASSERT_NEAR(angle, -0.6875, 0.02);  // atan(0.012)
    ASSERT_EQ(GearRotate(handle.get(), angle, false), 0);
    // The shear rotation leaves the lines one row lower at the right than at the left, a step that a fit over the
    // page's width reads as five hundredths of a degree.
    EXPECT_LT(std::abs(EstimateSkewAndInterline(handle.get(), true, &interline, page.dpi)), 0.06);
    EXPECT_EQ(interline, 20);
}

TEST(SkewEstimate, NearestByY)
{
    const SkewPoint points[] = {{10, 100}, {10, 140}, {10, 120}, {10, 160}};
    SkewPoint point{0, 130};
    int distance = -1;
    EXPECT_EQ(NearestByY(points, 4, &point, &distance), 1) << "the first one on a tie";
    EXPECT_EQ(point.y, 140);
    EXPECT_EQ(point.x, 10);
    EXPECT_EQ(distance, 10);
    point = {0, 10};
    EXPECT_EQ(NearestByY(points, 0, &point, &distance), -1);
    EXPECT_EQ(point.y, 10);
}

TEST(SkewEstimate, CountRowInkCountsWholeBytesOnly)
{
    OwnedHandle handle(DrawStaffPage([] {
        StaffPage page;
        page.width = 64;
        page.height = 4;
        page.staves = 0;
        return page;
    }()));
    ImgBitmap* image = handle.image();
    ImgGetRow(image, 1)[1] = 0x00;  // row 1: pixels 8..15 ink
    ImgGetRow(image, 2)[2] = 0x0F;  // row 2: pixels 16..19 ink
    int counts[4] = {-1, -1, -1, -1};
    // Bytes 1 and 2 lie inside 8..27; byte 3 ends at 32, beyond the right edge.
    CountRowInk(8, 0, 28, 4, counts, ImgGetRow(image, 0), ImgGetRowStep(image));
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 8);
    EXPECT_EQ(counts[2], 4);
    EXPECT_EQ(counts[3], 0);
}
