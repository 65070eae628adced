/*
 * Feeds a score's default tempo, or another caller's start values, through CTempoDlg and hands
 * values back only after OK. EditDefaultTempo reads the score, passes its tempo to AskTempo and
 * records the chosen one through the document's transaction, so a cancelled dialog leaves no undo
 * step.
 */
#include "dialogs/tempo/TempoCommands.h"

#include "dialogs/tempo/TempoDlg.h"
#include "editor/ScoreEditorHooks.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"

std::optional<TTempoMarkValues> AskTempo(const TTempoMarkValues& start, QWidget* parent, bool askVisibility)
{
    CTempoDlg dialog(parent);
    dialog.SetTempo(start.beatValue, start.dots, start.beatsPerMinute);
    if (askVisibility)
        dialog.OfferVisibility(start.visible);
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    // Without the visibility question the hidden box says nothing about the mark, so the start
    // value is passed through unchanged.
    return TTempoMarkValues{dialog.GetBeatValue(), dialog.GetDots(), dialog.GetTempo(),
                            askVisibility ? dialog.GetVisibility() : start.visible};
}

bool EditDefaultTempo(CParlivento4Doc& document)
{
    CScore* score = document.GetScore();
    COperationTransaction* transaction = document.GetTransaction();
    if (score == nullptr || transaction == nullptr)
        return false;
    TTempoMarkValues start;
    score->GetDefaultTempo(start.beatValue, start.dots, start.beatsPerMinute);
    CParlivento4App* app = GetApp();
    const std::optional<TTempoMarkValues> chosen = AskTempo(start, app ? app->GetMainFrame() : nullptr);
    if (!chosen)
        return false;
    score->SetDefaultTempoWithUndo(*transaction, chosen->beatValue, chosen->dots, chosen->beatsPerMinute);
    return true;
}
