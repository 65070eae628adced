/*
 * Lets the dialog edit a copy of the score's styles and, after OK, turns the result into a single
 * transaction. On cancel Run returns before Apply, so the score sees nothing until the whole set
 * is settled.
 */
#include "dialogs/textstyles/TextStylesCommand.h"

#include <memory>

#include "dialogs/textstyles/TextStylesDlg.h"
#include "platform/QtStrings.h"
#include "score/Score.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

namespace {

constexpr unsigned kChangeTextStylesStep = 44128;
constexpr unsigned kSampleText = 45000;

}  // namespace

CTextStylesCommand::CTextStylesCommand(CScore& score, COperationTransaction& transaction)
    : m_score(score), m_transaction(transaction)
{
}

int CTextStylesCommand::Run(int initialStyle, bool restricted, QWidget* parent)
{
    CETextStyleMgr styles = m_score.GetTextStyles();
    CTextStylesDlg dialog(styles, platform::LoadQString(kSampleText), parent);
    dialog.SetCurrentIndex(initialStyle);
    dialog.SetRestricted(restricted);
    if (RunDialog(dialog) != QDialog::Accepted)
        return -1;
    const int chosen = dialog.GetChosenIndex();
    Apply(styles, dialog.GetRemoved(), chosen);
    return chosen;
}

int CTextStylesCommand::RunDialog(CTextStylesDlg& dialog)
{
    return dialog.DoModal();
}

void CTextStylesCommand::Apply(const CETextStyleMgr& styles, const std::vector<int>& removed, int chosen)
{
    m_transaction.Begin(kChangeTextStylesStep);
    // The removed indices count in the old set, so their texts are reset before the set changes;
    // the chosen index may name a style that only the new set has, so it is applied last.
    for (int style : removed)
        m_score.ResetTextStyle(m_transaction, style);
    m_transaction.Add(std::make_unique<COpScoreTextStylesChange>(&m_score, styles));
    m_score.ApplyTextStyleToSelection(m_transaction, chosen);
    m_transaction.End();
}
