// The mouse in the MIDI views: hovering, edge drags, rubber bands, clicks, zoom clicks and shuttle playback.

#include "midiview/MidiViewBase.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <QCursor>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QToolTip>

#include "editor/PaletteSet.h"
#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrackEvent.h"
#include "playback/MidiPlayer.h"

namespace {

constexpr int kAutoScrollTimerMs = 0;
constexpr int kPlainClickPixels = 5;

// Yields null both without a model and when the model's player is of another type, since the
// dynamic_cast fails quietly; callers test the result before using it.
CMidiPlayer* PlayerOf(CMidi* midi)
{
    return midi ? dynamic_cast<CMidiPlayer*>(midi->GetPlayer()) : nullptr;
}

// An edge is hit from 2 pixels before it to 1 pixel after it.
bool NearEdge(int value, int edge)
{
    // For an edge at 100 this accepts 98 to 101, both ends included.
    return value >= edge - 2 && value <= edge + 1;
}

}  // namespace

bool CMidiViewBase::IsInContent(QPoint client) const
{
    // Both comparisons are strict, so a point exactly on a margin line is not content. With a left
    // margin of 100, x = 100 is handled as an edge and x = 101 as content.
    return client.x() > LeftMargin() && client.y() > TopMargin();
}

// Works out what lies under the pointer and leaves the answer in m_hover, m_rowTarget and
// m_columnTarget. OnLButtonDown reads the two targets to decide whether a press starts an edge
// drag, so this has to run before it for the same point.
void CMidiViewBase::OnSetCursor(QPoint client)
{
    // The targets chosen at the press must survive until the release, which uses them to know
    // which edge was moved.
    if (m_boundaryDrag)
        return;
    if (IsZoomMode()) {
        m_hover = nullptr;
        setCursor(Qt::CrossCursor);
        return;
    }
    CMidiRect* before = m_hover;
    if (m_hover)
        m_hover->SetHighlight(false);
    m_previousHover = m_hover;
    m_hover = nullptr;
    // -1 means no edge. 0 is the view's own margin edge, and n > 0 is the far edge of the n-th row
    // or column, counted from 1.
    m_rowTarget = m_columnTarget = -1;
    Qt::CursorShape shape = Qt::ArrowCursor;
    const QPoint origin = GetScrollOrigin();
    if (IsInContent(client)) {
        // Takes the margins off and adds the scroll origin, which gives unscrolled content pixels,
        // the units the cells are tested in.
        const int x = client.x() - LeftMargin() + origin.x();
        const int y = client.y() - TopMargin() + origin.y();
        for (int row = std::max(FirstRow(), 0); row < EndRow() && !m_hover; ++row)
            for (const CMidiMeasureRect& cell : GetRowCells(row))
                if (cell.ContainsPoint(x, y, GetXScale(), GetYScale()))
                    if (CMidiRect* item = cell.FindItemAt(x, y, GetXScale(), GetYScale())) {
                        m_hover = item;
                        m_hover->SetHighlight(true);
                        // Leaves only the loop over the cells; the row loop then ends through its
                        // !m_hover condition.
                        break;
                    }
    } else {
        if (NearEdge(client.y(), TopMargin())) {
            shape = Qt::SizeVerCursor;
            m_rowTarget = 0;
        }
        if (client.x() < LeftMargin() && client.y() > TopMargin()) {
            long long units = 0;
            int n = 1;
            for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row, ++n) {
                // The heights are summed in row units and scaled once, so truncation does not add
                // up from row to row. With two rows of 30 units at scale 0.25 the second edge lies
                // at 15; truncating each row first would give 14.
                units += RowHeight(row);
                const int bottom = TopMargin() + static_cast<int>(units * GetYScale()) - origin.y();
                if (NearEdge(client.y(), bottom)) {
                    shape = Qt::SizeVerCursor;
                    m_rowTarget = n;
                    break;
                }
            }
        }
        if (NearEdge(client.x(), LeftMargin())) {
            shape = Qt::SizeHorCursor;
            m_columnTarget = 0;
        }
        if (client.y() < TopMargin() && client.x() > LeftMargin()) {
            int n = 1;
            // The first row stands for all columns here; OnLButtonUp looks the column up in the
            // same row's list, so the count n must follow the order of that list.
            for (const CMidiMeasureRect& cell : GetRowCells(FirstRow())) {
                const int right = LeftMargin() + ScaledPixels(cell.GetRect().right, GetXScale()) - origin.x();
                if (NearEdge(client.x(), right)) {
                    shape = Qt::SizeHorCursor;
                    m_columnTarget = n;
                    break;
                }
                ++n;
            }
        }
    }
    if (m_hover != before) {
        const QString text = m_hover ? QString::fromStdString(GetItemTipText(m_hover)) : QString();
        // Moving between two items with the same text leaves the tool tip as it is. An empty text
        // also hides a tip that is already on the screen.
        if (text != m_tipText) {
            m_tipText = text;
            setToolTip(text);
            if (text.isEmpty())
                QToolTip::hideText();
        }
        // ToClientRect includes the margins while the viewport starts after them, hence the shift
        // back. The 2 extra pixels on each side repaint a little beyond the item's bounds.
        if (before)
            viewport()->update(ToClientRect(before->GetBounds()).translated(-LeftMargin(), -TopMargin()).adjusted(-2, -2, 2, 2));
        if (m_hover)
            viewport()->update(ToClientRect(m_hover->GetBounds()).translated(-LeftMargin(), -TopMargin()).adjusted(-2, -2, 2, 2));
    }
    setCursor(shape);
}

