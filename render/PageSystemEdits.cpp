// Edits of a row of music: widths and parameters of its columns, spacing, showing, hiding and inserting staves,
// voices and splitting. Each records operations on the columns, measures and staves in the caller's transaction;
// the row is rebuilt by the next pagination.

#include <algorithm>

#include "notation/BarlineChunk.h"
#include "platform/Ui.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

namespace {
// How far the columns of a split row move away from the barline, in page units.
constexpr std::int32_t kSplitGap = 1800;
// Staff numbers from 100 on have no entries in the voice table.
constexpr int kVoiceTableStaves = 100;
constexpr int kVoices = 4;

// One visible measure is enough: a staff hidden in some columns still counts as shown, and a
// column without a measure for the staff counts as hidden there.
bool IsShownIn(const std::vector<CRowColumn>& columns, int staffNumber)
{
    return std::any_of(columns.begin(), columns.end(), [staffNumber](const CRowColumn& column) {
        const CMeasure* measure = column.system->GetMeasure(staffNumber);
        return measure && measure->IsVisible();
    });
}

// The row's columns, or with `toEnd` every column of the part from the row's first one on.
std::vector<CSystem*> ColumnsFrom(const CPageSystem& row, bool toEnd)
{
    std::vector<CSystem*> systems = row.GetSystems();
    // An empty row has no first column to start from, so the empty list goes back before `front()`
    // is used.
    if (!toEnd || systems.empty())
        return systems;
    const CSystemManager* grid = systems.front()->GetSystemManager();
    if (!grid)
        return systems;
    // The row's own columns come in again through the index walk, so the list starts afresh. For a
    // row whose first column has index 5 in a part of 12 columns, the result is columns 5 to 11.
    systems.clear();
    for (int k = row.GetFirstSystem()->GetIndex(); k < grid->GetSystemCount(); ++k)
        systems.push_back(grid->GetSystem(k));
    return systems;
}
}  // namespace

// The stretched width becomes the base width column by column, so the columns keep their current
// proportions when the row is next spread over the page.
void CPageSystem::RecordResize(COperationTransaction& transaction)
{
    for (const CRowColumn& column : m_columns)
        column.system->ResizeWithUndo(transaction, column.system->GetLaidOutWidth());
}

void CPageSystem::RecordResizeTo(COperationTransaction& transaction, std::int32_t delta)
{
    // A row without content width has nothing to scale.
    if (m_contentWidth <= 0)
        return;
    // The sum is taken in double, so a large `delta` cannot overflow 32 bits. With a content width
    // of 10000 and a `delta` of 500 the factor is 1.05: a column laid out at 4000 becomes 4200,
    // and one at 3333 gives 3499.65, cut to 3499. A `delta` of 0 gives the factor 1 and the same
    // widths as RecordResize.
    const double factor = (static_cast<double>(delta) + m_contentWidth) / m_contentWidth;
    for (const CRowColumn& column : m_columns)
        column.system->ResizeWithUndo(transaction, static_cast<std::int32_t>(column.system->GetLaidOutWidth() * factor));
}

void CPageSystem::CopyParamsToLaterColumnsWithUndo(COperationTransaction& transaction)
{
    if (m_columns.empty())
        return;
    // The column after the row is the first of the next row, so its settings are the ones a later
    // column would meet if it moved down to start a row.
    const CSystem* source = GetLastSystem()->GetNext();
    if (!source)
        source = GetFirstSystem();
    // The loop starts at 1 because the first column holds the parameters in force for this row;
    // they must stay as they are.
    for (std::size_t k = 1; k < m_columns.size(); ++k)
        source->CopyParamsTo(m_columns[k].system, transaction, false);
}

void CPageSystem::SetLeftIndentWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    if (m_columns.empty())
        return;
    // The copy has to come before the new indent is set. In the last row of the part the first
    // column is itself the source, and the later columns would otherwise pick up the new indent
    // too.
    CopyParamsToLaterColumnsWithUndo(transaction);
    GetFirstSystem()->SetParamWithUndo(transaction, CSystem::kLeftIndent, value);
}

void CPageSystem::SetRightIndentWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    if (m_columns.empty())
        return;
    // As for the left indent, the later columns are given their parameters while the first column
    // still holds its old value.
    CopyParamsToLaterColumnsWithUndo(transaction);
    GetFirstSystem()->SetParamWithUndo(transaction, CSystem::kRightIndent, value);
}

