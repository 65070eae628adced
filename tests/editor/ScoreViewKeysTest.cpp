/*
 * Checks the two steps that turn a key press into a command: a key first becomes a table index,
 * then the plain, Ctrl or Shift column turns that index into a command number. A key without an
 * index gives -1 and an empty cell gives 0. The columns answer 0 for -1 as well, so the two steps
 * can be chained without a test in between. Function keys go their own way, straight to a palette
 * number.
 */
#include "editor/ScoreViewKeys.h"

#include <gtest/gtest.h>

#include <Qt>

using namespace ScoreViewKeys;

namespace {

// Every key of the table, its index, and what each column makes of it.
struct KeyRow {
    int key;
    int index;
    unsigned plain;
    // Zero here or in the next column means that the key does nothing with that modifier, as for
    // the 4 with Ctrl.
    unsigned ctrl;
    unsigned shift;
};

// The indices run from 0 without a gap although letters such as E and J are left out, so an index
// can't be computed from the letter's code alone.
const KeyRow kRows[] = {
    {Qt::Key_1, 0, 16401, 16420, 16423}, {Qt::Key_2, 1, 16402, 16418, 16424}, {Qt::Key_3, 2, 16403, 16416, 16425},
    {Qt::Key_4, 3, 16404, 0, 16426},     {Qt::Key_5, 4, 16405, 0, 16427},     {Qt::Key_6, 5, 16406, 0, 16428},
    {Qt::Key_7, 6, 16407, 0, 0},         {Qt::Key_8, 7, 16408, 0, 0},         {Qt::Key_9, 8, 16400, 0, 0},
    {Qt::Key_A, 9, 32850, 0, 0},         {Qt::Key_B, 10, 32776, 0, 0},        {Qt::Key_C, 11, 32845, 0, 0},
    {Qt::Key_D, 12, 32848, 0, 0},        {Qt::Key_F, 13, 63547, 0, 0},        {Qt::Key_G, 14, 32900, 0, 0},
    {Qt::Key_H, 15, 32936, 0, 0},        {Qt::Key_I, 16, 16456, 0, 0},        {Qt::Key_L, 17, 63502, 0, 0},
    {Qt::Key_O, 18, 32855, 0, 0},        {Qt::Key_P, 19, 16510, 0, 0},        {Qt::Key_R, 20, 16425, 0, 0},
    {Qt::Key_S, 21, 32837, 0, 0},        {Qt::Key_T, 22, 16499, 0, 0},        {Qt::Key_U, 23, 32853, 0, 0},
    {Qt::Key_V, 24, 32849, 0, 0},        {Qt::Key_X, 25, 32878, 0, 0},        {Qt::Key_Y, 26, 32901, 0, 0},
    {Qt::Key_Z, 27, 32879, 0, 0},
};

TEST(ScoreViewKeysTest, EveryKeyOfTheTableHasItsIndexAndColumns)
{
    for (const KeyRow& row : kRows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(ShortcutIndex(row.key, false), row.index);
        // The Shift flag must not change the index of a key that already has one; only the column
        // chosen afterwards differs.
        EXPECT_EQ(ShortcutIndex(row.key, true), row.index);
        EXPECT_EQ(PlainCommand(row.index), row.plain);
        EXPECT_EQ(CtrlCommand(row.index), row.ctrl);
        EXPECT_EQ(ShiftCommand(row.index), row.shift);
    }
}

TEST(ScoreViewKeysTest, KeysOutsideTheTableHaveNoIndex)
{
    // Letters left out of the table, the zero, function keys whose low byte is a digit, and symbols without Shift.
    for (const int key : {int(Qt::Key_E), int(Qt::Key_J), int(Qt::Key_K), int(Qt::Key_M), int(Qt::Key_N),
                          int(Qt::Key_Q), int(Qt::Key_W), int(Qt::Key_0), int(Qt::Key_F2), int(Qt::Key_F9),
                          int(Qt::Key_NumberSign), int(Qt::Key_Shift), 0, -1}) {
        SCOPED_TRACE(key);
        // F2 is 0x01000031 in Qt, so code that kept only the low byte would take it for the digit
        // 1 and return 0 instead of -1.
        EXPECT_EQ(ShortcutIndex(key, false), -1);
    }
    EXPECT_EQ(ShortcutIndex(Qt::Key_0, true), -1);
}

TEST(ScoreViewKeysTest, ShiftedDigitSymbolsCountAsTheirDigits)
{
    // The order matters: position n holds the symbol above digit n + 1 on a US keyboard, so the
    // parenthesis at position 8 stands for the 9.
    const int symbols[] = {Qt::Key_Exclam, Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,    Qt::Key_Percent,
                           Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk, Qt::Key_ParenLeft};
    for (int n = 0; n < 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ShortcutIndex(symbols[n], true), n);
    }
    // Shift+3 is the quarter rest, whichever way Qt names the key.
    EXPECT_EQ(ShiftCommand(ShortcutIndex(Qt::Key_NumberSign, true)), 16425u);
}

TEST(ScoreViewKeysTest, ColumnsEndWhereTheTableSaysAndRejectIndicesOutside)
{
    EXPECT_EQ(CtrlCommand(3), 0u);  // Ctrl+4 does nothing
    EXPECT_EQ(ShiftCommand(6), 0u); // Shift+7 does nothing
    // These are the index just below the table, the first one past its end and one far outside.
    for (const int index : {-1, kShortcutCount, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(PlainCommand(index), 0u);
        EXPECT_EQ(CtrlCommand(index), 0u);
        EXPECT_EQ(ShiftCommand(index), 0u);
    }
}

TEST(ScoreViewKeysTest, FunctionKeysShowTheirPalettes)
{
    // F6 and F9 share a palette. F1 and F10 lie just outside the range on either side, and a
    // letter must give 0 too.
    const std::pair<int, int> expected[] = {
        {Qt::Key_F2, 16384}, {Qt::Key_F3, 16387}, {Qt::Key_F4, 16386}, {Qt::Key_F5, 16385}, {Qt::Key_F6, 16389},
        {Qt::Key_F7, 16390}, {Qt::Key_F8, 16388}, {Qt::Key_F9, 16389}, {Qt::Key_F1, 0},     {Qt::Key_F10, 0},
        {Qt::Key_A, 0},
    };
    for (const auto& [key, palette] : expected) {
        SCOPED_TRACE(key);
        EXPECT_EQ(PaletteOfFunctionKey(key), palette);
    }
}

} // namespace
