/*
 * Connects the score editor with the concrete dialogs. Each question builds its dialog on the
 * stack, fills it, runs it and turns anything but acceptance into an empty optional. Install hands
 * one shared object to the places that ask these questions.
 */
#include "dialogs/ScoreEditorDialogs.h"

#include <QApplication>

#include "dialogs/drums/DrumSetDlg.h"
#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "dialogs/expression/ExpressionDlg.h"
#include "dialogs/navigation/AltEndRepDlg.h"
#include "dialogs/properties/NotationPropertyBodies.h"
#include "dialogs/tempo/TempoCommands.h"
#include "dialogs/textstyles/TextStylesCommand.h"
#include "editor/ScoreEditor.h"
#include "score/Score.h"

std::optional<TTempoMarkValues> CScoreEditorDialogs::AskTempoMark()
{
    return AskTempo(TTempoMarkValues{}, QApplication::activeWindow(), true);
}

std::optional<TTempoMarkValues> CScoreEditorDialogs::EditTempoMark(const TTempoMarkValues& shown)
{
    return AskTempo(shown, QApplication::activeWindow());
}

std::optional<int> CScoreEditorDialogs::AskAltEndingNumber(int current)
{
    CAltEndRepDlg dialog(current, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Read while the dialog object still exists; the answer is the dialog's mask.
    return dialog.GetMask();
}

std::optional<std::string> CScoreEditorDialogs::EditExpressionText(const std::string& text)
{
    CExpressionDlg dialog(QApplication::activeWindow());
    dialog.SetText(QString::fromStdString(text));
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetText().toStdString();
}

std::optional<int> CScoreEditorDialogs::AskTextStyle(CScore& score, COperationTransaction& transaction, int current,
                                                     bool lyric)
{
    CTextStylesCommand command(score, transaction);
    const int chosen = command.Run(current, lyric, QApplication::activeWindow());
    // Only negative answers mean that nothing was chosen, since 0 is the valid index of the first
    // style.
    if (chosen < 0)
        return std::nullopt;
    return chosen;
}

std::optional<CDrumSet> CScoreEditorDialogs::EditDrumSet(const CDrumSet& shown, QWidget* parent)
{
    CDrumSetDlg dialog(parent);
    // The dialog edits a table of its own, so the set is converted on the way in and back out, and
    // the caller's set stays untouched.
    dialog.SetTable(CDrumSetDlg::TableOf(shown));
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return CDrumSetDlg::SetOf(dialog.GetTable());
}

std::optional<TDrumTrackChoice> CScoreEditorDialogs::EditDrumTrack(CScore& score, QWidget* parent)
{
    CSelectAutoDrumPtrn dialog(score, parent);
    dialog.SetTrack(score.GetDrumPatterns());
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    // Track and part travel together, so the caller gets both from the same accepted dialog.
    return TDrumTrackChoice{dialog.GetTrack(), dialog.GetDrumPart()};
}

void CScoreEditorDialogs::Install()
{
    // Static because its address is handed out below and must remain valid after this function
    // returns. Further calls pass on the same object.
    static CScoreEditorDialogs dialogs;
    CScoreEditor::SetDialogs(&dialogs);
    ScoreProperties::SetDialogs(&dialogs);
    ScoreDrums::SetDrumDialogs(&dialogs);
    CNotationPropertyBodies::Install();
}
