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
    // Gives back what Allocate answered.
    static void Free(void* memory) noexcept;

    // Events made on this thread while the scope lives come from `arena` (null: from the heap). Scopes nest.
    class CScope {
    public:
        explicit CScope(CMidiEventArena* arena);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CMidiEventArena* m_previous;
    };

    // Events of this arena not yet freed (for tests).
    std::size_t GetLiveCount() const;

private:
    CMidiEventArena() = default;
    ~CMidiEventArena();
    void* Take(std::size_t bytes);
    void Drop() noexcept;

    static constexpr std::size_t kBlockBytes = std::size_t{256} * 1024;

    // The owner's reference plus one for every event not yet freed.
    std::atomic<std::size_t> m_references{1};
    // Only the thread with an open scope takes room, and only the last reference frees the blocks.
    std::vector<std::pair<std::unique_ptr<std::byte[]>, std::size_t>> m_blocks;  // with their sizes
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
};
