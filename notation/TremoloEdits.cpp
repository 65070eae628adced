// Edits of two-note tremolos with undo: creating, deleting and re-homing a tremolo.
#include "notation/LongChunkDataFactory.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/StemChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

// The staff comes from the first stem's measure and is null when that stem or its measure is
// missing. The first stem is associated before the second.
CLongTremoloChunkData* CreateTremoloWithUndo(COperationTransaction& transaction, CStemChunk* first,
                                             CStemChunk* second)
{
    CStaff* staff = first && first->GetMeasure() ? first->GetMeasure()->GetStaff() : nullptr;
    auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(
        CreateLongChunkDataWithUndo(transaction, staff, MakeTag("tre-"), 0));
    if (!tremolo)
        return nullptr;
    tremolo->AssociateWithUndo(transaction, first);
    tremolo->AssociateWithUndo(transaction, second);
    return tremolo;
}

// Stems are looked up through the map from old to new ids, so they must be pasted before the
// tremolo. The tremolo's own new id also goes into the map.
std::uint32_t CLongTremoloChunkData::PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                               const CPasteMeasureFinder&, std::int32_t)
{
    auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(
        CreateLongChunkDataWithUndo(transaction, target, MakeTag("tre-"), 0));
    if (!tremolo)
        return 0;
    const std::uint32_t id = tremolo->GetId();
    map[GetId()] = id;
    tremolo->SetPropertyWithUndo(transaction, kBarCountProperty, m_bars);
    // A stem that was not copied, or whose copy is not in the target staff, is skipped, and the id
    // is still returned.
    for (const CStemChunk* stem : {m_first, m_second}) {
        const auto found = stem ? map.find(stem->GetId()) : map.end();
        if (CStemChunk* copy = found == map.end() ? nullptr : CStemChunk::FindInStaff(target, found->second))
            tremolo->AssociateWithUndo(transaction, copy);
    }
    return id;
}

void CLongTremoloChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    // A re-created tremolo has one bar: the recorded change brings the count back on undo.
    SetPropertyWithUndo(transaction, kBarCountProperty, 1);
}

void CLongTremoloChunkData::RecordStateAfterMarkers(COperationTransaction& transaction)
{
    // Undo runs backwards, so taking the second stem off first puts the first one back first, as
    // on creation. The braces hold copies of both pointers, so the loop does not depend on the
    // members staying set.
    for (CStemChunk* stem : {m_second, m_first}) {
        if (stem)
            transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, stem));
    }
}

// Stems on two different staves end the tremolo, since it belongs to one staff. If both moved to
// the same new staff, the tremolo follows them. If neither has a staff, nothing is recorded.
void CLongTremoloChunkData::MoveToStaffWithUndo(COperationTransaction& transaction)
{
    if (!IsInUse())
        return;
    CStaff* first = m_first->GetMeasure() ? m_first->GetMeasure()->GetStaff() : nullptr;
    CStaff* second = m_second->GetMeasure() ? m_second->GetMeasure()->GetStaff() : nullptr;
    if (first != second)
        DeleteWithUndo(transaction);
    else if (first && first != GetStaff())
        transaction.Add(std::make_unique<COpLongChunkChangeStaff>(this, first));
}
