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

void CPendingLinks::EnsureRows(std::size_t rows)
{
    if (rows <= m_rows)
        return;
    const std::uint32_t end = m_rows == 0 ? 0 : m_data[m_rows - 1];
    if (m_data.capacity() == 0)
        m_data.reserve(rows + 6);  // room for the ids of most records: one allocation
    m_data.insert(m_data.begin() + m_rows, rows - m_rows, end);
    m_rows = static_cast<std::uint32_t>(rows);
}

void CPendingLinks::Add(std::size_t row, std::uint32_t id)
{
    EnsureRows(row + 1);
    m_data.insert(m_data.begin() + m_rows + m_data[row], id);
    for (std::size_t r = row; r < m_rows; ++r)
        ++m_data[r];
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
    // Row after row and id by id: the ids follow the row ends in one run.
    for (std::size_t row = 0; row < m_pendingLinks.size(); ++row) {
        for (const std::uint32_t id : m_pendingLinks[row]) {
            if (CScoreObject* object = idMap.Find(id))
                Link(object);
        }
    }
}

bool CScoreObject::IsLinkIdInRow(std::size_t row, std::uint32_t id) const
{
    if (row >= m_pendingLinks.size())
        return false;
    const CLinkRow ids = m_pendingLinks[row];
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void CScoreObject::AddPendingLink(std::size_t row, std::uint32_t id)
{
    m_pendingLinks.Add(row, id);
}

void CScoreObject::EnsurePendingRows(std::size_t rows)
{
    m_pendingLinks.EnsureRows(rows);
}
