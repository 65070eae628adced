// Braces and brackets at the start of the staves of a system.
//
// A brace is a curved mark left of the system: at each stave it shows one half of its curve, and in the space
// between two staves the part near its point. Both are told by the depth profile of a stretch of columns (for each
// row offset, the number of columns whose ink reaches it): a curve that leans gives a profile that falls off along
// a line or a flat parabola, where a straight stroke (the system's start line, a bracket) gives a flat one. A
// bracket is a straight stroke that links the staves through the space between them, narrower than a quarter of a
// stave and standing left of the staves (or just left of the start line).
//
// Flags: bit 4 of a stave's word links it to the stave below, bit 8 to the stave above. `braceCurveFlags` holds the
// brace curves, `braceLinkFlags` the straight links.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "recognition/RecogPage.h"

namespace {

// The depth profile of `projection` (indexed from rect.left) over columns [first, limit).
std::vector<std::int16_t> DepthProfile(const TShortRect& rect, int first, int limit,
                                       std::span<const std::int16_t> projection)
{
    std::vector<std::int16_t> profile;
    CRunImage::CumulateProfile(rect, first, limit, projection, profile);
    return profile;
}

// The brace curve limits of the stave-start and the space tests.
struct TCurveLimits {
    double lineSlopeLow;
    double parabolaLinearHigh;
    double parabolaConstantHigh;
};
constexpr TCurveLimits kStaveCurve{-0.55, -0.2, 30};
constexpr TCurveLimits kSpaceCurve{-0.5, -0.12, 40};

// What one search of a region found: the stretches and whether a curve passed.
struct TRegionResult {
    TBraceStretchList list;
    bool passed = false;
};

// The curve test shared by the stave and the space: a straight line of the given slope whose intercept meets the
// profile's first fitted value (at row offset 1; the entry at offset 0 counts every column of the region, inked or
// not, once a window of it has been cleared), else a flat upward-open parabola.
bool TestStartCurve(const CRunImage& image, const TShortRect& rect, std::span<const std::int16_t> profile,
                    const TCurveLimits& limits)
{
    const int height = rect.Height();
    if (profile.size() < 2 || height <= 0)
        return false;
    const int count = static_cast<int>(profile.size());
    double line[2] = {0, 0}, lineResidual = std::numeric_limits<double>::infinity();
    const int linePoints = image.FitLine(profile, count, line, lineResidual);
    if (linePoints == 0)
        lineResidual = std::numeric_limits<double>::infinity();
    if (linePoints > 0 && 4 * linePoints > height && line[0] > limits.lineSlopeLow && line[0] < -0.1) {
        const double difference = std::fabs(line[1] - profile[1]);
        if ((difference < 4 && lineResidual < 4) || difference + lineResidual < 8)
            return true;
    }
    double parabola[3] = {0, 0, 0}, parabolaResidual = 0;
    const int parabolaPoints = image.FitParabola(profile, count, parabola, parabolaResidual);
    return parabolaPoints > 0 && 4 * parabolaPoints > height && parabolaResidual < lineResidual &&
           parabola[0] > 0 && parabola[0] < 0.05 && parabola[1] > -1.2 && parabola[1] < limits.parabolaLinearHigh &&
           parabola[2] > 10 && parabola[2] < limits.parabolaConstantHigh;
}

}  // namespace

bool CRecogPage::TestStaveStartCurve(const TShortRect& rect, std::span<const std::int16_t> profile) const
{
    return TestStartCurve(m_runImage, rect, profile, kStaveCurve);
}

bool CRecogPage::TestSpaceStartCurve(const TShortRect& rect, std::span<const std::int16_t> profile) const
{
    return TestStartCurve(m_runImage, rect, profile, kSpaceCurve);
}

