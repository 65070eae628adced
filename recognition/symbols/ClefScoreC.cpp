// The C clef scorer: staff-line rows taken out of the row profile, the figure's rows isolated from the middle,
// and ten features: its place and proportions, the thick bar at its left, the two curves of its right part and the
// density of its middle.
//
// Choices where the rules are silent:
// - Runs are [start, end); a run's middle is (start + end - 1) / 2; "o / (min(h, fh) / 4)" divides by the integer
//   quarter; the curve trends divide by the integer half of fh.
// - The row before a run of staff-line rows stays when the row three above the run's first row was excluded as
//   the row after a run (as in the G scorer).
//
// Widened to read clefs engraved elsewhere, on clean and noisy scans:
// - Inside a measure the figure's height (feature 2) is fully good from 0.65 of the band, not 0.75: a clef change
//   is set at two thirds to three quarters of the full size (Bravura's tenor clef change: 0.67, which cost it 0.05
//   of its score and left it at 0.87 clean and below the acceptance of 0.86 on a noisy scan).
// - The bars' column runs and the curves' row runs bridge white gaps of up to a fortieth of the band (two pixels
//   at 300 dpi): specks of paper inside the thick bar cut it into narrow bars (feature 5 fell from 0.57 to 0.14)
//   and specks inside a curve's stroke counted as steps of the curve.
#include <algorithm>
#include <cstdlib>

#include "recognition/RecogPage.h"
#include "recognition/symbols/ClefReader.h"

double CClefReader::ScoreCClef(TShortRect& box, EClefMode mode)
{
    const TShortRect x = box;
    const int w = x.Width(), h = x.Height();
    m_featureCount = 0;
    if (w <= 0 || h <= 0)
        return 0.0;
    const int extTop = x.top - h / 3;
    const int eh = h + 2 * (h / 3);
    TShortRect extended;
    ShortRectSet(extended, x.left, extTop, x.right, extTop + eh);
    std::vector<int> p;
    RowProfile(extended, p);

    // Staff-line rows.
    const std::vector<char> excluded = StaffLineRows(p, (7 * w + 4) / 8 + 1, true);
    const auto isEmpty
        = [&](int r) { return !excluded[static_cast<std::size_t>(r)] && p[static_cast<std::size_t>(r)] == 0; };

    // Figure rows from the middle outwards.
    const int reach = (h + 4) / 8;
    const int mid = eh / 2;
    int k = mid, stand = mid;
    for (int r = mid - 1;; --r) {
        if (r < 0 || isEmpty(r)) {
            stand = r;
            break;
        }
        if (excluded[static_cast<std::size_t>(r)]) {
            if (r < h / 3 && k - r > reach) {
                stand = k;
                break;
            }
        } else {
            k = r;
        }
    }
    if (stand < k - 1)
        stand = k;
    if (stand < 0 || isEmpty(stand))
        ++stand;
    const int i = stand;
    k = mid;
    stand = mid;
    for (int r = mid + 1;; ++r) {
        if (r >= eh || isEmpty(r)) {
            stand = r;
            break;
        }
        if (excluded[static_cast<std::size_t>(r)]) {
            if (r >= h / 3 + h && r - k > reach) {
                stand = k;
                break;
            }
        } else {
            k = r;
        }
    }
    if (stand > k + 1)
        stand = k;
    const int I = extTop + i, J = extTop + stand;
    const int fh = J - I;

    const double heightRatio = static_cast<double>(fh) / h;
    const double slimness = static_cast<double>(fh) / w;
    if (heightRatio < 0.575 || (slimness >= 2.75 && w <= h / 2))
        return 0.0;

    SetFeature(0, 1, -0.625, -0.375, 0.375, 0.625, static_cast<double>(I - x.top) / h);
    // A clef change inside a measure is commonly set at two thirds to three quarters of the full size.
    if (mode == EClefMode::kMeasure)
        SetFeature(1, 1, 0.575, 0.65, 1.2, 1.4, heightRatio);
    else
        SetFeature(1, 1, 0.6, 0.75, 1.2, 1.4, heightRatio);
    SetFeature(2, 1, 1.0, 1.5, 2.0, 2.5, slimness);

    // The thick bar and the bars at the left.
    {
        const int row = (I + J + 1) / 2;
        const int near = (w + 3) / 6;
        int longest = -1, widest = 0, barStart = -1;
        // Specks of paper inside the bars (a noisy scan) do not cut them.
        const int speck = std::max(1, h / 40);
        for (int c = 0; c <= w / 3; ++c) {
            const TRun run = RunBridged(false, x.left + c, row, speck);
            const int length = run.black ? std::min(run.end, J) - std::max(run.start, I) : 0;
            if (c < near)
                longest = std::max(longest, length);
            const bool bar = length > (3 * fh + 2) / 4;
            if (bar && barStart < 0) {
                if (c >= near)
                    break;
                barStart = c;
            } else if (!bar && barStart >= 0) {
                widest = std::max(widest, c - barStart - 1);
                barStart = -1;
            }
        }
        SetFeature(3, 1.5, 0.8, 0.93, 1.0, 1.0, h <= 1 || fh <= 0 ? 0.8 - 1 : static_cast<double>(longest) / fh);
        const int quarter = std::min(h, fh) / 4;
        SetFeature(4, 1.5, 0.2, 0.4, 0.8, 1.0,
            std::min(h, fh) <= 3 || quarter == 0 ? 0.2 - 1 : static_cast<double>(widest) / quarter);
    }

    // The two curves.
    {
        const int split = I + (J - I) / 2;
        const int halves[2][2] = { { I, split }, { split, J } };
        for (int k = 0; k < 2; ++k) {
            double startTrend = -1, endTrend = -1;
            if (!CCurve(x, halves[k][0], halves[k][1], fh, extTop, excluded, startTrend, endTrend))
                startTrend = endTrend = -1; // a - 1 for both
            SetFeature(5 + 2 * k, 1.25, 0, 0.2, 1.0, 1.0, startTrend);
            SetFeature(6 + 2 * k, 1.25, 0, 0.3, 1.0, 1.0, endTrend);
        }
    }

    // The density of the middle columns.
    {
        const int from = x.left + w / 3, to = x.right - w / 3; // columns [from, to)
        double value = 0.25 - 1;
        if (to > from && J > I) {
            TShortRect middle;
            ShortRectSet(middle, from, I, to, J);
            std::vector<int> rows;
            RowProfile(middle, rows);
            long sum = 0;
            for (int v : rows)
                sum += v;
            const int n = J - I;
            value = static_cast<double>((sum + n / 2) / n) / (to - from);
        }
        SetFeature(9, 1, 0.25, 0.45, 0.7, 0.9, value);
    }
    const double score = Finish(10);
    ShortRectSet(box, x.left, I, x.right, J);
    return score;
}

