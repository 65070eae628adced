// The F (bass) clef scorer: the body's extent and proportions, the balance of its row counts (staff lines held
// down to the counts of the spaces), the trend of its lower outline, the two dots right of it (or, without dots,
// the dot rows in a strip at its right), the trend of its right-hand curve and the opening in its upper right.
//
// Choices where the rules are silent:
// - "Columns a to b" and "rows a to b" include both ends; runs are [start, end) and a run's middle is
//   (start + end - 1) / 2.
// - A run left in progress where the strip of the dot fallback ends is dropped, as one cut by a band boundary.
// - The next run of a row walk is looked up at the end (exclusive) of the previous run.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/RecogPage.h"
#include "recognition/symbols/ClefReader.h"

// The five line positions at the box's two edge columns are averaged, which levels a slanted staff
// to one set of rows. A space runs from m_unit rows below its upper line to m_unit rows above its
// lower one, counted from x.top: lines at 100 and 120, m_unit 2 and x.top 90 give 12 to 28. For a
// box that misses part of the staff these rows can lie outside the profile, so ScoreFClef clamps
// them before it indexes.
std::array<std::array<int, 2>, 4> CClefReader::StaffSpaceRows(const TShortRect& x) const
{
    const TStavePoint a = LinesAt(x.left), b = LinesAt(x.right - 1);
    std::array<std::array<int, 2>, 4> spaces {};
    for (std::size_t k = 0; k < 4; ++k) {
        const int upper = (a.y[k] + b.y[k]) / 2, lower = (a.y[k + 1] + b.y[k + 1]) / 2;
        spaces[k][0] = std::max<int>(upper + m_unit, x.top) - x.top;
        spaces[k][1] = std::min<int>(lower - m_unit, x.bottom - 1) - x.top;
    }
    return spaces;
}

