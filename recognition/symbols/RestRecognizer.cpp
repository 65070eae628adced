// The rest recogniser: the block test of the whole and half rests, the fitting of a component's box against the
// staff lines, the common gates of the fuzzy kinds and the quarter rest's template.
//
// Choices where the rules are silent, and mended faults:
// - A component cut from a stave holds the staff lines it crosses, so the block test is tried once more on the
//   fitted box when the component as handed fails it.
// - Boxes keep right and bottom exclusive; the fitting steps work on them as such. The block test widens the box
//   over the column right of it while that column holds a run of more than 0.85 of its height (at most to the
//   stave span): testing the box's own last column instead would add a column of paper to every solid block.
// - The block test's width window is centred on 1.314 spacings, halfway between rests 1.5 spacings wide and the
//   music font's (Bravura's whole and half rests are 1.128 spacings wide). Centred on 1.5, the font's rests drawn
//   at 150, 300 and 600 dpi scored 0.836 to 0.855 against the 0.85 needed, so about half of them were lost;
//   now they score 0.90 to 0.94, and a rest 1.5 spacings wide loses as little.
// - A block must keep its free edge (the bottom of a rest hanging from its line, the top of one sitting on it) level:
//   across its inner columns the ink there may end no more than a row apart, and a row more per 57 columns (a turn
//   of a degree). The font's whole and half rests on pages turned by a degree with strokes a pixel thicker or
//   thinner keep it within 0 or 1 row; the rising flank of a slur cut where it crosses a line on a thickened page
//   (seed 1 degraded, piano bass row 3) read as a whole rest, its edge 2 to 4 rows apart across 1.2 spacings.
// - Quarter features that cannot be measured (a box not above 1.5 spacings) score 0.
// - The quarter rest's side refinement (which only widens a box whose run ends stray past its sides) is left out.
// - The eighth rest's flag is measured as the ink of the box's upper band left of its last 45 percent of columns:
//   the blob grown from the widest run of the band's first 0.7 spacings over runs touching it row by row, up and
//   down to a row it does not reach (or a staff line). Taking all the ink of the rows from the first inked one
//   let a speck of noise beside or above the ball widen the blob and thin its fill below the template's window.
// - The quarter rest's stroke (the longest run of rows following a thin run down) is measured from the stroke's
//   own first run. Measured against the wider run above it where the rows last broke, the thin waist of a turned
//   and thinned rest ran on along that run's edges down through the hook below and read over a spacing long.
// - The stem search answers an empty stem with u = v = 0 when no foot candidate is taken; after too many gap rows
//   the stem's top stays on the last row that lengthened it, and the lengthening stops at the box's top. It takes
//   rows up to a pixel wider than the stem as thin (a thickened stem varies by that much) and stops at a row twice
//   the stem's width: passing over such rows, it once ran through the flag to the thin ink at its top, and a stem
//   whose walk had stopped at a pixel hole read as long as the rest (1.58 spacings) and was refused.
// - After the empty columns, a piece at either side of the box cut off by an empty column and no wider than 0.7
//   spacings is trimmed off: the augmentation dot a component can hold right of its rest (the dot finder, looking
//   right of the rest's box, missed it), or a speck of noise left of it (the rest's features were measured on a
//   box too wide, and it was refused).
// - The flags of the sixteenth and thirty-second rests are measured in their bands (one spacing apart from the
//   box's top): the blob's left edge is its first column holding ink over half the band, its right edge the end
//   of the run there in the band's middle row, its rows those holding ink between those columns (down past the
//   band to an empty row or a staff line).
// - Below a thin stroke (under 0.2 spacings wide) the fill of the eighth rest's flag blob scores from 0.6 up, not
//   0.7: the Leipzig font's eighth rest hangs a smaller ball on a stroke of 0.15 spacings, and its blob fills 0.65
//   to 0.70 of its box on clean pages, so that every such rest scored 0 there and was lost (with the onsets of the
//   notes after it). Strokes of 0.25 spacings and more keep 0.7: on degraded pages in the Bravura font a tuplet's
//   3 and the upper half of a sixteenth rest fill 0.62 to 0.67 and would pass as eighth rests.
// - A component near the page's bottom edge is fitted on the page: the bottom grows over partial strokes no
//   further than the page's last row (rows below it read as paper, which never spans the box, so the box grew a
//   stave span past the edge), and a block test on a box reaching past an edge refuses it.
#include "recognition/symbols/RestRecognizer.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"

namespace {

constexpr double kNearLine = 0.3;
constexpr double kQuarterAccept = 0.835;
constexpr double kQuarterRetry = 0.7;
constexpr double kBlockAccept = 0.85;
constexpr double kBlockWidthCentre = 1.314;  // spacings
constexpr double kOneDegree = 0.01746;  // the rise of a turn of one degree per column
constexpr double kEighthAccept = 0.87;
constexpr double kEighthFillLow = 0.7;      // the least fill of an eighth rest's flag blob that scores
constexpr double kThinEighthFillLow = 0.6;  // the same below a thin stroke
constexpr double kThinEighthStroke = 0.2;   // spacings: an eighth rest's stroke thinner than this is thin
constexpr double kSixteenthAccept = 0.85;
constexpr double kThirtySecondAccept = 0.88;

double Mean(const std::vector<double>& scores)
{
    double sum = 0;
    for (double s : scores)
        sum += s;
    return scores.empty() ? 0.0 : sum / static_cast<double>(scores.size());
}

} // namespace

double TFuzzyWindow::Score(double x) const
{
    if (!always && !(x > low && x < high))
        return 0.0;
    return 1.0 - std::abs(x - centre);
}

bool CRestRecognizer::SetStave(const TShortRect& rect, int stave)
{
    if (stave < 0 || stave >= kMaxStave || stave >= m_table.count)
        return false;
    m_stave = m_table.records[static_cast<std::size_t>(stave)];
    m_height = rect.Height();
    m_width = rect.Width();
    m_s = std::max(m_stave.lineDistance, 1);
    // The stave record keeps no line thickness; the page unit (a line's usual thickness) stands in for it.
    m_t = std::max<int>(m_page.GetUnit(), 1);
    m_tFifth = m_t / 5;
    m_span = m_t + 4 * m_s;
    return true;
}

