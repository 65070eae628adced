// The score editor's side of the view's mouse and key input: pointer tracking on moves, the end of a press, the
// pointer leaving, the band and the selection. The presses themselves are in ScoreEditorInsert.cpp; the keys of an
// in-place text are added to these entries by the editing code that owns them.

#include "editor/ScoreEditor.h"

#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "score/Part.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

// Timer of the automatic scrolling while a band is dragged beyond the view.
constexpr int kAutoScrollTimer = 2;
// Timer of the refresh after a right-button band.
constexpr int kBandRefreshTimer = 4;
// Ghost drawings skipped after a release: the views repaint under the ghost.
constexpr int kReleaseEraseSkip = 3;

} // namespace

void CScoreEditor::EndLeftDrag()
{
    EndDrag();
}

void CScoreEditor::EndRightDrag(QPoint)
{
    if (m_view)
        m_view->KillTimer(kBandRefreshTimer);
    UpdateDocumentViews();
    EndDrag();
}

void CScoreEditor::EndDrag()
{
    if (m_view)
        m_view->KillTimer(kAutoScrollTimer);
    m_dragState = 0;
    m_previewEraseSkip = kReleaseEraseSkip;
    // No transaction a press opened stays open after its release.
    while (m_transaction && m_transaction->GetDepth() > 0)
        m_transaction->End();
}

bool CScoreEditor::OnMouseMove(QPoint device, unsigned flags)
{
    if (m_text)
        return false;
    const bool pick = (flags & InputFlag::kCtrl) && !IsPreviewMode();
    ValidateIfStale();
    UpdateInsertionPreview(device);
    if (m_dragState != 0)
        return false;
    const CHitPoint point = MakeHitPoint(device);
    const bool pageChanged = SetPageFromPoint(point);
    const bool rowChanged = TrackPointer(point, false, pick);
    UpdateStemHint(device.y());
    return pageChanged || rowChanged;
}

void CScoreEditor::OnMouseWheel(QPoint device)
{
    // The view scrolled: the ghost's last drawing is gone with the repaint, so nothing is erased before the next.
    m_previewEraseSkip = 1;
    UpdateInsertionPreview(device);
}

void CScoreEditor::OnMouseLeave()
{
    ValidateIfStale();
    if (CLayoutRect* hot = GetHotElement())
        DrawElementMarker(hot, false, true);
    OnMouseMove(QPoint(-1, -1), 0);
}

bool CScoreEditor::OnKeyDown(int, unsigned)
{
    // Keys go to an open in-place text only; without one the view handles them.
    return false;
}

bool CScoreEditor::OnTextChar(char32_t, unsigned)
{
    return false;
}

bool CScoreEditor::IsTextEditOpen() const
{
    return m_text != nullptr;
}

void CScoreEditor::CommitTextEdit()
{
    if (!m_text)
        return;
    SetTextEditor(nullptr);
    if (m_view) {
        m_view->KillTimer(3);
        m_view->InvalidateAll();
    }
}

bool CScoreEditor::HasBand() const
{
    return m_band != nullptr;
}

void CScoreEditor::MarkBandFresh()
{
    if (m_band)
        m_band->SetFirstDraw();
}

void CScoreEditor::ClearSelection(bool erase)
{
    ValidateIfStale();
    if (erase && m_pendingSelection)
        m_pendingSelection->DrawHighlight(*this, false);
    m_pendingSelection.reset();
    m_selection = std::make_unique<CSelection>();
    if (m_part)
        m_part->GetSystemManager()->ClearMarks();
    SetRubberBand(nullptr);
    m_dragState = 0;
    m_previewEraseSkip = 1;
}