// The box is input and result. It is rewritten in the last step, so an early 0.0 leaves it as it
// was. FDots has to run before FRightCurve and before the box is written, because both use what it
// reports through rightmost and stripCounted.
double CClefReader::ScoreFClef(TShortRect& box, EClefMode mode)
{
    const TShortRect x = box;
    const int w = x.Width(), h = x.Height();
    m_featureCount = 0;
    if (w <= 0 || h <= 0)
        return 0.0;
    std::vector<int> p;
    RowProfile(x, p);
    // At least 2 pixels of ink and more than 2 white columns: this keeps out nearly empty rows as
    // well as staff lines that cross the whole box.
    const auto body = [&](int i) {
        const int v = p[static_cast<std::size_t>(i)];
        return v >= 2 && v < w - 2;
    };
    const auto at = [&](int i) { return i >= 0 && i < h ? p[static_cast<std::size_t>(i)] : 0; };

    // Body top.
    int t = h / 2;
    // The first row with body rows on both sides becomes the top; row 0 needs just row 1. If rows
    // 5, 6 and 7 are the first three, t is 6.
    for (int i = 0; i < h / 2; ++i)
        if ((i < 1 || body(i - 1)) && body(i) && i + 1 < h && body(i + 1)) {
            t = i;
            break;
        }
    // Empty rows from t + 2 on mean that the piece above is detached, so the top moves below the
    // gap: with t = 4 and rows 6 and 7 empty, t becomes 8.
    int k = t + 2;
    while (k < h && at(k) < 2) {
        t = k + 1;
        ++k;
    }
    // A top too far down is dropped for the box's own. For h = 80 the limit is 30, so t = 28
    // without a gap passes (k = 30) and t = 29 does not. This also catches a search that found
    // nothing, since k is then at least h / 2 + 2.
    if (k > (3 * h + 4) / 8)
        t = 0;
    // Body bottom (the row after the body).
    int b = h - h / 8 + 1;
    // Walks up until three body rows in succession are met, and a failed row pulls b to the row
    // above it. For h = 80 and kStart the walk starts at 68; if 68 and 67 fail and 66 holds, b is
    // 66. If the first test holds, b keeps its starting value, 71, whatever the mode.
    for (int j = h - (mode == EClefMode::kStart ? h / 8 : h / 4) - 2; j > h / 2; --j) {
        if (j + 1 < h && body(j - 1) && body(j) && body(j + 1))
            break;
        b = j - 1;
    }
    // There is no break, so the highest nearly empty row found in the lower half decides. A gap at
    // row 50 gives b = 48 and cuts off what lies under it.
    for (int i = b - 3; i >= h / 2; --i)
        if (at(i + 1) < 2)
            b = i - 1;
    if (b - t < h / 4 || w < h / 4 || w > 2 * h)
        return 0.0;

    // The profile with the staff lines held down to the counts of the spaces.
    std::vector<int> low = p;
    const auto spaces = StaffSpaceRows(x);
    const auto clampRow = [&](int i) { return std::clamp(i, 0, h - 1); };
    // A row above or below all spaces is limited by the nearest space row, a row between two
    // spaces by the first row of the next one. A limit of -1 marks a row inside a space, which
    // keeps its count. Through the minimum a count can drop but not rise: 60 on a line next to a
    // 12 becomes 12.
    for (int i = 0; i < h; ++i) {
        int limit = -1;
        if (i < spaces[0][0])
            limit = at(clampRow(spaces[0][0]));
        else if (i > spaces[3][1])
            limit = at(clampRow(spaces[3][1]));
        else
            for (std::size_t s = 0; s + 1 < 4; ++s)
                if (i > spaces[s][1] && i < spaces[s + 1][0])
                    limit = at(clampRow(spaces[s + 1][0]));
        if (limit >= 0)
            low[static_cast<std::size_t>(i)] = std::min(low[static_cast<std::size_t>(i)], limit);
    }

    const int m = (t + b) / 2, q = (b - t + 2) / 4;
    SetFeature(0, 1, 0, 0, 0.125, 0.25, static_cast<double>(t) / h);
    SetFeature(1, 1, 0.33, 0.55, 0.8, 1.0, static_cast<double>(b - t) / h);
    SetFeature(2, 1, 0.8, 1.2, 2.0, 3.0, static_cast<double>(b - t) / w);
    {
        const int upper = m - 1 <= t ? 0 : RoundedMean(low, t, m - 1);
        const int lower = RoundedMean(low, m, b - 1);
        SetFeature(3, 1, 1.0, 1.45, 6.0, 10.0, lower == 0 || m >= b - 1 ? 6.0 : static_cast<double>(upper) / lower);
    }
    SetFeature(4, 1, 0.175, 0.38, 0.8, 1.0, q <= 0 ? 0.0 : static_cast<double>(RoundedMean(low, t, t + q)) / w);
    SetFeature(5, 1, 0, 0.1, 0.3, 0.5, q < 2 ? 0.0 : static_cast<double>(RoundedMean(low, b - q, b - 1)) / w);
    {
        const int lower = RoundedMean(low, m, m + q);
        SetFeature(6, 1, 0.8, 1.05, 3.0, 4.0,
            q <= 0 || lower == 0 ? 0.8 : static_cast<double>(RoundedMean(low, m - q, m)) / lower);
    }
    // FLowerOutline divides by b - m - 5, so a lower half of fewer than 6 rows gets a fixed value
    // instead.
    SetFeature(7, 1.5, 0.15, 0.4, 1.0, 1.0, b - m < 6 ? -0.85 : FLowerOutline(x, p, b, m));
    int rightmost = x.right;
    bool stripCounted = false;
    SetFeature(8, 1.5, 0, 1.75, 2.25, 4.0, FDots(x, t, b, rightmost, stripCounted));
    // If dot rows were counted in the strip at the right, that strip (10 columns for w = 40) is
    // left out, as its ink would pull the row centres to the right.
    SetFeature(9, 1.5, 0.05, 0.2, 1.0, 1.0,
        b - t <= 0 ? 0.05 - 1 : FRightCurve(x, t, b, stripCounted ? x.right - (w + 2) / 4 : x.right));
    SetFeature(10, 1.5, 0, 0.11, 2.0, 2.0, FUpperOpening(x, t, b));
    const double score = Finish(11);
    ShortRectSet(box, x.left, x.top + t, std::max<int>(x.right, rightmost), x.top + b);
    return score;
}