TStavePoint CRestRecognizer::LinesAt(int x) const
{
    return CStaveLines::RowsAt(m_stave, x);
}

bool CRestRecognizer::IsNearLine(int y, const TStavePoint& lines, double reach) const
{
    for (int line : lines.y)
        if (std::abs(y - line) < reach * m_s)
            return true;
    return false;
}

bool CRestRecognizer::RowRun(int x, int y, int& start, int& end) const
{
    start = x;
    return m_page.GetRunImage().FindRowRun(start, end, y) == 0 && end > start;
}

bool CRestRecognizer::ColumnRun(int x, int y, int& start, int& end) const
{
    start = y;
    return m_page.GetRunImage().FindColumnRun(x, start, end) == 0 && end > start;
}

bool CRestRecognizer::ColumnWhite(int x, int p, int q) const
{
    if (q < p)
        return false;
    int start = 0, end = 0;
    return !ColumnRun(x, p, start, end) && end > q;
}

int CRestRecognizer::Ink(const TShortRect& box) const
{
    int total = 0;
    for (int y = box.top; y < box.bottom; ++y)
        total += m_page.GetRunImage().RowInk(y, box.left, box.right);
    return total;
}

// Block rests ---------------------------------------------------------------------------------------------------

int CRestRecognizer::BlockTest(TShortRect& box)
{
    const int h = box.Height(), w = box.Width(), s = m_s;
    if (h <= 0 || w <= 0 || 5 * s < h)
        return 0;
    // A block is measured on the page: a box reaching past an edge is no rest.
    const TPageGeometry& page = m_page.GetGeometry();
    if (box.left < 0 || box.top < 0 || box.right > page.width || box.bottom > page.height)
        return 0;
    const TStavePoint lines = LinesAt((box.left + box.right) / 2);
    const int m = (box.top + box.bottom) / 2;
    const int d = static_cast<int>(s * 0.5), e = (m_tFifth + 2) / 4;
    bool hangs = m - lines.y[1] < d && m - lines.y[1] > -e;
    bool sits = lines.y[2] - m < d && lines.y[2] - m > -e;
    for (;;) {
        int start = 0, end = 0;
        if (box.right >= page.width || box.Width() >= m_span || !ColumnRun(box.right, m, start, end)
            || end - start <= 0.85 * h)
            break;
        box.right = static_cast<std::int16_t>(box.right + 1);
    }
    const int w2 = box.Width();
    if (!hangs && !sits) {
        // On a ledger line: a line run along the top (hangs) or the bottom (sits).
        const int reach = static_cast<int>(0.2 * s);
        for (int i = -reach; i < 0.2 * s; ++i) {
            int start = 0, end = 0;
            if (RowRun(box.left, box.top - i, start, end) && end - start > w2 + s / 2)
                hangs = true;
            if (RowRun(box.left, box.bottom - 1 + i, start, end) && end - start > w2 + s / 2)
                sits = true;
        }
        if (hangs && sits)
            return 0;
    }
    // A block that neither hangs nor sits is no rest, whatever its fill: its ink is not counted.
    if (!hangs && !sits)
        return 0;
    const double fill = static_cast<double>(Ink(box)) / (static_cast<double>(w2) * h);
    const double hs = static_cast<double>(h) / s, ws = static_cast<double>(w2) / s;
    const double score = Mean({ TFuzzyWindow { 0.44, 0.91, 0.65 }.Score(hs),
        TFuzzyWindow { 0.923, 1.96, kBlockWidthCentre }.Score(ws), TFuzzyWindow { 0.89, 1.01, 1 }.Score(fill) });
    if (score <= kBlockAccept)
        return 0;
    // A block hangs from its line or sits on it with its other edge level; a slanted stroke crossing the line (the
    // flank of a slur, a beam) leaves an edge that climbs across the box, past the box where it was cut off.
    const int spread = FreeEdgeSpread(box, hangs);
    if (spread > 1 + static_cast<int>(kOneDegree * w2))
        return 0;
    return hangs ? kWhole : kHalf;
}

int CRestRecognizer::FreeEdgeSpread(const TShortRect& box, bool hangs) const
{
    const auto ink = [&](int x, int y) { return m_page.GetRunImage().RowInk(y, x, x + 1) > 0; };
    // Rows counted from the free edge inward (hangs: the bottom edge, rows going up).
    const int step = hangs ? -1 : 1, edge = hangs ? box.bottom - 1 : box.top, reach = m_s / 2;
    const int depth = box.Height() / 2;
    int low = 0, high = 0;
    bool any = false;
    for (int x = box.left + 1; x < box.right - 1; ++x) {
        int k = 0;  // how far inside the box the column's ink ends (negative: past the box)
        while (k < depth && !ink(x, edge + step * k))
            ++k;
        if (k == 0)
            while (k > -reach && ink(x, edge - step * (1 - k)))
                --k;
        low = any ? std::min(low, k) : k;
        high = any ? std::max(high, k) : k;
        any = true;
    }
    return high - low;
}

// Fitting -----------------------------------------------------------------------------------------------------------

