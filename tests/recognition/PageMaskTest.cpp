// The page mask on a drawn stave: its staff-line boxes, the protected and the unprotected erase, painting the
// lines back, spans inside one byte, slanted bands, the run tables re-encoded and the swapped pictures.
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/PageMask.h"
#include "recognition/RecogPageJob.h"
#include "recognition/RunImage.h"
#include "recognition/StaveTable.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

constexpr int kWidth = 200, kHeight = 90;
constexpr int kLineRows[5] = {20, 30, 40, 50, 60};

// Staff lines three rows thick at kLineRows over columns [10, 170), and whatever `extra` adds.
ImgBitmapPtr StavePage(const std::function<bool(int, int)>& extra = [](int, int) { return false; })
{
    return recogtest::MakePage(kWidth, kHeight, 300, [extra](int x, int y) {
        for (int line : kLineRows)
            if (x >= 10 && x < 170 && y >= line - 1 && y <= line + 1)
                return true;
        return extra(x, y);
    });
}

// One stave with control points at both ends and column ink 15 (boxes reach one row above and below the line).
TStaveTable StaveTable()
{
    TStaveTable table;
    table.count = 1;
    table.records[0] = recogtest::LevelStave(10, 170, 20, 10, 15);
    return table;
}

// A page, its job, run tables and a mask built over the one stave unless told otherwise.
struct TMasked : recogtest::TMaskedPage {
    explicit TMasked(ImgBitmapPtr picture, const TStaveTable& table = StaveTable())
        : TMaskedPage(std::move(picture), table)
    {
    }
};

TEST(PageMask, BoxesSplitEachSegmentAndSetTheChunkWidth)
{
    TMasked m(StavePage());
    EXPECT_TRUE(m.mask.IsBuilt());
    ASSERT_EQ(m.mask.GetBoxes().size(), 40u);  // 8 pieces × 1 segment × 5 lines
    EXPECT_EQ(m.mask.GetChunkWidth(), 18);     // pieces of 20 columns, less 2
    EXPECT_EQ(m.mask.GetBoxes().front(), (TLocRect{10, 19, 30, 21}));

    TStaveTable none;
    TMasked empty(StavePage(), none);
    EXPECT_TRUE(empty.mask.GetBoxes().empty());
    EXPECT_EQ(empty.mask.GetChunkWidth(), 65533);
    empty.mask.Free();
    EXPECT_FALSE(empty.mask.IsBuilt());
}

TEST(PageMask, AProtectedSpanStartingInABoxStartsAtItsRightEdge)
{
    // Ink beyond the stave's end on the row of the top line.
    TMasked m(StavePage([](int x, int y) { return x >= 170 && x < 195 && y == 20; }));
    m.mask.EraseRowSpan(20, 160, 190);
    for (int x = 160; x < 170; ++x)
        EXPECT_TRUE(m.Ink(x, 20)) << x;
    for (int x = 170; x < 190; ++x)
        EXPECT_FALSE(m.Ink(x, 20)) << x;
    for (int x = 190; x < 195; ++x)
        EXPECT_TRUE(m.Ink(x, 20)) << x;
    // The whole line survives a protected erase of the stave band.
    m.mask.EraseRect({0, 15, kWidth, 65});
    for (int x = 10; x < 170; ++x)
        for (int line : kLineRows)
            ASSERT_TRUE(m.Ink(x, line) && m.Ink(x, line - 1) && m.Ink(x, line + 1)) << x << "," << line;
}

TEST(PageMask, AnUnprotectedSpanClearsAStaffLineAndPaintingBringsItBack)
{
    TMasked m(StavePage());
    m.mask.SetEnabled(1);
    m.mask.EraseRect({0, 0, kWidth, kHeight});
    for (int x = 10; x < 170; ++x)
        ASSERT_FALSE(m.Ink(x, 30)) << x;
    m.mask.PaintStaffLineBoxes();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bool onLine = false;
            for (int line : kLineRows)
                onLine = onLine || (x >= 10 && x < 170 && y >= line - 1 && y <= line + 1);
            ASSERT_EQ(m.Ink(x, y), onLine) << x << "," << y;
        }
}