// Follows the left and right edges of the ink from row b - 4 up to m + 2. r counts edges that step
// right, j those that step left, and k rows whose inside does not look like one slim stroke, so a
// tail rising from lower left to upper right scores high. A row can add 2 to r, hence the cap at
// 1. With b = 70 and m = 39 there are 26 rows; r = 30, j = 4 and k = 3 give 20 / 26 = 0.77.
double CClefReader::FLowerOutline(const TShortRect& x, const std::vector<int>& rows, int b, int m) const
{
    const int w = x.Width();
    const int l1 = x.right - (w + 4) / 8 - 1;
    int r = 0, j = 0, k = 0;
    int lastQ = x.left, lastR = x.left;
    for (int i = b - 4; i >= m + 2; --i) {
        if (i < 0 || i >= static_cast<int>(rows.size()) || rows[static_cast<std::size_t>(i)] >= (5 * w + 3) / 6)
            continue;
        const int y = x.top + i;
        const TRun atLeft = RowRun(x.left, y);
        const int edgeQ = atLeft.black ? x.left : atLeft.end;
        int edgeR = l1;
        const TRun atL1 = RowRun(l1, y);
        if (!atL1.black) {
            // The ink ends where the white run around l1 starts. Ink a single column wide is
            // passed over, and the edge moves to the end of the ink before it.
            edgeR = atL1.start;
            if (atL1.start > x.left) {
                const TRun before = RowRun(atL1.start - 1, y);
                if (before.black && before.end - before.start == 1)
                    edgeR = RowRun(before.start - 1, y).start;
            }
        }
        if (i != b - 4) {
            r += (edgeQ > lastQ ? 1 : 0) + (edgeR > lastR ? 1 : 0);
            j += (edgeQ < lastQ ? 1 : 0) + (edgeR < lastR ? 1 : 0);
        }
        lastQ = edgeQ;
        lastR = edgeR;
        // Probes near the middle between the edges. A white gap there, or solid ink spanning at
        // least half the box, raises k, which weighs twice in the result.
        const TRun mid = RowRun(std::max(edgeQ + 1, (edgeQ + edgeR) / 2 - 2), y);
        if (!mid.black && (mid.start > edgeQ || mid.end < edgeR)) {
            if (edgeQ > x.left && edgeR < l1 && edgeQ < l1)
                ++k;
        } else if (mid.black && mid.start <= edgeQ && mid.end >= edgeR) {
            if (edgeQ > x.left && edgeR >= edgeQ + w / 2)
                ++k;
        }
    }
    return std::min(1.0, static_cast<double>(r - 2 * k - j) / (b - m - 5));
}

