// The score view's Page Setup command.

#include "dialogs/pagesetup/PageSetupCommand.h"

#include "dialogs/pagesetup/DocumentPageSetupDialog.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "shell/ProgressDlg.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kPageSettingsStep = 44135;
constexpr std::int32_t kMinimizeReformattingOption = 8251;
constexpr int kRecognisedLayoutParam = 0;
}  // namespace

void ApplyPageSetup(COperationTransaction& transaction, CScore& score, CPart& part,
                    const CDialogDocumentPageSetup& dialog, IProgress* progress)
{
    if (dialog.IsAllParts())
        score.ApplyPageTemplates(transaction, dialog.GetTemplates(), dialog.IsMinimizeReformatting(), progress);
    else
        part.SetPageTemplatesWithUndo(transaction, dialog.GetTemplates(), dialog.IsMinimizeReformatting(), progress);
}

bool RunPageSetupFromView(CParlivento4View& view)
{
    CParlivento4Doc* document = view.GetDocument();
    CScoreEditor* editor = view.GetEditor();
    CScore* score = document ? document->GetScore() : nullptr;
    CPart* part = editor ? editor->GetCurrentPart() : nullptr;
    COperationTransaction* transaction = document ? document->GetTransaction() : nullptr;
    if (score == nullptr || part == nullptr || transaction == nullptr)
        return false;
    if (!view.IsFullPagePreview())
        view.OnFullPagePreview();

    // The layout a recognition made ends here; the check after the change moves the scan to the Scan View.
    view.SnapshotRecognisedLayout();
    CDialogDocumentPageSetup dialog(&view);
    dialog.SetTemplates(part->GetPageTemplates());
    dialog.SetPartCount(score->GetPartCount());
    dialog.SetMinimizeReformatting(document->GetOptionBool(kMinimizeReformattingOption));
    dialog.Initialise();
    const int answer = dialog.exec();
    if (answer == QDialog::Accepted || answer == CDialogDocumentPageSetup::kApply) {
        transaction->Begin(kPageSettingsStep);
        // Every part of a long score laid out again takes a while: the work runs beside a progress window (shown
        // after half a second), and the views draw nothing of the score while it is busy.
        document->SetBusy(true);
        CProgressDlg progress(
            [&](CProgressDlg& shown, void*) {
                ApplyPageSetup(*transaction, *score, *part, dialog, &shown);
                return 1;
            },
            nullptr);
        progress.SetStatusTextId(kPageSettingsStep);
        progress.Run();
        document->SetBusy(false);
        if (score->GetParam(kRecognisedLayoutParam))
            score->SetParamWithUndo(*transaction, kRecognisedLayoutParam, false);
        transaction->End();
        score->Repaginate();
        view.CheckRecognisedLayoutChange();
    }
    if (answer != CDialogDocumentPageSetup::kApply)
        view.OnReturnToMainView();
    view.viewport()->update();
    return true;
}
