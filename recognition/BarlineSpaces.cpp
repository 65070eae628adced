// The lines that cross the space between two joined staves of a system (space barlines): found in the band
// between the staves, classified by how much of the band they cover and how regular their width is, and merged
// per system into the row of its first stave, in that stave's coordinates, for the check through every stave.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"

namespace {

// The count is clamped to 1..kStaveMaxPoints, so a stave with a count of zero yields points[0] and
// an oversized count cannot index past the array.
const TStavePoint& LastPoint(const TStaveRecord& stave)
{
    return stave.points[static_cast<std::size_t>(std::clamp(stave.pointCount, 1, kStaveMaxPoints) - 1)];
}

// Pixels of x per pixel of y along the top line, rounded; `level` when the line is level.
int InverseSlope(const TStaveRecord& stave, int level)
{
    // The sign gives the tilt: negative when the right end stands higher on the page. Over 2000
    // columns with dy = -10 the result is (5 + 2000) / -10 = -200, one row of rise per 200
    // columns.
    const int dy = LastPoint(stave).y[0] - stave.points[0].y[0];
    if (dy == 0)
        return level;
    return (std::abs(dy / 2) + stave.xEnd - stave.xStart) / dy;
}

}  // namespace

// Fills the row of stave s with the candidates between staves s - 1 and s, so s must be at least
// 1. The column projection of the band is cut into runs, which are taken left to right in three
// stages: left of the stave, at its start, and the rest.
void CRecogPage::FindSpaceBarlines(TStaveTable& table, int s)
{
    const int u = m_unit;
    const TStaveRecord& upper = table.records[static_cast<std::size_t>(s - 1)];
    TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
    const int sp = stave.lineDistance, left = stave.xStart;
    // ClassifySpaceCandidate finds its two staves through the table's current index, so this must
    // be set before the first call.
    table.current = s;
    const TShortRect staveBand = StaveBand(stave);
    const TStavePoint& upperLast = LastPoint(upper);
    const TStavePoint& last = LastPoint(stave);
    // The band reaches a unit into both staves and uses the outer end of each sloping line, so a
    // tilted stave does not cut it short.
    int top = std::max(0, std::min(upper.points[0].y[4], upperLast.y[4]) - u);
    int bottom = std::min<int>(m_geometry.height, std::max(stave.points[0].y[0], last.y[0]) + u);
    const int gap = std::min(stave.points[0].y[0], last.y[0]) - std::max(upper.points[0].y[4], upperLast.y[4]);
    if (m_dpi > 192 && gap > 2 * sp && bottom - top > 4 * sp) {
        // The second cut already sees the moved top, so it is the smaller one. With sp = 20, top =
        // 100 and bottom = 340, top moves by 160 / 4 to 140 and bottom by 120 / 4 to 310. The band
        // stays higher than 4 * sp.
        top += (bottom - 4 * sp - top) >> 2;
        bottom -= (bottom - 4 * sp - top) >> 2;
    }
    TShortRect band;
    ShortRectSet(band, staveBand.left, top, staveBand.right, bottom);
    if (ShortRectIsEmpty(band))
        return;
    m_bandProjection.resize(static_cast<std::size_t>(band.Width()));
    int mn = 0, mx = 0, mean = 0;
    m_runImage.ProjectColumns(band, mn, mx, mean, m_bandProjection);
    const int threshold = m_dpi > 192 ? sp / 2 : (sp / 2 + mean) / 2;
    TProjectionRunList& runs = m_runList;
    FindProjectionRuns(threshold, band, m_bandProjection, runs);

    TBarlineRow& row = m_spaceBarlines[static_cast<std::size_t>(s)];
    const auto full = [&](int i) { return i >= kBarlineRowSize - 1; };
    const auto classify = [&](int k, int i) {
        row[i].top = band.top;
        row[i].bottom = band.bottom;
        return ClassifySpaceCandidate(k, i, sp, row[i]);
    };
    // Entry 0 of a row is its header. Runs are word pairs (start, length) beginning at word 2,
    // hence the step of 2. A run left of the stave takes a slot even when rejected, with kind 0.
    int i = 1, k = 2;
    for (; k <= runs.Last() && 2 * runs.End(k) <= 2 * left - u && !full(i); k += 2, ++i) {
        const int code = classify(k, i);
        row[i].kind = static_cast<std::int16_t>(code == 2 || code == 4 ? 32 : 0);
    }
    if (k <= runs.Last() && runs.Start(k) <= left + u && !full(i)) {
        const int w = std::max(2 * u, 6);
        // A wide run at the stave start is narrowed to w columns around the start: with u = 4 and
        // left = 100, columns 96 to 103. The change goes into m_runList itself, which is where the
        // classifier reads the run.
        if (runs.Length(k) > w) {
            runs.words[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(left - (w + 1) / 2);
            runs.words[static_cast<std::size_t>(k) + 1] = static_cast<std::int16_t>(w);
        }
        const int code = classify(k, i);
        // The line at the stave start is kept whatever the classifier says; a rejection becomes
        // kind 1.
        row[i].kind = static_cast<std::int16_t>(code != 0 ? code : 1);
        ++i;
        k += 2;
    }
    for (; k <= runs.Last() && !full(i); k += 2) {
        if (runs.Length(k) >= sp)
            continue;
        const int code = classify(k, i);
        row[i].kind = static_cast<std::int16_t>(code);
        // A rejected candidate, or one too near the start, leaves i alone, so the next run
        // overwrites its slot and SetCount(i) cuts off a last one.
        if (code != 0 && row[i].left > left + u)
            ++i;
    }
    row.SetCount(i);
    // One entry alone (i == 2) marks neither stave. VerifySystemsBarlines decides by these marks
    // whether a system has lines in its spaces.
    if (i > 2) {
        table.records[static_cast<std::size_t>(s - 1)].systemWork2 |= kBarSpaceBelow;
        stave.systemWork2 |= kBarSpaceAbove;
    }
}

// Returns 0 for a rejected run and otherwise a code from 1 to 6 for its shape. The entry's place
// is written before the last tests, so after a 0 its coordinates may be filled in; the caller must
// go by the code. MergeSpaceBarlines asks just whether the kind is zero.
int CRecogPage::ClassifySpaceCandidate(int k, int i, int spacing, TBarlineRecord& entry)
{
    (void)i;
    TStaveTable& table = *m_staveTable;
    if (table.current < 1 || table.current >= table.count)
        return 0;
    const TStaveRecord& lower = table.records[static_cast<std::size_t>(table.current)];
    const TStaveRecord& upper = table.records[static_cast<std::size_t>(table.current - 1)];
    const TProjectionRunList& runs = m_runList;
    const int u = m_unit;
    const int x0 = runs.Start(k), runEnd = runs.End(k), length = runs.Length(k);
    const bool hasPrevious = k > 2, hasNext = k + 2 <= runs.Last();

    int left = 0, right = 0;
    CandidateColumns(k, spacing / 2, left, right);
    // The rows are taken at the run's own column and kept a unit clear of both staves, so stave
    // line ink does not add to the column heights.
    const int top = CStaveLines::RowsAt(upper, x0).y[4] + u, bottom = CStaveLines::RowsAt(lower, x0).y[0] - u;
    TShortRect window;
    ShortRectSet(window, left, top, right, bottom);
    if (ShortRectIsEmpty(window))
        return 0;

    // A run is isolated when no other run lies within the side strips of the connection test (2 units, at least 3
    // columns): the lines of a double barline would otherwise count as ink beside each other.
    const int apart = std::max(3, 2 * u + 1);
    const bool isolated =
        (!hasPrevious || x0 - runs.End(k - 2) >= apart) && (!hasNext || runs.Start(k + 2) - runEnd >= apart);
    if (isolated && TestStaveConnection(lower, window, (upper.lineDistance + lower.lineDistance) / 2) <= 0)
        return 0;
    // MeasureTallRect gets a copy, so the window measured below stays as it was.
    TShortRect tall = window;
    if (MeasureTallRect(tall))
        return 0;
    int m0 = 0, big = 0, mean = 0;
    const int n = ProjectColumnsClipped(window, m0, big, mean);
    if (n == 0)
        return 0;
    const std::vector<std::int16_t> p(Projection().begin(), Projection().begin() + n);
    entry.left = static_cast<std::int16_t>(x0);
    entry.top = window.top;
    entry.right = static_cast<std::int16_t>(runEnd);
    // The bottom is the top plus the ink of the fullest column, not the row where the line ends.
    entry.bottom = static_cast<std::int16_t>(window.top + big);

    const int H = window.Height();
    // The fullest column must cover a quarter of the window and hold at least twice the ink of the
    // emptiest, or no line stands out from its surroundings.
    if (big < H / 4 || 2 * m0 > big)
        return 0;
    // A mean above three quarters of the peak means a filled block rather than a line with white
    // beside it.
    if (mean > 2 * m0 && 4 * mean > 3 * big)
        return 0;
    if (m_dpi > 192 && big < H / 2 + H / 8)
        return 0;
    const int widthLimit = std::max(2 * u, 4);
    const int start = x0 - window.left;
    // Columns from the run start outwards (right first) while `pass` holds for them.
    const auto walk = [&](auto pass, auto count) {
        for (int c = start + 1; c < n && pass(p[static_cast<std::size_t>(c)]); ++c)
            count(p[static_cast<std::size_t>(c)]);
        // The start column belongs to this leftward walk, so no column is counted twice. Both
        // walks stop at the first column that fails.
        for (int c = start; c >= 0 && c < n && pass(p[static_cast<std::size_t>(c)]); --c)
            count(p[static_cast<std::size_t>(c)]);
    };
    // The line covers more than three quarters of the window, so its width at half height decides.
    // With u = 4, up to 8 columns give 2, 9 to 20 give 4, and more are rejected.
    if (H - big < H / 4) {
        int width = 0;
        walk([&](int v) { return 2 * v > big; }, [&](int) { ++width; });
        if (width <= widthLimit)
            return 2;
        return width > std::max(u, 3) + 2 * widthLimit ? 0 : 4;
    }
    const int l1 = big - 2 * u;
    if (l1 - 2 * u < 2 * u)
        return 0;
    // Widths at three heights: w at the lowest level, b halfway, a near the peak. With u = 4 and
    // big = 60 the levels are 8, 30 and 52. Since a <= b <= w, the three differences add up to 2 *
    // (w - a), so an edge that spreads by more than u columns gives 5.
    int a = 0, b = 0, w = 0;
    walk([&](int v) { return v > 2 * u; }, [&](int v) {
        a += v > l1 ? 1 : 0;
        b += v > (l1 + 2 * u) / 2 ? 1 : 0;
        ++w;
    });
    if (w - a > mean || std::abs(b - w) + std::abs(a - b) + std::abs(a - w) > 2 * u)
        return 5;
    if (a <= 2 * u)
        return b > 2 * u || w > 2 * u ? 6 : length > 4 * u ? 3 : 1;
    if (b <= 2 * u || w <= 2 * u || a > 4 * u || b > 4 * u || w > 4 * u)
        return 6;
    return length > 4 * u ? 3 : 2;
}

// Merges the rows of a system's later staves by position into the row of its first stave, whose
// old entries are not read. Flag 8 joins a stave to the one before it.
void CRecogPage::MergeSpaceBarlines(TStaveTable& table)
{
    const int u = m_unit;
    for (int b = 0; b + 1 < table.count;) {
        int e = b + 1;
        while (e < table.count && (table.records[static_cast<std::size_t>(e)].flags & 8) != 0)
            ++e;
        const int n = e - b;
        if (n < 2) {
            b = e;
            continue;
        }
        TStaveRecord& first = table.records[static_cast<std::size_t>(b)];
        first.mergeLeftOffset = first.mergeRightOffset = 0;
        first.drop = InverseSlope(first, 0);
        first.mergeMode = 2;
        int positiveL = 0, negativeL = 0, positiveR = 0, negativeR = 0, largestL = 0, largestR = 0;
        int previousL = 0, previousR = 0;
        for (int j = b + 1; j < e; ++j) {
            TStaveRecord& stave = table.records[static_cast<std::size_t>(j)];
            // The header's top serves as the read cursor of the row during the merge.
            m_spaceBarlines[static_cast<std::size_t>(j)].Header().top = 1;
            stave.mergeLeftOffset = stave.xStart - first.xStart;
            stave.mergeRightOffset = stave.xEnd - first.xEnd;
            const int changeL = stave.mergeLeftOffset - previousL, changeR = stave.mergeRightOffset - previousR;
            positiveL += changeL > 0 ? 1 : 0;
            negativeL += changeL < 0 ? 1 : 0;
            positiveR += changeR > 0 ? 1 : 0;
            negativeR += changeR < 0 ? 1 : 0;
            largestL = std::max(largestL, std::abs(changeL));
            largestR = std::max(largestR, std::abs(changeR));
            // A stave end that jumps by two units from one stave to the next makes the end offsets
            // unfit for placing lines, so mode 1 places them by the tilt of the staves instead.
            if (std::abs(changeL) >= 2 * u || std::abs(changeR) >= 2 * u)
                first.mergeMode = 1;
            previousL = stave.mergeLeftOffset;
            previousR = stave.mergeRightOffset;
            stave.drop = InverseSlope(stave, 32767);
        }
        const int q = std::max(1, e / 4);
        if ((positiveL > q && negativeL > q && largestL > 2 * u) || (positiveR > q && negativeR > q && largestR > 2 * u))
            first.mergeMode = 1;
        const int tolerance = u + (n >= 3 ? u / 2 : 0);
        const int referenceY = first.points[0].y[0] - u;
        const bool skew = first.mergeMode == 1;

        // The position of an entry of stave j in the first stave's coordinates, and the shift that takes it there.
        const auto offset = [](const TStaveRecord& stave, int x) { return MergeOffsetAt(stave, x); };
        const auto skewShift = [&](const TStaveRecord& stave, const TBarlineRecord& entry) {
            const int v = stave.drop;
            // A tilted page moves a vertical line sideways by one column per |v| rows. With v =
            // -200, an entry 1000 rows below the reference shifts by (100 + 1000) / -200 = -5.
            return v == 0 ? 0 : (std::abs(v / 2) + (entry.top - referenceY)) / v;
        };
        const auto normalised = [&](const TStaveRecord& stave, const TBarlineRecord& entry) {
            return skew ? entry.left + skewShift(stave, entry) : entry.left - offset(stave, entry.left);
        };
        TBarlineRow& merged = m_spaceBarlines[static_cast<std::size_t>(b)];
        int count = 0;
        bool haveLast = false;
        int lastX = 0;
        for (int round = 0; round < 2 * kBarlineRowSize * n; ++round) {
            int bestStave = -1, bestX = 0;
            for (int j = b + 1; j < e; ++j) {
                const TStaveRecord& stave = table.records[static_cast<std::size_t>(j)];
                TBarlineRow& row = m_spaceBarlines[static_cast<std::size_t>(j)];
                for (;;) {
                    const int cursor = row.Header().top;
                    if (cursor >= row.Count())
                        break;
                    const TBarlineRecord& entry = row[cursor];
                    // This drops the entries left of the stave, those of kind 32 among them.
                    if (entry.right < stave.xStart || entry.kind == 0) {
                        ++row.Header().top;
                        continue;
                    }
                    const int x = normalised(stave, entry);
                    // The same line seen in another space lies within the tolerance and is
                    // skipped. This also moves the cursor past the entry accepted in the last
                    // round, whose distance to lastX is 0; nothing else advances it.
                    if ((haveLast && std::abs(x - lastX) <= tolerance) || (bestStave >= 0 && std::abs(x - bestX) <= tolerance)) {
                        ++row.Header().top;
                        continue;
                    }
                    if (bestStave < 0 || x < bestX) {
                        bestStave = j;
                        bestX = x;
                    }
                    break;
                }
            }
            if (bestStave < 0 || count + 1 >= kBarlineRowSize - 1)
                break;
            const TStaveRecord& from = table.records[static_cast<std::size_t>(bestStave)];
            const TBarlineRow& source = m_spaceBarlines[static_cast<std::size_t>(bestStave)];
            TBarlineRecord entry = source[source.Header().top];
            const int shift = skew ? -skewShift(from, entry) : offset(from, entry.left);
            // The bottom must be moved before the top is overwritten, as it needs the old top to
            // keep the height.
            entry.bottom = static_cast<std::int16_t>(entry.bottom - (entry.top - referenceY));
            entry.top = static_cast<std::int16_t>(referenceY);
            // The entry is widened both ways rather than moved, so it covers the shifted place
            // too: 100..104 with a shift of -5 becomes 95..109.
            entry.left = static_cast<std::int16_t>(entry.left - std::abs(shift));
            entry.right = static_cast<std::int16_t>(entry.right + std::abs(shift));
            entry.kind = 4;
            // Widening brings neighbours closer together, so in a close pair one line is moved a
            // unit away from the other.
            if (count > 0 && merged[count].left + 8 * u > entry.left) {
                if (shift < 0) {
                    merged[count].left = static_cast<std::int16_t>(merged[count].left - u);
                    merged[count].right = static_cast<std::int16_t>(merged[count].right - u);
                } else if (shift > 0) {
                    entry.left = static_cast<std::int16_t>(entry.left + u);
                    entry.right = static_cast<std::int16_t>(entry.right + u);
                }
            }
            merged[++count] = entry;
            haveLast = true;
            lastX = bestX;
        }
        merged.Header().top = static_cast<std::int16_t>(count);
        if (count > 0)
            merged.SetCount(count + 1);
        b = e;
    }
}
