/*
 * Allocates and frees buffers aligned to huge pages; the aligned new must be paired with the
 * aligned delete.
 */
#include "core/HugePageMemory.h"

#include <new>

#include <sys/mman.h>

std::byte* NewHugePageMemory(std::size_t bytes)
{
    auto* memory = static_cast<std::byte*>(::operator new[](bytes, std::align_val_t{kHugePageBytes}));
#if defined(MADV_HUGEPAGE)
    madvise(memory, bytes, MADV_HUGEPAGE);  // advice only: a refusal leaves ordinary pages
#endif
    return memory;
}

void DeleteHugePageMemory(std::byte* memory) noexcept
{
    ::operator delete[](memory, std::align_val_t{kHugePageBytes});
}

void THugePageAwareDelete::operator()(char* memory) const noexcept
{
    // The flag must match how the buffer was made, since the two kinds of delete are not
    // interchangeable.
    if (huge)
        DeleteHugePageMemory(reinterpret_cast<std::byte*>(memory));
    else
        delete[] memory;
}