TEST(PageMask, ASpanInsideOneByteChangesOnlyItsBits)
{
    TMasked m(recogtest::MakePage(kWidth, kHeight, 300, [](int, int) { return true; }));
    m.mask.EraseRowSpan(5, 10, 13);
    const std::uint8_t* row = ImgGetRow(m.job.image, 5);
    EXPECT_EQ(row[0], 0x00);
    EXPECT_EQ(row[1], 0x38);  // columns 10, 11 and 12 of columns 8 .. 15
    EXPECT_EQ(row[2], 0x00);
    // Spans off the page, reversed or outside its rows change nothing.
    m.mask.EraseRowSpan(6, -20, -1);
    m.mask.EraseRowSpan(6, 30, 30);
    m.mask.EraseRowSpan(-1, 0, 50);
    m.mask.EraseRowSpan(kHeight, 0, 50);
    for (int x = 0; x < kWidth; ++x)
        EXPECT_TRUE(m.Ink(x, 6));
    m.mask.EraseRowSpan(7, -5, 3);
    EXPECT_EQ(ImgGetRow(m.job.image, 7)[0], 0xE0);  // columns 0, 1 and 2
}

// Where a band's edges run at row y + 0.5: whether column x's centre lies between them (with its slanted edges
// from the left x to the right x).
bool InBand(double x, double y, int xL, int tL, int bL, int xR, int tR, int bR, double slack)
{
    const double f = (x - xL) / (xR - xL);
    const double top = tL + f * (tR - tL), bottom = bL + f * (bR - bL);
    return x >= xL - slack && x < xR + slack && y >= top - slack && y < bottom + slack;
}

TEST(PageMask, EraseBandInItsFourSlants)
{
    struct TCase {
        int xL, tL, bL, xR, tR, bR;
    };
    // Top and bottom edge both falling, both rising, opening to the right and closing to the right.
    for (const TCase& c : {TCase{20, 10, 20, 100, 30, 40}, TCase{20, 30, 40, 100, 10, 20},
                           TCase{20, 20, 25, 100, 10, 40}, TCase{20, 10, 40, 100, 20, 25}}) {
        SCOPED_TRACE(testing::Message() << c.tL << " " << c.bL << " " << c.tR << " " << c.bR);
        TMasked m(recogtest::MakePage(kWidth, kHeight, 300, [](int, int) { return true; }), TStaveTable{});
        m.mask.EraseBand(c.xL, c.tL, c.bL, c.xR, c.tR, c.bR);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                if (!m.Ink(x, y))
                    ASSERT_TRUE(InBand(cx, cy, c.xL, c.tL, c.bL, c.xR, c.tR, c.bR, 5.0)) << x << "," << y;
                else
                    ASSERT_FALSE(InBand(cx, cy, c.xL, c.tL, c.bL, c.xR, c.tR, c.bR, -5.0)) << x << "," << y;
            }
    }
    // One level band: exactly its rectangle.
    TMasked m(recogtest::MakePage(kWidth, kHeight, 300, [](int, int) { return true; }), TStaveTable{});
    m.mask.EraseBand(30, 40, 45, 60, 40, 45);
    for (int y = 35; y < 50; ++y)
        for (int x = 25; x < 65; ++x)
            ASSERT_EQ(m.Ink(x, y), !(x >= 30 && x < 60 && y >= 40 && y < 45)) << x << "," << y;
}

TEST(PageMask, RunTablesFollowTheMaskedPictureAndPicturesSwap)
{
    TMasked m(StavePage([](int x, int y) { return x >= 80 && x < 83 && y >= 10 && y < 70; }));
    ASSERT_TRUE(m.mask.RebuildRuns());
    int start = 45, end = 0;
    EXPECT_EQ(m.runs.FindColumnRun(81, start, end), 0);  // the stroke is ink
    ImgBitmapPtr untouched = m.mask.CopyPageDib();
    ASSERT_TRUE(untouched);

    m.mask.SetEnabled(1);
    m.mask.EraseRect({80, 10, 83, 70});
    m.mask.PaintStaffLineBoxes();
    ASSERT_TRUE(m.mask.RebuildRuns());
    start = 45;
    EXPECT_EQ(m.runs.FindColumnRun(81, start, end), 1);
    start = 40;
    EXPECT_EQ(m.runs.FindColumnRun(81, start, end), 0);  // the line painted back

    ImgBitmap* masked = m.mask.SwapPageDib(untouched.get());
    EXPECT_EQ(masked, m.image.get());
    EXPECT_EQ(m.job.image, untouched.get());
    ASSERT_TRUE(m.mask.RebuildRuns());
    start = 45;
    EXPECT_EQ(m.runs.FindColumnRun(81, start, end), 0);  // the untouched stroke again
    EXPECT_EQ(m.mask.SwapPageDib(masked), untouched.get());
    EXPECT_EQ(m.job.image, m.image.get());
}

}  // namespace
