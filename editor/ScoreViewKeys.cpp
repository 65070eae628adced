#include "editor/ScoreViewKeys.h"

#include <array>
#include <cstring>

#include <Qt>

namespace ScoreViewKeys {

namespace {

// Plain column: the note durations 1/1 to 1/128 and 2/1 on the digits, tools and editing commands on the letters.
constexpr std::array<unsigned, kShortcutCount> kPlain = {
    16401, 16402, 16403, 16404, 16405, 16406, 16407, 16408, 16400, // 1 to 9
    32850, // A beam tool for the selected note value
    32776, // B Beam Notes
    32845, // C Insert mode
    32848, // D Dot tool
    63547, // F Change Half-beam Direction
    32900, // G Delete Selected Articulations
    32936, // H Split Voices
    16456, // I Barline
    63502, // L Swap Stems
    32855, // O Select
    16510, // P Piano
    16425, // R Rest 1/4
    32837, // S Flip Stem
    16499, // T Triplet
    32853, // U Unify Signatures
    32849, // V Multiple Tie tool
    32878, // X Delete mode
    32901, // Y Vertical Alignment
    32879, // Z Cluster tool
};
// Ctrl column: Natural, Flat, Sharp.
constexpr std::array<unsigned, kCtrlCount> kCtrl = {16420, 16418, 16416};
// Shift column: the rests 1/1 to 1/32.
constexpr std::array<unsigned, kShiftCount> kShift = {16423, 16424, 16425, 16426, 16427, 16428};
// What Shift makes of the digits 1 to 9 on a US keyboard.
constexpr char kShiftedDigits[] = "!@#$%^&*(";

} // namespace

int ShortcutIndex(int qtKey, bool shift)
{
    if (shift) {
        for (int n = 0; kShiftedDigits[n] != '\0'; ++n)
            if (qtKey == kShiftedDigits[n])
                return n;
    }
    // Qt's codes of digits and capital letters are their characters; every other key lies outside the table.
    if (qtKey <= 0 || qtKey > 0x7F)
        return -1;
    const char* found = std::strchr(kShortcutKeys, qtKey);
    return found ? static_cast<int>(found - kShortcutKeys) : -1;
}

unsigned PlainCommand(int index)
{
    return index >= 0 && index < kShortcutCount ? kPlain[static_cast<std::size_t>(index)] : 0;
}

unsigned CtrlCommand(int index)
{
    return index >= 0 && index < kCtrlCount ? kCtrl[static_cast<std::size_t>(index)] : 0;
}

unsigned ShiftCommand(int index)
{
    return index >= 0 && index < kShiftCount ? kShift[static_cast<std::size_t>(index)] : 0;
}

int PaletteOfFunctionKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_F2: return 16384; // Notes & Rests
    case Qt::Key_F3: return 16387; // Articulations
    case Qt::Key_F4: return 16386; // Clefs & Signatures
    case Qt::Key_F5: return 16385; // Barlines & Repeats
    case Qt::Key_F6:
    case Qt::Key_F9: return 16389; // Tempo
    case Qt::Key_F7: return 16390; // Text and Tools
    case Qt::Key_F8: return 16388; // Dynamics
    default: return 0;
    }
}

} // namespace ScoreViewKeys
