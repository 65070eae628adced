#pragma once

#include <cstdint>

// The PC key that plays MIDI note `note` by default: a Qt key code for the sixteen drum notes 35, 36, 38, 40, 41,
// 42, 44, 45, 46, 48, 49, 51, 54, 63, 64 and 81 (the keys "z", "x", "c", "v", "a", "n", "m", "s", ",", "d", "j",
// "h", "b", "g", "f" and "k"), 0 for every other note and for numbers outside 0 to 127. These are the keys of the
// Windows program's key table, by the physical key of a US layout; the key settings store Qt key codes.
std::uint32_t DefaultDrumKeyForNote(int note);
