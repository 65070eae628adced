#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "core/HugePageMemory.h"

// Memory for the many small objects of one model, taken in growing blocks and given back all together: a MIDI file
// of a million events, or a score file of hundreds of thousands of records, otherwise costs an allocation per
// object when it is read (each a search of the heap's free lists) and as many frees when it is closed.
//
// A class allocates through Allocate and Free (CMidiTrackEvent, CScoreObject). While a CScope is open on a thread
// (the MIDI file reader opens one for the model it fills, a score load one for its records), the objects made on
// that thread come from the scope's arena by bumping a pointer; any other object comes from the heap. Every object
// carries a header naming where it came from, so that any `delete` gives it back the right way. An arena object
// that is deleted early keeps its room until the arena goes (the room is bounded by what the file made). The arena
// goes when its owner has let go and its last object is gone, so objects that outlive their model (held by an
// undo step, say) stay valid. Objects must need no alignment beyond a pointer's.
class CObjectArena {
public:
    // A new arena with one owner reference.
    static CObjectArena* Create();
    // The owner lets go; the arena goes now or with its last object.
    static void ReleaseOwner(CObjectArena* arena);

    // Memory for an object of `size` bytes (never null; throws std::bad_alloc like operator new).
    static void* Allocate(std::size_t size);
    // Gives back what Allocate answered for an object of `size` bytes.
    static void Free(void* memory, std::size_t size) noexcept;

    // Objects made on this thread while the scope lives come from `arena` (null: from the heap). Scopes nest.
    // The scope takes references for its objects in batches (one atomic step for many objects) and gives back
    // those it did not use when it ends, so the count never falls below the objects alive.
    class CScope {
    public:
        explicit CScope(CObjectArena* arena);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        friend class CObjectArena;
        static constexpr std::size_t kBatch = 4096;
        CObjectArena* m_arena;
        CScope* m_previous;
        std::size_t m_reserved = 0;  // references taken for objects of this scope
        std::size_t m_taken = 0;     // objects made
    };

    // While a bulk release lives on a thread, the objects of `arena` freed there give their references back
    // together when it ends (one atomic step instead of one per object, for a model freeing all its objects).
    class CBulkRelease {
    public:
        explicit CBulkRelease(CObjectArena* arena);
        ~CBulkRelease();
        CBulkRelease(const CBulkRelease&) = delete;
        CBulkRelease& operator=(const CBulkRelease&) = delete;

    private:
        CObjectArena* m_arena;
        CBulkRelease* m_previous;
        std::size_t m_freed = 0;
        friend class CObjectArena;
    };

    // Objects of this arena not yet freed (for tests).
    std::size_t GetLiveCount() const;

private:
    CObjectArena() = default;
    ~CObjectArena();
    void* Take(std::size_t bytes);
    void Drop(std::size_t count = 1) noexcept;

    // Blocks grow from the first size to the last small one, doubling: a small model (a few pasted records) keeps
    // little room unused. A larger model then takes blocks of one huge page each (see NewBlock); an object larger
    // than a quarter of the last small block gets a block of its own.
    static constexpr std::size_t kFirstBlockBytes = std::size_t{4} * 1024;
    static constexpr std::size_t kLastSmallBlockBytes = std::size_t{256} * 1024;
    static constexpr std::size_t kHugeBlockBytes = kHugePageBytes;

    struct TBlock {
        std::byte* memory;
        std::size_t size;
        bool huge;  // aligned to a huge page, given back as such
    };
    static TBlock NewBlock(std::size_t size, bool huge);

    // The owner's reference plus one for every object not yet freed.
    std::atomic<std::size_t> m_references{1};
    // Only the thread with an open scope takes room, and only the last reference frees the blocks.
    std::size_t m_nextBlockBytes = kFirstBlockBytes;
    std::vector<TBlock> m_blocks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
};

// A standard allocator over CObjectArena, for the lists a load fills on the way (a chord's notes waiting for their
// stem): their room comes from the load's arena while its scope lives, else from the heap.
template <class T>
class CObjectArenaAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= alignof(void*), "the arena aligns its room for pointers");

    CObjectArenaAllocator() = default;
    template <class U>
    CObjectArenaAllocator(const CObjectArenaAllocator<U>&) noexcept  // NOLINT: rebinding, as the standard asks
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(CObjectArena::Allocate(count * sizeof(T))); }
    void deallocate(T* items, std::size_t count) noexcept { CObjectArena::Free(items, count * sizeof(T)); }
    friend bool operator==(const CObjectArenaAllocator&, const CObjectArenaAllocator&) { return true; }
};

// A list whose room comes from the load's arena while its scope lives, else from the heap: for the lists that
// every object of a kind fills during a load (a spanning object's pieces and members), one allocation each.
template <class T>
using TArenaVector = std::vector<T, CObjectArenaAllocator<T>>;