void CRestRecognizer::TrimRows(TShortRect& box, int a, int b) const
{
    const TStavePoint lines = LinesAt((box.left + box.right) / 2);
    const auto near = [&](int y) { return IsNearLine(y, lines, kNearLine); };
    struct TRun {
        bool ink;
        int start, end;
    };
    const auto run = [&](int y) {
        TRun r {};
        r.ink = RowRun(a, y, r.start, r.end);
        return r;
    };
    const auto spans = [](const TRun& r, int p, int q) { return r.start <= p && r.end >= q; };
    const int left = box.left, right = box.right;
    // Bottom up.
    int c = box.bottom;
    while (c > box.top) {
        const TRun r = run(c);
        bool ok = false;
        if (spans(r, a, b)) {
            ok = !r.ink || near(c);
        } else {
            const TRun above = run(c - 1);
            if (!spans(above, left, right))
                break;
            ok = !above.ink || near(c);
        }
        if (!ok)
            break;
        --c;
    }
    // Top down.
    int i = box.top;
    while (i < c) {
        const TRun r = run(i);
        bool ok = false;
        if (spans(r, left, right)) {
            ok = !r.ink || near(i);
        } else {
            const TRun below = run(i + 1);
            if (!spans(below, a, b))
                break;
            ok = !below.ink || near(i);
        }
        if (!ok)
            break;
        ++i;
    }
    // Rows off the page are not kept: the bottom stops at the page's last row as the top stops at its first (row c
    // is the first row below a box that ends at the page's edge).
    const int height = m_page.GetGeometry().height;
    int bottom = std::min(c, height - 1);
    while (bottom + 1 < i + m_span && bottom + 1 < height && !spans(run(bottom + 1), a, b))
        ++bottom;
    int top = i;
    while (top - 1 > bottom - m_span && top - 1 >= 0 && !spans(run(top - 1), a, b))
        --top;
    box.top = static_cast<std::int16_t>(top);
    box.bottom = static_cast<std::int16_t>(std::max(bottom + 1, top + 1));
}

void CRestRecognizer::WidenToWhite(TShortRect& box, int y0, int y1) const
{
    if (y0 >= y1)
        return;
    const int width = m_page.GetGeometry().width;
    while (box.right < width && box.Width() < m_span && !ColumnWhite(box.right, y0, y1))
        box.right = static_cast<std::int16_t>(box.right + 1);
    const int limit = std::max(0, box.left - m_span);
    while (box.left > limit && !ColumnWhite(box.left, y0, y1))
        box.left = static_cast<std::int16_t>(box.left - 1);
}

void CRestRecognizer::FitBox(TShortRect& box) const
{
    TrimRows(box, box.left, box.right);
    const TStavePoint l = LinesAt((box.left + box.right) / 2);
    const int c = static_cast<int>(kNearLine * m_s);
    if (box.bottom <= l.y[0] - c || box.top >= l.y[4] + c) {
        WidenToWhite(box, box.top, box.bottom - 1);
    } else {
        if (box.top < l.y[0])
            WidenToWhite(box, box.top, l.y[0] - c);
        for (int i = 0; i < 4; ++i)
            WidenToWhite(box, std::max<int>(l.y[static_cast<std::size_t>(i)] + c, box.top),
                std::min<int>(box.bottom - 1, l.y[static_cast<std::size_t>(i) + 1] - c));
        if (box.bottom > l.y[4])
            WidenToWhite(box, l.y[4] + c, box.bottom - 1);
    }
    box.left = static_cast<std::int16_t>(box.left + 1);
}

void CRestRecognizer::TrimEmptyColumns(TShortRect& box) const
{
    const TStavePoint l = LinesAt((box.left + box.right) / 2);
    const int e = static_cast<int>(0.35 * m_s);
    const int top = box.top, bottom = box.bottom - 1;
    const auto empty = [&](int x, bool fromLeft) {
        if (box.bottom <= l.y[0] - e || box.top >= l.y[4] + e)
            return ColumnWhite(x, top, bottom);
        if (top < l.y[0] && !ColumnWhite(x, top, l.y[0] - e))
            return false;
        for (int i = 0; i < 4; ++i) {
            const int a = l.y[static_cast<std::size_t>(i)], b = l.y[static_cast<std::size_t>(i) + 1];
            if (b <= top || a >= bottom)
                continue;
            if (!ColumnWhite(x, std::max(a + e, top), std::min(b - e, bottom)))
                return false;
            if (fromLeft && a >= top && b <= bottom) {
                int s = 0, end = 0;
                if (ColumnRun(x, a, s, end) && end - s > 10)
                    return false;
            }
        }
        if (bottom > l.y[4] && !ColumnWhite(x, l.y[4] + e, bottom))
            return false;
        return true;
    };
    const auto trim = [&] {
        while (box.left < box.right && empty(box.left, true))
            box.left = static_cast<std::int16_t>(box.left + 1);
        while (box.right > box.left && empty(box.right, false))
            box.right = static_cast<std::int16_t>(box.right - 1);
    };
    trim();
    // A piece at a side cut off by an empty column and no wider than a dot (the augmentation dot right of a rest,
    // a speck of noise left of it) is left out.
    const int piece = static_cast<int>(0.7 * m_s);
    for (int x = box.right - 1; x > box.left && box.right - x <= piece; --x)
        if (empty(x, false)) {
            box.right = static_cast<std::int16_t>(x);
            break;
        }
    for (int x = box.left + 1; x < box.right && x - box.left <= piece; ++x)
        if (empty(x, true)) {
            box.left = static_cast<std::int16_t>(x);
            break;
        }
    trim();
}

// Quarter rest ------------------------------------------------------------------------------------------------------

bool CRestRecognizer::Vetoed(const TShortRect& box) const
{
    const int w = box.Width();
    if (w <= 0 || box.Height() <= 0)
        return true;
    std::vector<std::int16_t> p(static_cast<std::size_t>(w));
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectColumns(box, mn, mx, mean, p);
    const int c = m_s >= 20 ? static_cast<int>(0.75 * m_s) : m_s;
    const int d = static_cast<int>(0.3 * m_s);
    int rises = 0;
    bool fell = true;
    for (int i = 1; i < w; ++i) {
        const int step = p[static_cast<std::size_t>(i)] - p[static_cast<std::size_t>(i) - 1];
        if (std::abs(step) > c)
            return true;
        if (step > d && fell) {
            ++rises;
            fell = false;
        } else if (-step > d) {
            fell = true;
        }
    }
    return rises >= 2;
}

