// The image view's tools: the rubber band of the selection, the line, the brush, the deskew line and the zoom
// clicks, the floating selection lifted from the page and dropped onto it, and the drawing applied to the page.
#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "editor/ResourceCursors.h"
#include "image/ImgBitmap.h"
#include "image/ImgOps.h"
#include "imageview/ImageDoc.h"
#include "imageview/ImageView.h"
#include "imageview/PageRaster.h"

namespace {

constexpr unsigned kPositionPane = 40000;
// Second pair of numbers in the status display: the size of a new frame, how far a floating
// selection has moved, or the end point of a line.
constexpr unsigned kSizePane = 18;
constexpr int kZoomCursor = 20603;
constexpr int kPenCursor = 292;

}  // namespace

QPoint CImageView::ViewPoint(QPoint client) const
{
    // Mouse points arrive relative to the viewport, while the tracker and ToImage work on the
    // whole zoomed page, so the scroll offset is added before either sees a point.
    return client + GetScrollOrigin();
}

// Converts the tracker's frame from view coordinates to image pixels. With `shrink` one view pixel
// comes off each side first, which undoes the one pixel border that OnLButtonUp lets a selection
// have around the page.
QRect CImageView::TrackerImageRect(bool shrink) const
{
    QRect r = m_tracker.Normalized();
    if (shrink)
        r = r.adjusted(1, 1, -1, -1);
    // The edges are converted and then subtracted, so the size agrees with the rounding of the
    // edges. The right edge is exclusive: tracker edges 10 and 20 shrink to 11 and 19, and those
    // two are converted.
    const int left = ToImage(r.left());
    const int top = ToImage(r.top());
    const int right = ToImage(r.left() + r.width());
    const int bottom = ToImage(r.top() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

// Turns the selected area into the floating selection. `clear` whitens the place it came from,
// which makes the drag a move; without it the page keeps its pixels and the drag is a copy. A
// selection that already floats is not lifted again. False means that the frame was empty or the
// lift failed.
bool CImageView::LiftFloating(bool clear)
{
    const QRect rect = TrackerImageRect(true);
    if (rect.isEmpty())
        return false;
    if (!m_document->GetFloating() &&
        !m_document->LiftSelection(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()))
        return false;
    RenderFloating();
    if (clear) {
        PageRaster::ClearToWhite(m_document->GetCurrentImage(), rect);
        m_document->UpdateAllViews();
    }
    return true;
}

// Puts the current tool's work into the page itself. When nothing was drawn it returns false and
// leaves the modified flag alone. It takes no undo snapshot; the line and brush branches of
// OnLButtonUp do that before calling.
bool CImageView::ApplyToolToPage()
{
    ImgBitmap* page = m_document ? m_document->GetCurrentImage() : nullptr;
    if (page == nullptr)
        return false;
    const int tool = m_document->GetTool();
    const QPen pen = PageRaster::ToolPen(m_document->GetLineWidth(), m_document->GetPenColor());
    // PageRaster::Draw cuts off whatever falls outside the area it is given, so the area needs a
    // margin around the points for the pen's thickness and round caps.
    const int reach = m_document->GetLineWidth() + 1;
    bool drawn = false;
    if (tool == CImageDoc::kToolSelect) {
        const ImgBitmap* floating = m_document->GetFloating();
        if (floating == nullptr)
            return false;
        ImgBitmapPtr thresholded;
        if (m_floatingThresholded) {
            thresholded.reset(ImgNewEmpty());
            if (!thresholded || ImgGreyToBilevel(thresholded.get(), floating, ImgAutoThreshold(floating)) != IMG_OK)
                return false;
            floating = thresholded.get();
        }
        const QImage picture = PageRaster::ToPicture(floating);
        const QPoint at = TrackerImageRect(true).topLeft();
        const bool transparent = m_document->GetSelectionMode() == CImageDoc::kTransparent;
        // Multiplying leaves the page as it is under white and turns it black under black, so it
        // needs the page's own pixels in the picture; `transparent` is therefore passed as
        // `overPage` too. Otherwise the selection's white parts are written as well and cover the
        // page.
        drawn = PageRaster::Draw(page, QRect(at, picture.size()), [&](QPainter& painter) {
            if (transparent)
                painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            painter.drawImage(at, picture);
        }, transparent);
    } else if (tool == CImageDoc::kToolLine) {
        // The raw corners are used, not Normalized(), because they hold the line's direction. For
        // a line from (50,10) to (10,50), sorted corners would give the other diagonal, (10,10) to
        // (50,50).
        const QPoint from(ToImage(m_tracker.left), ToImage(m_tracker.top));
        const QPoint to(ToImage(m_tracker.right), ToImage(m_tracker.bottom));
        const QRect area = QRect(from, to).normalized().adjusted(-reach, -reach, reach, reach);
        drawn = PageRaster::Draw(page, area, [&](QPainter& painter) {
            painter.setPen(pen);
            painter.drawLine(from, to);
        });
    } else if (tool == CImageDoc::kToolBrush) {
        if (m_stroke.empty())
            return false;
        QRect area(m_stroke.front(), QSize(1, 1));
        for (const QPoint& point : m_stroke)
            area = area.united(QRect(point, QSize(1, 1)));
        const std::vector<QPoint> stroke = std::move(m_stroke);
        m_stroke.clear();
        drawn = PageRaster::Draw(page, area.adjusted(-reach, -reach, reach, reach), [&](QPainter& painter) {
            painter.setPen(pen);
            // A click without movement leaves a single point, and a polyline of one point draws
            // nothing.
            if (stroke.size() == 1)
                painter.drawPoint(stroke.front());
            else
                painter.drawPolyline(stroke.data(), static_cast<int>(stroke.size()));
        });
    }
    if (!drawn)
        return false;
    m_document->SetModifiedFlag();
    m_document->UpdateAllViews();
    return true;
}

// Buttons -----------------------------------------------------------------------------------------------------------

void CImageView::OnLButtonDown(QPoint point)
{
    if (!m_document || !m_document->GetCurrentImage())
        return;
    const int tool = m_document->GetTool();
    switch (tool) {
    case CImageDoc::kToolSelect: {
        const int hit = m_tracker.HitTest(point.x(), point.y());
        if (hit == 0) {
            if (m_document->GetFloating()) {
                CImageBusy busy;
                // The floating selection is dropped at the tracker's present place, so this has to
                // run before Begin collapses the tracker to the new point. Emptying the slot
                // afterwards lets the next drag lift afresh.
                ApplyToolToPage();
                m_document->FloatingSlot().reset();
                m_floatingBitmap = QImage();
                m_floatingThresholded = false;
            }
            m_tracker.Begin(point.x(), point.y(), 0);
            m_document->UpdateAllViews();
        } else if (hit == 1) {
            if (!m_document->GetFloating()) {
                CImageBusy busy;
                // Recorded only at the lift, so that later drags of the same floating selection
                // still show their offset from the place it was taken from.
                m_floatingOrigin = m_tracker.Normalized().topLeft();
                LiftFloating(true);
            }
            m_tracker.Begin(point.x(), point.y(), 1);
        } else if (!m_document->GetFloating()) {
            // Edges and corners can be dragged only while nothing floats; a press on the border of
            // a floating selection is ignored.
            m_tracker.Begin(point.x(), point.y(), hit);
        } else {
            return;
        }
        break;
    }
    case CImageDoc::kToolBrush:
        m_stroke.clear();
        m_stroke.push_back(QPoint(ToImage(point.x()), ToImage(point.y())));
        [[fallthrough]];
    case CImageDoc::kToolLine:
    case CImageDoc::kToolDeskew:
        // A hit of 0 restarts the tracker with both ends at the press point and in mode 7, where
        // Track moves just the right and bottom end.
        m_tracker.Begin(point.x(), point.y(), m_tracker.HitTest(point.x(), point.y()));
        break;
    case CImageDoc::kToolZoom: {
        CImageBusy busy;
        // The click is converted before the zoom step changes, because it was made on the page at
        // the old zoom.
        m_centre = QPoint(ToImage(point.x()), ToImage(point.y()));
        m_centrePending = true;
        if (m_zoomIndex <= 10)
            ++m_zoomIndex;
        m_document->UpdateAllViews();
        return;
    }
    default: return;
    }
    m_holding = true;
    m_rightDrag = false;
    InvalidateAll();
}

void CImageView::OnRButtonDown(QPoint point)
{
    if (m_holding || !m_document || !m_document->GetCurrentImage())
        return;
    const int tool = m_document->GetTool();
    if (tool == CImageDoc::kToolSelect) {
        const int hit = m_tracker.HitTest(point.x(), point.y());
        if (hit != 1 && m_document->GetFloating())
            return;
        if (hit == 1 && !m_document->GetFloating()) {
            m_floatingOrigin = m_tracker.Normalized().topLeft();
            LiftFloating(false);
        }
        // Outside the frame, with nothing floating, `hit` is 0 and Begin collapses the frame to a
        // point. Moves with the right button do not stretch it, so the release leaves no
        // selection.
        m_tracker.Begin(point.x(), point.y(), hit);
        m_holding = true;
        m_rightDrag = true;
    } else if (tool == CImageDoc::kToolZoom) {
        CImageBusy busy;
        m_centre = QPoint(ToImage(point.x()), ToImage(point.y()));
        m_centrePending = true;
        // A right click never zooms below 10 %.
        if (m_zoomIndex - 1 > 0)
            --m_zoomIndex;
        m_document->UpdateAllViews();
    }
}

void CImageView::OnRButtonUp(QPoint)
{
    if (!m_holding || !m_rightDrag)
        return;
    m_tracker.End(true);
    m_holding = false;
    m_rightDrag = false;
    InvalidateAll();
}

void CImageView::OnLButtonUp(QPoint)
{
    if (!m_holding || m_rightDrag || !m_document)
        return;
    m_holding = false;
    switch (m_document->GetTool()) {
    case CImageDoc::kToolSelect:
        m_tracker.End(true);
        // A floating selection is not cut to the page: it may hang over the edge, and
        // PageRaster::Draw later writes just the part that lies on the page.
        if (!m_document->GetFloating()) {
            // The frame may reach one view pixel beyond the page on each side, which
            // TrackerImageRect takes off again. For a zoomed page 100 wide, edges -1 and 101
            // shrink to 0 and 100, the whole width.
            const QRect page = QRect(QPoint(0, 0), m_pageBitmap.size()).adjusted(-1, -1, 1, 1);
            const QRect r = m_tracker.Normalized().intersected(page);
            if (r.isEmpty())
                m_tracker.Assign(0, 0, 0, 0);
            else
                m_tracker.Assign(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
            if (!r.isEmpty())
                ShowPane(kPositionPane, QStringLiteral("%1,%2").arg(ToImage(r.left())).arg(ToImage(r.top())));
        }
        break;
    case CImageDoc::kToolLine: {
        CImageBusy busy;
        // Not normalised, since ApplyToolToPage reads the line's direction from the corners. For
        // the same reason the tracker is cleared only after the drawing.
        m_tracker.End(false);
        if (m_document->TakeUndoSnapshot())
            ApplyToolToPage();
        m_tracker.Assign(0, 0, 0, 0);
        break;
    }
    case CImageDoc::kToolBrush: {
        CImageBusy busy;
        m_tracker.End(true);
        if (m_document->TakeUndoSnapshot())
            ApplyToolToPage();
        m_stroke.clear();
        m_tracker.Assign(0, 0, 0, 0);
        break;
    }
    case CImageDoc::kToolDeskew: {
        CImageBusy busy;
        // Copied first because End sorts the corners and Assign clears them; the deskew gets the
        // line as it was drawn, still in view coordinates.
        const CTrackRect line = m_tracker;
        m_tracker.End(true);
        m_tracker.Assign(0, 0, 0, 0);
        m_document->DeskewAlongLine(line.left, line.top, line.right, line.bottom);
        break;
    }
    default: m_tracker.End(true); break;
    }
    InvalidateAll();
}

void CImageView::OnMouseMoveAt(QPoint point, bool left, bool right)
{
    if (!m_document || !m_document->GetCurrentImage())
        return;
    const QPoint image(ToImage(point.x()), ToImage(point.y()));
    const int tool = m_document->GetTool();
    if (!left && !right) {
        ShowPane(kPositionPane, QStringLiteral("%1,%2").arg(image.x()).arg(image.y()));
        UpdateCursor(point);
        return;
    }
    AutoScroll(point - GetScrollOrigin());
    if (!m_holding || tool == CImageDoc::kToolZoom || tool == CImageDoc::kToolNone)
        return;
    ShowPane(kPositionPane, QStringLiteral("%1,%2").arg(image.x()).arg(image.y()));
    switch (tool) {
    case CImageDoc::kToolSelect:
        if (m_document->GetFloating()) {
            m_tracker.Track(point.x(), point.y());
            const QPoint offset = m_tracker.Normalized().topLeft() - m_floatingOrigin;
            ShowPane(kSizePane, QStringLiteral("%1x%2").arg(ToImage(offset.x())).arg(ToImage(offset.y())));
        } else if (!right) {
            m_tracker.Track(point.x(), point.y());
            const QRect r = m_tracker.Normalized();
            if (!r.isEmpty()) {
                ShowPane(kPositionPane, QStringLiteral("%1,%2").arg(ToImage(r.left())).arg(ToImage(r.top())));
                ShowPane(kSizePane, QStringLiteral("%1x%2").arg(ToImage(r.width())).arg(ToImage(r.height())));
            }
        }
        break;
    case CImageDoc::kToolBrush: {
        if (right)
            return;
        m_tracker.Track(point.x(), point.y());
        // The brush paints the zoomed page at once; the page itself takes the stroke when the button is released.
        if (m_pageBitmap.format() != QImage::Format_RGB32)
            m_pageBitmap = m_pageBitmap.convertToFormat(QImage::Format_RGB32);
        // QPainter cannot paint on an 8-bit indexed image, so the conversion above has to come
        // first.
        QPainter painter(&m_pageBitmap);
        PageRaster::Prepare(painter);
        // The pen is scaled to the zoom and rounded up: width 3 at 50 % gives 1.5 and so 2 pixels,
        // and a thin pen does not vanish at small zooms.
        painter.setPen(PageRaster::ToolPen(
            static_cast<int>(std::ceil(m_document->GetLineWidth() * GetZoomPercent() * 0.01)), m_document->GetPenColor()));
        painter.drawLine(m_tracker.left, m_tracker.top, m_tracker.right, m_tracker.bottom);
        m_tracker.left = point.x();
        m_tracker.top = point.y();
        m_stroke.push_back(image);
        break;
    }
    case CImageDoc::kToolLine:
    case CImageDoc::kToolDeskew:
        if (right)
            return;
        m_tracker.Track(point.x(), point.y());
        if (m_tracker.left != m_tracker.right || m_tracker.top != m_tracker.bottom) {
            ShowPane(kPositionPane, QStringLiteral("%1,%2").arg(ToImage(m_tracker.left)).arg(ToImage(m_tracker.top)));
            ShowPane(kSizePane, QStringLiteral("%1,%2").arg(image.x()).arg(image.y()));
        }
        break;
    default: break;
    }
    InvalidateAll();
}

void CImageView::AutoScroll(QPoint client)
{
    const QSize size = viewport()->size();
    int dx = 0;
    int dy = 0;
    // Within kAutoScrollEdge of a border, or beyond it, the view moves by that same amount. In a
    // viewport narrower than two such margins both tests can hold and cancel out.
    if (client.x() < kAutoScrollEdge)
        dx -= kAutoScrollEdge;
    if (client.x() > size.width() - kAutoScrollEdge)
        dx += kAutoScrollEdge;
    if (client.y() < kAutoScrollEdge)
        dy -= kAutoScrollEdge;
    if (client.y() > size.height() - kAutoScrollEdge)
        dy += kAutoScrollEdge;
    if (dx == 0 && dy == 0)
        return;
    const QPoint origin = GetScrollOrigin();
    ScrollToPosition(std::max(0, origin.x() + dx), std::max(0, origin.y() + dy));
}

void CImageView::UpdateCursor(QPoint view)
{
    if (!m_document)
        return;
    switch (m_document->GetTool()) {
    case CImageDoc::kToolSelect: {
        const int hit = m_tracker.HitTest(view.x(), view.y());
        // Indexed by HitTest's result: none, inside, left, right, top, bottom, then the corners
        // top left, bottom right, top right and bottom left.
        static constexpr Qt::CursorShape kShapes[] = {Qt::ArrowCursor,   Qt::SizeAllCursor, Qt::SizeHorCursor,
                                                      Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::SizeVerCursor,
                                                      Qt::SizeFDiagCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                                      Qt::SizeBDiagCursor};
        const bool floating = m_document->GetFloating() != nullptr;
        // A floating selection can only be moved, so its border shows the arrow. The clamp keeps
        // the index within the table, because HitTest returns the active mode during a drag and
        // Begin accepts modes above 9.
        viewport()->setCursor(floating && hit != 1 ? Qt::ArrowCursor : kShapes[std::clamp(hit, 0, 9)]);
        break;
    }
    case CImageDoc::kToolZoom: viewport()->setCursor(CResourceCursors::Program().Cursor(kZoomCursor)); break;
    case CImageDoc::kToolLine:
    case CImageDoc::kToolBrush:
    case CImageDoc::kToolDeskew: viewport()->setCursor(CResourceCursors::Program().Cursor(kPenCursor)); break;
    default: viewport()->unsetCursor(); break;
    }
}

// Qt events ----------------------------------------------------------------------------------------------------------

void CImageView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = ViewPoint(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(point);
}

void CImageView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint point = ViewPoint(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(point);
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(point);
}

void CImageView::mouseMoveEvent(QMouseEvent* event)
{
    CScrView::mouseMoveEvent(event);
    OnMouseMoveAt(ViewPoint(event->position().toPoint()), (event->buttons() & Qt::LeftButton) != 0,
                  (event->buttons() & Qt::RightButton) != 0);
}