void CPageSystem::SetSpaceAroundWithUndo(COperationTransaction& transaction, std::int32_t value, bool toEnd)
{
    for (CSystem* system : ColumnsFrom(*this, toEnd))
        system->SetParamWithUndo(transaction, CSystem::kLineMargin, value);
}

void CPageSystem::SetExtraSpaceAboveWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    // Just the first column is written, since it supplies the row's parameters. The later columns
    // keep their own value, which comes into force if one of them starts a row.
    if (!m_columns.empty())
        GetFirstSystem()->SetParamWithUndo(transaction, CSystem::kSpaceAbove, value);
}

void CPageSystem::SetNameOffsetWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    // Writing every column keeps the offset in force whichever of them starts a row after the next
    // pagination.
    for (const CRowColumn& column : m_columns)
        column.system->SetParamWithUndo(transaction, CSystem::kNameOffset, value);
}

void CPageSystem::SetExtraSpaceAboveAllWithUndo(COperationTransaction& transaction, std::int32_t value)
{
    for (const CRowColumn& column : m_columns)
        column.system->SetParamWithUndo(transaction, CSystem::kSpaceAbove, value);
}

void CPageSystem::SetStaffSpacingWithUndo(COperationTransaction& transaction, int staffRow, std::int32_t above,
                                          std::int32_t below, std::int32_t spacing, bool toEnd)
{
    const CPageStaff* row = GetStaff(staffRow);
    if (!row)
        return;
    // `staffRow` counts the staff rows present in this row, while measures are looked up by staff
    // number in the part. The two differ as soon as a staff is hidden: with staff 1 of three
    // hidden, staff row 1 is staff 2.
    const int number = row->GetStaffNumber();
    for (CSystem* system : ColumnsFrom(*this, toEnd))
        if (CMeasure* measure = system->GetMeasure(number))
            measure->SetParamsWithUndo(transaction, above, below, spacing);
}

// Takes a staff number rather than a staff row index, because a staff hidden throughout the row
// has no staff row to point at.
void CPageSystem::ShowStaffWithUndo(COperationTransaction& transaction, int staffNumber, bool toEnd)
{
    for (CSystem* system : ColumnsFrom(*this, toEnd))
        if (CMeasure* measure = system->GetMeasure(staffNumber))
            measure->ShowHideWithUndo(transaction, true);
}

void CPageSystem::HideStaffGroupWithUndo(COperationTransaction& transaction, int staffNumber, bool toEnd)
{
    if (m_columns.empty())
        return;
    const CSystemManager* grid = GetFirstSystem()->GetSystemManager();
    if (!grid || !grid->GetStaff(staffNumber))
        return;
    // The group grows upwards over ossia staves of the above kind and downwards over those of the
    // below kind, stopping at the first staff of another kind. With staves main, ossia above,
    // main, ossia below, main, hiding staff 2 takes staves 1 to 3 and leaves the main staves 0 and
    // 4.
    int first = staffNumber;
    while (first > 0 && grid->GetStaff(first - 1)->GetOssiaKind() == CStaff::kOssiaAbove)
        --first;
    int last = staffNumber;
    while (last + 1 < grid->GetStaffCount() && grid->GetStaff(last + 1)->GetOssiaKind() == CStaff::kOssiaBelow)
        ++last;
    const std::vector<CSystem*> systems = ColumnsFrom(*this, toEnd);
    for (int s = first; s <= last; ++s)
        for (CSystem* system : systems)
            if (CMeasure* measure = system->GetMeasure(s))
                measure->ClearWithUndo(transaction, true);
}