double CRestRecognizer::QuarterScore(TShortRect& q, bool refine) const
{
    const double s = m_s;
    const int right = q.right;
    if (refine) {
        // A line across the box at its top.
        const auto across = [&](int y) {
            int a = 0, b = 0;
            return RowRun(q.left, y, a, b) && a <= q.left && b > right;
        };
        while (q.top < q.bottom - 1 && (across(q.top) || across(q.top + 1) || across(q.top + 2)))
            q.top = static_cast<std::int16_t>(q.top + 1);
        if (Vetoed(q))
            return 0;
    }
    int h = q.Height();
    const int w = q.Width();
    if (h <= 0 || w <= 0)
        return 0;
    std::vector<std::int16_t> rows(static_cast<std::size_t>(h));
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectRows(q, mn, mx, mean, rows);
    if (refine) {
        const long empty = std::count(rows.begin(), rows.end(), std::int16_t { 0 });
        if (20 * empty > h)
            return 0;
        while (h > 1 && 2 * rows[static_cast<std::size_t>(h) - 1] >= w)
            --h;
        q.bottom = static_cast<std::int16_t>(q.top + h);
    }
    std::vector<std::int16_t> cols(static_cast<std::size_t>(w));
    m_page.GetRunImage().ProjectColumns(q, mn, mx, mean, cols);
    // Common features.
    const double heightRatio = h / (2.55 * s);
    const TCommonFeatures common = CommonFeatures(q);
    const double widthRatio = common.widthRatio, fullColumns = common.columns, fullRowsValue = common.rows;
    const int midX = (q.left + q.right) / 2;
    // Foot, waist and head.
    double footPos = 0, footCount = 0, waistPos = 0, waistCount = 0, headPos = 0, headCount = 0;
    bool shaped = h > static_cast<int>(1.5 * s);
    if (shaped) {
        int footRow = -1, best = -1;
        for (int y = h - 1; y >= static_cast<int>(1.5 * s); --y) {
            int a = 0, b = 0;
            RowRun(midX, q.top + y, a, b);
            if (b - a < 1.3 * s && rows[static_cast<std::size_t>(y)] > best) {
                best = rows[static_cast<std::size_t>(y)];
                footRow = y;
            }
        }
        if (footRow < 0) {
            shaped = false;
        } else {
            footPos = (h - footRow) / (2 * s);
            footCount = best / s;
            int waistRow = -1, least = 0x7fff;
            for (int y = std::max(0, footRow - m_s); y < footRow; ++y)
                if (rows[static_cast<std::size_t>(y)] < least) {
                    least = rows[static_cast<std::size_t>(y)];
                    waistRow = y - std::max(0, footRow - m_s);
                }
            waistPos = waistRow < 0 ? 0 : waistRow / (2 * s);
            waistCount = waistRow < 0 ? 0 : least / s;
            const int from = static_cast<int>(0.3 * s), to = footRow - m_s;
            int headRow = -1, headBest = -1;
            for (int y = from; y < to; ++y) {
                int a = 0, b = 0, x = q.left;
                // The first ink run from the left edge.
                if (!RowRun(x, q.top + y, a, b)) {
                    x = b;
                    if (x >= q.right || !RowRun(x, q.top + y, a, b))
                        continue;
                }
                if (b - a < 1.3 * s && rows[static_cast<std::size_t>(y)] > headBest) {
                    headBest = rows[static_cast<std::size_t>(y)];
                    headRow = y;
                }
            }
            headPos = headRow < 0 ? 0 : (to - headRow) / (2 * s);
            headCount = headRow < 0 ? 0 : headBest / s;
        }
    }
    int peakColumn = 0;
    for (int x = 0; x < w; ++x)
        if (cols[static_cast<std::size_t>(x)] >= cols[static_cast<std::size_t>(peakColumn)])
            peakColumn = x;
    const double peakPos = peakColumn / s, peakHeight = cols[static_cast<std::size_t>(peakColumn)] / (2 * s);
    // The stroke: the longest stretch of thin runs followed down the box without a break.
    int longest = 0;
    {
        const double A = std::max(0.05 * s, 1.0);
        int refStart = 0, refEnd = 0, prevStart = 0, prevEnd = 0, stretch = 0, stretchStart = -1;
        bool inside = false, have = false;
        const int middleRow = h / 2;
        for (int y = 0; y < h; ++y) {
            int a = 0, b = 0;
            const int x = have ? (prevStart + prevEnd) / 2 : q.left;
            bool ink = RowRun(x, q.top + y, a, b);
            if (!ink) {
                // The first ink run from the left edge.
                ink = RowRun(q.left, q.top + y, a, b);
                if (!ink) {
                    const int after = b;
                    ink = after < q.right && RowRun(after, q.top + y, a, b);
                }
            }
            if (!ink)
                continue;
            if (a < q.left || b > q.right) {
                if (!have)
                    continue;
                a = prevStart;
                b = prevEnd;
            }
            if (!have) {
                refStart = a;
                refEnd = b;
                have = true;
            }
            const bool brk = std::abs(a - refStart) > A && std::abs(b - refEnd) > A;
            if (brk) {
                if (inside && stretch > longest && (stretchStart >= middleRow || y - 1 >= middleRow))
                    longest = stretch;
                inside = false;
                refStart = a;
                refEnd = b;
            }
            if (!inside) {
                if (b - a <= 0.3 * s) {
                    // Followed from its own first run (see the head of the file).
                    inside = true;
                    stretch = 1;
                    stretchStart = y;
                    refStart = a;
                    refEnd = b;
                }
            } else if (!brk) {
                ++stretch;
            }
            prevStart = a;
            prevEnd = b;
        }
        if (inside && stretch > longest)
            longest = stretch;
    }
    const double stroke = longest / s;
    if (stroke > 1)
        return 0;
    std::vector<double> scores = {
        TFuzzyWindow { 0.79, 1.432, 1.16 }.Score(heightRatio),
        TFuzzyWindow { 0.526, 1.006, 0.91 }.Score(widthRatio),
        TFuzzyWindow { 0.923, 1.01, 0.999 }.Score(fullRowsValue),
        TFuzzyWindow { 0.69, 1.01, 0.98 }.Score(fullColumns),
        TFuzzyWindow { 0.133, 0.843, 0.429 }.Score(peakPos),
        TFuzzyWindow { 0.699, 1.725, 1.274 }.Score(peakHeight),
    };
    if (shaped) {
        scores.push_back(TFuzzyWindow { 0.022, 0.615, 0.374 }.Score(footPos));
        scores.push_back(TFuzzyWindow { 0.601, 1.288, 1.001 }.Score(footCount));
        scores.push_back(TFuzzyWindow { -0.01, 0.43, 0.24 }.Score(waistPos));
        scores.push_back(TFuzzyWindow { -0.01, 0.724, 0.271 }.Score(waistCount));
        scores.push_back(TFuzzyWindow { 0.01, 0.524, 0.313 }.Score(headPos));
        scores.push_back(TFuzzyWindow { 0.305, 1.14, 0.725 }.Score(headCount));
    } else {
        scores.insert(scores.end(), 6, 0.0);
    }
    scores.push_back(TFuzzyWindow { 0, 0, 0.2, true }.Score(stroke));
    return Mean(scores);
}

