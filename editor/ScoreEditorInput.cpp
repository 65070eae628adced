// The score editor's side of the view's mouse and key input: the wheel, the pointer leaving, the keys and the open
// in-place text. The presses are in ScoreEditorInsert.cpp, the moves and releases in ScoreEditorDrag.cpp; the keys
// of an in-place text are added to these entries by the editing code that owns them.

#include "editor/ScoreEditor.h"

#include "editor/PaletteSet.h"
#include "editor/SelectionRect.h"
#include "score/Part.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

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
