// The part's commands on the editor's selection: each runs a staff or column operation over the whole grid inside
// the caller's step, and the selection collections that fill the editor's selection set.

#include <algorithm>
#include <array>

#include "notation/StemChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/SelectionSet.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {
// Eighth notes and shorter carry beams.
constexpr std::int32_t kLongestBeamedCode = 4;
// Size of the voice array in BeamSelectedNotes and the bound that keeps its index in range.
constexpr int kVoices = 4;

// Calls fn for each staff in order. Without a grid it makes no call, and the staff count is read
// again on each pass.
template <class Fn>
void EachStaff(const CPart& part, Fn fn)
{
    const CSystemManager* grid = part.GetSystemManager();
    for (int s = 0; grid && s < grid->GetStaffCount(); ++s) {
        if (CStaff* staff = grid->GetStaff(s))
            fn(*staff);
    }
}

// The columns first to last of the grid: -1 for first is the start, -1 (or past the end) for last the end.
template <class Fn>
void EachSystemInRange(const CPart& part, int first, int last, Fn fn)
{
    const CSystemManager* grid = part.GetSystemManager();
    if (!grid)
        return;
    const int count = grid->GetSystemCount();
    const int from = std::max(first, 0);
    // With 10 columns, first -1 and last 12 give 0 to 9. An empty grid gives -1 here, so the loop
    // makes no pass, as it does when first lies after last.
    const int to = last < 0 || last >= count ? count - 1 : last;
    for (int k = from; k <= to; ++k) {
        if (CSystem* system = grid->GetSystem(k))
            fn(*system);
    }
}
} // namespace

// Works as a toggle for each staff on its own: where UnbeamSelectedStems reports true, that staff
// is finished, otherwise its selected stems are beamed. One staff can therefore lose beams while
// another gains them in the same call.
void CPart::BeamSelectedNotes(COperationTransaction& transaction)
{
    EachStaff(*this, [&](CStaff& staff) {
        const std::vector<CStemChunk*> selected = staff.CollectSelectedStems();
        if (selected.empty() || staff.UnbeamSelectedStems(transaction))
            return;
        // A beam for each voice and kind that has stems to take: an empty beam would stay in the staff.
        for (const bool grace : {false, true}) {
            // Starts afresh for each kind, so that a voice with only normal stems does not ask for
            // a grace beam.
            std::array<bool, kVoices> wanted{};
            for (const CStemChunk* stem : selected) {
                const int voice = stem->GetVoice();
                // Code 5 asks for a beam, code 4 does not. The voice is checked because it indexes
                // the array.
                if (stem->GetDurationCode() > kLongestBeamedCode && stem->IsGrace() == grace && voice >= 0 &&
                    voice < kVoices)
                    wanted[static_cast<std::size_t>(voice)] = true;
            }
            for (int voice = 0; voice < kVoices; ++voice) {
                if (wanted[static_cast<std::size_t>(voice)])
                    staff.BeamSelectedStems(transaction, voice, grace);
            }
        }
        // Comes after both kinds are beamed, to clear the beams that ended up with a single stem.
        staff.RemoveSingleStemBeams(transaction);
    });
    // Comes last, since the staves find their stems through the selection.
    m_manager->DeselectAll();
}

bool CPart::FlipSelectedStems(COperationTransaction& transaction)
{
    bool flipped = false;
    // The call stands left of ||, so it runs for every staff; the other way round, the first
    // flipped staff would stop the rest from being flipped.
    EachStaff(*this, [&](CStaff& staff) { flipped = staff.FlipSelectedStems(transaction) || flipped; });
    m_manager->DeselectAll();
    return flipped;
}

void CPart::SplitSelectedStems(COperationTransaction& transaction)
{
    EachStaff(*this, [&](CStaff& staff) { staff.SplitSelectedStems(transaction); });
    m_manager->DeselectAll();
}

// The number of selected events in the whole part picks the operation: one is separated, two or
// more are merged, and none leaves only the deselecting. Two events on different staves therefore
// count as a merge on both.
void CPart::AlignSelectedEvents(COperationTransaction& transaction)
{
    // Counted once before the staves change anything, so that they all run the same operation.
    const int count = m_manager->CountSelectedEvents();
    if (count == 1)
        EachStaff(*this, [&](CStaff& staff) { staff.SeparateSelectedEvents(transaction); });
    else if (count > 1)
        EachStaff(*this, [&](CStaff& staff) { staff.MergeSelectedEvents(transaction); });
    m_manager->DeselectAll();
}

void CPart::SwapSelectedStems(COperationTransaction& transaction)
{
    EachStaff(*this, [&](CStaff& staff) { staff.SwapSelectedStems(transaction); });
    m_manager->DeselectAll();
}

void CPart::SetHalfBeamDirection(COperationTransaction& transaction)
{
    EachStaff(*this, [&](CStaff& staff) { staff.SetHalfBeamDirection(transaction); });
    m_manager->DeselectAll();
}

// Returns the total over all staves and, unlike most commands here, does not call DeselectAll.
int CPart::DeleteSelectedArticulations(COperationTransaction& transaction)
{
    int count = 0;
    EachStaff(*this, [&](CStaff& staff) { count += staff.DeleteSelectedArticulations(transaction); });
    return count;
}

void CPart::ResetSelectedVoices(COperationTransaction& transaction)
{
    EachStaff(*this, [&](CStaff& staff) { staff.ResetSelectedVoices(transaction); });
    m_manager->DeselectAll();
}

// Does not call DeselectAll, so a further shift can work on the same selection.
void CPart::ShiftSelectedWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves)
{
    EachStaff(*this, [&](CStaff& staff) { staff.ForEachVerticalEvent(transaction, steps, staves); });
}

void CPart::RelinkLongChunks(COperationTransaction& transaction)
{
    EachStaff(*this, [&](CStaff& staff) { staff.RelinkLongChunks(transaction); });
}

// Goes through the manager instead of the staves, and clears the selection only after the
// deletion.
void CPart::DeleteSelection(COperationTransaction& transaction)
{
    m_manager->DeleteHiddenSystems(transaction);
    m_manager->DeselectAll();
}

// The pair -1, -1 stands for the whole grid.
void CPart::CollectSelection(CSelectionSet& selection)
{
    EachSystemInRange(*this, -1, -1, [&](CSystem& system) { system.CollectSelection(selection); });
}

void CPart::AddRangeToSelection(CSelectionSet& selection, int first, int last, int staff)
{
    EachSystemInRange(*this, first, last, [&](CSystem& system) { system.AddToSelection(selection, staff); });
}

void CPart::AddMeasuresToSelection(CSelectionSet& selection, int first, int last, int staff)
{
    EachSystemInRange(*this, first, last, [&](CSystem& system) {
        for (int s = 0; s < system.GetSlotCount(); ++s) {
            CMeasure* measure = system.GetMeasure(s);
            // Here -1 takes every staff; any other value takes only the slot with that index.
            // Slots without a measure are skipped.
            if (measure && (staff == -1 || s == staff))
                selection.AddMeasure(measure);
        }
    });
}
