// Painting of the MIDI views: margins, ruler, row headers, grid, marked ranges, items and the play cursor.

#include "midiview/MidiViewBase.h"

#include <algorithm>

#include <QPaintEvent>
#include <QPainter>
#include <QPen>

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"

namespace {

const QColor kPlayCursorColour(0, 160, 128);
const QColor kBeatColour(128, 128, 224);
const QColor kMeasureColour(160, 0, 0);
const QColor kCurrentPositionColour(255, 0, 0);
const QColor kMarkedColour(180, 180, 180);

QPen FramePen()
{
    return QPen(Qt::black, 2);
}

// A logical rectangle (the CRect way: right and bottom outside) as Qt's rectangle.
QRect Fill(int left, int top, int right, int bottom)
{
    // The third and fourth arguments are edges, not sizes: Fill(60, 20, 200, 100) is 140 wide and
    // 80 high. Edges in the wrong order give a size of 0 instead of a negative one, as when the
    // window is narrower than the left margin.
    return QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0));
}

}  // namespace

void CMidiViewBase::UpdateFonts()
{
    // Both fonts are sized in pixels but capped in points, so the resolution converts between the
    // two; the floor of 1 keeps the divisions below valid.
    const int dpi = std::max(logicalDpiY(), 1);
    if (m_yScaleChanged) {
        int h = static_cast<int>(RowTextHeight() * m_yScale) - 2;
        // At 96 dpi a height of 40 pixels is 30 points; with a cap of 12 points the height becomes
        // 12 * 96 / 72 = 16 pixels.
        if (h * 72 / dpi > m_maxRowText)
            h = m_maxRowText * dpi / 72;
        // A height of zero or less, which a small scale gives after the 2 pixels are taken off,
        // keeps the previous font, since Qt accepts only positive pixel sizes.
        if (h > 0 && m_rowFont.pixelSize() != h)
            m_rowFont.setPixelSize(h);
    }
    if (m_rulerHeightChanged) {
        int h = 2 * TopMargin() / 3;
        if (h * 72 / dpi > m_maxRulerText)
            h = m_maxRulerText * dpi / 72;
        if (h > 0 && m_rulerFont.pixelSize() != h)
            m_rulerFont.setPixelSize(h);
    }
}

// Expects a painter in client coordinates, with the margins' corner at 0, 0. Each scrolling part
// gets its own save, clip, translation and restore, so the drawing methods called from here work
// in content coordinates and needn't know the margins.
void CMidiViewBase::Paint(QPainter& painter, QSize client)
{
    // Must come before the margins and content sizes are read, because the update may change them.
    if (m_stale)
        OnUpdate(nullptr, 0, nullptr);
    UpdateFonts();
    const int w = client.width();
    const int h = client.height();
    const int left = LeftMargin();
    const int top = TopMargin();
    const int contentX = ContentWidth();
    const int contentY = ContentHeight();
    const QPoint origin = GetScrollOrigin();

    painter.fillRect(Fill(0, 0, w, h), Qt::white);
    // Content shorter than the window ends this fill early and leaves white below it.
    painter.fillRect(Fill(left, top, w, std::min(h, top + contentY)), m_background);
    painter.fillRect(Fill(0, 0, left, h), Qt::white);
    painter.fillRect(Fill(0, 0, w, top), Qt::white);

    painter.setPen(FramePen());
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(Fill(0, 0, std::max(w, left + contentX) + 1, top));
    painter.drawRect(Fill(0, 0, left, top + contentY + 1));

    painter.save();
    // The clip is set before the translation because Qt reads it in the painter's current
    // coordinates; afterwards it would move with the scroll position. The ruler follows horizontal
    // scrolling only, the row headers below vertical scrolling only.
    painter.setClipRect(Fill(left, 0, w, top));
    painter.translate(left - origin.x(), 0);
    painter.setFont(m_rulerFont);
    DrawRuler(painter, client);
    painter.restore();

    painter.save();
    painter.setClipRect(Fill(0, top, left, h));
    painter.translate(0, top - origin.y());
    painter.setFont(m_rowFont);
    DrawRowHeaders(painter, client);
    painter.restore();

    painter.setPen(FramePen());
    // Drawn again after the ruler and the row headers, so that the corner's frame lies over
    // whatever they painted along its edges.
    painter.drawRect(Fill(0, 0, left, top));

    painter.save();
    painter.setClipRect(Fill(left, top, std::max(w, left + contentX) + 1, top + contentY + 1));
    painter.translate(left - origin.x(), top - origin.y());
    // The order is the stacking: the marked ranges are opaque fills and would hide the grid lines
    // if drawn after them, and the items go on top of both.
    DrawMarkedBackground(painter, client);
    DrawGrid(painter, client);
    DrawItems(painter, client);
    painter.restore();

    // Cleared only at the end, since UpdateFonts tests two of these flags at the start of the same
    // pass.
    m_headerWidthChanged = m_rulerHeightChanged = m_xScaleChanged = m_yScaleChanged = false;
}

