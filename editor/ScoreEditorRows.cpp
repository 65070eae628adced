// The editor's commands on its current line of music (a new line after or before it, the line removed), on its
// staves, and the removal of the current part.

#include <algorithm>

#include "editor/ScoreEditor.h"
#include "editor/StepScope.h"
#include "notation/LongChunkData.h"
#include "notation/OssiaChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "render/PageStaff.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kInsertSystemBelowStep = 44001;
constexpr std::int32_t kInsertSystemAboveStep = 44002;
constexpr std::int32_t kDeleteSystemStep = 44003;
constexpr std::int32_t kInsertStaffAboveStep = 44005;
constexpr std::int32_t kInsertStaffBelowStep = 44006;
constexpr std::int32_t kInsertOssiaAboveStep = 44137;
constexpr std::int32_t kInsertOssiaBelowStep = 44138;
constexpr std::int32_t kDeleteOssiaStep = 44139;

// Staves that are not main staves add nothing, so the result can be smaller than the part's staff
// count.
int CountMainStaves(const CSystemManager& grid)
{
    int count = 0;
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        count += grid.GetStaff(s)->IsMainStaff();
    return count;
}

// The main staff `n` of the part, counted over its main staves only; null when there is none.
const CStaff* MainStaff(const CSystemManager& grid, int n)
{
    if (n < 0)
        return nullptr;
    // `n` is counted down only on main staves, because the && skips the decrement on others. With
    // main, ossia, main and n = 1, the first staff lowers n to 0, the ossia leaves it alone, and
    // the third staff is returned.
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        if (grid.GetStaff(s)->IsMainStaff() && n-- == 0)
            return grid.GetStaff(s);
    return nullptr;
}

}  // namespace

bool CScoreEditor::InsertSystemBelow()
{
    return InsertSystemBesideLine(false);
}

bool CScoreEditor::InsertSystemAbove()
{
    return InsertSystemBesideLine(true);
}

// The neighbour `next` is the line's first column when inserting above and its last when inserting
// below; it supplies both the insertion index and the parameters of the new column.
bool CScoreEditor::InsertSystemBesideLine(bool above)
{
    if (!ValidateIfStale() || !m_system || !m_page || !m_part || !m_system->GetFirstSystem())
        return false;
    CSystem* next = above ? m_system->GetFirstSystem() : m_system->GetLastSystem();
    CSystemManager& grid = *m_part->GetSystemManager();
    const std::int32_t width = m_page->GetPrintableWidth();
    {
        CStepScope step(Transaction(), above ? kInsertSystemAboveStep : kInsertSystemBelowStep);
        // For a line holding columns 4 to 6, above inserts at 4 and pushes the line's columns on,
        // while below inserts at 6 + 1 = 7.
        CSystem* added = grid.InsertSystemWithUndo(Transaction(), next->GetIndex() + (above ? 0 : 1), above);
        if (added) {
            next->CopyParamsTo(added, Transaction(), false);
            // Above the line its signatures now begin one column earlier: the time signature moves when the new
            // column has none in force, and each staff's key is given to its new measure.
            if (above && !added->GetTimeSignature())
                next->MoveTimeSignatureTo(added, Transaction());
            // `above` is part of the loop condition, so nothing is copied when inserting below.
            // The bounds stop at the shorter of the two columns, and a slot without a measure on
            // either side is skipped.
            for (int s = 0; above && s < next->GetSlotCount() && s < added->GetSlotCount(); ++s) {
                CMeasure* measure = next->GetMeasure(s);
                CMeasure* into = added->GetMeasure(s);
                if (measure && into)
                    measure->CopyKeySignatureTo(Transaction(), *into);
            }
            added->ResizeWithUndo(Transaction(), width);
        }
        RefreshVerticalEvents();
    }
    // The hot element was found in the layout before the change, so it is dropped before the pages
    // are laid out again.
    ForgetHotElement();
    RepaginateCurrentPart();
    return true;
}

