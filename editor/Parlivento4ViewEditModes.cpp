// The score view's edit-mode commands (Insert, Delete by Group and its key, Properties, Hand, Esc, and the keys of
// the Dot, Multiple Tie, beam and Cluster tools) and Undo and Redo: each changes the palette set's mode word or the
// document's undo stack, refreshes the tool cursor and updates the document's views.

#include "editor/Parlivento4View.h"

#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationStack.h"

namespace {

constexpr unsigned kInsertCommand = 32834;
constexpr unsigned kInsertKeyCommand = 32845;
constexpr unsigned kDeleteByGroupCommand = 32836;
constexpr unsigned kDeleteKeyCommand = 32878;
constexpr unsigned kPropertiesCommand = 33186;
constexpr unsigned kHandCommand = 33207;
constexpr unsigned kCancelCommand = 2;
constexpr unsigned kDotKeyCommand = 32848;
constexpr unsigned kMultipleTieKeyCommand = 32849;
constexpr unsigned kBeamKeyCommand = 32850;
constexpr unsigned kClusterKeyCommand = 32879;
constexpr unsigned kUndoCommand = 57643;
constexpr unsigned kRedoCommand = 57644;

// The mode bit of the exclusive mode commands, 0 for another command.
std::uint32_t ExclusiveModeOf(unsigned id)
{
    switch (id) {
    case kInsertCommand:
    case kInsertKeyCommand: return EditMode::kInsert;
    case kDeleteByGroupCommand: return EditMode::kDeleteByGroup;
    case kPropertiesCommand: return EditMode::kProperties;
    case kHandCommand: return EditMode::kHand;
    default: return 0;
    }
}

} // namespace

bool CParlivento4View::OnEditModeCommand(unsigned id)
{
    if (id == kUndoCommand || id == kRedoCommand) {
        UndoOrRedo(id == kUndoCommand);
        return true;
    }
    CPaletteSet& palettes = Palettes();
    const bool controller = GetEditorInput() && GetEditorInput()->IsEditingController();
    const bool insertBefore = (palettes.GetMode() & EditMode::kInsert) != 0;
    bool update = true;
    if (const std::uint32_t bit = ExclusiveModeOf(id)) {
        palettes.SetExclusiveMode(bit, controller);
    } else {
        switch (id) {
        case kDeleteKeyCommand: palettes.DeleteKey(controller); break;
        case kCancelCommand:
            palettes.Cancel(controller);
            update = false;
            break;
        case kDotKeyCommand:
        case kMultipleTieKeyCommand:
            if (id == kDotKeyCommand)
                palettes.DotKey(controller);
            else
                palettes.MultipleTieKey(controller);
            // Only entering the insert mode changes what the views show.
            update = !insertBefore && (palettes.GetMode() & EditMode::kInsert);
            break;
        case kBeamKeyCommand:
            palettes.BeamKey(controller);
            update = false;
            break;
        case kClusterKeyCommand: palettes.ClusterKey(controller); break;
        default: return false;
        }
    }
    RefreshToolCursor(false);
    if (update)
        UpdateAllViews(m_document, nullptr, kHintGeneral);
    return true;
}

bool CParlivento4View::OnUpdateEditModeCommand(unsigned id, platform::CmdUI& ui)
{
    if (id == kUndoCommand || id == kRedoCommand) {
        const COperationStack* stack = m_document ? &m_document->GetUndoStack() : nullptr;
        ui.enabled = stack && (id == kUndoCommand ? stack->CanUndo() : stack->CanRedo());
        return true;
    }
    if (const std::uint32_t bit = ExclusiveModeOf(id)) {
        ui.enabled = true;
        ui.checked = (Palettes().GetMode() & bit) != 0;
        return true;
    }
    switch (id) {
    case kDeleteKeyCommand:
    case kCancelCommand:
    case kDotKeyCommand:
    case kMultipleTieKeyCommand:
    case kBeamKeyCommand:
    case kClusterKeyCommand:
        ui.enabled = true;
        return true;
    default:
        return false;
    }
}

void CParlivento4View::UndoOrRedo(bool undo)
{
    if (!m_document)
        return;
    if (IScoreEditorInput* input = GetEditorInput())
        input->CommitTextEdit();
    COperationStack& stack = m_document->GetUndoStack();
    if (!(undo ? stack.Undo() : stack.Redo()))
        return;
    // Texts are measured again, since a step may have changed them; the pages are laid out twice, as the first
    // pass may change the widths the second one places.
    RemeasureScore();
    if (CScore* score = GetScore()) {
        score->Repaginate();
        score->Repaginate();
        score->UpdateAllSystems();
    }
    if (m_editor)
        m_editor->ValidateIfStale();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}
