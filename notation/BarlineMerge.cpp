// The barline's own merge: taking a barline out of a part by joining the two columns it separates.

#include "notation/BarlineChunk.h"
#include "score/System.h"
#include "undo/OperationTransaction.h"

bool CBarlineChunk::MergeColumnsWithUndo(COperationTransaction& transaction, bool keepPositions)
{
    CSystem* left = m_left;
    CSystem* right = m_right;
    if (!left || !right)
        return false;
    DeleteJumpsWithUndo(transaction);
    if (m_endingNumber != 0)
        SetAltRepeatNumberWithUndo(transaction, 0);
    if (m_endingCloses)
        SetAltRepeatEndWithUndo(transaction, false);
    if (m_kind != kSingle)
        SetParamWithUndo(transaction, kParamKind, kSingle);
    const std::int32_t width = left->GetLaidOutWidth() + right->GetLaidOutWidth();
    left->MergeMeasuresFrom(right, transaction, keepPositions);
    left->ResizeWithUndo(transaction, width);
    right->DeleteWithUndo(transaction);
    return true;
}
