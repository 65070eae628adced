#pragma once

#include <array>
#include <cstdint>

#include <QPoint>

class IPaintDevice;

// Rounds `value` half up after adding the rounding error carried from earlier steps; `error` becomes the result
// minus `value`, so a run of rounded coordinates keeps to the exact ones on average.
std::int32_t RoundWithCarry(double value, double& error);

// A cubic Bezier curve of device points drawn as a band of varying width: a quarter of `thickness` near the ends,
// the full thickness in the middle fifth (slurs, ties, curved tuplet brackets). Thickness 1 or less draws the
// plain curve; equal end points draw nothing. With `fill` the band is filled in the device's brush, else only its
// two edges are drawn in the pen. The filled band is one polygon: its left edge from the start point to the end
// point, then its right edge back.
void DrawThickBezier(IPaintDevice& device, const std::array<QPoint, 4>& points, int thickness, bool fill);
