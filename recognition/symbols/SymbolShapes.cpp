// The shape tests of the dynamics letters and pedal marks on the page's ink. Every test answers false at its
// first failure. Rectangles are [left, right) x [top, bottom); "the middle" is the integer half.
//
// Widened to read the program's music font (measured at 150, 300 and 600 dpi, interlines 1.25 to 2.25 mm in steps
// of 0.125 mm, each mark alone 3 to 4 spaces under a stave at four quarter-pixel offsets, after the zone scanner's
// first pass):
// - The bowl of a p: a later peak needs 0.74 of the first (not 0.8). The font's bowl side measures 0.79 to 0.83 of
//   the p's stem at 300 and 600 dpi but 0.69 to 0.70 at 150 dpi (7 of 10 pixels at 1.25 mm, 9 of 13 at 1.5 mm, 11 of
//   16 at 2.0 mm), so p, pp, mp and fp were missed at most sizes of 150 dpi and at some of 300 and 600 (p at 1.5 and
//   2.25 mm of 600 dpi: 0.766 and 0.786). 0.75 still loses mp at 150 dpi 1.88 mm and p at 150 dpi 2.0 mm.
// - The bowl's paper needs four rows, or half a line spacing when that is fewer: the second p of pp at 150 dpi
//   1.25 mm (7 pixels a space) holds three.
// - The s of sf, when its box is at most 1.1 spaces wide (the font's s measures 0.87 to 1.0, the r of rf 1.13 to
//   1.29): a middle row may be up to 0.15 spaces wider than the top bow, the middle up to 0.15 spaces wider than
//   the bottom bow, and the walk down the s takes the run one pixel left of its column when that is ink. The font's
//   spine is as wide as its bows: middle 7 against top and bottom 5 at 300 dpi 1.25 mm (15 pixels a space), 6
//   against 5 at 150 dpi 2.0 to 2.25 mm, 4 against 3 at 1.25 mm; at 150 dpi 1.25 and 1.62 mm the one-pixel top
//   stroke steps left and the walk met the f's bar, 1.2 to 1.3 spaces right of the s. sf was found at 16 of 27
//   sizes.
// - The pedal sign: its P's stem (the tallest column of the left third) needs 0.86 of the tallest column, not to be
//   it: the font's d stands taller (the P's stem measures 0.867 to 1.0 of it, the tallest column lying at 0.72 to
//   0.83 of the width). No column may hold more than 0.7 of the height (not 0.9): the font's sign measures 0.57 to
//   0.64, its p, pp and mp 0.70 to 0.88 (a p's stem), and pp at 150 dpi 1.38 mm (1.62 spaces high) otherwise met
//   all the sign's rules 12 from its template (15 from pp's). The base rule passes when no row is paper from the
//   left edge past the middle, as for the font's sign at every size (its P's swash reaches the bottom row on the
//   left).
#include "recognition/symbols/SymbolShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/symbols/SymbolInk.h"

