// Drawing on page images through Qt pictures: what is drawn comes back as ink at the page's resolution, the
// rest of the page is untouched, and pictures of any format become pages of the document's kinds.
#include <QPainter>

#include <gtest/gtest.h>

#include "imageview/PageRaster.h"
#include "tests/imageview/ImageFixture.h"

namespace {

using imagetest::Bilevel;
using imagetest::CountInk;
using imagetest::Grey;
using imagetest::Ink;

// Checks the way between ImgBitmap pages and Qt pictures in both directions: painting on part of a
// page, clearing a rectangle, converting a picture to a page's kind, and scaling a page for
// display. Each test makes small pages with known ink, calls one PageRaster function and counts or
// samples pixels, so no document or view is needed.
TEST(PageRaster, ALineDrawnOnAPartComesBackAsInkOfItsWidthAndTheRestStays)
{
    for (const bool grey : {false, true}) {
        ImgBitmapPtr page = grey ? Grey(200, 100) : Bilevel(200, 100);
        ImgSetXDpi(page.get(), 350);
        ImgSetYDpi(page.get(), 175);
        imagetest::Paint(page.get(), QRect(0, 0, 5, 5));
        ASSERT_TRUE(PageRaster::Draw(page.get(), QRect(20, 20, 150, 60), [](QPainter& painter) {
            painter.setPen(PageRaster::ToolPen(10, 0));
            painter.drawLine(50, 50, 150, 50);
        }));
        EXPECT_EQ(CountInk(page.get(), QRect(0, 0, 5, 5)), 25) << "outside the area";
        // A 10-pixel pen across the line's middle, with round caps beyond its ends.
        int thickness = 0;
        for (int y = 30; y < 70; ++y)
            thickness += Ink(page.get(), 100, y) ? 1 : 0;
        EXPECT_EQ(thickness, 10) << grey;
        // The painter works in page coordinates although the area starts at (20, 20). The cap of a
        // 10-pixel pen reaches 5 pixels before the line's start at x = 50, so 47 is ink.
        EXPECT_TRUE(Ink(page.get(), 47, 50)) << "round cap";
        EXPECT_FALSE(Ink(page.get(), 100, 40));
        EXPECT_EQ(ImgGetXDpi(page.get()), 350);
        EXPECT_EQ(ImgGetYDpi(page.get()), 175);
        EXPECT_EQ(ImgGetKind(page.get()), grey ? IMG_KIND_GREY : IMG_KIND_BILEVEL);
    }
    ImgBitmapPtr page = Bilevel(10, 10);
    EXPECT_FALSE(PageRaster::Draw(page.get(), QRect(20, 20, 5, 5), [](QPainter&) {})) << "an area off the page";
}

TEST(PageRaster, ClearingToWhiteRemovesTheInkOfTheRectangleOnly)
{
    ImgBitmapPtr page = Bilevel(40, 40);
    imagetest::Paint(page.get(), QRect(0, 0, 40, 40));
    // The rectangle covers x 10 to 14 and y 10 to 16, 35 pixels; the checks below take its last
    // corner and the pixel just right of it.
    ASSERT_TRUE(PageRaster::ClearToWhite(page.get(), QRect(10, 10, 5, 7)));
    EXPECT_EQ(CountInk(page.get()), 1600 - 35);
    EXPECT_FALSE(Ink(page.get(), 14, 16));
    EXPECT_TRUE(Ink(page.get(), 15, 16));
}

TEST(PageRaster, APictureTakesTheKindOfThePageItGoesTo)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is changed or converted.
        QPainter painter(&picture);
        painter.fillRect(0, 0, 10, 10, QColor(100, 100, 100));  // dark grey
        painter.fillRect(10, 0, 5, 10, QColor(200, 200, 200));  // light grey
    }
    picture.setDotsPerMeterX(11811);  // 300 dpi
    picture.setDotsPerMeterY(11811);
    const ImgBitmapPtr bilevelModel = Bilevel(4, 4, 600);
    ImgBitmapPtr bilevel = PageRaster::ToPageFormat(picture, bilevelModel.get());
    ASSERT_TRUE(bilevel);
    EXPECT_EQ(ImgGetKind(bilevel.get()), IMG_KIND_BILEVEL);
    EXPECT_EQ(CountInk(bilevel.get()), 100) << "the dark part is ink, the light part and the transparent part paper";
    // The resolution comes from the picture, not from the model page, which has 600 dpi.
    EXPECT_EQ(ImgGetXDpi(bilevel.get()), 300);

    const ImgBitmapPtr greyModel = Grey(4, 4);
    ImgBitmapPtr grey = PageRaster::ToPageFormat(picture, greyModel.get());
    ASSERT_TRUE(grey);
    EXPECT_EQ(ImgGetKind(grey.get()), IMG_KIND_GREY);
    EXPECT_EQ(ImgGetRow(grey.get(), 5)[12], 200);
    // Column 18 was never painted: transparent becomes white, not black.
    EXPECT_EQ(ImgGetRow(grey.get(), 5)[18], 255);

    EXPECT_FALSE(PageRaster::ToPageFormat(QImage(), bilevelModel.get()));
}

TEST(PageRaster, TheZoomedPictureKeepsThinLinesVisible)
{
    ImgBitmapPtr page = Bilevel(300, 300);
    for (int y = 100; y < 300; y += 30)
        imagetest::Paint(page.get(), QRect(0, y, 300, 2));
    const QImage small = PageRaster::Zoomed(page.get(), 99, 99);
    ASSERT_EQ(small.size(), QSize(99, 99));
    int darkRows = 0;
    for (int y = 0; y < 99; ++y)
        darkRows += qGray(small.pixel(50, y)) < 200 ? 1 : 0;
    // The seven lines are 2 pixels high, about 0.66 of a row here. Even one split evenly over two
    // rows stays near 170, below the limit of 200.
    EXPECT_GE(darkRows, 7) << "every line leaves a trace at a third of its size";
    const QImage large = PageRaster::Zoomed(page.get(), 1200, 1200);
    // At four times the size the line at y = 100 starts at row 400, so 401 is black and 399 still
    // white.
    EXPECT_EQ(qGray(large.pixel(10, 401)), 0);
    EXPECT_EQ(qGray(large.pixel(10, 399)), 255);
}

}  // namespace
