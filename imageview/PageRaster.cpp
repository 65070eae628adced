/*
 * Lets QPainter work on pages that hold one bit or one byte per pixel. Draw cuts the area to the
 * page and has the caller paint on a temporary 32-bit picture of it, then WritePart folds the
 * result back into the rows; clearing is just such a drawing. Pages made from pictures end in the
 * same WritePart, so drawing and import share one threshold. The copying helpers treat whatever is
 * not bilevel as grey, so the page's kind has to be settled before they are called.
 */
#include "imageview/PageRaster.h"

#include <algorithm>

#include <QPainter>

#include "image/ImgOps.h"
#include "image/ImgQt.h"

namespace PageRaster {

namespace {

bool IsDrawable(const ImgBitmap* page)
{
    const int kind = ImgGetKind(page);
    return kind == IMG_KIND_BILEVEL || kind == IMG_KIND_GREY;
}

// Copies the part `area` (inside the page) of a bilevel or grey page into a 32-bit picture of the area's size.
QImage CopyPart(const ImgBitmap* page, const QRect& area)
{
    QImage picture(area.size(), QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    const bool bilevel = ImgGetKind(page) == IMG_KIND_BILEVEL;
    for (int y = 0; y < area.height(); ++y) {
        const std::uint8_t* row = ImgGetRow(page, area.top() + y);
        auto* target = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const int px = area.left() + x;
            if (bilevel) {
                // A set bit is ink, and the leftmost pixel sits in the highest bit: pixel 10 is in
                // byte 1 under the mask 0x80 >> 2, which is 0x20.
                const bool ink = (row[px >> 3] & (0x80 >> (px & 7))) != 0;
                target[x] = ink ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            } else {
                target[x] = qRgb(row[px], row[px], row[px]);
            }
        }
    }
    return picture;
}

// Writes a 32-bit picture back into the part of the page at `origin`, thresholding for a bilevel page; with
// `paintedOnly` the pixels that were left transparent are skipped.
void WritePart(ImgBitmap* page, const QImage& picture, QPoint origin, bool paintedOnly = false)
{
    const bool bilevel = ImgGetKind(page) == IMG_KIND_BILEVEL;
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* row = ImgGetRow(page, origin.y() + y);
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // Alpha tells painted pixels from untouched ones. With antialiasing off, opaque
            // colours leave either 255 or 0, so drawing in white counts as painted and does erase
            // ink.
            if (paintedOnly && qAlpha(source[x]) < 128)
                continue;
            const int px = origin.x() + x;
            // qGray returns the common value when red, green and blue are equal, so pixels copied
            // from the page and not painted on come back unchanged.
            const int grey = qGray(source[x]);
            if (bilevel) {
                const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (px & 7));
                if (grey < kInkThreshold)
                    row[px >> 3] |= bit;
                else
                    row[px >> 3] &= static_cast<std::uint8_t>(~bit);
            } else {
                row[px] = static_cast<std::uint8_t>(grey);
            }
        }
    }
}

}  // namespace