namespace symbolshapes {

namespace {

// Widenings for the program's music font (the figures are in the header comment).
constexpr double kLaterPeak = 0.74;      // of the first peak: the height a later peak of a p's profile needs
constexpr int kBowlRows = 4;             // rows of paper a p's bowl needs, at most half a line spacing
constexpr double kSpineSlack = 0.15;     // line spacings the spine of an s may be wider than its bows
constexpr double kNarrowS = 1.1;         // line spacings: the widest s given that slack
constexpr double kPedalStem = 0.86;      // of the tallest column: the P's stem in the left third of a Ped.
constexpr double kPedalColumn = 0.7;     // of the height: the tallest column of a Ped. (a p's stem is taller)

int At(const std::vector<int>& p, int i)
{
    return i >= 0 && i < static_cast<int>(p.size()) ? p[static_cast<std::size_t>(i)] : 0;
}

// Column i of p is not lower than its two neighbours on either side (those inside p); `leftOnly` looks left only.
bool IsPeak(const std::vector<int>& p, int i, bool leftOnly)
{
    const int n = static_cast<int>(p.size());
    for (int d : {-2, -1, 1, 2}) {
        if (leftOnly && d > 0)
            continue;
        if (i + d >= 0 && i + d < n && p[static_cast<std::size_t>(i + d)] > p[static_cast<std::size_t>(i)])
            return false;
    }
    return true;
}

// The first ink row of column x from `top` down to `bottom` (bottom when none).
int TopOfInk(const CSymbolInk& ink, int x, int top, int bottom)
{
    for (int y = top; y < bottom; ++y) {
        const TInkRun run = ink.ColumnRun(x, y);
        if (run.ink)
            return y;
        if (run.end <= y)
            break;
        y = run.end - 1;
    }
    return bottom;
}

// The ink run of row y through x; when x is paper, the ink run that begins where that paper run ends.
TInkRun InkAtOrAfter(const CSymbolInk& ink, int x, int y)
{
    const TInkRun run = ink.RowRun(x, y);
    return run.ink ? run : ink.RowRun(run.end, y);
}

}  // namespace

bool StrokeTest(const CSymbolInk& ink, TLocRect q, int s)
{
    // 1. The profile from two columns in, indexed by the offset from the left edge (so that the peaks, the cut and
    // the bowl's column all name the same columns); the rectangle ends at its first empty column.
    std::vector<int> p = ink.ColumnProjection(q);
    if (p.size() <= 2)
        return false;
    const auto empty = std::find(p.begin() + 2, p.end(), 0);
    if (empty != p.end())
        q.right = q.left + static_cast<int>(empty - p.begin());
    if (q.Width() <= 4)
        return false;
    // 2. Two peaks: the first at the profile's maximum, the second a little lower and apart from it.
    const int w = q.Width();
    p.resize(static_cast<std::size_t>(w));
    const int last = w - 3;
    int highest = 0;
    for (int i = 2; i <= last; ++i)
        highest = std::max(highest, At(p, i));
    const int first = static_cast<int>(0.8 * s);
    int peaks = 0, previous = -1, need = 0, firstIndex = -1, secondIndex = -1;
    for (int i = 2; i <= last; ++i) {
        const int v = At(p, i);
        if (peaks == 0) {
            if (v == highest && v >= first) {
                peaks = 1;
                previous = firstIndex = i;
                need = static_cast<int>(kLaterPeak * v);
            }
            continue;
        }
        if (v < need || !IsPeak(p, i, i >= last - 1) || i - previous <= 0.5 * s)
            continue;
        if (v > At(p, firstIndex) || ++peaks > 2)
            return false;
        previous = secondIndex = i;
    }
    if (peaks != 2)
        return false;
    // 3. The right side of the bowl ends well above the bottom, with paper below it.
    const int my = (q.top + q.bottom) / 2;
    const int x1 = q.left + firstIndex, x2 = q.left + secondIndex;
    TInkRun side = ink.ColumnRun(x2, my);
    if (!side.ink)
        side = ink.ColumnRun(x2, side.start - 1);
    if (!side.ink)
        return false;
    const int wEnd = side.end;
    if (wEnd > my + q.Height() / 4)
        return false;
    const TInkRun below = ink.ColumnRun(x2, wEnd);
    if (below.ink || below.end < q.bottom - 0.3 * s)
        return false;
    // 4. The hole between the peaks, halfway up the bowl.
    const int yHole = (q.top + wEnd) / 2;
    const int xm = (x1 + x2) / 2;
    TInkRun hole = ink.RowRun(xm, yHole);
    if (hole.ink) {
        const int middle = (hole.start + hole.end) / 2;
        hole = std::abs(middle - x1) < std::abs(middle - x2) ? ink.RowRun(hole.end, yHole)
                                                             : ink.RowRun(hole.start - 1, yHole);
    }
    if (hole.ink || hole.start <= x1 || hole.end > q.right)
        return false;
    const int hx = (hole.start + hole.end) / 2;
    // 5. The bowl: rows of paper at the hole's column up from the side's end, narrowing steadily.
    if (q.top >= wEnd)
        return false;
    TInkRun prev = hole;
    int counted = 0, widening = 0;
    double mean = 0;
    for (int y = wEnd; y >= q.top; --y) {
        const TInkRun run = ink.RowRun(hx, y);
        if (run.ink) {
            if (counted > 2)
                break;
            counted = 0;
            mean = 0;
            continue;
        }
        if (run.start < q.left)
            return false;
        if (run.start <= prev.start && run.end >= prev.end && ++widening > 0.6 * s)
            return false;
        if (counted >= 4 && run.Length() > mean + 3.3)
            return false;
        ++counted;
        mean += (run.Length() - mean) / counted;
        prev = run;
        if (counted > 0.8 * s)
            break;
    }
    if (counted < std::min(kBowlRows, static_cast<int>(0.5 * s)) || mean == 0)
        return false;
    // 6. The left edge of the lower half steps right on few rows only.
    int before = q.left, steps = 0;
    for (int y = my; y < q.bottom; ++y) {
        const TInkRun run = ink.RowRun(q.left, y);
        const int edge = run.ink ? q.left : run.end;
        if (edge > before && ++steps > 0.2 * s)
            return false;
        before = edge;
    }
    return true;
}

bool LegTest(const CSymbolInk& ink, const TLocRect& r, int s)
{
    const int mx = (r.left + r.right) / 2;
    const std::vector<int> p = ink.ColumnProjection({r.left, r.top, mx + 1, r.bottom});
    const int tall = static_cast<int>(0.8 * s);
    int legs = 0, previous = -1, reference = 0;
    for (int i = 2; i <= r.Width() / 2 && i < static_cast<int>(p.size()); ++i) {
        const int v = At(p, i);
        if ((legs == 1 || legs == 2) && v == 0)
            return false;
        if (v < tall || !IsPeak(p, i, false) || (legs > 0 && i - previous <= 0.3 * s))
            continue;
        if (legs == 0) {
            reference = TopOfInk(ink, r.left + i, r.top, r.bottom);
        } else {
            const int arch = TopOfInk(ink, r.left + (i + previous) / 2, r.top, r.bottom);
            if (std::abs(arch - reference) > 0.3 * s)
                return false;
        }
        if (++legs > 3)
            return false;
        previous = i;
    }
    return legs == 3;
}

bool StrokeWidthTest(const CSymbolInk& ink, const TLocRect& r, int s)
{
    const int m = (r.left + r.right) / 2;
    // 1. No empty row in the right part.
    const std::vector<int> rows = ink.RowProjection({(r.left + m) / 2, r.top, r.right, r.bottom});
    if (rows.empty() || *std::min_element(rows.begin(), rows.end()) == 0)
        return false;
    // 2. Few thin rows at the top left.
    int bad = 0;
    for (int y = r.top; y < r.top + 0.5 * s; ++y) {
        const TInkRun at = ink.RowRun(r.left, y);
        bool isBad = false;
        if (at.ink) {
            isBad = at.Length() >= 0.3 * s || ink.RowRun(at.end, y).end <= m;
        } else if (at.end <= m) {
            const TInkRun black = ink.RowRun(at.end, y);
            const TInkRun white = ink.RowRun(black.end, y);
            isBad = black.Length() >= 0.3 * s || white.end <= m || white.end >= r.right - 0.5 * s;
        }
        if (isBad)
            ++bad;
    }
    if (bad > 0.3 * s)
        return false;
    // 3. A thick narrowest row passes.
    if (*std::min_element(rows.begin(), rows.end()) >= 0.3 * s)
        return true;
    // 4. The stroke at the right edge followed down: wide enough on average and at its widest.
    TInkRun run = ink.RowRun(r.right, r.top);
    if (!run.ink)
        run = ink.RowRun(run.start - 1, r.top);
    if (!run.ink)
        return false;
    int sum = 0, count = 0, widest = 0;
    for (int y = r.top;;) {
        sum += run.Length();
        widest = std::max(widest, run.Length());
        ++count;
        if (++y >= r.bottom)
            break;
        TInkRun next = ink.RowRun(run.start, y);
        if (!next.ink)
            next = ink.RowRun((run.start + run.end) / 2, y);
        if (!next.ink)
            break;
        run = next;
    }
    return sum / count >= std::floor(0.3 * s) && widest >= std::floor(0.4 * s);
}

bool SfStructureTest(const CSymbolInk& ink, const TLocRect& r, int s)
{
    const int m = (r.left + r.right) / 2, q = (r.left + m) / 2;
    // 1. The top of the s.
    int t0 = r.bottom;
    for (int y = r.top; y < r.bottom; ++y) {
        if (ink.RowInk(y, r.left, m) <= 0.2 * s)
            continue;
        const TInkRun at = ink.RowRun(r.left, y);
        if (at.ink || at.end <= q) {
            t0 = y;
            break;
        }
    }
    // 2. Its bottom: the first row whose paper from the left edge reaches past q, or the row where it reaches
    // furthest when few rows are left.
    int b0 = r.bottom, remembered = -1, furthest = -1;
    for (int y = t0 + static_cast<int>(0.5 * s); y < r.bottom; ++y) {
        if (r.bottom - y < 0.2 * s) {
            b0 = remembered >= 0 ? remembered : r.top;
            break;
        }
        const TInkRun at = ink.RowRun(r.left, y);
        if (at.ink)
            continue;
        if (at.end > q) {
            b0 = y;
            break;
        }
        if (at.end > furthest) {
            furthest = at.end;
            remembered = y;
        }
    }
    if (t0 >= b0)
        return false;
    // 3. Its right edge: the thinnest columns just left of the middle, then the first empty column of its right
    // half.
    const int bandLeft = static_cast<int>(m - 0.3 * s);
    const std::vector<int> band = ink.ColumnProjection({bandLeft, t0, m + 1, b0});
    int r0 = m;
    if (!band.empty()) {
        const int least = *std::min_element(band.begin(), band.end());
        for (int i = static_cast<int>(band.size()) - 1; i >= 0; --i) {
            if (band[static_cast<std::size_t>(i)] != least)
                continue;
            r0 = bandLeft + i;
            if (i > 0 && band[static_cast<std::size_t>(i - 1)] > least)
                break;
        }
    }
    const std::vector<int> inner = ink.ColumnProjection({(r.left + r0) / 2, t0, r0 + 1, b0 + 1});
    if (std::find(inner.begin(), inner.end(), 0) != inner.end()) {
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] >= b0 - t0 + 1)
                return false;
            if (inner[i] == 0) {
                r0 = (r.left + r0) / 2 + static_cast<int>(i);
                break;
            }
        }
    }
    // 4. Its left edge, out over the columns that hold ink between t0 and b0.
    int l0 = r.left;
    while (l0 > 0 && r0 - l0 <= 2 * s && !ink.ColumnWhite(l0 - 1, t0, b0 + 1))
        --l0;
    // 5. Stroke widths down the s: the top and bottom bows against the middle. A narrow s (the music font's) may
    // have a spine as wide as its bows, and its thin strokes step left by a pixel.
    const bool narrow = r0 - l0 <= kNarrowS * s;
    const double slack = narrow ? kSpineSlack * s : 0;
    int x = InkAtOrAfter(ink, l0, t0).start;
    int top = 0, middle = 0, bottom = 0;
    for (int y = t0; y < b0; ++y) {
        TInkRun run = ink.RowRun(x, y);
        if (!run.ink && narrow && ink.Black(x - 1, y))
            run = ink.RowRun(x - 1, y);  // a stroke one pixel thin stepping left
        if (!run.ink) {
            run = ink.RowRun(run.end, y);
            if (run.end > r0 + 0.2 * s) {
                if (bottom > 0)
                    break;
                return false;
            }
        }
        x = run.start;
        if (y - t0 < 0.3 * s) {
            top = std::max(top, run.Length());
        } else if (b0 - y < 0.3 * s) {
            bottom = std::max(bottom, run.Length());
        } else {
            if (run.Length() > middle && (narrow ? run.Length() > top + slack : run.Length() >= top))
                return false;
            middle = std::max(middle, run.Length());
        }
    }
    // 6. A thin middle, the f's strokes, and the size of an s.
    const int w = r0 - l0, h = b0 - t0;
    return middle < bottom + slack && StrokeWidthTest(ink, r, s) && w >= 0.8 * s && w <= 1.4 * s && h >= 0.8 * s &&
           h <= 1.5 * s;
}