// Looks for dots in four bands, each a quarter of the box height, and falls back to the strip if
// there are none. rightmost is raised but not initialised here, and stripCounted is written by the
// fallback alone, so the caller must set both beforehand.
double CClefReader::FDots(const TShortRect& x, int t, int b, int& rightmost, bool& stripCounted)
{
    const int w = x.Width(), h = x.Height();
    const int a1 = (h + 2) / 4;
    int n = 0, e = 0;
    int firstBandStart = -1;
    bool previousHeldDot = true;
    std::vector<std::int16_t> rowProfile, work;
    for (int band = 0; band < 4; ++band) {
        const int s = x.top + band * a1;
        if (!(s + 3 < x.top + b && s + a1 - 3 > x.top + t))
            continue;
        const int top = s + 3, bottom = s + a1 - 2;
        rowProfile.assign(static_cast<std::size_t>(std::max(bottom - top, 1)), 0);
        work.assign(static_cast<std::size_t>(std::max(6 * (bottom - top), 6)), 0);
        TShortRect dot;
        const auto seek = [&](int from, int span, int maxSize) {
            TShortRect r;
            ShortRectSet(r, from, top, from + span + 1, bottom);
            return static_cast<int>(m_page.FindDot(r, rowProfile, work, 3, maxSize, 0, dot));
        };
        // Three tries, from strict to loose: from 2 columns inside the box edge, from 1 column
        // outside it, then with about twice the span and size. The last one reaches far out, so
        // its result is dropped if it lies more than a1 + a1 / 16 past its start, 21 columns for h
        // = 80.
        int found = seek(x.right - 2, a1 / 2, a1 / 2);
        if (found == 0)
            found = seek(x.right + 1, a1 / 2, a1 / 2);
        if (found == 0) {
            found = seek(x.right + 1, a1, a1);
            if (found > x.right + 1 + a1 + a1 / 16)
                found = 0;
        }
        if (found > 0) {
            ++n;
            if (n == 1)
                firstBandStart = s;
            // The second dot settles the deductions of 0.55: one if the band before it was without
            // a dot, one if the first dot's band starts below the body's upper third. With h = 80,
            // t = 0 and b = 70, dots in bands 0 and 2 give 2 - 0.55 = 1.45.
            if (n == 2) {
                e += previousHeldDot ? 0 : 1;
                e += firstBandStart + 3 >= x.top + t + (b - t + 2) / 3 ? 1 : 0;
            }
            rightmost = std::max(rightmost, found);
        }
        previousHeldDot = found > 0;
    }
    if (n > 0)
        return std::min(n - 0.55 * e, 2.0);

    // No dot: rows of a strip at the right that hold ink like dots.
    const int stripLeft = x.right - (w + 2) / 4, stripRight = x.right - 2;
    const int sw = stripRight - stripLeft;
    if (sw <= 0 || b <= t)
        return 0.0;
    TShortRect strip;
    ShortRectSet(strip, stripLeft, x.top + t, stripRight, x.top + b);
    std::vector<int> s;
    RowProfile(strip, s);
    const auto spaces = StaffSpaceRows(x);
    const int z = (spaces[0][1] - spaces[0][0] + 1) / 2;
    // Rows almost full across the strip are cleared near five centres a quarter of the box height
    // apart, so that long horizontal ink is not taken for dots. This must precede the mean below,
    // which those rows would raise.
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] < sw - 1)
            continue;
        const int row = x.top + t + static_cast<int>(i);
        for (int l = 0; l <= 4; ++l)
            if (std::abs(row - (x.top + (h + 2) * l / 4 + z)) <= z + 1)
                s[i] = 0;
    }
    long sum = 0;
    for (int v : s)
        sum += v;
    const int count = static_cast<int>(s.size());
    const int threshold = std::max<int>(static_cast<int>((sum + count / 2) / count), sw / 2);
    int v = 0;
    int bandEnd = a1 + 1, runStart = -1;
    bool counted = false;
    for (int i = 0; i < count; ++i) {
        // A run has to lie within one band, and a band counts once. For h = 80 the boundaries are
        // strip rows 21, 41 and 61, and a run must be 3 to 13 rows long.
        if (i == bandEnd) {
            bandEnd += a1;
            runStart = -1;
            counted = false;
        }
        if (s[static_cast<std::size_t>(i)] >= threshold) {
            if (runStart < 0)
                runStart = i;
            continue;
        }
        if (runStart >= 0) {
            const int length = i - runStart;
            if (length >= 3 && length <= h / 6 && !counted) {
                counted = true;
                ++v;
            }
            runStart = -1;
        }
    }
    // Set before v is folded back, so a strip with four runs is still kept out of the curve
    // although it scores 0. Three runs score like one, 0.5; the best result, 1.0, takes exactly
    // two.
    stripCounted = v > 0;
    if (v > 2)
        v = 4 - v;
    return 0.5 * v;
}

// Compares the ink's centre right of column u from row to row. Moves to the right in about the top
// quarter and to the left below it add, the opposite moves subtract, and a row white across the
// whole box costs 1.5. The division by bh needs b > t, which the caller checks.
double CClefReader::FRightCurve(const TShortRect& x, int t, int b, int p) const
{
    const int u = (x.left + p + 1) / 2;
    const int bh = b - t;
    const int half = (bh / 2 + 1) / 2;
    int r = 0, j = 0, k = 0;
    int lastCentre = 0;
    for (int c = 0; c < bh; ++c) {
        const int y = x.top + t + c;
        int at = (c <= half ? u + 3 : u - 3) + 1;
        long width = 0, moment = 0;
        for (int guard = 0; guard < 64; ++guard) {
            const TRun run = RowRun(at, y);
            if (run.end <= run.start || (run.start <= u && run.end >= x.right)) {
                if (!run.black && run.start <= x.left && run.end >= x.right)
                    ++k;
                break;
            }
            if (run.black) {
                const int s = std::max(run.start, u), e = std::min(run.end, p);
                if (e > s) {
                    width += e - s;
                    // The distance of the run's middle from u, weighted by its length. With u = 20
                    // a run over columns 30 to 33 adds 11 * 4 = 44; as the row's sole ink it gives
                    // the centre (44 + 2) / 4 = 11.
                    moment += static_cast<long>((s + e - 1 - 2 * u) / 2) * (e - s);
                }
            }
            if (run.end >= p)
                break;
            at = run.end;
        }
        if (width == 0)
            continue;
        const int centre = static_cast<int>((moment + width / 2) / width);
        if (c >= 1) {
            if (c <= half) {
                r += centre > lastCentre ? 1 : 0;
                j += centre < lastCentre ? 1 : 0;
            } else {
                r += centre < lastCentre ? 1 : 0;
                j += centre > lastCentre ? 1 : 0;
            }
        }
        lastCentre = centre;
    }
    return (r - j - 1.5 * k) / bh;
}

