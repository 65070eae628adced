/*
 * Carries out the two score-wide format commands, Format Score and Score Header. Both collect the
 * present values from the score, the part or the editor, run a dialog on them, and record the
 * chosen changes between Begin and End of the editor's transaction. Only then is the part
 * repaginated and the editor synchronised with the score. Without a score, a current part or a
 * transaction, or when the dialog is cancelled, they return false before any change.
 * ApplyFormatScore needs no dialog or editor, so it can be run on values from elsewhere.
 */
#include "dialogs/format/ScoreFormatCommands.h"

#include <limits>
#include <memory>

#include "core/Progress.h"
#include "core/SettingsOwners.h"
#include "dialogs/format/FirstPageDlg.h"
#include "dialogs/format/FormatScoreDlg.h"
#include "editor/ScoreEditor.h"
#include "platform/Strings.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "shell/ProgressDlg.h"
#include "undo/OperationTransaction.h"
#include "undo/ScoreOperations.h"

namespace {

// Used both as the id of the undo step and as the status text of the progress window.
constexpr std::int32_t kFormatScoreStep = 44166;
constexpr std::int32_t kChangeHeaderStep = 44103;
// Must equal the number of progress::Step calls in ApplyFormatScore.
constexpr int kFormatSteps = 4;
// Application option: display units (0 inches, 1 centimetres), and the unit names.
constexpr int kDisplayUnitsOption = 48;
constexpr unsigned kInchesText = 52000;
constexpr unsigned kCentimetresText = 52001;
// The score flag recognition sets on the scores it lays out.
constexpr int kRecognisedLayoutParam = 0;
// Text styles of the title and the composer.
constexpr int kTitleStyle = 2;
constexpr int kComposerStyle = 3;

// Collects the dialog's starting values from the editor's current line and staff. Whatever is
// absent keeps the struct's default, such as 4 measures per line, and the boxes stay unticked, so
// confirming the dialog untouched starts none of the optional passes.
TFormatScoreValues PresetFromEditor(CScoreEditor& editor, bool metric)
{
    TFormatScoreValues values;
    CPart* part = editor.GetCurrentPart();
    CPageSystem* line = editor.GetCurrentPageSystem();
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    // Counts the measure columns of the current line, at least 1. The upper limit of 10 is applied
    // by the dialog when it reads its field.
    if (line)
        values.measuresPerLine = std::max(1, static_cast<int>(line->GetSystems().size()));
    if (manager && manager->GetFirstSystem())
        values.firstIndent = CFormatScoreDlg::ToShown(manager->GetFirstSystem()->GetParam(CSystem::kLeftIndent), metric);
    const CSystem* column = line ? line->GetFirstSystem() : nullptr;
    if (column)
        values.betweenSystems = CFormatScoreDlg::ToShown(column->GetParam(CSystem::kLineMargin), metric);
    const CPageStaff* row = editor.GetCurrentPageStaff();
    // The space above and below is taken from one measure: the current staff's measure in the
    // first column of the current line.
    const CMeasure* measure = row && row->GetStaff() && column ? row->GetStaff()->GetMeasure(column->GetIndex()) : nullptr;
    if (measure) {
        values.overStaff = CFormatScoreDlg::ToShown(measure->GetParam(CMeasure::kSpaceAbove), metric);
        values.belowStaff = CFormatScoreDlg::ToShown(measure->GetParam(CMeasure::kSpaceBelow), metric);
    }
    return values;
}

}  // namespace

void ApplyFormatScore(CScore& score, CPart& part, COperationTransaction& transaction, const TFormatScoreValues& values,
                      bool metric, IProgress* progress)
{
    transaction.Begin(kFormatScoreStep);
    progress::PushStage(progress, kFormatSteps);
    if (values.indents)
        part.SetIndentsWithUndo(transaction, CFormatScoreDlg::FromShown(values.firstIndent, metric));
    // A step is counted whether or not its pass was ticked, so the progress comes to its full four
    // steps in any case.
    progress::Step(progress);
    // The bounds 0 and the largest int leave the range open at its end, so no measure count is
    // needed here.
    if (values.setMeasures)
        part.DistributeWidths(transaction, 0, std::numeric_limits<int>::max(), values.measuresPerLine);
    progress::Step(progress);
    // The argument order differs from that of the struct: between systems first, then over and
    // below the staff.
    if (values.spacing)
        part.FormatMeasuresWithUndo(transaction, CFormatScoreDlg::FromShown(values.betweenSystems, metric),
                                    CFormatScoreDlg::FromShown(values.overStaff, metric),
                                    CFormatScoreDlg::FromShown(values.belowStaff, metric));
    progress::Step(progress);
    if (values.punctuation)
        part.ApplyPunctuation(transaction);
    progress::Step(progress);
    // The flag is cleared inside the transaction, so undoing the step brings it back; a score
    // without the flag gets no such entry.
    if (score.GetParam(kRecognisedLayoutParam))
        score.SetParamWithUndo(transaction, kRecognisedLayoutParam, false);
    progress::PopStage(progress);
    transaction.End();
    // The pages are laid out again once the step is closed, from the final state of all passes.
    part.Repaginate();
}