bool FpTest(const CSymbolInk& ink, const TLocRect& r, int s)
{
    const int m = (r.left + r.right) / 2;
    const int lastRow = r.bottom - 1;
    // The p's part: from where the ink begins right of the middle on the last row.
    TLocRect c = r;
    const TInkRun at = ink.RowRun(m, lastRow);
    c.left = at.ink || at.end >= r.right ? m : at.end;
    // Its top: the first row where the column just right of R is ink or its paper begins close to R's right.
    for (c.top = r.top; c.top < r.bottom; ++c.top) {
        const TInkRun beside = ink.RowRun(r.right, c.top);
        if (beside.ink || beside.start > r.right - 0.1 * s)
            break;
    }
    // Its bottom: up over the rows that are paper from its left to R's right.
    c.bottom = r.bottom;
    while (c.bottom - 1 > c.top && ink.RowWhite(c.bottom - 1, c.left, r.right + 1))
        --c.bottom;
    if (!StrokeTest(ink, c, s))
        return false;
    // The f's profile rises by at most a line spacing from one column to the next.
    const std::vector<int> p = ink.ColumnProjection({r.left, r.top, c.left, r.bottom});
    for (std::size_t i = 1; i < p.size(); ++i)
        if (p[i] - p[i - 1] > s)
            return false;
    return true;
}

