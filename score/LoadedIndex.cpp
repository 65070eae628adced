#include "score/LoadedIndex.h"

#include <algorithm>
#include <climits>

namespace {
// A table spans at most this many slots per object (and a little more for small lists).
constexpr std::size_t kSlotsPerObject = 4;
constexpr std::size_t kSmallTable = 64;
}  // namespace

CLoadedIndex::CLoadedIndex(CLoadedList& list) : m_list(list)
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
        m_slots.resize(std::size_t{high - low} + 1);
        m_slotOf.reserve(list.size());
        for (std::size_t i = 0; i < list.size() && table; ++i) {
            const std::uint32_t at = list[i]->GetId() - low;
            TSlot& slot = m_slots[at];
            table = slot.object == nullptr;  // a repeated id: the hash table tells the objects apart
            slot = {list[i].get(), i};
            m_slotOf.push_back(at);
        }
    }
    if (table)
        return;
    m_slots.clear();
    m_slotOf.clear();
    m_base = 0;
    // Sized once: a score's hundreds of thousands of objects would otherwise rehash the table many times.
    m_where.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        m_where.emplace(list[i].get(), i);
}

CLoadedIndex::CLoadedIndex(CLoadedList& list, std::uint32_t firstId) : m_list(list), m_base(firstId)
{
    m_slots.reserve(list.size());
    m_slotOf.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        m_slots.push_back({list[i].get(), i});
        m_slotOf.push_back(static_cast<std::uint32_t>(i));
    }
}

std::size_t* CLoadedIndex::Where(const CScoreObject* object)
{
    if (!object)
        return nullptr;
    if (!m_slots.empty()) {
        const std::uint32_t slot = object->GetId() - m_base;
        if (slot < m_slots.size() && m_slots[slot].object == object)
            return &m_slots[slot].where;
        return nullptr;
    }
    const auto found = m_where.find(object);
    return found == m_where.end() ? nullptr : &found->second;
}

CScoreObject* CLoadedIndex::TakeObject(CScoreObject* object)
{
    std::size_t* where = Where(object);
    if (!where)
        return nullptr;
    const std::size_t place = *where;
    CScoreObject* raw = m_list[place].release();
    if (!m_slots.empty()) {
        m_slots[m_slotOf[place]].object = nullptr;
        if (place + 1 != m_list.size()) {
            m_list[place] = std::move(m_list.back());
            m_slotOf[place] = m_slotOf.back();
            m_slots[m_slotOf[place]].where = place;
        }
        m_slotOf.pop_back();
        m_list.pop_back();
        return raw;
    }
    if (place + 1 != m_list.size()) {
        m_list[place] = std::move(m_list.back());
        if (std::size_t* moved = Where(m_list[place].get()))
            *moved = place;
    }
    m_list.pop_back();
    m_where.erase(object);
    return raw;
}
