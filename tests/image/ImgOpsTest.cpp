/*
 * Pins down the exact integer arithmetic of the bitmap operations: thresholding, grey conversion,
 * reduction, inversion and cropping. The tests build small images, mostly from a function of x and
 * y, run an operation on them and compare the result with values worked out by hand; one larger
 * test recounts every cell pixel by pixel instead. In bilevel images a set bit is ink, while in
 * grey images 0 is black and 255 white, so more ink in a cell means a lower grey. Some tests read
 * raw row bytes, because the packing (leftmost pixel in the top bit) and the padding after the
 * last pixel are part of what is checked. The tests share no state and can run in any order.
 */
#include <gmock/gmock.h>

#include "ImageTestSupport.h"
#include "image/ImgBitmap.h"
#include "image/ImgOps.h"

using namespace imagetest;

namespace {

// One row of the threshold table: an image with half its pixels at `low` and half at `high`, and
// the exact level that must be chosen for it.
struct ThresholdCase {
    const char* what;
    int low;
    int high;
    int expected;
};

TEST(ImgOps, AutomaticThresholdTable)
{
    const ThresholdCase cases[] = {
        {"flat grey: criterion 0 everywhere", 128, 128, 20},
        {"black and white: lowest level of the tie", 0, 255, 20},
        {"100 and 200", 100, 200, 120},
        {"the result stays below 255", 250, 253, 254},
    };
    for (const auto& c : cases) {
        // Columns 0 to 3 are low and 4 to 7 high, so each level holds 16 of the 32 pixels.
        ImgBitmapPtr grey = MakeGrey(8, 4, [&](int x, int) { return x < 4 ? c.low : c.high; });
        EXPECT_EQ(ImgAutoThreshold(grey.get()), c.expected) << c.what;
    }
}

TEST(ImgOps, HistogramSumsToOne)
{
    // Column 0 gives 2 of the 10 pixels the value 7, hence 0.2; the other 8 hold 9, hence 0.8.
    ImgBitmapPtr grey = MakeGrey(5, 2, [](int x, int) { return x == 0 ? 7 : 9; });
    // Left uninitialised: the zero expected in h[0] shows that the histogram call must fill unused
    // levels too.
    double h[256];
    ImgGreyHistogram(h, grey.get());
    EXPECT_DOUBLE_EQ(h[7], 0.2);
    EXPECT_DOUBLE_EQ(h[9], 0.8);
    EXPECT_DOUBLE_EQ(h[0], 0.0);
}

TEST(ImgOps, GreyToBilevelSetsBitsBelowTheThreshold)
{
    // A ramp with one pixel per level makes the ink count equal the number of levels strictly
    // below the threshold: 128 inks levels 0 to 127, 0 inks none, and 256 is needed to ink level
    // 255 as well.
    ImgBitmapPtr grey = MakeGrey(256, 1, [](int x, int) { return x; });
    grey->xOffset = 3;
    struct {
        int threshold;
        long ink;
    } cases[] = {{0, 0}, {1, 1}, {128, 128}, {255, 255}, {256, 256}};
    for (const auto& c : cases) {
        ImgBitmap bilevel;
        ASSERT_EQ(ImgGreyToBilevel(&bilevel, grey.get(), c.threshold), IMG_OK);
        EXPECT_EQ(ImgGetKind(&bilevel), IMG_KIND_BILEVEL);
        EXPECT_EQ(CountInk(&bilevel), c.ink) << "threshold " << c.threshold;
        EXPECT_DOUBLE_EQ(bilevel.xOffset, 3) << "same page, same geometry";
    }
    // A width that ends inside a byte: the last, partial byte is stored and the padding stays clear.
    ImgBitmapPtr narrow = MakeGrey(11, 1, [](int, int) { return 0; });
    ImgBitmap bilevel;
    ASSERT_EQ(ImgGreyToBilevel(&bilevel, narrow.get(), 1), IMG_OK);
    // Pixels 8 to 10 are the top three bits of the second byte: 1110 0000.
    EXPECT_EQ(ImgGetRow(&bilevel, 0)[1], 0xE0);
    EXPECT_EQ(ImgGetRow(&bilevel, 0)[2], 0);
}

TEST(ImgOps, ThresholdInPlaceByKind)
{
    // Each row holds 0, 60, 120 and 180; two of these lie below 100, which gives 8 ink pixels over
    // four rows.
    ImgBitmapPtr grey = MakeGrey(4, 4, [](int x, int) { return x * 60; });
    ASSERT_EQ(ImgThresholdInPlace(grey.get(), 100), IMG_OK);
    EXPECT_EQ(ImgGetKind(grey.get()), IMG_KIND_BILEVEL);
    EXPECT_EQ(CountInk(grey.get()), 8);
    EXPECT_EQ(ImgThresholdInPlace(grey.get(), 100), IMG_OK) << "bilevel stays";
    ImgBitmap rgb;
    ASSERT_EQ(ImgAlloc(&rgb, 1, 1, IMG_KIND_RGB), IMG_OK);
    EXPECT_EQ(ImgThresholdInPlace(&rgb, 100), IMG_ERR_MEMORY);
    EXPECT_EQ(ImgThresholdInPlace(nullptr, 100), IMG_ERR_MEMORY);
}

TEST(ImgOps, RgbToGreyAveragesInIntegers)
{
    // A raw pointer, because the replacing conversion takes ownership; an owning pointer here
    // would free the image twice.
    ImgBitmap* rgb = ImgNewEmpty();
    // The height comes before the width: this is one row of two pixels, so all six bytes belong to
    // row 0.
    ASSERT_EQ(ImgAlloc(rgb, 1, 2, IMG_KIND_RGB), IMG_OK);
    const std::uint8_t pixels[] = {10, 20, 31, 255, 255, 254};
    std::copy(pixels, pixels + 6, ImgGetRow(rgb, 0));
    ImgBitmapPtr grey(ImgRgbToGreyReplace(rgb));  // frees `rgb`
    ASSERT_TRUE(grey);
    // (10 + 20 + 31) / 3 = 61 / 3 gives 20, and 764 / 3 gives 254: the remainder is dropped, not
    // rounded.
    EXPECT_EQ(Grey(grey.get(), 0, 0), 20);
    EXPECT_EQ(Grey(grey.get(), 1, 0), 254);
    EXPECT_EQ(ImgRgbToGreyReplace(ImgNewBilevel(1, 1)), nullptr);
}

TEST(ImgOps, BlackRatioCountsWholeBytes)
{
    struct {
        int width;
        double ratio;
    } cases[] = {{12, 8.0 / 8}, {16, 16.0 / 16}, {5, 5.0 / 8}};
    // All pixels are ink, so the ratio shows what is counted. At width 12 the last four pixels are
    // left out, giving 8 of 8; at width 5, less than a byte, the one byte still counts with all
    // its 8 bits as the divisor.
    for (const auto& c : cases) {
        ImgBitmapPtr image = MakeBilevel(c.width, 1, [](int, int) { return true; });
        EXPECT_DOUBLE_EQ(ImgBlackRatio(image.get()), c.ratio) << c.width;
    }
}

TEST(ImgOps, HalvingGivesFiveGreyLevels)
{
    // Columns 14 and 15 of both rows carry three set bits; the odd last column 16 is dropped.
    ImgBitmapPtr image = MakeBilevel(17, 2, [](int x, int y) {
        return (x == 14) || (x == 15 && y == 0) || x == 16 || (x == 0 && y == 0);
    });
    ImgBitmap grey;
    ASSERT_EQ(ImgHalveToGrey(&grey, image.get()), IMG_OK);
    EXPECT_EQ(ImgGetWidth(&grey), 8);
    EXPECT_EQ(ImgGetHeight(&grey), 1);
    EXPECT_EQ(Grey(&grey, 7, 0), 63) << "255 × 1 clear bit >> 2";
    // Three clear bits of four: 255 × 3 >> 2 = 191.
    EXPECT_EQ(Grey(&grey, 0, 0), 191);
    EXPECT_EQ(Grey(&grey, 3, 0), 255);
    // Halving through the general entry point takes the same path.
    ImgBitmap again;
    ASSERT_EQ(ImgReduceToGrey(&again, image.get(), 8, 1), IMG_OK);
    EXPECT_EQ(Grey(&again, 0, 0), 191);
}

TEST(ImgOps, GeneralReductionCells)
{
    // 6 × 4 into 3 × 1: cells of 2 × 4 pixels; 6 × 4 into 4 × 2: unequal cells.
    ImgBitmapPtr image = MakeBilevel(6, 4, [](int x, int y) { return x == 0 && y == 0; });
    ImgBitmap grey;
    ASSERT_EQ(ImgReduceToGrey(&grey, image.get(), 3, 1), IMG_OK);
    // One ink pixel in a cell of 8: 255 / 8 is cut to 31, so the grey is 224.
    EXPECT_EQ(Grey(&grey, 0, 0), 255 - 255 / 8);
    EXPECT_EQ(Grey(&grey, 1, 0), 255);
    ImgBitmapPtr square = MakeBilevel(4, 4, [](int x, int y) { return x == 0 && y == 0; });
    ASSERT_EQ(ImgReduceToGrey(&grey, square.get(), 2, 1), IMG_OK);  // cells of 2 × 4
    EXPECT_EQ(Grey(&grey, 0, 0), 255 - 255 * 1 / 8);
    ImgBitmapPtr twoByTwo = MakeBilevel(6, 2, [](int x, int y) { return x == 0 && y == 0; });
    ASSERT_EQ(ImgReduceToGrey(&grey, twoByTwo.get(), 2, 1), IMG_OK);  // cells of 3 × 2
    EXPECT_EQ(Grey(&grey, 0, 0), 255 - 255 / 6);
    ImgBitmapPtr quad = MakeBilevel(4, 4, [](int x, int y) { return x == 0 && y == 0; });
    ASSERT_EQ(ImgReduceToGrey(&grey, quad.get(), 2, 2), IMG_OK);  // exact halves: the table
    EXPECT_EQ(Grey(&grey, 0, 0), 191);
    // One set bit among the four pixels of a 2 × 2 cell: 192, where the halving table gives 191.
    ImgBitmapPtr wide = MakeBilevel(8, 4, [](int x, int y) { return x == 0 && y == 0; });
    ASSERT_EQ(ImgReduceToGrey(&grey, wide.get(), 3, 2), IMG_OK);  // columns 0..1, 2..4, 5..7
    EXPECT_EQ(Grey(&grey, 0, 0), 192);
    EXPECT_EQ(Grey(&grey, 2, 1), 255);
    // Enlarging keeps at least one source pixel per cell.
    ASSERT_EQ(ImgReduceToGrey(&grey, quad.get(), 8, 8), IMG_OK);
    // Target columns 0 and 1 both fall on source column 0 (1 × 4 / 8 = 0), so the single ink pixel
    // fills its cell and gives full black.
    EXPECT_EQ(Grey(&grey, 0, 0), 0);
    EXPECT_EQ(Grey(&grey, 7, 7), 255);
}

// Narrowing counts each cell's ink as a count pixel by pixel does, for cells of every width, ink at the ends of
// words and bytes, and set bits in the row padding (which are not pixels).
TEST(ImgOps, NarrowingCountsEachCellsInkExactly)
{
    const int width = 203;
    const int height = 57;
    ImgBitmapPtr image = MakeBilevel(width, height, [](int x, int y) {
        return (x * 7 + y * 13) % 5 == 0 || x == 63 || x == 64 || x == width - 1 || (y == 3 && x < 90);
    });
    for (int y = 0; y < height; ++y)
        ImgGetRow(image.get(), y)[width / 8] |= 0x1F;  // the five bits past pixel 202
    // None of these is the exact half, 101 × 28, where the halving table would give 191 instead of
    // 192 for one set bit in four. Widths must not exceed 203: `right` could then equal `left`,
    // and the expected value would divide by a cell of 0.
    const struct {
        int width, height;
    } sizes[] = {{1, 1}, {7, 3}, {50, 19}, {67, 57}, {101, 29}, {203, 10}, {202, 56}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        ImgBitmap grey;
        ASSERT_EQ(ImgReduceToGrey(&grey, image.get(), size.width, size.height), IMG_OK);
        for (int i = 0; i < size.height; ++i) {
            const int top = i * height / size.height;
            // The lower bound of one row matters only for a target taller than the source.
            const int bottom = std::max(top + 1, (i + 1) * height / size.height);
            for (int j = 0; j < size.width; ++j) {
                const int left = j * width / size.width;
                const int right = (j + 1) * width / size.width;
                long ink = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        ink += Bit(image.get(), x, y) ? 1 : 0;
                const long cell = static_cast<long>(right - left) * (bottom - top);
                ASSERT_EQ(Grey(&grey, j, i), 255 - ink * 255 / cell) << j << ", " << i;
            }
        }
        ImgFree(&grey);
    }
}

TEST(ImgOps, ReduceToBilevelKeepsOnlyAlmostFullCells)
{
    // The left 4 × 2 cell is all ink, which is grey 0 in the reductions above; the right one has 1
    // ink pixel of 8, grey 224. The two lie on either side of the 20 passed below.
    ImgBitmapPtr image = MakeBilevel(8, 2, [](int x, int y) { return x < 4 || (x == 4 && y == 0); });
    ImgBitmapPtr reduced(ImgReduceToBilevel(image.get(), 2, 1, 20));
    ASSERT_TRUE(reduced);
    EXPECT_TRUE(Bit(reduced.get(), 0, 0));
    EXPECT_FALSE(Bit(reduced.get(), 1, 0));
}

TEST(ImgOps, InvertByKind)
{
    ImgBitmapPtr bilevel = MakeBilevel(3, 1, [](int x, int) { return x == 1; });
    ASSERT_EQ(Invert(bilevel.get()), IMG_OK);
    // Only pixel 1 was set, 0x40, and its complement is 0xBF.
    EXPECT_EQ(ImgGetRow(bilevel.get(), 0)[0], 0xBF);
    EXPECT_EQ(ImgGetRow(bilevel.get(), 0)[3], 0xFF) << "padding too";
    ImgBitmapPtr grey = MakeGrey(2, 1, [](int x, int) { return x * 100; });
    ASSERT_EQ(Invert(grey.get()), IMG_OK);
    EXPECT_EQ(Grey(grey.get(), 1, 0), 155);
    DiagnosticsCapture capture;
    ImgBitmap rgb;
    ASSERT_EQ(ImgAlloc(&rgb, 1, 1, IMG_KIND_RGB), IMG_OK);
    EXPECT_EQ(Invert(&rgb), IMG_ERR_UNSUPPORTED);
    EXPECT_TRUE(capture.Contains("Invert|1|Image type not handled"));
    // The in-place inversion accepts the same RGB image that Invert has just refused.
    EXPECT_EQ(ImgInvertInPlace(&rgb), IMG_OK);
}

struct CropCase {
    int x, y, width, height;
    int expectedWidth, expectedHeight;  // 0: no image
};

TEST(ImgOps, CropClampsAndMovesTheGeometry)
{
    ImgBitmapPtr image = MakeBilevel(100, 50, [](int x, int y) { return x == 10 && y == 10; });
    image->xOffset = 1;
    image->yOffset = 2;
    // A size that runs past the edge is cut, so 1000 × 1000 from (10, 10) gives 90 × 40. An origin
    // outside the image, even by one pixel to the left, or a size of zero or less gives no image.
    const CropCase cases[] = {
        {10, 10, 1000, 1000, 90, 40}, {0, 0, 100, 50, 100, 50}, {99, 49, 1, 1, 1, 1}, {100, 0, 5, 5, 0, 0},
        {-1, 0, 5, 5, 0, 0},          {5, 5, 0, 3, 0, 0},       {5, 5, 3, -2, 0, 0},
    };
    for (const auto& c : cases) {
        ImgBitmapPtr crop(ImgCopyRect(image.get(), c.x, c.y, c.width, c.height));
        if (c.expectedWidth == 0) {
            EXPECT_EQ(crop, nullptr) << c.x << "," << c.y << " " << c.width << "×" << c.height;
            continue;
        }
        ASSERT_TRUE(crop);
        EXPECT_EQ(ImgGetWidth(crop.get()), c.expectedWidth);
        EXPECT_EQ(ImgGetHeight(crop.get()), c.expectedHeight);
        // The offsets move against the crop origin: from (10, 10) they become 1 - 10 = -9 and 2 -
        // 10 = -8.
        EXPECT_DOUBLE_EQ(crop->xOffset, 1 - c.x);
        EXPECT_DOUBLE_EQ(crop->yOffset, 2 - c.y);
    }
    ImgBitmapPtr crop(ImgCopyRect(image.get(), 10, 10, 1000, 1000));
    EXPECT_TRUE(Bit(crop.get(), 0, 0));
    EXPECT_EQ(CountInk(crop.get()), 1);
    ImgBitmapPtr grey = MakeGrey(4, 4, [](int x, int y) { return 10 * x + y; });
    ImgBitmapPtr greyCrop(ImgCopyRect(grey.get(), 1, 2, 2, 2));
    ASSERT_TRUE(greyCrop);
    // Pixel (1, 1) of the crop is source pixel (2, 3), whose value is 10 × 2 + 3.
    EXPECT_EQ(Grey(greyCrop.get(), 1, 1), 23);
}

}  // namespace
