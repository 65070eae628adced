// The test for a tall thin vertical stroke with wavy edges (a trill line turned upright, an arpeggio, a
// hand-drawn mark): both of its edges swing to and fro with a regular period, where a barline's edges stay
// straight.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"

namespace {

// Positions of the alternating maxima and minima of a profile, found with a hysteresis.
void FindExtremes(const std::vector<int>& profile, int hysteresis, std::vector<int>& maxima, std::vector<int>& minima)
{
    if (profile.empty())
        return;
    // The scan keeps one candidate extreme and records it only once the profile has moved back
    // from it by at least hysteresis, so smaller jitter adds no positions. A candidate still open
    // when the profile ends is not recorded.
    int direction = 0;  // +1 rising towards a maximum, -1 falling towards a minimum
    int extreme = profile[0], at = 0;
    // Until the first swing is large enough, the direction is unknown, so the lowest and highest
    // values are both tracked.
    int low = profile[0], lowAt = 0, high = profile[0], highAt = 0;
    for (int i = 1; i < static_cast<int>(profile.size()); ++i) {
        const int v = profile[static_cast<std::size_t>(i)];
        if (direction == 0) {
            if (v > high) {
                high = v;
                highAt = i;
            }
            if (v < low) {
                low = v;
                lowAt = i;
            }
            if (high - low >= hysteresis) {
                // The later of the two becomes the open candidate and the earlier is recorded at
                // once. With 5, 6, 9, 4 and hysteresis 3, index 0 goes to minima when 9 is
                // reached, and index 2 goes to maxima at 4.
                direction = highAt > lowAt ? 1 : -1;
                extreme = direction > 0 ? high : low;
                at = direction > 0 ? highAt : lowAt;
                (direction > 0 ? minima : maxima).push_back(direction > 0 ? lowAt : highAt);
            }
            continue;
        }
        if (direction > 0) {
            // The strict comparison keeps the first index of a plateau.
            if (v > extreme) {
                extreme = v;
                at = i;
            } else if (extreme - v >= hysteresis) {
                maxima.push_back(at);
                direction = -1;
                extreme = v;
                at = i;
            }
        } else if (v < extreme) {
            extreme = v;
            at = i;
        } else if (v - extreme >= hysteresis) {
            minima.push_back(at);
            direction = 1;
            extreme = v;
            at = i;
        }
    }
}

double MeanDistance(const std::vector<int>& positions)
{
    // The gaps between neighbours add up to last minus first, so 3, 10, 19 gives 16 / 2 = 8. Fewer
    // than two positions have no gap and give 0.
    return positions.size() < 2 ? 0.0
                                : static_cast<double>(positions.back() - positions.front()) /
                                      static_cast<double>(positions.size() - 1);
}

// Runs of -1 filled linearly between the valid neighbours (held flat at the ends); false when none is valid.
bool FillGaps(std::vector<int>& profile)
{
    int previous = -1;
    const int n = static_cast<int>(profile.size());
    for (int i = 0; i < n; ++i) {
        if (profile[static_cast<std::size_t>(i)] < 0)
            continue;
        const int value = profile[static_cast<std::size_t>(i)];
        const int from = previous < 0 ? 0 : previous + 1;
        // A gap between 10 and 16 two entries long becomes 12 and 14. Only entries before i are
        // written, so the scan never reads a filled value as a measured one.
        for (int g = from; g < i; ++g)
            profile[static_cast<std::size_t>(g)] =
                previous < 0 ? value
                             : profile[static_cast<std::size_t>(previous)] +
                                   (value - profile[static_cast<std::size_t>(previous)]) * (g - previous) / (i - previous);
        previous = i;
    }
    if (previous < 0)
        return false;
    for (int g = previous + 1; g < n; ++g)
        profile[static_cast<std::size_t>(g)] = profile[static_cast<std::size_t>(previous)];
    return true;
}

}  // namespace

// Narrows left and right to the run found in this row, with right exclusive. On failure both
// become -1, the mark that FillGaps later treats as a gap.
bool CRecogPage::FindRunInRange(int& left, int& right, int row) const
{
    // The probe starts a quarter of the way in, not at the left border.
    int x = left + (right - left) / 4, end = 0;
    if (m_runImage.FindRowRun(x, end, row) == 1) {
        // On paper: the first ink run after it.
        x = end;
        if (x >= right || m_runImage.FindRowRun(x, end, row) != 0) {
            left = right = -1;
            return false;
        }
    }
    // The run may pass the right border by one pixel but not the left: for 10 to 20, a run ending
    // at 21 is accepted and one starting at 9 is refused.
    if (x < left || end > right + 1 || end - x > right - left + 1 || end <= x) {
        left = right = -1;
        return false;
    }
    left = x;
    right = end;
    return true;
}

