#pragma once

// Drawing on page images through Qt: a page (or a part of it) is copied into a 32-bit picture, drawn on with
// antialiasing off, round caps and joins, and read back as bilevel (threshold 128) or 8-bit grey with the page's
// resolution kept. The zoomed picture of a page for the screen and the page made from any picture (the clipboard)
// come from here as well.

#include <cstdint>
#include <functional>

#include <QImage>
#include <QPen>
#include <QRect>

#include "image/ImgBitmap.h"

class QPainter;

namespace PageRaster {

// The grey level below which a pixel read back into a bilevel page is ink.
inline constexpr int kInkThreshold = 128;

// A pen for the line and brush tools: solid, `width` pixels, round caps and joins; colour 0 black, else white.
QPen ToolPen(int width, std::uint32_t colour);
// The painter settings of every drawing on a page: antialiasing off.
void Prepare(QPainter& painter);

// The page as a 32-bit picture of its own size (white paper, black ink); null for an empty record.
QImage ToPicture(const ImgBitmap* page);
// The picture as a new page: bilevel (pixels darker than kInkThreshold are ink) or 8-bit grey, with the given
// resolution in pixels per metre. Null when the picture is null or beyond the library's limits.
ImgBitmapPtr FromPicture(const QImage& picture, bool bilevel, std::int32_t xPelsPerMeter,
                         std::int32_t yPelsPerMeter);
// The page drawn at `width` x `height` pixels for the screen, in the picture format that holds it best (1-bit or
// 8-bit grey for the document's pages); a null picture for an empty page.
QImage Zoomed(const ImgBitmap* page, int width, int height);

// Draws on the part `area` (image pixels) of a bilevel or grey page in place: `draw` paints in page coordinates
// on a 32-bit picture of the part and what it painted is written back. With `overPage` the picture starts as a
// copy of the page (for drawing that combines with it); otherwise it starts transparent and only the painted
// pixels are written, which spares copying the page. Pixels outside `area` stay as they are. False when the page
// is empty or of another kind, or the area misses the page.
bool Draw(ImgBitmap* page, const QRect& area, const std::function<void(QPainter&)>& draw, bool overPage = false);
// Fills the rectangle (image pixels) of the page with white.
bool ClearToWhite(ImgBitmap* page, const QRect& rect);

// A page in the format of `model` (bilevel or grey) made from a picture of any format, keeping the picture's
// resolution (the model's when the picture has none). Null when the picture is null, larger than the library
// allows, or the model has no kind the document keeps.
ImgBitmapPtr ToPageFormat(const QImage& picture, const ImgBitmap* model);

}  // namespace PageRaster
