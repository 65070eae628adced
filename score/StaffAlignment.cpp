/*
 * Matches the staves of a shorter row to staves of a fuller one, in order, by dynamic programming
 * over a cost for each pair of staves. AlignStaves fills a table row by row, where a cell holds
 * the best total for the staves so far, then walks the stored predecessors back from the best last
 * cell. StaffSignsCost supplies the pair costs and relies on ClefFamiliesDiffer, for which family
 * 0 means an unknown clef.
 */
#include "score/StaffAlignment.h"

#include <bit>
#include <cstdlib>
#include <limits>

namespace {

// Clef types: treble 1, bass 2, mezzo-soprano 3, alto 4, tenor 5, treble 8va 6, treble 8vb 7, bass 8va 8, bass
// 8vb 9, percussion 10.
int ClefFamily(int clef)
{
    switch (clef) {
    case 1:
    case 6:
    case 7:
        return 1;
    case 2:
    case 8:
    case 9:
        return 2;
    case 3:
    case 4:
    case 5:
        return 3;
    case 10:
        return 4;
    default:
        return 0;
    }
}

constexpr int kFamilyCost = 4;
// The weight of a cost against the distance from the preferred placement, which only breaks ties.
constexpr long kCostWeight = 1L << 20;

}  // namespace

bool ClefFamiliesDiffer(int a, int b)
{
    const int fa = ClefFamily(a), fb = ClefFamily(b);
    return fa != 0 && fb != 0 && fa != fb;
}

int StaffSignsCost(const TStaffSigns& shown, const TStaffSigns& full)
{
    // XOR leaves the bits that only one side has: links 0x5 against 0x4 give 1. Clef 1 against
    // clef 2 would add 4, for a total of 5.
    int cost = std::popcount(shown.links ^ full.links);
    if (ClefFamiliesDiffer(shown.clef, full.clef))
        cost += kFamilyCost;
    else if (shown.clef != 0 && full.clef != 0 && shown.clef != full.clef)
        cost += 1;
    return cost;
}

std::vector<int> AlignStaves(const std::vector<TStaffSigns>& shown, const std::vector<TStaffSigns>& full,
                             const std::vector<int>& preferred, int* cost)
{
    const int n = static_cast<int>(shown.size());
    const int m = static_cast<int>(full.size());
    if (cost)
        *cost = 0;
    if (n > m)
        return {};
    if (n == 0)
        return {};
    // Entries that `preferred` lacks fall back to the last staves: with n = 5 and m = 7, staff 0
    // wants index 2.
    const auto wanted = [&](int i) { return i < static_cast<int>(preferred.size()) ? preferred[static_cast<std::size_t>(i)] : m - n + i; };
    // best[i][j]: the least weighted cost of placing shown staves 0..i with staff i on full staff j.
    constexpr long kNone = std::numeric_limits<long>::max();
    std::vector<std::vector<long>> best(static_cast<std::size_t>(n), std::vector<long>(static_cast<std::size_t>(m), kNone));
    std::vector<std::vector<int>> from(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(m), -1));
    for (int i = 0; i < n; ++i) {
        // Staff i needs i staves of `full` above it and n - 1 - i below.
        for (int j = i; j <= m - n + i; ++j) {
            const long here = StaffSignsCost(shown[static_cast<std::size_t>(i)], full[static_cast<std::size_t>(j)]) *
                                  kCostWeight +
                              std::abs(j - wanted(i));
            if (i == 0) {
                best[0][static_cast<std::size_t>(j)] = here;
                continue;
            }
            // Row i - 1 has no filled cell left of column i - 1, and p stays below j so that no
            // two staves share a place.
            for (int p = i - 1; p < j; ++p) {
                const long before = best[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(p)];
                if (before == kNone)
                    continue;
                if (before + here < best[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) {
                    best[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = before + here;
                    from[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = p;
                }
            }
        }
    }
    // Column n - 1 is the first one the last staff can take. The strict comparison below lets the
    // lowest column win a tie.
    int j = n - 1;
    for (int k = n - 1; k < m; ++k) {
        if (best[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(k)] <
            best[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(j)])
            j = k;
    }
    std::vector<int> placement(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; --i) {
        placement[static_cast<std::size_t>(i)] = j;
        // Row 0 stores -1 here, which is left in j when the loop ends and is not used as an index.
        j = from[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    }
    // Summed afresh, because the totals in the table are weighted and include the distance from
    // `preferred`.
    if (cost) {
        for (int i = 0; i < n; ++i)
            *cost += StaffSignsCost(shown[static_cast<std::size_t>(i)], full[static_cast<std::size_t>(placement[static_cast<std::size_t>(i)])]);
    }
    return placement;
}
