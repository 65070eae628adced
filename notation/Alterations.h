#pragma once

#include <array>
#include <cstdint>

// The alteration in force for each diatonic step: 11 octaves of 7 degrees, indexed octave × 7 + degree; -2 double
// flat, -1 flat, 0 none, 1 sharp, 2 double sharp.
using TAlterations = std::array<std::int8_t, 77>;
