#pragma once

#include <cstdint>

class CEditHandle;
class CMeasure;
class COperationTransaction;

// Dragging a selected note head or rest moves the whole selection of the drag context: every selected stem and
// rest of the vertical events in the measures of the handle's staff row (CChunkDrag::Of; `own`, the dragged
// object's measure, when the row lists none) shifts by `steps` staff steps and by `staves` staves (positive
// downward), with undo. The shift is measured from the dragged object's current place, so that the other
// selected handles of the row, which the row moves by the same amount, find their objects already in place and
// shift nothing again. Nothing is recorded for no steps and no staves.
void ShiftSelectionWithUndo(COperationTransaction& transaction, const CEditHandle& handle, CMeasure* own,
                            std::int32_t steps, std::int32_t staves);