bool RunFormatScore(CScoreEditor& editor, CParlivento4Doc& document, QWidget* parent)
{
    CScore* score = document.GetScore();
    CPart* part = editor.GetCurrentPart();
    COperationTransaction* transaction = editor.GetTransaction();
    if (!score || !part || !transaction)
        return false;
    // Option value 1 means centimetres and any other value inches. The same flag must serve the
    // preset, the unit text and ApplyFormatScore, or the lengths would be scaled wrongly.
    const bool metric = AppProperties().GetOptionInt(kDisplayUnitsOption) == 1;
    CFormatScoreDlg dialog(parent);
    dialog.SetValues(PresetFromEditor(editor, metric));
    dialog.SetUnitText(QString::fromStdString(platform::LoadString(metric ? kCentimetresText : kInchesText)));
    if (dialog.DoModal() == QDialog::Rejected)
        return false;
    const TFormatScoreValues values = dialog.GetValues();
    // The passes run beside a progress window; the views draw nothing of the score while it is busy.
    document.SetBusy(true);
    // The callback captures local variables by reference and the document stops being busy right
    // after Run(), so the work has to be over when Run() returns.
    CProgressDlg progress(
        [&](CProgressDlg& shown, void*) {
            ApplyFormatScore(*score, *part, *transaction, values, metric, &shown);
            return 1;
        },
        nullptr);
    progress.SetStatusTextId(kFormatScoreStep);
    progress.Run();
    document.SetBusy(false);
    editor.SyncWithScore();
    return true;
}

bool RunScoreHeader(CScoreEditor& editor, QWidget* parent)
{
    CScore* score = editor.GetScore();
    CPart* part = editor.GetCurrentPart();
    COperationTransaction* transaction = editor.GetTransaction();
    if (!score || !part || !transaction)
        return false;
    // A working copy of the styles: the changes below are made in it and reach the score only
    // through the operation added to the transaction.
    CETextStyleMgr styles = score->GetTextStyles();
    THeaderValues values;
    values.title = QString::fromStdString(score->GetTitle());
    values.composer = QString::fromStdString(score->GetComposer());
    values.partName = QString::fromStdString(part->GetName());
    values.showTitle = part->GetParam(CPart::kShowTitle) != 0;
    values.showComposer = part->GetParam(CPart::kShowComposer) != 0;
    // Style 3 is the higher of the two indexes, so this one test covers both. With fewer than four
    // styles the fonts keep their defaults and no style change is recorded further down.
    if (styles.GetSize() > kComposerStyle) {
        values.titleFont = styles.GetAt(kTitleStyle).font;
        values.titleColour = styles.GetAt(kTitleStyle).colour;
        values.composerFont = styles.GetAt(kComposerStyle).font;
        values.composerColour = styles.GetAt(kComposerStyle).colour;
    }
    CFirstPageDlg dialog(parent);
    dialog.SetValues(values);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    // Refers to the dialog's own values, so the dialog has to live until the last use.
    const THeaderValues& chosen = dialog.GetValues();
    transaction->Begin(kChangeHeaderStep);
    transaction->Add(std::make_unique<COpScoreTitleComposer>(score, chosen.title.toStdString(),
                                                             chosen.composer.toStdString()));
    part->SetNameWithUndo(*transaction, chosen.partName.toStdString());
    part->SetParamWithUndo(*transaction, CPart::kShowComposer, chosen.showComposer ? 1 : 0);
    part->SetParamWithUndo(*transaction, CPart::kShowTitle, chosen.showTitle ? 1 : 0);
    if (styles.GetSize() > kComposerStyle) {
        // The whole style is copied and only font and colour are replaced, which keeps its other
        // fields.
        tagETextStyle title = styles.GetAt(kTitleStyle);
        title.font = chosen.titleFont;
        title.colour = chosen.titleColour;
        styles.SetAt(kTitleStyle, title);
        tagETextStyle composer = styles.GetAt(kComposerStyle);
        composer.font = chosen.composerFont;
        composer.colour = chosen.composerColour;
        styles.SetAt(kComposerStyle, composer);
        transaction->Add(std::make_unique<COpScoreTextStylesChange>(score, styles));
    }
    transaction->End();
    part->Repaginate();
    editor.SyncWithScore();
    return true;
}
