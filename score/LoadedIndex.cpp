#include "score/LoadedIndex.h"

#include <algorithm>
#include <climits>

namespace {
// A table spans at most this many slots per object (and a little more for small lists).
constexpr std::size_t kSlotsPerObject = 4;
constexpr std::size_t kSmallTable = 64;
}  // namespace

CLoadedIndex::CLoadedIndex(CLoadedList& list) : m_list(list), m_kind(Kind::ByTable), m_remaining(list.size())
{
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    for (const auto& object : list) {
        low = std::min(low, object->GetId());
        high = std::max(high, object->GetId());
    }
    bool table = !list.empty() && std::size_t{high - low} < list.size() * kSlotsPerObject + kSmallTable;
    if (table) {
        m_base = low;
        m_placeById.assign(std::size_t{high - low} + 1, kNoPlace);
        for (std::size_t i = 0; i < list.size() && table; ++i) {
            std::uint32_t& place = m_placeById[list[i]->GetId() - low];
            table = place == kNoPlace;  // a repeated id: the hash table tells the objects apart
            place = static_cast<std::uint32_t>(i);
        }
    }
    if (table)
        return;
    m_kind = Kind::ByHash;
    m_placeById.clear();
    m_base = 0;
    // Sized once: a score's hundreds of thousands of objects would otherwise rehash the table many times.
    m_where.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        m_where.emplace(list[i].get(), i);
}

CLoadedIndex::CLoadedIndex(CLoadedList& list, std::uint32_t firstId)
    : m_list(list), m_kind(Kind::ByPlace), m_base(firstId), m_remaining(list.size())
{
}

CLoadedIndex::~CLoadedIndex()
{
    Compact();
}

void CLoadedIndex::Compact()
{
    if (m_kind == Kind::Compacted)
        return;
    m_kind = Kind::Compacted;
    if (m_remaining == 0)
        m_list.clear();  // a whole load taken: nothing to keep in order
    else
        std::erase(m_list, nullptr);
    // Every place has moved: the objects left are found by a search from now on.
    m_placeById = {};
    m_where = {};
}

std::size_t CLoadedIndex::Where(const CScoreObject* object) const
{
    if (!object)
        return kNowhere;
    std::size_t place = kNowhere;
    switch (m_kind) {
    case Kind::ByPlace:
        place = std::size_t{object->GetId() - m_base};
        break;
    case Kind::ByTable:
        if (const std::uint32_t slot = object->GetId() - m_base; slot < m_placeById.size())
            place = m_placeById[slot];
        break;
    case Kind::ByHash:
        if (const auto found = m_where.find(object); found != m_where.end())
            place = found->second;
        break;
    case Kind::Compacted: {
        const auto found =
            std::find_if(m_list.begin(), m_list.end(), [object](const auto& held) { return held.get() == object; });
        return found == m_list.end() ? kNowhere : static_cast<std::size_t>(found - m_list.begin());
    }
    }
    // The place answers only when it still holds this very object: a taken object leaves its place empty, and
    // another object may carry the same id.
    return place < m_list.size() && m_list[place].get() == object ? place : kNowhere;
}

CScoreObject* CLoadedIndex::TakeIndexed(CScoreObject* object)
{
    const std::size_t place = Where(object);
    if (place == kNowhere)
        return nullptr;
    --m_remaining;
    if (m_kind == Kind::Compacted) {
        CScoreObject* raw = m_list[place].release();
        m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(place));
        return raw;
    }
    return m_list[place].release();
}
