// The score editor as a whole: construction, modes and switches, the controller display, the zoom and the
// pictures of the scanned pages, the element marker, the rubber band and the timers.

#include "editor/ScoreEditor.h"

#include <algorithm>

#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "score/PagePictures.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/SettingsOwners.h"
#include "undo/OperationTransaction.h"

// Uses the program-wide palette set; the other constructor does the work.
CScoreEditor::CScoreEditor(CScore* score, COperationTransaction* transaction, IScoreEditorView* view)
    : CScoreEditor(score, transaction, view, CPaletteSet::Global())
{
}

// Members are initialised in the order the class declares them, not the order listed here;
// m_preview takes the painter's address, so m_painter must stay declared before it. A null score
// is accepted and leaves the id counter null.
CScoreEditor::CScoreEditor(CScore* score, COperationTransaction* transaction, IScoreEditorView* view,
                           CPaletteSet& palettes)
    : m_score(score), m_transaction(transaction), m_view(view), m_palettes(palettes),
      m_painter(score ? &score->GetTextStyles() : nullptr), m_selection(std::make_unique<CSelection>()),
      m_preview(&m_painter)
{
    if (m_score) {
        m_painter.SetTextStyles(m_score->GetDocumentSettings());
        m_idCounter = &m_score->GetIdCounter();
    }
    m_preview.Init();
}

CScoreEditor::~CScoreEditor()
{
    ClearPageCache();
}

COperationTransaction& CScoreEditor::Transaction()
{
    if (m_transaction)
        return *m_transaction;
    // Made on first need and then kept, so later edits without a given transaction share the same
    // object.
    if (!m_ownTransaction)
        m_ownTransaction = std::make_unique<COperationTransaction>(nullptr, nullptr, m_idCounter);
    return *m_ownTransaction;
}

