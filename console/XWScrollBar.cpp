/*
 * Draws a slider from shared cache pictures and turns mouse actions into scroll codes for the
 * owner's sink. The hidden bar holds range and value; the thumb rectangle is derived from them,
 * while a drag runs the other way, from pointer to edge to position. A press beside the thumb only
 * sends line codes, first at once and then by repetition, and the thumb follows when the owner
 * calls SetPos. SetBitmaps belongs after Create or CreateReplacing, since both reset the track
 * rectangle to the whole skin.
 */
#include "console/XWScrollBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "console/ConsoleArtwork.h"
#include "console/XWResourceCache.h"

CXWScrollBar::CXWScrollBar(QWidget* parent) : QWidget(parent)
{
}

CXWScrollBar::~CXWScrollBar()
{
    // The bar is a child of the same parent, which may have deleted it already; the QPointer is
    // null then. A replaced bar stays with its dialog.
    if (m_ownsBar && m_bar)
        delete m_bar.data();
}

bool CXWScrollBar::Create(bool vertical, const QRect& rect, QWidget* parent, int id)
{
    if (!parent)
        return false;
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    m_horizontal = !vertical;
    m_bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent);
    m_bar->setObjectName(QString::number(2 * id));
    m_bar->setGeometry(rect);
    m_bar->hide();
    m_ownsBar = true;
    m_track = QRect(QPoint(0, 0), rect.size());
    PlaceThumb();
    show();
    return true;
}

bool CXWScrollBar::CreateReplacing(QScrollBar* bar)
{
    bool numeric = false;
    const int id = bar ? bar->objectName().toInt(&numeric) : 0;
    if (!bar || !bar->parentWidget() || !numeric)
        return false;
    const QRect rect = bar->geometry();
    // The bar gives up its id before the skin takes it, so the two siblings do not share a name: a
    // bar "1200" becomes "2400" and the skin "1200".
    bar->setObjectName(QString::number(2 * id));
    setParent(bar->parentWidget());
    setObjectName(QString::number(id));
    setGeometry(rect);
    m_horizontal = bar->orientation() == Qt::Horizontal;
    bar->hide();
    m_bar = bar;
    m_ownsBar = false;
    m_track = QRect(QPoint(0, 0), rect.size());
    PlaceThumb();
    show();
    return true;
}

bool CXWScrollBar::SetBitmaps(std::uint32_t track, std::uint32_t thumb, const QRect& trackRect,
                              std::uint32_t trackMask, std::uint32_t thumbMask, std::uint32_t disabledTrack,
                              std::uint32_t disabledThumb)
{
    CXWResourceCache& cache = CXWResourceCache::Instance();
    bool ok = true;
    // Id 0 means no picture and is no failure, while an id the cache cannot serve clears `ok`. The
    // pointers are borrowed from the cache and hold only until it is cleared.
    auto load = [&](std::uint32_t id) -> const CXWBitmap* {
        const CXWBitmap* bitmap = id ? cache.GetBitmap(id) : nullptr;
        if (id && !bitmap)
            ok = false;
        return bitmap;
    };
    m_trackImage = load(track);
    m_thumbBitmap = load(thumb);
    m_trackMask = load(trackMask);
    m_thumbMask = load(thumbMask);
    m_disabledTrack = load(disabledTrack);
    m_disabledThumb = load(disabledThumb);
    // Track and thumb are required, yet a failure does not stop the layout: what was loaded is
    // kept, and paintEvent leaves out what is null.
    if (!track || !thumb)
        ok = false;
    m_track = trackRect;
    const QSize thumbSize = m_thumbBitmap ? QSize(m_thumbBitmap->width, m_thumbBitmap->height) : QSize();
    m_thumbImage = QRect(m_track.topLeft(), thumbSize);
    PlaceThumb();
    update();
    return ok;
}

int CXWScrollBar::ThumbSize() const
{
    return m_horizontal ? m_thumbImage.width() : m_thumbImage.height();
}

int CXWScrollBar::PositionFromEdge(int edge, int start, int end, int size, int min, int max)
{
    // The travel is what the leading edge can cover. With a track from 10 to 210, a thumb of 20
    // and a range of 0 to 100 it is 180, so edge 60 gives 50 * 100 / 180 = 27.8, rounded to 28.
    const int travel = end - start - size;
    if (min >= max || travel <= 0)
        return min;
    const double share = static_cast<double>(edge - start) * (static_cast<double>(max) - min) / travel;
    const double position = min + std::floor(share + 0.5);
    return static_cast<int>(std::clamp<double>(position, min, max));
}

int CXWScrollBar::EdgeFromPosition(int position, int start, int end, int size, int min, int max)
{
    const int travel = end - start - size;
    int edge = travel / 2;
    if (min < max) {
        // The inverse of PositionFromEdge: in the same example position 28 gives 180 * 28 / 100 =
        // 50.4, so the edge is 10 + 50 = 60.
        const double share = static_cast<double>(travel) * (static_cast<double>(position) - min) / (max - min);
        edge = start + static_cast<int>(std::floor(share + 0.5));
    }
    // The outer max lets the start win when the thumb is longer than the track.
    return std::max(start, std::min(edge, end - size));
}

void CXWScrollBar::PlaceThumbAtEdge(int edge)
{
    const int size = ThumbSize();
    m_thumb = m_horizontal ? QRect(edge, 0, size, height()) : QRect(0, edge, width(), size);
}

int CXWScrollBar::DraggedEdge() const
{
    // Subtracting the offset taken at the press keeps the grabbed point under the pointer: a thumb
    // at 60 pressed at 65 has its edge at 85 when the pointer is at 90.
    return std::max(TrackStart(), std::min(m_cursor - m_dragOffset, TrackEnd() - ThumbSize()));
}

