#pragma once

#include <cstdint>
#include <limits>

// What a recognition run found, as the System Report shows it: systems and pages, and the largest and the
// smallest system (staves, how many systems of that size, the page of the first). The smallest size starts at
// the largest int so that the first system found replaces it. Then the staff measures that the measure check of
// the merged score looked at, mended (they fill their time signature only after a change) and left as read
// although they do not fill it.
struct TRecogStatistics {
    std::int32_t totalSystems = 0;
    std::int32_t totalPages = 0;
    std::int32_t largestSize = 0;
    std::int32_t largestCount = 0;
    std::int32_t largestPage = 0;
    std::int32_t smallestSize = std::numeric_limits<std::int32_t>::max();
    std::int32_t smallestCount = 0;
    std::int32_t smallestPage = 0;
    std::int32_t measuresChecked = 0;
    std::int32_t measuresMended = 0;
    std::int32_t measuresNotFilled = 0;

    bool operator==(const TRecogStatistics&) const = default;
};
