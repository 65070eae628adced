#include "recognition/symbols/SymbolPictures.h"

#include <functional>

#include <gtest/gtest.h>

#include "tests/recognition/SymbolTestPictures.h"

#include "image/ImgOps.h"

namespace {

using symboltest::MakeBits;

TEST(RoundFeature, RoundsInTwoDecimalSteps)
{
    const struct {
        double value;
        int rounded;
    } cases[] = {{0.56, 1}, {0.55, 0}, {1.0, 1}, {0.0, 0}, {2.56, 3}, {2.55, 2}, {2.5, 2},
                 {2.51, 2}, {2.6, 3},  {2.59, 3}, {64.0, 64}, {0.546875, 0}, {0.5625, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundFeature(c.value), c.rounded) << c.value;
}

TEST(CImage, ReadsSetBitsAsOneAndKeepsItsOwnCopy)
{
    ImgBitmapPtr source = MakeBits(13, 5, [](int x, int y) { return x == 12 || (x == 3 && y == 1) || y == 4; });
    const CImage image(source.get());
    source.reset();  // the image holds a copy of its own
    ASSERT_EQ(image.GetWidth(), 13);
    ASSERT_EQ(image.GetHeight(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(image.GetPixel(x, y), (x == 12 || (x == 3 && y == 1) || y == 4) ? 1 : 0) << x << "," << y;
}

TEST(CImage, NullOrEmptySourceGivesNoPixelsAndAnAllInkGrid)
{
    const CImage none(nullptr);
    EXPECT_EQ(none.GetWidth(), 0);
    CNormalizedPictureInterface picture;
    picture.Attach(&none);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(picture.GetPixel(i, 63 - i), 1);
    picture.SetNormalized(false);
    EXPECT_EQ(picture.GetPixel(0, 0), -1);
    EXPECT_EQ(picture.Width(), 1);
    EXPECT_EQ(picture.Height(), 1);
}

// A finder cuts a candidate out of the page (clear bits ink), inverts it and wraps it: 1 is ink, also where the cut
// meets the page's right and bottom edges and is shortened there.
TEST(CImage, CropAtThePageEdgeIsInvertedAndShortened)
{
    // Working polarity: paper set, ink clear; ink on the last column and the last row.
    ImgBitmapPtr page = MakeBits(20, 10, [](int x, int y) { return !(x == 19 || y == 9); });
    ImgBitmapPtr crop(ImgCopyRect(page.get(), 15, 6, 10, 10));
    ASSERT_TRUE(crop);
    ASSERT_EQ(ImgInvertInPlace(crop.get()), IMG_OK);
    const CImage image(crop.get());
    ASSERT_EQ(image.GetWidth(), 5);
    ASSERT_EQ(image.GetHeight(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(image.GetPixel(x, y), (x == 4 || y == 3) ? 1 : 0) << x << "," << y;
    // At the left edge a finder clips to column 0 first; a cut starting left of the page gives nothing.
    EXPECT_EQ(ImgCopyRect(page.get(), -1, 0, 4, 4), nullptr);
    ImgBitmapPtr left(ImgCopyRect(page.get(), 0, 0, 3, 3));
    ASSERT_TRUE(left);
    ImgInvertInPlace(left.get());
    const CImage corner(left.get());
    EXPECT_EQ(corner.GetPixel(0, 0), 0);
}

TEST(CNormalizedPictureInterface, OnePixelImageFillsTheFirstCellsAndTheRestIsOutside)
{
    ImgBitmapPtr bits = MakeBits(1, 1, [](int, int) { return false; });
    const CImage image(bits.get());
    CNormalizedPictureInterface picture;
    picture.Attach(&image);
    for (int c = 0; c < 64; ++c)
        for (int r = 0; r < 64; ++r)
            ASSERT_EQ(picture.GetPixel(c, r), c < 36 && r < 36 ? 0 : 1) << c << "," << r;
    EXPECT_EQ(picture.GetPixel(64, 0), -1);
    EXPECT_EQ(picture.GetPixel(0, -1), -1);
    picture.SetNormalized(false);
    EXPECT_EQ(picture.Width(), 1);
    EXPECT_EQ(picture.Height(), 1);
    EXPECT_EQ(picture.GetPixel(0, 0), 0);
    EXPECT_EQ(picture.GetPixel(1, 0), -1);
}

TEST(CNormalizedPictureInterface, TallNarrowImageIsSampledByTheRoundingRule)
{
    // Ink on the rows the first eight grid rows and the last one sample, and on column 9.
    const int rows[] = {0, 3, 6, 9, 12, 15, 19, 22, 196};
    const auto inkRow = [&](int y) { return std::find(std::begin(rows), std::end(rows), y) != std::end(rows); };
    ImgBitmapPtr bits = MakeBits(10, 200, [&](int x, int y) { return inkRow(y) || x == 9; });
    const CImage image(bits.get());
    CNormalizedPictureInterface picture;
    picture.Attach(&image);
    for (int r = 0; r < 64; ++r)
        EXPECT_EQ(picture.GetPixel(0, r), r < 8 || r == 63 ? 1 : 0) << r;
    // Column 9 is sampled by grid columns 61 to 63 only; columns 0 to 9 each several times.
    for (int c = 0; c < 64; ++c)
        EXPECT_EQ(picture.GetPixel(c, 8), c >= 61 ? 1 : 0) << c;
}

TEST(CNormalizedPictureInterface, WindowModeReadsTheLastColumnThoughWidthIsOneLess)
{
    ImgBitmapPtr bits = MakeBits(7, 3, [](int x, int) { return x == 6; });
    const CImage image(bits.get());
    CNormalizedPictureInterface picture;
    picture.Attach(&image);
    picture.SetNormalized(false);
    EXPECT_EQ(picture.Width(), 6);
    EXPECT_EQ(picture.Height(), 2);
    EXPECT_EQ(picture.GetPixel(6, 0), 1);
    EXPECT_EQ(picture.GetPixel(5, 2), 0);
    EXPECT_EQ(picture.GetPixel(7, 0), -1);
    // Normalize resamples and leaves the mode as it was.
    EXPECT_TRUE(picture.Normalize());
    EXPECT_FALSE(picture.IsNormalized());
    picture.SetNormalized(true);
    EXPECT_EQ(picture.GetPixel(63, 0), 1);
    EXPECT_EQ(picture.GetPixel(0, 0), 0);
}

TEST(CPictureInterface, WalkersFindMaximalRunsThatTheOutsideEnds)
{
    // A 64 x 64 grid from a 65 x 65 image (the grid is then the image's first 64 rows and columns): a row of ink
    // [10, 20) on row 5, a diagonal from (30, 30) to (39, 39), an anti-diagonal from (0, 63) up to (5, 58).
    ImgBitmapPtr bits = MakeBits(65, 65, [](int x, int y) {
        return (y == 5 && x >= 10 && x < 20) || (x == y && x >= 30 && x < 40) || (x + y == 63 && x <= 5);
    });
    const CImage image(bits.get());
    CNormalizedPictureInterface picture;
    picture.Attach(&image);
    int start[2], end[2], length = 0;
    const int inRow[2] = {14, 5};
    EXPECT_EQ(picture.WalkRow(inRow, start, end, length), 1);
    EXPECT_EQ(start[0], 10);
    EXPECT_EQ(end[0], 20);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(picture.WalkColumn(inRow, start, end, length), 1);
    EXPECT_EQ(length, 1);
    const int before[2] = {3, 5};
    EXPECT_EQ(picture.WalkRow(before, start, end, length), 0);
    EXPECT_EQ(start[0], 0);  // the background run reaches the left edge
    EXPECT_EQ(end[0], 10);
    EXPECT_EQ(length, 10);
    const int onDiagonal[2] = {33, 33};
    EXPECT_EQ(picture.WalkDiagonal(onDiagonal, start, end, length), 1);
    EXPECT_EQ(start[0], 30);
    EXPECT_EQ(start[1], 30);
    EXPECT_EQ(end[0], 40);
    EXPECT_EQ(end[1], 40);
    EXPECT_EQ(length, 10);
    const int corner[2] = {2, 61};
    EXPECT_EQ(picture.WalkAntiDiagonal(corner, start, end, length), 1);
    EXPECT_EQ(start[0], 0);
    EXPECT_EQ(start[1], 63);
    EXPECT_EQ(end[0], 6);
    EXPECT_EQ(end[1], 57);
    EXPECT_EQ(length, 6);
    const int outside[2] = {-1, 70};
    EXPECT_EQ(picture.WalkRow(outside, start, end, length), -1);
    EXPECT_EQ(start[0], -1);
    EXPECT_EQ(end[1], 70);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(picture.GetPixelAt(inRow), 1);
}

TEST(CVector, OwnsItsElementsAndAssignReplacesThem)
{
    const CVector empty(0);
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
    CVector v(3);
    EXPECT_EQ(v.GetAt(2), 0.0);
    const double values[] = {1.5, -2.0};
    v.Assign(2, values);
    EXPECT_EQ(v.GetCount(), 2);
    EXPECT_EQ(v.GetAt(1), -2.0);
    v.Assign(4, nullptr);
    EXPECT_EQ(v.GetCount(), 4);
    EXPECT_EQ(v.GetAt(0), 0.0);
    CVector copy;
    copy = v;
    v.SetAt(0, 9.0);
    EXPECT_EQ(copy.GetAt(0), 0.0);
    copy = empty;
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.GetData(), nullptr);
}

}  // namespace
