/*
 * Turns a press hook of the band, drag and paste modes into one call on the editor and tells the
 * caller through the result whether it was served. A hook without a case here goes to the next
 * hooks, and the answer is false when there are none.
 */
#include "editor/ScoreEditorModeHooks.h"

#include "core/TypeTags.h"
#include "editor/ScoreEditor.h"
#include "score/Chunk.h"

bool CScoreEditorModeHooks::Run(CScoreEditor& editor, const TEditorHookCall& call)
{
    switch (call.hook) {
    case EEditorHook::kSelectBand:
        editor.BeginBand(call.point, call.left ? CScoreEditor::kSelectBandDrag : CScoreEditor::kSystemBandDrag);
        return true;
    case EEditorHook::kVelocityDrag:
        editor.BeginVelocityDrag(call.point);
        return true;
    case EEditorHook::kTempoDrag:
        editor.BeginTempoDrag(call.point);
        return true;
    case EEditorHook::kNudgeDrag:
        editor.BeginHandleDrag(call.point);
        return true;
    case EEditorHook::kZoomBand:
        editor.BeginBand(call.point, call.left ? CScoreEditor::kZoomBandDrag : CScoreEditor::kZoomOutDrag);
        return true;
    case EEditorHook::kSpanningMark:
        editor.BeginBand(call.point, CScoreEditor::kSpanningBandDrag);
        // The marks are made at the release; what else the press starts is the next hooks'.
        if (m_next)
            m_next->Run(editor, call);
        // The next hooks' result is dropped, since the band has begun and the press is served
        // either way.
        return true;
    case EEditorHook::kSpanningMarkRelease:
        return editor.InsertMarksOverSelection(call.hidden);
    case EEditorHook::kPaste: {
        const bool replace = call.value == 1;
        // Without a hot element, or with a chunk of another tag, the paste falls back to the press
        // point.
        const auto* chunk = call.hot ? dynamic_cast<const CChunk*>(call.hot->chunk) : nullptr;
        if (chunk && (chunk->GetTag() == MakeTag("brln") || chunk->GetTag() == MakeTag("vert")))
            editor.PasteOnElement(call.hot, replace);
        else
            editor.PasteAtPoint(call.point, replace);
        return true;
    }
    default:
        return m_next && m_next->Run(editor, call);
    }
}
