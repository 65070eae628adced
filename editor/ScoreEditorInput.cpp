// The score editor's side of the view's mouse and key input: the wheel, the pointer leaving and the open in-place
// text. The presses are in ScoreEditorInsert.cpp, the moves and releases in ScoreEditorDrag.cpp, the keys and
// characters of an in-place text in ScoreEditorText.cpp.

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

bool CScoreEditor::IsTextEditOpen() const
{
    return m_text != nullptr;
}

void CScoreEditor::CommitTextEdit()
{
    EndTextEdit(true);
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
