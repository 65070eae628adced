// Edits of a part's whole grid: joining another part's columns, the clef, key and tempo links that carry over
// from column to column, deleting hidden columns and empty ossia staves, and the walkers that hand part-wide work
// to every staff or column.

#include <algorithm>
#include <memory>
#include <vector>

#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/TempoChange.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PasteAssociations.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "score/VerticalRefreshBatch.h"
#include "core/TypeTags.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr int kVoiceUseStaves = 100;
constexpr int kVoices = 4;

// Whether two staves of two parts may share one row when parts are joined.
bool StavesMatch(const CStaff* a, const CStaff* b)
{
    return a->GetOssiaKind() == b->GetOssiaKind() && a->IsPercussion() == b->IsPercussion();
}

// A measure with a new id in every column of `staff` that has none there.
void FillStaff(CSystemManager& grid, CStaff* staff)
{
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        // Cells that already hold a measure are kept, so filling a staff twice adds nothing.
        if (!staff->GetMeasure(k))
            CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(k), staff);
    }
}

}  // namespace

// Joins the columns of `source` to this grid after giving both grids the same rows. Staves are
// paired from the top or the bottom; a staff without a partner gets a new one, filled with
// measures, in the other grid. Both grids are therefore changed, and no transaction records it.
// Nothing happens when the grids are the same or either has no columns.
void CSystemManager::MergeFrom(CSystemManager& source, bool fromBottom)
{
    if (&source == this || m_systems.empty() || source.m_systems.empty())
        return;
    // Rows of (target staff, source staff), either side may be missing; built in walking order.
    struct Row {
        CStaff* target;
        CStaff* source;
    };
    std::vector<Row> rows;
    const int nt = GetStaffCount();
    const int ns = source.GetStaffCount();
    int t = 0;
    int s = 0;
    // `n` counts from the end where the walk begins: with three staves and `fromBottom`, n = 0 is
    // staff 2.
    auto at = [fromBottom](const CSystemManager& grid, int n) {
        return grid.GetStaff(fromBottom ? grid.GetStaffCount() - 1 - n : n);
    };
    // Say the target has a plain staff above a percussion staff and the source one plain staff.
    // From the top, the plain staves pair up and two rows result. From the bottom, percussion
    // meets plain first, so nothing pairs and there are three rows.
    while (t < nt || s < ns) {
        CStaff* a = t < nt ? at(*this, t) : nullptr;
        CStaff* b = s < ns ? at(source, s) : nullptr;
        if (a && b && StavesMatch(a, b)) {
            rows.push_back({a, b});
            ++t, ++s;
        } else if (a && b) {
            // The target staff stays nearer the end where the walk began.
            rows.push_back({a, nullptr});
            // Both sides move on after a mismatch, so neither staff is tried again against a later
            // one.
            rows.push_back({nullptr, b});
            ++t, ++s;
        } else if (a) {
            rows.push_back({a, nullptr});
            ++t;
        } else {
            rows.push_back({nullptr, b});
            ++s;
        }
    }
    // A walk from the bottom collected the rows upside down, while the loop below uses a row's
    // index as its place from the top.
    if (fromBottom)
        std::reverse(rows.begin(), rows.end());
    // Rows are completed in ascending order: when row r is reached, both grids already hold rows 0
    // to r - 1, so r is the right place for a missing staff.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        Row& row = rows[static_cast<std::size_t>(r)];
        if (!row.target) {
            row.target = InsertStaff(0, row.source->GetOssiaKind(), r);
            FillStaff(*this, row.target);
        }
        if (!row.source) {
            row.source = source.InsertStaff(0, row.target->GetOssiaKind(), r);
            FillStaff(source, row.source);
        }
    }
    // The columns may only be joined now that every row has a staff in both grids. Clefs and keys
    // are linked afterwards, because the links have to run across the new seam.
    AppendColumnsFrom(source);
    RelinkClefs();
    LinkAllKeySignatures();
}

void CSystemManager::RelinkClefs()
{
    for (auto& staff : m_staves)
        staff->RelinkClefs();
}

void CSystemManager::LinkAllKeySignatures()
{
    for (auto& staff : m_staves)
        staff->LinkKeySignatures();
}

