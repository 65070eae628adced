// Edits that change the structure or format of a whole part: empty lines, column widths per row, indents,
// spacings, voices, connections and the joining of another part.

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "notation/TimeSignatureChunk.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/SpanningSegmentHold.h"
#include "score/Staff.h"
#include "score/StaffConnectionList.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/StaffOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kAddEmptyPagesStep = 44165;
constexpr std::int32_t kCreateStaffStep = 44112;
// Wide enough that pagination gives a column a row of its own: a tenth of the largest 32-bit unsigned value.
constexpr std::int32_t kLineWideWidth = 429496729;
// Staves from index 100 on are left alone by DeleteUncheckedVoices, even if its flag list is
// longer than 100 * 4 entries.
constexpr int kVoiceFlagStaves = 100;
// Also the stride of the voice flag list: the flag of staff s and voice v lies at s * 4 + v.
constexpr int kVoices = 4;

// The row that holds `system` and the width its columns may share: the page's line width less the row's indents.
const CPageSystem* FindRow(const CPart& part, const CSystem* system, std::int32_t* available)
{
    for (const auto& page : part.GetPages()) {
        for (int r = 0; r < page->GetRowCount(); ++r) {
            const CPageSystem* row = page->GetRow(r);
            const auto& systems = row->GetSystems();
            if (std::find(systems.begin(), systems.end(), system) == systems.end())
                continue;
            // `available` is written only when the row is found, so callers preset it or test the
            // returned row. The indents come from the row's first column alone; that column exists
            // here because `system` was just found in the list.
            if (available) {
                const CSystem* first = systems.front();
                *available = page->GetPrintableWidth() - first->GetParam(CSystem::kLeftIndent) -
                             first->GetParam(CSystem::kRightIndent);
            }
            return row;
        }
    }
    // The column lies on no row, for example because it was inserted and the part has not been
    // paginated since.
    return nullptr;
}

// Where each column lies in the part's layout: its row and the width that row's columns may share (as FindRow
// answers), from one walk over the pages.
struct TRowPlace {
    // Points into the part's current layout, so a place must not be used after Repaginate;
    // DistributeWidths takes a new map instead.
    const CPageSystem* row = nullptr;
    std::int32_t available = 0;
};

// Lets a caller look up many columns without walking the pages for each. A column that lies on no
// row has no entry, so callers test the result of find() before they use it.
std::unordered_map<const CSystem*, TRowPlace> RowPlaces(const CPart& part)
{
    std::unordered_map<const CSystem*, TRowPlace> places;
    for (const auto& page : part.GetPages()) {
        for (int r = 0; r < page->GetRowCount(); ++r) {
            const CPageSystem* row = page->GetRow(r);
            const auto& systems = row->GetSystems();
            // An empty row has no first column to read the indents from, and front() on an empty
            // vector is undefined.
            if (systems.empty())
                continue;
            const CSystem* first = systems.front();
            const std::int32_t available = page->GetPrintableWidth() - first->GetParam(CSystem::kLeftIndent) -
                                           first->GetParam(CSystem::kRightIndent);
            // Columns of one row share the same row pointer and width. emplace keeps an existing
            // entry, so a column met twice stays with its first row, as in FindRow.
            for (const CSystem* system : systems)
                places.emplace(system, TRowPlace{row, available});
        }
    }
    return places;
}
}  // namespace

// Reads the connections from the manager into a list, propagates them there and then writes the
// result back. The changes go into the caller's step, as no Begin or End is called here.
void CPart::NormalizeConnections(COperationTransaction& transaction)
{
    if (!m_manager)
        return;
    CStaffConnectionList list(*m_manager);
    list.PropagateAll();
    list.Apply(transaction);
}

// Appends lines * columnsPerLine columns as one undo step. The first column of each line goes in
// very wide so that it gets a row of its own; once the part is laid out, that row tells how much
// width there is to share, and the column shrinks to its share before the others follow.
void CPart::AddEmptyLinesWithUndo(COperationTransaction& transaction, int lines, int columnsPerLine)
{
    // The last column serves as the model for the new ones, so a part without columns has nothing
    // to copy from.
    if (!m_manager || m_manager->GetSystemCount() == 0)
        return;
    // Zero or a negative count becomes one column per line, which also keeps the division below
    // from dividing by zero.
    columnsPerLine = std::max(columnsPerLine, 1);
    transaction.Begin(kAddEmptyPagesStep);
    // Taken before the first insertion, so each new column copies the parameters of the old last
    // column and not of one just added.
    CSystem* model = m_manager->GetLastSystem();
    auto append = [&](std::int32_t width) {
        // An index equal to the column count puts the new column at the end.
        CSystem* added = m_manager->InsertSystemWithUndo(transaction, m_manager->GetSystemCount(), false);
        if (!added)
            return added;
        added->ResizeWithUndo(transaction, width);
        added->ShowMainMeasuresWithUndo(transaction);
        model->CopyParamsTo(added, transaction, true);
        return added;
    };
    for (int line = 0; line < lines; ++line) {
        CSystem* first = append(kLineWideWidth);
        // Leaves the loop rather than the method, so that the final layout and the End that
        // matches Begin still run.
        if (!first)
            break;
        // FindRow reads the pages, and the new column is on none of them until the part is laid
        // out again.
        Repaginate();
        std::int32_t available = 0;
        // If the column still lies on no row, its own laid-out width is shared out instead.
        if (!FindRow(*this, first, &available))
            available = first->GetLaidOutWidth();
        // Whole-number division: a line of 1000 with 3 columns gives 333 each and leaves 1 unit
        // unused.
        const std::int32_t width = available / columnsPerLine;
        first->ResizeWithUndo(transaction, width);
        for (int c = 1; c < columnsPerLine; ++c)
            append(width);
    }
    Repaginate();
    transaction.End();
}

