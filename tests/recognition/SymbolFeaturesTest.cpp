#include "recognition/symbols/SymbolFeatures.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "tests/recognition/SymbolTestPictures.h"

#include "image/ImgOps.h"
#include "recognition/symbols/SymbolClassifier.h"
#include "render/GlyphTable.h"
#include "tests/support/PageMaker.h"

namespace {

constexpr int kAll = CSymbolFeatures::kFeatureCount;

using symboltest::MakeBits;

// The first n of the 183 features of a picture (1 is ink), measured as a classifier measures them; the elements
// not written stay -7. Checks the window size reported and the picture's mode after.
std::vector<double> Measure(const ImgBitmap& bits, int n = kAll)
{
    const CImage image(&bits);
    CNormalizedPictureInterface picture;
    CSymbolFeatures extractor(&picture);
    picture.Attach(&image);
    picture.SetNormalized(true);
    extractor.Compute();
    CVector vector(kAll);
    for (int i = 0; i < kAll; ++i)
        vector.SetAt(i, -7.0);
    int w = 0, h = 0;
    extractor.FillVector(n, &vector, &w, &h);
    EXPECT_EQ(w, std::max(1, image.GetWidth() - 1));
    EXPECT_EQ(h, std::max(1, image.GetHeight() - 1));
    EXPECT_TRUE(picture.IsNormalized());
    std::vector<double> out;
    for (int i = 0; i < kAll; ++i)
        out.push_back(vector.GetAt(i));
    return out;
}

std::vector<double> Features(int width, int height, const std::function<bool(int, int)>& ink, int n = kAll)
{
    return Measure(*MakeBits(width, height, ink), n);
}

// A 65 x 65 image resamples onto the grid one to one (its first 64 rows and columns).
constexpr int kOneToOne = 65;

TEST(SymbolFeatures, AllBackground)
{
    const std::vector<double> f = Features(kOneToOne, kOneToOne, [](int, int) { return false; });
    EXPECT_EQ(f[0], 10);
    for (int i = 1; i <= 118; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 0) << i;
    for (int i = 119; i <= 150; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 64) << i;
    for (int i = 151; i < kAll; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 0) << i;
}

TEST(SymbolFeatures, AllInk)
{
    const std::vector<double> f = Features(kOneToOne, 40, [](int, int) { return true; });
    EXPECT_EQ(f[0], 6);  // 10 x 39 / 64
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 64) << i;
    for (int zone = 0; zone < 16; ++zone) {
        EXPECT_EQ(f[static_cast<std::size_t>(5 + 4 * zone)], 64) << zone;      // vertical
        EXPECT_EQ(f[static_cast<std::size_t>(5 + 4 * zone + 1)], 64) << zone;  // horizontal
        EXPECT_LT(f[static_cast<std::size_t>(5 + 4 * zone + 2)], 64) << zone;  // the diagonals are shorter
        EXPECT_GT(f[static_cast<std::size_t>(5 + 4 * zone + 2)], 0) << zone;
    }
    for (int band = 0; band < 8; ++band) {  // row bands, then column bands: every pixel has code 1
        EXPECT_EQ(f[static_cast<std::size_t>(69 + 4 * band)], 100) << band;
        for (int code = 1; code < 4; ++code)
            EXPECT_EQ(f[static_cast<std::size_t>(69 + 4 * band + code)], 0) << band;
    }
    for (int i = 101; i <= 116; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 100) << i;
    EXPECT_EQ(f[117], 64);
    EXPECT_EQ(f[118], 64);
    for (int i = 119; i <= 150; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 0) << i;
    for (int i = 151; i < kAll; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], 64) << i;
}

TEST(SymbolFeatures, AspectOfTheWindow)
{
    EXPECT_EQ(Features(40, 9, [](int, int) { return false; })[0], 2);    // 10 x 8 / 39
    EXPECT_EQ(Features(5, 200, [](int, int) { return false; })[0], 99);  // 10 x 199 / 4, at most 99
    EXPECT_EQ(Features(1, 1, [](int, int) { return true; })[0], 10);
}

