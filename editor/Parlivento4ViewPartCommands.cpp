// The score view's commands over the current part's lines and staves: Go To, Add Empty Pages, Unify Signatures,
// Part Linking, Bracketing, Format Score, the score's header, the association of page images, parts inserted
// above or below, and transposition. Each runs its dialog on the view's editor and repaints every view afterwards.

#include "core/SettingsOwners.h"
#include "dialogs/associate/AssociateCommand.h"
#include "dialogs/document/RelinkDlg.h"
#include "dialogs/format/ScoreFormatCommands.h"
#include "dialogs/navigation/AddEmptyPagesDlg.h"
#include "dialogs/navigation/GotoDlg.h"
#include "dialogs/textstyles/TextStylesCommand.h"
#include "dialogs/transpose/TransposeCommand.h"
#include "dialogs/unify/UnifyScoreDlg.h"
#include "editor/DrumDialogs.h"
#include "editor/Parlivento4View.h"
#include "editor/ScoreEditor.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "shell/ProgressDlg.h"

namespace {

// Maps command ids to work on the view's score editor. OnPartCommand carries a command out, and
// OnUpdatePartCommand answers for the same ids whether the menu entry is enabled or, for
// bracketing, checked. Simple edits are single calls into m_editor, which report whether anything
// changed, and just a change repaints the views. Commands that work through a dialog on the whole
// score (text styles, transposition, unifying, part linking) call SyncWithScore before
// UpdateAllViews, so that the editor has caught up with the score when the views are told to
// update.
constexpr unsigned kAddEmptyPagesCommand = 906;
constexpr unsigned kAssociateImagesCommand = 32814;
constexpr unsigned kInsertPartAboveCommand = 32828;
constexpr unsigned kInsertPartBelowCommand = 32829;
constexpr unsigned kRemovePartCommand = 32831;
constexpr unsigned kTransposeCommand = 32851;
constexpr unsigned kUnifyCommand = 32853;
constexpr unsigned kGoToCommand = 32876;
constexpr unsigned kPartLinkingCommand = 32939;
constexpr unsigned kHeaderCommand = 32888;
constexpr unsigned kFormatScoreCommand = 32947;
constexpr unsigned kTextStylesCommand = 33212;
constexpr unsigned kDrumSetCommand = 32789;
constexpr unsigned kDrumTrackCommand = 33174;
// Bracketing ids are handled as a closed range, 32951 to 32953, and the id itself goes to
// SetBracketing and HasBracketing. An id added to the range must therefore be known to the editor
// too.
constexpr unsigned kFirstBracketing = 32951;
constexpr unsigned kLastBracketing = 32953;
constexpr unsigned kInsertSystemAboveCommand = 32827;
constexpr unsigned kInsertSystemBelowCommand = 32830;
constexpr unsigned kRemoveSystemCommand = 32833;
constexpr unsigned kInsertStaffAboveCommand = 32917;
constexpr unsigned kInsertStaffBelowCommand = 32919;
constexpr unsigned kRemoveStaffCommand = 32921;
constexpr unsigned kOssiaAboveCommand = 33213;
constexpr unsigned kOssiaBelowCommand = 33214;
constexpr unsigned kRemoveOssiaCommand = 33215;
// Option: Unify Score runs by itself after recognition.
constexpr int kUnifyAfterRecognitionOption = 530;
// "Unify Score" shown while the passes run.
constexpr unsigned kUnifyProgressText = 44157;

}  // namespace

// Returns an empty optional when the dialog is cancelled, so a caller can tell a cancel from a
// choice. The choice is read while the dialog object still exists, after its modal run has ended.
std::optional<TGoToChoice> CParlivento4View::AskGoTo(const TGoToRequest& request)
{
    CGotoDlg dialog(request, this);
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetChoice();
}

