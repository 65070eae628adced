// How the score view paints itself (the notation, or the page images in the image pane, the rulers and the
// overlays) and how it scrolls and zooms with its splitter peer.

#include <algorithm>

#include <QPainter>

#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "platform/Strings.h"
#include "render/QPainterDevice.h"
#include "score/Score.h"
#include "shell/MultiExtDocTemplate.h"
#include "shell/ChildFrame.h"
#include "shell/EMFFrame.h"
#include "midi/Midi.h"
#include "shell/Parlivento4Doc.h"

namespace {

// Paints the view and keeps the two panes of a split frame at the same place and zoom. Drawing and
// hit positions use canvas coordinates, which differ from client coordinates by the ruler margins
// and the scroll origin. A zoom set through SetZoom passes through OnZoomChanged, which brings the
// editor, the other views and the scroll range up to date. Scrolling and zooming at a point are
// repeated on the peer with its own forwarding switched off.
constexpr unsigned kPleaseWaitText = 63056; // "Please Wait..."

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Painting

void CParlivento4View::OnDraw(QPainter& painter, const QRect& clip)
{
    const QColor background = ToQColor(MakeColorRef(204, 204, 204));
    // The canvas rectangle: the client area at the scroll origin.
    const QRect canvas(GetScrollOrigin(), viewport()->size());
    painter.fillRect(clip, background);
    CParlivento4Doc* document = LiveDocument();
    if (!m_editor || !document)
        return;
    // While a job changes the score the editor is not asked to draw. Only the waiting text
    // appears, in the visible corner whatever the scroll position, and a timer is started.
    if (document->IsBusy()) {
        painter.setPen(Qt::black);
        const QFontMetrics metrics(painter.font());
        // drawText takes the baseline, so the ascent is added to keep the letters below the top
        // edge.
        painter.drawText(canvas.topLeft() + QPoint(0, metrics.ascent()),
                         QString::fromStdString(platform::LoadString(kPleaseWaitText)));
        SetTimer(kBusyTimer, kBusyMs);
        return;
    }
    CQPainterDevice device(painter);
    if (IsImagePane())
        m_editor->DrawPageCache(&device, clip);
    else
        m_editor->Draw(&device, clip);
    // A one-shot flag: the first paint that gets this far clears it and leaves out the overlay. A
    // paint during a busy job returns earlier and keeps it set.
    if (m_skipOverlaysOnce) {
        m_skipOverlaysOnce = 0;
        return;
    }
    if (!IsImagePane())
        m_editor->DrawOverlay(&device);
}

void CParlivento4View::PaintMargins(QPainter& painter)
{
    CParlivento4Doc* document = m_document;
    if (document && document->IsBusy())
        return;
    // The markers follow the current line, wherever the position moved since the last repaint.
    RefreshRulerMarkers();
    painter.save();
    m_hRuler.Paint(painter);
    m_vRuler.Paint(painter);
    painter.restore();
}

QRect CParlivento4View::GetClientRect() const
{
    // The viewport lies inside the rulers, so their margins are added back: a viewport of 800 x
    // 600 with margins of 20 gives 820 x 620.
    return QRect(QPoint(0, 0), viewport()->size() + QSize(LeftMargin(), TopMargin()));
}

QPoint CParlivento4View::GetScrollLimit() const
{
    return QPoint(CScrView::GetScrollLimit(ScrollZoom::kHorizontal), CScrView::GetScrollLimit(ScrollZoom::kVertical));
}

QPoint CParlivento4View::ToCanvas(QPoint client) const
{
    // With margins of 20 and a scroll origin of (100, 300), the client point (50, 60) becomes the
    // canvas point (130, 340).
    return client - QPoint(LeftMargin(), TopMargin()) + GetScrollOrigin();
}

QRect CParlivento4View::FirstLineScreenRect()
{
    QRect canvas;
    // A view just shown takes its zoom and makes its editor a moment later; asked before, it does so now.
    if (!m_initialised && isVisible())
        OnInitialUpdate();
    if (!m_initialised || !PrepareEditor() || !m_editor->FirstLineCanvasRect(canvas))
        return QRect();
    // The reverse of ToCanvas, then cut to what the widget shows. A line scrolled wholly out of
    // view yields a null rectangle.
    const QRect client = canvas.translated(QPoint(LeftMargin(), TopMargin()) - GetScrollOrigin());
    const QRect shown = client.intersected(rect());
    return shown.isEmpty() ? QRect() : QRect(mapToGlobal(shown.topLeft()), shown.size());
}

void CParlivento4View::InvalidateAll()
{
    viewport()->update();
    UpdateMargins();
}

void CParlivento4View::UpdateNow()
{
    // repaint() paints before it returns, whereas the update() used by InvalidateAll only queues a
    // paint.
    viewport()->repaint();
}

void CParlivento4View::UpdateOverlay()
{
    UpdateBand();
    viewport()->update();
}

void CParlivento4View::UpdateScrollSizes()
{
    SetScrollSizesFromEditor();
}

bool CParlivento4View::IsPlaying() const
{
    // A twin not built yet plays nothing; asking must not build it.
    const CMidi* midi = m_document ? m_document->GetBuiltMidi() : nullptr;
    return midi && midi->IsPlaying();
}

bool CParlivento4View::IsRecording() const
{
    // As in IsPlaying, only a twin that already exists is asked.
    const CMidi* midi = m_document ? m_document->GetBuiltMidi() : nullptr;
    return midi && midi->IsRecording();
}

CScoreEditor* CParlivento4View::OpenViewForTarget()
{
    CParlivento4Doc* document = LiveDocument();
    CChildFrame* own = nullptr;
    // The frame may be several parents up, with the splitter between, so the walk goes on until a
    // child frame is found or the parents run out.
    for (QWidget* up = parentWidget(); up && !own; up = up->parentWidget())
        own = dynamic_cast<CChildFrame*>(up);
    if (!document || !own || !own->GetTemplate())
        return nullptr;
    auto* frame = dynamic_cast<CEMFFrame*>(own->GetTemplate()->CreateNewFrame(*document));
    if (!frame)
        return nullptr;
    auto* view = dynamic_cast<CParlivento4View*>(frame->GetSplitter().GetView(0));
    if (!view)
        return nullptr;
    // The initial update is run at once because the caller needs the editor now; it can still be
    // null, and so can the result of each earlier exit.
    view->OnInitialUpdate();
    return view->GetEditor();
}

// ---------------------------------------------------------------------------------------------------------------
// Scrolling and zoom

QSizeF CParlivento4View::GetPageSize()
{
    if (!m_editor)
        return QSizeF(0, 0);
    return QSizeF(m_editor->GetCurrentPageSize());
}

QPointF CParlivento4View::GetPageOrigin(bool pixels)
{
    if (!m_editor)
        return QPointF(0, 0);
    return QPointF(m_editor->GetCurrentPageOrigin(pixels));
}

void CParlivento4View::SetZoom(double factor)
{
    CScrollZoomView::SetZoom(factor);
    OnZoomChanged();
}

void CParlivento4View::OnZoomChanged()
{
    // Every change of the zoom (commands, wheel, band, SetZoom) ends here before the view scrolls to its target.
    if (m_editor && GetZoom() > 0.0)
        m_editor->SetZoom(GetZoom());
    if (m_document)
        UpdateAllViews(m_document, nullptr, kHintGeneral);
    // The scroll range comes from the editor, so it is set after the editor has taken the new
    // zoom.
    SetScrollSizesFromEditor();
    InvalidateAll();
}

void CParlivento4View::ZoomAt(double factor, double x, double y, int mode, bool sync)
{
    CScrollZoomView::ZoomAt(factor, x, y, mode);
    // The peer is called with sync false; otherwise the two panes would call each other without
    // end.
    if (sync && m_paneCount == 2)
        if (CParlivento4View* peer = GetSplitterPeer())
            peer->ZoomAt(factor, x, y, mode, false);
}

void CParlivento4View::ScrollToPoint(int x, int y, int mode, bool sync)
{
    CScrollZoomView::ScrollToPoint(x, y, mode);
    if (sync && m_paneCount == 2)
        if (CParlivento4View* peer = GetSplitterPeer())
            peer->ScrollToPoint(x, y, mode, false);
}

void CParlivento4View::ScrollToOrigin(QPoint origin)
{
    ScrollToPosition(origin.x(), origin.y());
    // The peer's plain ScrollToPosition is used, not ScrollToOrigin, so the scroll does not bounce
    // back here.
    if (m_paneCount == 2)
        if (CParlivento4View* peer = GetSplitterPeer())
            peer->ScrollToPosition(origin.x(), origin.y());
}

QPoint CParlivento4View::ScrollPositionPixels() const
{
    return GetScrollOrigin();
}
