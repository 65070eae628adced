// The page picture with draggable margin lines.

#include "dialogs/pagesetup/PagePreviewWnd.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// The upper end is left out, so a zone whose two ends are equal holds no point.
bool InZone(std::int64_t value, std::int64_t from, std::int64_t to)
{
    return value >= from && value < to;
}

}  // namespace

CPagePreviewWnd::CPagePreviewWnd(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held. Hovering would then never set
    // m_grab, and PointerPress starts a drag only when it is set.
    setMouseTracking(true);
    setMinimumSize(160, 200);
}

void CPagePreviewWnd::SetPage(std::int32_t width, std::int32_t height, const TPageMargins& margins, bool background)
{
    // Scale divides by both sizes, so neither may be zero.
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
    m_margins = margins;
    m_background = background;
    update();
}

double CPagePreviewWnd::Scale() const
{
    // The smaller ratio makes the page fit both ways. A 400 by 400 page in a 200 by 400 widget
    // gets 0.95 * 0.5 = 0.475, which PageRect turns into 190 pixels square at (5, 105).
    return 0.95 * std::min(double(width()) / m_width, double(height()) / m_height);
}

QRect CPagePreviewWnd::PageRect() const
{
    const double scale = Scale();
    const int w = static_cast<int>(m_width * scale);
    const int h = static_cast<int>(m_height * scale);
    return QRect((width() - w) >> 1, (height() - h) >> 1, w, h);
}

QPoint CPagePreviewWnd::PagePoint(QPoint point) const
{
    const QRect page = PageRect();
    const double scale = Scale();
    // Undoes the offset and scale of PageRect. A point beside the page gives a negative value or
    // one beyond the page's size, which PointerMove clamps.
    return QPoint(static_cast<int>((point.x() - page.left()) / scale), static_cast<int>((point.y() - page.top()) / scale));
}

unsigned CPagePreviewWnd::HitTest(QPoint page) const
{
    // The same tolerance serves both directions. With a width of 800 it is 100, so a left margin
    // of 100 is grabbed from x = 0 up to 199. Below a width of 8 it is 0 and nothing can be
    // grabbed.
    const std::int64_t d = m_width / 8;
    const std::int64_t x = page.x(), y = page.y();
    const std::int64_t right = m_width - m_margins.right, bottom = m_height - m_margins.bottom;
    unsigned grab = 0;
    const bool besideLines = InZone(y, m_margins.top - d, bottom + d);
    // Left is tried before right and top before bottom, so overlapping zones never set both of a
    // pair. A corner sets one of each: with all margins 100 on an 800 by 1000 page, the point
    // (100, 100) gives kTop | kLeft.
    if (besideLines && InZone(x, m_margins.left - d, m_margins.left + d))
        grab |= kLeft;
    else if (besideLines && InZone(x, right - d, right + d))
        grab |= kRight;
    const bool acrossLines = InZone(x, m_margins.left - d, right + d);
    if (acrossLines && InZone(y, m_margins.top - d, m_margins.top + d))
        grab |= kTop;
    else if (acrossLines && InZone(y, bottom - d, bottom + d))
        grab |= kBottom;
    return grab;
}

void CPagePreviewWnd::UpdateCursor()
{
    const bool vertical = m_grab & (kTop | kBottom);
    const bool horizontal = m_grab & (kLeft | kRight);
    if (vertical && horizontal) {
        // Top left and bottom right lie on the falling diagonal, the other two corners on the
        // rising one.
        const bool falling = m_grab == (kTop | kLeft) || m_grab == (kBottom | kRight);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (vertical) {
        setCursor(Qt::SizeVerCursor);
    } else if (horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else {
        unsetCursor();
    }
}

void CPagePreviewWnd::PointerMove(QPoint point, bool leftButton)
{
    const bool inside = rect().contains(point);
    // Only a move outside a drag looks for lines. During a drag m_grab stays as it was, so
    // crossing another line does not switch to it.
    if (!leftButton || !m_dragging) {
        m_grab = inside ? HitTest(PagePoint(point)) : 0;
        UpdateCursor();
        return;
    }
    // Outside the widget the margins keep their last values, and the drag goes on when the pointer
    // comes back.
    if (!inside)
        return;
    const QPoint page = PagePoint(point);
    // A margin stays on the page: between 0 and the page's height or width.
    if (m_grab & kTop)
        m_margins.top = std::clamp(page.y(), 0, m_height);
    else if (m_grab & kBottom)
        m_margins.bottom = std::clamp(m_height - page.y(), 0, m_height);
    // Tested apart from top and bottom, so a corner drag moves two margins. The right margin
    // counts from the far edge: on a width of 800, x = 700 gives 100 and x = 850 is held at 0.
    if (m_grab & kLeft)
        m_margins.left = std::clamp(page.x(), 0, m_width);
    else if (m_grab & kRight)
        m_margins.right = std::clamp(m_width - page.x(), 0, m_width);
    update();
    // SetPage does not call this, so an owner may set the page from its own handlers without a
    // loop.
    if (m_moved)
        m_moved(m_margins);
}

void CPagePreviewWnd::PointerPress(QPoint point)
{
    m_dragging = m_grab != 0 && rect().contains(point);
}

void CPagePreviewWnd::PointerRelease(QPoint point)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    // After a release inside, the grab stays, so a new press at the same spot drags again without
    // a move between. Outside, no hover would clear it.
    if (!rect().contains(point)) {
        m_grab = 0;
        unsetCursor();
    }
}

void CPagePreviewWnd::paintEvent(QPaintEvent*)
{
    QPixmap picture(size());
    picture.fill(palette().color(QPalette::Window));
    {
        // The block ends this painter before the finished pixmap is drawn to the widget.
        QPainter painter(&picture);
        const QRect page = PageRect();
        if (m_background)
            painter.fillRect(page.translated(4, 4), palette().color(QPalette::Dark));
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(page);
        painter.setPen(QPen(palette().color(QPalette::Dark), 0));
        const double scale = Scale();
        // SetPage takes margins unchecked, so a line that would fall off the page is drawn at its
        // edge.
        auto clampX = [&](double x) { return std::clamp(static_cast<int>(x), page.left(), page.right()); };
        auto clampY = [&](double y) { return std::clamp(static_cast<int>(y), page.top(), page.bottom()); };
        const int left = clampX(page.left() + scale * m_margins.left);
        const int right = clampX(page.right() - scale * m_margins.right);
        const int top = clampY(page.top() + scale * m_margins.top);
        const int bottom = clampY(page.bottom() - scale * m_margins.bottom);
        painter.drawLine(left, page.top(), left, page.bottom());
        painter.drawLine(right, page.top(), right, page.bottom());
        painter.drawLine(page.left(), top, page.right(), top);
        painter.drawLine(page.left(), bottom, page.right(), bottom);
    }
    QPainter(this).drawPixmap(0, 0, picture);
}

void CPagePreviewWnd::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no button of its own, so the held buttons are asked; press and release
    // name the one that changed.
    PointerMove(event->position().toPoint(), event->buttons() & Qt::LeftButton);
}

void CPagePreviewWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PointerPress(event->position().toPoint());
}

void CPagePreviewWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        PointerRelease(event->position().toPoint());
}
