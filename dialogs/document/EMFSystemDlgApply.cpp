// Applying what the System Manager collected: names, templates and voice instruments, voice visibility and staff
// visibility in one line, the following lines or the whole part, or the part's staff set itself; here, in one
// undo step, or on the part of a new document made for it.

#include <algorithm>

#include <QCheckBox>

#include "core/SettingsOwners.h"
#include "dialogs/document/EMFSystemDlg.h"
#include "dialogs/document/ScrollListBox.h"
#include "editor/ScoreEditor.h"
#include "midi/MidiInstrument.h"
#include "platform/CheckedMessageBox.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "render/PageSystem.h"
#include "render/SystemRespacer.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kChangesStep = 44113;
constexpr unsigned kNoCheckedStaff = 167;
constexpr unsigned kDataLossQuestion = 47;
constexpr unsigned kAppTitle = 57344;
constexpr unsigned kDoNotShowAgain = 30;
constexpr unsigned kOkNewText = 24608;
constexpr unsigned kOkText = 24604;
constexpr unsigned kCancelText = 24603;
// Application option: warn before a change that may lose notes.
constexpr int kDataLossOption = 770;
// CheckedMessageBoxTexts gives these back for its three buttons. Apply turns 7 into
// QDialog::Accepted for its caller and hands 6 and 2 on unchanged.
constexpr int kAnswerOkNew = 6;
constexpr int kAnswerOk = 7;
constexpr int kAnswerCancel = 2;
// The spacing a new document made from a part gets (page units).
constexpr std::int32_t kNewSpaceAbove = 914;
constexpr std::int32_t kNewSpaceBelow = 2743;
constexpr std::int32_t kNewLineMargin = 2743;
constexpr std::int32_t kNewStaffSpacing = 457;
}  // namespace

// Tells whether the ticked rows leave something to show, and shows the error box itself when they
// do not, so a caller just stops on false. Without a visibility change there is nothing to test
// and the result is true.
bool CEMFSystemDlg::CheckVisibility()
{
    if (!m_applyVisibility)
        return true;
    bool any = false;
    // This test covers all m_totalRows rows, the one for "All" just the first m_rowCount. With
    // m_rowCount 4 and m_totalRows 6, a tick on row 5 alone passes for a line but fails for "All".
    for (int row = 0; row < m_totalRows && !any; ++row)
        any = (GetRowFlags(row) & kRowChecked) != 0;
    // The part's staff set may not lose every staff: "All" keeps at least one checked staff of the part.
    if (any && m_applyTo == kApplyAll)
        any = std::any_of(m_checked.begin(), m_checked.begin() + m_rowCount, [](std::uint8_t c) { return c != 0; });
    if (!any)
        platform::MessageBox(kNoCheckedStaff, platform::Buttons::Ok, platform::Icon::Error);
    return any;
}