// Mends the clefs at both edges of a run of columns, staff by staff. A staff without a measure in
// either edge column is skipped. Without an earlier measure that has an end clef, neither mend
// applies.
void CSystemManager::RelinkClefsBetween(COperationTransaction& transaction, CSystem* first, CSystem* last)
{
    if (!first || !last)
        return;
    for (auto& staff : m_staves) {
        CMeasure* m1 = staff->GetMeasure(first->GetIndex());
        CMeasure* m2 = staff->GetMeasure(last->GetIndex());
        if (!m1 || !m2)
            continue;
        const CMeasure* before = m1->GetPrevMeasure();
        CClefChunk* beforeEnd = before ? before->GetEndClef() : nullptr;
        CClefChunk* start = m1->GetStartClef();
        // The left edge: a clef that belongs to the run's first measure and only repeats the type
        // already in force is deleted, and the measure is linked to the earlier clef instead. A
        // start clef that is itself a link is left alone.
        if (beforeEnd && start && beforeEnd != start && beforeEnd->GetType() == start->GetType() &&
            start->GetMeasure() == m1) {
            start->DeleteWithUndo(transaction);
            m1->SetStartClefLink(beforeEnd);
        }
        CMeasure* after = m2->GetNextMeasure();
        // The right edge: the measure after the run takes its clef from the run's end. If that
        // type differs from the one before the run, the following music would change clef, so it
        // gets a hidden clef of its own with the earlier type. A following measure that already
        // has its own start clef needs none.
        if (after && m2->GetEndClef() && after->GetStartClef() == m2->GetEndClef() && beforeEnd &&
            beforeEnd->GetType() != m2->GetEndClef()->GetType()) {
            const std::uint8_t type = beforeEnd->GetType();
            if (CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, after, 0, transaction.NewObjectId())) {
                clef->ChangeTypeWithUndo(transaction, type);
                clef->HideWithUndo(transaction, true);
            }
        }
    }
}

// Works from left to right, because a column without a tempo change passes on the start tempo it
// was just given. If column 0 ends at 90 and column 1 has no change, columns 1 and 2 both start at
// 90. The first column's own start tempo is left as it is.
void CSystemManager::PropagateTempo()
{
    // Written as k + 1 < size, since size - 1 would wrap around for an empty grid.
    for (std::size_t k = 0; k + 1 < m_systems.size(); ++k) {
        const CSystem* system = m_systems[k].get();
        const ITempoChange* latest = nullptr;
        std::int32_t latestPosition = -1;
        for (int s = 0; s < system->GetSlotCount(); ++s) {
            const CMeasure* measure = system->GetMeasure(s);
            if (!measure)
                continue;
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                const auto* tempo = dynamic_cast<const ITempoChange*>(chunk);
                // Starting from -1 lets a change at position 0 count. The comparison is strict, so
                // of several changes at one position the first one found, in the lowest slot,
                // wins.
                if (tempo && chunk->GetPosition() > latestPosition) {
                    latest = tempo;
                    latestPosition = chunk->GetPosition();
                }
            }
        }
        m_systems[k + 1]->SetStartTempo(latest ? latest->GetQuarterTempo() : system->GetStartTempo());
    }
}

void CSystemManager::DeleteHiddenSystems(COperationTransaction& transaction)
{
    // Ids are collected first because deleting a column changes the list being walked; each column
    // is then looked up afresh and skipped if it is gone.
    std::vector<std::uint32_t> ids;
    for (const auto& system : m_systems)
        ids.push_back(system->GetId());
    for (std::uint32_t id : ids) {
        CSystem* system = FindSystemById(id);
        if (!system)
            continue;
        // Only a column that this deletion hid goes; columns the user had hidden before stay.
        const bool hiddenBefore = system->AllMeasuresHidden();
        system->DeleteSelection(transaction);
        if (hiddenBefore || !system->AllMeasuresHidden())
            continue;
        // The part keeps its last column, emptied; its staves stay.
        if (GetSystemCount() < 2) {
            system->ClearWithUndo(transaction);
            break;
        }
        system->DeleteWithUndo(transaction);
    }
    // One refresh after the loop, from whichever column is first by then, since the former first
    // one may have been deleted.
    if (CSystem* first = GetFirstSystem())
        first->RefreshVerticalEvents(transaction, false);
}

void CSystemManager::DeleteEmptyOssiaStaves(COperationTransaction& transaction)
{
    // As with the columns, ids outlive the changes to the staff list. Main staves never enter it,
    // so this cannot delete one.
    std::vector<std::uint32_t> ids;
    for (const auto& staff : m_staves) {
        if (!staff->IsMainStaff())
            ids.push_back(staff->GetId());
    }
    for (std::uint32_t id : ids) {
        CStaff* staff = FindStaffById(id);
        // A true answer from UpdateOssiaMeasures is what condemns the staff.
        if (staff && staff->UpdateOssiaMeasures(transaction))
            staff->DeleteWithUndo(transaction);
    }
}

// Gives a staff one new measure in each column, through the transaction. With a template staff,
// each measure also takes the format of the template's measure in the same column, and the first
// one takes its start clef.
void CSystemManager::AddStaffMeasuresWithUndo(COperationTransaction& transaction, CStaff* staff,
                                              const CStaff* templateStaff)
{
    if (!staff)
        return;
    for (auto& system : m_systems) {
        // The id is drawn before the operation is added, since it is the only handle by which the
        // new measure is found again below.
        const std::uint32_t id = transaction.NewObjectId();
        transaction.Add(std::make_unique<COpMeasureCreate>(staff, system.get(), id));
        const CMeasure* model = templateStaff ? templateStaff->GetMeasure(system->GetIndex()) : nullptr;
        if (CMeasure* made = system->FindMeasureById(id); made && model)
            model->CopyFormatWithUndo(*made, transaction, false);
    }
    // Only the first column gets a clef here, and only its type is copied, into a new clef at
    // position 0.
    const CMeasure* modelFirst = templateStaff ? templateStaff->GetMeasure(0) : nullptr;
    CMeasure* first = staff->GetMeasure(0);
    if (modelFirst && modelFirst->GetStartClef() && first) {
        const std::uint8_t type = modelFirst->GetStartClef()->GetType();
        if (CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, first, 0, transaction.NewObjectId()))
            clef->ChangeTypeWithUndo(transaction, type);
    }
}