TEST(SymbolFeatures, OnePixelStrokeInColumnTen)
{
    // Rows 5 to 44: 40 pixels.
    const std::vector<double> f = Features(kOneToOne, kOneToOne, [](int x, int y) { return x == 10 && y >= 5 && y < 45; });
    EXPECT_EQ(f[1], 40);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 1);
    EXPECT_EQ(f[4], 1);
    // Zone means of column zone 0: rows 0..15 hold 11 stroke pixels (40 each), rows 16..31 sixteen, rows 32..47
    // thirteen: 440 / 256, 640 / 256, 520 / 256 rounded; the horizontal runs are 1 each.
    EXPECT_EQ(f[5 + 0], RoundFeature(440.0 / 256));
    EXPECT_EQ(f[5 + 4], RoundFeature(640.0 / 256));
    EXPECT_EQ(f[5 + 8], RoundFeature(520.0 / 256));
    EXPECT_EQ(f[5 + 12], 0);
    EXPECT_EQ(f[5 + 4 + 1], RoundFeature(16.0 / 256));
    // Every stroke pixel has code 1 (vertical): the bands holding it have shares (100, 0, 0, 0).
    EXPECT_EQ(f[69], 100);     // row band 0
    EXPECT_EQ(f[69 + 12], 0);  // row band 3 (rows 48..63) has no ink
    EXPECT_EQ(f[85], 100);     // column band 0 (columns 0..15)
    EXPECT_EQ(f[85 + 4], 0);
    // Zoning: zone (row 1, column 0) holds 16 of 256 pixels.
    EXPECT_EQ(f[101 + 4], RoundFeature(100.0 * 16 / 256));
    EXPECT_EQ(f[117], 40);  // one run in each of 40 rows
    EXPECT_EQ(f[118], 1);   // one run in one column
    EXPECT_EQ(f[119 + 1], 5);   // top profile of columns 8..15: the stroke starts on row 5
    EXPECT_EQ(f[119], 64);      // columns 0..7 are empty
    EXPECT_EQ(f[127 + 1], 19);  // bottom profile: rows 45..63 below it
    EXPECT_EQ(f[135], 10);      // left profile of rows 0..7: the least, rows 5..7 meeting the stroke
    EXPECT_EQ(f[135 + 6], 64);  // rows 48..55 are empty
    EXPECT_EQ(f[143], 53);      // right profile: columns 11..63
    EXPECT_EQ(f[151 + 2], 10);  // column band 2 (columns 8..11): 40 pixels / 4
    EXPECT_EQ(f[167 + 1], 0);   // row band 1 (rows 4..7): 3 pixels / 4, in integers
    EXPECT_EQ(f[167 + 2], 1);   // row band 2 (rows 8..11): 4 pixels / 4
}

TEST(SymbolFeatures, FillVectorWritesOnlyTheFirstN)
{
    const std::vector<double> f = Features(kOneToOne, kOneToOne, [](int, int) { return true; }, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(f[static_cast<std::size_t>(i)], -7.0) << i;
    for (int i = 10; i < kAll; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], -7.0) << i;
    const std::vector<double> all = Features(kOneToOne, kOneToOne, [](int, int) { return true; }, 500);
    EXPECT_EQ(all[kAll - 1], 64);
}