// Finds the row where a white gap opens between a left stroke and ink at the right, then follows
// the gap down and compares its right edge, and the end of the ink beyond it, with the row above.
// Refusing heights up to 3 also keeps the final divisor (bh + 3) / 5 at 1 or more.
double CClefReader::FUpperOpening(const TShortRect& x, int t, int b) const
{
    const int w = x.Width();
    const int bh = b - t;
    if (bh <= 3)
        return -1.0;
    const int limit = x.top + t + bh / 2 - 1;
    int o = x.left, g = 0, openingEnd = 0, rightEnd = 0;
    int lastRow = x.top + t;
    bool found = false;
    for (int y = x.top + t + 1; y < limit && !found; ++y) {
        lastRow = y;
        int c = 0, at = x.left + 1;
        bool opening = false;
        for (int n = 0; n < 5; ++n) {
            const TRun run = RowRun(at, y);
            if (run.end <= run.start)
                break;
            // c is the place in the expected order of runs: white, left stroke, gap, right ink. A
            // row that starts in ink skips a place. The ++c below also follows the resets, so
            // after c = 0 or c = 1 the next run is read as place 1 or 2.
            if (run.black && c == 0) {
                if (run.start > x.left - (w + 4) / 8) {
                    o = run.start;
                    c = 1;
                }
            } else if (!run.black && c == 2) {
                opening = true;
                g = (run.start + run.end - 1) / 2;
                // For w = 40 the gap's middle must lie more than 10 columns right of o and no
                // further right than x.right - 13, and the gap must be over 3 columns wide. From
                // the fourth row on, ink is also required at g in one of the two rows above, so
                // that the gap has only just opened.
                if (g <= o + (w + 2) / 4 || g > x.right - w / 3 || run.end - run.start <= (w + 8) / 16
                    || (y >= x.top + t + 4 && !Black(g, y) && !Black(g, y - 1) && !Black(g, y - 2))) {
                    opening = false;
                    c = 0;
                } else {
                    openingEnd = run.end;
                }
            } else if (run.black && c == 3) {
                if (run.end > x.left + static_cast<int>(0.6 * w - 1.5)) {
                    rightEnd = run.end;
                } else {
                    opening = false;
                    c = 1;
                }
            } else if (!run.black && c == 3) {
                rightEnd = run.end;
            }
            ++c;
            if (run.end >= x.right)
                break;
            at = run.end;
        }
        if (c >= 4 && opening) {
            const TRun below = RowRun(g, y + 1);
            if (!below.black && below.start >= x.left && below.end <= x.right)
                found = true;
        }
    }
    int r = 0, j = 0;
    // Without an opening no row is left below limit, so r and j stay 0.
    if (lastRow <= x.top + t + (bh + 2) / 4) {
        const int steps = (bh + 3) / 5;
        for (int y = lastRow + 1, n = 0; n < steps && y < limit; ++y, ++n) {
            const TRun white = RowRun(g, y);
            if (white.black)
                break;
            r += white.end > openingEnd ? 1 : 0;
            j += white.end < openingEnd ? 1 : 0;
            openingEnd = white.end;
            const TRun next = RowRun(white.end, y);
            const bool cut = next.end > x.right;
            const int end = std::min<int>(next.end, x.right);
            if (!cut && end > rightEnd)
                ++r;
            rightEnd = end;
            g = (white.start + white.end - 1) / 2;
        }
    }
    // For bh = 62 at least 3 moves are needed; r = 8 and j = 1 give 7 / 13 = 0.54. Below a height
    // of 20 this test cannot fire, and a missing opening scores 0 instead of -1.
    if (r < bh / 20)
        return -1.0;
    return static_cast<double>(r - j) / ((bh + 3) / 5);
}
