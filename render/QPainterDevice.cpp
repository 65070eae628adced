#include "render/QPainterDevice.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QThread>

#include "core/DesktopUtils.h"

QColor ToQColor(COLORREF colour)
{
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

COLORREF ToColorRef(const QColor& colour)
{
    return MakeColorRef(colour.red(), colour.green(), colour.blue());
}

double IPaintDevice::TextAdvance(const QFont& font, const QString& text) const
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

double IPaintDevice::FontAscent(const QFont& font) const
{
    return QFontMetricsF(font).ascent();
}

double IPaintDevice::FontDescent(const QFont& font) const
{
    return QFontMetricsF(font).descent();
}

QRectF IPaintDevice::TextBox(const QFont& font, const QString& text) const
{
    return QFontMetricsF(font).tightBoundingRect(text);
}

CQPainterDevice::CQPainterDevice(QPainter& painter) : m_painter(painter) {}

void CQPainterDevice::ApplyPen()
{
    if (m_pen.style == kPenNull) {
        m_painter.setPen(Qt::NoPen);
        return;
    }
    QPen pen(ToQColor(m_pen.colour));
    pen.setWidth(m_pen.width);  // width 0 is Qt's cosmetic one-pixel pen, as the thinnest line
    pen.setStyle(m_pen.style == kPenDot ? Qt::DotLine : m_pen.style == kPenDash ? Qt::DashLine : Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    m_painter.setPen(pen);
}

void CQPainterDevice::ApplyBrush()
{
    if (m_brush.null)
        m_painter.setBrush(Qt::NoBrush);
    else
        m_painter.setBrush(ToQColor(m_brush.colour));
}

void CQPainterDevice::ApplyRasterMode()
{
    // Exclusive-or works on raster targets; where the engine lacks it the figure is drawn plainly.
    const bool xorMode = m_rasterMode == kRopXorPen && m_painter.paintEngine() &&
                         m_painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    m_painter.setCompositionMode(xorMode ? QPainter::RasterOp_SourceXorDestination
                                         : QPainter::CompositionMode_SourceOver);
}

void CQPainterDevice::DrawRectangle(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    ApplyRasterMode();
    const QRect area(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (!m_brush.null)
        m_painter.fillRect(area, ToQColor(m_brush.colour));
    if (m_pen.style != kPenNull && (m_brush.null || m_pen.colour != m_brush.colour)) {
        // The outline lies inside the area, as a drawing context's rectangle does.
        const int w = std::max(1, m_pen.width);
        const QColor colour = ToQColor(m_pen.colour);
        m_painter.fillRect(QRect(left, top, right - left, std::min(w, bottom - top)), colour);
        m_painter.fillRect(QRect(left, std::max(top, bottom - w), right - left, std::min(w, bottom - top)), colour);
        m_painter.fillRect(QRect(left, top, std::min(w, right - left), bottom - top), colour);
        m_painter.fillRect(QRect(std::max(left, right - w), top, std::min(w, right - left), bottom - top), colour);
    }
}

void CQPainterDevice::DrawLine(QPoint from, QPoint to)
{
    ApplyRasterMode();
    ApplyPen();
    m_painter.drawLine(from, to);
}

void CQPainterDevice::DrawPolyline(const QPolygon& points)
{
    ApplyRasterMode();
    ApplyPen();
    m_painter.drawPolyline(points);
}

void CQPainterDevice::DrawPolygon(const QPolygon& points)
{
    ApplyRasterMode();
    ApplyPen();
    ApplyBrush();
    m_painter.drawPolygon(points);
}

void CQPainterDevice::DrawEllipse(int left, int top, int right, int bottom)
{
    if (right <= left || bottom <= top)
        return;
    ApplyRasterMode();
    ApplyPen();
    ApplyBrush();
    // The box's right and bottom edges are excluded, as a drawing context's ellipse does.
    m_painter.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void CQPainterDevice::DrawBezier(const QPolygon& points)
{
    if (points.size() < 4)
        return;
    ApplyRasterMode();
    ApplyPen();
    QPainterPath path(points[0]);
    for (int i = 1; i + 2 < points.size(); i += 3)
        path.cubicTo(points[i], points[i + 1], points[i + 2]);
    m_painter.strokePath(path, m_painter.pen());
}

namespace {
// Shapes the text in the font as QPainter::drawText would on the device, on one line, and moves the runs onto the
// baseline.
QList<QGlyphRun> ShapeText(const QFont& font, const QString& text, QPaintDevice* device)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (!line.isValid())
        return {};
    QList<QGlyphRun> runs = line.glyphRuns();
    const double ascent = line.ascent();
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& position : positions)
            position.ry() -= ascent;
        run.setPositions(positions);
        // The line's box came with the run; without it the run measures its glyphs where they now stand, ink
        // past the line's ascent or advance included.
        run.setBoundingRect(QRectF());
    }
    return runs;
}
}  // namespace

namespace {

// A text drawn once into a picture: the colour and render hints it was drawn with, and where the picture's top
// left corner lies from the baseline's left end.
struct TTextPicture {
    QRgb colour = 0;
    QPainter::RenderHints hints;
    QImage image;
    QPoint offset;
};

// One text in one font for one kind of target: its glyph runs (positions relative to the left end of the
// baseline) and its pictures, a few colours at most.
struct TDrawnText {
    bool shaped = false;
    bool measured = false;
    QList<QGlyphRun> runs;
    double advance = 0;  // as QFontMetricsF measures it on the target
    std::vector<TTextPicture> pictures;
};

// The texts of one font for one kind of target, and the font's ascent and descent there.
struct TFontTexts {
    QFont font;
    std::array<int, 3> target{};
    QHash<QString, TDrawnText> texts;
    bool measured = false;
    double ascent = 0;
    double descent = 0;
};

// The shaped texts and pictures of one thread, kept from device to device. Glyph runs hold the thread's font
// engines, so each thread has its own; the user-interface thread's is emptied as the application object goes,
// while the fonts still exist.
class CTextCache {
public:
    static CTextCache& OfThisThread()
    {
        thread_local CTextCache cache;
        return cache;
    }

    TFontTexts& FontTexts(const QFont& font, const std::array<int, 3>& target)
    {
        constexpr std::size_t kMaxFonts = 64;
        if (m_last < m_fonts.size() && m_fonts[m_last]->target == target && m_fonts[m_last]->font == font)
            return *m_fonts[m_last];
        for (std::size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i]->target == target && m_fonts[i]->font == font) {
                m_last = i;
                return *m_fonts[i];
            }
        if (m_fonts.size() >= kMaxFonts)
            Clear();
        WatchApplication();
        m_fonts.push_back(std::make_unique<TFontTexts>());
        m_fonts.back()->font = font;
        m_fonts.back()->target = target;
        m_last = m_fonts.size() - 1;
        return *m_fonts.back();
    }

    // The entry of a text, neither shaped nor measured when new.
    TDrawnText& Text(TFontTexts& fontTexts, const QString& text)
    {
        constexpr qsizetype kMaxTexts = 4096;
        auto found = fontTexts.texts.find(text);
        if (found != fontTexts.texts.end())
            return *found;
        if (fontTexts.texts.size() >= kMaxTexts) {
            for (const TDrawnText& drawn : std::as_const(fontTexts.texts))
                for (const TTextPicture& picture : drawn.pictures)
                    m_pictureBytes -= picture.image.sizeInBytes();
            fontTexts.texts.clear();
        }
        return *fontTexts.texts.insert(text, TDrawnText());
    }

    // Makes room for a picture of `bytes`: when the pictures kept would pass their bound, all are let go (the
    // texts' glyph runs stay).
    void MakeRoomForPicture(qsizetype bytes)
    {
        constexpr qsizetype kMaxPictureBytes = qsizetype(64) << 20;
        if (m_pictureBytes + bytes > kMaxPictureBytes) {
            for (auto& fontTexts : m_fonts)
                for (TDrawnText& drawn : fontTexts->texts)
                    drawn.pictures.clear();
            m_pictureBytes = 0;
        }
        m_pictureBytes += bytes;
    }

    void Clear()
    {
        m_fonts.clear();
        m_last = 0;
        m_pictureBytes = 0;
    }

private:
    // On the application's thread, empties the cache when the application object goes.
    void WatchApplication()
    {
        const QCoreApplication* application = QCoreApplication::instance();
        if (m_watching || !application || application->thread() != QThread::currentThread())
            return;
        m_watching = true;
        qAddPostRoutine([] {
            CTextCache& cache = OfThisThread();
            cache.Clear();
            cache.m_watching = false;
        });
    }

    std::vector<std::unique_ptr<TFontTexts>> m_fonts;
    std::size_t m_last = 0;  // the font found last: texts come in runs of one font
    qsizetype m_pictureBytes = 0;
    bool m_watching = false;
};

// The picture of a text in a colour, drawn with the painter's render hints.
const TTextPicture& PictureOf(TDrawnText& drawn, QColor colour, QPainter::RenderHints hints)
{
    for (const TTextPicture& picture : drawn.pictures)
        if (picture.colour == colour.rgba() && picture.hints == hints)
            return picture;
    TTextPicture picture;
    picture.colour = colour.rgba();
    picture.hints = hints;
    QRectF bounds;
    for (const QGlyphRun& run : drawn.runs)
        bounds |= run.boundingRect();
    if (!bounds.isEmpty()) {
        // Two pixels of room on every side for the antialiased edge and rounded glyph boxes.
        const QRect box(QPoint(static_cast<int>(std::floor(bounds.left())) - 2,
                               static_cast<int>(std::floor(bounds.top())) - 2),
                        QPoint(static_cast<int>(std::ceil(bounds.right())) + 2,
                               static_cast<int>(std::ceil(bounds.bottom())) + 2));
        picture.offset = box.topLeft();
        picture.image = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        picture.image.fill(Qt::transparent);
        QPainter painter(&picture.image);
        painter.setRenderHints(hints);
        painter.setPen(colour);
        for (const QGlyphRun& run : drawn.runs)
            painter.drawGlyphRun(QPointF(-box.left(), -box.top()), run);
    }
    CTextCache::OfThisThread().MakeRoomForPicture(picture.image.sizeInBytes());
    drawn.pictures.push_back(std::move(picture));
    return drawn.pictures.back();
}

}  // namespace

