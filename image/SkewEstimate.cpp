#include "image/SkewEstimate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "image/ImgBitmap.h"

namespace {

constexpr int kMaxBandRows = 1024;
constexpr int kMaxCentres = 32;
constexpr int kMaxStaffStrips = 20;
constexpr int kMaxPointsPerStrip = 20;
constexpr int kGapLimit = 150;
constexpr int kStripWidth = 16;
// A row of a strip is dark when at least this many of its 16 pixels are ink.
constexpr int kDarkRowInk = 9;
// Neighbouring line gaps of one staff may differ by this many rows.
constexpr int kGapTolerance = 3;
// A staff point of the next strip belongs to the same staff when it is fewer rows away than this.
constexpr int kChainDistance = 16;
// The fit needs more staff points on one chain than this.
constexpr int kMinChain = 4;
constexpr double kDegreesPerRadian = 57.29577950560105;

struct StaffStrip {
    int count = 0;
    std::array<SkewPoint, kMaxPointsPerStrip> points{};
};

// The staff strips of one band of rows.
struct Band {
    int count = 0;
    std::array<StaffStrip, kMaxStaffStrips> strips{};
};

// Calls `visit` with each point of the chain that starts at `start` in strip `reference`: walking the strips
// before it towards the first, then the strips after it towards the last, a strip's point nearest in y joins when
// it is close enough and the walk goes on from it.
template <class Visit>
void WalkChain(const Band& band, int reference, SkewPoint start, Visit visit)
{
    const auto walk = [&](int from, int to, int step) {
        SkewPoint current = start;
        for (int s = from; s != to; s += step) {
            const StaffStrip& strip = band.strips[static_cast<std::size_t>(s)];
            SkewPoint nearest = current;
            int distance = 0;
            if (NearestByY(strip.points.data(), strip.count, &nearest, &distance) >= 0 && distance < kChainDistance) {
                visit(nearest);
                current = nearest;
            }
        }
    };
    walk(reference - 1, -1, -1);
    walk(reference + 1, band.count, 1);
}

double FitChain(const Band& band, int* interline, bool withInterline, const std::array<int, kGapLimit>& gaps)
{
    int reference = 0;
    for (int s = 1; s < band.count; ++s) {
        if (band.strips[static_cast<std::size_t>(s)].count > band.strips[static_cast<std::size_t>(reference)].count)
            reference = s;
    }
    const StaffStrip& strip = band.strips[static_cast<std::size_t>(reference)];
    int bestSupport = 0;
    SkewPoint best;
    for (int i = 0; i < strip.count; ++i) {
        int support = 1;
        WalkChain(band, reference, strip.points[static_cast<std::size_t>(i)], [&](SkewPoint) { ++support; });
        if (support > bestSupport) {
            bestSupport = support;
            best = strip.points[static_cast<std::size_t>(i)];
        }
    }
    if (withInterline && interline) {
        int bestGap = 0;
        int bestScore = -1;
        for (int g = 0; g < kGapLimit; ++g) {
            int score = gaps[static_cast<std::size_t>(g)];
            for (int j = g - 2; j <= g + 2; ++j) {
                if (j > 0 && j < kGapLimit)
                    score += gaps[static_cast<std::size_t>(j)];
            }
            if (score > bestScore) {
                bestScore = score;
                bestGap = g;
            }
        }
        *interline = bestGap;
    }
    if (bestSupport <= kMinChain)
        return 0.0;
    double n = 0, sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
    const auto add = [&](SkewPoint p) {
        n += 1;
        sumX += p.x;
        sumY += p.y;
        sumXY += static_cast<double>(p.x) * p.y;
        sumXX += static_cast<double>(p.x) * p.x;
    };
    add(best);
    WalkChain(band, reference, best, add);
    const double denominator = n * sumXX - sumX * sumX;
    if (n <= kMinChain || denominator == 0)
        return 0.0;
    const double slope = (n * sumXY - sumX * sumY) / denominator;
    return -std::atan(slope) * kDegreesPerRadian;
}

}  // namespace