CStaff* CPageSystem::InsertStaffWithUndo(COperationTransaction& transaction, int staffRow, bool below,
                                         std::int32_t kind, std::int32_t x)
{
    const CPageStaff* row = GetStaff(staffRow);
    if (!row || !row->GetStaff() || m_columns.empty())
        return nullptr;
    CSystemManager* grid = GetFirstSystem()->GetSystemManager();
    CPart* part = grid ? grid->GetPart() : nullptr;
    if (!part)
        return nullptr;
    const int c = row->GetStaffNumber();
    const int n = grid->GetStaffCount();
    CStaff* result = nullptr;
    // Each branch below either sets `result` to an existing staff or sets `insertAt`, so -1 does
    // not reach the insertion.
    int insertAt = -1;
    // An ossia staff next to c that can take the ossia at x: it is shown here with no ossia at x yet, or hidden.
    auto reusable = [&](int s) {
        const CPageStaff* neighbour = FindStaff(grid->GetStaff(s));
        return !IsShownIn(m_columns, s) || !neighbour || neighbour->FindOssiaAt(x) == 0;
    };
    if (kind == CStaff::kMainStaff && !below) {
        int e = -1;
        bool decided = false;
        // Walks up to the nearest main staff. With 0 main, 1 ossia below, 2 ossia above and `c` =
        // 3, staff 2 is passed over, staff 1 sets `e` to 2, and a shown staff 0 ends the search
        // with `insertAt` 2: the new staff lands between the two ossia staves, and each stays
        // beside its own main staff.
        for (int s = c - 1; s >= 0 && !decided; --s) {
            const std::int32_t k = grid->GetStaff(s)->GetOssiaKind();
            if (k == CStaff::kOssiaBelow) {
                // The ossia staves below the staff above stay with it: insert after the lowest of them.
                if (e < 0)
                    e = s + 1;
            } else if (k == CStaff::kMainStaff) {
                decided = true;
                if (!IsShownIn(m_columns, s))
                    result = grid->GetStaff(s);
                else
                    insertAt = e >= 0 ? e : s + 1;
            }
        }
        // No main staff lies above, so the new one goes below any ossia staves of the below kind
        // found on the way, or else to the very top.
        if (!decided)
            insertAt = e >= 0 ? e : 0;
    } else if (kind == CStaff::kMainStaff) {
        int e = -1;
        bool decided = false;
        // The mirror image of the search upwards. With `c` = 0, 1 ossia below, 2 ossia above and a
        // shown main staff 3, `e` becomes 2 and the new staff goes in before staff 2. A hidden
        // main staff found first is reused instead.
        for (int s = c + 1; s < n && !decided; ++s) {
            const std::int32_t k = grid->GetStaff(s)->GetOssiaKind();
            if (k == CStaff::kOssiaAbove) {
                // The ossia staves above the staff below stay with it: insert before the highest of them.
                if (e < 0)
                    e = s;
            } else if (k == CStaff::kMainStaff) {
                decided = true;
                if (!IsShownIn(m_columns, s))
                    result = grid->GetStaff(s);
                else
                    insertAt = e >= 0 ? e : s;
            }
        }
        if (!decided)
            insertAt = e >= 0 ? e : n;
    } else if (kind == CStaff::kOssiaBelow && below) {
        // The last staff has no neighbour below; testing this first keeps the lookup of `c + 1`
        // within the staff count.
        if (c == n - 1)
            insertAt = n;
        else if (grid->GetStaff(c + 1)->GetOssiaKind() == CStaff::kOssiaBelow && reusable(c + 1))
            result = grid->GetStaff(c + 1);
        else
            insertAt = c + 1;
    } else if (kind == CStaff::kOssiaAbove && !below) {
        // Staff 0 has no neighbour above, so this test keeps `c - 1` from going below zero.
        if (c == 0)
            insertAt = 0;
        else if (grid->GetStaff(c - 1)->GetOssiaKind() == CStaff::kOssiaAbove && reusable(c - 1))
            result = grid->GetStaff(c - 1);
        else
            insertAt = c;
    } else {
        // An ossia kind asked for on the opposite side, such as an ossia above placed below the
        // staff, goes directly next to `c` without looking for a staff to reuse.
        insertAt = below ? c + 1 : c;
    }
    if (!result)
        result = part->InsertStaffWithUndo(transaction, insertAt, kind, row->GetStaff());
    if (!result)
        return nullptr;
    // A main staff, reused or new, is made visible in this row's columns; the rest of the part is
    // not touched here.
    if (kind == CStaff::kMainStaff) {
        const int number = result->GetIndex();
        for (const CRowColumn& column : m_columns)
            if (CMeasure* measure = column.system->GetMeasure(number))
                measure->ShowHideWithUndo(transaction, true);
    }
    result->CopyFirstVisibleParamsWithUndo(transaction);
    return result;
}

