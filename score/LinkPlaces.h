#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "score/ScoreObject.h"

// The places of the ids of one pending-link row. A record that names its children by place (a part its staves and
// columns, a staff its measures and spanning objects) is offered each child once per id; the child finds its
// places here without a walk of the row, which made a long part or staff cost n squared. A row whose ids rise (a
// save writes them so, in the order it numbers the objects) names each object once and is searched as it stands,
// the place after the last one found first, as the offers come in row order; any other row is sorted by id once.
class CLinkPlaces {
public:
    // Calls `place(k)` for every place k < `count` where `row` holds `id`, in increasing k (a damaged file may name
    // one object twice). The table is made at the first call and made again when `count` changes.
    template <class Place>
    void ForEach(const CLinkRow& row, std::size_t count, std::uint32_t id, Place&& place)
    {
        count = std::min(count, row.size());
        if (!m_made || m_count != count)
            Make(row, count);
        if (m_rising) {
            std::size_t k = m_next;
            if (k >= count || row[k] != id) {
                k = static_cast<std::size_t>(std::lower_bound(row.begin(), row.begin() + count, id) - row.begin());
                if (k == count || row[k] != id)
                    return;
            }
            m_next = k + 1;
            place(k);
            return;
        }
        for (auto at = std::lower_bound(m_byId.begin(), m_byId.end(), std::make_pair(id, 0u));
             at != m_byId.end() && at->first == id; ++at)
            place(static_cast<std::size_t>(at->second));
    }
    // Frees the table once the load has linked everything.
    void Release()
    {
        m_byId = {};
        m_made = false;
    }

private:
    void Make(const CLinkRow& row, std::size_t count)
    {
        m_made = true;
        m_count = count;
        m_next = 0;
        m_byId.clear();
        m_rising = true;
        for (std::size_t k = 1; k < count && m_rising; ++k)
            m_rising = row[k - 1] < row[k];
        if (m_rising)
            return;
        m_byId.reserve(count);
        for (std::size_t k = 0; k < count; ++k)
            m_byId.emplace_back(row[k], static_cast<std::uint32_t>(k));
        std::sort(m_byId.begin(), m_byId.end());
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_byId;  // id, place: for a row whose ids do not rise
    std::size_t m_count = 0;  // the count the table was made for
    std::size_t m_next = 0;   // a rising row's place after the last one found
    bool m_made = false;
    bool m_rising = false;
};