// Sizes the columns in groups of columnsPerLine, each group sharing its line evenly. A negative
// `first` counts as 0 and `last` is cut to the last column. It opens no step of its own, so the
// changes belong to the caller's.
void CPart::DistributeWidths(COperationTransaction& transaction, int first, int last, int columnsPerLine)
{
    if (!m_manager)
        return;
    // At least 1, since this value is both the divisor of the width and the step of the loops;
    // with 0 they would not advance.
    const int n = std::max(columnsPerLine, 1);
    // In a part without columns this gives -1, so both the quick pass and the loop after it do
    // nothing.
    last = std::min(last, m_manager->GetSystemCount() - 1);
    // The spanning pieces, which the rows do not need, are rebuilt once at the end rather than once per row.
    CSpanningSegmentHold hold(*m_manager);
    const int start = std::max(first, 0);
    // Laying the part out again after each row (the loop below) costs the whole part per row. So first every row
    // is sized at once against the line of the page its first column lies on now, the part is laid out once, and
    // each row is checked to have come out as the loop makes it: starting at its column, on a page whose line
    // its columns share evenly. The loop takes over from the first row that did not (pages of other widths, or
    // columns that do not fit).
    int from = start;
    if (start <= last) {
        // One map serves the whole first pass: the resizes do not lay the part out, so the widths
        // come from the layout as it was before the first of them.
        std::unordered_map<const CSystem*, TRowPlace> places = RowPlaces(*this);
        for (int c = start; c <= last; c += n) {
            const auto place = places.find(m_manager->GetSystem(c));
            // The first pass ends at a column without a row. Groups from there on keep their
            // widths, and the check after the layout decides whether the loop has to size them.
            if (place == places.end())
                break;
            const std::int32_t width = place->second.available / n;
            CSystem* system = m_manager->GetSystem(c);
            // A group is sized whole even if it runs past `last`: with start 0, last 4 and n 2 the
            // groups begin at 0, 2 and 4, and the third also sizes column 5 if there is one.
            for (int i = 0; i < n && system; ++i, system = system->GetNext())
                system->ResizeWithUndo(transaction, width);
        }
        Repaginate();
        // The old map describes the layout before the resizes, so the check needs a fresh one.
        places = RowPlaces(*this);
        // Past `last` means that no row is left for the loop. The first failed check sets `from`
        // to a column within the range, which also ends the checking through the loop condition.
        from = last + 1;
        for (int c = start; c <= last && from > last; c += n) {
            const auto place = places.find(m_manager->GetSystem(c));
            // The group must begin its row. If its first column was pulled up into the row before,
            // equal widths alone would not show it.
            bool made = place != places.end() && !place->second.row->IsEmpty() &&
                        place->second.row->GetSystems().front() == m_manager->GetSystem(c);
            // The width expected on the page where the row lies now. A group sized to 250 from a
            // line of 1000 with n 4 fails if it has moved to a page with a line of 1200, which
            // asks for 300.
            const std::int32_t width = made ? place->second.available / n : 0;
            CSystem* system = m_manager->GetSystem(c);
            for (int i = 0; made && i < n && system; ++i, system = system->GetNext())
                made = system->GetWidth() == width;
            if (!made)
                from = c;
        }
    }
    // Each pass measures the row, sizes it and lays the part out before the next, because new
    // widths can move later columns to another row or page. Rows before `from` passed the check
    // and are not touched.
    for (int c = from; c <= last; c += n) {
        std::int32_t available = 0;
        const CPageSystem* row = FindRow(*this, m_manager->GetSystem(c), &available);
        if (!row || row->IsEmpty())
            break;
        const std::int32_t width = available / n;
        // Sizing starts at the first column of the row found, which is column c itself only when c
        // begins that row.
        CSystem* system = row->GetSystems().front();
        for (int i = 0; i < n && system; ++i, system = system->GetNext())
            system->ResizeWithUndo(transaction, width);
        Repaginate();
    }
}