void CPageSystem::GetVoiceContentMap(std::int32_t* table) const
{
    // The caller's table must have room for all 400 entries. Staves without a staff row here keep
    // their zeros.
    std::fill(table, table + kVoiceTableStaves * kVoices, 0);
    for (const CPageStaff* staff : m_staves) {
        const int number = staff->GetStaffNumber();
        if (number < 0 || number >= kVoiceTableStaves)
            continue;
        for (int voice = 0; voice < kVoices; ++voice)
            if (staff->HasVoiceContent(voice))
                table[number * kVoices + voice] = 1;
    }
}

// Reads the layout that GetVoiceContentMap fills. A map passed back unchanged deletes just the
// voices without content in this row; a caller deletes a voice with content by setting its entry
// to 0.
void CPageSystem::DeleteVoicesWithUndo(COperationTransaction& transaction, const std::int32_t* table, bool toEnd)
{
    for (CPageStaff* staff : m_staves) {
        const int number = staff->GetStaffNumber();
        if (number < 0 || number >= kVoiceTableStaves)
            continue;
        for (int voice = 0; voice < kVoices; ++voice)
            if (table[number * kVoices + voice] == 0)
                staff->DeleteVoiceWithUndo(transaction, voice, toEnd);
    }
}

bool CPageSystem::SplitAtBarlineWithUndo(COperationTransaction& transaction, const CBarlineChunk* barline,
                                         std::int32_t x)
{
    if (!barline || m_columns.empty())
        return false;
    CSystem* a = nullptr;
    CSystem* b = nullptr;
    // `a` is the column ending at the barline and `b` the one beginning there. A barline at either
    // edge of the row yields one of them at most, and the method returns before anything is
    // recorded.
    for (const CRowColumn& column : m_columns) {
        if (column.system->GetEndBarline() == barline)
            a = column.system;
        if (column.system->GetBeginBarline() == barline)
            b = column.system;
    }
    if (!a || !b)
        return false;
    CSystem* f = GetFirstSystem();
    // The indents and the height are read before the first edit, so the values below are all
    // worked out from the unsplit row.
    const std::int32_t fLeft = f->GetParam(CSystem::kLeftIndent);
    const std::int32_t fRight = f->GetParam(CSystem::kRightIndent);
    const std::int32_t height = GetHeight();
    // The two indents leave each half in its old place, apart by the gap. With both old indents 0,
    // a content width of 20000 and `x` = 8000, the new row gets a left indent of 9800 and this row
    // a right indent of 13800.
    b->SetParamWithUndo(transaction, CSystem::kLeftIndent, fLeft + x + kSplitGap);
    f->SetParamWithUndo(transaction, CSystem::kRightIndent, fRight + m_contentWidth - x + kSplitGap);
    // Each half loses one gap of width to its indent, so the column next to the barline gives up
    // the same 1800 and the others need not shrink.
    a->ResizeWithUndo(transaction, a->GetWidth() - kSplitGap);
    b->ResizeWithUndo(transaction, b->GetWidth() - kSplitGap);
    // The new row is drawn at the height of this one.
    b->SetParamWithUndo(transaction, CSystem::kSpaceAbove, m_extraSpaceAbove - height);
    // The new row takes its staff spacing from the first column of this one, staff by staff, so
    // that the staves of the two halves can line up. Staves lacking a measure in either column are
    // skipped.
    for (int s = 0; s < b->GetSlotCount(); ++s) {
        CMeasure* target = b->GetMeasure(s);
        const CMeasure* model = f->GetMeasure(s);
        if (!target || !model)
            continue;
        for (const int kind : {CMeasure::kSpaceAbove, CMeasure::kStaffSpacing, CMeasure::kSpaceBelow,
                               CMeasure::kLyricsPosition})
            target->SetParamWithUndo(transaction, kind, model->GetParam(kind));
    }
    return true;
}

CPageSystem* CPageSystem::GetPrevRow() const
{
    const CPart* part = m_columns.empty() ? nullptr : GetFirstSystem()->GetPart();
    if (!part)
        return nullptr;
    const CPageSystemList& rows = part->GetPageSystems();
    // Starts at 1 because the first row of the part has none before it. A row that is not in the
    // part's list also gives null.
    for (int n = 1; n < rows.GetCount(); ++n)
        if (rows.GetAt(n) == this)
            return rows.GetAt(n - 1);
    return nullptr;
}

