// The colour combo box and colour list box: entries of a swatch and a label.

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "midiview/ColorCombo.h"

namespace {

constexpr std::uint32_t kBlue = 0xFF0000;  // COLORREF: blue in the high byte

TEST(ColorControls, AnEntryWithoutItemOrIndexDrawsNothing)
{
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    const QImage before = image;
    QPainter painter(&image);
    ColorItem item{kBlue, "Channel 1"};
    DrawColorItem(painter, image.rect(), 0, nullptr, true, QPalette());
    DrawColorItem(painter, image.rect(), -1, &item, true, QPalette());
    painter.end();
    EXPECT_EQ(image, before);
}

TEST(ColorControls, AnEntryIsASquareSwatchAndItsLabel)
{
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    ColorItem item{kBlue, ""};
    QPalette palette;
    DrawColorItem(painter, image.rect(), 0, &item, false, palette);
    painter.end();
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 255));                     // inside the swatch
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));                         // its outline
    EXPECT_EQ(image.pixel(60, 10), palette.color(QPalette::Base).rgb());  // the background, no highlight
    // An empty label: the entry is as wide as it is tall, plus 3.
    const QFontMetrics metrics(QFont{});
    EXPECT_EQ(ColorItemSize(&item, metrics, {}).width(), metrics.height() + 3);
}

TEST(ColorControls, TheClosedComboShowsItsEntryUnhighlighted)
{
    CColorCombo combo;
    EXPECT_EQ(combo.AddColorItem(kBlue, "One"), 0);
    EXPECT_EQ(combo.AddColorItem(0x0000FF, "Two"), 1);
    combo.setCurrentIndex(1);
    combo.resize(160, 28);
    QPalette palette = combo.palette();
    palette.setColor(QPalette::Highlight, QColor(0, 255, 0));
    combo.setPalette(palette);
    const QImage image = combo.grab().toImage();
    int red = 0;
    int highlight = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            red += (image.pixel(x, y) & 0xFFFFFF) == 0xFF0000u ? 1 : 0;
            highlight += (image.pixel(x, y) & 0xFFFFFF) == 0x00FF00u ? 1 : 0;
        }
    EXPECT_GT(red, 20);  // the swatch of the selected entry
    EXPECT_EQ(highlight, 0);
    EXPECT_EQ(combo.GetItem(1)->text, "Two");
    EXPECT_EQ(combo.GetItem(2), nullptr);

    CColorListBox list;
    list.AddColorItem(kBlue, "A");
    EXPECT_EQ(list.GetItem(0)->colour, kBlue);
    EXPECT_EQ(list.GetItem(1), nullptr);
}

}  // namespace
