#include "score/ScoreObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/ObjectArena.h"

namespace {
// A table spans at most this many slots per entered id (and a little more for small maps); ids spread wider go
// to the hash table.
constexpr std::size_t kSlotsPerId = 4;
constexpr std::size_t kSmallTable = 64;

// A pending-link block of `words` words: room in the thread's load arena when one lives (`inArena` then set), else
// a block of its own.
std::uint32_t* NewLinkBlock(std::size_t words, bool& inArena)
{
    CPendingLinkArena* arena = CPendingLinkArena::Current();
    inArena = arena != nullptr;
    return arena ? arena->Take(words) : new std::uint32_t[words];
}
}  // namespace

CEnfIdMap::CEnfIdMap(std::initializer_list<TEntry> entries)
{
    Assign(std::vector<TEntry>(entries));
}

template <class Entry>
std::uint32_t CEnfIdMap::AssignEach(std::size_t count, Entry entry)
{
    clear();
    std::uint32_t low = UINT32_MAX;
    std::uint32_t high = 0;
    std::size_t entered = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [id, object] = entry(i);
        if (id == 0 || !object)
            continue;
        low = std::min(low, id);
        high = std::max(high, id);
        ++entered;
    }
    if (entered > 0 && std::size_t{high - low} < entered * kSlotsPerId + kSmallTable) {
        m_base = low;
        m_table.assign(std::size_t{high - low} + 1, nullptr);
    }
    std::uint32_t repeated = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto [id, object] = entry(i);
        if (id == 0 || !object)
            continue;
        // A load enters every object here: a free slot of the table is filled at once.
        const std::uint32_t slot = id - m_base;
        if (slot < m_table.size() && !m_table[slot]) {
            m_table[slot] = object;
            ++m_size;
            continue;
        }
        if (!Insert(id, object) && repeated == 0)
            repeated = id;
    }
    return repeated;
}

std::uint32_t CEnfIdMap::Assign(const std::vector<TEntry>& entries)
{
    return AssignEach(entries.size(), [&entries](std::size_t i) { return entries[i]; });
}

std::uint32_t CEnfIdMap::Assign(const std::vector<std::unique_ptr<CScoreObject>>& objects)
{
    // The objects' own ids, without a list of pairs.
    return AssignEach(objects.size(), [&objects](std::size_t i) {
        const CScoreObject* object = objects[i].get();
        return object ? TEntry{object->GetId(), objects[i].get()} : TEntry{0, nullptr};
    });
}

std::uint32_t CEnfIdMap::Assign(const std::vector<std::uint32_t>& ids,
                                const std::vector<std::unique_ptr<CScoreObject>>& objects)
{
    // Only the two arrays are read, in order: a load enters hundreds of thousands of objects, which lie far apart
    // in memory.
    const std::size_t count = std::min(ids.size(), objects.size());
    return AssignEach(count, [&ids, &objects](std::size_t i) { return TEntry{ids[i], objects[i].get()}; });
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

std::uint32_t* CPendingLinkArena::TakeNewBlock(std::size_t words)
{
    // A table larger than a block gets a block of its own; the rest of the current block stays unused.
    const std::size_t size = std::max(words, kBlockWords);
    m_blocks.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(size));
    m_next = m_blocks.back().get();
    m_end = m_next + size;
    std::uint32_t* room = m_next;
    m_next += words;
    return room;
}

void CPendingLinks::Replace(std::size_t words, std::size_t keep)
{
    bool inArena = false;
    std::uint32_t* block = NewLinkBlock(kHeader + words, inArena);
    if (m_bits)
        std::copy_n(Block(), keep, block);
    Drop();
    m_bits = reinterpret_cast<std::uintptr_t>(block) | (inArena ? kInArena : 0);
    block[kCapacity] = static_cast<std::uint32_t>(words);
}

