#include "midi/convert/NoteTables.h"

#include <algorithm>
#include <array>

namespace {

// Accidental kinds of the table cells, in the order of their codes.
enum Kind : std::uint8_t { kDoubleFlat, kFlat, kNatural, kSharp, kDoubleSharp };
constexpr std::array<int, 5> kAccidentalOfKind = {kAccidentalDoubleFlat, kAccidentalFlat, kAccidentalNone,
                                                 kAccidentalSharp, kAccidentalDoubleSharp};

struct Cell {
    std::uint8_t letter;
    std::uint8_t kind;
};

constexpr int kKeyColumns = 15;  // 7 flats .. none .. 7 sharps
constexpr int kNoKeyColumn = 7;

// Rows: pitch classes C .. B; columns: 7 flats .. 7 sharps. Some cells differ from their neighbours on purpose
// (E in 3 flats is F flat, G in 6 flats A double flat): they are the spellings the program has always written.
constexpr Cell kNoteNames[12][kKeyColumns] = {
    // C
    {{1, 0}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {0, 2}, {6, 3}, {0, 2}, {6, 3}, {6, 3}},
    // C sharp
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {0, 3}, {1, 1}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 3}},
    // D
    {{2, 0}, {1, 2}, {2, 0}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {0, 4}, {1, 2}},
    // D sharp
    {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {1, 3}, {2, 1}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}},
    // E
    {{3, 1}, {3, 1}, {3, 1}, {2, 2}, {3, 1}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}},
    // F
    {{3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {3, 2}, {2, 3}, {3, 2}, {2, 3}, {2, 3}, {2, 3}},
    // F sharp
    {{4, 1}, {4, 1}, {4, 1}, {4, 1}, {4, 1}, {3, 3}, {4, 1}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}},
    // G
    {{4, 2}, {5, 0}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {4, 2}, {3, 4}, {4, 2}, {3, 4}},
    // G sharp
    {{5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {4, 3}, {5, 1}, {4, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}, {4, 3}},
    // A
    {{6, 0}, {6, 0}, {5, 2}, {6, 0}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {5, 2}, {4, 4}},
    // A sharp
    {{6, 1}, {6, 1}, {6, 1}, {6, 1}, {6, 1}, {6, 1}, {6, 1}, {6, 1}, {6, 1}, {5, 3}, {6, 1}, {5, 3}, {5, 3}, {5, 3}, {5, 3}},
    // B
    {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {6, 2}, {0, 1}, {6, 2}, {6, 2}, {6, 2}, {6, 2}, {6, 2}, {6, 2}, {6, 2}, {6, 2}, {6, 2}},
};

// Beam groups: per denominator a default and the numerators that differ from it.
struct BeamEntry {
    int numerator;
    int beats;
};
struct BeamDenominator {
    int denominator;
    int defaultBeats;
    std::array<BeamEntry, 6> entries;
    int entryCount;
};
constexpr int kBeamDefault = 2;
constexpr std::array<BeamDenominator, 3> kBeamGroups = {{
    {2, 1, {}, 0},
    {4, 2, {{{2, 1}, {3, 1}, {4, 1}, {6, 3}}}, 4},
    {8, 3, {{{3, 3}, {4, 2}, {6, 3}, {8, 2}, {9, 3}, {12, 3}}}, 6},
}};

}  // namespace

int ReduceKeySum(int sharps)
{
    // In steps of 12 without looping, so that any count (a file's field plus a transposition) stays cheap.
    std::int64_t key = sharps;
    if (key > 7)
        key -= 12 * ((key - 7 + 11) / 12);
    else if (key < -7)
        key += 12 * ((-7 - key + 11) / 12);
    return static_cast<int>(key);
}

CNoteName GetNoteNameForPitch(int pitch, int keyType, int keyCount)
{
    pitch = std::clamp(pitch, 0, 127);
    int key = 0;
    if (keyType == kKeyTypeFlats)
        key = -keyCount;
    else if (keyType == kKeyTypeSharps)
        key = keyCount;
    const Cell cell = kNoteNames[pitch % 12][kNoKeyColumn + ReduceKeySum(key)];
    return {pitch / 12, cell.letter, kAccidentalOfKind[cell.kind]};
}

int GetBeamGroupBeats(int numerator, int denominator)
{
    for (const BeamDenominator& group : kBeamGroups) {
        if (group.denominator != denominator)
            continue;
        for (int i = 0; i < group.entryCount; ++i) {
            if (group.entries[i].numerator == numerator)
                return group.entries[i].beats;
        }
        return group.defaultBeats;
    }
    return kBeamDefault;
}