// Removes every column of the current line as one step. The first index and the count are read
// before anything is deleted, because the loop must not depend on a line whose columns are
// disappearing. For columns 4 to 6 it deletes index 4 three times.
bool CScoreEditor::RemoveSystems()
{
    if (!ValidateIfStale() || !m_system || !m_part || !m_system->GetFirstSystem())
        return false;
    CSystemManager& grid = *m_part->GetSystemManager();
    const int first = m_system->GetFirstSystem()->GetIndex();
    const int count = static_cast<int>(m_system->GetSystems().size());
    {
        CStepScope step(Transaction(), kDeleteSystemStep);
        // Each deletion moves the next column to `first`; the part keeps its last column, emptied.
        for (int n = 0; n < count; ++n) {
            CSystem* column = grid.GetSystem(first);
            if (!column)
                break;
            // Tested before each deletion, so the part never drops to zero columns. If the line is
            // the whole part with three columns, two are deleted and the third is cleared.
            if (grid.GetSystemCount() <= 1) {
                column->ClearWithUndo(Transaction());
                break;
            }
            column->DeleteWithUndo(Transaction());
        }
        RefreshVerticalEvents();
    }
    ForgetHotElement();
    RepaginateCurrentPart();
    return true;
}

// With fewer than two main staves in the part, inserting is allowed. Otherwise the preceding main
// staff must exist and be left out of this line: if the part has main staves 0, 1 and 2 and the
// line shows 0 and 2, staff 2 allows it and staff 0 does not.
bool CScoreEditor::CanInsertStaffAbove()
{
    if (!ValidateIfStale() || !m_part || !m_system || !m_staff)
        return false;
    const CSystemManager& grid = *m_part->GetSystemManager();
    if (CountMainStaves(grid) < 2)
        return true;
    const int n = m_staff->GetNonOssiaIndex();
    const CStaff* before = n != 0 ? MainStaff(grid, n - 1) : nullptr;
    return before && !m_system->ContainsStaff(before);
}

bool CScoreEditor::CanInsertStaffBelow()
{
    if (!ValidateIfStale() || !m_part || !m_system || !m_staff)
        return false;
    const CSystemManager& grid = *m_part->GetSystemManager();
    if (CountMainStaves(grid) < 2)
        return true;
    // Any staff whose next main staff is left out of the line can show it again, not only the first staff.
    const CStaff* after = MainStaff(grid, m_staff->GetNonOssiaIndex() + 1);
    // On the part's last main staff the lookup gives null, so the answer is false.
    return after && !m_system->ContainsStaff(after);
}

bool CScoreEditor::InsertStaffAbove()
{
    return InsertStaffNextToCurrent(false);
}

bool CScoreEditor::InsertStaffBelow()
{
    return InsertStaffNextToCurrent(true);
}

// Here true means below, the reverse of the flag of InsertSystemBesideLine. The CanInsert checks
// are not repeated here, so a caller that wants their rule must ask first.
bool CScoreEditor::InsertStaffNextToCurrent(bool below)
{
    if (!ValidateIfStale() || !m_system || !m_staff)
        return false;
    {
        CStepScope step(Transaction(), below ? kInsertStaffBelowStep : kInsertStaffAboveStep);
        m_system->InsertStaffWithUndo(Transaction(), m_staffIndex, below, CStaff::kMainStaff, 0);
        RefreshVerticalEvents();
    }
    ForgetHotElement();
    RepaginateCurrentPart();
    return true;
}

// Ossia staves are left out of the count, so a line with one main staff and two ossias gives 1 and
// refuses the removal.
bool CScoreEditor::CanRemoveStaff()
{
    if (!ValidateIfStale() || !m_system || !m_staff)
        return false;
    int shown = 0;
    for (int i = 0; i < m_system->GetStaffCount(); ++i)
        shown += !m_system->GetStaff(i)->IsOssia();
    return shown > 1;
}

bool CScoreEditor::RemoveStaff()
{
    if (!CanRemoveStaff())
        return false;
    m_staff->DeleteWithUndo(Transaction());
    ForgetHotElement();
    RepaginateCurrentPart();
    return true;
}

bool CScoreEditor::CanRemoveCurrentPart()
{
    // Validation comes first in the chain, so the score and part pointers are read only after it
    // has succeeded.
    return ValidateIfStale() && m_score && m_part && m_score->GetPartCount() > 1;
}