// Chooses the one kind of drag that the moves and the release will carry on. The order of the
// tests is the priority: zoom mode first, then an edge under the pointer, then shuttle playback,
// then a band for marking events.
void CMidiViewBase::OnLButtonDown(QPoint client)
{
    m_dragStart = m_dragLast = client;
    CMidi* midi = GetMidi();
    if (IsZoomMode()) {
        if (IsInContent(client)) {
            m_firstDraw = m_rubberBand = true;
        }
    } else if (m_rowTarget >= 0 || m_columnTarget >= 0) {
        m_firstDraw = m_boundaryDrag = true;
    } else if (IsShuttleOn() && client.x() > LeftMargin()) {
        if (midi) {
            // Ordinary playback is stopped before the shuttle starts; a model already in shuttle
            // mode is only moved to the new place.
            if (!midi->IsShuttleMode()) {
                midi->StopPlayback();
                midi->PlayShuttle();
            }
            if (CMidiPlayer* player = PlayerOf(midi))
                player->Locate(std::max(ToLogicalPoint(client).x(), 0));
            m_shuttleDrag = true;
        }
    } else if (IsInContent(client) && GetDisplayMode() == kWrittenValues) {
        m_firstDraw = m_rubberBand = true;
    }
    // Bands and shuttle drags need the timer because no move events arrive while the pointer rests
    // outside the window. Edge drags do not scroll and go without it. A timer id of 0 means that
    // none is running.
    if (IsBusy() && m_rowTarget < 0 && m_columnTarget < 0 && m_autoScrollTimer == 0)
        m_autoScrollTimer = startTimer(kAutoScrollTimerMs + 20);
}

// Gives the scroll step for a pointer outside the content: half the distance beyond the border,
// cut so that the origin stays between 0 and the scroll limit. 40 pixels left of the margin gives
// -20, or -15 when the origin is only at 15. One pixel outside gives 0, as the integer division
// truncates.
QPoint CMidiViewBase::AutoScrollStep(QPoint client) const
{
    const QSize size = ClientSize();
    const QPoint origin = GetScrollOrigin();
    int dx = 0, dy = 0;
    // The tests form one chain, so a pointer beyond a corner scrolls horizontally only, and
    // vertical scrolling has its turn once x is back within the borders.
    if (client.x() < LeftMargin()) {
        if (origin.x() > 0)
            dx = std::max((client.x() - LeftMargin()) / 2, -origin.x());
    } else if (client.x() > size.width()) {
        const int limit = GetScrollLimit(ScrollZoom::kHorizontal);
        if (origin.x() < limit)
            dx = std::min((client.x() - size.width()) / 2, limit - origin.x());
    } else if (client.y() < TopMargin()) {
        if (origin.y() > 0)
            dy = std::max((client.y() - TopMargin()) / 2, -origin.y());
    } else if (client.y() > size.height()) {
        const int limit = GetScrollLimit(ScrollZoom::kVertical);
        if (origin.y() < limit)
            dy = std::min((client.y() - size.height()) / 2, limit - origin.y());
    }
    return {dx, dy};
}

namespace {

// The status bar pane of the pointer position.
constexpr unsigned kPositionPane = 40000;

CMidiViewBase::StatusWriter& StatusWriterSlot()
{
    // One writer serves all MIDI views. As a local static it is constructed at the first call,
    // whichever function makes it, and it stays empty until SetStatusWriter fills it.
    static CMidiViewBase::StatusWriter writer;
    return writer;
}

}  // namespace

void CMidiViewBase::SetStatusWriter(StatusWriter writer)
{
    StatusWriterSlot() = std::move(writer);
}