namespace {

TFontTexts& KeptFont(const QFont& font, const std::array<int, 3>& target)
{
    return CTextCache::OfThisThread().FontTexts(font, target);
}

TDrawnText& KeptText(const QFont& font, const std::array<int, 3>& target, const QString& text)
{
    CTextCache& cache = CTextCache::OfThisThread();
    return cache.Text(cache.FontTexts(font, target), text);
}

}  // namespace

const std::array<int, 3>& CQPainterDevice::TargetKey() const
{
    if (!m_targetKnown) {
        // Text is shaped for the target's resolution: a printer's runs are not a screen's.
        if (const QPaintDevice* target = m_painter.device())
            m_targetKey = {target->devType(), target->logicalDpiX(), target->logicalDpiY()};
        m_targetKnown = true;
    }
    return m_targetKey;
}

bool CQPainterDevice::CanUsePictures(const QFont& font) const
{
    // Large glyphs on a raster target seen one to one, shifted by whole pixels, with plain painting: a picture
    // drawn once then gives the same pixels as filling the outlines again. Smaller glyphs come from the raster
    // engine's own glyph cache, already fast and antialiased its own way.
    constexpr int kLargestCachedGlyph = 64;  // pixels: the raster engine caches glyphs below this size
    if (font.pixelSize() < kLargestCachedGlyph)
        return false;
    const QPaintEngine* engine = m_painter.paintEngine();
    const QTransform& transform = m_painter.deviceTransform();
    return engine && engine->type() == QPaintEngine::Raster &&
           m_painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
           transform.type() <= QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
           transform.dy() == std::floor(transform.dy());
}

