#pragma once

// Long horizontal runs: the segments that staff-line detection builds staves from, and their table.

#include <array>
#include <cstdint>

// One segment (signed 16-bit fields).
struct TLongRun {
    std::int16_t xLeft = 0;     // left end
    std::int16_t yLeft = 0;     // row on which the left end was found
    std::int16_t xRight = 0;    // right end, exclusive
    std::int16_t yRight = 0;    // row on which the right end was found
    std::int16_t winLeft = 0;   // the part of the central window the segment covers on its best row
    std::int16_t winRight = 0;
    std::int16_t y = 0;         // the segment's row: its best row, or the mean of its end rows when tilted
    std::int16_t yFirst = 0;    // first row of the band it was found in (or the same mean)
    std::int16_t slope = 0;     // in 1/1024, filled in by stave assembly
    bool offMiddle = false;     // traced from a window away from the page's middle

    int Length() const { return xRight - xLeft; }
};

inline constexpr int kLongRunCapacity = 198;

// The segments of a page, top to bottom, with the spacing figures the filters write.
struct TLongRunTable {
    std::int16_t count = 0;
    std::int16_t meanLength = 0;        // mean of xRight - xLeft
    std::int16_t mainSpacing = 0;       // the most frequent distance between neighbours; 0 when none is clear
    std::int16_t minSpacing = 0;        // the smaller of the two most frequent distances; 0 without a second
    std::int16_t distanceEstimate = 0;  // the line-distance estimate of the merge
    std::array<TLongRun, kLongRunCapacity> records{};
};
