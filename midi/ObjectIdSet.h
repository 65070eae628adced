#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The ids of a container's children (a part's systems, a track's measures), so that an id no child has is known
// absent at once. A sorted list: children mostly arrive with growing ids, so an id is appended in constant time
// (a hash set rebuilt as it grew cost more than the rest of adding a measure); a lookup is a binary search. An id
// may be listed more than once, as often as it was inserted.
class CObjectIdSet {
public:
    void Insert(std::int32_t id)
    {
        if (m_ids.empty() || m_ids.back() <= id)
            m_ids.push_back(id);
        else
            m_ids.insert(std::upper_bound(m_ids.begin(), m_ids.end(), id), id);
    }
    // Takes one listing of the id out; false when it is not listed.
    bool Erase(std::int32_t id)
    {
        const auto found = std::lower_bound(m_ids.begin(), m_ids.end(), id);
        if (found == m_ids.end() || *found != id)
            return false;
        m_ids.erase(found);
        return true;
    }
    bool Contains(std::int32_t id) const { return std::binary_search(m_ids.begin(), m_ids.end(), id); }
    void Clear() { m_ids.clear(); }

private:
    std::vector<std::int32_t> m_ids;
};
