// The editor's commands over its whole current part: empty pages appended, signatures and clefs unified, and the
// staves regrouped by braces and grand-staff brackets; and parts inserted beside it.

#include <algorithm>
#include <cstdint>

#include <QApplication>

#include "core/Progress.h"
#include "dialogs/document/BracketDlg.h"
#include "dialogs/newscore/NewZivDlg.h"
#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "editor/UnifyScoreOptions.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/NewScoreRecord.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/StaffConnectionList.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kUnifyScoreStep = 44157;
// Must equal the number of progress::Step calls in UnifyScore: one after each of the five passes,
// where a pass that is switched off still steps.
constexpr int kUnifySteps = 5;
// The three ids have to stay consecutive, since HasBracketing tests for them as a range.
constexpr unsigned kBracketNone = 32951;
constexpr unsigned kBracketBrace = 32952;
constexpr unsigned kBracketGrandStaff = 32953;

// The rows of a part as a bracketing command leaves them.
CStaffConnectionList Regrouped(const CSystemManager& manager, unsigned id)
{
    // The new flags live in this list until Apply, so a caller can compare the result with the
    // staves and drop it.
    CStaffConnectionList rows(manager);
    CBracketDlg tool(rows);
    // Old groups go first, so that the outcome holds no remains of them. For kBracketNone this is
    // the whole job.
    tool.ApplyToRows(CBracketDlg::kClearGroups, false, false);
    if (id == kBracketBrace)
        tool.ApplyToRows(CBracketDlg::kBraceField, false, true);
    else if (id == kBracketGrandStaff)
        tool.ApplyToRows(CBracketDlg::kGrandStaffField, false, true);
    return rows;
}

// Compares the flags wanted for each row with those its staff has now. Rows without a staff are
// skipped, so a list of only such rows counts as unchanged.
bool ChangesAnything(const CStaffConnectionList& rows)
{
    for (int n = 0; n < rows.GetCount(); ++n) {
        const CStaffConnectionList::Entry& entry = rows.GetEntry(n);
        if (entry.staff && entry.flags != entry.staff->GetConnectionFlags())
            return true;
    }
    return false;
}

}  // namespace

// Both outputs are set before validation can fail, so the caller gets at least 1 and 1 on every
// path.
void CScoreEditor::GetEmptyPagesPreset(int& lines, int& measuresPerLine)
{
    lines = 1;
    measuresPerLine = 1;
    if (!ValidateIfStale())
        return;
    if (m_page)
        lines = std::max(1, m_page->GetRowCount());
    if (m_system)
        measuresPerLine = std::max(1, static_cast<int>(m_system->GetSystems().size()));
}

void CScoreEditor::AddEmptyPages(int lines, int measuresPerLine)
{
    if (!ValidateIfStale() || !m_part)
        return;
    m_part->AddEmptyLinesWithUndo(Transaction(), lines, measuresPerLine);
    SyncWithScore();
}

void CScoreEditor::UnifyScore(const TUnifyScoreOptions& options, IProgress* progress)
{
    if (!ValidateIfStale() || !m_part)
        return;
    COperationTransaction& transaction = Transaction();
    {
        // The scope ends at the closing brace, so the step is over before SyncWithScore runs.
        CStepScope step(transaction, kUnifyScoreStep);
        progress::PushStage(progress, kUnifySteps);
        m_part->RemoveUselessKeySignatures(transaction);
        progress::Step(progress);
        m_part->RemoveUselessClefs(transaction);
        progress::Step(progress);
        if (options.keySignatures) {
            if (options.keyBasis == TUnifyScoreOptions::kFirstMeasure)
                m_part->ResetKeySignatures(transaction);
            else
                m_part->UnifyKeySignaturesInColumns(transaction);
        }
        progress::Step(progress);
        if (options.timeSignatures)
            m_part->KeepFirstTimeSignature(transaction);
        progress::Step(progress);
        if (options.clefs)
            m_part->ResetClefs(transaction, options.parseForChanges);
        progress::Step(progress);
        progress::PopStage(progress);
    }
    SyncWithScore();
}

// Works out the rows first and asks for the transaction only when a staff would change; choosing
// the present bracketing again returns false.
bool CScoreEditor::SetBracketing(unsigned id)
{
    if (!ValidateIfStale() || !m_part || !m_part->GetSystemManager())
        return false;
    const CStaffConnectionList rows = Regrouped(*m_part->GetSystemManager(), id);
    if (!ChangesAnything(rows))
        return false;
    rows.Apply(Transaction());
    SyncWithScore();
    return true;
}

// Finds the state by trial: builds the rows that the command would leave and answers true when
// they match the staves as they are.
bool CScoreEditor::HasBracketing(unsigned id)
{
    // Without the range test an id such as 32954 would be answered as if it were kBracketNone,
    // because Regrouped only clears the groups for it.
    if (id < kBracketNone || id > kBracketGrandStaff || !ValidateIfStale() || !m_part ||
        !m_part->GetSystemManager())
        return false;
    return !ChangesAnything(Regrouped(*m_part->GetSystemManager(), id));
}

bool CScoreEditor::InsertPartAt(int index)
{
    ValidateIfStale();
    if (!m_score)
        return false;
    CNewZivDlg dialog(QApplication::activeWindow());
    if (dialog.DoModalFromDocument(m_score) != QDialog::Accepted) {
        InvalidateLayout();
        ValidateIfStale();
        return false;
    }
    return InsertPartFromRecord(index, dialog.MakeRecord());
}

// With the current part at index 2 this passes 2 and InsertPartAfter passes 3; without a current
// part both pass 0.
bool CScoreEditor::InsertPartBefore()
{
    return InsertPartAt(m_score && m_part ? m_score->IndexOfPart(m_part) : 0);
}

bool CScoreEditor::InsertPartAfter()
{
    return InsertPartAt(m_score && m_part ? m_score->IndexOfPart(m_part) + 1 : 0);
}

bool CScoreEditor::InsertPartFromRecord(int index, const CNewScoreRecord& record)
{
    if (!m_score)
        return false;
    CPart* part = m_score->InsertPartFromTemplateWithUndo(Transaction(), index, record.system, record.pageTemplates,
                                                          record.header, record.pageLayout);
    // Moves the position to the first system and staff of the new part's first page. If the
    // insertion failed or gave no page, the old indices stay.
    if (part && part->GetPageCount() > 0) {
        m_pageIndex = ScoreIndexOfPage(part->GetPage(0));
        m_systemIndex = 0;
        m_staffIndex = 0;
    }
    InvalidateLayout();
    if (m_score->GetChangeCounter() != 0)
        ValidatePosition();
    ScrollToCurrentSystem(0, nullptr);
    return part != nullptr;
}