void CMidiViewBase::DrawRulerCell(QPainter& painter, CMidiSystem* /*system*/, int x1, int x2, int number)
{
    painter.drawLine(x2, 0, x2, TopMargin() - 1);
    const QRect box = Fill(x1, 0, x2, TopMargin()).adjusted(1, 1, -1, -1);
    // The inset takes 2 pixels off the width: a cell 3 pixels wide keeps its closing line but gets
    // no number, one of 4 pixels still gets it.
    if (box.width() > 1)
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, QString::number(number));
}

void CMidiViewBase::DrawRuler(QPainter& painter, QSize client)
{
    // The painter is already shifted by the scroll position, so the visible range is expressed in
    // content coordinates too.
    const int visibleRight = GetScrollOrigin().x() + client.width();
    const int visibleLeft = GetScrollOrigin().x();
    painter.setPen(QPen(Qt::black, 1));
    int number = 1;
    int lastLeft = 0;
    int lastRight = 0;
    CMidiSystem* lastSystem = nullptr;
    for (const CMidiMeasureRect& cell : GetRowCells(FirstRow())) {
        const int x1 = ScaledPixels(cell.GetRect().left, m_xScale);
        const int x2 = ScaledPixels(cell.GetRect().right, m_xScale);
        if (x1 > visibleRight)
            return;
        CMidiSystem* system = cell.GetMeasure() ? cell.GetMeasure()->GetSystem() : nullptr;
        if (x2 >= visibleLeft)
            DrawRulerCell(painter, system, x1, x2, number);
        // Counted for cells left of the view as well, otherwise the numbers would change with
        // scrolling.
        ++number;
        lastLeft = x1;
        lastRight = x2;
        lastSystem = system;
    }
    // Past the end the measures go on at the last one's width; a width of no pixels draws nothing more.
    const int width = lastRight - lastLeft;
    // A first row without cells leaves both edges at 0 and ends here too.
    if (width <= 0)
        return;
    // With a last measure from 300 to 400 and a visible right edge of 650, cells follow at 400,
    // 500 and 600, numbered on from the last real measure.
    for (int x1 = lastRight; x1 <= visibleRight; x1 += width, ++number)
        if (x1 + width >= visibleLeft)
            DrawRulerCell(painter, lastSystem, x1, x1 + width, number);
}

void CMidiViewBase::DrawRowHeaders(QPainter& painter, QSize client)
{
    const int visibleTop = GetScrollOrigin().y();
    const int visibleBottom = visibleTop + client.height();
    painter.setPen(FramePen());
    for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row) {
        const std::list<CMidiMeasureRect>& cells = GetRowCells(row);
        if (cells.empty())
            continue;
        // The first cell stands for the whole row: its top and bottom are taken as the row's.
        // Returning at the first row below the view relies on rows being ordered downwards.
        const int top = ScaledPixels(cells.front().GetRect().top, m_yScale);
        const int bottom = ScaledPixels(cells.front().GetRect().bottom, m_yScale);
        if (top > visibleBottom)
            return;
        if (bottom >= visibleTop)
            DrawRowHeader(painter, top, bottom, row);
    }
}

