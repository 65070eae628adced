#pragma once

// Which staves of a full row a row of fewer staves shows. Engraved scores often leave out the staves that rest
// through a whole line (a chorus that waits while a soloist sings): a line of five staves under a first line of
// seven shows five of those seven, and its music belongs on them. The staves are told apart by their clefs and
// by how they are joined to their neighbours (barlines through the gap, a bracket, a brace), and keep their order.

#include <cstdint>
#include <vector>

// One staff's signs as the alignment compares them.
struct TStaffSigns {
    int clef = 0;             // the clef at the start of the line as a score clef type; 0 when unknown
    std::uint32_t links = 0;  // kLink* bits: how the staff is joined to the staves above and below it

    static constexpr std::uint32_t kBarlineDown = 0x1;  // barlines run on through the gap below
    static constexpr std::uint32_t kBarlineUp = 0x2;
    static constexpr std::uint32_t kBracketDown = 0x4;  // a bracket joins it to the staff below
    static constexpr std::uint32_t kBracketUp = 0x8;
    static constexpr std::uint32_t kBraceDown = 0x10;  // a brace joins it to the staff below
    static constexpr std::uint32_t kBraceUp = 0x20;
};

// The cost of reading staff `shown` as staff `full`: 4 for clefs of other families (G, F, C, percussion), 1 for
// clefs of one family that differ (a treble clef and a treble clef with an 8 below), nothing when either clef is
// unknown; and 1 for every join to a neighbour that one has and the other has not.
int StaffSignsCost(const TStaffSigns& shown, const TStaffSigns& full);

// The clef families differ (G, F, C, percussion); false when either clef is unknown.
bool ClefFamiliesDiffer(int a, int b);

// For each staff of `shown` (no more staves than `full`), the index of the staff of `full` it stands for, in
// increasing order: the placement of least total StaffSignsCost. Among placements of equal cost the one nearest
// to `preferred` wins (a placement of the same length, the one used without this look: e.g. the last staves);
// `preferred` itself when it costs no more than any other. Empty when `shown` has more staves than `full`.
// `cost`, when given, receives the total cost of the answer.
std::vector<int> AlignStaves(const std::vector<TStaffSigns>& shown, const std::vector<TStaffSigns>& full,
                             const std::vector<int>& preferred, int* cost = nullptr);
