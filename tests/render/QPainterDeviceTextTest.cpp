// Text on the QPainter device: shaped once and, on raster targets, drawn from pictures; the pixels must stay what
// QPainter::drawText gives, for every colour, placement and painter state.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include "core/DesktopUtils.h"
#include "render/GlyphTable.h"
#include "render/QPainterDevice.h"

namespace {

struct TTextCase {
    const char* name;
    bool music;          // the music font, else the serif text face
    int pixelSize;
    const char* text;    // UTF-8; music cases hold one glyph
    COLORREF colour;
    QTransform transform;
    bool exclusiveOr;
};

QFont FontOf(const TTextCase& c)
{
    QFont font(c.music ? CMusicFont::Instance().GetFamily()
                       : QString::fromStdString(ResolveFontFamily("Times New Roman")));
    font.setPixelSize(c.pixelSize);
    font.setKerning(false);
    return font;
}

QImage White()
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The largest difference of one colour channel between the two images.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

int InkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != qRgb(255, 255, 255);
    return count;
}

}  // namespace

TEST(QPainterDeviceText, DrawsTheSamePixelsAsThePainter)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded());
    const QString head = QString::fromUcs4(U"\uE0A4");  // a black notehead
    const std::string headUtf8 = head.toStdString();
    const TTextCase cases[] = {
        {"small glyph", true, 40, headUtf8.c_str(), 0x000000, {}, false},
        {"large glyph", true, 160, headUtf8.c_str(), 0x000000, {}, false},
        {"red word", false, 30, "Allegro", 0x0000FF, {}, false},
        {"large word", false, 90, "rit.", 0x000000, {}, false},
        {"shifted painter", true, 120, headUtf8.c_str(), 0x000000, QTransform::fromTranslate(13, 7), false},
        {"half-pixel shift", false, 40, "dolce", 0x000000, QTransform::fromTranslate(3.5, 2.5), false},
        {"scaled painter", true, 60, headUtf8.c_str(), 0x000000, QTransform::fromScale(1.5, 1.5), false},
        {"exclusive or", true, 100, headUtf8.c_str(), 0xFFFFFF, {}, true},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QFont font = FontOf(c);
        const QString text = QString::fromUtf8(c.text);

        QImage expected = White();
        {
            QPainter qp(&expected);
            qp.setTransform(c.transform);
            if (c.exclusiveOr)
                qp.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            qp.setFont(font);
            qp.setPen(ToQColor(c.colour));
            qp.drawText(QPointF(60, 200), text);
        }
        QImage drawn = White();
        {
            QPainter qp(&drawn);
            qp.setTransform(c.transform);
            CQPainterDevice device(qp);
            device.SetTextColor(c.colour);
            if (c.exclusiveOr)
                device.SetRasterMode(kRopXorPen);
            device.DrawText(60, 200, font, text);
        }
        ASSERT_GT(InkedPixels(expected), 20) << "the reference draws the text";
        EXPECT_EQ(LargestDifference(expected, drawn), 0);
    }
}

TEST(QPainterDeviceText, TheSameTextInAnotherColourOrFontIsDrawnAnew)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded());
    QImage image = White();
    QPainter qp(&image);
    CQPainterDevice device(qp);
    QFont font(QString::fromStdString(ResolveFontFamily("Arial")));
    font.setPixelSize(80);
    device.SetTextColor(0x0000FF);  // red
    device.DrawText(10, 100, font, "p");
    device.SetTextColor(0xFF0000);  // blue
    device.DrawText(110, 100, font, "p");
    QFont larger = font;
    larger.setPixelSize(160);
    device.DrawText(210, 200, larger, "p");
    qp.end();
    auto colourIn = [&image](int left, int right, int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return image.pixel(x, y);
        return qRgb(255, 255, 255);
    };
    const QRgb first = colourIn(0, 100, 0, 150);
    const QRgb second = colourIn(100, 200, 0, 150);
    EXPECT_GT(qRed(first), qBlue(first));
    EXPECT_GT(qBlue(second), qRed(second));
    auto inkedRows = [&image](int left, int right) {
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = left; x < right; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++rows;
                    break;
                }
        return rows;
    };
    EXPECT_GT(inkedRows(200, 400), inkedRows(100, 200) * 3 / 2) << "the larger size is drawn at its own size";
}

