// Which staves of a full system a system of fewer staves shows, by clefs and joins.

#include <gtest/gtest.h>

#include "score/StaffAlignment.h"

namespace {

// Checks how a short system's staves are matched to those of a full system: first the cost of
// pairing two staves' signs, then the placement chosen from such costs. A pair costs more the
// further its clefs and joins differ, and the order-keeping placement with the lowest total is
// expected. The preferred placement decides only between equal totals.
constexpr int G = 1, F = 2, C = 4, G8 = 7;
constexpr std::uint32_t kBraceDown = TStaffSigns::kBraceDown, kBraceUp = TStaffSigns::kBraceUp;
constexpr std::uint32_t kBracketDown = TStaffSigns::kBracketDown, kBracketUp = TStaffSigns::kBracketUp;

TEST(StaffAlignment, CostsCountClefFamiliesAndJoins)
{
    EXPECT_EQ(StaffSignsCost({G, 0}, {G, 0}), 0);
    EXPECT_EQ(StaffSignsCost({G, 0}, {F, 0}), 4) << "clefs of two families";
    EXPECT_EQ(StaffSignsCost({G, 0}, {G8, 0}), 1) << "one family, another clef";
    EXPECT_EQ(StaffSignsCost({0, 0}, {C, 0}), 0) << "an unknown clef costs nothing";
    // Same clef, but two join flags differ: one is set only on the left, the other only on the
    // right.
    EXPECT_EQ(StaffSignsCost({G, kBraceDown}, {G, kBraceUp}), 2);
    EXPECT_TRUE(ClefFamiliesDiffer(C, F));
    EXPECT_FALSE(ClefFamiliesDiffer(0, F));
}

TEST(StaffAlignment, FewerStavesTakeTheirPlacesInOrder)
{
    // A choir of four in a bracket, a soloist, a piano in a brace.
    const std::vector<TStaffSigns> choirSoloPiano = {
        {G, kBracketDown}, {G, kBracketDown | kBracketUp}, {G8, kBracketDown | kBracketUp}, {F, kBracketUp},
        {G, 0},            {G, kBraceDown},                 {F, kBraceUp}};
    struct TCase {
        const char* what;
        std::vector<TStaffSigns> shown, full;
        // Both hold, for each shown staff, an index into `full`, in rising order.
        std::vector<int> preferred, placement;
        int cost;
    };
    // In the last case the preferred {1, 2} would cost 4 + 4 = 8, F on G and G on F, while {0, 1}
    // costs 4 + 0. With no joins seen, {0, 1, 2, 3, 4, 6} also costs 1, so the preferred 5 settles
    // the fifth staff.
    const TCase cases[] = {
        {"the soloist and the piano", {{G, 0}, {G, kBraceDown}, {F, kBraceUp}}, choirSoloPiano, {4, 5, 6}, {4, 5, 6}, 0},
        {"the choir and the piano",
         {{G, kBracketDown}, {G, kBracketDown | kBracketUp}, {G8, kBracketDown | kBracketUp}, {F, kBracketUp},
          {G, kBraceDown}, {F, kBraceUp}},
         choirSoloPiano, {1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 5, 6}, 0},
        {"the choir and the piano with no joins seen", {{G, 0}, {G, 0}, {G, 0}, {F, 0}, {G, 0}, {F, 0}},
         {{G, 0}, {G, 0}, {G8, 0}, {F, 0}, {G, 0}, {G, 0}, {F, 0}}, {1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 5, 6}, 1},
        {"a tie keeps the preferred placement", {{G, 0}}, {{G, 0}, {F, 0}, {G, 0}}, {2}, {2}, 0},
        {"the same tie preferring the top", {{G, 0}}, {{G, 0}, {F, 0}, {G, 0}}, {0}, {0}, 0},
        {"all staves shown", {{G, 0}, {F, 0}}, {{G, 0}, {F, 0}}, {0, 1}, {0, 1}, 0},
        {"no placement matches: the cheapest", {{F, 0}, {G, 0}}, {{G, 0}, {G, 0}, {F, 0}}, {1, 2}, {0, 1}, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // No expected cost is negative, so -1 left here shows that no cost was written.
        int cost = -1;
        EXPECT_EQ(AlignStaves(c.shown, c.full, c.preferred, &cost), c.placement);
        EXPECT_EQ(cost, c.cost);
    }
    EXPECT_TRUE(AlignStaves({{G, 0}, {G, 0}}, {{G, 0}}, {0, 1}).empty()) << "more staves than the full system";
    EXPECT_TRUE(AlignStaves({}, {{G, 0}}, {}).empty());
}

}  // namespace