int CXWScrollBar::PositionAt(int edge) const
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    return PositionFromEdge(edge, TrackStart(), TrackEnd(), ThumbSize(), min, max);
}

// Has to run after each change of range, value or track, because the thumb rectangle is stored and
// not worked out while painting.
void CXWScrollBar::PlaceThumb()
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    PlaceThumbAtEdge(EdgeFromPosition(GetPos(), TrackStart(), TrackEnd(), ThumbSize(), min, max));
}

void CXWScrollBar::SetRange(int min, int max, bool redraw)
{
    if (m_bar)
        m_bar->setRange(min, max);
    // A narrower range may have made the bar clamp its value, so the thumb is placed anew from the
    // bar.
    PlaceThumb();
    if (redraw)
        update();
}

void CXWScrollBar::GetRange(int& min, int& max) const
{
    min = m_bar ? m_bar->minimum() : 0;
    max = m_bar ? m_bar->maximum() : 0;
}

int CXWScrollBar::GetPos() const
{
    return m_bar ? m_bar->value() : 0;
}

int CXWScrollBar::SetPos(int position, bool redraw)
{
    if (!m_bar)
        return 0;
    const int previous = m_bar->value();
    // The bar clamps the value to its range, and PlaceThumb reads it back from there. Nothing goes
    // to the sink, so the owner may call this while handling a code.
    m_bar->setValue(position);
    PlaceThumb();
    if (redraw)
        repaint();
    return previous;
}

void CXWScrollBar::Send(int code, int position)
{
    if (m_sink)
        m_sink(*this, code, position);
}

void CXWScrollBar::paintEvent(QPaintEvent*)
{
    // Drawn off screen and copied at once, so the thumb does not flicker while dragged.
    QPixmap buffer(size());
    buffer.fill(m_backColour);
    QPainter painter(&buffer);
    const bool disabled = !isEnabled();
    // Without a disabled picture the normal one serves in both states.
    const CXWBitmap* track = disabled && m_disabledTrack ? m_disabledTrack : m_trackImage;
    const CXWBitmap* thumb = disabled && m_disabledThumb ? m_disabledThumb : m_thumbBitmap;
    // The track picture fills the whole skin; m_track only bounds the thumb's travel.
    if (track)
        DrawSkinPicture(painter, rect(), track->bitmap, m_trackMask ? &m_trackMask->bitmap : nullptr, false);
    if (thumb)
        DrawSkinPicture(painter, m_thumb, thumb->bitmap, m_thumbMask ? &m_thumbMask->bitmap : nullptr, false);
    painter.end();
    QPainter(this).drawPixmap(0, 0, buffer);
}

void CXWScrollBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    m_cursor = Axis(point);
    if (m_thumb.contains(point)) {
        int min = 0;
        int max = 0;
        GetRange(min, max);
        m_lastPos = min - 1;  // the first move always reports
        m_dragging = true;
        m_dragOffset = m_cursor - GetThumbEdge();
        return;
    }
    Start(this);
    // The side is fixed at the press, so the repetition cannot turn round once the thumb has
    // passed the pointer.
    m_clickBefore = m_cursor < GetThumbEdge();
    Send(m_clickBefore ? kLineUp : kLineDown, 0);
}

// Steps only while the thumb has not reached the pointer. With a thumb of 20 and the pointer at
// 120, line down is sent until the edge is at 101 or more.
void CXWScrollBar::OnRepeat()
{
    if (m_clickBefore) {
        if (m_cursor < GetThumbEdge())
            Send(kLineUp, 0);
    } else if (m_cursor >= GetThumbEdge() + ThumbSize()) {
        Send(kLineDown, 0);
    }
}

void CXWScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    // Updated also when no drag is on, because OnRepeat compares it with the thumb.
    m_cursor = Axis(point);
    if (!m_dragging) {
        OnMouseMove(point);
        return;
    }
    const int edge = DraggedEdge();
    if (edge != GetThumbEdge()) {
        PlaceThumbAtEdge(edge);
        repaint();
    }
    // Several edges can stand for one position, so the thumb may move by pixels without a new
    // report.
    const int position = PositionAt(edge);
    if (position != m_lastPos) {
        m_lastPos = position;
        // The sink is called before the bar gets the value: inside it GetPos still answers the old
        // position, and the new one is the argument.
        Send(kThumbTrack, position);
        if (m_bar)
            m_bar->setValue(position);
    }
}

void CXWScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Comes before the drag test because a press beside the thumb started the repetition without a
    // drag.
    Stop();
    if (!m_dragging)
        return;
    // Cleared before the report, so IsDragging is already false inside the sink. The final
    // position is sent even when the pointer never moved.
    m_dragging = false;
    m_cursor = Axis(event->position().toPoint());
    const int edge = DraggedEdge();
    PlaceThumbAtEdge(edge);
    update();
    Send(kThumbPosition, PositionAt(edge));
}

void CXWScrollBar::resizeEvent(QResizeEvent* event)
{
    // The track keeps its margins: its end moves by the change of size.
    if (event->oldSize().isValid()) {
        const QSize change = event->size() - event->oldSize();
        m_track.adjust(0, 0, change.width(), change.height());
    }
    if (m_horizontal)
        m_thumb.setHeight(height());
    else
        m_thumb.setWidth(width());
    m_thumb.moveTo(m_horizontal ? m_thumb.left() : 0, m_horizontal ? 0 : m_thumb.top());
}

void CXWScrollBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            OnDisable();
        // paintEvent chooses its pictures by the enabled state, so a change in either direction
        // needs a repaint.
        update();
    } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        OnDeactivate();
    }
    QWidget::changeEvent(event);
}
