// The page maker's marks beside notes: articulation glyphs of the music font placed against a note, polygons for
// hand-made shapes (a lopsided accent, a filled wedge) and paper painted over a glyph's part (a fermata without its
// dot).
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>

#include "tests/support/PageMaker.h"

namespace testsupport {

TSignBox CPageMaker::AddMark(int stave, double centreX, double edgeY, bool above, char32_t codePoint)
{
    // The glyph's box at step 0, then the step (whole half spaces) that keeps it clear of edgeY on its side.
    const TStaveSpec& s = m_staves[static_cast<std::size_t>(stave)];
    const TSignBox probe = GlyphBox(stave, 0, 0, codePoint);
    const double originX = centreX - (probe.left + probe.right) / 2;
    const double half = s.interline / 2;
    const int step = above ? static_cast<int>(std::floor((edgeY - probe.bottom) / half))
                           : static_cast<int>(std::ceil((edgeY - probe.top) / half));
    AddGlyph(stave, originX, step, codePoint);
    return GlyphBox(stave, originX, step, codePoint);
}

TGraceTruth CPageMaker::AddGraceNote(int stave, double x, int step, bool slashed)
{
    // SMuFL's precomposed grace notes, stem up: the acciaccatura (slashed) and the appoggiatura. Their heads are
    // about 0.78 staff spaces wide; a ledger line reaches 0.2 spaces beyond the head on either side.
    constexpr char32_t kSlashed = 0xE560, kPlain = 0xE562;
    constexpr double kHeadWidth = 0.78, kLedgerOverhang = 0.2;
    const char32_t glyph = slashed ? kSlashed : kPlain;
    AddGlyph(stave, x, step, glyph);
    const TStaveSpec& s = m_staves[static_cast<std::size_t>(stave)];
    const double sp = s.interline, lastLine = 2.0 * (s.lines - 1);
    for (int ledger = step % 2 == 0 ? step : step + (step < 0 ? 1 : -1); ledger < 0 || ledger > lastLine;
         ledger += ledger < 0 ? 2 : -2) {
        const double y = s.top + ledger * sp / 2;
        AddRect(x - kLedgerOverhang * sp, y - s.thickness / 2, x + (kHeadWidth + kLedgerOverhang) * sp,
                y + s.thickness / 2);
    }
    return {136 - step, GlyphBox(stave, x, step, glyph)};
}

void CPageMaker::AddPolygon(
    const std::vector<std::pair<double, double>>& points, bool filled, double penWidth, bool closed)
{
    m_polygons.push_back({ points, filled, closed, penWidth });
}

void CPageMaker::AddPaper(double left, double top, double right, double bottom)
{
    m_paper.push_back({ left, top, right, bottom });
}

void CPageMaker::PaintMarks(QPainter& painter) const
{
    painter.save();
    for (const TPolygon& polygon : m_polygons) {
        QPolygonF shape;
        for (const auto& [x, y] : polygon.points)
            shape << QPointF(x, y);
        if (polygon.filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPolygon(shape);
        } else {
            QPen pen(Qt::black, polygon.penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            if (polygon.closed)
                painter.drawPolygon(shape);
            else
                painter.drawPolyline(shape);
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const TRect& r : m_paper)
        painter.drawRect(QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top));
    painter.restore();
}

} // namespace testsupport