void CQPainterDevice::DrawText(int x, int y, const QFont& font, const QString& text)
{
    ApplyRasterMode();
    const QColor colour = ToQColor(m_textColour);
    TDrawnText& drawn = KeptText(font, TargetKey(), text);
    if (!drawn.shaped) {
        drawn.runs = ShapeText(font, text, m_painter.device());
        drawn.shaped = true;
    }
    if (CanUsePictures(font)) {
        const TTextPicture& picture = PictureOf(drawn, colour, m_painter.renderHints());
        if (!picture.image.isNull())
            m_painter.drawImage(QPoint(x, y) + picture.offset, picture.image);
        return;
    }
    m_painter.setPen(colour);
    const QPointF baseline(x, y);
    for (const QGlyphRun& run : drawn.runs)
        m_painter.drawGlyphRun(baseline, run);
}

void CQPainterDevice::DrawRotatedText(int x, int y, const QFont& font, const QString& text, int degrees)
{
    m_painter.save();
    m_painter.translate(x, y);
    m_painter.rotate(-degrees);
    DrawText(0, 0, font, text);
    m_painter.restore();
}

void CQPainterDevice::DrawImage(int x, int y, const QImage& image, int sourceX, int sourceY, int width, int height,
                                COLORREF transparent)
{
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DrawTransparentBitmap(m_painter, image, x, y, width, height, ToQColor(transparent), sourceX, sourceY);
}

void CQPainterDevice::SetClip(const QRegion& region)
{
    m_painter.setClipRegion(region);
}

void CQPainterDevice::ClearClip()
{
    m_painter.setClipping(false);
}

void CQPainterDevice::InvertRegion(const QRegion& region)
{
    m_painter.save();
    m_painter.setClipRegion(region, Qt::IntersectClip);
    m_painter.setCompositionMode(QPainter::CompositionMode_Difference);
    m_painter.fillRect(region.boundingRect(), QColor(0x80, 0x80, 0x80));
    m_painter.restore();
}

double CQPainterDevice::TextAdvance(const QFont& font, const QString& text) const
{
    // Measured once per thread, font, target and text: lyrics and texts are measured again at every layout and
    // draw, and each measurement would look the font up and shape the text.
    TDrawnText& kept = KeptText(font, TargetKey(), text);
    if (!kept.measured) {
        kept.advance = QFontMetricsF(font, m_painter.device()).horizontalAdvance(text);
        kept.measured = true;
    }
    return kept.advance;
}

namespace {

const TFontTexts& Measured(TFontTexts& kept, QPaintDevice* device)
{
    if (!kept.measured) {
        const QFontMetricsF metrics(kept.font, device);
        kept.ascent = metrics.ascent();
        kept.descent = metrics.descent();
        kept.measured = true;
    }
    return kept;
}

}  // namespace

double CQPainterDevice::FontAscent(const QFont& font) const
{
    return Measured(KeptFont(font, TargetKey()), m_painter.device()).ascent;
}

double CQPainterDevice::FontDescent(const QFont& font) const
{
    return Measured(KeptFont(font, TargetKey()), m_painter.device()).descent;
}

QRectF CQPainterDevice::TextBox(const QFont& font, const QString& text) const
{
    return QFontMetricsF(font, m_painter.device()).tightBoundingRect(text);
}
