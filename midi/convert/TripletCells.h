#pragma once

#include <cstdint>
#include <vector>

// Triplets beside a straight grid. A measure is cut into cells of three triplet steps from its start (a beat of
// eighth triplets beside a sixteenth grid, half a beat of sixteenth triplets beside a 32nd grid), and each cell is
// straight or triplet by which grid its onsets fit: a cell goes triplet only when an onset stands near a line that
// only the triplet grid has and every onset of the cell fits the triplet grid well and better than the straight one.
// Slightly late notes (swing played a tenth of a beat behind, a dragged downbeat) stay straight.
struct CTripletGrid {
    std::int32_t straight = 0;  // ticks
    std::int32_t triplet = 0;   // ticks; 0: no triplets beside this grid
    std::int32_t cell = 0;      // three triplet steps

    bool IsOn() const { return triplet > 0 && cell > 0; }
    // Whether a position inside a cell (ticks from the cell's start) lies on a line of the triplet grid that the
    // straight grid does not have.
    bool IsTripletOnly(std::int64_t offset) const;
};

// The triplet grid beside the straight grid `straight` in a measure of beats of `beat` ticks (the time signature's
// denominator: an eighth in 6/8, whose cells then are eighths or parts of one): four straight steps hold three
// triplet steps (eighth triplets beside a sixteenth grid), and a grid of half a beat has triplets of the beat beside
// it. None for grids of a beat or more and where the ticks do not divide evenly. The meter's numerator and
// denominator are not needed today; they stay in the signature for meters that may want other cells.
CTripletGrid TripletGridFor(std::int32_t straight, std::int32_t beat, int numerator, int denominator);

// For each whole cell of a measure of `measureLength` ticks, whether its onsets (ticks from the measure's start,
// any order) make it a triplet cell.
std::vector<bool> FindTripletCells(const std::vector<std::int64_t>& onsets, std::int64_t measureLength,
                                   const CTripletGrid& grid);
