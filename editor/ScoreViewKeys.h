#pragma once

// The keys of the score view that choose tools and show palettes: the shortcut table of digits and letters with
// its plain, Ctrl and Shift columns, and the function keys that show a palette.
namespace ScoreViewKeys {

// The keys of the table in index order.
inline constexpr char kShortcutKeys[] = "123456789ABCDFGHILOPRSTUVXYZ";
inline constexpr int kShortcutCount = 28;
// The Ctrl column covers indices 0 to 2, the Shift column 0 to 5.
inline constexpr int kCtrlCount = 3;
inline constexpr int kShiftCount = 6;

// Index of a Qt key in the shortcut table, -1 for a key outside it. Digits of the numeric pad are the same keys as
// the digits. With `shift` the symbols that a US keyboard puts on the digit keys ("!@#$%^&*(") count as their
// digits, since Qt names the shifted key by its symbol.
int ShortcutIndex(int qtKey, bool shift);

// Commands of the three columns; 0 where a column has none (or the index is outside the table).
unsigned PlainCommand(int index);
unsigned CtrlCommand(int index);
unsigned ShiftCommand(int index);

// Control id (16384 to 16390) of the palette that a function key shows, 0 for other keys.
int PaletteOfFunctionKey(int qtKey);

} // namespace ScoreViewKeys