void CountRowInk(int left, int top, int right, int bottom, int* counts, const std::uint8_t* topRow, int rowStep)
{
    const int firstByte = left >> 3;
    int bytes = 0;
    while ((firstByte + bytes) * 8 + 8 <= right)
        ++bytes;
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* p = topRow + static_cast<std::ptrdiff_t>(row) * rowStep + firstByte;
        int clear = 0;
        for (int b = 0; b < bytes; ++b)
            clear += 8 - std::popcount(static_cast<unsigned>(p[b]));
        counts[row - top] = clear;
    }
}

int FindLineCentres(const int* counts, int rows, int bandTop, int maxRun, int* centres)
{
    int found = 0;
    int first = -1;
    for (int row = 0; row < rows && found < kMaxCentres; ++row) {
        if (counts[row] >= kDarkRowInk) {
            if (first < 0)
                first = row;
            continue;
        }
        if (first >= 0 && row - first <= maxRun)
            centres[found++] = bandTop + (first + row - 1) / 2;
        first = -1;
    }
    return found;
}

int FindStaffPoints(const int* centres, int count, int x, SkewPoint* points)
{
    int stored = 0;
    for (int p = 1; p + 3 < count && stored < kMaxPointsPerStrip; ++p) {
        const int g = centres[p] - centres[p - 1];
        bool staff = true;
        for (int j = p + 1; j <= p + 3; ++j)
            staff = staff && std::abs(centres[j] - centres[j - 1] - g) <= kGapTolerance;
        if (staff)
            points[stored++] = {x, centres[p]};
    }
    return stored;
}

int NearestByY(const SkewPoint* points, int count, SkewPoint* point, int* distance)
{
    if (!points || !point || count < 1)
        return -1;
    int best = 0;
    int bestDistance = std::abs(points[0].y - point->y);
    for (int i = 1; i < count; ++i) {
        const int d = std::abs(points[i].y - point->y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    *point = points[best];
    if (distance)
        *distance = bestDistance;
    return best;
}

double EstimateSkewAndInterline(GearHandle handle, bool withInterline, int* interline, int dpi)
{
    if (interline)
        *interline = 0;
    if (!GearIsValid(handle) || ImgGetKind(*handle) != IMG_KIND_BILEVEL)
        return 0.0;
    const ImgBitmap* image = *handle;
    const int width = ImgGetWidth(image);
    const int height = ImgGetHeight(image);
    const int maxRun = dpi / 5 + 1;
    const int x0 = (width / 4) & ~7;
    const int x1 = width - width / 4;
    const int bandHeight = std::min(height / 2, kMaxBandRows);
    // A band of fewer than two rows could never move on down the page.
    if (bandHeight < 2)
        return 0.0;
    const std::uint8_t* topRow = ImgGetRow(image, 0);
    const int rowStep = ImgGetRowStep(image);

    std::array<int, kMaxBandRows> counts{};
    std::array<int, kMaxCentres> centres{};
    std::array<int, kGapLimit> gaps{};
    Band band;
    int top = height / 8;
    int bottom = top + bandHeight;
    for (;;) {
        band.count = 0;
        for (int left = x0; left + kStripWidth < x1 && band.count < kMaxStaffStrips; left += kStripWidth + 1) {
            const int byteLeft = left & ~7;
            CountRowInk(byteLeft, top, byteLeft + kStripWidth, bottom, counts.data(), topRow, rowStep);
            const int found = FindLineCentres(counts.data(), bottom - top, top, maxRun, centres.data());
            for (int i = 1; i < found; ++i) {
                const int gap = centres[static_cast<std::size_t>(i)] - centres[static_cast<std::size_t>(i) - 1];
                if (gap > 0 && gap < kGapLimit)
                    ++gaps[static_cast<std::size_t>(gap)];
                if (interline)
                    *interline = gap;
            }
            StaffStrip& strip = band.strips[static_cast<std::size_t>(band.count)];
            strip.count = FindStaffPoints(centres.data(), found, left, strip.points.data());
            if (strip.count > 0)
                ++band.count;
        }
        if (band.count >= 5)
            return FitChain(band, interline, withInterline, gaps);
        top = (top + bottom) / 2;
        bottom = top + bandHeight;
        if (bottom >= height - height / 8)
            return 0.0;
    }
}
