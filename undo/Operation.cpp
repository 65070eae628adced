#include "undo/Operation.h"

bool COperation::CanMerge(const COperation&) const
{
    return false;
}

bool COperation::Merge(std::unique_ptr<COperation>)
{
    return false;
}

bool CAtomOperation::IsSameTarget(const COperation& other) const
{
    return GetMergeType() != kNoMerge && GetMergeType() == other.GetMergeType();
}
