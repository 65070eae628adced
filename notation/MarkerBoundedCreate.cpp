/*
 * Builds a spanning object in three undo steps: the data object, its begin marker, then its end
 * marker. It works on the general data class, so any kind of data object found under the new id is
 * accepted.
 */
#include "notation/MarkerBoundedCreate.h"

#include <memory>

#include "notation/LongChunkData.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

CLongChunkData* CreateMarkerBoundedData(COperationTransaction& transaction, std::uint32_t tag, CMeasure* beginMeasure,
                                        std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                        std::int32_t kind)
{
    // Both measures are checked before an id is drawn or an operation added.
    CStaff* staff = beginMeasure && endMeasure ? beginMeasure->GetStaff() : nullptr;
    if (!staff)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tag, id, kind)))
        return nullptr;
    // The lookup by id needs the creation to have taken effect within Add.
    CLongChunkData* data = staff->FindLongChunkById(id);
    if (!data)
        return nullptr;
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(data, beginMeasure, data->GetBeginTag(),
                                                            transaction.NewObjectId(), beginPosition));
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(data, endMeasure, data->GetEndTag(),
                                                            transaction.NewObjectId(), endPosition));
    return data;
}