void CMidiViewBase::DrawGrid(QPainter& painter, QSize client)
{
    const int first = FirstRow();
    if (first < 0 || first >= static_cast<int>(m_rows.size()))
        return;
    const QPoint origin = GetScrollOrigin();
    const int visibleRight = origin.x() + client.width();
    const int contentY = ContentHeight();
    painter.setPen(FramePen());
    long long units = 0;
    for (int row = first; row < EndRow(); ++row) {
        units += RowHeight(row);
        // The running sum is scaled, not each row, so rounding losses don't add up: rows of 15
        // units at scale 0.5 end at 7, 15 and 22, where separate rounding would give 7, 14 and 21.
        const int bottom = static_cast<int>(static_cast<double>(units) * m_yScale);
        if (bottom < origin.y())
            continue;
        painter.drawLine(-1, bottom, std::max(ContentWidth(), visibleRight), bottom);
        // Tested after drawing, so the first line below the view is still drawn before the walk
        // stops.
        if (bottom > origin.y() + client.height())
            break;
    }
    const QPen beatPen(kBeatColour, 1);
    const QPen measurePen(kMeasureColour, 1);
    // Beat lines from x1 on, up to the first one at or past x2, then the measure line at x2. A beat of no
    // pixels (a system of zero ticks a beat, or a tiny scale) draws no beat lines, so the walk always ends.
    const auto drawMeasure = [&](int x1, int x2, std::int32_t beat) {
        const double step = beat * m_xScale;
        if (beat > 0 && step >= 1.0) {
            painter.setPen(beatPen);
            for (int k = 1;; ++k) {
                // Each line is computed from the measure's start to keep rounding from
                // accumulating: 120 ticks at scale 0.0625 make 7.5 pixels, so lines fall 7, 15 and
                // 22 pixels after x1.
                const int x = x1 + static_cast<int>(k * step);
                painter.drawLine(x, 0, x, contentY);
                if (x >= x2)
                    break;
            }
        }
        // Drawn after the beat lines so that the measure colour wins where a beat line falls on
        // the same pixel.
        painter.setPen(measurePen);
        painter.drawLine(x2, 0, x2, contentY);
    };
    int lastLeft = 0;
    int lastRight = 0;
    std::int32_t lastBeat = 0;
    for (const CMidiMeasureRect& cell : GetRowCells(first)) {
        const int x1 = ScaledPixels(cell.GetRect().left, m_xScale);
        const int x2 = ScaledPixels(cell.GetRect().right, m_xScale);
        if (x1 > visibleRight)
            break;
        // A cell without a measure or system gets a beat of 0, which leaves only its measure line.
        const std::int32_t beat = cell.GetMeasure() && cell.GetMeasure()->GetSystem()
                                      ? cell.GetMeasure()->GetSystem()->GetTicksPerBeat()
                                      : 0;
        if (x2 >= origin.x())
            drawMeasure(x1, x2, beat);
        lastLeft = x1;
        lastRight = x2;
        lastBeat = beat;
    }
    const int width = lastRight - lastLeft;
    // Repeats the last measure with its own width and beat, matching the cells DrawRuler adds past
    // the end.
    if (width > 0 && lastRight <= visibleRight)
        for (int x1 = lastRight; x1 <= visibleRight; x1 += width)
            drawMeasure(x1, x1 + width, lastBeat);
    const CMidi* midi = GetMidi();
    // A negative position means there is none to show.
    if (midi && midi->GetCurrentPosition() >= 0) {
        painter.setPen(QPen(kCurrentPositionColour, 1));
        const int x = ScaledPixels(midi->GetCurrentPosition(), m_xScale);
        painter.drawLine(x, 0, x, contentY);
    }
}

void CMidiViewBase::DrawMarkedBackground(QPainter& painter, QSize client)
{
    const QPoint origin = GetScrollOrigin();
    for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row) {
        const std::list<CMidiMeasureRect>& cells = GetRowCells(row);
        if (cells.empty())
            continue;
        const int top = ScaledPixels(cells.front().GetRect().top, m_yScale);
        const int bottom = ScaledPixels(cells.front().GetRect().bottom, m_yScale);
        if (top > origin.y() + client.height())
            return;
        if (bottom < origin.y())
            continue;
        for (const CMidiMeasureRect& cell : cells) {
            const CMidiMeasure* measure = cell.GetMeasure();
            const TMidiRect& r = cell.GetRect();
            if (ScaledPixels(r.left, m_xScale) > origin.x() + client.width())
                break;
            if (ScaledPixels(r.right, m_xScale) < origin.x() || !measure || !measure->IsMarked())
                continue;
            // Range ends count from the measure's start, and a negative one stands for the cell's
            // own edge. A cell starting at 1920 with a range of 480 to -1 is filled from 2400 to
            // its right edge.
            const int from = measure->GetRangeStart() < 0 ? ScaledPixels(r.left, m_xScale)
                                                          : ScaledPixels(r.left + measure->GetRangeStart(), m_xScale);
            const int to = measure->GetRangeEnd() < 0 ? ScaledPixels(r.right, m_xScale)
                                                      : ScaledPixels(r.left + measure->GetRangeEnd(), m_xScale);
            painter.fillRect(Fill(from, top, to, bottom), kMarkedColour);
        }
    }
}

