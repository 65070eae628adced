#pragma once

// How far the staff lines of a bilevel page are tilted, and the most frequent distance between neighbouring
// staff lines. Five-line staves are looked for in narrow vertical strips spread over the page's width; one slope is
// fitted through the staff lines of every staff followed across the strips.

#include <cstdint>

#include "image/GearHandles.h"

// A staff point: the left edge of a strip and the row of a staff's second line there.
struct SkewPoint {
    int x = 0;
    int y = 0;
};

// The angle in degrees that, given to the holder's shear rotation, straightens the page held in `handle` (bilevel,
// working polarity: clear bits are ink; rows from the top): a staff line that descends to the right gives a
// negative angle; 0 when no staff was found. `interline` (may be null) receives the last distance measured between
// neighbouring line centres, and with `withInterline` the most frequent one. `dpi` sets the thickest line that
// counts (dpi / 5 + 1 rows).
double EstimateSkewAndInterline(GearHandle handle, bool withInterline, int* interline, int dpi);

// For every row from `top` to `bottom` - 1, the number of clear bits in the whole bytes that start at `left` and
// end at or before `right`, into counts[row - top]. `topRow` is the first byte of row 0; `rowStep` the bytes from
// one row to the next one down.
void CountRowInk(int left, int top, int right, int bottom, int* counts, const std::uint8_t* topRow, int rowStep);

// The index of the point whose y is nearest to `point`'s (the first one on a tie), -1 when there is none; copies
// that point into `point` and its distance in rows into `distance`.
int NearestByY(const SkewPoint* points, int count, SkewPoint* point, int* distance);

// The steps of one strip, for tests and tools. The centres (rows) of the strip's line runs: runs of rows with 9
// or more ink pixels that end at a light row and are at most `maxRun` long (a run still open at the last row gives
// none), at most 32; `counts` holds the ink of `rows` rows from `bandTop` on.
int FindLineCentres(const int* counts, int rows, int bandTop, int maxRun, int* centres);
// The strip's staff points, at most 20: for every centre p from the second one on while p + 3 is a centre, the
// point (x, centre p) when the three following gaps each differ from the gap above p by at most 3 rows.
int FindStaffPoints(const int* centres, int count, int x, SkewPoint* points);