TEST(SymbolFeatures, DirectionCodesTieInOrderAndFollowTheLongestRun)
{
    // A horizontal bar of 20 and a diagonal of 12 meeting it; the crossing pixel's longest run is horizontal.
    ImgBitmapPtr bits = MakeBits(kOneToOne, kOneToOne, [](int x, int y) {
        return (y == 20 && x >= 10 && x < 30) || (x == y + 5 && x >= 25 && x < 37);
    });
    const CImage image(bits.get());
    CNormalizedPictureInterface picture;
    picture.Attach(&image);
    CFeatureGrid grid;
    grid.Attach(&picture);
    EXPECT_EQ(grid.GetCode(12, 20), 2);
    EXPECT_EQ(grid.GetCode(25, 20), 2);  // on both: 20 > 12
    EXPECT_EQ(grid.GetCode(30, 25), 3);
    EXPECT_EQ(grid.GetRun(2, 30, 25), 12);
    EXPECT_EQ(grid.GetCode(0, 0), 0);
    // A lone pixel: every run is 1, the tie goes to vertical.
    ImgBitmapPtr dot = MakeBits(kOneToOne, kOneToOne, [](int x, int y) { return x == 50 && y == 50; });
    const CImage dotImage(dot.get());
    picture.Attach(&dotImage);
    grid.Attach(&picture);
    EXPECT_EQ(grid.GetCode(50, 50), 1);
    double maxima[4];
    grid.GetMaxima(maxima);
    for (double m : maxima)
        EXPECT_EQ(m, 1);
}

}  // namespace

namespace {

// A segno of the music font drawn above a stave at 300 dpi (20-pixel spacing), cut out at its ink's box and
// inverted, as the sign finder cuts a block.
// Also answers the jump-sign classifier's class of the picture.
std::vector<double> DrawnSegnoFeatures(char& answer)
{
    testsupport::CPageMaker maker(400, 300, 300);
    maker.AddStave({50, 350, 150, 20, 2, 5});
    const testsupport::TSignBox box = maker.AddMark(0, 200, 130, true, 0xE047);
    const testsupport::TDrawnPage page = maker.Draw();
    int left = 400, top = 300, right = 0, bottom = 0;
    for (int y = static_cast<int>(box.top) - 2; y < box.bottom + 2; ++y)
        for (int x = static_cast<int>(box.left) - 2; x < box.right + 2; ++x)
            if ((ImgGetRow(page.image.get(), y)[x >> 3] & (0x80 >> (x & 7))) == 0) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    ImgBitmapPtr crop(ImgCopyRect(page.image.get(), left, top, right - left, bottom - top));
    ImgInvertInPlace(crop.get());
    const CImage image(crop.get());
    answer = CJumpSignClassifier().Classify(&image);
    return Measure(*crop);
}

TEST(SymbolFeatures, GoldenVectorOfADrawnSegno)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded()) << CMusicFont::Instance().GetError().toStdString();
    char answer = 0;
    const std::vector<double> f = DrawnSegnoFeatures(answer);
    EXPECT_EQ(answer, 'S');
    const double golden[kAll] = {
        14, 25, 38, 30, 44, 7, 6, 5, 5, 11, 15, 13, 6, 3, 4, 2, 2, 3, 2, 1,
        8, 9, 13, 9, 6, 8, 17, 11, 6, 10, 13, 9, 17, 2, 2, 1, 5, 1, 2, 1,
        2, 8, 13, 8, 18, 9, 19, 11, 8, 9, 13, 8, 6, 3, 3, 2, 10, 3, 5, 3,
        3, 10, 17, 14, 5, 4, 5, 4, 3, 20, 46, 9, 25, 9, 59, 13, 19, 7, 64, 11,
        18, 16, 49, 8, 26, 20, 44, 20, 15, 9, 61, 4, 26, 7, 68, 1, 23, 14, 46, 19,
        21, 45, 73, 15, 39, 69, 55, 58, 41, 37, 59, 57, 70, 31, 22, 75, 38, 149, 185, 4,
        2, 2, 2, 5, 9, 1, 0, 0, 0, 5, 7, 1, 1, 1, 4, 4, 0, 0, 3, 3,
        3, 10, 6, 3, 8, 0, 0, 2, 0, 0, 2, 15, 33, 36, 32, 30, 36, 36, 30, 29,
        32, 36, 33, 29, 32, 34, 23, 15, 34, 31, 29, 20, 38, 47, 37, 36, 47, 39, 20, 23,
        30, 33, 19,
    };
    for (int i = 0; i < kAll; ++i)
        EXPECT_EQ(f[static_cast<std::size_t>(i)], golden[i]) << i;
}

}  // namespace