void CMidiViewBase::WriteTimeUnder(QPoint client) const
{
    if (m_part == nullptr)
        return;
    // Left of the content's start the logical x is negative; it is shown as time 0.
    const QString text = QString::fromStdString(m_part->FormatTime(std::max(ToLogicalPoint(client).x(), 0)));
    if (StatusWriterSlot())
        StatusWriterSlot()(kPositionPane, text);
}

void CMidiViewBase::OnMouseMove(Qt::MouseButtons buttons, QPoint client)
{
    WriteTimeUnder(client);
    if (m_boundaryDrag || m_rubberBand) {
        const QPoint step = AutoScrollStep(client);
        if (m_rubberBand && !step.isNull()) {
            const QPoint before = GetScrollOrigin();
            ScrollToPosition(before.x() + step.x(), before.y() + step.y());
            // Keeps the band's start on the same content while the view scrolls beneath it. If the
            // origin goes from 100 to 120, a start at x = 300 moves to 280. The difference is
            // measured after scrolling, so it matches the distance really covered.
            m_dragStart -= GetScrollOrigin() - before;
        }
        m_firstDraw = false;
        m_dragLast = client;
        // The band or edge line may cross the margins, which belong to the view and not to the
        // viewport, so both are repainted.
        viewport()->update();
        update();
    } else if (m_shuttleDrag) {
        const QPoint step = AutoScrollStep(client);
        if (!step.isNull())
            ScrollToPosition(GetScrollOrigin().x() + step.x(), GetScrollOrigin().y() + step.y());
        CMidi* midi = GetMidi();
        // The shuttle may have ended while the button was still held; the drag then scrolls but no
        // longer moves the player.
        if (midi && midi->IsShuttleMode())
            if (CMidiPlayer* player = PlayerOf(midi))
                player->ShuttleTo(std::max(ToLogicalPoint(client).x(), 0));
    } else if (buttons == Qt::NoButton) {
        // Hovering is looked up only with no button down, so a drag does not change the targets it
        // began with.
        OnSetCursor(client);
    }
    CScrView::OnMouseMove(buttons, client);
}

// Clears the edge targets too, so a later press cannot start an edge drag until OnSetCursor has
// found an edge again. m_shuttleDrag is left to OnLButtonUp.
void CMidiViewBase::EndDrag()
{
    m_rubberBand = m_boundaryDrag = false;
    m_rowTarget = m_columnTarget = -1;
    viewport()->update();
    update();
}

void CMidiViewBase::ZoomClick(QPoint client, double factor)
{
    const QSize size = ClientSize();
    // The ruler is tested first, so the corner above the row headers zooms horizontally. The axis
    // that keeps its scale is given the middle of the content as its fixed point.
    if (client.y() < TopMargin())
        ZoomAt(GetXScale() * factor, GetYScale(), client.x(), (TopMargin() + size.height()) / 2);
    else if (client.x() < LeftMargin())
        ZoomAt(GetXScale(), GetYScale() * factor, (LeftMargin() + size.width()) / 2, client.y());
    else
        ZoomAt(GetXScale() * factor, GetYScale() * factor, client.x(), client.y());
}

