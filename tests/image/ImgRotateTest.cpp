/*
 * Turns small pictures whose ink is placed by formula and checks where that ink lands, how large
 * the result is and which angle and offsets are recorded with it. The first tests cover rotation
 * into a second bitmap, by exact quarter and half turns and by arbitrary angles, where the canvas
 * grows to hold the turned page. The later ones cover turning a page in place and rotation by
 * shears, which keeps the page size and so lets areas from outside enter at the edges. What those
 * areas are filled with differs between the paths and depends on a flag in Rotate, so several
 * tests exist mainly to fix the fill values.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "ImageTestSupport.h"
#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgOps.h"

using namespace imagetest;

namespace {

// Slightly below π/2, by about 1.6e-15. EXPECT_DOUBLE_EQ allows four units in the last place,
// about 9e-16 here, so where it compares with this constant a recorded angle of exactly π/2 would
// not pass.
constexpr double kQuarter = 1.570796326794895;

// Positive degrees turn counter-clockwise. For the 10 × 3 source, 90 sends (x, y) to (y, 9 - x),
// so (1, 0) lands on (0, 8); -90 sends it to (2 - y, x) = (2, 1), and a half turn to (9 - x, 2 -
// y) = (8, 2).
struct TurnCase {
    double degrees;        // as given
    int width, height;     // of the result, for a 10 × 3 source
    double angle;          // recorded rotation
    int probeX, probeY;    // where source pixel (1, 0) lands
};

TEST(ImgRotate, ExactTurnsAndTheirNormalisation)
{
    ImgBitmapPtr source = MakeBilevel(10, 3, [](int x, int y) { return x == 1 && y == 0; });
    // Angles a full turn apart must give the same result: 270 repeats -90, -270 repeats 90, 360
    // repeats 0. Both 540 and -180 record +π, so the half turn has one recorded form and not two.
    const TurnCase cases[] = {
        {90, 3, 10, kQuarter, 0, 8},        {-90, 3, 10, -kQuarter, 2, 1},       {270, 3, 10, -kQuarter, 2, 1},
        {180, 10, 3, 3.14159265358979, 8, 2}, {540, 10, 3, 3.14159265358979, 8, 2}, {-180, 10, 3, 3.14159265358979, 8, 2},
        {-270, 3, 10, kQuarter, 0, 8},      {0, 10, 3, 0, 1, 0},                  {360, 10, 3, 0, 1, 0},
    };
    for (const auto& c : cases) {
        ImgBitmap turned;
        ASSERT_EQ(Rotate(&turned, source.get(), c.degrees, true), IMG_OK) << c.degrees;
        EXPECT_EQ(ImgGetWidth(&turned), c.width) << c.degrees;
        EXPECT_EQ(ImgGetHeight(&turned), c.height) << c.degrees;
        EXPECT_NEAR(turned.angle, c.angle, 1e-12) << c.degrees;
        EXPECT_TRUE(Bit(&turned, c.probeX, c.probeY)) << c.degrees;
        // The probe alone would also pass on a result with stray ink; the count rules that out.
        EXPECT_EQ(CountInk(&turned), 1) << c.degrees;
    }
}

// Ten pixels fill one byte and two bits of the next, so reversing a row cannot be done by
// reversing whole bytes alone: the result must also be shifted to start at bit 0. The middle row
// of three stays in the middle, which is why y == 1 still marks the extra pixel.
TEST(ImgRotate, HalfTurnOfAnOddWidthKeepsTheLastByte)
{
    // Pixels 8 and 9 of every row come from pixels 1 and 0.
    ImgBitmapPtr source = MakeBilevel(10, 3, [](int x, int y) { return x == 0 || (x == 1 && y == 1); });
    ImgBitmap turned;
    ASSERT_EQ(RotateHalfTurn(&turned, source.get()), IMG_OK);
    for (int y = 0; y < 3; ++y) {
        EXPECT_TRUE(Bit(&turned, 9, y));
        EXPECT_EQ(Bit(&turned, 8, y), y == 1);
        EXPECT_EQ(ImgGetRow(&turned, y)[2], 0) << "padding clear";
    }
    // A width of 16 has no partly used byte, so this takes the case without a shift: (3, 0) goes
    // to (15 - 3, 1 - 0) = (12, 1). The target already holds the previous result, which must be
    // replaced, size included.
    ImgBitmapPtr whole = MakeBilevel(16, 2, [](int x, int y) { return x == 3 && y == 0; });
    ASSERT_EQ(RotateHalfTurn(&turned, whole.get()), IMG_OK);
    EXPECT_TRUE(Bit(&turned, 12, 1));
    EXPECT_EQ(CountInk(&turned), 1);
}

TEST(ImgRotate, QuarterTurnOfOnePixelRecordsTheTransform)
{
    ImgBitmapPtr grey = MakeGrey(1, 1, [](int, int) { return 77; });
    // Offsets already on the source have to be turned along with the picture, not overwritten. In
    // page coordinates a quarter turn is x' = y, y' = width - x, so (5, 9) becomes (9, 1 - 5) for
    // this picture one pixel wide.
    grey->xOffset = 5;
    grey->yOffset = 9;
    ImgBitmap turned;
    ASSERT_EQ(Rotate(&turned, grey.get(), 90, false), IMG_OK);
    EXPECT_EQ(Grey(&turned, 0, 0), 77);
    EXPECT_DOUBLE_EQ(turned.angle, kQuarter);
    EXPECT_NEAR(turned.xOffset, 9, 1e-9);
    EXPECT_NEAR(turned.yOffset, 1 - 5, 1e-9);
}

TEST(ImgRotate, GeometryMapsSourcePointsToTheirPixels)
{
    // A point of the source page lands where the recorded geometry says, on every path.
    ImgBitmapPtr source = MakeBilevel(40, 30, [](int x, int y) { return x == 30 && y == 5; });
    for (double degrees : {90.0, -90.0, 180.0, 10.0, -25.0}) {
        ImgBitmap turned;
        ASSERT_EQ(Rotate(&turned, source.get(), degrees, true), IMG_OK);
        const double a = turned.angle;
        // The centre of pixel (30, 5), since the recorded geometry works on continuous
        // coordinates. At 90° it maps to x = 5.5 and y = -30.5 + 40 = 9.5, inside pixel (5, 9),
        // which is where 39 - 30 puts the ink.
        const double px = 30.5;
        const double py = 5.5;
        const double x = std::cos(a) * px + std::sin(a) * py + turned.xOffset;
        const double y = std::cos(a) * py - std::sin(a) * px + turned.yOffset;
        bool found = false;
        // Resampling at 10 or -25 degrees may round the ink into a neighbour, so one pixel of
        // slack is allowed in each direction. The bounds test below keeps Bit from reading outside
        // the bitmap.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int bx = static_cast<int>(std::floor(x)) + dx;
                const int by = static_cast<int>(std::floor(y)) + dy;
                if (bx >= 0 && by >= 0 && bx < ImgGetWidth(&turned) && by < ImgGetHeight(&turned))
                    found = found || Bit(&turned, bx, by);
            }
        }
        EXPECT_TRUE(found) << degrees << "° maps to " << x << "," << y;
    }
}

TEST(ImgRotate, ArbitraryAngleSizeAndPaths)
{
    ImgBitmapPtr page = MakeBilevel(2000, 3000, [](int x, int y) { return x == 1000 && y < 100; });
    ImgBitmap turned;
    // The turned width is 2000 * cos + 3000 * sin = 2000.26, which rounds back to 2000, and the
    // height 3000.17 rounds to 3000. With the size unchanged the page is copied and the recorded
    // angle is 0, not the 0.005 asked for.
    ASSERT_EQ(RotateForward(&turned, page.get(), 0.005), IMG_OK);
    EXPECT_EQ(ImgGetWidth(&turned), 2000) << "the rounded size does not change: a plain copy";
    EXPECT_EQ(CountInk(&turned), 100);
    EXPECT_DOUBLE_EQ(turned.angle, 0.0);

    ImgBitmapPtr small = MakeBilevel(100, 50, [](int, int) { return false; });
    ASSERT_EQ(Rotate(&turned, small.get(), 30, true), IMG_OK);
    // Sine and cosine of 30°. The width is 25 + 86.60 = 111.60, rounded to 112, and the height 50
    // + 43.30 = 93.30, rounded to 93.
    const double s = 0.5;
    const double c = std::sqrt(3.0) / 2;
    EXPECT_EQ(ImgGetWidth(&turned), static_cast<int>(std::floor(50 * s + 100 * c + 0.5)));
    EXPECT_EQ(ImgGetHeight(&turned), static_cast<int>(std::floor(100 * s + 50 * c + 0.5)));
    EXPECT_EQ(CountInk(&turned), 0) << "forward mapping leaves the paper clear";
    ASSERT_EQ(Rotate(&turned, small.get(), 30, false), IMG_OK);
    EXPECT_TRUE(Bit(&turned, 0, 0)) << "sampling without the fill flag fills outside with ink";
    EXPECT_FALSE(Bit(&turned, ImgGetWidth(&turned) / 2, ImgGetHeight(&turned) / 2));

    // The flag has the same meaning for grey as for bilevel pictures: with it the corners become
    // paper (255), without it ink (0). The source value 100 differs from both, so the centre shows
    // that real pixels were sampled.
    ImgBitmapPtr grey = MakeGrey(20, 20, [](int, int) { return 100; });
    ASSERT_EQ(Rotate(&turned, grey.get(), 45, true), IMG_OK);
    EXPECT_EQ(Grey(&turned, 0, 0), 255);
    EXPECT_EQ(Grey(&turned, ImgGetWidth(&turned) / 2, ImgGetHeight(&turned) / 2), 100);
    ASSERT_EQ(Rotate(&turned, grey.get(), 45, false), IMG_OK);
    EXPECT_EQ(Grey(&turned, 0, 0), 0);
}

TEST(ImgRotate, GreyAndBilevelTurnTheSameWay)
{
    // A bar in the top-right quarter; after 10° both results have their ink at the same place.
    const auto bar = [](int x, int y) { return x >= 60 && x < 70 && y >= 10 && y < 40; };
    ImgBitmapPtr grey = MakeGrey(80, 60, [&](int x, int y) { return bar(x, y) ? 0 : 255; });
    ImgBitmapPtr bilevel = MakeBilevel(80, 60, bar);
    ImgBitmap greyTurned;
    ImgBitmap bilevelTurned;
    ASSERT_EQ(Rotate(&greyTurned, grey.get(), 10, true), IMG_OK);
    ASSERT_EQ(Rotate(&bilevelTurned, bilevel.get(), 10, true), IMG_OK);
    ASSERT_EQ(ImgGetWidth(&greyTurned), ImgGetWidth(&bilevelTurned));
    // Sums for the centre of gravity of the ink. Comparing centres, not pixels, lets the two kinds
    // round their edges differently while still catching a turn in opposite directions.
    double gx = 0, gy = 0, bx = 0, by = 0;
    long gn = 0, bn = 0;
    for (int y = 0; y < ImgGetHeight(&greyTurned); ++y) {
        for (int x = 0; x < ImgGetWidth(&greyTurned); ++x) {
            if (Grey(&greyTurned, x, y) < 128) {
                gx += x, gy += y, ++gn;
            }
            if (Bit(&bilevelTurned, x, y)) {
                bx += x, by += y, ++bn;
            }
        }
    }
    // The bar has 10 * 30 = 300 pixels; the lower bound keeps the averages below from resting on a
    // few stray pixels or dividing by zero.
    ASSERT_GT(gn, 200);
    ASSERT_GT(bn, 200);
    EXPECT_NEAR(gx / gn, bx / bn, 1.5);
    EXPECT_NEAR(gy / gn, by / bn, 1.5);
    // Counter-clockwise on screen: the bar, right of the centre, moves up.
    EXPECT_LT(by / bn, 25 + (ImgGetHeight(&bilevelTurned) - 60) / 2.0);
}

TEST(ImgRotate, UnsupportedKindIsReported)
{
    // Has to exist before Rotate is called, since the messages are searched for in what it has
    // collected.
    DiagnosticsCapture capture;
    ImgBitmap rgb;
    ASSERT_EQ(ImgAlloc(&rgb, 2, 2, IMG_KIND_RGB), IMG_OK);
    ImgBitmap turned;
    EXPECT_EQ(Rotate(&turned, &rgb, 90, true), IMG_ERR_UNSUPPORTED);
    EXPECT_TRUE(capture.Contains("Rotate|1|Image type not supported"));
    EXPECT_TRUE(capture.Contains("Rotate|3|Rotation d'image d'un angle = 90.000000"));
    EXPECT_EQ(turned.dib, nullptr);
}

TEST(ImgRotate, InPlaceSwapsResolutionOnlyForPlusMinus90)
{
    // The resolutions follow the angle as given, not the normalised one: 270 makes the same
    // picture as -90 yet keeps 300 × 200, while 90 and -90 exchange the two values.
    struct {
        double degrees;
        int xDpi, yDpi;
    } cases[] = {{90, 200, 300}, {-90, 200, 300}, {270, 300, 200}, {180, 300, 200}};
    for (const auto& c : cases) {
        ImgBitmapPtr page = MakeBilevel(8, 4, [](int, int) { return false; });
        ImgSetXDpi(page.get(), 300);
        ImgSetYDpi(page.get(), 200);
        ASSERT_EQ(ImgRotateInPlace(page.get(), c.degrees), IMG_OK);
        EXPECT_EQ(ImgGetXDpi(page.get()), c.xDpi) << c.degrees;
        EXPECT_EQ(ImgGetYDpi(page.get()), c.yDpi) << c.degrees;
    }
    ImgBitmap rgb;
    ASSERT_EQ(ImgAlloc(&rgb, 2, 3, IMG_KIND_RGB), IMG_OK);
    // Rotate reports IMG_ERR_UNSUPPORTED for this kind, but the in-place call returns
    // IMG_ERR_MEMORY, so a caller cannot tell the two causes apart by the code. A finished turn
    // would have made the width 2.
    EXPECT_EQ(ImgRotateInPlace(&rgb, 90), IMG_ERR_MEMORY);
    EXPECT_EQ(ImgGetWidth(&rgb), 3) << "unchanged";
}

TEST(ImgShear, DisabledDoesNothing)
{
    ImgBitmapPtr page = MakeBilevel(16, 16, [](int x, int) { return x == 3; });
    // The last argument switches the shear on; with 0 the call returns 0 and leaves the pixels
    // alone. Column 3 is bit 0x80 >> 3 = 0x10 of the first byte.
    EXPECT_EQ(ImgShearRotate(page.get(), 5, 0), 0);
    EXPECT_EQ(CountInk(page.get()), 16);
    EXPECT_EQ(ImgGetRow(page.get(), 0)[0], 0x10);
}

TEST(ImgShear, ShearRotationKeepsTheSizeAndFillsCornersWithSetBits)
{
    // The page starts with no set bits, so whatever is set afterwards came in from outside. Those
    // strips must stay narrow, under a tenth of the 8000 pixels.
    ImgBitmapPtr page = MakeBilevel(100, 80, [](int, int) { return false; });
    ASSERT_EQ(ImgShearRotate(page.get(), 2, 1), 1);
    EXPECT_EQ(ImgGetWidth(page.get()), 100);
    EXPECT_EQ(ImgGetHeight(page.get()), 80);
    long cornerInk = 0;
    for (int y : {0, 79})
        for (int x : {0, 99})
            cornerInk += Bit(page.get(), x, y) ? 1 : 0;
    EXPECT_GE(cornerInk, 2) << "entering areas are set bits";
    EXPECT_FALSE(Bit(page.get(), 50, 40));
    EXPECT_LT(CountInk(page.get()), 100 * 80 / 10);
}

TEST(ImgShear, ShearShiftsTable)
{
    // One vertical line through the middle, 200 rows tall: after a clockwise turn by θ, its top leans right.
    struct {
        double degrees;
        int expectedTopShiftSign;
    } cases[] = {{3, 1}, {-3, -1}};
    for (const auto& c : cases) {
        ImgBitmapPtr page = MakeBilevel(200, 200, [](int x, int) { return x == 100; });
        Invert(page.get());  // paper is set bits here, as the holder keeps its pages
        ASSERT_EQ(ImgShearRotate(page.get(), c.degrees, 1), 1);
        // First clear bit of the row, as the line is clear on set paper after Invert; -1 if the
        // row has lost it.
        const auto lineAt = [&](int y) {
            for (int x = 0; x < 200; ++x)
                if (!Bit(page.get(), x, y))
                    return x;
            return -1;
        };
        // Rows 20 and 180 lie 80 rows either side of the centre. Two horizontal shears of 80 *
        // tan(1.5°) = 2.09 each give trunc(2.59) = 2 above and trunc(-1.59) = -1 below, so the
        // lean is 4 - (-2) = 6, against 8.39 for an exact turn.
        const int top = lineAt(20);
        const int bottom = lineAt(180);
        ASSERT_GE(top, 0);
        ASSERT_GE(bottom, 0);
        const double expected = 160 * std::tan(c.degrees * M_PI / 180);
        // Each shear shift is trunc(value + 0.5), which rounds negative shifts toward zero: over 160 rows the
        // line may lean up to about three pixels less than an exact turn.
        EXPECT_NEAR(top - bottom, c.expectedTopShiftSign * std::fabs(expected), 3.0) << c.degrees;
        EXPECT_EQ(top - bottom, c.expectedTopShiftSign * 6) << "shifts 2 + 2 above the centre, -1 - 1 below";
        EXPECT_EQ(CountInk(page.get()), 200 * 200 - 200) << "the line moves whole; what enters is paper";
    }
}

TEST(ImgShear, BilevelAndGreyTwinsShearAlike)
{
    // The same picture as 1-bit (set = ink) and as 8-bit (0 = ink): fills match too (set bits and zero bytes).
    for (const auto& [width, height, degrees] : {std::tuple{77, 61, 7.0}, std::tuple{64, 40, -4.0},
                                                  std::tuple{200, 150, 0.5}, std::tuple{33, 90, 30.0}}) {
        const auto ink = [](int x, int y) { return ((x * 7 + y * 13) % 11) < 4 || (x / 5 + y / 3) % 4 == 0; };
        ImgBitmapPtr bilevel = MakeBilevel(width, height, ink);
        ImgBitmapPtr grey = MakeGrey(width, height, [&](int x, int y) { return ink(x, y) ? 0 : 255; });
        ASSERT_EQ(ImgShearRotate(bilevel.get(), degrees, 1), 1);
        ASSERT_EQ(ImgShearRotate(grey.get(), degrees, 1), 1);
        long differences = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                differences += Bit(bilevel.get(), x, y) != (Grey(grey.get(), x, y) == 0);
        }
        EXPECT_EQ(differences, 0) << width << "×" << height << " by " << degrees;
        // Unused bits at the end of a bilevel row are left set, unlike after RotateHalfTurn, which
        // clears them. For width 77 five bits of byte 9 are in use, so the mask is 0xFF >> 5 =
        // 0x07; widths 64 and 200 have none to check.
        const int padding = width % 8;
        if (padding != 0) {
            EXPECT_EQ(ImgGetRow(bilevel.get(), 0)[width / 8] & (0xFF >> padding), 0xFF >> padding) << "ends set";
        }
    }
}

TEST(ImgShear, DeepPicturesFillWithZeroBytes)
{
    ImgBitmapPtr grey = MakeGrey(50, 50, [](int, int) { return 200; });
    ASSERT_EQ(ImgShearRotate(grey.get(), 10, 1), 1);
    EXPECT_EQ(Grey(grey.get(), 0, 0), 0);
    EXPECT_EQ(Grey(grey.get(), 25, 25), 200);
    // The row holds 50 pixels, indexes 0 to 49, so byte 50 is the first one of the padding.
    EXPECT_EQ(ImgGetRow(grey.get(), 0)[50], 0) << "row ends cleared";
    std::uint8_t header[kImgInfoHeaderSize] = {};
    // Only the bit count is filled in; the size fields stay zero.
    DibPut16(header, kDibBitCount, 2);
    EXPECT_EQ(ShearRotateDib(header, 5, 1, nullptr), 0) << "an unknown depth is left alone";
}

}  // namespace