bool FTest(const CSymbolInk& ink, const TLocRect& r, int s)
{
    const std::vector<int> columns = ink.ColumnProjection(r);
    const std::vector<int> rows = ink.RowProjection(r);
    if (rows.empty() || columns.empty())
        return false;
    if (*std::max_element(columns.begin(), columns.end()) >= r.Height())
        return false;
    if (*std::min_element(rows.begin(), rows.end()) == 0)
        return false;
    if (*std::max_element(rows.begin(), rows.end()) < 0.5 * s)
        return false;
    const auto thin = std::count_if(rows.begin(), rows.end(), [&](int v) { return v < 0.2 * s; });
    return thin <= s;
}

bool HoldsLedgerLength(const CSymbolInk& ink, const TLocRect& r, int s)
{
    const double longest = 1.6 * s;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right;) {
            const TInkRun run = ink.RowRun(x, y);
            if (run.ink && std::min(run.end, r.right) - std::max(run.start, r.left) >= longest)
                return true;
            x = std::max(x + 1, run.end);
        }
    return false;
}

bool FfTest(const CSymbolInk& ink, const TLocRect& r)
{
    const std::vector<int> columns = ink.ColumnProjection(r);
    const std::vector<int> rows = ink.RowProjection(r);
    if (rows.empty() || columns.empty())
        return false;
    if (*std::min_element(rows.begin(), rows.end()) == 0 || *std::min_element(columns.begin(), columns.end()) == 0)
        return false;
    if (*std::max_element(columns.begin(), columns.end()) >= r.Height() - 2)
        return false;
    long black = 0;
    for (int v : columns)
        black += v;
    return black >= 0.2 * r.Width() * r.Height();
}

