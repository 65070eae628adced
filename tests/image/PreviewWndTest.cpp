// The thumbnail control: the reduction factor, the grey levels of a bilevel thumbnail (thin lines stay visible,
// the picture stands upright) and the search for the part of a page that holds music.
#include <gtest/gtest.h>

#include "image/GearHandles.h"
#include "image/ImgBitmap.h"
#include "image/PreviewWnd.h"
#include "tests/image/ImageTestSupport.h"

namespace {

TEST(PreviewWnd, TheScaleIsTheSmallestWholeFactorThatFitsTheControl)
{
    struct Case {
        QSize client;
        QSize image;
        int scale;
    };
    const Case cases[] = {
        {{150, 200}, {2480, 3508}, 18},  // A4 at 300 dpi: 17 leaves the height too tall
        {{150, 200}, {100, 100}, 1},     // a small picture is never enlarged
        {{150, 200}, {300, 400}, 2},     // an exact fit
        {{150, 200}, {302, 400}, 3},     // one column too many
        {{0, 0}, {50, 40}, 50},          // a control without size still gets a factor
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPreviewWnd::ComputeScale(c.client, c.image), c.scale)
            << c.image.width() << "x" << c.image.height() << " in " << c.client.width() << "x" << c.client.height();

    CPreviewWnd preview;
    preview.resize(150, 200);
    ImgBitmapPtr page(ImgNewBilevel(3508, 2480));
    ASSERT_EQ(preview.ShowImage(page.get()), 1);
    EXPECT_EQ(preview.GetScale(), 18);
    EXPECT_EQ(preview.GetThumbnail().size(), QSize(137, 194));
    EXPECT_EQ(preview.ShowImage(nullptr), 0);
    EXPECT_FALSE(preview.HasThumbnail());
}

TEST(PreviewWnd, AOnePixelLineShowsLightGreyBesideSolidInkAndThePictureStandsUpright)
{
    // A solid block at the top left and a one-pixel line across row 105 (library polarity: a set bit is ink).
    const ImgBitmapPtr page = imagetest::MakeBilevel(200, 200, [](int x, int y) {
        return (x < 20 && y < 20) || y == 105;
    });
    CPreviewWnd preview;
    preview.resize(20, 20);
    ASSERT_EQ(preview.ShowImage(page.get()), 1);
    ASSERT_EQ(preview.GetScale(), 10);
    const QImage& thumbnail = preview.GetThumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(20, 20));
    // The block is at the top: memory holds the rows bottom-up, the thumbnail shows them top-down.
    EXPECT_EQ(qGray(thumbnail.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(thumbnail.pixel(0, 19)), 255);
    // A tenth of a block of ink: clearly grey, far from black and from white.
    const int line = qGray(thumbnail.pixel(10, 10));
    EXPECT_GT(line, 180);
    EXPECT_LT(line, 240);
    EXPECT_EQ(qGray(thumbnail.pixel(10, 9)), 255);
    EXPECT_EQ(qGray(thumbnail.pixel(10, 11)), 255);
}

TEST(PreviewWnd, APageWithoutInkGivesAWhiteThumbnail)
{
    const ImgBitmapPtr page = imagetest::MakeBilevel(100, 100, [](int, int) { return false; });
    const QImage thumbnail = CPreviewWnd::RenderBilevelThumbnail(ImgGetBits(page.get()), 100, 100,
                                                                 ImgGetStride(page.get()), 4, true);
    ASSERT_EQ(thumbnail.size(), QSize(25, 25));
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            ASSERT_EQ(qGray(thumbnail.pixel(x, y)), 255) << x << "," << y;
}

// A page in the image holder's polarity (set bits paper), with ink where `ink` says.
GearHandle MakeHolderPage(int width, int height, const std::function<bool(int, int)>& ink)
{
    GearHandle handle = nullptr;
    if (GearCreate(height, width, {}, &handle) != 0)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImgGetRow(*handle, y);
        for (int x = 0; x < width; ++x) {
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<std::uint8_t>(ink(x, y) ? row[x >> 3] & ~bit : row[x >> 3] | bit);
        }
    }
    return handle;
}

