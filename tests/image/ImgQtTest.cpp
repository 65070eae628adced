/*
 * Converts hand-made bitmaps to QImage and reads single pixels back, so that size, polarity,
 * channel order, grey scaling and resolution are each pinned by known values. The second test
 * takes the longer way: a bitmap's header and colour table and its pixel rows go to the clipboard
 * as two separate spans, and the picture is read back from there. The clipboard belongs to
 * QGuiApplication, so an application object must exist before that test runs.
 */
#include <QClipboard>
#include <QGuiApplication>

#include <gmock/gmock.h>

#include "ImageTestSupport.h"
#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgQt.h"

using namespace imagetest;

namespace {

TEST(ImgQt, PicturesKeepPixelsAndPolarity)
{
    ImgBitmapPtr bilevel = MakeBilevel(13, 4, [](int x, int y) { return x == 12 && y == 3; });
    ImgSetXDpi(bilevel.get(), 300);
    const QImage mono = ImgToQImage(bilevel.get());
    ASSERT_EQ(mono.size(), QSize(13, 4));
    EXPECT_EQ(mono.pixel(12, 3), qRgb(0, 0, 0)) << "set bits are black";
    EXPECT_EQ(mono.pixel(0, 0), qRgb(255, 255, 255));
    // 300 dpi is 300 / 0.0254 = 11811.02 dots per metre, kept as a whole number.
    EXPECT_EQ(mono.dotsPerMeterX(), 11811);

    ImgBitmapPtr grey = MakeGrey(3, 2, [](int x, int y) { return 50 * x + y; });
    const QImage greyPicture = ImgToQImage(grey.get());
    EXPECT_EQ(qGray(greyPicture.pixel(2, 1)), 101);

    ImgBitmap rgb;
    // Height comes before width: one row of two pixels, each stored as blue, green, red.
    ASSERT_EQ(ImgAlloc(&rgb, 1, 2, IMG_KIND_RGB), IMG_OK);
    const std::uint8_t bgr[] = {10, 20, 30, 0, 0, 255};
    std::copy(bgr, bgr + 6, ImgGetRow(&rgb, 0));
    const QImage colour = ImgToQImage(&rgb);
    EXPECT_EQ(colour.pixel(0, 0), qRgb(30, 20, 10));
    EXPECT_EQ(colour.pixel(1, 0), qRgb(255, 0, 0));

    ImgBitmap sixteen;
    ASSERT_EQ(ImgAlloc(&sixteen, 1, 3, IMG_KIND_GREY16), IMG_OK);
    // Two pixels share a byte, high nibble first: 0x0F 0x50 holds levels 0, 15 and 5, and 5 scales
    // to 5 * 255 / 15 = 85.
    ImgGetRow(&sixteen, 0)[0] = 0x0F;
    ImgGetRow(&sixteen, 0)[1] = 0x50;
    const QImage levels = ImgToQImage(&sixteen);
    EXPECT_EQ(qGray(levels.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(levels.pixel(1, 0)), 255);
    EXPECT_EQ(qGray(levels.pixel(2, 0)), 85);

    ImgBitmap empty;
    EXPECT_TRUE(ImgToQImage(&empty).isNull());
}

TEST(ImgQt, DibGoesToTheClipboardAsAPicture)
{
    ImgBitmapPtr page = MakeBilevel(16, 8, [](int x, int y) { return x == 5 && y == 2; });
    const std::size_t header = kImgInfoHeaderSize + ImgGetColorTableSize(page.get());
    const std::span<const std::uint8_t> headerAndTable(ImgGetInfoHeader(page.get()), header);
    const std::span<const std::uint8_t> pixels(page->bits, static_cast<std::size_t>(page->stride) * 8);
    ASSERT_TRUE(CopyDibToClipboard(headerAndTable, pixels));
    const QImage pasted = QGuiApplication::clipboard()->image();
    ASSERT_EQ(pasted.size(), QSize(16, 8));
    EXPECT_EQ(qGray(pasted.pixel(5, 2)), 0);
    EXPECT_EQ(qGray(pasted.pixel(6, 2)), 255);
    EXPECT_FALSE(CopyDibToClipboard(headerAndTable, pixels.subspan(0, 4))) << "rows missing";
}

}  // namespace
