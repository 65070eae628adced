#pragma once

#include <cstdint>

// Counts, on this thread, the layouts that may move a chord's stem or heads within its event: a stem choosing its
// note columns and an event's column grid placing its voices. What hangs on stems (beams, ties, glissandi, tremolo
// bars) was laid out for the stems as they stood; a caller that reads the count before such a layout and finds it
// unchanged later knows that no stem has moved since.
class CStemPlacementChanges {
public:
    static std::uint64_t Count() { return s_count; }
    static void Add() { ++s_count; }

private:
    static inline thread_local std::uint64_t s_count = 0;
};
