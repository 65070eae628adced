/*
 * Turns scroll bar moves, wheel turns, resizes and direct calls into changes of one scroll origin,
 * and brings the widget in line with it. Each change notes the origin, lets the arithmetic compute
 * a new one, then sets the bars and shifts the painted pixels by the difference. Three coordinate
 * systems meet here: viewport pixels, client pixels (viewport plus margins) and canvas pixels
 * (viewport plus scroll origin). The rubber band is kept in canvas pixels and painted over the
 * content, so moving it repaints only thin frames around its outlines.
 */
#include "editor/ScrView.h"

#include <algorithm>

#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include "editor/SelectionRect.h"

namespace {

// The band's outline is drawn 2 pixels wide; repainting this far around it covers it.
constexpr int kOutlineReach = 3;

// Gives a ring around the outline, so that the content inside a large band isn't repainted. A band
// 100 wide gives a ring 106 wide with a hole of 94; at 6 pixels or less in either direction there
// is no hole and the whole area is taken.
QRegion Frame(const QRect& rect)
{
    // A null rectangle means that no band was painted; widening it would give a stray patch at the
    // canvas origin.
    if (rect.isNull())
        return {};
    QRegion frame(rect.adjusted(-kOutlineReach, -kOutlineReach, kOutlineReach, kOutlineReach));
    const QRect inside = rect.adjusted(kOutlineReach, kOutlineReach, -kOutlineReach, -kOutlineReach);
    if (inside.isValid())
        frame -= QRegion(inside);
    return frame;
}

QRect OutlineRect(const BandOutline& outline)
{
    return QRect(outline.from, outline.to).normalized();
}

} // namespace

CScrView::CScrView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt reports moves only while a button is down, and hovering would not reach
    // OnMouseMove.
    viewport()->setMouseTracking(true);
    m_model.SetClientSize(ClientSize());
}

CScrView::~CScrView() = default;

void CScrView::SetMargins(int left, int top)
{
    m_model.SetMargins(std::max(left, 0), std::max(top, 0));
    setViewportMargins(m_model.LeftMargin(), m_model.TopMargin(), 0, 0);
    Scrolling([this] { m_model.Resize(ClientSize()); });
    UpdateMargins();
}

// Adds the margins back because the arithmetic takes them off again: a viewport of 800 x 600 with
// margins 20 and 30 gives 820 x 630, and VisibleSize returns 800 x 600.
QSize CScrView::ClientSize() const
{
    return viewport()->size() + QSize(m_model.LeftMargin(), m_model.TopMargin());
}

void CScrView::SetScrollSizes(int extentX, int extentY, int lineX, int lineY)
{
    m_model.SetClientSize(ClientSize());
    const QPoint before = m_model.ScrollOrigin();
    m_model.SetScrollSizes(extentX, extentY, lineX, lineY);
    // Has to be stored before ApplyScroll, which reads it for the bars' single steps.
    m_lines = QSize(lineX, lineY);
    ApplyScroll(before);
    viewport()->update();
}

bool CScrView::OnScroll(int codes, int position)
{
    const QPoint before = m_model.ScrollOrigin();
    Scrolling([&] { m_model.OnScroll(codes, position); });
    return m_model.ScrollOrigin() != before;
}

void CScrView::HScrollTo(int code, int pixel)
{
    Scrolling([&] { m_model.HScrollTo(code, pixel); });
}

void CScrView::VScrollTo(int code, int pixel)
{
    Scrolling([&] { m_model.VScrollTo(code, pixel); });
}

void CScrView::ScrollToPosition(int x, int y)
{
    Scrolling([&] { m_model.ScrollToPosition(x, y); });
}

void CScrView::OnMouseMove(Qt::MouseButtons, QPoint client)
{
    m_lastMouse = client;
}

void CScrView::ApplyScrollBars()
{
    // Setting a range or value makes Qt call scrollContentsBy, which must not scroll again. A bar
    // that appears or vanishes can also resize the viewport and lead back here, so the earlier
    // flag is restored instead of cleared.
    const bool wasApplying = m_applying;
    m_applying = true;
    const QSize visible = m_model.VisibleSize();
    const int visibles[2] = { visible.width(), visible.height() };
    const int lines[2] = { m_lines.width(), m_lines.height() };
    QScrollBar* bars[2] = { horizontalScrollBar(), verticalScrollBar() };
    for (int i = 0; i < 2; ++i) {
        const auto axis = static_cast<ScrollZoom::Axis>(i);
        const int unit = m_model.Unit(axis);
        if (m_model.HasBar(axis)) {
            // The bar counts scroll units: a page is the visible size, a step one line of `unit` pixels each.
            bars[i]->setRange(0, m_model.ScrollLimit(axis) / unit);
            bars[i]->setPageStep(std::max(visibles[i] / unit, 1));
            bars[i]->setSingleStep(std::max(lines[i], 1));
            // Comes after setRange, since the bar cuts a value to the range it has at that moment.
            bars[i]->setValue(m_model.BarPosition(axis));
        } else {
            bars[i]->setRange(0, 0); // hidden while nothing scrolls
        }
    }
    m_applying = wasApplying;
}

