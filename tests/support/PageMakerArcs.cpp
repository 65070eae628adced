// Slurs, ties and hairpins of the page maker, drawn as polygons of the level page.
#include <algorithm>
#include <cmath>

#include "tests/support/PageMaker.h"

namespace testsupport {

// The centre line is the straight line between the ends plus bow times a parabola, 0 at both ends
// and 1 halfway, so a positive bow sags down the page.
TSignBox CPageMaker::AddArc(double x0, double y0, double x1, double y1, double bow, double thickness)
{
    constexpr int kSteps = 96;
    std::vector<std::pair<double, double>> outline;
    TSignBox box{std::min(x0, x1), 1e9, std::max(x0, x1), -1e9};
    const auto point = [&](int i, double side) {
        const double t = static_cast<double>(i) / kSteps, lift = 4 * t * (1 - t);
        // Full thickness halfway, a third of it at the ends: thickness 6 gives half widths of 3
        // and 1.
        const double half = thickness / 2 * (1.0 / 3 + 2.0 / 3 * lift);
        const double y = y0 + t * (y1 - y0) + bow * lift + side * half;
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        return std::pair<double, double>{x0 + t * (x1 - x0), y};
    };
    for (int i = 0; i <= kSteps; ++i)
        outline.push_back(point(i, -1));
    // Backwards along the other edge, so that the outline does not cross itself.
    for (int i = kSteps; i >= 0; --i)
        outline.push_back(point(i, 1));
    AddPolygon(outline, true);
    return box;
}

TSignBox CPageMaker::AddHairpin(double x0, double x1, double y, double opening, bool crescendo, double pen)
{
    const double tip = crescendo ? x0 : x1, open = crescendo ? x1 : x0;
    AddPolygon({{open, y - opening / 2}, {tip, y}, {open, y + opening / 2}}, false, pen);
    // The box takes x0 as its left edge, so x0 must not exceed x1.
    return {x0, y - opening / 2 - pen / 2, x1, y + opening / 2 + pen / 2};
}

}  // namespace testsupport