int CRestRecognizer::SparseRowsFromBottom(const TShortRect& box, std::vector<std::int16_t>& rows) const
{
    rows.assign(static_cast<std::size_t>(std::max(box.Height(), 0)), 0);
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectRows(box, mn, mx, mean, rows);
    const int w = box.Width();
    const auto sparse = [&](int i) { return rows[static_cast<std::size_t>(i)] <= 0.85 * w; };
    for (int i = static_cast<int>(rows.size()) - 1; i >= 2; --i)
        if (sparse(i) && sparse(i - 1) && sparse(i - 2))
            return i;
    return -1;
}

void CRestRecognizer::FinishFlag(TFlag& flag) const
{
    flag.height = static_cast<double>(flag.box.Height()) / m_s;
    flag.width = static_cast<double>(flag.box.Width()) / m_s;
    flag.fill = static_cast<double>(Ink(flag.box)) / (static_cast<double>(flag.box.Width()) * flag.box.Height());
}

CRestRecognizer::TCommonFeatures CRestRecognizer::CommonFeatures(const TShortRect& box) const
{
    TCommonFeatures common;
    const int h = box.Height(), w = box.Width();
    if (h <= 0 || w <= 0)
        return common;
    const TStavePoint lines = LinesAt((box.left + box.right) / 2);
    std::vector<std::int16_t> cols(static_cast<std::size_t>(w)), rows(static_cast<std::size_t>(h));
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectColumns(box, mn, mx, mean, cols);
    m_page.GetRunImage().ProjectRows(box, mn, mx, mean, rows);
    int fullCols = 0, fullRows = 0;
    for (int x = 0; x < w; ++x)
        fullCols += cols[static_cast<std::size_t>(x)] >= h ? 1 : 0;
    for (int y = 0; y < h; ++y)
        fullRows += rows[static_cast<std::size_t>(y)] >= w && !IsNearLine(box.top + y, lines, kNearLine) ? 1 : 0;
    common.widthRatio = w / static_cast<double>(m_s) * 0.8928571428571428;
    if (common.widthRatio > 1)
        common.widthRatio = 1 / common.widthRatio;
    common.columns = 1.0 - static_cast<double>(fullCols) / w;
    common.rows = 1.0 - static_cast<double>(fullRows) / h;
    return common;
}

// Eighth rest ---------------------------------------------------------------------------------------------------

CRestRecognizer::TStem CRestRecognizer::FindStem(const TShortRect& box) const
{
    TStem stem;
    const int s = m_s, h = box.Height();
    const int g = m_tFifth > 2 ? m_tFifth + 2 : 5;
    const int width = m_page.GetGeometry().width;
    // A line across the box (a staff line or a ledger line).
    const auto lineRow = [&](int y) {
        int a = 0, b = 0;
        return RowRun((box.left + box.right) / 2, y, a, b) && a < box.left && b > box.right && b - a > 2 * box.Width();
    };
    for (int d = 1; d <= g; ++d) {
        const int footRow = box.bottom - d;
        for (int x = box.left; x <= box.right && x < width;) {
            int fs = 0, fe = 0;
            const bool ink = RowRun(x, footRow, fs, fe);
            if (fe <= x)
                break;
            x = fe;
            if (!ink || fs <= box.left - 0.3 * s || fs > box.right)
                continue;
            // The walk up from three rows above the bottom.
            int prevStart = fs, prevEnd = fe, n = h - 2, rows = 0;
            long sum = 0;
            bool bridged = false;
            for (; n >= 1; --n) {
                int y = box.top + n - 1;
                int a = 0, b = 0;
                bool black = RowRun((prevStart + prevEnd) / 2, y, a, b);
                if (!black) {
                    if (bridged)
                        break;
                    bridged = true;
                    if (b < box.right) {
                        const int after = b;
                        black = RowRun(after, y, a, b);
                    } else if (n > 1) {
                        --n;
                        y = box.top + n - 1;
                        black = RowRun((prevStart + prevEnd) / 2, y, a, b);
                    }
                    if (!black)
                        break;
                }
                const int A = prevEnd - prevStart, W = b - a;
                int ws = 0, we = 0, bs = 0, be = 0;
                const bool passOver = b - box.right >= g
                    || (b <= box.right && !RowRun(b, y, ws, we) && we - b <= g && RowRun(we, y, bs, be)
                        && be - bs > 2 * g);
                if (passOver)
                    continue;
                const bool ends = A + g < W || (A > 1 && W >= 2 * A) || (A > 4 && 5 * W >= 8 * A)
                    || (rows > 5 && A * rows >= 2 * sum);
                if (ends)
                    break;
                prevStart = a;
                prevEnd = b;
                sum += W;
                ++rows;
            }
            const int stemWidth = rows > 0 ? static_cast<int>((sum + rows - 1) / rows) : 0;
            // A short stem (the walk stopped early, at a hole in the stem, say) is lengthened upwards over thin
            // rows (as wide as the stem or a pixel wider) and staff lines, up to the box's top; a row twice as
            // wide as the stem (the flag it joins) ends it.
            if (h - n < 0.8 * s && rows > 0) {
                int gaps = 0;
                for (int k = n - 1; k >= 0; --k) {
                    const int y = box.top + k;
                    const int count = m_page.GetRunImage().RowInk(y, fs, box.right);
                    if (count > 0 && count <= stemWidth + 1) {
                        n = k;
                        gaps = 0;
                    } else if (count >= box.right - fs && lineRow(y)) {
                        n = k;
                    } else if (count == 0 || (stemWidth > 5 && 2 * count <= stemWidth)) {
                        if (++gaps > 0.2 * s)
                            break;
                    } else if (count >= 2 * stemWidth) {
                        break;
                    }
                }
            }
            double u = static_cast<double>(h - n - 1) / s;
            if (u >= 1.5) {
                for (;;) {
                    if (lineRow(box.top + n))
                        ++n;
                    else if (lineRow(box.top + n + 1))
                        n += 2;
                    else
                        break;
                }
                u = static_cast<double>(h - n - 1) / s;
            }
            const double v = rows > 0 ? static_cast<double>(sum) / rows / s : 0.0;
            if (u > 0.4 && v < 0.5) {
                ShortRectSet(stem.box, fs, box.top + n, fs + stemWidth, box.bottom);
                stem.u = u;
                stem.v = v;
                return stem;
            }
        }
    }
    return stem;
}

