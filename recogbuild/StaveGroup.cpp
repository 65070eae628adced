/*
 * Keeps the staves of each system in order, with a bounding rectangle that grows on insertion,
 * converts pixel rows to fixed-point staff places, and indexes all groups as one run.
 */
#include "recogbuild/StaveGroup.h"

#include <algorithm>

namespace {

constexpr std::int32_t kBottomLinePlace = 8388608;  // 32768 staff-step units of 256

}  // namespace

std::int32_t ScaleRectY(const TShortRect& rect, int y)
{
    const int height = std::max(rect.bottom - rect.top, 1);
    // The quotient is truncated before the multiplication: a height of 100 gives 20 units per row,
    // so the top line lands 2000 above the bottom line's place.
    return (2048 / height) * (rect.bottom - y) + kBottomLinePlace;
}

std::int32_t CStaveGroup::ScaleY(int y) const
{
    return ScaleRectY(m_rect, y);
}

void CStaveGroup::AddEntry(const TShortRect& rect, int staveNumber, bool ossia)
{
    InsertEntryAt(GetCount(), rect, staveNumber, ossia);
}

void CStaveGroup::InsertEntryAt(int position, const TShortRect& rect, int staveNumber, bool ossia)
{
    position = std::clamp(position, 0, GetCount());
    m_entries.insert(m_entries.begin() + position, TStaveEntry{rect, staveNumber, ossia});
    GrowRect(rect);
}

TStaveEntry* CStaveGroup::GetEntry(int index)
{
    return index >= 0 && index < GetCount() ? &m_entries[static_cast<std::size_t>(index)] : nullptr;
}

const TStaveEntry* CStaveGroup::GetEntry(int index) const
{
    return const_cast<CStaveGroup*>(this)->GetEntry(index);
}

void CStaveGroup::GrowRect(const TShortRect& rect)
{
    // The entry is already inserted here, so a size of 1 means the first one, whose rectangle
    // replaces the default one.
    if (m_entries.size() == 1) {
        m_rect = rect;
        return;
    }
    ShortRectSet(m_rect, std::min(m_rect.left, rect.left), std::min(m_rect.top, rect.top),
                 std::max(m_rect.right, rect.right), std::max(m_rect.bottom, rect.bottom));
}

CStaveGroup& CStaveGroupList::AddGroup()
{
    // Each group has its own allocation, so the returned reference survives later additions, until
    // RemoveAll.
    m_groups.push_back(std::make_unique<CStaveGroup>());
    return *m_groups.back();
}

CStaveGroup* CStaveGroupList::GetGroup(int index) const
{
    return index >= 0 && index < GetCount() ? m_groups[static_cast<std::size_t>(index)].get() : nullptr;
}

int CStaveGroupList::GetTotalEntries() const
{
    int total = 0;
    for (const auto& group : m_groups)
        total += group->GetCount();
    return total;
}

TStaveEntry* CStaveGroupList::GetEntry(int n) const
{
    for (const auto& group : m_groups) {
        if (n < group->GetCount())
            return n >= 0 ? group->GetEntry(n) : nullptr;
        // With groups of 2 and 3 staves, n = 3 becomes 1 in the second group.
        n -= group->GetCount();
    }
    return nullptr;
}