// Completes what OnLButtonDown began: applies the edge drag or band, ends the shuttle, or treats
// the press as a click. Each path ends in EndDrag.
void CMidiViewBase::OnLButtonUp(QPoint client)
{
    if (m_autoScrollTimer) {
        killTimer(m_autoScrollTimer);
        m_autoScrollTimer = 0;
    }
    m_dragLast = client;
    const QRect band = QRect(m_dragStart, m_dragLast).normalized();
    // Both sides must exceed the limit. In zoom mode a band of 6 by 6 pixels is zoomed to, while
    // one of 40 by 3 counts as a click and zooms by 1.5.
    const bool bigBand = std::abs(m_dragLast.x() - m_dragStart.x()) > kPlainClickPixels &&
                         std::abs(m_dragLast.y() - m_dragStart.y()) > kPlainClickPixels;
    CMidi* midi = GetMidi();
    if ((m_boundaryDrag && FirstRow() >= 0) || (m_rubberBand && (!IsZoomMode() || bigBand))) {
        const double oldX = GetXScale();
        const double oldY = GetYScale();
        double newX = oldX;
        double newY = oldY;
        bool rescale = false;
        if (m_rubberBand && IsZoomMode()) {
            const TMidiRect logical = ToLogicalRect(band);
            const QSize size = ClientSize();
            // At least 1, because both values divide below. With 800 pixels of content width, a
            // band over 4000 ticks gives a horizontal scale of 0.2.
            const int ticks = std::max(logical.right - logical.left, 1);
            const int units = std::max(logical.bottom - logical.top, 1);
            ZoomAt(static_cast<double>(size.width() - LeftMargin()) / ticks,
                   static_cast<double>(size.height() - TopMargin()) / units, band.center().x(), band.center().y());
        } else if (m_rubberBand) {
            SelectInRect(band);
            UpdateAllViews(10);
        } else if (m_rowTarget == 0) {
            // The present height plus the distance dragged, so it does not matter which pixel near
            // the edge was grabbed: height 30, pressed at 31 and released at 50 gives 49.
            SetRulerHeight(client.y() + TopMargin() - m_dragStart.y());
        } else if (m_rowTarget > 0) {
            const int row = FirstRow() + m_rowTarget - 1;
            // Cleared first so that a value above 0 afterwards can only come from this
            // SetRowHeight call; otherwise the old vertical scale stays.
            m_pendingYScale = 0.0;
            // The drag is in pixels and the height in row units, hence the division: 10 pixels at
            // scale 0.25 add 40 units.
            SetRowHeight(row, RowHeight(row) + static_cast<int>((client.y() - m_dragStart.y()) / oldY));
            if (m_pendingYScale > 0)
                newY = m_pendingYScale;
            rescale = true;
        } else if (m_columnTarget == 0) {
            SetHeaderWidth(client.x() + LeftMargin() - m_dragStart.x());
        } else if (m_columnTarget > 0) {
            const std::list<CMidiMeasureRect>& cells = GetRowCells(FirstRow());
            if (m_columnTarget <= static_cast<int>(cells.size())) {
                const CMidiMeasureRect& cell = *std::next(cells.begin(), m_columnTarget - 1);
                // The measure's right edge lands under the mouse.
                const int end = cell.GetRect().right;
                // An edge at tick 1920 and scale 0.175 lies at 336 pixels; dragged 48 pixels to
                // the right it gives 384 / 1920 = 0.2. An edge at tick 0 cannot fix a scale, so
                // the old one is kept.
                if (end > 0)
                    newX = (client.x() - m_dragStart.x() + end * oldX) / end;
                rescale = true;
            }
        }
        if (rescale)
            SetScales(newX, newY);
    } else if (!IsZoomMode()) {
        if (m_shuttleDrag) {
            if (midi && midi->IsShuttleMode()) {
                CMidiPlayer* player = PlayerOf(midi);
                // Read before the stop and given back to the player after it, so that the player
                // is placed where the shuttle had arrived.
                const std::int32_t time = player ? player->GetCurrentTime() : 0;
                midi->StopPlayback();
                if (player)
                    player->Locate(time);
            }
            m_shuttleDrag = false;
        } else if (m_part && midi) {
            // A plain click: the time under the pointer, at least 0 and snapped, becomes the
            // current position, and all events lose their marks.
            const int tick = SnapTime(std::max(ToLogicalPoint(client).x(), 0), 0);
            midi->SetCurrentPosition(tick);
            UpdateOtherMidiViews(CHint::kRewound);
            midi->UnmarkAll(true);
            UpdateAllViews(10);
        }
    } else {
        ZoomClick(client, 1.5);
    }
    EndDrag();
}

void CMidiViewBase::OnRButtonUp(QPoint client)
{
    // The reciprocal of the left click's 1.5, so a left and a right click cancel out: 0.2 becomes
    // 0.3 and then 0.2 again.
    if (IsZoomMode())
        ZoomClick(client, 2.0 / 3.0);
}

void CMidiViewBase::OnLButtonDblClk(QPoint client)
{
    // On an event's bar: the event's values; in the ruler: the settings of the measure column under the pointer;
    // in the corner above the row names: the file's settings.
    if (IsZoomMode() || IsBusy())
        return;
    if (IsInContent(client)) {
        // Looks up the item afresh for this very point, since m_hover may still be from an earlier
        // pointer position.
        OnSetCursor(client);
        if (m_hover && m_hover->GetEvent())
            EditEvent(*m_hover->GetEvent());
        return;
    }
    if (client.y() >= TopMargin())
        return;
    if (client.x() < LeftMargin()) {
        EditFileSettings();
        return;
    }
    if (CMidiSystem* system = SystemAtRulerX(client.x() - LeftMargin() + GetScrollOrigin().x()))
        EditColumnSettings(*system);
}