CRestRecognizer::TFlag CRestRecognizer::MeasureEighthFlag(const TShortRect& box) const
{
    TFlag flag;
    const int w = box.Width();
    const int R = box.right - static_cast<int>(0.45 * w);
    const int H = static_cast<int>(0.7 * m_s);
    if (R <= box.left)
        return flag;
    const auto ink = [&](int y) { return m_page.GetRunImage().RowInk(y, box.left, R); };
    const TStavePoint lines = LinesAt((box.left + box.right) / 2);
    // A staff line crossing the band.
    const auto lineRow = [&](int y) { return ink(y) >= R - box.left && IsNearLine(y, lines, kNearLine); };
    // Calls `visit(a, b)` for each ink run of row y left of R, clipped to the band.
    const auto runs = [&](int y, const auto& visit) {
        for (int x = box.left; x < R;) {
            int a = 0, b = 0;
            const bool black = RowRun(x, y, a, b);
            if (b <= x)
                break;
            if (black)
                visit(std::max(a, int { box.left }), std::min(b, R));
            x = b;
        }
    };
    // The blob is grown from the widest run of the upper band, row by row over the runs touching (corners too) the
    // blob's columns in the row before, so that a speck of noise beside or above the ball (in the component's box
    // but not joined to the ball) is left out.
    int seedRow = -1, seedLeft = 0, seedRight = 0;
    for (int y = box.top; y < std::min<int>(box.top + H, box.bottom); ++y) {
        if (lineRow(y))
            continue;
        runs(y, [&](int a, int b) {
            if (b - a > seedRight - seedLeft) {
                seedRow = y;
                seedLeft = a;
                seedRight = b;
            }
        });
    }
    if (seedRow < 0)
        return flag;
    int left = seedLeft, right = seedRight, top = seedRow, bottom = seedRow + 1;
    // Up to the box's top and down to a row the blob does not reach, or to a staff line crossing the band.
    for (int step : { -1, 1 }) {
        int p = seedLeft, q = seedRight;
        for (int y = seedRow + step; y >= box.top && y < box.bottom && !lineRow(y); y += step) {
            int a = R, b = box.left;
            runs(y, [&](int runStart, int runEnd) {
                if (runStart <= q && runEnd >= p) {
                    a = std::min(a, runStart);
                    b = std::max(b, runEnd);
                }
            });
            if (b <= a)
                break;
            p = a;
            q = b;
            left = std::min(left, a);
            right = std::max(right, b);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    ShortRectSet(flag.box, left, top, right, bottom);
    if (flag.box.Height() > m_span / 2 || flag.box.Width() > m_span / 2)
        return flag;
    FinishFlag(flag);
    return flag;
}

double CRestRecognizer::EighthScore(TShortRect& f) const
{
    const double s = m_s;
    int h = f.Height();
    const int w = f.Width();
    if (h <= 3 || w <= 0)
        return 0;
    std::vector<std::int16_t> rows;
    const int group = SparseRowsFromBottom(f, rows);
    const auto count = [&](int i) { return int { rows[static_cast<std::size_t>(i)] }; };
    int mn = 0, mx = 0, mean = 0;
    if (group < 0)
        return 0;
    int bottom = group + 1;
    for (int i = group - 3, inked = 0; i >= 0 && inked < 4; --i) {
        if (count(i) == 0) {
            bottom = i;
            inked = 0;
        } else {
            ++inked;
        }
    }
    int top = 0;
    for (int i = 0; i < h / 5; ++i)
        if (count(i) < 0.2 * s)
            top = i;
    if (top >= bottom - 1)
        return 0;
    f.top = static_cast<std::int16_t>(f.top + top);
    f.bottom = static_cast<std::int16_t>(f.bottom - (h - bottom));
    h = f.Height();
    {
        TShortRect wide = f;
        wide.right
            = static_cast<std::int16_t>(std::min<int>(f.right + static_cast<int>(0.2 * w), m_page.GetGeometry().width));
        std::vector<std::int16_t> p(static_cast<std::size_t>(h));
        m_page.GetRunImage().ProjectRows(wide, mn, mx, mean, p);
        const long empty = std::count(p.begin(), p.end(), std::int16_t { 0 });
        if (empty > 0 && empty >= static_cast<long>(0.1 * h))
            return 0;
    }
    if (Vetoed(f))
        return 0;
    const TStem stem = FindStem(f);
    const TFlag flag = MeasureEighthFlag(f);
    // Gates.
    if (stem.box.top > flag.box.bottom + 0.5 * s || stem.box.Width() >= flag.box.Width()
        || flag.box.Height() >= stem.box.Height() || flag.box.right + 2 < stem.box.left)
        return 0;
    const TStavePoint lines = LinesAt((f.left + f.right) / 2);
    if (f.top >= lines.y[4]) {
        m_page.GetRunImage().ProjectRows(f, mn, mx, mean, rows);
        if (rows[0] > 0.9 * w || (h > 1 && rows[1] > 0.9 * w))
            return 0;
    }
    const TCommonFeatures common = CommonFeatures(f);
    return Mean({ TFuzzyWindow { 0.84, 1.31, 1.034 }.Score(h / (1.7 * s)),
        TFuzzyWindow { 0.57, 1.01, 0.926 }.Score(common.widthRatio),
        TFuzzyWindow { 0.93, 1.01, 1 }.Score(common.columns), TFuzzyWindow { 0.86, 1.01, 1 }.Score(common.rows),
        TFuzzyWindow { 0.19, 1.83, 0.664 }.Score(flag.height), TFuzzyWindow { 0.29, 0.93, 0.586 }.Score(flag.width),
        TFuzzyWindow { stem.v < kThinEighthStroke ? kThinEighthFillLow : kEighthFillLow, 1.01, 1 }.Score(flag.fill), TFuzzyWindow { 0.39, 1.51, 1 }.Score(stem.u),
        TFuzzyWindow { -0.01, 0.456, 0.242 }.Score(stem.v) });
}

CRestRecognizer::TFlag CRestRecognizer::MeasureFlagInBand(const TShortRect& box, int y0, int y1) const
{
    TFlag flag;
    y0 = std::max<int>(y0, box.top);
    y1 = std::min<int>(y1, box.bottom);
    const int w = box.Width();
    if (y1 <= y0 || w <= 0)
        return flag;
    TShortRect band;
    ShortRectSet(band, box.left, y0, box.right, y1);
    std::vector<std::int16_t> cols(static_cast<std::size_t>(w));
    int mn = 0, mx = 0, mean = 0;
    m_page.GetRunImage().ProjectColumns(band, mn, mx, mean, cols);
    int left = box.left;
    while (left < box.right && 2 * cols[static_cast<std::size_t>(left - box.left)] < band.Height())
        ++left;
    if (left >= box.right)
        return flag;
    // The right edge follows the runs at the left edge down the band while they keep their end (within 2
    // pixels), and then, for a blob a spacing wide, the run one column in at the first black row.
    int right = left;
    for (int y = y0; y < y1; ++y) {
        int a = 0, b = 0;
        if (!RowRun(left, y, a, b))
            continue;
        right = std::max(right, b);
        int a2 = 0, b2 = 0;
        if (y + 1 >= y1 || !RowRun(left, y + 1, a2, b2) || b2 > b + 2)
            break;
    }
    if (right - left >= m_s)
        for (int y = y0; y < y1; ++y) {
            int a = 0, b = 0;
            if (RowRun(left + 1, y, a, b)) {
                right = b;
                break;
            }
        }
    right = std::min<int>(right, box.right);
    if (right <= left)
        return flag;
    const TStavePoint lines = LinesAt((box.left + box.right) / 2);
    const auto inkAt = [&](int y) { return m_page.GetRunImage().RowInk(y, left, right); };
    // A staff line crossing the whole box.
    const auto lineRow = [&](int y) {
        int a = 0, b = 0;
        return RowRun((left + right) / 2, y, a, b) && a < box.left && b > box.right && IsNearLine(y, lines, kNearLine);
    };
    int top = y0;
    while (top < y1 && inkAt(top) == 0)
        ++top;
    if (top >= y1)
        return flag;
    int bottom = top;
    while (bottom < box.bottom && inkAt(bottom) > 0 && !lineRow(bottom))
        ++bottom;
    ShortRectSet(flag.box, left, top, right, bottom);
    if (flag.box.Height() > m_span || flag.box.Width() > m_span || flag.box.Height() <= 0)
        return flag;
    FinishFlag(flag);
    return flag;
}

CRestRecognizer::TFlagStack CRestRecognizer::MeasureFlagStack(const TShortRect& box) const
{
    TFlagStack stack;
    stack.box = box;
    TShortRect& f = stack.box;
    if (f.Height() <= 3 || f.Width() <= 0)
        return stack;
    std::vector<std::int16_t> rows;
    const int group = SparseRowsFromBottom(f, rows);
    if (group < 0)
        return stack;
    f.bottom = static_cast<std::int16_t>(f.top + group + 1);
    stack.stem = FindStem(f);
    stack.refused = false;
    return stack;
}

bool CRestRecognizer::MeasureFlagBands(TFlagStack& stack, int flags) const
{
    const double s = m_s;
    if (stack.refused || (!stack.found.empty() && stack.found.back().box.Height() <= 0))
        return false;
    for (int k = static_cast<int>(stack.found.size()); k < flags; ++k) {
        const int y0 = stack.box.top + k * m_s;
        const int y1 = y0 + static_cast<int>((k == 0 ? 0.7 : 0.6) * s);
        stack.found.push_back(MeasureFlagInBand(stack.box, y0, y1));
        if (stack.found.back().box.Height() <= 0)
            return false;
    }
    return true;
}

double CRestRecognizer::ScoreFlagStack(const TFlagStack& stack, int flags) const
{
    const double s = m_s;
    const TShortRect& f = stack.box;
    const int h = f.Height();
    const TStem& stem = stack.stem;
    const std::vector<TFlag>& found = stack.found;
    const TFlag& lowest = found[static_cast<std::size_t>(flags - 1)];
    if (flags == 2) {
        const int upper = found[0].box.Width(), lower = found[1].box.Width();
        if (2 * std::abs(upper - lower) >= std::max(upper, lower) || found[0].box.left < found[1].box.left
            || std::abs(stem.box.top - lowest.box.bottom) >= 0.5 * s || stem.box.Width() >= lowest.box.Width()
            || lowest.box.Height() > stem.box.Height())
            return 0;
    } else if (std::abs(stem.box.top - lowest.box.bottom) > 0.3 * s) {
        return 0;
    }
    const TCommonFeatures common = CommonFeatures(f);
    const double widthRatio = common.widthRatio, columnsValue = common.columns, rowsValue = common.rows;
    if (flags == 2)
        return Mean({ TFuzzyWindow { 0.83, 1.245, 1.098 }.Score(h / (2.55 * s)),
            TFuzzyWindow { 0.64, 1.01, 0.882 }.Score(widthRatio), TFuzzyWindow { 0.99, 1.01, 1 }.Score(columnsValue),
            TFuzzyWindow { 0.79, 1.01, 1 }.Score(rowsValue), TFuzzyWindow { 0.46, 0.851, 0.625 }.Score(found[0].height),
            TFuzzyWindow { 0.39, 0.81, 0.567 }.Score(found[0].width),
            TFuzzyWindow { 0.732, 1.01, 0.865 }.Score(found[0].fill),
            TFuzzyWindow { 0.39, 0.82, 0.631 }.Score(found[1].height),
            TFuzzyWindow { 0.39, 0.973, 0.599 }.Score(found[1].width),
            TFuzzyWindow { 0.69, 1.01, 0.836 }.Score(found[1].fill), TFuzzyWindow { 0.89, 1.91, 1.611 }.Score(stem.u),
            TFuzzyWindow { 0.08, 0.41, 0.21 }.Score(stem.v) });
    std::vector<double> scores = { TFuzzyWindow { 0.99, 1.31, 1.15 }.Score(h / (3.4 * s)),
        TFuzzyWindow { 0.49, 0.91, 0.882 }.Score(widthRatio), TFuzzyWindow { 0.99, 1.01, 1 }.Score(columnsValue),
        TFuzzyWindow { 0.99, 1.01, 1 }.Score(rowsValue) };
    for (int k = 0; k < 3; ++k) {
        const TFlag& flag = found[static_cast<std::size_t>(k)];
        scores.push_back(
            (k == 1 ? TFuzzyWindow { 0.34, 0.81, 0.625 } : TFuzzyWindow { 0.34, 0.76, 0.625 }).Score(flag.height));
        scores.push_back(TFuzzyWindow { 0.434, 0.81, 0.567 }.Score(flag.width));
        scores.push_back(TFuzzyWindow { 0.732, 1.01, 0.865 }.Score(flag.fill));
    }
    scores.push_back(TFuzzyWindow { 0.79, 1.31, 0.9 }.Score(stem.u));
    scores.push_back(TFuzzyWindow { 0.09, 0.41, 0.21 }.Score(stem.v));
    return Mean(scores);
}

double CRestRecognizer::MultiFlagScore(TShortRect& f, int flags) const
{
    TFlagStack stack = MeasureFlagStack(f);
    if (stack.refused)
        return 0;
    f = stack.box;
    return MeasureFlagBands(stack, flags) ? ScoreFlagStack(stack, flags) : 0;
}

// Classification ----------------------------------------------------------------------------------------------------

bool CRestRecognizer::PassesGates(const TShortRect& box) const
{
    const TStavePoint l = LinesAt((box.left + box.right) / 2);
    const int s = m_s, h = box.Height(), w = box.Width();
    if (box.bottom < l.y[0] - 4 * s || box.top > l.y[4] + 4 * s)
        return false;
    return h < m_span && w < m_span && h > s && 2 * w > s;
}

bool CRestRecognizer::Classify(TShortRect& rect, int stave, int& code, int& confidence)
{
    code = 0;
    confidence = 0;
    if (!SetStave(rect, stave))
        return false;
    TShortRect block = rect;
    if (const int c = BlockTest(block)) {
        code = c;
        rect = block;
        return true;
    }
    TShortRect box = rect;
    FitBox(box);
    FitBox(box);
    TrimEmptyColumns(box);
    box.right = static_cast<std::int16_t>(box.right + 1);
    if (!SetStave(box, stave) || ShortRectIsEmpty(box))
        return false;
    if (box != rect) {
        TShortRect fitted = box;
        if (const int c = BlockTest(fitted)) {
            code = c;
            rect = fitted;
            return true;
        }
    }
    if (!PassesGates(box))
        return false;
    const TStavePoint l = LinesAt((box.left + box.right) / 2);
    const int s = m_s;
    TShortRect eighth = box;
    const double eighthScore = EighthScore(eighth);
    // The sixteenth and the thirty-second measure the same box, stem and first two flags: measured once.
    TFlagStack stack = MeasureFlagStack(box);
    if (eighthScore >= kEighthAccept) {
        // A sixteenth rest's upper flag and stem alone pass as an eighth rest: where its second flag makes the
        // sixteenth's score the better one, it is a sixteenth.
        const double sixteenthScore = MeasureFlagBands(stack, 2) ? ScoreFlagStack(stack, 2) : 0;
        const bool sixteenth = sixteenthScore >= kSixteenthAccept && sixteenthScore > eighthScore;
        code = sixteenth ? kSixteenth : kEighth;
        confidence = static_cast<int>(100 * (sixteenth ? sixteenthScore : eighthScore));
        rect = sixteenth ? stack.box : eighth;
        return true;
    }
    for (const auto& [flags, kind, accept] : { std::tuple { 2, int { kSixteenth }, kSixteenthAccept },
             std::tuple { 3, int { kThirtySecond }, kThirtySecondAccept } }) {
        if (!MeasureFlagBands(stack, flags))
            break;
        const double flaggedScore = ScoreFlagStack(stack, flags);
        if (flaggedScore >= accept) {
            code = kind;
            confidence = static_cast<int>(100 * flaggedScore);
            rect = stack.box;
            return true;
        }
    }
    // Quarter rest.
    TShortRect q = box;
    double score = QuarterScore(q, true);
    if (score <= kQuarterAccept) {
        if (score < kQuarterRetry)
            return false;
        q = box;
        score = QuarterScore(q, false);
        if (score <= kQuarterAccept)
            return false;
    }
    if (q.bottom <= l.y[0] || q.top >= l.y[4]) {
        const int shrink = static_cast<int>(0.1 * s);
        TShortRect inner = q;
        inner.top = static_cast<std::int16_t>(inner.top + shrink);
        inner.bottom = static_cast<std::int16_t>(inner.bottom - shrink);
        if (inner.Height() > 0) {
            std::vector<std::int16_t> rows(static_cast<std::size_t>(inner.Height()));
            int mn = 0, mx = 0, mean = 0;
            m_page.GetRunImage().ProjectRows(inner, mn, mx, mean, rows);
            if (mn == 0)
                return false;
        }
    }
    code = kQuarter;
    confidence = static_cast<int>(100 * score);
    rect = q;
    return true;
}
