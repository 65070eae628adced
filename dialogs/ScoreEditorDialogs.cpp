#include "dialogs/ScoreEditorDialogs.h"

#include <QApplication>

#include "dialogs/navigation/AltEndRepDlg.h"
#include "dialogs/properties/NotationPropertyBodies.h"
#include "dialogs/tempo/TempoCommands.h"
#include "editor/ScoreEditor.h"

std::optional<TTempoMarkValues> CScoreEditorDialogs::AskTempoMark()
{
    return AskTempo(TTempoMarkValues{}, QApplication::activeWindow());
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
    return dialog.GetMask();
}

void CScoreEditorDialogs::Install()
{
    static CScoreEditorDialogs dialogs;
    CScoreEditor::SetDialogs(&dialogs);
    ScoreProperties::SetDialogs(&dialogs);
    CNotationPropertyBodies::Install();
}
