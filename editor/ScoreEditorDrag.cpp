// Between a press and its release: the moves of a drag by the drag state the press set (the rubber bands that
// select, zoom or mark, with the automatic scrolling beyond the view), and the two releases, which commit the band
// and always leave no transaction open. The band's press and the selection built from it are here too.

#include "editor/ScoreEditor.h"

#include "editor/ClickTools.h"
#include "editor/InPlaceTextEditor.h"
#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Part.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

// Timer of the automatic scrolling while a band is dragged beyond the view, and its interval.
constexpr int kAutoScrollTimer = 2;
// Timer of the refresh of a right-button band, and its interval.
constexpr int kBandRefreshTimer = 4;
constexpr int kBandRefreshMs = 50;
// Ghost drawings skipped after a release: the views repaint under the ghost.
constexpr int kReleaseEraseSkip = 3;
// A right click in zoom mode zooms out by the square root of 2.
constexpr double kZoomOutFactor = 0.7071067811865475;
// "Edit object's shape and position": the step of a handle drag.
constexpr std::int32_t kShapeAndPositionStep = 44090;

bool IsTempoLineTool(int tool)
{
    return tool == ClickTool::kRitenuto || tool == ClickTool::kAccelerando || tool == ClickTool::kDecel;
}

} // namespace

void CScoreEditor::BeginBand(const CHitPoint& point, int state)
{
    // A new band replaces the selection of the band before.
    if (state == kSelectBandDrag || state == kSystemBandDrag || state == kSpanningBandDrag)
        ClearSelection(true);
    auto band = std::make_unique<CSelectionRect>();
    band->Init(point.zoomedX, point.zoomedY, point.x, point.y);
    SetRubberBand(std::move(band));
    SetBandStyle(state == kZoomBandDrag || state == kZoomOutDrag ? 1 : 0);
    m_dragState = state;
    SetDragStart(point, 0);
}

bool CScoreEditor::BeginHandleDrag(const CHitPoint& point)
{
    if (!m_staff)
        return false;
    CEditHandle* handle = m_staff->HitTestHandle(point);
    // The element under the pointer loses its mark: the handle, not the element, is what moves now.
    EraseHotMarker();
    if (!handle)
        return false;
    m_dragHandle = handle->GetKey();
    SetDragStart(point, 0);
    m_dragState = kHandleDrag;
    handle->MarkSpanningObject();
    Transaction().Begin(kShapeAndPositionStep);
    UpdateDocumentViews();
    return true;
}

bool CScoreEditor::MoveDraggedHandle(const CHitPoint& point)
{
    CEditHandle* handle = m_staff ? m_staff->FindHandleByKey(m_dragHandle) : nullptr;
    if (!handle)
        return false;
    // The pointer's height as a place of the handle's own staff, with the handle's staff flags as the preference.
    m_painter.SelectStaff(m_staff);
    const std::int32_t position = m_painter.YToStaffPosition(point.zoomedY, false, handle->y);
    // Handles keep x relative to their row's origin, and so do the rows' measure look-ups.
    handle->DragTo(point.x - m_staff->GetOriginX(), position, &Transaction());
    if (m_system) {
        m_system->UpdateStaffGeometry(m_painter);
        m_system->Relayout(false);
    }
    // A move that gave the element another identity (or took it off this row) ends the drag at once.
    if (m_staff->FindHandleByKey(m_dragHandle))
        return true;
    EndLeftDrag();
    return false;
}

bool CScoreEditor::OnMouseMove(QPoint device, unsigned flags)
{
    if (m_text) {
        // The open text takes the move: with the left button held its selection follows the pointer.
        if (CInPlaceTextEditor* text = GetInPlaceText(); text && (flags & InputFlag::kLeftButton)) {
            text->TrackMouse(device, flags);
            if (m_view)
                m_view->UpdateOverlay();
        }
        return false;
    }
    const bool pick = (flags & InputFlag::kCtrl) && !IsPreviewMode();
    ValidateIfStale();
    UpdateInsertionPreview(device);
    const CHitPoint point = MakeHitPoint(device);
    if (m_dragState == kNoDrag) {
        const bool pageChanged = SetPageFromPoint(point);
        const bool rowChanged = TrackPointer(point, false, pick);
        UpdateStemHint(device.y());
        return pageChanged || rowChanged;
    }
    if (m_dragState == kHandleDrag)
        return MoveDraggedHandle(point);
    if (m_dragState == kVelocityDrag)
        return MoveVelocityDrag(point);
    if (m_dragState == kTempoDrag)
        return MoveTempoDrag(point);
    const bool band = m_dragState == kSelectBandDrag || m_dragState == kSystemBandDrag ||
                      m_dragState == kSpanningBandDrag;
    if (!band && m_dragState != kZoomBandDrag)
        return false;
    const QRect client = m_view ? m_view->GetClientRect() : QRect();
    const QPoint origin = m_view ? m_view->GetScrollOrigin() : QPoint();
    if (m_view) {
        // Beyond the view the view scrolls towards the pointer until it comes back.
        const QPoint inView = device - origin;
        const bool outside = inView.x() < client.left() || inView.x() > client.right() ||
                             inView.y() < client.top() + 1 || inView.y() > client.bottom() - 2;
        if (outside)
            m_view->SetTimer(kAutoScrollTimer, 0);
        else
            m_view->KillTimer(kAutoScrollTimer);
    }
    // The band follows the pointer first, so the selection is that of the band as it now stands.
    DragBandTo(point, 0, client.translated(origin));
    SetDragStart(point, 0);
    if (!band || !m_band)
        return false;
    auto next = std::make_unique<CSelection>();
    next->SetRect(m_band.get());
    const std::uint32_t mode = m_palettes.GetMode() & EditMode::kExclusive;
    const int tool = m_palettes.GetSelectedTool();
    if (m_dragState == kSpanningBandDrag && IsTempoLineTool(tool)) {
        CollectInStaff(*next, mode, tool);
    } else if (m_dragState == kSystemBandDrag) {
        CollectInRect(*next);
        if (m_view)
            m_view->SetTimer(kBandRefreshTimer, kBandRefreshMs);
    } else {
        CollectOnPages(*next, mode, tool, pick);
    }
    if (m_pendingSelection) {
        // What the band no longer holds loses its highlight.
        std::unique_ptr<CSelection> gone = m_pendingSelection->Clone(*next);
        gone->DrawHighlight(*this, false);
    }
    next->DrawHighlight(*this, true);
    m_pendingSelection = std::move(next);
    return false;
}