QPen ToolPen(int width, std::uint32_t colour)
{
    QPen pen(colour == 0 ? QColor(Qt::black) : QColor(Qt::white));
    pen.setWidth(std::max(width, 1));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void Prepare(QPainter& painter)
{
    // WritePart can only keep or drop a pixel whole, so shapes are drawn with hard edges instead
    // of half-covered pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

QImage ToPicture(const ImgBitmap* page)
{
    if (ImgGetKind(page) < 0)
        return {};
    if (IsDrawable(page))
        return CopyPart(page, QRect(0, 0, ImgGetWidth(page), ImgGetHeight(page)));
    return ImgToQImage(page).convertToFormat(QImage::Format_RGB32);
}

ImgBitmapPtr FromPicture(const QImage& picture, bool bilevel, std::int32_t xPelsPerMeter,
                         std::int32_t yPelsPerMeter)
{
    if (picture.isNull())
        return nullptr;
    ImgBitmapPtr page(ImgNewEmpty());
    if (!page || ImgAlloc(page.get(), picture.height(), picture.width(),
                          bilevel ? IMG_KIND_BILEVEL : IMG_KIND_GREY) != IMG_OK)
        return nullptr;
    // Both 32-bit formats hold the QRgb values WritePart reads. Alpha is ignored on this path, so
    // a transparent black pixel would become ink; ToPageFormat lays its picture on white first for
    // that reason.
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return nullptr;
    WritePart(page.get(), rgb, QPoint(0, 0));
    ImgSetXPelsPerMeter(page.get(), xPelsPerMeter);
    ImgSetYPelsPerMeter(page.get(), yPelsPerMeter);
    return page;
}

QImage Zoomed(const ImgBitmap* page, int width, int height)
{
    // Taken only when both sides shrink; if the reduction fails, the general scaling below takes
    // over.
    if (ImgGetKind(page) == IMG_KIND_BILEVEL && width > 0 && height > 0 && width < ImgGetWidth(page) &&
        height < ImgGetHeight(page)) {
        // Each screen pixel is as grey as the share of ink it covers, so that thin lines stay visible.
        ImgBitmap reduced;
        if (ImgReduceToGrey(&reduced, page, width, height) == IMG_OK) {
            QImage picture = ImgToQImage(&reduced);
            ImgFree(&reduced);
            return picture;
        }
    }
    const QImage picture = ImgToQImage(page);
    if (picture.isNull() || width < 1 || height < 1)
        return {};
    if (picture.width() == width && picture.height() == height)
        return picture;
    // Smooth reduction keeps thin lines visible as grey at small zooms; enlargement repeats pixels.
    const Qt::TransformationMode mode =
        width < picture.width() ? Qt::SmoothTransformation : Qt::FastTransformation;
    // The width alone chooses the mode; the height is then stretched or squeezed to exactly what
    // was asked for.
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, mode);
}

bool Draw(ImgBitmap* page, const QRect& area, const std::function<void(QPainter&)>& draw, bool overPage)
{
    if (!IsDrawable(page))
        return false;
    const QRect part = area.intersected(QRect(0, 0, ImgGetWidth(page), ImgGetHeight(page)));
    if (part.isEmpty())
        return false;
    QImage picture;
    if (overPage) {
        picture = CopyPart(page, part);
    } else {
        picture = QImage(part.size(), QImage::Format_ARGB32);
        if (!picture.isNull())
            picture.fill(Qt::transparent);
    }
    if (picture.isNull())
        return false;
    {
        // The inner block ends the painter before WritePart reads the picture.
        QPainter painter(&picture);
        if (!painter.isActive())
            return false;
        Prepare(painter);
        // Shifts page coordinates onto the picture: with the part at (100,40), page point (103,45)
        // falls on (3,5).
        painter.translate(-part.topLeft());
        draw(painter);
    }
    WritePart(page, picture, part.topLeft(), !overPage);
    return true;
}

bool ClearToWhite(ImgBitmap* page, const QRect& rect)
{
    return Draw(page, rect, [&](QPainter& painter) { painter.fillRect(rect, Qt::white); });
}

ImgBitmapPtr ToPageFormat(const QImage& picture, const ImgBitmap* model)
{
    if (picture.isNull() || !IsDrawable(model))
        return nullptr;
    // Tested before the white copy is made, so that an oversized picture costs no further memory.
    if (picture.width() > kImgMaxSide || picture.height() > kImgMaxSide)
        return nullptr;
    // Each axis falls back on the model's resolution by itself.
    const std::int32_t xPpm = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() : ImgGetXPelsPerMeter(model);
    const std::int32_t yPpm = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() : ImgGetYPelsPerMeter(model);
    // Transparent parts of the picture are paper.
    QImage opaque(picture.size(), QImage::Format_RGB32);
    if (opaque.isNull())
        return nullptr;
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, picture);
    }
    return FromPicture(opaque, ImgGetKind(model) == IMG_KIND_BILEVEL, xPpm, yPpm);
}

}  // namespace PageRaster
