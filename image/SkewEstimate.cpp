// The skew estimate fits one slope through the staff lines of the whole page: five-line staves are looked for in
// narrow vertical strips spread over the page's width, the staff points of neighbouring strips are chained into
// one chain per staff, and a common slope is fitted through every chain at once, points far off their chain's
// line left out of a second fit. A fit over the page's width makes one row of error worth a few hundredths of a
// degree instead of a tenth or more, and symbols that break a line in a few strips cannot pull it.
#include "image/SkewEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/ImgBitmap.h"
#include "image/ImgDib.h"

namespace {

constexpr int kMaxBandRows = 1024;
constexpr int kMaxCentres = 32;
constexpr int kMaxPointsPerStrip = 20;
constexpr int kGapLimit = 150;
constexpr int kStripWidth = 16;
// Strips spread over the page's width, each on whole bytes; a page that cannot hold this many gives no estimate.
constexpr int kMaxStrips = 48;
constexpr int kMinStrips = 5;
// A row of a strip is dark when at least this many of its 16 pixels are ink.
constexpr int kDarkRowInk = 9;
// Neighbouring line gaps of one staff may differ by this many rows.
constexpr int kGapTolerance = 3;
// A staff point of the next strip belongs to the same staff when it is fewer rows away than this.
constexpr int kChainDistance = 16;
// A chain is fitted only with more points than this.
constexpr int kMinChain = 4;
// After the first fit, points further than this many rows from their chain's line are left out.
constexpr double kOutlierRows = 1.5;
constexpr double kDegreesPerRadian = 57.29577950560105;

// A staff point with the row of its line to a fraction of a pixel: the ink-weighted centre of the line's dark rows
// and the partly inked rows beside them, so that a line stepping from one row to the next inside a strip is
// placed between them.
struct FinePoint {
    SkewPoint point;
    double y = 0;
};

// One staff followed across the strips.
using Chain = std::vector<FinePoint>;

// The fine row of the line whose integer centre is `centre` (relative to counts[0]).
double FineCentre(const int* counts, int rows, int centre)
{
    int first = centre, last = centre;
    while (first > 0 && counts[first - 1] >= kDarkRowInk)
        --first;
    while (last + 1 < rows && counts[last + 1] >= kDarkRowInk)
        ++last;
    double ink = 0, moment = 0;
    for (int r = std::max(first - 1, 0); r <= std::min(last + 1, rows - 1); ++r) {
        ink += counts[r];
        moment += static_cast<double>(r) * counts[r];
    }
    return ink > 0 ? moment / ink : centre;
}

// Chains the staff points of the strips, left to right: each chain takes the point of the next strip nearest to
// its last point when it is close enough; points that no chain takes open chains of their own.
std::vector<Chain> ChainStrips(const std::vector<std::vector<FinePoint>>& strips)
{
    std::vector<Chain> chains;
    std::vector<SkewPoint> coarse;
    for (const std::vector<FinePoint>& strip : strips) {
        coarse.clear();
        for (const FinePoint& p : strip)
            coarse.push_back(p.point);
        std::vector<bool> taken(strip.size(), false);
        for (Chain& chain : chains) {
            SkewPoint last = chain.back().point;
            int distance = 0;
            const int i = NearestByY(coarse.data(), static_cast<int>(coarse.size()), &last, &distance);
            if (i >= 0 && distance < kChainDistance && !taken[static_cast<std::size_t>(i)]) {
                taken[static_cast<std::size_t>(i)] = true;
                chain.push_back(strip[static_cast<std::size_t>(i)]);
            }
        }
        for (std::size_t i = 0; i < strip.size(); ++i)
            if (!taken[i])
                chains.push_back({strip[i]});
    }
    return chains;
}

// The common slope of the chains (each with its own offset), over the points that `keep` accepts; false when no
// chain has enough points or the points span no width.
template <class Keep>
bool PooledSlope(const std::vector<Chain>& chains, Keep keep, double& slope)
{
    double sxy = 0, sxx = 0;
    bool any = false;
    for (std::size_t c = 0; c < chains.size(); ++c) {
        double n = 0, sx = 0, sy = 0;
        for (const FinePoint& p : chains[c])
            if (keep(c, p)) {
                n += 1;
                sx += p.point.x;
                sy += p.y;
            }
        if (n <= kMinChain)
            continue;
        any = true;
        const double mx = sx / n, my = sy / n;
        for (const FinePoint& p : chains[c])
            if (keep(c, p)) {
                sxy += (p.point.x - mx) * (p.y - my);
                sxx += (p.point.x - mx) * (p.point.x - mx);
            }
    }
    if (!any || sxx <= 0)
        return false;
    slope = sxy / sxx;
    return true;
}

double FitChains(const std::vector<Chain>& chains)
{
    double slope = 0;
    if (!PooledSlope(chains, [](std::size_t, const FinePoint&) { return true; }, slope))
        return 0.0;
    // Each chain's offset under the first slope: the median residual, so that its stray points do not move it.
    std::vector<double> offsets(chains.size(), 0.0);
    for (std::size_t c = 0; c < chains.size(); ++c) {
        std::vector<double> residuals;
        for (const FinePoint& p : chains[c])
            residuals.push_back(p.y - slope * p.point.x);
        std::nth_element(residuals.begin(), residuals.begin() + static_cast<long>(residuals.size() / 2),
                         residuals.end());
        offsets[c] = residuals[residuals.size() / 2];
    }
    double refined = slope;
    const auto near = [&](std::size_t c, const FinePoint& p) {
        return std::abs(p.y - slope * p.point.x - offsets[c]) <= kOutlierRows;
    };
    if (PooledSlope(chains, near, refined))
        slope = refined;
    return -std::atan(slope) * kDegreesPerRadian;
}

int MostFrequentGap(const std::array<int, kGapLimit>& gaps)
{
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
    return bestGap;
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
        counts[row - top] = 8 * bytes - DibCountSetBits(p, 0, 8 * bytes);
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
    // Strips on whole bytes from a sixteenth of the width in to a sixteenth from the right edge, as far apart as
    // kMaxStrips allow but never closer than a strip and a byte.
    const int x0 = (width / 16) & ~7;
    const int x1 = width - width / 16;
    const int pitch = std::max(kStripWidth + 8, ((x1 - x0 - kStripWidth) / (kMaxStrips - 1)) & ~7);
    std::vector<int> strips;
    for (int left = x0; left + kStripWidth <= x1 && static_cast<int>(strips.size()) < kMaxStrips; left += pitch)
        strips.push_back(left);
    const int bandHeight = std::min(height / 2, kMaxBandRows);
    // A band of fewer than two rows could never move on down the page.
    if (static_cast<int>(strips.size()) < kMinStrips || bandHeight < 2)
        return 0.0;
    const std::uint8_t* topRow = ImgGetRow(image, 0);
    const int rowStep = ImgGetRowStep(image);

    std::array<int, kMaxBandRows> counts{};
    std::array<int, kMaxCentres> centres{};
    std::array<int, kGapLimit> gaps{};
    std::array<SkewPoint, kMaxPointsPerStrip> found{};
    // The staff points of each strip over every band; bands overlap by half, so a point met twice is kept once.
    std::vector<std::vector<FinePoint>> points(strips.size());
    for (int top = height / 8, bottom = top + bandHeight; bottom < height - height / 8 || top == height / 8;
         top = (top + bottom) / 2, bottom = top + bandHeight) {
        for (std::size_t s = 0; s < strips.size(); ++s) {
            const int left = strips[s];
            CountRowInk(left, top, left + kStripWidth, std::min(bottom, height), counts.data(), topRow, rowStep);
            const int lines = FindLineCentres(counts.data(), std::min(bottom, height) - top, top, maxRun,
                                              centres.data());
            for (int i = 1; i < lines; ++i) {
                const int gap = centres[static_cast<std::size_t>(i)] - centres[static_cast<std::size_t>(i) - 1];
                if (gap > 0 && gap < kGapLimit)
                    ++gaps[static_cast<std::size_t>(gap)];
                if (interline)
                    *interline = gap;
            }
            const int staffPoints = FindStaffPoints(centres.data(), lines, left, found.data());
            for (int i = 0; i < staffPoints; ++i) {
                const SkewPoint p = found[static_cast<std::size_t>(i)];
                if (std::none_of(points[s].begin(), points[s].end(),
                                 [&](const FinePoint& q) { return q.point.y == p.y; }))
                    points[s].push_back({p, top + FineCentre(counts.data(), std::min(bottom, height) - top, p.y - top)});
            }
        }
        if (bottom >= height)
            break;
    }
    if (withInterline && interline)
        *interline = MostFrequentGap(gaps);
    return FitChains(ChainStrips(points));
}
