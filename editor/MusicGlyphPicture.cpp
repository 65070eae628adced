#include "editor/MusicGlyphPicture.h"

#include <algorithm>

#include <QApplication>
#include <QFont>
#include <QPalette>

#include "render/GlyphTable.h"

namespace {

constexpr double kFill = 0.82;  // the share of the square the glyph row may fill, leaving room for the frame

}  // namespace

QPixmap MusicGlyphPicture(const std::vector<TMusicGlyph>& glyphs, int size, const QColor& ink,
                          const MusicPictureStrokes& strokes, const QRectF& strokesBox)
{
    const CMusicFont& font = CMusicFont::Instance();
    if (!font.IsLoaded() || glyphs.empty() || size <= 0)
        return {};
    // The row's box in staff spaces (y upward): each glyph starts where the one before it advanced to.
    QRectF row;
    std::vector<double> starts;
    double x = 0;
    for (const TMusicGlyph& glyph : glyphs) {
        const QRectF box = font.GetNamedBox(glyph.name);
        if (box.isNull())
            return {};
        starts.push_back(x);
        row = row.isNull() ? box.translated(x, 0) : row.united(box.translated(x, 0));
        const double advance = font.GetNamedAdvance(glyph.name);
        x += (advance > 0 ? advance : box.right()) + glyph.spaceAfter;
    }
    if (!strokesBox.isNull())
        row = row.united(strokesBox);
    // GetNamedBox gives (left, bottom) as the rectangle's top-left corner: its "height" runs upward.
    const double width = row.width();
    const double height = row.height();
    if (width <= 0 || height <= 0)
        return {};
    const double space = kFill * size / std::max(width, height);  // pixels per staff space

    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The baseline's left end: the row's centre lands on the square's centre.
    const double originX = size / 2.0 - (row.left() + width / 2) * space;
    const double originY = size / 2.0 + (row.top() + height / 2) * space;
    QFont music(font.GetFamily());
    music.setPixelSize(std::max(1, static_cast<int>(4 * space + 0.5)));  // the font's em is four staff spaces
    painter.setFont(music);
    painter.setPen(ink);
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        painter.drawText(QPointF(originX + starts[i] * space, originY),
                         QString::fromUcs4(&glyphs[i].codePoint, 1));
    if (strokes) {
        painter.translate(originX, originY);
        painter.scale(1, -1);
        painter.setPen(QPen(ink, 0.16 * space, Qt::SolidLine, Qt::FlatCap));  // a stem's thickness
        painter.setBrush(ink);
        painter.save();
        strokes(painter, space);
        painter.restore();
    }
    return pixmap;
}

QColor ButtonPictureInk()
{
    return QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
}
