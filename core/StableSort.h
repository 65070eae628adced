#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

// Sorts [first, last) stably by `less`: the same order as std::stable_sort. The lists that a score load sorts per
// measure, chord and beam (chunks by position, notes by step, stems by column) are short and nearly always in
// order already, where std::stable_sort still allocates its buffer each call. An ordered range costs one pass
// here; a short unordered one an insertion sort in place; a long one std::stable_sort.
template <class Iterator, class Less>
void StableSortShort(Iterator first, Iterator last, Less less)
{
    constexpr typename std::iterator_traits<Iterator>::difference_type kShort = 32;
    const Iterator unsorted = std::is_sorted_until(first, last, less);
    if (unsorted == last)
        return;
    if (last - first > kShort) {
        std::stable_sort(first, last, less);
        return;
    }
    // Insertion sort from the first element out of order: each element moves left past the greater ones only, so
    // equal elements keep their order.
    for (Iterator i = unsorted; i != last; ++i) {
        if (!less(*i, *std::prev(i)))
            continue;
        auto value = std::move(*i);
        Iterator j = i;
        do {
            *j = std::move(*std::prev(j));
            --j;
        } while (j != first && less(value, *std::prev(j)));
        *j = std::move(value);
    }
}
