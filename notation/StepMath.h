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