bool CClefReader::CCurve(const TShortRect& x, int f, int g, int fh, int extTop, const std::vector<char>& excluded,
    double& startTrend, double& endTrend) const
{
    const int w = x.Width();
    const int bigM = (w + 8) / 16;
    // Specks of paper inside the curve's stroke (a noisy scan) do not cut it.
    const int speck = std::max(1, x.Height() / 40);
    const auto isExcluded = [&](int row) {
        const int r = row - extTop;
        return r >= 0 && r < static_cast<int>(excluded.size()) && excluded[static_cast<std::size_t>(r)] != 0;
    };
    // The starting run.
    int y = (f + g) / 2;
    TRun start;
    bool found = false;
    const auto probe = [&](int row, bool& skipLower) {
        TRun run = RowRun(x.right + 2, row);
        if (!run.black) {
            run = run.start > 0 ? RowRun(run.start - 1, row) : TRun {};
        } else if (run.end - run.start < bigM) {
            skipLower = true;
            const TRun white = run.start > 0 ? RowRun(run.start - 1, row) : TRun {};
            run = white.start > 0 ? RowRun(white.start - 1, row) : TRun {};
        }
        return run;
    };
    for (int d = 0; y + d < g && y - d >= f && !found; ++d) {
        for (int side = 0; side < 2 && !found; ++side) {
            const int row = side == 0 ? y - d : y + d;
            if (isExcluded(row))
                break;
            bool skipLower = false;
            const TRun run = probe(row, skipLower);
            if (run.black && run.start > (x.left + x.right + 1) / 2 && run.end < x.right + w / 4
                && run.end - run.start >= bigM) {
                start = run;
                y = row;
                found = true;
            }
            if (skipLower)
                break;
        }
    }
    if (!found)
        return false;

    int a = 0, b = 0, ls = 0, rs = 0, le = 0, re = 0;
    int yu = f, yd = g;
    for (int direction = -1; direction <= 1; direction += 2) {
        int s = start.start, e = start.end;
        int row = y + direction;
        for (;; row += direction) {
            if (direction < 0 ? row < f : row >= g)
                break;
            if (isExcluded(row))
                continue;
            TRun taken = RunBridged(true, (s + e + 1) / 2, row, speck);
            if (!taken.black) {
                ++a;
                ++b;
                taken = taken.start > 0 ? RunBridged(true, taken.start - 1, row, speck) : TRun {};
                if (!taken.black || taken.start < x.right - w / 3)
                    break;
            }
            const TRun gap = taken.start > 0 ? RowRun(taken.start - 1, row) : TRun {};
            if (!gap.black && gap.end > gap.start) {
                if (gap.end - gap.start >= (w + 4) / 8) {
                    if (gap.start < x.left + w / 4)
                        ++a;
                } else if (gap.start > 0) {
                    const TRun before = RowRun(gap.start - 1, row);
                    if (before.black && before.end - before.start >= 3)
                        ++a;
                }
            }
            const int ns = std::max<int>(taken.start, x.right - w / 3);
            const int ne = std::min<int>(taken.end, x.right + 2);
            ls += ns < s ? 1 : 0;
            rs += ns > s ? 1 : 0;
            le += ne < e ? 1 : 0;
            re += ne > e ? 1 : 0;
            s = ns;
            e = ne;
        }
        (direction < 0 ? yu : yd) = row;
    }
    --a;
    --b;
    if (ls > rs && le > re) {
        ls += (yd - yu + 3) / 6;
        le += (yd - yu + 3) / 6;
    }
    if (fh < 2)
        return false;
    startTrend = static_cast<double>(ls - a - rs) / (fh / 2);
    endTrend = static_cast<double>(le - b - re) / (fh / 2);
    return true;
}