// A heightLimit of 0 or less switches off the height limits and always narrows the columns. rect
// is rewritten only on success.
bool CRecogPage::MeasureTallRegion(TShortRect& rect, int heightLimit, int periodLimit)
{
    TShortRect r;
    if (!ClipRect(r, rect))
        return false;
    int width = r.Width(), height = r.Height();
    if (height < 2 * width)
        return false;
    TShortRect middle;
    // Half a width is cut from each end, so blank rows near the tips do not refuse the stroke,
    // while one in the middle does.
    ShortRectSet(middle, r.left, r.top + width / 2, r.right, r.bottom - width / 2);
    if (heightLimit > 0 && middle.Height() > heightLimit)
        return false;
    int mn = 0, mx = 0, mean = 0;
    if (ProjectRowsClipped(middle, mn, mx, mean) == 0 || mn == 0)
        return false;
    int a = r.left, b = r.right;
    if (heightLimit <= 0 || width <= heightLimit) {
        TShortRect columns = r;
        const int n = ProjectColumnsClipped(columns, mn, mx, mean);
        const std::span<const std::int16_t> p = Projection();
        int peak = 0;
        for (int c = 1; c < n; ++c)
            if (p[static_cast<std::size_t>(c)] > p[static_cast<std::size_t>(peak)])
                peak = c;
        // The half-open range [i, j) grows from the peak over columns filled for more than a third
        // of the height.
        int i = peak, j = peak + 1;
        while (i > 0 && 3 * p[static_cast<std::size_t>(i - 1)] > height)
            --i;
        while (j < n && 3 * p[static_cast<std::size_t>(j)] > height)
            ++j;
        // Widening by half on each side leaves room for the swinging edges: 4 to 10 becomes 1 to
        // 13, before clamping to the region.
        const int half = (j - i) / 2;
        a = std::max<int>(r.left, r.left + i - half);
        b = std::min<int>(r.right, r.left + j + half);
        if (height < 3 * (b - a))
            return false;
    }
    // The rows that hold a run inside the columns.
    int top = r.top, bottom = r.bottom;
    const auto hasRun = [&](int row) {
        // Copies are passed because the call overwrites its bounds.
        int l = a, rr = b;
        return FindRunInRange(l, rr, row);
    };
    while (top < bottom && !hasRun(top))
        ++top;
    while (bottom > top && !hasRun(bottom - 1))
        --bottom;
    const int h = bottom - top;
    if (h < b - a || (heightLimit > 0 && 2 * h > heightLimit))
        return false;
    std::vector<int> lefts(static_cast<std::size_t>(h)), rights(static_cast<std::size_t>(h));
    for (int y = top; y < bottom; ++y) {
        int l = a, rr = b;
        // The result can be ignored, since a failed row stores -1 in both profiles.
        FindRunInRange(l, rr, y);
        lefts[static_cast<std::size_t>(y - top)] = l;
        rights[static_cast<std::size_t>(y - top)] = rr;
    }
    if (!FillGaps(lefts) || !FillGaps(rights))
        return false;
    // The top and bottom tenths are left out of the spread, so ragged tips cannot inflate it.
    const int tenth = h / 10;
    const auto spread = [&](const std::vector<int>& profile) {
        const auto from = profile.begin() + tenth, to = profile.end() - tenth;
        if (from >= to)
            return 0;
        const auto [low, high] = std::minmax_element(from, to);
        return *high - *low;
    };
    const int spreadL = spread(lefts), spreadR = spread(rights);
    // Both edges must swing by comparable amounts: spreads of 6 and 12 pass, 6 and 13 do not.
    if (std::max(spreadL, spreadR) > 2 * std::min(spreadL, spreadR))
        return false;
    for (const auto& [profile, s] : {std::pair{&lefts, spreadL}, std::pair{&rights, spreadR}}) {
        if (s < 4)
            return false;
        std::vector<int> maxima, minima;
        // The hysteresis follows the swing, with a floor of 2: a spread of 20 gives 5.
        FindExtremes(*profile, std::max(2, s / 4), maxima, minima);
        // Three of each also guarantees that both mean distances below are above zero.
        if (maxima.size() < 3 || minima.size() < 3)
            return false;
        const double dMax = MeanDistance(maxima), dMin = MeanDistance(minima);
        if (dMax > 2 * dMin || dMin > 2 * dMax || dMax > 1.5 * periodLimit || dMin > 1.5 * periodLimit)
            return false;
        // The waves must cover most of the height. With h = 100, five maxima 12 apart give 7 * 12
        // = 84 and pass, while four give 72 and fail.
        if ((static_cast<double>(maxima.size()) + 2) * dMax < 0.8 * h ||
            (static_cast<double>(minima.size()) + 2) * dMin < 0.8 * h)
            return false;
    }
    ShortRectSet(rect, a, top, b, bottom);
    return true;
}

bool CRecogPage::MeasureTallRect(TShortRect& rect)
{
    // The period limit comes from the height before rect is changed: a height of 200 gives 40, so
    // mean distances up to 60 are accepted.
    return MeasureTallRegion(rect, 0, rect.Height() / 5);
}