void CRecogPage::FindProfileEdges(TBraceStretchList& list, std::span<const std::int16_t> projection,
                                  const TShortRect& rect, int from, int level)
{
    const int left = rect.left, right = std::min<int>(rect.right, left + static_cast<int>(projection.size()));
    const auto in = [&](int c) { return c >= left && c < right; };
    const auto P = [&](int c) { return static_cast<int>(projection[static_cast<std::size_t>(c - left)]); };
    // Column c lies below the mean of its two neighbours a and b (all on the rectangle).
    const auto dips = [&](int c, int a, int b) { return in(a) && in(b) && in(c) && 2 * P(c) < P(a) + P(b); };
    int x = std::min(from, right - 1);
    while (!list.Full()) {
        // Step 1: the columns below the level.
        while (x >= left && P(x) < level)
            --x;
        if (x < left) {
            list.Add(left, left);
            return;
        }
        // Step 2: the right end, carried over the ink falling off to the right.
        int stretchRight = x;
        int k = x + 2;
        while (dips(k, k - 2, k - 1) || dips(k + 1, k, k + 2) || dips(k + 2, k + 1, k + 3))
            ++k;
        if (k > x + 2)
            stretchRight = k - 1 - (P(k - 1) >= P(k - 2) ? 1 : 0);
        // Step 3: the left end, carried over the ink falling off to the left.
        while (x >= left && P(x) >= level)
            --x;
        int stretchLeft = x;
        if (x < left) {
            stretchLeft = left;
        } else {
            int m = x - 2;
            while (dips(m, m + 2, m + 1) || dips(m - 1, m, m - 2) || dips(m - 2, m - 1, m - 3))
                --m;
            if (m < x - 2)
                stretchLeft = std::max(left, m + 1 + (P(m + 1) >= P(m + 2) ? 1 : 0));
        }
        list.Add(stretchLeft, stretchRight);
        // Step 4: on from the left end.
        x = stretchLeft;
        if (x <= left)
            return;
    }
}