CPageSystem* CPageSystem::GetNextRow() const
{
    const CPart* part = m_columns.empty() ? nullptr : GetFirstSystem()->GetPart();
    if (!part)
        return nullptr;
    const CPageSystemList& rows = part->GetPageSystems();
    // Stops one short of the end, so the last row finds no match and gives null.
    for (int n = 0; n + 1 < rows.GetCount(); ++n)
        if (rows.GetAt(n) == this)
            return rows.GetAt(n + 1);
    return nullptr;
}

namespace {
// "Numbers of barlines in systems aren't equal or there are no barlines. ..."
constexpr unsigned kUnequalRowsMessage = 61471;

// A missing neighbour is reported with the same message as an unequal count, so callers get a
// message box with every false answer.
bool HasColumnCount(const CPageSystem* other, std::size_t count)
{
    if (other && other->GetColumns().size() == count)
        return true;
    platform::MessageBox(kUnequalRowsMessage, platform::Buttons::Ok, platform::Icon::Error);
    return false;
}
}  // namespace

bool CPageSystem::IsSameWidthAsPrev() const
{
    return HasColumnCount(GetPrevRow(), m_columns.size());
}

bool CPageSystem::IsSameWidthAsNext() const
{
    return HasColumnCount(GetNextRow(), m_columns.size());
}

namespace {
// Every column of the later row moves its staves into the column of the earlier row with the same index.
bool MergeRows(const CPageSystem& earlier, const CPageSystem& later, COperationTransaction& transaction)
{
    // The columns are taken first: each merge deletes a column of the later row.
    const std::vector<CSystem*> targets = earlier.GetSystems();
    const std::vector<CSystem*> sources = later.GetSystems();
    // The counts are compared before the first merge, so unequal rows leave the transaction as it
    // was.
    if (targets.empty() || targets.size() != sources.size())
        return false;
    for (std::size_t k = 0; k < sources.size(); ++k)
        if (!sources[k]->RelinkInto(targets[k], transaction))
            return false;
    return true;
}
}  // namespace

bool CPageSystem::RelinkWithPrev(COperationTransaction& transaction)
{
    const CPageSystem* previous = GetPrevRow();
    // The row higher in the score is passed first in both directions. Here this row's columns are
    // the ones that go away; in RelinkWithNext they are the ones that stay.
    return previous && MergeRows(*previous, *this, transaction);
}

bool CPageSystem::RelinkWithNext(COperationTransaction& transaction)
{
    const CPageSystem* next = GetNextRow();
    return next && MergeRows(*this, *next, transaction);
}

void CPageSystem::RelinkStaves(const int* order, int count, COperationTransaction& transaction, int value)
{
    // Only the row's last column passes `value` on: a column that hands the order to the columns after it would
    // otherwise reorder the row's later columns once more for every column before them.
    const std::vector<CSystem*> systems = GetSystems();
    // For a row of three columns and `value` 8, the calls get 0, 0 and 8.
    for (std::size_t k = 0; k < systems.size(); ++k)
        systems[k]->ReorderStaves(order, count, transaction, k + 1 == systems.size() ? value : 0);
}

void CPageSystemList::DeleteStaffWithUndo(COperationTransaction& transaction, const CStaff* staff, int firstColumn)
{
    for (CPageSystem* row : m_rows) {
        // The test looks at where a row starts, so a row that contains `firstColumn` further along
        // is left out: with rows starting at 0, 4 and 8 and `firstColumn` 5, just the last is
        // edited. The empty test comes first because such a row has no first column to ask.
        if (row->IsEmpty() || row->GetFirstSystem()->GetIndex() < firstColumn)
            continue;
        if (CPageStaff* staffRow = row->FindStaff(staff))
            staffRow->DeleteWithUndo(transaction);
    }
}

void CPageSystemList::RelinkAll(COperationTransaction& transaction)
{
    // The rows can be handled in any order: each reads from the first column of a row, and the
    // copying writes to later columns only.
    for (CPageSystem* row : m_rows)
        row->CopyParamsToLaterColumnsWithUndo(transaction);
}
