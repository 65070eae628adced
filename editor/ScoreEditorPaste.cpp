// Copy, Cut and the paste clicks of the score editor: the selection made the application's fragment, the band's
// picture on the clipboard, and the fragment pasted at a barline, a vertical event or a point of a staff.

#include "editor/ScoreEditor.h"

#include "core/TypeTags.h"
#include "editor/InPlaceTextEditor.h"
#include "editor/PaletteSet.h"
#include "notation/BarlineChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PasteContext.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

CPasteContext* s_pasteContext = nullptr;

// The copied fragment of what the score has copy-selected. Only a selection inside one part makes a fragment;
// otherwise the fragment copied before stays.
void PrepareFragmentOfSelection(CScore& score)
{
    if (s_pasteContext && score.CountCopySelectedParts() == 1) {
        if (const CPart* part = score.FindFirstCopySelectedPart())
            s_pasteContext->PrepareFragment(*part, true, true);
    }
}

CChunk* ChunkOfRect(const CLayoutRect* rect)
{
    return rect ? dynamic_cast<CChunk*>(rect->chunk) : nullptr;
}

} // namespace

void CScoreEditor::SetPasteContext(CPasteContext* context)
{
    s_pasteContext = context;
}

CPasteContext* CScoreEditor::GetPasteContext()
{
    return s_pasteContext;
}

void CScoreEditor::CopySelection()
{
    // While a text is typed, Copy takes its selected text.
    if (m_text) {
        if (CInPlaceTextEditor* text = GetInPlaceText())
            text->CopySelection();
        return;
    }
    ValidateIfStale();
    if (!m_score || !HasSelection())
        return;
    m_selection->FilterByTool(m_palettes);
    PrepareFragmentOfSelection(*m_score);
    const QRect bounds = m_selection->GetBounds();
    if (!bounds.isNull())
        CopyRegionAsPicture(bounds);
    ClearSelection(true);
}

void CScoreEditor::CutSelection()
{
    // While a text is typed, Cut takes its selected text out of it (nothing without a text selection).
    if (m_text) {
        CInPlaceTextEditor* text = GetInPlaceText();
        if (text && text->HasSelection()) {
            text->CopySelection();
            text->DeleteSelection();
            InvalidateView();
        }
        return;
    }
    ValidateIfStale();
    // Nothing selected: nothing is cut.
    if (!m_score || !HasSelection())
        return;
    m_selection->FilterByTool(m_palettes);
    PrepareFragmentOfSelection(*m_score);
    DeleteSelected();
    m_score->Repaginate();
    ValidateIfStale();
}

void CScoreEditor::PasteOnElement(CLayoutRect* element, bool replace)
{
    ValidateIfStale();
    CChunk* chunk = ChunkOfRect(element);
    if (!s_pasteContext || IsPreviewMode() || !m_part || !chunk)
        return;
    if (chunk->GetTag() == MakeTag("brln")) {
        const auto* barline = static_cast<const CBarlineChunk*>(chunk);
        int index = -1;
        if (const CSystem* right = barline->GetRightColumn())
            index = right->GetIndex();
        else if (const CSystem* left = barline->GetLeftColumn())
            index = left->GetIndex() + 1;
        if (index >= 0)
            s_pasteContext->Paste(*m_part->GetSystemManager(), index, Transaction(), replace);
    } else if (chunk->GetTag() == MakeTag("vert")) {
        const auto* event = static_cast<const CMeasureChunk*>(chunk);
        if (CMeasure* measure = event->GetMeasure())
            s_pasteContext->PasteAt(*measure, event->GetPosition(), Transaction(), replace);
    } else {
        return;
    }
    ForgetHotElement();
    RepaginateCurrentPart();
    RepaginateCurrentPart();
}

void CScoreEditor::PasteAtPoint(const CHitPoint& point, bool replace)
{
    ValidateIfStale();
    if (!s_pasteContext || IsPreviewMode())
        return;
    std::int32_t position = 0;
    CMeasure* measure = MeasureAtX(point.x, false, position);
    if (!measure)
        return;
    s_pasteContext->PasteAt(*measure, position, Transaction(), replace);
    ForgetHotElement();
    RepaginateCurrentPart();
    RepaginateCurrentPart();
}
