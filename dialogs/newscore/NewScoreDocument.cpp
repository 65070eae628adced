// A new score document's score from the new-score dialog.

#include "dialogs/newscore/NewScoreDocument.h"

#include <memory>

#include "core/DataFiles.h"
#include "dialogs/newscore/NewZivDlg.h"
#include "platform/Ui.h"
#include "score/Score.h"
#include "shell/MainFrame.h"
#include "shell/Parlivento4App.h"
#include "shell/Parlivento4Doc.h"

// Runs the dialog, then builds a score in the document from its record. False means either a
// cancelled dialog, with the document untouched and no message, or a failed build, which is
// reported here.
bool MakeNewScoreForDocument(CParlivento4Doc& document)
{
    CParlivento4App* app = GetApp();
    CNewZivDlg dialog(app ? app->GetMainFrame() : nullptr);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    CNewScoreRecord record = dialog.MakeRecord();
    // The document gets the empty score first and it is built in place, so after a failed build
    // the document still holds that score.
    document.SetScore(std::make_unique<CScore>());
    if (document.GetScore()->BuildNewScore(&document, record))
        return true;
    const std::string name = record.templates.GetTemplate(record.choice).name;
    platform::MessageBox("The template score \"" + datafiles::ProgramFolderPath("Templates/" + name) +
                             "\" cannot be read.",
                         platform::Buttons::Ok, platform::Icon::Error);
    return false;
}
