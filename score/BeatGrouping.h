#pragma once

#include <cstdint>

// How many notes of the time signature's unit one beat group holds, as automatic beaming and the MIDI model group
// them: 1 for 2/4, 3/4 and 4/4; 3 for 6/4, 3/8, 6/8, 9/8 and 12/8; 2 for 4/8 and 8/8; otherwise the default of the
// denominator (1 for halves, 2 for quarters, 3 for eighths) and 2 for any other denominator.
inline std::int32_t GetBeatGrouping(std::int32_t numerator, std::int32_t denominator)
{
    if (denominator == 4 && (numerator == 2 || numerator == 3 || numerator == 4))
        return 1;
    if ((denominator == 4 && numerator == 6) ||
        (denominator == 8 && (numerator == 3 || numerator == 6 || numerator == 9 || numerator == 12)))
        return 3;
    if (denominator == 8 && (numerator == 4 || numerator == 8))
        return 2;
    switch (denominator) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 2;
    }
}