// The result tells whether the command was taken, not whether the score changed: a RemoveStaff
// that does nothing still gives true. False means an id that is not handled here or, in most
// branches, that the editor is absent.
bool CParlivento4View::OnPartCommand(unsigned id)
{
    if (id == kInsertSystemAboveCommand || id == kInsertSystemBelowCommand || id == kRemoveSystemCommand) {
        if (!m_editor)
            return false;
        // The group test above leaves just three ids, so the last arm can only be the removal:
        // 32830 is not 32827 but matches the second arm and inserts below, while 32833 falls
        // through to RemoveSystems.
        const bool changed = id == kInsertSystemAboveCommand   ? m_editor->InsertSystemAbove()
                             : id == kInsertSystemBelowCommand ? m_editor->InsertSystemBelow()
                                                               : m_editor->RemoveSystems();
        if (changed)
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    if (id == kInsertStaffAboveCommand || id == kInsertStaffBelowCommand || id == kRemoveStaffCommand) {
        if (!m_editor)
            return false;
        const bool changed = id == kInsertStaffAboveCommand   ? m_editor->InsertStaffAbove()
                             : id == kInsertStaffBelowCommand ? m_editor->InsertStaffBelow()
                                                              : m_editor->RemoveStaff();
        if (changed)
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    if (id == kOssiaAboveCommand || id == kOssiaBelowCommand || id == kRemoveOssiaCommand) {
        if (!m_editor)
            return false;
        // At the place of the last press: the context menu's click, or the last click on the score.
        const QPoint at = ToCanvas(m_lastClick);
        // InsertOssia takes the side as a flag: 33213 passes true for above, 33214 passes false
        // for below. Removal needs the position alone.
        const bool changed = id == kRemoveOssiaCommand ? m_editor->RemoveOssia(at)
                                                       : m_editor->InsertOssia(at, id == kOssiaAboveCommand);
        if (changed)
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        // Runs even when the editor reports no change, unlike the repaint of the other views above
        // it.
        InvalidateAll();
        return true;
    }
    if (id == kRemovePartCommand) {
        if (!m_editor)
            return false;
        if (m_editor->RemoveCurrentPart())
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    if (id == kGoToCommand) {
        if (!m_editor)
            return false;
        m_editor->RunGoToDialog();
        // No result of the dialog is looked at, so the views are repainted after a cancel as well.
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    if (id == kAddEmptyPagesCommand) {
        if (!m_editor)
            return false;
        CAddEmptyPagesDlg dialog(this);
        // Both values go by reference into the preset call; a value it leaves alone opens the
        // dialog as 1.
        int lines = 1, measures = 1;
        m_editor->GetEmptyPagesPreset(lines, measures);
        dialog.SetLines(lines);
        dialog.SetMeasuresPerLine(measures);
        if (dialog.DoModal() == QDialog::Accepted) {
            m_editor->AddEmptyPages(dialog.GetLines(), dialog.GetMeasuresPerLine());
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        }
        return true;
    }
    if (id == kUnifyCommand)
        return RunUnifyScore();
    if (id == kPartLinkingCommand) {
        // OnPartLinking makes its own checks and returns nothing, so this id counts as handled
        // even when there is no line to link.
        OnPartLinking();
        return true;
    }
    if (id == kFormatScoreCommand || id == kHeaderCommand) {
        if (!m_editor || !m_document)
            return false;
        // Has to come before the dialog runs, while the layout is still the earlier one.
        // CheckRecognisedLayoutChange closes the pair below and is called whether or not the
        // dialog changed anything.
        SnapshotRecognisedLayout();
        const bool changed = id == kFormatScoreCommand ? RunFormatScore(*m_editor, *m_document, this)
                                                       : RunScoreHeader(*m_editor, this);
        if (changed)
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        // Formatting ends the layout a recognition made: the scan moves to the Scan View, as after a ruler drag.
        CheckRecognisedLayoutChange();
        return true;
    }
    if (id == kAssociateImagesCommand) {
        OnAssociateImageFiles();
        return true;
    }
    if (id == kDrumSetCommand) {
        if (!m_editor)
            return false;
        m_editor->EditDrumSet(this);
        return true;
    }
    if (id == kDrumTrackCommand) {
        if (!m_editor)
            return false;
        // The other views follow the new track; this one shows no drum track.
        if (m_editor->EditDrumTrack(this))
            UpdateAllViews(m_document, this, kHintGeneral);
        return true;
    }
    if (id == kTextStylesCommand) {
        // Both pointers become null when the editor is missing, so the one test below covers a
        // missing editor, score or transaction.
        CScore* score = m_editor ? m_editor->GetScore() : nullptr;
        COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
        if (!score || !transaction)
            return false;
        CTextStylesCommand command(*score, *transaction);
        // A negative result ends the command as handled, without a new layout. Zero and above go
        // on to the re-layout.
        if (command.Run(0, false, this) < 0)
            return true;
        // Texts in changed or other styles take new sizes, so the lines re-flow.
        RemeasureScore();
        // Repagination builds on the sizes just measured, so it must follow RemeasureScore. The
        // editor is synchronised last, when the pages are final.
        score->Repaginate();
        m_editor->SyncWithScore();
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    if (id == kTransposeCommand) {
        if (!m_editor || !m_document)
            return false;
        RunTranspose(*m_editor, *m_document, this);
        // Whatever the dialog's answer, the selection goes and every view shows the score as it now is.
        m_editor->ClearSelection(true);
        m_editor->SyncWithScore();
        UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    if (id == kInsertPartAboveCommand || id == kInsertPartBelowCommand) {
        if (!m_editor)
            return false;
        const bool inserted =
            id == kInsertPartAboveCommand ? m_editor->InsertPartBefore() : m_editor->InsertPartAfter();
        if (inserted)
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    if (id >= kFirstBracketing && id <= kLastBracketing) {
        if (!m_editor)
            return false;
        if (m_editor->SetBracketing(id))
            UpdateAllViews(m_document, nullptr, kHintGeneral);
        return true;
    }
    return false;
}

bool CParlivento4View::RunUnifyScore()
{
    if (!m_editor || !m_document)
        return false;
    CUnifyScoreDlg dialog(this);
    // The stored option says "launch" and the dialog's box says "do not launch", so the value is
    // inverted on the way in and again on the way out: a stored true shows an unticked box, and a
    // ticked box stores false.
    dialog.SetDoNotLaunch(!AppProperties().GetOptionBool(kUnifyAfterRecognitionOption));
    const int answer = dialog.DoModal();
    // Stored before the answer is tested, so the box's state is kept even when the dialog is
    // cancelled.
    AppProperties().SetOptionBool(kUnifyAfterRecognitionOption, !dialog.GetDoNotLaunch());
    if (answer != QDialog::Accepted)
        return true;
    // The passes run beside a progress dialog; the views draw nothing of the score while it is busy.
    const TUnifyScoreOptions options = dialog.GetOptions();
    // The task gets a plain pointer and its own copy of the options. The view keeps ownership, so
    // m_editor must not be replaced or released until Run has returned.
    CScoreEditor* editor = m_editor.get();
    m_document->SetBusy(true);
    CProgressDlg progress(
        [editor, options](CProgressDlg& dialog, void*) {
            editor->UnifyScore(options, &dialog);
            return 1;
        },
        nullptr);
    progress.SetStatusTextId(kUnifyProgressText);
    progress.Run();
    // The busy state has to end before the repaint below; otherwise the views would still draw
    // nothing of the score.
    m_document->SetBusy(false);
    m_editor->SyncWithScore();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
    return true;
}

// True means that the state of this id was set, even if it was set to disabled. False leaves the
// id to the caller.
bool CParlivento4View::OnUpdatePartCommand(unsigned id, platform::CmdUI& ui)
{
    // False during the full-page preview, which disables every command handled here. It also
    // stands first in each condition, so m_editor is not dereferenced when it is null.
    const bool editing = m_editor != nullptr && !m_preview;
    if (id == kGoToCommand || id == kAddEmptyPagesCommand || id == kUnifyCommand || id == kFormatScoreCommand ||
        id == kHeaderCommand || id == kTransposeCommand) {
        ui.enabled = editing && m_editor->GetCurrentPart() != nullptr;
        return true;
    }
    if (id == kInsertPartAboveCommand || id == kInsertPartBelowCommand) {
        ui.enabled = editing && m_editor->GetCurrentPart() != nullptr;
        return true;
    }
    if (id == kRemovePartCommand) {
        ui.enabled = editing && m_editor->CanRemoveCurrentPart();
        return true;
    }
    if (id == kAssociateImagesCommand) {
        // A score without parts has nothing to associate images with, so a part count of 0
        // disables the command.
        ui.enabled = editing && m_editor->GetScore() && m_editor->GetScore()->GetPartCount() > 0;
        return true;
    }
    if (id == kDrumSetCommand || id == kDrumTrackCommand) {
        // Besides a score and a transaction, the drum commands need the object from
        // GetDrumDialogs; while that is null they stay disabled.
        ui.enabled = editing && m_editor->GetScore() != nullptr && m_editor->GetTransaction() != nullptr &&
                     ScoreDrums::GetDrumDialogs() != nullptr;
        return true;
    }
    if (id == kTextStylesCommand) {
        ui.enabled = editing && m_editor->GetScore() != nullptr && m_editor->GetTransaction() != nullptr;
        return true;
    }
    if (id == kPartLinkingCommand || id == kInsertSystemAboveCommand || id == kInsertSystemBelowCommand ||
        id == kRemoveSystemCommand) {
        ui.enabled = editing && m_editor->GetCurrentPageSystem() != nullptr;
        return true;
    }
    if (id == kInsertStaffAboveCommand || id == kInsertStaffBelowCommand || id == kRemoveStaffCommand) {
        // The parentheses around the choice are needed: && binds tighter than ?:, so without them
        // a false editing would select one of the later arms and call through m_editor, which may
        // be null.
        ui.enabled = editing && (id == kInsertStaffAboveCommand   ? m_editor->CanInsertStaffAbove()
                                 : id == kInsertStaffBelowCommand ? m_editor->CanInsertStaffBelow()
                                                                  : m_editor->CanRemoveStaff());
        return true;
    }
    if (id == kOssiaAboveCommand || id == kOssiaBelowCommand) {
        ui.enabled = editing && m_editor->GetCurrentPageSystem() != nullptr;
        return true;
    }
    if (id == kRemoveOssiaCommand) {
        ui.enabled = editing && m_editor->IsOssiaCurrent();
        return true;
    }
    if (id >= kFirstBracketing && id <= kLastBracketing) {
        ui.enabled = editing && m_editor->GetCurrentPart() != nullptr;
        // Built on ui.enabled, so HasBracketing is asked only when there is an editor with a
        // current part, and a disabled entry is never shown checked.
        ui.checked = ui.enabled && m_editor->HasBracketing(id);
        return true;
    }
    return false;
}

void CParlivento4View::OnPartLinking()
{
    if (!m_editor || !m_editor->GetCurrentPageSystem())
        return;
    CRelinkDlg dialog(this);
    dialog.SetEditor(m_editor.get());
    // The flag is raised just for the modal run and lowered before the editor synchronises. An
    // early return added between the two calls would leave it set.
    m_editor->SetLineDialogOpen(true);
    dialog.DoModal();
    m_editor->SetLineDialogOpen(false);
    // The dialog's answer is ignored: synchronising and repainting follow a cancel too.
    m_editor->SyncWithScore();
    UpdateAllViews(m_document, nullptr, kHintGeneral);
}

void CParlivento4View::OnAssociateImageFiles()
{
    CScore* score = m_editor ? m_editor->GetScore() : nullptr;
    if (!score || !m_document)
        return;
    // False leaves the document unmodified and the panes as they are.
    if (!RunAssociateImageFiles(*score, this))
        return;
    m_document->SetModifiedFlag();
    // The pages now have pictures to show: the image pane opens above the score.
    if (m_paneCount != 2 && score->HasPageImages())
        SplitForImagePane();
    // The other commands here send kHintGeneral; this one sends kHintPagesRebuilt, and does so
    // after the image pane has been asked for.
    UpdateAllViews(m_document, nullptr, kHintPagesRebuilt);
}
