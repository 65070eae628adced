/*
 * Runs the score editor's two drum commands: each shows an installed dialog and records an
 * accepted answer as one undoable step. The CScoreEditor methods forward to the ScoreDrums
 * functions, which share the dialogs pointer held here. Until SetDrumDialogs has been given an
 * object, both commands return false and leave the score alone.
 */
#include "editor/DrumDialogs.h"

#include <memory>

#include "editor/ScoreEditor.h"
#include "score/Score.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

namespace {

constexpr std::int32_t kChangeDrumSetStep = 44160;
constexpr std::int32_t kChangeDrumTrackStep = 44156;

IDrumDialogs* g_dialogs = nullptr;  // not owned

}  // namespace

namespace ScoreDrums {

void SetDrumDialogs(IDrumDialogs* dialogs)
{
    g_dialogs = dialogs;
}

IDrumDialogs* GetDrumDialogs()
{
    return g_dialogs;
}

bool EditDrumSet(CScoreEditor& editor, QWidget* parent)
{
    CScore* score = editor.GetScore();
    COperationTransaction* transaction = editor.GetTransaction();
    // Tested before the dialog opens, so the user is not asked for an answer that could not be
    // recorded.
    if (!g_dialogs || !score || !transaction)
        return false;
    const std::optional<CDrumSet> chosen = g_dialogs->EditDrumSet(score->GetDrumSet(), parent);
    if (!chosen)
        return false;
    // The answer is not compared with the current set, so OK without an alteration still makes a
    // step.
    transaction->Begin(kChangeDrumSetStep);
    transaction->Add(std::make_unique<COpScoreDrumSet>(score, *chosen));
    transaction->End();
    return true;
}

bool EditDrumTrack(CScoreEditor& editor, QWidget* parent)
{
    CScore* score = editor.GetScore();
    COperationTransaction* transaction = editor.GetTransaction();
    if (!g_dialogs || !score || !transaction)
        return false;
    const std::optional<TDrumTrackChoice> chosen = g_dialogs->EditDrumTrack(*score, parent);
    if (!chosen)
        return false;
    transaction->Begin(kChangeDrumTrackStep);
    transaction->Add(std::make_unique<COpScoreDrumTrack>(score, &chosen->track, chosen->part));
    transaction->End();
    return true;
}

}  // namespace ScoreDrums

bool CScoreEditor::EditDrumSet(QWidget* parent)
{
    return ScoreDrums::EditDrumSet(*this, parent);
}

bool CScoreEditor::EditDrumTrack(QWidget* parent)
{
    return ScoreDrums::EditDrumTrack(*this, parent);
}
