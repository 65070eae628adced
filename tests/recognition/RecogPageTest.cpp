/*
 * Checks how a recognition page takes on a picture and what it derives from it, then the rectangle
 * helpers and the reading of the options. SetUpPage must accept a picture before BuildRunTables
 * can work; it fixes the resolution, the units and the row geometry that the later steps rely on.
 * The rectangle tests cover both the returned flag and what is left in the output. The option
 * tests go through the application settings, which outlive a test, while a TRecogOptions already
 * read no longer follows them.
 */
#include "recognition/RecogPage.h"

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

TEST(RecogPageSetUp, UnitsFromTheResolution)
{
    // The expected values agree with dpi / 64 and dpi / 6, both rounded down: 600 dpi gives 9 and
    // 100, and 127 dpi gives 1 and 21. A picture without a resolution is taken as 300 dpi.
    struct TCase {
        int pelsPerMeter;
        int dpi, unit, sixth;
    } cases[] = {
        {0, 300, 4, 50},                            // no resolution
        {ImgDpiToPelsPerMeter(100), 100, 1, 16},    // below 128 dpi the unit is 1
        {ImgDpiToPelsPerMeter(127), 127, 1, 21},
        {ImgDpiToPelsPerMeter(128), 128, 2, 21},
        {ImgDpiToPelsPerMeter(600), 600, 9, 100},
        {ImgDpiToPelsPerMeter(1200), 1200, 18, 200},
    };
    for (const TCase& c : cases) {
        ImgBitmapPtr image(ImgNewBilevel(10, 33));
        ImgSetXPelsPerMeter(image.get(), c.pelsPerMeter);
        CRecogPage page;
        ASSERT_TRUE(page.SetUpPage(image.get()));
        EXPECT_EQ(page.GetDpi(), c.dpi);
        EXPECT_EQ(page.GetUnit(), c.unit) << c.dpi;
        EXPECT_EQ(page.GetSixth(), c.sixth) << c.dpi;
        const TPageGeometry& g = page.GetGeometry();
        EXPECT_EQ(g.width, 33);
        EXPECT_EQ(g.height, 10);
        // Rows are padded to whole groups of four bytes: 33 pixels need 5 bytes, which become 8,
        // and ten such rows make 80 bytes.
        EXPECT_EQ(g.bytesPerRow, 8);
        EXPECT_EQ(g.imageSize, 80u);
        EXPECT_EQ(g.polarity, 1);
    }
}

TEST(RecogPageSetUp, RefusesPagesItCannotEncode)
{
    CRecogPage page;
    // Each side is tried alone at one pixel over the limit, so a check of only the width or only
    // the height would be noticed.
    ImgBitmapPtr wide(ImgNewBilevel(1, kRecogMaxPageSide + 1));
    EXPECT_FALSE(page.SetUpPage(wide.get()));
    ImgBitmapPtr tall(ImgNewBilevel(kRecogMaxPageSide + 1, 1));
    EXPECT_FALSE(page.SetUpPage(tall.get()));
    ImgBitmapPtr grey(ImgNewEmpty());
    ASSERT_EQ(ImgAlloc(grey.get(), 4, 4, IMG_KIND_GREY), IMG_OK);
    EXPECT_FALSE(page.SetUpPage(grey.get()));
    EXPECT_FALSE(page.SetUpPage(nullptr));
    // This has to come before the first accepted picture, since the page has so far refused
    // everything it was offered.
    EXPECT_FALSE(page.BuildRunTables()) << "nothing was set up";
    ImgBitmapPtr largest(ImgNewBilevel(1, kRecogMaxPageSide));
    EXPECT_TRUE(page.SetUpPage(largest.get()));
    EXPECT_TRUE(page.BuildRunTables());
    // Word 2 of a record is its ink count. It is a 16-bit word, so the widest accepted row, wholly
    // ink, also shows that the largest count still fits.
    EXPECT_EQ(page.GetRunImage().GetRowRecord(0)[2], kRecogMaxPageSide) << "a clear page is all ink";
}

TEST(RecogPageRects, ClipAndInflate)
{
    ImgBitmapPtr image(ImgNewBilevel(50, 100));
    CRecogPage page;
    ASSERT_TRUE(page.SetUpPage(image.get()));
    TShortRect out;
    // Left equals right, so the rectangle holds no column and is refused although it lies on the
    // page.
    EXPECT_FALSE(page.ClipRect(out, {10, 10, 10, 20}));
    // Each side is cut on its own: -5 becomes 0, 120 becomes the width 100, and 70 becomes the
    // height 50.
    EXPECT_TRUE(page.ClipRect(out, {-5, 40, 120, 70}));
    EXPECT_EQ(out, (TShortRect{0, 40, 100, 50}));
    EXPECT_FALSE(page.ClipRect(out, {100, 0, 120, 10})) << "wholly right of the page";

    TShortRect rect{10, 10, 20, 20};
    // The first amount widens left and right, the second top and bottom. The top becomes 10 - 10 =
    // 0, which only touches the edge, so nothing is cut and the answer is true.
    EXPECT_TRUE(page.InflateRectClipped(rect, 5, 10));
    EXPECT_EQ(rect, (TShortRect{5, 0, 25, 30}));
    // False means that a side was cut, not that the rectangle was left alone: left 5 - 6 and top 0
    // - 1 stop at 0, while right and bottom still grow to 31.
    EXPECT_FALSE(page.InflateRectClipped(rect, 6, 1));
    EXPECT_EQ(rect, (TShortRect{0, 0, 31, 31}));
}