void CPendingLinks::Reserve(std::size_t words)
{
    const std::size_t capacity = m_bits ? Block()[kCapacity] : 0;
    if (words <= capacity)
        return;
    const std::size_t used = m_bits ? kHeader + Block()[kUsed] : 0;
    const bool fresh = m_bits == 0;
    Replace(std::max(words, capacity * 2), used);
    if (fresh)
        Block()[kRows] = Block()[kUsed] = 0;
}

void CPendingLinks::AddRows(std::size_t rows, std::size_t ids)
{
    if (!m_bits) {
        // The first rows of a table, as every loaded record makes them: one block, with room for the ids of most
        // records unless more are asked for, taken straight from the arena.
        const std::size_t words = rows + (ids != 0 ? ids : 6);
        bool inArena = false;
        std::uint32_t* block = NewLinkBlock(kHeader + words, inArena);
        m_bits = reinterpret_cast<std::uintptr_t>(block) | (inArena ? kInArena : 0);
        block[kRows] = static_cast<std::uint32_t>(rows);
        block[kUsed] = static_cast<std::uint32_t>(rows);
        block[kCapacity] = static_cast<std::uint32_t>(words);
        std::uint32_t* ends = block + kHeader;
        if (rows <= 4 && words >= 4)
            std::memset(ends, 0, 4 * sizeof(std::uint32_t));  // a few rows: one store, not a call
        else
            std::fill_n(ends, rows, 0u);
        return;
    }
    const std::size_t had = size();
    const std::size_t target = std::max(rows, had);
    const std::size_t used = Block()[kUsed];
    Reserve(used + (target - had) + ids);
    if (target == had)
        return;
    std::uint32_t* block = Block();
    std::uint32_t* words = block + kHeader;
    const std::uint32_t end = had == 0 ? 0 : words[had - 1];
    // The ids move up by the rows added; the new rows end where the last one did.
    std::copy_backward(words + had, words + used, words + used + (target - had));
    std::fill(words + had, words + target, end);
    block[kRows] = static_cast<std::uint32_t>(target);
    block[kUsed] = static_cast<std::uint32_t>(used + target - had);
}

void CPendingLinks::Insert(std::size_t row, std::uint32_t id)
{
    EnsureRows(row + 1);
    const std::size_t used = Block()[kUsed];
    Reserve(used + 1);
    std::uint32_t* block = Block();
    std::uint32_t* words = block + kHeader;
    const std::size_t rows = block[kRows];
    std::uint32_t* at = words + rows + words[row];
    std::copy_backward(at, words + used, words + used + 1);
    *at = id;
    block[kUsed] = static_cast<std::uint32_t>(used + 1);
    for (std::size_t r = row; r < rows; ++r)
        ++words[r];
}

CScoreObject::CScoreObject(std::uint32_t tag, std::uint32_t id) : m_tag(tag), m_id(id) {}

void* CScoreObject::operator new(std::size_t size)
{
    return CObjectArena::Allocate(size);
}

void CScoreObject::operator delete(void* memory, std::size_t size) noexcept
{
    CObjectArena::Free(memory, size);
}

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
    // Row after row and id by id: the ids of all rows follow each other in one run. Link adds no pending links,
    // so the run stays where it is.
    const CLinkRow ids = m_pendingLinks.AllIds();
    // The objects named lie anywhere in the load's memory, and Link reads each one: a batch of them is looked up and
    // fetched together first, so that their cache misses overlap instead of following one another. Two lines of
    // each: what Link reads and sets beyond an object's header (a marker's data, a note's ties) is in the second.
    constexpr std::size_t kBatch = 16;
    CScoreObject* found[kBatch];
    for (const std::uint32_t* at = ids.begin(); at != ids.end();) {
        const std::uint32_t* const stop = at + std::min<std::size_t>(kBatch, static_cast<std::size_t>(ids.end() - at));
        std::size_t count = 0;
        idMap.ForEachFound(at, stop, [&found, &count](CScoreObject* object) {
            __builtin_prefetch(object);
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(object) + 64));
            found[count++] = object;
        });
        for (std::size_t i = 0; i < count; ++i)
            Link(found[i]);
        at = stop;
    }
}
