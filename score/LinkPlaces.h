#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "score/ScoreObject.h"

// The places of the ids of one pending-link row, sorted by id. A record that names its children by place (a part
// its staves and columns, a staff its measures) is offered each child once per id; the child finds its places
// here in logarithmic time, where a walk of the row for every child made a long part or staff cost n squared.
class CLinkPlaces {
public:
    // Calls `place(k)` for every place k < `count` where `row` holds `id`, in increasing k (a damaged file may name
    // one object twice). The table is made at the first call and made again when `count` changes.
    template <class Place>
    void ForEach(const CLinkRow& row, std::size_t count, std::uint32_t id, Place&& place)
    {
        count = std::min(count, row.size());
        if (m_byId.size() != count) {
            m_byId.clear();
            m_byId.reserve(count);
            // A saved file names its children in id order, as the load gave the ids out: the pairs are then in
            // order already (places rise with the ids) and need no sort.
            bool ordered = true;
            for (std::size_t k = 0; k < count; ++k) {
                ordered = ordered && (k == 0 || row[k - 1] <= row[k]);
                m_byId.emplace_back(row[k], static_cast<std::uint32_t>(k));
            }
            if (!ordered)
                std::sort(m_byId.begin(), m_byId.end());
        }
        for (auto at = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(id, 0u));
             at != m_byId.end() && at->first == id; ++at)
            place(static_cast<std::size_t>(at->second));
    }
    // Frees the table once the load has linked everything.
    void Release() { m_byId = {}; }

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_byId;  // id, place
};
