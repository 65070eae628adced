#pragma once

#include <cstddef>
#include <cstdint>

// Fetches memory into the cache ahead of a walk that moves forward through it, as a walk over a loaded score in
// file order does: the load makes its objects one after the other from one arena, so the objects a step reads next
// (the next column's measures and events, the chunks that a measure names) lie a few kilobytes further on. The
// processor's own prefetcher follows a steady stride, not the pointers between objects; on a score larger than
// the cache each step would wait for memory instead. A walk that jumps (to another block of the arena, or
// backwards) starts afresh from where it lands. Prefetching never faults, so an address past the end of what is
// allocated costs nothing but the fetch.
class CPrefetchAhead {
public:
    // `distance`: how many bytes ahead of the walk to keep fetched.
    explicit CPrefetchAhead(std::size_t distance) : m_distance(distance) {}

    // The walk has reached `at`: fetches what is not fetched yet up to `distance` bytes beyond it.
    void Reach(const void* at)
    {
        const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(at);
        if (here > m_next || m_next - here > m_distance)
            m_next = here & ~kLineMask;
        for (const std::uintptr_t until = here + m_distance; m_next < until; m_next += kLine)
            __builtin_prefetch(reinterpret_cast<const void*>(m_next), 0, 2);
    }

private:
    static constexpr std::uintptr_t kLine = 64;
    static constexpr std::uintptr_t kLineMask = kLine - 1;

    std::size_t m_distance;
    std::uintptr_t m_next = 0;  // the first line not fetched yet
};