void CScrView::ApplyScroll(QPoint before)
{
    ApplyScrollBars();
    const QPoint moved = m_model.ScrollOrigin() - before;
    if (moved.isNull())
        return;
    // The content moves against the origin: 40 pixels further down the canvas shifts the picture
    // 40 up, and Qt repaints only the strip uncovered.
    viewport()->scroll(-moved.x(), -moved.y());
    UpdateMargins();
}

void CScrView::UpdateMargins()
{
    if (m_model.TopMargin() > 0)
        update(QRect(0, 0, width(), m_model.TopMargin()));
    if (m_model.LeftMargin() > 0)
        update(QRect(0, 0, m_model.LeftMargin(), height()));
}

void CScrView::scrollContentsBy(int dx, int dy)
{
    // The bars only follow the arithmetic while it is applied; a move of the user's is applied here.
    if (m_applying)
        return;
    // dx and dy count bar units and only tell which bar moved. The target comes from the bar's
    // value: 150 at unit 2 is passed as pixel 300, which the arithmetic divides back to 150.
    Scrolling([&] {
        if (dx != 0)
            m_model.HScrollTo(
                ScrollCode::kThumbTrack, horizontalScrollBar()->value() * m_model.Unit(ScrollZoom::kHorizontal));
        if (dy != 0)
            m_model.VScrollTo(
                ScrollCode::kThumbTrack, verticalScrollBar()->value() * m_model.Unit(ScrollZoom::kVertical));
    });
}

void CScrView::resizeEvent(QResizeEvent*)
{
    const QPoint before = m_model.ScrollOrigin();
    m_model.Resize(ClientSize());
    ApplyScroll(before);
    UpdateMargins();
}

void CScrView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier) {
        WheelZoom(delta > 0, event->position().toPoint() + QPoint(m_model.LeftMargin(), m_model.TopMargin()));
    } else {
        // Only the sign of delta counts here, so an event scrolls by one line amount however large
        // its delta is.
        Scrolling([&] { m_model.Wheel(delta, false); });
    }
    // Hover feedback follows the new scroll position once the wheel has been handled.
    QMetaObject::invokeMethod(
        this, [this] { OnMouseMove(Qt::NoButton, m_lastMouse); }, Qt::QueuedConnection);
    event->accept();
}

void CScrView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->buttons(), event->position().toPoint() + QPoint(m_model.LeftMargin(), m_model.TopMargin()));
}

bool CScrView::event(QEvent* event)
{
    // Paint events of the view itself cover the margins; the content is the viewport's.
    if (event->type() != QEvent::Paint)
        return QAbstractScrollArea::event(event);
    const bool handled = QAbstractScrollArea::event(event);
    QPainter painter(this);
    PaintMargins(painter);
    return handled;
}

void CScrView::OnDraw(QPainter&, const QRect&)
{
}

void CScrView::PaintMargins(QPainter&)
{
}

void CScrView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPoint origin = m_model.ScrollOrigin();
    painter.translate(-origin);
    // The clip moves into canvas pixels like the painter: with the origin at (0, 300), a dirty
    // strip at y 0 is asked for at y 300.
    OnDraw(painter, event->rect().translated(origin));
    m_paintedBand = QRect();
    if (m_band) {
        m_paintedBand = QRect(QPoint(m_band->GetAnchor().deviceX, m_band->GetAnchor().deviceY),
            QPoint(m_band->GetCurrent().deviceX, m_band->GetCurrent().deviceY))
                            .normalized();
        painter.setPen(QPen(Qt::black, 2, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_paintedBand);
    }
}

// Erases the old outline from the rectangle last painted, without reading the old band. A band
// must stay alive while it is set, because painting reads it; pass null before destroying it.
void CScrView::SetBand(CSelectionRect* band)
{
    const QPoint origin = m_model.ScrollOrigin();
    viewport()->update(Frame(m_paintedBand).translated(-origin));
    m_band = band;
    if (m_band)
        UpdateBand();
}

void CScrView::UpdateBand()
{
    const QPoint origin = m_model.ScrollOrigin();
    QRegion dirty = Frame(m_paintedBand);
    if (m_band) {
        // Where the outline was drawn last, where the band says it was, and where it is now.
        const BandDrawStep step = m_band->GetDragRects(viewport()->rect().translated(origin), origin);
        if (step.oldOutline)
            dirty += Frame(OutlineRect(*step.oldOutline));
        dirty += Frame(OutlineRect(step.newOutline));
    }
    viewport()->update(dirty.translated(-origin));
}
