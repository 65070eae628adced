#pragma once

#include <algorithm>
#include <iterator>
#include <utility>

// Sorts [first, last) stably by `less`: the same order as std::stable_sort. The lists that a score load sorts per
// measure, chord and beam (chunks by position, notes by step, stems by column) are short and nearly always in
// order already, where std::stable_sort still allocates its buffer each call. An ordered range costs one pass
// here; an unordered one an insertion sort in place while its moves stay within a few per element (a chord of a
// hundred notes with one note moved), else std::stable_sort.
template <class Iterator, class Less>
void StableSortShort(Iterator first, Iterator last, Less less)
{
    using Difference = typename std::iterator_traits<Iterator>::difference_type;
    constexpr Difference kShort = 32;
    const Iterator unsorted = std::is_sorted_until(first, last, less);
    if (unsorted == last)
        return;
    // A short range is sorted in place whatever it costs; a long one gives up past its budget.
    const Difference size = last - first;
    Difference budget = size <= kShort ? size * size : 2 * size + kShort;
    // Insertion sort from the first element out of order: each element moves left past the greater ones only, so
    // equal elements keep their order.
    for (Iterator i = unsorted; i != last; ++i) {
        if (!less(*i, *std::prev(i)))
            continue;
        if (budget <= 0) {
            // The part before `i` is the stable order of its elements, each before every element after it, as in
            // the range handed in: std::stable_sort ends with the order it would have given from the start.
            std::stable_sort(first, last, less);
            return;
        }
        auto value = std::move(*i);
        Iterator j = i;
        do {
            *j = std::move(*std::prev(j));
            --j;
            --budget;
        } while (j != first && less(value, *std::prev(j)));
        *j = std::move(value);
    }
}