const std::uint8_t* RowOf(const void* context, int y)
{
    return ImgGetRow(**static_cast<const GearHandle*>(context), y);
}

struct ContentCase {
    const char* name;
    std::function<bool(int, int)> ink;
    GearRect found;    // the first search pass on the whole page
    bool changed;
    GearRect area;     // in thumbnail pixels, margins added
};

TEST(PreviewWnd, TheContentAreaOfBlankBorderedAndWrittenPages)
{
    // 800 x 1000 pixels in a 150 x 200 control: scale 6; margin min(800, 1000) / 32 = 25.
    const ContentCase cases[] = {
        // Nothing qualifies: the whole page with the margins clamped to it.
        {"blank", [](int, int) { return false; }, {0, 0, 799, 999}, false, {0, 0, 133, 166}},
        // A 40-pixel black frame: the strips and rows inside it, the top and bottom six rows in.
        {"framed", [](int x, int y) { return x < 40 || x >= 760 || y < 40 || y >= 960; }, {40, 46, 752, 953}, true,
         {15 / 6, 21 / 6, 777 / 6, 978 / 6}},
        // Two barlines from row 400 to 599: the top is the seventh written row, the bottom the seventh from below.
        {"music from row 400",
         [](int x, int y) { return y >= 400 && y < 600 && ((x >= 100 && x < 103) || (x >= 700 && x < 703)); },
         {96, 406, 696, 593}, true, {71 / 6, 381 / 6, 721 / 6, 618 / 6}},
    };
    for (const ContentCase& c : cases) {
        GearHandle handle = MakeHolderPage(800, 1000, c.ink);
        ASSERT_NE(handle, nullptr);
        GearRect rect{0, 0, 799, 999};
        EXPECT_EQ(CPreviewWnd::FindContent(rect, &handle, RowOf), c.changed) << c.name;
        EXPECT_EQ(rect, c.found) << c.name << ": " << rect.left << "," << rect.top << "," << rect.right << ","
                                 << rect.bottom;

        CPreviewWnd preview;
        preview.resize(150, 200);
        ASSERT_EQ(preview.ShowImageHandle(handle, true), 1) << c.name;
        EXPECT_TRUE(preview.HoldsCopy());
        EXPECT_EQ(preview.GetScale(), 6);
        GearRect area;
        EXPECT_TRUE(preview.DetectContentArea(&area)) << c.name;
        EXPECT_EQ(area, c.area) << c.name << ": " << area.left << "," << area.top << "," << area.right << ","
                                << area.bottom;
        GearFree(handle);
    }
}

TEST(PreviewWnd, WithoutAKeptPageThereIsNoContentAreaAndAnEmptyRectangleIsNotSearched)
{
    CPreviewWnd preview;
    GearRect area{1, 2, 3, 4};
    EXPECT_FALSE(preview.DetectContentArea(&area));
    EXPECT_EQ(area, (GearRect{1, 2, 3, 4}));
    GearRect empty{10, 10, 10, 50};
    EXPECT_FALSE(CPreviewWnd::FindContent(empty, nullptr, RowOf));
    EXPECT_TRUE(CPreviewWnd::IsRectZero(GearRect{}));
    EXPECT_FALSE(CPreviewWnd::IsRectZero(GearRect{0, 0, 0, 1}));
    // A file that does not exist shows nothing; an empty path removes the thumbnail.
    EXPECT_EQ(preview.ShowFilePage("/nonexistent/page.tif", 1), 0);
    EXPECT_EQ(preview.ShowFilePage("", 1), 0);
    EXPECT_FALSE(preview.HasThumbnail());
}

}  // namespace