bool CScoreEditor::RemoveCurrentPart()
{
    if (!CanRemoveCurrentPart())
        return false;
    // The part before the removed one takes over; with the first part removed, the new first part.
    const int next = std::max(0, m_score->IndexOfPart(m_part) - 1);
    // The takeover index has to be computed before this call, while the part can still be found in
    // the score. Removing part 2 gives 1; removing part 0 gives max(0, -1) = 0.
    m_score->DeletePartWithUndo(m_part, Transaction());
    ForgetHotElement();
    m_score->Repaginate();
    // The old staff index belonged to a line of the removed part, so it is reset before moving to
    // the other part.
    m_staffIndex = 0;
    GoTo(kGoToPart, next);
    return true;
}

// The ossia commands act on a point, not on the staff that was current before. The page is chosen
// first, then tracking sets the current staff and line on it, so callers must read m_staff and
// m_system only after this returns.
CHitPoint CScoreEditor::TrackPointAt(QPoint device)
{
    const CHitPoint point = MakeHitPoint(device);
    SetPageFromPoint(point);
    TrackPointer(point, false, false);
    return point;
}

bool CScoreEditor::InsertOssia(QPoint device, bool above)
{
    const CHitPoint point = TrackPointAt(device);
    if (!m_staff || !m_system || !m_staff->GetStaff())
        return false;
    std::int32_t offset = 0;
    const CMeasure* under = m_staff->HitTestMeasure(point.x, offset, false);
    if (!under || !under->GetSystem())
        return false;
    // On an ossia staff the new ossia keeps to that staff's side.
    const std::int32_t kind = m_staff->IsOssia()           ? m_staff->GetStaff()->GetOssiaKind()
                              : above                     ? CStaff::kOssiaAbove
                                                          : CStaff::kOssiaBelow;
    {
        CStepScope step(Transaction(), above ? kInsertOssiaAboveStep : kInsertOssiaBelowStep);
        // The insert call takes a "below" flag, hence `!above`. The x is made relative to the
        // staff: a press at 350 on a staff starting at 120 passes 230.
        CStaff* ossiaStaff = m_system->InsertStaffWithUndo(Transaction(), m_staffIndex, !above, kind,
                                                           point.x - m_staff->GetOriginX());
        // The new staff's measure is looked up by the column index of the measure under the
        // pointer, which puts the ossia in the same column.
        CMeasure* measure = ossiaStaff ? ossiaStaff->GetMeasure(under->GetSystem()->GetIndex()) : nullptr;
        if (measure) {
            // Start and end are the same measure, from 0 to kMeasureWidth, so the ossia spans that
            // one measure.
            CreateOssiaWithUndo(Transaction(), measure, 0, measure, CMeasureChunk::kMeasureWidth);
            if (!measure->IsVisible())
                measure->ShowHideWithUndo(Transaction(), true);
        }
    }
    ForgetHotElement();
    RepaginateCurrentPart();
    return true;
}

bool CScoreEditor::RemoveOssia(QPoint device)
{
    const CHitPoint point = TrackPointAt(device);
    if (!m_staff || !m_staff->IsOssia() || !m_staff->GetStaff())
        return false;
    CStaff* staff = m_staff->GetStaff();
    // An id of 0 means no ossia at that x; the lookup is then skipped and nothing is recorded.
    const std::uint32_t id = m_staff->FindOssiaAt(point.x - m_staff->GetOriginX());
    CLongChunkData* ossia = id != 0 ? staff->FindLongChunkById(id) : nullptr;
    if (!ossia)
        return false;
    {
        CStepScope step(Transaction(), kDeleteOssiaStep);
        // The ossia must be deleted before the measures are updated, since the update goes by the
        // ossias that remain. Both changes, and a possible removal of the staff, share one step.
        ossia->DeleteWithUndo(Transaction());
        // The measures left without an ossia are hidden; with none left the staff itself goes.
        if (staff->UpdateOssiaMeasures(Transaction()))
            staff->DeleteWithUndo(Transaction());
    }
    ForgetHotElement();
    SyncWithScore();
    return true;
}

// Answers for the staff that is current now, without tracking a point as RemoveOssia does.
bool CScoreEditor::IsOssiaCurrent()
{
    return ValidateIfStale() && m_staff && m_staff->IsOssia();
}
