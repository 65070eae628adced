#pragma once

// The line helpers of the stem-end search and the beam localizer: distances to a line, slope agreement,
// least-squares fits, ink along a slanted band, and the search for a further beam line parallel to a known one.

#include <cstdint>
#include <vector>

class CLocContext;
class CStaveMeasures;

// y at column x of the line through (px, py) with the slope: py + rounded (x - px) × slope.
int LineYAt(int x, int px, int py, double slope);
// |rounded (x - lineX) × slope + lineY - y|.
int LineDistance(int x, int y, int lineX, int lineY, double slope);
// |a - b| < 0.9.
bool SlopesAgree(double a, double b);
// Slope and intercept of the points (x0 + k dx, values[k]), k < n; both 0 when the normal equations are singular.
void FitLeastSquares(int x0, int dx, int n, const std::int32_t* values, double out[2]);
// For each of `count` columns from x (not past the page) the ink within the band of `band` rows starting at
// y + rounded(slope × i) (clipped to the page) into values (may be null); the minimum, maximum and rounded mean.
void SumColumnRunsAlongLine(int x, int y, int count, int band, double slope, std::int32_t* values, int& min, int& max,
                            int& mean, const CLocContext& context);
// A further thick line parallel to the slope beyond startRow, in the direction of nextRow, over the columns from
// xFrom (the stem side) to xTo. On success startRow becomes its near edge, nextRow moves by the same amount and
// outerRow receives its outer edge.
bool FindParallelLine(int& startRow, int& nextRow, int& outerRow, int xFrom, int xTo, double slope,
                      CStaveMeasures& measures, const CLocContext& context);
