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

TTargetKey CAtomOperation::GetTargetKey() const
{
    TTargetKey key;
    key.mergeType = GetMergeType();
    return key;
}

std::size_t TTargetKeyHash::operator()(const TTargetKey& key) const
{
    // FNV-1a over the words: ids of neighbouring objects differ in few bits, and every bit reaches the result.
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](std::uint32_t word) {
        hash ^= word;
        hash *= 1099511628211ull;
    };
    mix(static_cast<std::uint32_t>(key.family));
    mix(static_cast<std::uint32_t>(key.mergeType));
    for (std::uint32_t id : key.ids)
        mix(id);
    return static_cast<std::size_t>(hash);
}