namespace {

// Every music glyph of the table in two sizes (one drawn by the raster engine's glyph cache, one from pictures)
// and a few words, on one page; `draw` writes a text at a place in a font.
template <typename TDraw>
QImage GlyphPage(TDraw&& draw)
{
    QImage page(1300, 1500, QImage::Format_RGB32);
    page.fill(Qt::white);
    QFont small(CMusicFont::Instance().GetFamily());
    small.setPixelSize(40);
    small.setKerning(false);
    QFont large = small;
    large.setPixelSize(96);
    QFont words(QString::fromStdString(ResolveFontFamily("Times New Roman")));
    words.setPixelSize(70);
    words.setKerning(false);
    QPainter qp(&page);
    int x = 30, y = 120;
    for (int id = 0; id < CMusicFont::kGlyphCount; ++id) {
        const TGlyphEntry* entry = CMusicFont::GetEntry(id);
        if (!entry || entry->isText || entry->text.isEmpty())
            continue;
        draw(qp, x, y, id % 2 ? small : large, entry->text);
        x += 90;
        if (x > 1200) {
            x = 30;
            y += 110;
        }
    }
    draw(qp, 30, y + 120, words, QStringLiteral("Allegro ma non troppo"));
    draw(qp, 30, y + 230, large, CMusicFont::GetEntry(24)->text + CMusicFont::GetEntry(13)->text);
    return page;
}

}  // namespace

// The texts kept by one device serve the next ones (a view paints with a new device each time) and other threads
// keep their own: page after page, in every colour, the pixels stay those of QPainter::drawText.
TEST(QPainterDeviceText, APageOfGlyphsDrawnAgainByNewDevicesAndThreadsKeepsThePaintersPixels)
{
    ASSERT_TRUE(CMusicFont::Instance().IsLoaded());
    for (const COLORREF colour : {COLORREF(0x000000), COLORREF(0x0000FF), COLORREF(0x000000)}) {
        SCOPED_TRACE(colour);
        const QImage expected = GlyphPage([colour](QPainter& qp, int x, int y, const QFont& font, const QString& text) {
            qp.setFont(font);
            qp.setPen(ToQColor(colour));
            qp.drawText(QPointF(x, y), text);
        });
        ASSERT_GT(InkedPixels(expected), 20000) << "the reference draws the glyphs";
        const auto throughDevice = [colour](QPainter& qp, int x, int y, const QFont& font, const QString& text) {
            CQPainterDevice device(qp);  // a device of its own for each text: nothing kept by one device alone
            device.SetTextColor(colour);
            device.DrawText(x, y, font, text);
        };
        EXPECT_EQ(LargestDifference(expected, GlyphPage(throughDevice)), 0) << "first page";
        EXPECT_EQ(LargestDifference(expected, GlyphPage(throughDevice)), 0) << "drawn again from what was kept";
        QImage onWorker;
        std::thread worker([&] { onWorker = GlyphPage(throughDevice); });
        worker.join();
        EXPECT_EQ(LargestDifference(expected, onWorker), 0) << "on another thread";
    }
}

// Measurements are kept per kind of target as well: a PDF writer's font metrics are not an image's, and each
// device answers what QFontMetricsF answers for its own target, however often it is asked.
TEST(QPainterDeviceText, MeasurementsAreThoseOfEachTarget)
{
    QFont font(QString::fromStdString(ResolveFontFamily("Times New Roman")));
    font.setPointSize(12);  // a point size: many more pixels at the PDF writer's 1200 dpi than on the image
    font.setKerning(false);
    const QString text = QStringLiteral("Allegro vivace");
    QImage image = White();
    QBuffer pdfBytes;
    pdfBytes.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&pdfBytes);
    pdf.setResolution(1200);
    for (int round = 0; round < 2; ++round) {
        for (QPaintDevice* target : {static_cast<QPaintDevice*>(&image), static_cast<QPaintDevice*>(&pdf)}) {
            QPainter qp(target);
            CQPainterDevice device(qp);
            const QFontMetricsF metrics(font, target);
            EXPECT_EQ(device.TextAdvance(font, text), metrics.horizontalAdvance(text)) << target->devType();
            EXPECT_EQ(device.FontAscent(font), metrics.ascent()) << target->devType();
            EXPECT_EQ(device.FontDescent(font), metrics.descent()) << target->devType();
        }
    }
    ASSERT_NE(QFontMetricsF(font, &image).horizontalAdvance(text), QFontMetricsF(font, &pdf).horizontalAdvance(text))
        << "the two targets measure differently";
}