void CSystemManager::DeselectAll()
{
    for (auto& system : m_systems)
        system->DeselectAll();
}

int CSystemManager::CountSelectedEvents() const
{
    int count = 0;
    for (const auto& system : m_systems)
        count += system->CountSelectedEvents();
    return count;
}

// Fills a table of fixed size, 100 staves by 4 voices, with 1 where a staff uses a voice: staff 2,
// voice 3 is entry 11. Earlier contents are dropped. Staves past the hundredth are left out, and
// rows without a staff stay 0.
void CSystemManager::GetVoiceUse(std::vector<std::int32_t>& table) const
{
    table.assign(static_cast<std::size_t>(kVoiceUseStaves * kVoices), 0);
    for (int s = 0; s < GetStaffCount() && s < kVoiceUseStaves; ++s) {
        for (int voice = 0; voice < kVoices; ++voice)
            table[static_cast<std::size_t>(s * kVoices + voice)] = GetStaff(s)->HasVoice(voice) ? 1 : 0;
    }
}

// The map is indexed by the old template number and holds the new one. With {0, 2, 1} templates 1
// and 2 swap, and each staff is mapped once, so no change is mapped back. Negative numbers,
// numbers past the map and unchanged ones add no undo step.
void CSystemManager::ApplyTemplateMap(COperationTransaction& transaction, const std::vector<std::int32_t>& map)
{
    for (auto& staff : m_staves) {
        const std::int32_t t = staff->GetTemplateIndex();
        if (t >= 0 && t < static_cast<std::int32_t>(map.size()) && map[static_cast<std::size_t>(t)] != t)
            staff->SetTemplateWithUndo(transaction, map[static_cast<std::size_t>(t)]);
    }
}

void CSystemManager::CopyFirstVisibleParamsWithUndo(COperationTransaction& transaction)
{
    for (auto& staff : m_staves)
        staff->CopyFirstVisibleParamsWithUndo(transaction);
}

void CSystemManager::RemapTextStyles(COperationTransaction& transaction, const std::map<std::int32_t, std::int32_t>& map)
{
    for (auto& system : m_systems)
        system->RemapTextStyles(transaction, map);
}

bool CSystemManager::RebeamSelectedMeasuresWithUndo(COperationTransaction& transaction)
{
    bool any = false;
    // The call stands before `|| any` so that it runs for every column; the other way round, the
    // first success would stop the rest from being rebeamed.
    for (auto& system : m_systems)
        any = system->RebeamSelectedMeasuresWithUndo(transaction) || any;
    return any;
}

void CSystemManager::ClearMarks()
{
    for (auto& staff : m_staves)
        staff->ClearLongChunkMarks();
    for (auto& system : m_systems)
        system->ClearMarks();
}

// Pastes the columns first, then mends the clefs, then pastes what belongs to the staves. The
// staves come after the columns because they need the index of the first pasted column and look up
// their targets in the map the columns were given. A target without a grid, or this grid itself,
// is refused.
void CSystemManager::PasteInto(CPart& target, int index, COperationTransaction& transaction, CPasteAssociationsMap& map,
                               CSystemPasteOptions& options)
{
    CSystemManager* grid = target.GetSystemManager();
    if (!grid || grid == this)
        return;
    CSystem* first = nullptr;
    CSystem* last = nullptr;
    options.templateUsed.fill(0);  // the templates this paste's staves use, over all its columns
    {
        // Each pasted measure's refresh runs on through the rest of its staff: one from the first of them does.
        CVerticalRefreshBatch refreshes(transaction);
        for (auto& system : m_systems) {
            CSystem* made = system->PasteInto(*grid, index, transaction, map, options);
            // `first` and `last` span the columns that were really made; those that gave null are
            // passed over. If none was made, both stay null and RelinkClefsBetween returns at
            // once.
            if (!first)
                first = made;
            if (made)
                last = made;
        }
    }
    if (options.insert)
        grid->RelinkClefsBetween(transaction, first, last);
    // Read only after the whole run is in place. It is -1 when no column was made, and the staves
    // are still handed that value.
    const int firstIndex = first ? first->GetIndex() : -1;
    for (auto& staff : m_staves) {
        // A staff that the map gives no target for is skipped.
        if (CStaff* into = map.FindStaff(staff->GetId()))
            staff->PasteInto(into, transaction, map.Ids(), firstIndex, 0);
    }
    target.NormalizeConnections(transaction);
}
