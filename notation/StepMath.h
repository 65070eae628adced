#pragma once

#include <cstdint>

// Floor division and modulo for the diatonic step arithmetic of clefs, notes and accidental tables. Steps below
// the reference are negative; a truncating division would put them into the wrong octave, and a truncating
// modulo would give a negative degree that indexes a table with a negative number.
constexpr std::int32_t FloorDiv(std::int32_t a, std::int32_t b)
{
    const std::int32_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

constexpr std::int32_t FloorMod(std::int32_t a, std::int32_t b)
{
    return a - FloorDiv(a, b) * b;
}

// Saturates a vertical word computed in 64 bits (a step times 256 plus a stem or beam offset) into the 32 bits a
// chunk stores: positions read from a file may be anything, and their sums must not wrap.
constexpr std::int32_t ClampWord(std::int64_t word)
{
    return word < INT32_MIN ? INT32_MIN : word > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(word);
}