void CRecogPage::FindStaveBraces(TStaveTable& table)
{
    const int count = std::min<int>(table.count, kRecogMaxStaves);
    const int u = m_unit, W = m_geometry.width;
    const auto record = [&table](int s) -> TStaveRecord& { return table.records[static_cast<std::size_t>(s)]; };
    const auto height = [&](int s) { return record(s).points[0].y[4] - record(s).points[0].y[0]; };
    std::vector<char> stavePassed(static_cast<std::size_t>(count), 0), spacePassed(static_cast<std::size_t>(count), 0);
    std::vector<TBraceStretchList> spaceLists(static_cast<std::size_t>(count));

    // One region searched: its columns projected, the stretches at the upper level tested one by one from the
    // left, then, when none passed, a retry at the lower level and a test of the chosen window of the region.
    // `space`: the region between two staves (a passing stretch is taken off the list with those left of it, the
    // retry begins at the second stretch from the left, no retry follows a pass).
    const auto searchRegion = [&](TShortRect region, bool space, int staveLeft) {
        TRegionResult result;
        int mn = 0, mx = 0, mean = 0;
        if (ProjectColumnsClipped(region, mn, mx, mean) == 0)
            return result;
        std::vector<std::int16_t> projection(m_projection.begin(), m_projection.end());
        const int h = region.Height();
        const auto test = [&](std::span<const std::int16_t> profile) {
            return space ? TestSpaceStartCurve(region, profile) : TestStaveStartCurve(region, profile);
        };
        TBraceStretchList& list = result.list;
        FindProfileEdges(list, projection, region, region.right - 1, h - (h + 4) / 8);
        if (!list.Empty() && list.Leftmost().right == region.left)
            list.DropLeftmost();
        const int first = list.count;
        for (int i = first - 1; i >= 0 && !result.passed; --i) {
            const std::vector<std::int16_t> profile = DepthProfile(region, list[i].left + 1, list[i].right + 1,
                                                                   projection);
            if (test(profile)) {
                result.passed = true;
                if (space)
                    list.KeepRightmost(i);
            }
        }
        if (result.passed || list.Full() || (first > 0 && list.Leftmost().left <= region.left + 3))
            return result;
        // The retry at the lower level.
        int from = region.right - 1;
        if (first > 0) {
            // Between the staves the retry measures the leftmost stretch again from the one right of it. A lone
            // stretch that is the system's start line is retried from its left end, as at the stave: the brace
            // near its point leans too much to reach the upper level (drawn braces reach 73 to 84 percent of the
            // space's height, the level 7/8), and would otherwise never be seen there.
            const bool startLineOnly = first == 1 && list[0].left + 2 * u >= staveLeft;
            from = !space || startLineOnly ? list.Leftmost().left : (first >= 2 ? list[first - 2].left : region.left - 1);
        }
        if (from >= region.left)
            FindProfileEdges(list, projection, region, from, (h + 2) / 4);
        if (list.count > first && list.Leftmost().right <= region.left)
            list.DropLeftmost();
        const int retried = list.count - first;
        int windowLeft = region.left, windowRight = region.left;  // empty: the test fails
        if (first > 0) {
            if (retried > 0) {
                windowLeft = list[first].left;
                windowRight = list[first - 1].left;
            }
        } else if (space) {
            windowRight = region.right;
        } else if (retried >= 2 && list[0].left + 2 * u >= staveLeft) {
            windowLeft = list[1].left;
            windowRight = list[0].left;
        } else {
            windowLeft = retried > 0 ? list[0].left : region.left;
            windowRight = region.right;
        }
        if (windowLeft >= windowRight)
            return result;
        for (int c = region.left; c < region.right; ++c)
            if (c < windowLeft || c >= windowRight)
                projection[static_cast<std::size_t>(c - region.left)] = 0;
        result.passed = test(DepthProfile(region, region.left, region.right, projection));
        // Between the staves, the stretches of a passing window are the brace's: only those right of it stay for
        // the link sweep, as with a passing stretch.
        if (result.passed && space) {
            int keep = 0;
            while (keep < list.count && list[keep].left >= windowRight)
                ++keep;
            list.KeepRightmost(keep);
        }
        return result;
    };

    for (int s = 0; s < count; ++s) {
        table.current = s;
        TStaveRecord& stave = record(s);
        // The word after the curve flags is the stave's column ink, which later stages still read: it is kept.
        stave.braceLinkFlags = 0;
        stave.leftJoinFlags = 0;
        stave.braceCurveFlags = 0;
        if (stave.pointCount < 1)
            continue;
        const TStavePoint& point = stave.points[0];
        const int h = height(s), x = point.x;
        TShortRect region;
        ShortRectSet(region, std::max(0, x - h), point.y[0], std::min(W, x + u), point.y[4]);
        stavePassed[static_cast<std::size_t>(s)] = searchRegion(region, false, stave.xStart).passed;

        if (s == 0 || (stave.flags & 8) == 0)
            continue;
        const TStaveRecord& above = record(s - 1);
        const int H = std::max(height(s - 1), h), xs = std::max(above.points[0].x, x);
        ShortRectSet(region, std::max(0, xs - H), above.points[0].y[4] + u, std::min(W, xs + u), point.y[0] - u);
        if (ShortRectIsEmpty(region))
            continue;
        TRegionResult result = searchRegion(region, true, stave.xStart);
        spacePassed[static_cast<std::size_t>(s)] = result.passed;
        spaceLists[static_cast<std::size_t>(s)] = result.list;
    }

    // Straight strokes linking the staves through the spaces.
    for (int s = 1; s < count; ++s) {
        const TBraceStretchList& list = spaceLists[static_cast<std::size_t>(s)];
        if ((record(s).flags & 8) == 0 || list.Empty())
            continue;
        const int q = std::max((height(s - 1) + 2) / 4, (height(s) + 2) / 4);
        const int leftAbove = record(s - 1).xStart, leftHere = record(s).xStart;
        const auto near = [&](int c) { return std::abs(c - leftAbove) <= u || std::abs(c - leftHere) <= u; };
        const TBraceStretch& rightmost = list.Rightmost();
        bool link = false;
        if (!near(rightmost.left) && !near(rightmost.right)) {
            link = rightmost.right < leftAbove && rightmost.right < leftHere && rightmost.Width() >= 1 &&
                   rightmost.Width() <= q;
        } else if (list.count > 1) {
            const TBraceStretch& next = list[1];
            link = next.Width() >= 1 && next.Width() <= q && rightmost.left - next.right <= q;
        }
        if (link) {
            record(s - 1).braceLinkFlags |= 4;
            record(s).braceLinkFlags |= 8;
        }
    }
    // Brace curves: both staves and the space between them passed.
    for (int s = 1; s < count; ++s)
        if (stavePassed[static_cast<std::size_t>(s)] && spacePassed[static_cast<std::size_t>(s)] &&
            stavePassed[static_cast<std::size_t>(s - 1)]) {
            record(s).braceCurveFlags |= 8;
            record(s - 1).braceCurveFlags |= 4;
        }
}
