// The score document's instrument templates command.

#include "dialogs/instruments/InstrumentTemplatesCommand.h"

#include <memory>

#include "dialogs/instruments/InstrumentTemplatesDialog.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

namespace {
// Begin hands this number to the transaction for every templates change, whichever of the two
// entry points made it.
constexpr std::int32_t kChangeScoreVoicesStep = 44091;

// Begin and End enclose the one operation, so the complete table is replaced and taken back as a
// single step.
void RecordScoreVoicesChange(CScore& score, COperationTransaction& transaction, const CInstrumentTemplateTable& table)
{
    transaction.Begin(kChangeScoreVoicesStep);
    transaction.Add(std::make_unique<COpScoreVoicesChange>(&score, table));
    transaction.End();
}
}  // namespace

bool EditScoreInstrumentTemplates(CScore& score, COperationTransaction& transaction, QWidget* parent)
{
    // The dialog holds its own copy of the table, so a cancelled run leaves the score as it was.
    CInstrumentTemplatesDialog dialog(score.GetInstrumentTemplates(), parent);
    // The constructor only builds the controls; without this call the dialog would open with no
    // rows.
    dialog.Initialise();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    RecordScoreVoicesChange(score, transaction, dialog.GetTable());
    return true;
}

bool PickScoreInstrumentTemplate(CScore& score, COperationTransaction& transaction, QWidget* parent,
                                 std::string& pickedName)
{
    CInstrumentTemplatesDialog dialog(score.GetInstrumentTemplates(), parent);
    dialog.SetStartWithAdd(true);
    dialog.Initialise();
    // The name is asked for only after OK. With no row selected the function returns before
    // recording, so edits made in the dialog are dropped as well and pickedName comes back empty.
    if (dialog.exec() != QDialog::Accepted || !dialog.GetSelectedName(pickedName))
        return false;
    RecordScoreVoicesChange(score, transaction, dialog.GetTable());
    return true;
}

bool EditInstrumentTemplates(CParlivento4Doc& document)
{
    CScore* score = document.GetScore();
    COperationTransaction* transaction = document.GetTransaction();
    if (score == nullptr || transaction == nullptr)
        return false;
    CParlivento4App* app = GetApp();
    return EditScoreInstrumentTemplates(*score, *transaction, app ? app->GetMainFrame() : nullptr);
}
