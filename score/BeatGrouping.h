#pragma once

#include <cstdint>

#include "midi/convert/NoteTables.h"

// How many notes of the time signature's unit one beat group holds, as automatic beaming and the MIDI model group
// them: the program's beam-group table (1 for 2/4, 3/4 and 4/4; 3 for 6/4, 3/8, 6/8, 9/8 and 12/8; 2 for 4/8 and
// 8/8; otherwise the default of the denominator, 1 for halves, 2 for quarters, 3 for eighths, and 2 for any other
// denominator).
inline std::int32_t GetBeatGrouping(std::int32_t numerator, std::int32_t denominator)
{
    return GetBeamGroupBeats(numerator, denominator);
}
