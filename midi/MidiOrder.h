#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

class CMidiMeasure;
class CMidiNoteGroup;
class CMidiTrackEvent;

// The comes-before tests that keep the lists of the MIDI model in order.

// Event order of a measure's list: smaller played start first; at one start the end of track last, note-offs
// before other events, program changes before the rest, and of two sustain-pedal controllers the smaller value
// first.
bool EventBefore(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
// The same on the written starts, without the sustain-pedal rule.
bool EventBeforeByWrittenStart(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
// Across the measures of a track: a missing event never first; by system index, then event order.
bool EventBeforeInTrack(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
// The order of the regeneration queue: smaller system index first; in one system the larger global track number
// first, so the master track's measure of a column comes last among its part's.
bool MeasureBeforeInQueue(const CMidiMeasure* a, const CMidiMeasure* b);

// The order of a measure's groups: smaller kind first, then the earlier start.
bool GroupBefore(const CMidiNoteGroup* a, const CMidiNoteGroup* b);

// A stable merge sort that stays in bounds whatever the predicate answers: elements that the predicate does not
// separate keep their order. The merges go back and forth between the list and a buffer from the heap, so that the
// list keeps its own room: a list of a model's arena would otherwise leave a block there at every sort, which the
// arena keeps until it goes.
template <class T, class Allocator, class Before>
void StableMergeSort(std::vector<T, Allocator>& items, Before before)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> buffer(n);
    T* from = items.data();
    T* to = buffer.data();
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
            while (i < mid)
                to[k++] = from[i++];
            while (j < hi)
                to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    if (from != items.data())
        std::copy(buffer.begin(), buffer.end(), items.begin());
}
