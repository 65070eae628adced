#include "midi/convert/TripletCells.h"

#include <algorithm>

namespace {

std::int64_t DistanceToGrid(std::int64_t value, std::int64_t grid)
{
    const std::int64_t rest = ((value % grid) + grid) % grid;
    return std::min(rest, grid - rest);
}

}  // namespace

bool CTripletGrid::IsTripletOnly(std::int64_t offset) const
{
    if (!IsOn() || offset % triplet != 0)
        return false;
    return offset % straight != 0;
}

CTripletGrid TripletGridFor(std::int32_t straight, std::int32_t beat, int, int)
{
    CTripletGrid grid;
    grid.straight = straight;
    if (straight < 1 || beat < 1)
        return grid;
    std::int64_t triplet = 0;
    if (std::int64_t{straight} * 4 <= beat && std::int64_t{straight} * 4 % 3 == 0)
        triplet = std::int64_t{straight} * 4 / 3;  // four straight steps hold three triplet steps
    else if (std::int64_t{straight} * 2 == beat && beat % 3 == 0)
        triplet = beat / 3;  // an eighth grid: eighth triplets, three in the beat
    if (triplet < 1 || beat % (triplet * 3) != 0)
        return grid;
    grid.triplet = static_cast<std::int32_t>(triplet);
    grid.cell = static_cast<std::int32_t>(triplet * 3);
    return grid;
}

std::vector<bool> FindTripletCells(const std::vector<std::int64_t>& onsets, std::int64_t measureLength,
                                   const CTripletGrid& grid)
{
    if (!grid.IsOn() || measureLength < grid.cell)
        return {};
    const std::int64_t cellCount = measureLength / grid.cell;
    struct Fit {
        std::int64_t straight = 0;  // summed distances to the straight grid
        std::int64_t triplet = 0;   // to the triplet grid
        std::int64_t worst = 0;     // the largest distance to the triplet grid
        bool tripletOnly = false;   // an onset near a line of the triplet grid alone
        bool tripletOnlyLoose = false;  // such an onset, but not close to its line
    };
    std::vector<Fit> fits(static_cast<std::size_t>(cellCount));
    // A triplet note may be a sixth of its step early or late and still read as one; any onset of the cell may be a
    // quarter of a step off. An offbeat played a tenth of a beat late lies a fifth of a step from the triplet line:
    // it stays straight.
    const std::int64_t close = grid.triplet / 6;
    const std::int64_t loose = grid.triplet / 4;
    for (const std::int64_t onset : onsets) {
        if (onset < 0)
            continue;
        const std::int64_t k = onset / grid.cell;
        if (k >= cellCount)
            continue;
        Fit& fit = fits[static_cast<std::size_t>(k)];
        const std::int64_t offset = onset - k * grid.cell;
        const std::int64_t toStraight = DistanceToGrid(offset, grid.straight);
        const std::int64_t toTriplet = DistanceToGrid(offset, grid.triplet);
        fit.straight += toStraight;
        fit.triplet += toTriplet;
        fit.worst = std::max(fit.worst, toTriplet);
        const std::int64_t line = (offset + grid.triplet / 2) / grid.triplet * grid.triplet;
        if (grid.IsTripletOnly(line) && toTriplet < toStraight) {
            if (toTriplet <= close)
                fit.tripletOnly = true;
            else
                fit.tripletOnlyLoose = true;
        }
    }
    std::vector<bool> cells(static_cast<std::size_t>(cellCount), false);
    for (std::size_t k = 0; k < fits.size(); ++k) {
        const Fit& fit = fits[k];
        cells[k] = fit.tripletOnly && !fit.tripletOnlyLoose && fit.worst <= loose && fit.triplet < fit.straight;
    }
    return cells;
}