void CScoreEditor::EndLeftDrag()
{
    ValidateIfStale();
    const int state = m_dragState;
    if (state == kSelectBandDrag || state == kSpanningBandDrag) {
        if (CSelection* selection = CommitSelection(true, false))
            selection->SetKind(1);
    }
    if (state == kSelectBandDrag) {
        if (m_selection)
            m_selection->MarkSelected();
        ValidateIfStale();
        SetRubberBand(nullptr);
        m_previewEraseSkip = 1;
        if (m_part)
            m_part->GetSystemManager()->ClearMarks();
    } else if (state == kSpanningBandDrag) {
        // The spanning-mark tools make their marks over the selection (a pedal line under the band itself), which
        // is why the band goes only afterwards; the selection goes with it when a mark was made.
        const bool made = (m_palettes.GetMode() & EditMode::kInsert) &&
                          RunHook(EEditorHook::kSpanningMarkRelease, m_dragStart, m_palettes.GetSelectedTool());
        SetRubberBand(nullptr);
        if (made)
            ClearSelection(true);
    } else if (state == kZoomBandDrag) {
        if (m_band && m_view)
            m_view->ZoomToRect(*m_band, 0);
        ValidateIfStale();
        SetRubberBand(nullptr);
        m_previewEraseSkip = 1;
    } else if (state == kHandleDrag && m_transaction && m_transaction->GetDepth() > 0) {
        // The moved element's line is laid out again and its columns keep their widths in the same step.
        RepaginateCurrentPart();
        if (m_system)
            m_system->RecordResize(Transaction());
        RefreshVerticalEvents();
        if (m_part)
            m_part->GetSystemManager()->ClearMarks();
        m_transaction->End();
        ValidateIfStale();
    }
    EndDrag();
}

void CScoreEditor::EndRightDrag(QPoint device)
{
    ValidateIfStale();
    const int state = m_dragState;
    if (state == kZoomOutDrag && m_view) {
        const double zoom = m_painter.GetZoom();
        m_view->ZoomAround(device.x() / zoom * 100, device.y() / zoom * 100, kZoomOutFactor);
    }
    if ((state == kSelectBandDrag || state == kSystemBandDrag) && m_band) {
        if (!m_selection)
            m_selection = std::make_unique<CSelection>();
        m_selection->SetKind(2);
        m_selection->ClearObjects();
        m_selection->SetRect(m_band.get());
        // The committed selection is the pending one of the band: it is of the right button.
        if (CSelection* selection = CommitSelection(false, true)) {
            selection->SetKind(2);
            selection->MarkSelected();
        }
        ValidateIfStale();
        SetRubberBand(nullptr);
        m_previewEraseSkip = 1;
        if (m_part)
            m_part->GetSystemManager()->ClearMarks();
    }
    if (m_view)
        m_view->KillTimer(kBandRefreshTimer);
    UpdateDocumentViews();
    EndDrag();
}

void CScoreEditor::EndDrag()
{
    if (m_view)
        m_view->KillTimer(kAutoScrollTimer);
    // A zoom band or a zoom-out click leaves no band behind.
    if (m_dragState == kZoomBandDrag || m_dragState == kZoomOutDrag)
        SetRubberBand(nullptr);
    m_dragState = kNoDrag;
    m_previewEraseSkip = kReleaseEraseSkip;
    // No transaction a press opened stays open after its release.
    while (m_transaction && m_transaction->GetDepth() > 0)
        m_transaction->End();
}