// Only the first column of the part keeps a left indent; all other left indents and every right
// indent become 0. FindRow and RowPlaces subtract these indents, so column widths shared out
// earlier are not adapted by this call.
void CPart::SetIndentsWithUndo(COperationTransaction& transaction, std::int32_t firstIndent)
{
    if (!m_manager)
        return;
    for (int k = 0; k < m_manager->GetSystemCount(); ++k) {
        CSystem* system = m_manager->GetSystem(k);
        system->SetParamWithUndo(transaction, CSystem::kLeftIndent, k == 0 ? firstIndent : 0);
        system->SetParamWithUndo(transaction, CSystem::kRightIndent, 0);
    }
}

// Sets the line margin on the columns and the spaces above and below on the measures.
// SetParamsWithUndo takes three values together, so each measure's own staff spacing is read and
// handed back to keep it.
void CPart::FormatMeasuresWithUndo(COperationTransaction& transaction, std::int32_t lineMargin, std::int32_t spaceAbove,
                                   std::int32_t spaceBelow)
{
    if (!m_manager)
        return;
    for (int k = 0; k < m_manager->GetSystemCount(); ++k) {
        CSystem* system = m_manager->GetSystem(k);
        system->SetParamWithUndo(transaction, CSystem::kLineMargin, lineMargin);
        for (int s = 0; s < system->GetSlotCount(); ++s) {
            // A slot may hold no measure.
            if (CMeasure* measure = system->GetMeasure(s))
                measure->SetParamsWithUndo(transaction, spaceAbove, spaceBelow,
                                           measure->GetParam(CMeasure::kStaffSpacing));
        }
    }
}

// The counterpart of FormatMeasuresWithUndo: here the spaces above and below are handed back as
// they are and only the staff spacing changes.
void CPart::SetStaffSpacingForAll(COperationTransaction& transaction, std::int32_t spacing)
{
    if (!m_manager)
        return;
    for (int k = 0; k < m_manager->GetSystemCount(); ++k) {
        CSystem* system = m_manager->GetSystem(k);
        for (int s = 0; s < system->GetSlotCount(); ++s) {
            if (CMeasure* measure = system->GetMeasure(s))
                measure->SetParamsWithUndo(transaction, measure->GetParam(CMeasure::kSpaceAbove),
                                           measure->GetParam(CMeasure::kSpaceBelow), spacing);
        }
    }
}

void CPart::SetLineMarginForAll(COperationTransaction& transaction, std::int32_t value)
{
    if (!m_manager)
        return;
    for (int k = 0; k < m_manager->GetSystemCount(); ++k)
        m_manager->GetSystem(k)->SetParamWithUndo(transaction, CSystem::kLineMargin, value);
}

// Deletes a voice only where its flag is present and 0. With 4 voices, staff 2 and voice 1 read
// entry 9; if the list has just 9 entries, that voice stays.
void CPart::DeleteUncheckedVoices(COperationTransaction& transaction, const std::vector<std::int32_t>& voiceFlags)
{
    if (!m_manager)
        return;
    for (int s = 0; s < m_manager->GetStaffCount() && s < kVoiceFlagStaves; ++s) {
        for (int voice = 0; voice < kVoices; ++voice) {
            const std::size_t entry = static_cast<std::size_t>(s * kVoices + voice);
            if (entry < voiceFlags.size() && voiceFlags[entry] == 0)
                m_manager->GetStaff(s)->DeleteVoice(transaction, nullptr, nullptr, voice);
        }
    }
    Repaginate();
}

// Takes over the page images, page templates and columns of `other`, whose columns are altered on
// the way. No transaction is involved, so nothing here is recorded for undo. Merging a part with
// itself is refused, as it would shift and append its own data.
void CPart::MergeFrom(CPart& other, bool fromBottom)
{
    if (&other == this || !m_manager || !other.m_manager)
        return;
    // Must be read before AppendFrom makes the list longer. With 3 images here, the first image of
    // `other` gets index 3, so its references move up by 3.
    const int offset = m_pageImages.GetCount();
    // Done before the managers are merged, while the loop still meets only the columns of `other`;
    // the references of this part must not shift.
    for (int k = 0; k < other.m_manager->GetSystemCount(); ++k)
        other.m_manager->GetSystem(k)->ShiftImageReferences(offset);
    m_pageImages.AppendFrom(other.m_pageImages);
    m_pageTemplates.AddLayouts(other.m_pageTemplates);
    m_manager->MergeFrom(*other.m_manager, fromBottom);
}

// ---- "Unify Score" ----

