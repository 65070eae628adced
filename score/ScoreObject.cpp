#include "score/ScoreObject.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {
// A table spans at most this many slots per entered id (and a little more for small maps); ids spread wider go
// to the hash table.
constexpr std::size_t kSlotsPerId = 4;
constexpr std::size_t kSmallTable = 64;
}  // namespace

CEnfIdMap::CEnfIdMap(std::initializer_list<TEntry> entries)
{
    Assign(std::vector<TEntry>(entries));
}

std::uint32_t CEnfIdMap::Assign(const std::vector<TEntry>& entries)
{
    clear();
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    std::size_t count = 0;
    for (const TEntry& entry : entries) {
        if (entry.first == 0 || !entry.second)
            continue;
        low = std::min(low, entry.first);
        high = std::max(high, entry.first);
        ++count;
    }
    if (count > 0 && std::size_t{high - low} < count * kSlotsPerId + kSmallTable) {
        m_base = low;
        m_table.assign(std::size_t{high - low} + 1, nullptr);
    }
    std::uint32_t repeated = 0;
    for (const TEntry& entry : entries) {
        if (!Insert(entry.first, entry.second) && repeated == 0 && entry.first != 0 && entry.second && Find(entry.first))
            repeated = entry.first;
    }
    return repeated;
}

bool CEnfIdMap::Insert(std::uint32_t id, CScoreObject* object)
{
    if (id == 0 || !object)
        return false;
    const std::uint32_t slot = id - m_base;
    if (slot < m_table.size()) {
        if (m_table[slot])
            return false;
        m_table[slot] = object;
    } else if (!m_spread.emplace(id, object).second) {
        return false;
    }
    ++m_size;
    return true;
}

CScoreObject* CEnfIdMap::at(std::uint32_t id) const
{
    CScoreObject* object = Find(id);
    if (!object)
        throw std::out_of_range("no object with this id: " + std::to_string(id));
    return object;
}

void CEnfIdMap::clear()
{
    m_table.clear();
    m_base = 0;
    m_spread.clear();
    m_size = 0;
}

CScoreObject::CScoreObject(std::uint32_t tag, std::uint32_t id) : m_tag(tag), m_id(id) {}

CScoreObject::~CScoreObject() = default;

bool CScoreObject::CopySelectionState()
{
    SetCopySelected(IsSelected());
    return IsCopySelected();
}

void CScoreObject::Read(CEnfReader&) {}

void CScoreObject::Link(CScoreObject*) {}

bool CScoreObject::IsObsolete(bool)
{
    return false;
}

void CScoreObject::Collect(CScoreObjectList& list)
{
    list.push_back(this);
}

void CScoreObject::LinkReferences(const CEnfIdMap& idMap)
{
    for (const auto& row : m_pendingLinks) {
        for (const std::uint32_t id : row) {
            if (CScoreObject* object = idMap.Find(id))
                Link(object);
        }
    }
}

bool CScoreObject::IsLinkIdInRow(std::size_t row, std::uint32_t id) const
{
    return row < m_pendingLinks.size() &&
           std::find(m_pendingLinks[row].begin(), m_pendingLinks[row].end(), id) != m_pendingLinks[row].end();
}

void CScoreObject::AddPendingLink(std::size_t row, std::uint32_t id)
{
    if (m_pendingLinks.size() <= row)
        m_pendingLinks.resize(row + 1);
    m_pendingLinks[row].push_back(id);
}

void CScoreObject::EnsurePendingRows(std::size_t rows)
{
    if (m_pendingLinks.size() < rows)
        m_pendingLinks.resize(rows);
}