bool PedalTest(const CSymbolInk& ink, const TLocRect& r, int s, int firstTop, int ownTop)
{
    if (r.bottom <= firstTop || r.bottom <= ownTop)
        return false;
    const int w = r.Width(), h = r.Height();
    // The widest row, and one nearly as wide in the lowest quarter.
    const std::vector<int> rows = ink.RowProjection(r);
    const int widest = *std::max_element(rows.begin(), rows.end());
    if (widest < 1.6 * s - 3)
        return false;
    bool low = false;
    for (int i = 3 * h / 4; i < h; ++i)
        low = low || rows[static_cast<std::size_t>(i)] >= widest - 3;
    if (!low)
        return false;
    // The P's stem, nearly as tall as the tallest column (the d's), in the left third.
    const std::vector<int> columns = ink.ColumnProjection(r);
    const int tallest = *std::max_element(columns.begin(), columns.end());
    const auto leftThird = columns.begin() + std::max(1, w / 3);
    if (*std::max_element(columns.begin(), leftThird) < kPedalStem * tallest)
        return false;
    if (tallest > static_cast<int>(kPedalColumn * h))
        return false;
    // Gaps (runs of empty columns): a second one since the last tallest column fails, and once a gap follows a
    // tallest column no later column may be taller than half a line spacing.
    if (std::find(columns.begin(), columns.end(), 0) != columns.end()) {
        const int low = static_cast<int>(0.5 * s);
        int gaps = 0;
        bool inGap = false, seenTallest = false, gapAfterTallest = false;
        for (int v : columns) {
            if (gapAfterTallest && v > low)
                return false;
            if (v == tallest) {
                gaps = 0;
                seenTallest = true;
            }
            if (v != 0) {
                inGap = false;
                continue;
            }
            if (!inGap && ++gaps > 1)
                return false;
            inGap = true;
            gapAfterTallest = gapAfterTallest || seenTallest;
        }
    }
    // The base: the first row from a third down that is paper from the left edge past the middle lies near the
    // bottom; without such a row the letters stand on the base.
    for (int y = r.top + h / 3; y < r.bottom; ++y) {
        const TInkRun at = ink.RowRun(r.left, y);
        if (!at.ink && at.end > (r.left + r.right) / 2)
            return r.bottom - y <= 0.2 * s;
    }
    return true;
}

bool StarTest(const CSymbolInk& ink, const TLocRect& r, int s, int firstTop)
{
    const std::vector<int> rows = ink.RowProjection(r);
    if (rows.empty())
        return false;
    long black = 0;
    for (int v : rows)
        black += v;
    if (black < 0.4 * r.Width() * r.Height() || r.bottom <= firstTop)
        return false;
    if (*std::min_element(rows.begin(), rows.end()) == 0)
        return false;
    const int h = r.Height();
    for (int i = 0; i < h; ++i)
        if (rows[static_cast<std::size_t>(i)] >= r.Width() && std::abs(h - 2 * i) > 0.4 * s)
            return false;
    // The strokes crossing the middle row are short.
    const int my = (r.top + r.bottom) / 2;
    TInkRun run = InkAtOrAfter(ink, r.left, my);
    if (!run.ink)
        return true;
    for (int x = run.start; x < run.end; ++x)
        if (ink.ColumnRun(x, my).Length() > 2 * s)
            return false;
    return true;
}

}  // namespace symbolshapes
