#include "core/ObjectArena.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "core/AddressSanitizer.h"
#include "core/HugePageMemory.h"

#if PARLIVENTO_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define PARLIVENTO_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define PARLIVENTO_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define PARLIVENTO_POISON(address, size) ((void)(address), (void)(size))
#define PARLIVENTO_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// In front of every object: the arena it came from (null for the heap). Objects hold nothing aligned beyond a
// pointer, so eight bytes keep them aligned; the bytes an object took follow from its size, which its delete is
// told.
struct THeader {
    CObjectArena* arena;
};
static_assert(sizeof(THeader) == 8);

constexpr std::size_t kAlignment = alignof(void*);

// The bytes taken for an object of `size` bytes, header included.
std::size_t TakenBytes(std::size_t size)
{
    return sizeof(THeader) + (size + kAlignment - 1) / kAlignment * kAlignment;
}

thread_local CObjectArena::CScope* t_scope = nullptr;
thread_local CObjectArena::CBulkRelease* t_bulk = nullptr;

// The huge blocks of closed models, up to a bound, for the next models; arenas are made and closed on any thread.
class CHugeBlockPool {
public:
    // A kept block, or null.
    std::byte* Take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_blocks.empty())
            return nullptr;
        std::byte* block = m_blocks.back();
        m_blocks.pop_back();
        return block;
    }

    // Keeps `block` unless the pool is full.
    bool Keep(std::byte* block)
    {
        const std::lock_guard lock(m_mutex);
        if (m_blocks.size() >= kKeptBlocks)
            return false;
        m_blocks.push_back(block);
        return true;
    }

private:
    // 128 MB, most of what a score of 400 pages takes: kept after such a file is closed, for the next one.
    static constexpr std::size_t kKeptBlocks = 64;
    std::mutex m_mutex;
    std::vector<std::byte*> m_blocks;
};

// Never destroyed: a model may close while static objects are destroyed.
CHugeBlockPool& HugeBlockPool()
{
    static auto* pool = new CHugeBlockPool();
    return *pool;
}

}  // namespace

CObjectArena* CObjectArena::Create()
{
    return new CObjectArena();
}

void CObjectArena::ReleaseOwner(CObjectArena* arena)
{
    if (arena)
        arena->Drop();
}

CObjectArena::~CObjectArena()
{
    // Room not yet taken, and that of the objects freed, is kept poisoned under the address sanitizer (a freed
    // object read again is reported); the blocks go back clean.
    for (const TBlock& block : m_blocks) {
        if (block.huge && HugeBlockPool().Keep(block.memory))
            continue;  // stays poisoned: a pointer left into a closed model is still reported
        PARLIVENTO_UNPOISON(block.memory, block.size);
        if (block.huge)
            DeleteHugePageMemory(block.memory);
        else
            delete[] block.memory;
    }
}

// A huge block is one transparent huge page: page faults while a large file is read otherwise took most of its
// time. A closed model's huge blocks are kept for the next model (CHugeBlockPool), so that opening another file
// does not have the kernel clear the same memory again.
CObjectArena::TBlock CObjectArena::NewBlock(std::size_t size, bool huge)
{
    if (!huge)
        return {new std::byte[size], size, false};  // aligned for any fundamental type; not cleared
    if (std::byte* kept = HugeBlockPool().Take())
        return {kept, size, true};
    return {NewHugePageMemory(size), size, true};
}

void CObjectArena::Drop(std::size_t count) noexcept
{
    if (count > 0 && m_references.fetch_sub(count, std::memory_order_acq_rel) == count)
        delete this;
}

std::size_t CObjectArena::GetLiveCount() const
{
    // Less the references this thread's scopes hold unused and the objects its bulk releases have freed.
    std::size_t pending = 0;
    for (const CScope* scope = t_scope; scope; scope = scope->m_previous)
        if (scope->m_arena == this)
            pending += scope->m_reserved - scope->m_taken;
    for (const CBulkRelease* release = t_bulk; release; release = release->m_previous)
        if (release->m_arena == this)
            pending += release->m_freed;
    return m_references.load(std::memory_order_acquire) - 1 - pending;
}

void* CObjectArena::Take(std::size_t bytes)
{
    // Room for the new block's entry first, so that a block is never lost to a failed append.
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(2 * m_blocks.size() + 8);
    if (bytes > kLastSmallBlockBytes / 4) {
        // A large object gets a block of its own.
        m_blocks.push_back(NewBlock(bytes, false));
        return m_blocks.back().memory;
    }
    if (static_cast<std::size_t>(m_end - m_next) < bytes) {
        // The next block twice the last, up to the last small one, then huge ones; always room for the object.
        const std::size_t size = std::max(m_nextBlockBytes, bytes);
        const bool huge = size == kHugeBlockBytes;
        m_nextBlockBytes = m_nextBlockBytes >= kLastSmallBlockBytes ? kHugeBlockBytes : m_nextBlockBytes * 2;
        m_blocks.push_back(NewBlock(size, huge));
        m_next = m_blocks.back().memory;
        m_end = m_next + size;
        PARLIVENTO_POISON(m_next, size);
    }
    void* taken = m_next;
    m_next += bytes;
    PARLIVENTO_UNPOISON(taken, bytes);
    return taken;
}

void* CObjectArena::Allocate(std::size_t size)
{
    const std::size_t bytes = TakenBytes(size);
    CScope* scope = t_scope;
    CObjectArena* arena = scope ? scope->m_arena : nullptr;
    void* memory = nullptr;
    if (!arena) {
        memory = ::operator new(bytes);
    } else if (static_cast<std::size_t>(arena->m_end - arena->m_next) >= bytes) {
        // Nearly every object fits the current block: taken here, without the call for a new block.
        memory = arena->m_next;
        arena->m_next += bytes;
        PARLIVENTO_UNPOISON(memory, bytes);
    } else {
        memory = arena->Take(bytes);
    }
    if (arena) {
        if (scope->m_taken == scope->m_reserved) {
            arena->m_references.fetch_add(CScope::kBatch, std::memory_order_relaxed);
            scope->m_reserved += CScope::kBatch;
        }
        ++scope->m_taken;
    }
    auto* header = new (memory) THeader{arena};
    return header + 1;
}

void CObjectArena::Free(void* memory, std::size_t size) noexcept
{
    if (!memory)
        return;
    THeader* header = static_cast<THeader*>(memory) - 1;
    CObjectArena* arena = header->arena;
    if (!arena) {
        ::operator delete(header);
        return;
    }
    PARLIVENTO_POISON(header, TakenBytes(size));
    if (t_bulk && t_bulk->m_arena == arena) {
        // Given back when the bulk release ends; until then the count only stays higher than the objects left.
        ++t_bulk->m_freed;
        return;
    }
    arena->Drop();
}

CObjectArena::CBulkRelease::CBulkRelease(CObjectArena* arena) : m_arena(arena), m_previous(t_bulk)
{
    t_bulk = this;
}

CObjectArena::CBulkRelease::~CBulkRelease()
{
    t_bulk = m_previous;
    if (m_arena)
        m_arena->Drop(m_freed);
}

CObjectArena::CScope::CScope(CObjectArena* arena) : m_arena(arena), m_previous(t_scope)
{
    t_scope = this;
}

CObjectArena::CScope::~CScope()
{
    t_scope = m_previous;
    if (m_arena)
        m_arena->Drop(m_reserved - m_taken);
}
