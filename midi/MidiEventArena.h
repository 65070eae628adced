#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Memory for the events of one MIDI model, taken in large blocks and given back all together: a file of a
// million events otherwise costs a million allocations when it is read and as many frees when it is closed.
//
// CMidiTrackEvent allocates through Allocate. While a CScope is open on a thread (the file reader opens one for
// the model it fills), the events made on that thread come from the scope's arena by bumping a pointer; any other
// event comes from the heap. Every event carries a header naming where it came from, so that any `delete` gives it
// back the right way. An arena event that is deleted early keeps its room until the arena goes (the room is
// bounded by what the file made). The arena goes when its owner has let go and its last event is gone, so events
// that outlive their model (held by an undo step, say) stay valid.
class CMidiEventArena {
public:
    // A new arena with one owner reference.
    static CMidiEventArena* Create();
    // The owner lets go; the arena goes now or with its last event.
    static void ReleaseOwner(CMidiEventArena* arena);

    // Memory for an event of `size` bytes (never null; throws std::bad_alloc like operator new).
    static void* Allocate(std::size_t size);
    // Gives back what Allocate answered for an event of `size` bytes.
    static void Free(void* memory, std::size_t size) noexcept;

    // Events made on this thread while the scope lives come from `arena` (null: from the heap). Scopes nest.
    // The scope takes references for its events in batches (one atomic step for many events) and gives back
    // those it did not use when it ends, so the count never falls below the events alive.
    class CScope {
    public:
        explicit CScope(CMidiEventArena* arena);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        friend class CMidiEventArena;
        static constexpr std::size_t kBatch = 4096;
        CMidiEventArena* m_arena;
        CScope* m_previous;
        std::size_t m_reserved = 0;  // references taken for events of this scope
        std::size_t m_taken = 0;     // events made
    };

    // While a bulk release lives on a thread, the events of `arena` freed there give their references back
    // together when it ends (one atomic step instead of one per event, for a model freeing all its events).
    class CBulkRelease {
    public:
        explicit CBulkRelease(CMidiEventArena* arena);
        ~CBulkRelease();
        CBulkRelease(const CBulkRelease&) = delete;
        CBulkRelease& operator=(const CBulkRelease&) = delete;

    private:
        CMidiEventArena* m_arena;
        CBulkRelease* m_previous;
        std::size_t m_freed = 0;
        friend class CMidiEventArena;
    };

    // Events of this arena not yet freed (for tests).
    std::size_t GetLiveCount() const;

private:
    CMidiEventArena() = default;
    ~CMidiEventArena();
    void* Take(std::size_t bytes);
    void Drop(std::size_t count = 1) noexcept;

    static constexpr std::size_t kBlockBytes = std::size_t{256} * 1024;

    // The owner's reference plus one for every event not yet freed.
    std::atomic<std::size_t> m_references{1};
    // Only the thread with an open scope takes room, and only the last reference frees the blocks.
    std::vector<std::pair<std::unique_ptr<std::byte[]>, std::size_t>> m_blocks;  // with their sizes
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
};