std::uint32_t CScoreEditor::NewObjectId()
{
    // fetch_add returns the old value, so a counter at 41 becomes 42 and 42 is returned. Without a
    // score the answer is 0.
    return m_idCounter ? m_idCounter->fetch_add(1) + 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Modes and switches

bool CScoreEditor::IsPreviewMode() const
{
    return m_view && m_view->IsFullPagePreview();
}

bool CScoreEditor::IsNudgeMode() const
{
    return (m_palettes.GetMode() & EditMode::kNudge) != 0;
}

bool CScoreEditor::IsHiddenSymbolsMode() const
{
    return (m_palettes.GetMode() & EditMode::kHiddenSymbols) != 0;
}

bool CScoreEditor::IsPropertiesMode() const
{
    return (m_palettes.GetMode() & EditMode::kProperties) != 0;
}

std::uint32_t CScoreEditor::GetToolWord() const
{
    return m_palettes.GetMode();
}

void CScoreEditor::SetControllerDisplay(int style)
{
    // Replaces the style and keeps the controller shown: 0x13 with style 2 becomes 0x12.
    m_controllerDisplay = static_cast<std::uint8_t>((m_controllerDisplay & 0xF0) | (style & 0x0F));
    if (style == kFilledView || style == kLineView) {
        // The tools must be remembered before they are deselected, or the other branch would have
        // nothing to restore.
        m_palettes.RememberSelectedTool();
        m_palettes.ModifyModeFlags(EditMode::kExclusive, 0);
        m_palettes.DeselectTools(true);
    } else {
        m_palettes.RestoreToolSelection();
    }
    if (m_view)
        m_view->RefreshCursor();
}

// ---------------------------------------------------------------------------------------------------------------
// Zoom and the pictures of the scanned pages

void CScoreEditor::SetZoom(double percent)
{
    m_painter.SetZoom(percent);
    m_layoutStamp = 0;
    RebuildPageCache();
}

// The scanned pages belong to the first of exactly two panes; a single pane never counts.
bool CScoreEditor::IsImagePane() const
{
    return m_view && m_view->GetPaneCount() == 2 && m_view->GetPaneIndex() == 0;
}

void CScoreEditor::ClearPageCache()
{
    for (auto& record : m_pageCache)
        record.clear();
    m_pageCache.clear();
}

// Leaves the cache empty outside the image pane. Otherwise the outer index is the part and the
// inner one the page, so parts of 3 and 1 pages give rows of 3 and 1 null images for DrawPageCache
// to have filled.
void CScoreEditor::RebuildPageCache()
{
    ClearPageCache();
    if (!IsImagePane() || !m_score)
        return;
    for (int p = 0; p < m_score->GetPartCount(); ++p)
        m_pageCache.emplace_back(static_cast<std::size_t>(m_score->GetPart(p)->GetPageCount()));
}

void CScoreEditor::DrawPageCache(IPaintDevice* device, const QRect& clip)
{
    if (!m_score)
        return;
    ValidateIfStale();
    m_painter.BeginPaint(device, false);
    // The cache can have fewer rows than the score has parts, for instance none outside the image
    // pane, so the smaller count bounds the index.
    const int parts = std::min(m_score->GetPartCount(), static_cast<int>(m_pageCache.size()));
    for (int p = 0; p < parts; ++p)
        DrawPartPagePictures(*m_score->GetPart(p), m_painter, clip, m_pageCache[static_cast<std::size_t>(p)]);
    m_painter.EndPaint();
}

// ---------------------------------------------------------------------------------------------------------------
// Element marker and selection marker

void CScoreEditor::DrawElementMarker(CLayoutRect* rect, bool select, bool respect)
{
    if (!rect)
        return;
    if (!AppProperties().GetOptionBool(kShowActiveStaffOption))
        respect = false;
    if (select) {
        rect->SetMarked();
        m_marked.Set(rect);
        // The row remembered is the editor's current one, not one looked up from the rectangle, so
        // the position should be set before marking.
        m_markerRow = respect ? m_staff : nullptr;
    } else {
        rect->ClearMarked();
        // Unmarking some other rectangle must not drop the element currently shown as marked.
        if (m_marked.Get() == rect) {
            m_marked.Clear();
            m_markerRow = nullptr;
        }
    }
    if (m_view)
        m_view->UpdateOverlay();
}

void CScoreEditor::DrawMeasureMarker(CMeasure&, bool)
{
    // The measure's whole-selected mark is drawn with its staff; the view repaints it.
    if (m_view)
        m_view->InvalidateAll();
}

void CScoreEditor::DrawSelectionMarker(CSelection& selection, bool show)
{
    selection.DrawHighlight(*this, show);
}

void CScoreEditor::RedrawHotElement()
{
    if (CLayoutRect* hot = GetHotElement())
        DrawElementMarker(hot, true, true);
}

void CScoreEditor::EraseHotMarker()
{
    // The mark is removed while m_hot still leads to the rectangle. If its record has been freed,
    // Get answers null and the reference is just cleared.
    if (CLayoutRect* hot = m_hot.Get())
        DrawElementMarker(hot, false, true);
    m_hot.Clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Rubber band

void CScoreEditor::SetRubberBand(std::unique_ptr<CSelectionRect> band)
{
    m_band = std::move(band);
    // A new band counts as not shown until SetBandStyle is called.
    m_bandShown = false;
    if (m_view)
        m_view->UpdateOverlay();
}

void CScoreEditor::SetBandStyle(int style)
{
    m_bandStyle = style;
    m_bandShown = true;
}

void CScoreEditor::DrawBand()
{
    if (!m_band || !m_view)
        return;
    // The client rectangle is shifted by the scroll origin because the band is kept in canvas
    // pixels.
    const QPoint origin = m_view->GetScrollOrigin();
    m_band->GetDragRects(m_view->GetClientRect().translated(origin), origin);
    m_view->UpdateOverlay();
}

void CScoreEditor::RedrawBand()
{
    if (m_band)
        m_band->SetFirstDraw();
    DrawBand();
}

// The point is a copy, so pulling it inside the visible rectangle leaves the caller's point alone;
// OnTimer depends on this to keep scrolling.
void CScoreEditor::DragBandTo(CHitPoint point, int extra, const QRect& visible)
{
    (void)extra;
    const int left = visible.x();
    const int top = visible.y();
    const int right = visible.x() + visible.width();
    const int bottom = visible.y() + visible.height();
    // With visible x 100 and width 200, x is held to 101 to 298, so 350 becomes 298. The outer max
    // wins when the rectangle is too narrow for both bounds.
    const int x = std::max(left + 1, std::min(point.zoomedX, right - 2));
    const int y = std::max(top + 1, std::min(point.zoomedY, bottom - 2));
    OffsetHitPoint(point, x - point.zoomedX, y - point.zoomedY, m_painter.GetZoom());
    if (!m_band)
        return;
    m_band->MoveTo(point.zoomedX, point.zoomedY, point.x, point.y);
    DrawBand();
}

// ---------------------------------------------------------------------------------------------------------------
// Timers

void CScoreEditor::OnTimer(int id)
{
    switch (id) {
    // Scrolls while a drag is held outside the window. The stored drag point is in canvas pixels,
    // so the scroll origin is subtracted to compare it with the client area. At 40 pixels past the
    // right edge dx is 20, or 10 when only 10 remain to the limit; one pixel outside halves to 0
    // and does not scroll.
    case 2: {
        if (!m_view)
            return;
        const QRect client = m_view->GetClientRect();
        const QPoint origin = m_view->GetScrollOrigin();
        const QPoint limit = m_view->GetScrollLimit();
        const int px = m_dragStart.zoomedX - origin.x();
        const int py = m_dragStart.zoomedY - origin.y();
        const int right = client.x() + client.width();
        const int bottom = client.y() + client.height();
        // Half the distance the pointer is outside, never past the scroll limits.
        int dx = 0;
        int dy = 0;
        if (px < client.x() && origin.x() > 0)
            dx = std::max((px - client.x()) / 2, -origin.x());
        else if (px > right && origin.x() < limit.x())
            dx = std::min((px - right) / 2, limit.x() - origin.x());
        if (py < client.y() && origin.y() > 0)
            dy = std::max((py - client.y()) / 2, -origin.y());
        else if (py > bottom && origin.y() < limit.y())
            dy = std::min((py - bottom) / 2, limit.y() - origin.y());
        if (dx == 0 && dy == 0)
            return;
        m_view->ScrollToOrigin(origin + QPoint(dx, dy));
        // The distance really scrolled is measured, since the view may move less than asked.
        const QPoint moved = m_view->GetScrollOrigin() - origin;
        if (moved.isNull())
            return;
        // Moving the drag point along with the canvas keeps it at the same place in the window,
        // still outside, so the next tick scrolls on.
        OffsetHitPoint(m_dragStart, moved.x(), moved.y(), m_painter.GetZoom());
        m_view->SetScrolledDuringDrag();
        m_view->UpdateNow();
        // The scroll origin is read again so that the band is held inside the newly visible area.
        DragBandTo(m_dragStart, m_dragExtra, client.translated(m_view->GetScrollOrigin()));
        return;
    }
    case 3:
        if (m_text) {
            m_text->ToggleCaret();
            if (m_view)
                m_view->UpdateOverlay();
        }
        return;
    case 4:
        UpdateDocumentViews();
        // The timer stops itself after one update, so a burst of changes has to start it again.
        if (m_view)
            m_view->KillTimer(4);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Text editors, view updates and points

void CScoreEditor::SetTextEditor(std::unique_ptr<IInPlaceText> text)
{
    m_text = std::move(text);
    // A new text keeps the kind already set; closing the text resets it to 0.
    m_textKind = m_text ? m_textKind : 0;
}

// The text kind is left as it is, so it still fits when the text comes back. Parking again with
// another open text destroys the one parked before.
void CScoreEditor::ParkTextEditor()
{
    if (m_text)
        m_parkedText = std::move(m_text);
}

void CScoreEditor::UnparkTextEditor()
{
    // A text opened in the meantime wins, and the parked one stays parked.
    if (m_parkedText && !m_text)
        m_text = std::move(m_parkedText);
}

void CScoreEditor::InvalidateView()
{
    if (!m_view)
        return;
    m_view->UpdateScrollSizes();
    m_view->InvalidateAll();
}

void CScoreEditor::UpdateDocumentViews()
{
    if (m_view)
        m_view->UpdateDocumentViews();
}

CHitPoint CScoreEditor::MakeHitPoint(QPoint device) const
{
    CHitPoint point;
    point.zoomedX = device.x();
    point.zoomedY = device.y();
    // A zero offset moves nothing and serves to compute the page point from the zoomed one.
    OffsetHitPoint(point, 0, 0, m_painter.GetZoom());
    return point;
}

void CScoreEditor::OffsetHitPoint(CHitPoint& point, int dx, int dy, double zoom)
{
    point.zoomedX += dx;
    point.zoomedY += dy;
    // A zoom of zero or less cannot be divided by, so the page point keeps its former value though
    // the pixels have moved.
    if (zoom <= 0)
        return;
    // The zoom is a percentage: pixel 300 at zoom 150 is page unit 200. The cast cuts fractions
    // towards zero.
    point.x = static_cast<std::int32_t>(point.zoomedX / zoom * 100);
    point.y = static_cast<std::int32_t>(point.zoomedY / zoom * 100);
}