TEST(ShortRect, Operations)
{
    TShortRect r;
    ShortRectSet(r, 1, 2, 3, 4);
    EXPECT_EQ(r, (TShortRect{1, 2, 3, 4}));
    ShortRectOffset(r, 10, -2);
    EXPECT_EQ(r, (TShortRect{11, 0, 13, 2}));
    // No width or no height is enough to make a rectangle empty.
    EXPECT_TRUE(ShortRectIsEmpty({5, 0, 5, 3}));
    EXPECT_TRUE(ShortRectIsEmpty({0, 3, 5, 3}));

    struct TCase {
        TShortRect a, b;
        bool overlaps;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 50, 15, 60}, true},   // horizontal overlap only counts
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true},   // a.right lies in [b.left, b.right)
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {2, 0, 5, 10}, true},     // b inside a
        {{0, 0, 10, 10}, {2, 0, 2, 10}, false},    // b empty
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ShortRectOverlaps(c.a, c.b), c.overlaps) << c.b.left << "," << c.b.right;

    // The nines match no expected result, so a call that writes nothing is told apart from one
    // that does.
    TShortRect out{9, 9, 9, 9};
    EXPECT_TRUE(ShortRectIntersect(out, {0, 0, 10, 10}, {5, 5, 20, 20}));
    EXPECT_EQ(out, (TShortRect{5, 5, 10, 10}));
    // The right side is exclusive: the first rectangle ends with column 9 and the second starts at
    // column 10, so they share nothing.
    EXPECT_FALSE(ShortRectIntersect(out, {0, 0, 10, 10}, {10, 0, 20, 10}));
    out = {9, 9, 9, 9};
    EXPECT_FALSE(ShortRectIntersect(out, {0, 0, 0, 10}, {0, 0, 20, 10}));
    EXPECT_EQ(out, (TShortRect{9, 9, 9, 9})) << "an empty input leaves the output";
    // The union takes the outermost value of each side: left 0, top -5, right 20, bottom 10.
    EXPECT_TRUE(ShortRectUnion(out, {0, 0, 10, 10}, {5, -5, 20, 3}));
    EXPECT_EQ(out, (TShortRect{0, -5, 20, 10}));
    // The second rectangle is empty in width, and a union with it is reported as false.
    EXPECT_FALSE(ShortRectUnion(out, {0, 0, 10, 10}, {5, 5, 5, 6}));
}

}  // namespace

namespace {

TEST(RecogOptions, HeavyBeamsComeFromSetting521)
{
    CAppSettingsOwner app;
    app.DefineSets();
    EXPECT_FALSE(ReadRecogOptions(app).heavyBeams);
    app.SetSettingBool(521, true);
    const TRecogOptions options = ReadRecogOptions(app);
    // The setting goes back before the first ASSERT, which could leave the test early. It also
    // shows that the options already read are a copy, since they stay true.
    app.SetSettingBool(521, false);
    EXPECT_TRUE(options.heavyBeams);

    ImgBitmapPtr image(ImgNewBilevel(10, 10));
    CRecogPage page;
    ASSERT_TRUE(page.SetUpPage(image.get(), options));
    EXPECT_TRUE(page.GetOptions().heavyBeams) << "the page keeps the options it was set up with";
}

// Each switch is read from its own setting and from no other.
TEST(RecogOptions, EverySwitchComesFromItsSetting)
{
    struct TCase {
        int setting;
        // A pointer to member lets one loop read each switch of the table from the same options
        // value.
        bool TRecogOptions::*member;
    };
    const TCase cases[] = {
        {514, &TRecogOptions::endings},   {516, &TRecogOptions::lyrics},     {517, &TRecogOptions::triplets},
        {518, &TRecogOptions::implied},   {520, &TRecogOptions::hymnalFonts}, {521, &TRecogOptions::heavyBeams},
        {522, &TRecogOptions::pedals},    {523, &TRecogOptions::bowings},    {528, &TRecogOptions::chordNames},
        {529, &TRecogOptions::ossias},
    };
    CAppSettingsOwner app;
    app.DefineSets();
    for (const TCase& c : cases) {
        app.SetSettingBool(c.setting, false);
        // The two readings differ in one setting only, so whatever else changes between them was
        // read from the wrong setting.
        const TRecogOptions off = ReadRecogOptions(app);
        app.SetSettingBool(c.setting, true);
        const TRecogOptions on = ReadRecogOptions(app);
        EXPECT_FALSE(off.*c.member) << c.setting;
        EXPECT_TRUE(on.*c.member) << c.setting;
        for (const TCase& other : cases) {
            if (other.member != c.member) {
                EXPECT_EQ(off.*other.member, on.*other.member) << c.setting << " moves " << other.setting;
            }
        }
    }
    // The numbers: the linking choice (its first item is off), the fret strings, the voice joining.
    app.SetSettingInt(524, 0);
    EXPECT_FALSE(ReadRecogOptions(app).partLinking);
    app.SetSettingInt(524, 1);
    app.SetSettingInt(513, 6);
    app.SetSettingInt(525, 2);
    const TRecogOptions numbers = ReadRecogOptions(app);
    EXPECT_TRUE(numbers.partLinking);
    EXPECT_EQ(numbers.fretboardStrings, 6);
    EXPECT_EQ(numbers.joinVoices, 2);
    // The profile outlives the test: the defaults go back.
    app.SetSettingInt(524, 0);
    app.SetSettingInt(513, 0);
    app.SetSettingInt(525, 1);
}

}  // namespace