void CPart::RemoveUselessKeySignatures(COperationTransaction& transaction)
{
    // The null test sits in the loop condition, so a part without a manager makes no pass.
    for (int s = 0; m_manager && s < m_manager->GetStaffCount(); ++s)
        m_manager->GetStaff(s)->RemoveUselessKeySignatures(transaction);
}

// Works down the columns, not along the staves as the other key signature methods do.
void CPart::UnifyKeySignaturesInColumns(COperationTransaction& transaction)
{
    for (int k = 0; m_manager && k < m_manager->GetSystemCount(); ++k)
        m_manager->GetSystem(k)->UnifyKeySignatures(transaction);
}

void CPart::ResetKeySignatures(COperationTransaction& transaction)
{
    for (int s = 0; m_manager && s < m_manager->GetStaffCount(); ++s)
        m_manager->GetStaff(s)->ResetKeySignatureWithUndo(transaction);
}

// Removes the time signatures that start after the first column, then makes sure that the part has
// one at its beginning.
void CPart::KeepFirstTimeSignature(COperationTransaction& transaction)
{
    if (!m_manager || m_manager->GetSystemCount() == 0)
        return;
    bool missing = false;
    for (int k = 1; k < m_manager->GetSystemCount(); ++k) {
        CSystem* system = m_manager->GetSystem(k);
        // Deletes only a signature that begins in this column, not one that merely applies here.
        if (system->TimeSignatureStartsHere())
            system->GetTimeSignature()->DeleteWithUndo(transaction);
        // Asked after the deletion, so it tells whether this column still has a signature from
        // elsewhere.
        if (!system->GetTimeSignature())
            missing = true;
    }
    CSystem* first = m_manager->GetFirstSystem();
    // A new signature goes in at the first column if that one has none or if a later column was
    // left without.
    if (missing || !first->GetTimeSignature()) {
        if (CTimeSignatureChunk* time = CTimeSignatureChunk::InsertWithUndo(transaction, first, transaction.NewObjectId()))
            time->ChangeWithUndo(transaction, 4, 0, true);
    }
}

void CPart::ResetClefs(COperationTransaction& transaction, bool flag)
{
    for (int s = 0; m_manager && s < m_manager->GetStaffCount(); ++s)
        m_manager->GetStaff(s)->ResetClefWithUndo(transaction, flag);
}

// Does its work by laying out each column again under the caller's transaction.
void CPart::ApplyPunctuation(COperationTransaction& transaction)
{
    for (int k = 0; m_manager && k < m_manager->GetSystemCount(); ++k)
        m_manager->GetSystem(k)->Relayout(transaction);
}

void CPart::RemoveUselessClefs(COperationTransaction& transaction)
{
    for (int s = 0; m_manager && s < m_manager->GetStaffCount(); ++s)
        m_manager->GetStaff(s)->RemoveUselessClefs(transaction);
}

// The only change made is a deletion: each staff drops its unused spanning objects.
void CPart::RefreshSpanningObjects(COperationTransaction& transaction)
{
    for (int s = 0; m_manager && s < m_manager->GetStaffCount(); ++s)
        m_manager->GetStaff(s)->DeleteUnusedSpanningWithUndo(transaction);
}

void CPart::ForwardToSystemManager4(COperationTransaction& transaction)
{
    if (m_manager)
        m_manager->DeleteEmptyOssiaStaves(transaction);
}

// Inserts a staff as a step of its own and gives it measures, which start out hidden. Returns null
// without a manager or if the insertion fails.
CStaff* CPart::InsertStaffWithUndo(COperationTransaction& transaction, int index, std::int32_t ossiaKind,
                                   const CStaff* templateStaff)
{
    if (!m_manager)
        return nullptr;
    transaction.Begin(kCreateStaffStep);
    // The connections as they are, so that the new staff joins the groups of the template staff.
    CStaffConnectionList list(*m_manager);
    // An index equal to the staff count appends. With 5 staves, 9 becomes 5 and -1 becomes 0.
    index = std::clamp(index, 0, m_manager->GetStaffCount());
    // Add reports only success, so the id is chosen beforehand to find the new staff again
    // afterwards.
    const std::uint32_t id = transaction.NewObjectId();
    CStaff* staff = nullptr;
    if (transaction.Add(std::make_unique<COpStaffIns>(this, index, id, ossiaKind)))
        staff = m_manager->FindStaffById(id);
    if (staff) {
        // The measures have to exist before they can be hidden.
        m_manager->AddStaffMeasuresWithUndo(transaction, staff, templateStaff);
        staff->HideAllMeasuresWithUndo(transaction);
        // The list was read before the insertion and does not know the new staff, so it is told
        // the position before Apply writes it back.
        list.InsertStaff(index, staff, templateStaff);
        list.Apply(transaction);
    }
    // Also reached when the insertion failed, so that the step opened by Begin is closed.
    transaction.End();
    return staff;
}
