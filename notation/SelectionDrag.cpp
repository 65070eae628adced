/*
 * Passes one shift to the vertical events of each measure in the drag context, skipping null
 * entries and leaving at once when nothing moves.
 */
#include "notation/SelectionDrag.h"

#include "score/Chunk.h"
#include "score/Measure.h"

void ShiftSelectionWithUndo(COperationTransaction& transaction, const CEditHandle& handle, CMeasure* own,
                            std::int32_t steps, std::int32_t staves)
{
    if (steps == 0 && staves == 0)
        return;
    for (CMeasure* measure : CChunkDrag::Of(handle, own).measures)
        if (measure)
            measure->ForEachVerticalEvent(transaction, steps, staves);
}
