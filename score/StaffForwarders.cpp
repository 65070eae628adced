// The staff's forwarders of part-wide commands to every measure of the staff, the walkers over its spanning
// objects that act on one kind, and the dismantling of a staff of a clipboard fragment.

#include <memory>
#include <vector>

#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/TupletChunkData.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"

namespace {
const std::uint32_t kTupletBegin = MakeTag("tup[");

// The tuplet begin marker that follows `after` along the staff (from the start of `measure` for null).
CLongChunkEnd* NextTupletBegin(CMeasure* measure, const CMeasureChunk* after)
{
    for (; measure; measure = measure->GetNextMeasure(), after = nullptr) {
        if (CMeasureChunk* found = measure->FindNextChunkOfType(after, kTupletBegin))
            return dynamic_cast<CLongChunkEnd*>(found);
    }
    return nullptr;
}
}  // namespace

template <class Edit>
void CStaff::ForEachMeasure(Edit edit)
{
    for (int i = 0; i < GetMeasureCount(); ++i) {
        if (CMeasure* measure = GetMeasure(i))
            edit(*measure);
    }
}

void CStaff::RefreshFirstMeasure(COperationTransaction& transaction)
{
    for (int i = 0; i < GetMeasureCount(); ++i) {
        if (CMeasure* measure = GetMeasure(i)) {
            measure->RefreshVerticalEvents(transaction, false, false);
            return;
        }
    }
}

void CStaff::MergeSelectedEvents(COperationTransaction& transaction)
{
    ForEachMeasure([&](CMeasure& measure) { measure.MergeSelectedEvents(transaction); });
    RefreshFirstMeasure(transaction);
}

void CStaff::SeparateSelectedEvents(COperationTransaction& transaction)
{
    ForEachMeasure([&](CMeasure& measure) { measure.SeparateSelectedEvents(transaction); });
    RefreshFirstMeasure(transaction);
}

void CStaff::SwapSelectedStems(COperationTransaction& transaction)
{
    ForEachMeasure([&](CMeasure& measure) { measure.SwapSelectedStems(transaction); });
}

void CStaff::SetHalfBeamDirection(COperationTransaction& transaction)
{
    ForEachMeasure([&](CMeasure& measure) { measure.SetHalfBeamDirection(transaction); });
}

int CStaff::DeleteSelectedArticulations(COperationTransaction& transaction)
{
    int count = 0;
    ForEachMeasure([&](CMeasure& measure) { count += measure.DeleteSelectedArticulations(transaction); });
    return count;
}

void CStaff::ChangeSelectedArticulations(COperationTransaction& transaction, std::int32_t a, std::int32_t b)
{
    ForEachMeasure([&](CMeasure& measure) { measure.ChangeSelectedArticulations(transaction, a, b); });
}

void CStaff::ForEachVerticalEvent(COperationTransaction& transaction, std::int32_t a, std::int32_t b)
{
    ForEachMeasure([&](CMeasure& measure) { measure.ForEachVerticalEvent(transaction, a, b); });
}

void CStaff::UpdateEventStems(COperationTransaction& transaction)
{
    ForEachMeasure([&](CMeasure& measure) { measure.UpdateEventStems(transaction); });
}

void CStaff::HideMatchingTuplets(COperationTransaction& transaction, std::int32_t actual, std::int32_t normal,
                                 CTupletChunkData* tuplet, bool hidden)
{
    if (!tuplet || !tuplet->GetBeginMarker())
        return;
    CLongChunkEnd* marker = tuplet->GetBeginMarker();
    CMeasure* lastMatch = marker->GetMeasure();
    for (; marker; marker = NextTupletBegin(marker->GetMeasure(), marker)) {
        CMeasure* at = marker->GetMeasure();
        if (at != lastMatch && at != lastMatch->GetNextMeasure())
            break;
        auto* data = dynamic_cast<CTupletChunkData*>(marker->GetData());
        if (data && data->GetActual() == actual && data->GetNormal() == normal) {
            if (data->IsHidden() != hidden)
                data->Hide(transaction, hidden);
            lastMatch = at;
        }
    }
}

void CStaff::RelinkLongChunks(COperationTransaction& transaction)
{
    // A copy of the list: an object that moves leaves this staff's list. Each one is looked up again by id
    // before it is touched, since a move deletes the old object.
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < GetSpanningCount(); ++i)
        ids.push_back(GetSpanning(i)->GetId());
    for (std::uint32_t id : ids) {
        if (CLongChunkData* data = FindLongChunkById(id))
            data->MoveToStaffWithUndo(transaction);
    }
}

void CStaff::ClearLongChunkMarks()
{
    for (int i = 0; i < GetSpanningCount(); ++i)
        GetSpanning(i)->ClearMarked();
}

void CStaff::Dismantle(CScoreObjectList* removed)
{
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CMeasure* measure = GetMeasure(i);
        if (!measure)
            continue;
        // The list only learns which objects go (to drop references to them); everything is destroyed here.
        if (removed)
            measure->CollectWithSelf(*removed);
        measure->ClearNow(nullptr, false);
        CMeasure::RemoveFromScore(measure);
    }
    // Deleting an object can take others with it (its pieces); the list is read afresh each time.
    while (GetSpanningCount() > 0) {
        const int before = GetSpanningCount();
        GetSpanning(before - 1)->Delete(removed);
        if (GetSpanningCount() >= before)
            break;
    }
    if (removed)
        removed->push_back(this);
    if (CSystemManager* manager = GetSystemManager())
        manager->RemoveStaff(this);  // destroys the staff
}

bool CStaff::DismantleIfComplete(CScoreObjectList* removed)
{
    if (!AllMeasuresComplete())
        return false;
    Dismantle(removed);
    return true;
}
