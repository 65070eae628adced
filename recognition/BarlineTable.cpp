/*
 * Opens or closes a gap in a row by shifting its later entries, and keeps the header's count in
 * step.
 */
#include "recognition/BarlineTable.h"

#include <algorithm>

bool TBarlineRow::InsertAt(int i, const TBarlineRecord& record)
{
    // A zeroed row counts 0; raised to 1, it takes a first insert at index 1 and ends at 2.
    const int count = std::max(Count(), 1);
    if (i < 1 || i > count || count >= kBarlineRowSize)
        return false;
    std::copy_backward(entries.begin() + i, entries.begin() + count, entries.begin() + count + 1);
    entries[static_cast<std::size_t>(i)] = record;
    SetCount(count + 1);
    return true;
}

void TBarlineRow::RemoveAt(int i)
{
    const int count = Count();
    if (i < 1 || i >= count)
        return;
    std::copy(entries.begin() + i + 1, entries.begin() + count, entries.begin() + i);
    entries[static_cast<std::size_t>(count) - 1] = TBarlineRecord{};
    SetCount(count - 1);
}