void CMidiViewBase::DrawItems(QPainter& painter, QSize client)
{
    const QPoint origin = GetScrollOrigin();
    for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row) {
        const std::list<CMidiMeasureRect>& cells = GetRowCells(row);
        if (cells.empty())
            continue;
        const int top = ScaledPixels(cells.front().GetRect().top, m_yScale);
        const int bottom = ScaledPixels(cells.front().GetRect().bottom, m_yScale);
        if (top > origin.y() + client.height())
            return;
        if (bottom < origin.y())
            continue;
        for (const CMidiMeasureRect& cell : cells) {
            if (ScaledPixels(cell.GetRect().left, m_xScale) > origin.x() + client.width())
                break;
            // The painter is only translated, not scaled, so the cell is handed both scales to
            // place its contents itself.
            if (ScaledPixels(cell.GetRect().right, m_xScale) >= origin.x())
                cell.Draw(painter, m_xScale, m_yScale);
        }
    }
}

void CMidiViewBase::DrawPlayCursor(QPainter& painter, QSize client) const
{
    if (m_playCursor < 0)
        return;
    // Runs outside Paint's translations, so margin and scrolling are applied here: cursor 1000 at
    // scale 0.1, a margin of 60 and a scroll of 40 give x = 120.
    const int x = ScaledPixels(m_playCursor, m_xScale) + LeftMargin() - GetScrollOrigin().x();
    const int contentX = ContentWidth();
    // A cursor scrolled under the row headers is dropped, and so is one exactly on the margin's
    // edge, such as position 0 in an unscrolled view.
    if (x <= LeftMargin() || x > LeftMargin() + contentX)
        return;
    painter.setPen(QPen(kPlayCursorColour, 1));
    painter.drawLine(x, 0, x, TopMargin() + std::min(ContentHeight(), client.height() - TopMargin()));
}

QRect CMidiViewBase::GetDragOverlay() const
{
    // The rubber band takes precedence over a boundary drag. Normalizing lets it be pulled in
    // either direction; a boundary drag gives a line one pixel thick across the client, and a null
    // rectangle means nothing is being dragged.
    if (m_rubberBand)
        return QRect(m_dragStart, m_dragLast).normalized();
    if (m_boundaryDrag && m_rowTarget >= 0)
        return QRect(0, m_dragLast.y(), ClientSize().width(), 1);
    if (m_boundaryDrag && m_columnTarget >= 0)
        return QRect(m_dragLast.x(), 0, 1, ClientSize().height());
    return {};
}

void CMidiViewBase::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Set before the translation, because the event's rectangle is in viewport coordinates.
    painter.setClipRect(event->rect());
    // The viewport starts at the margins: the client painting is moved by them.
    painter.translate(-LeftMargin(), -TopMargin());
    const QSize client = ClientSize();
    Paint(painter, client);
    // Overlays over the picture: the play cursor and what is being dragged.
    DrawPlayCursor(painter, client);
    const QRect overlay = GetDragOverlay();
    if (!overlay.isNull()) {
        painter.setPen(QPen(QColor(128, 128, 128), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(overlay);
    }
}

void CMidiViewBase::PaintMargins(QPainter& painter)
{
    const QSize client = ClientSize();
    painter.save();
    painter.setClipRegion(QRegion(0, 0, client.width(), TopMargin()) + QRegion(0, 0, LeftMargin(), client.height()));
    Paint(painter, client);
    DrawPlayCursor(painter, client);
    painter.restore();
}