// Returns true in two cases: the changes were recorded here, or the user answered kAnswerOkNew and
// nothing was recorded, which the caller can tell from *answer alone. False means an open cell
// edit was just committed, the visibility check failed, the user cancelled, or there is no part or
// transaction. Without `answer` no question is asked.
bool CEMFSystemDlg::Apply(bool askMode, int* answer)
{
    // With a cell editor open, the call just takes over the typed text; applying needs a second
    // call.
    if (m_editControl) {
        CommitEdit();
        UpdateButtons();
        return false;
    }
    ReadApplyBoxes();
    if (!CheckVisibility())
        return false;
    if (answer) {
        if (m_applyVisibility && askMode && m_dataLoss && AppProperties().GetOptionBool(kDataLossOption)) {
            bool check = false;
            int choice = CheckedMessageBoxTexts(kAppTitle, kDataLossQuestion, kDoNotShowAgain,
                                                platform::LoadString(kOkNewText), platform::LoadString(kOkText),
                                                platform::LoadString(kCancelText), &check);
            // The box means "do not ask again", so its state is stored inverted: ticked stores
            // false and the question is skipped from then on. This happens for every answer,
            // Cancel included.
            AppProperties().SetOptionBool(kDataLossOption, !check);
            if (choice == kAnswerOk)
                choice = QDialog::Accepted;
            *answer = choice;
            // A negative result counts as Cancel. The caller still finds the raw value in *answer,
            // since it was stored before this test.
            if (choice == kAnswerCancel || choice < 0) {
                UpdateButtons();
                return false;
            }
            // Leaves before Begin, so this part gets no undo step, and m_pending and m_dataLoss
            // keep their values.
            if (choice == kAnswerOkNew)
                return true;
        }
        if (!CheckVisibility())
            return false;
    }
    // Both are needed before Begin, so that this early return leaves no step open.
    CPart* part = m_editor ? m_editor->GetCurrentPart() : nullptr;
    COperationTransaction* transaction = m_editor ? m_editor->GetTransaction() : nullptr;
    if (!part || !transaction)
        return false;
    transaction->Begin(kChangesStep);
    // Must come before the staff changes: row i is matched with the i-th non-ossia staff, and
    // deleting a staff first would shift every later pair by one.
    ApplyNamesAndVoices(*transaction, *part, m_applyNames, m_applyVoices);
    // The short way out, for names alone or the target kApplySuper: the step ends without touching
    // visibility, and the rows are not loaded again. A change of voices without visibility takes
    // the longer way below, which reloads them.
    if ((!m_applyVisibility && !m_applyVoices) || m_applyTo == kApplySuper) {
        transaction->End();
        ReadApplyBoxes();
        m_pending = 0;
        m_dataLoss = false;
        m_editor->SyncWithScore();
        InvalidateEditorView();
        UpdateButtons();
        return true;
    }
    if (m_applyVisibility) {
        // Voices go before staves, while the part still has the staves that the "All" target may
        // delete. That target has the voices removed over the whole part, hence kCodePart.
        ApplyVoiceVisibility(*transaction, m_applyTo == kApplyAll ? kCodePart : ApplyToCode(m_applyTo));
        ApplyStaffVisibility(*transaction, m_applyTo);
    }
    transaction->End();
    ReadApplyBoxes();
    InvalidateEditorView();
    // The rows, flags and list again from the score as it is now.
    OnNavigated();
    m_pending = 0;
    m_dataLoss = false;
    UpdateButtons();
    UpdateNavButtons(true);
    return true;
}

// Writes the work rows to the non-ossia staves, matched by position; the smaller of the two counts
// is the limit, so surplus rows or staves are left alone. Names, templates and programs are
// recorded just where they differ, while the four transpositions are reset whenever `names` is
// set. The caller must have a step open.
void CEMFSystemDlg::ApplyNamesAndVoices(COperationTransaction& transaction, CPart& part, bool names, bool voices)
{
    const CSystemManager* grid = part.GetSystemManager();
    if (!grid || (!names && !voices))
        return;
    const int count = std::min(grid->GetNonOssiaStaffCount(), m_workRows.GetCount());
    for (int i = 0; i < count; ++i) {
        CStaff* staff = grid->GetNonOssiaStaff(i);
        const CStaffRow& row = m_workRows.Row(i);
        if (names) {
            if (staff->GetTemplateIndex() != row.templateIndex)
                staff->SetTemplateWithUndo(transaction, row.templateIndex);
            // The voices follow the staff's template again; recorded, so that undo gives their own values back.
            for (int v = 0; v < 4; ++v)
                staff->SetVoiceTranspositionWithUndo(transaction, v, CMidiInstrument::kFollowTransposition);
            // Name and abbreviation are recorded as a pair, even if one of them is unchanged.
            if (staff->GetName() != row.name || staff->GetAbbreviation() != row.abbreviation)
                staff->SetNamesWithUndo(transaction, row.name, row.abbreviation);
        }
        // A voice that plays the row's program already (its template's, after a template change) keeps
        // following its template.
        if (voices)
            for (int v = 0; v < 4; ++v)
                if (staff->GetVoiceProgram(v) != row.programs[static_cast<std::size_t>(v)])
                    staff->SetVoiceInstrumentWithUndo(transaction, v, row.programs[static_cast<std::size_t>(v)]);
    }
}

// Removes the unticked voices from the current line, from it onward, or from the whole part, as
// `code` says. Any other code changes no voice, but the score is still paginated again.
void CEMFSystemDlg::ApplyVoiceVisibility(COperationTransaction& transaction, int code)
{
    CPageSystem* system = m_editor->GetCurrentPageSystem();
    if (code == kCodeSystemOnward || code == kCodeSystem) {
        if (system)
            system->DeleteVoicesWithUndo(transaction, m_voiceVisible.data(), code == kCodeSystemOnward);
    } else if (code == kCodePart) {
        if (CPart* part = m_editor->GetCurrentPart())
            part->DeleteUncheckedVoices(transaction, m_voiceVisible);
    }
    m_editor->GetScore()->Repaginate();
}

