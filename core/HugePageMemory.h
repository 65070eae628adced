#pragma once

#include <cstddef>

// Memory for large buffers that the kernel is asked to back with transparent huge pages (2 MB each): filling tens
// of megabytes then costs a handful of page faults instead of one per 4 KB page, each of them dear under
// virtualisation. Where the kernel declines, the memory is ordinary.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} * 1024 * 1024;

// `bytes` of memory aligned to a huge page, not cleared; throws std::bad_alloc like operator new.
std::byte* NewHugePageMemory(std::size_t bytes);
// Gives back what NewHugePageMemory answered.
void DeleteHugePageMemory(std::byte* memory) noexcept;

// A deleter for a buffer of chars made by new[] or, when `huge`, by NewHugePageMemory.
struct THugePageAwareDelete {
    bool huge = false;
    void operator()(char* memory) const noexcept;
};