// Compares in unscrolled content pixels, the form both the band and the scaled item bounds are
// brought to. Marks are added to those already set; nothing here unmarks other events.
void CMidiViewBase::SelectInRect(const QRect& client)
{
    CMidi* midi = GetMidi();
    if (m_part == nullptr || midi == nullptr)
        return;
    const QPoint origin = GetScrollOrigin();
    const QRect area = client.translated(origin.x() - LeftMargin(), origin.y() - TopMargin());
    int earliest = -1;
    for (int row = std::max(FirstRow(), 0); row < EndRow(); ++row) {
        const std::list<CMidiMeasureRect>& cells = GetRowCells(row);
        if (cells.empty())
            continue;
        const TMidiRect& first = cells.front().GetRect();
        // The row's first cell gives the vertical extent for the whole row. Leaving the loop here
        // relies on the rows being ordered from top to bottom.
        if (ScaledPixels(first.top, GetYScale()) > area.bottom())
            break;
        if (ScaledPixels(first.bottom, GetYScale()) < area.top())
            continue;
        for (const CMidiMeasureRect& cell : cells)
            for (const auto& item : cell.GetItems()) {
                const TMidiRect b = item->GetBounds();
                const QRect bounds(QPoint(ScaledPixels(b.left, GetXScale()), ScaledPixels(b.top, GetYScale())),
                                   QPoint(ScaledPixels(b.right, GetXScale()), ScaledPixels(b.bottom, GetYScale())));
                // Items without an event cannot be marked. The band is widened by one pixel to the
                // right and below, so items just touching it there count as hit.
                if (!item->event || !bounds.intersects(area.adjusted(0, 0, 1, 1)))
                    continue;
                item->event->Mark();
                // Exchanges the event's own start offset for the one in the current display mode,
                // so the position matches the drawn bar: absolute time 1000, start 40 and
                // displayed start 30 give 990.
                const int start = item->event->GetAbsoluteTime() - item->event->GetStart() +
                                  item->event->GetStartOf(GetDisplayMode());
                if (earliest < 0 || start < earliest)
                    earliest = start;
            }
    }
    // When nothing was hit, the band's left edge sets the position, which also makes a simple
    // click in the content move it.
    const int position = earliest >= 0 ? earliest : std::max(ToLogicalPoint(client.topLeft()).x(), 0);
    midi->SetCurrentPosition(SnapTime(position, 0));
    UpdateOtherMidiViews(CHint::kRewound);
}

// Qt events ------------------------------------------------------------------------------------------------------

void CMidiViewBase::DispatchMouse(QEvent& event, QPoint client)
{
    auto* mouse = static_cast<QMouseEvent*>(&event);
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
            // The press may come without a move before it, so the edge targets are brought up to
            // date for this point first.
            OnSetCursor(client);
            OnLButtonDown(client);
        }
        break;
    case QEvent::MouseButtonRelease:
        if (mouse->button() == Qt::LeftButton)
            OnLButtonUp(client);
        else if (mouse->button() == Qt::RightButton)
            OnRButtonUp(client);
        break;
    case QEvent::MouseButtonDblClick:
        if (mouse->button() == Qt::LeftButton)
            OnLButtonDblClk(client);
        break;
    case QEvent::MouseMove:
        OnMouseMove(mouse->buttons(), client);
        break;
    default:
        break;
    }
}

bool CMidiViewBase::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // The viewport starts at the margins.
        DispatchMouse(*event, static_cast<QMouseEvent*>(event)->position().toPoint() + QPoint(LeftMargin(), TopMargin()));
        return true;
    default:
        return CScrView::viewportEvent(event);
    }
}

bool CMidiViewBase::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        // The scroll area would leave them to its parent; QWidget hands them to this view's handlers.
        return QWidget::event(event);
    default:
        return CScrView::event(event);
    }
}

void CMidiViewBase::mousePressEvent(QMouseEvent* event)
{
    // Positions here count from the view's own corner and already include the margins, so nothing
    // is added as it is in viewportEvent.
    DispatchMouse(*event, event->position().toPoint());
}

void CMidiViewBase::mouseReleaseEvent(QMouseEvent* event)
{
    DispatchMouse(*event, event->position().toPoint());
}

void CMidiViewBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    DispatchMouse(*event, event->position().toPoint());
}

void CMidiViewBase::mouseMoveEvent(QMouseEvent* event)
{
    DispatchMouse(*event, event->position().toPoint());
}

void CMidiViewBase::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_autoScrollTimer) {
        CScrView::timerEvent(event);
        return;
    }
    // The pointer is read from the system because it may be resting. The repeated move with the
    // left button lets OnMouseMove scroll on and extend the drag.
    const QPoint client = mapFromGlobal(QCursor::pos());
    if (!AutoScrollStep(client).isNull())
        OnMouseMove(Qt::LeftButton, client);
}