// Shows or hides staves by their boxes. The line targets and kApplyPart hide a staff and leave it
// in the part; kApplyAll deletes it. Every target ends with a sync of the editor, unless the part
// has no system manager.
void CEMFSystemDlg::ApplyStaffVisibility(COperationTransaction& transaction, int applyTo)
{
    CPart* part = m_editor->GetCurrentPart();
    const CSystemManager* grid = part ? part->GetSystemManager() : nullptr;
    if (!grid)
        return;
    if (applyTo == kApplySystem || applyTo == kApplySystemOnward) {
        CPageSystem* system = m_editor->GetCurrentPageSystem();
        const bool onward = applyTo == kApplySystemOnward;
        for (int i = 0; system && i < std::min(m_rowCount, grid->GetNonOssiaStaffCount()); ++i) {
            // The page system is given the staff's own index, not its position i among the
            // non-ossia staves.
            const int number = grid->GetNonOssiaStaff(i)->GetIndex();
            if (m_checked[static_cast<std::size_t>(i)])
                system->ShowStaffWithUndo(transaction, number, onward);
            else
                system->HideStaffGroupWithUndo(transaction, number, onward);
        }
    } else if (applyTo == kApplyPart) {
        for (int i = 0; i < std::min(m_rowCount, grid->GetNonOssiaStaffCount()); ++i) {
            CStaff* staff = grid->GetNonOssiaStaff(i);
            if (m_checked[static_cast<std::size_t>(i)])
                staff->ShowAllMeasuresWithUndo(transaction);
            else
                staff->HideAllMeasuresWithUndo(transaction);
        }
    } else if (applyTo == kApplyAll) {
        DeleteUncheckedStaves(transaction, *part);
    }
    m_editor->SyncWithScore();
}

// Deletes the unticked staves and shows the ticked ones in all their measures, so a staff hidden
// in some lines before comes back there.
void CEMFSystemDlg::DeleteUncheckedStaves(COperationTransaction& transaction, CPart& part)
{
    const CSystemManager* grid = part.GetSystemManager();
    if (!grid)
        return;
    // `loaded` walks the rows as they were loaded, `index` the staves still there. With rows A, B,
    // C and B unticked, A moves index to 1, B is deleted at 1, and C, now at 1 itself, is met
    // next. Advancing index after a deletion would skip C.
    int index = 0;
    for (int loaded = 0; loaded < m_rowCount; ++loaded) {
        CStaff* staff = grid->GetNonOssiaStaff(index);
        if (!staff)
            break;
        // The last main staff stays whatever its box says: a part without staves cannot be laid out.
        if (m_checked[static_cast<std::size_t>(loaded)] || grid->GetNonOssiaStaffCount() <= 1) {
            staff->RepairKeySignaturesWithUndo(transaction);
            staff->ShowAllMeasuresWithUndo(transaction);
            ++index;
        } else {
            staff->DeleteWithUndo(transaction);
        }
    }
}

// Does the work of Apply on the part of a new document, in a step it opens and ends itself. Names
// and templates are written whatever m_applyNames says. No visibility check is made here, so the
// caller must have made it.
void CEMFSystemDlg::ApplyToNewDocument(COperationTransaction& transaction, CPart* part)
{
    if (!part || !part->GetScore())
        return;
    CScore& score = *part->GetScore();
    score.Repaginate();
    transaction.Begin(kChangesStep);
    CSystemRespacer respacer(nullptr, part);
    // Records before anything is removed; Apply below uses this once the part has its final staves
    // and spacing, still inside the same step.
    respacer.Record();
    if (m_applyVisibility) {
        part->DeleteUncheckedVoices(transaction, m_voiceVisible);
        score.Repaginate();
    }
    ApplyNamesAndVoices(transaction, *part, true, m_applyVoices);
    if (m_applyVisibility) {
        DeleteUncheckedStaves(transaction, *part);
        // The new spacing is given just when visibility was applied; otherwise the part keeps the
        // spacing it came with.
        part->FormatMeasuresWithUndo(transaction, kNewLineMargin, kNewSpaceAbove, kNewSpaceBelow);
        part->SetStaffSpacingForAll(transaction, kNewStaffSpacing);
    }
    respacer.Apply(transaction);
    transaction.End();
    score.Repaginate();
}
