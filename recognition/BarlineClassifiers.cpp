// The classifiers of a candidate line inside a stave: the run of high column counts is measured in a window of its
// own, and its height, width and surroundings decide between no barline (0), a short line (1), a thin (2) and a
// thick (4) barline. A stave of a system and a stave alone differ in how far they look beyond the stave to tell a
// barline from a note stem: the lone stave asks for one long column run through the stave.
#include <algorithm>
#include <cstdlib>

#include "recognition/RecogPage.h"

namespace {

constexpr int kProjectionLimit = 2000;
// The columns over which a barline's height is counted where it crosses the stave.
constexpr int kBarlineStepSpan = 2;

// Widens [i, j) while the neighbouring columns reach `level`.
void ExtendAtLevel(std::span<const std::int16_t> values, int n, int level, int& i, int& j)
{
    while (i > 0 && values[static_cast<std::size_t>(i - 1)] >= level)
        --i;
    while (j < n && values[static_cast<std::size_t>(j)] >= level)
        ++j;
}

int CountAtLeast(std::span<const std::int16_t> values, int from, int to, int level)
{
    int count = 0;
    for (int c = from; c < to; ++c)
        count += values[static_cast<std::size_t>(c)] >= level ? 1 : 0;
    return count;
}

}  // namespace

int CRecogPage::MeasureStaveLine(const TShortRect& rect, int level, int maxCount, int meanCount, int& x, int& width,
                                 bool loose) const
{
    const int u = m_unit, n = rect.Width();
    const std::span<const std::int16_t> p = Projection();
    x = rect.left + n / 2;
    width = 0;
    int i = 0, j = 0;
    if (n <= 0 || !FindLineNearMiddleOf(p, n, level, n, i, j))
        return loose ? 0 : -1;
    // A low line with wide skirts: the width counted at the mean instead.
    if (maxCount < rect.Height() / 2 + 4 * u) {
        const int atTop = CountAtLeast(p, 0, n, maxCount - u / 2);
        const int atMean = CountAtLeast(p, 0, n, meanCount + u);
        if (atMean - atTop > u / 2) {
            x = rect.left + i;
            width = atMean;
            return 0;
        }
    }
    // The skirts of the line count as its width: at 192 dpi and below the level drops by a sixteenth twice.
    int lowered = level - level / 16;
    if (m_dpi <= 192)
        lowered -= lowered / 16;
    ExtendAtLevel(p, n, lowered, i, j);
    x = rect.left + i;
    width = j - i;
    if (width < 2 * u)
        return kBarThin;
    if (width >= 4 * u)
        return 0;
    const int tall = CountAtLeast(p, i, j, rect.Height() - 3 * u);
    return std::abs(tall - width) <= u && 2 * tall > 3 * u ? kBarThick : 0;
}

int CRecogPage::MeasureCandidateLine(const TShortRect& rect, int level, int maxCount, int& x, int& width) const
{
    const int u = m_unit, n = rect.Width();
    const std::span<const std::int16_t> p = Projection();
    int e = 0, i = 0;
    if (n <= 0 || !FindLineNearMiddleOf(p, n, maxCount - 2 * u, n / 4, e, i))
        return 0;
    int j = e, k = i;
    ExtendAtLevel(p, n, level, j, k);
    if (2 * ((k - j) - (i - e)) >= 3 * u)
        return 0;
    width = ((i - e) + (k - j)) / 2;
    x = rect.left + e;
    return width < 2 * u ? kBarThin : width < 4 * u ? kBarThick : 0;
}

bool CRecogPage::FindLineNearMiddleOf(std::span<const std::int16_t> p, int n, int level, int reach, int& i, int& j)
{
    const int middle = n / 2;
    for (int d = 0; d <= reach; ++d)
        for (const int c : {middle + d, middle - d})
            if (c >= 0 && c < n && p[static_cast<std::size_t>(c)] >= level) {
                i = c;
                j = c + 1;
                ExtendAtLevel(p, n, level, i, j);
                return true;
            }
    return false;
}

void CRecogPage::CandidateColumns(int k, int half, int& left, int& right) const
{
    const TProjectionRunList& runs = m_runList;
    const int W = m_geometry.width;
    left = std::max(0, runs.Start(k) - half);
    right = std::min(W, runs.End(k) + half);
    if (k > 2)
        left = std::max(left, runs.End(k - 2));
    if (k + 2 <= runs.Last())
        right = std::min(right, runs.Start(k + 2));
    if (left >= right) {
        const int h = std::max(1, m_unit / 2);
        const int oldLeft = left;
        left = std::max(0, right - h);
        right = std::min(W, oldLeft + h);
    }
}

int CRecogPage::MergeOffsetAt(const TStaveRecord& stave, int x)
{
    const int width = stave.xEnd - stave.xStart;
    if (width == 0)
        return 0;
    return static_cast<int>((static_cast<long>(stave.mergeLeftOffset) * std::max(0, stave.xEnd - x) +
                             static_cast<long>(stave.mergeRightOffset) * std::max(0, x - stave.xStart)) /
                            width);
}

int CRecogPage::ClassifySystemStaveCandidate(int k, int i, int a, TBarlineRecord& entry)
{
    return ClassifyStaveCandidate(k, i, a, entry, false);
}

int CRecogPage::ClassifySingleStaveCandidate(int k, int i, int a, TBarlineRecord& entry)
{
    return ClassifyStaveCandidate(k, i, a, entry, true);
}

CRecogPage::TColumnStrip CRecogPage::StripColumns(int left, int top, int right, int bottom, int span)
{
    TShortRect rect;
    ShortRectSet(rect, left, top, right, bottom);
    TColumnStrip strip;
    strip.count = span > 1 ? ProjectColumnsSpreadClipped(rect, span, strip.min, strip.max, strip.mean)
                           : ProjectColumnsClipped(rect, strip.min, strip.max, strip.mean);
    return strip;
}

bool CRecogPage::HasEmptyRow(int left, int top, int right, int bottom)
{
    TShortRect rect;
    ShortRectSet(rect, left, top, right, bottom);
    int mn = 0, mx = 0, mean = 0;
    // A band off the page counts as empty.
    return ProjectRowsClipped(rect, mn, mx, mean) == 0 || mn == 0;
}

int CRecogPage::CountInkGapRows(int left, int top, int right, int bottom)
{
    TShortRect rect;
    ShortRectSet(rect, left, top, right, bottom);
    int mn = 0, mx = 0, mean = 0;
    if (ProjectRowsClipped(rect, mn, mx, mean) == 0)
        return 0;
    return CountEmptyRows(rect, m_projection);
}

int CRecogPage::ClassifyStaveCandidate(int k, int i, int a, TBarlineRecord& entry, bool single)
{
    TStaveTable& table = *m_staveTable;
    const TStaveRecord* record = table.CurrentRecord();
    if (!record)
        return 0;
    const TStaveRecord& stave = *record;
    const TProjectionRunList& runs = m_runList;
    const TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(table.current)];
    const int u = m_unit, H = m_geometry.height;
    const int ink = stave.columnInk, sp = stave.lineDistance, xStart = stave.xStart;
    const int x0 = runs.Start(k), runEnd = runs.End(k);
    const auto setKind = [&](int kind) {
        entry.kind = static_cast<std::int16_t>(kind);
        return kind;
    };

    TStavePoint point;
    point.x = x0;
    m_staveLines.GetAt(point);
    const int y1 = point.y[0], y5 = point.y[4];

    // The search window.
    int left = 0, right = 0;
    CandidateColumns(k, a / 2, left, right);
    const int top = std::max(0, y1 - u), bottom = std::min(H, y5 + u);

    // A line that crosses exactly the stave. Its height is the rows it covers over two neighbouring columns: a
    // thin line on a page turned back steps from one column into the next.
    if (x0 > xStart + 4 * a) {
        const TColumnStrip inner = StripColumns(x0 - a / 2, y1, runEnd + a / 2, y5, kBarlineStepSpan);
        TShortRect outer;
        ShortRectSet(outer, x0 - a / 2, y1 - a, runEnd + a / 2, y5 + a);
        int mn2 = 0, m2 = 0, mean2 = 0;
        ProjectColumnsSpreadClipped(outer, kBarlineStepSpan, mn2, m2, mean2);
        const int hs = (y5 + u) - (y1 - u);
        // It reaches from the top edge of the top line to the bottom edge of the bottom line (the five lines make
        // the ink of a column), give or take the window's margins; thin lines leave it short of the margins, and
        // their rows, where they step, are known to a row.
        const int edges = y5 - y1 + std::max(1, ink / 5);
        const bool stave = 2 * std::abs(m2 - hs) <= 3 * u || (m2 >= edges - 1 && m2 < hs);
        if (stave && std::abs(inner.max - (hs - 2 * u)) <= u) {
            const int level = single ? ink + ink / 4 : std::max(ink + ink / 4, mean2);
            int x = 0, width = 0;
            const int code = MeasureCandidateLine(outer, level, m2, x, width);
            if (code != 0) {
                entry.left = static_cast<std::int16_t>(x);
                entry.top = static_cast<std::int16_t>(top);
                entry.right = static_cast<std::int16_t>(x + width);
                entry.bottom = static_cast<std::int16_t>(bottom);
                if (i > 1 && std::abs(x - row[i - 1].left) <= u)
                    return 0;
                if (HeadAtLineEnd(x, x + width, y1, y5))
                    return setKind(0);
                return setKind(code);
            }
        }
    }

    // The general test on the search window.
    if (right - left >= kProjectionLimit)
        return setKind(0);
    TShortRect window;
    ShortRectSet(window, left, top, right, bottom);
    int mn = 0, big = 0, mean = 0;
    if (ProjectColumnsClipped(window, mn, big, mean) == 0)
        return setKind(0);
    int level = 2 * ink - ink / 4;
    if (sp < ink)
        level += u / 2;
    if (m_dpi > 192 && level < 2 * sp)
        level = 2 * sp;
    int x = 0, width = 0;
    int kind = MeasureStaveLine(window, level, big, mean, x, width, single);
    if (kind < 0)
        return setKind(0);
    entry.left = static_cast<std::int16_t>(x);
    entry.right = static_cast<std::int16_t>(x + width);
    entry.top = static_cast<std::int16_t>(top);
    entry.bottom = static_cast<std::int16_t>(top + big);
    const int x2 = x + width;
    const bool nearStart = x - 2 * u < xStart;
    if (single) {
        if (nearStart && width >= 4 * u) {
            kind = kBarThick;
        } else {
            TShortRect column;
            ShortRectSet(column, x - u, y1 - u, x2 + u, y5 + u + 1);
            TRunPoint first, last;
            if (kind == 0 || m_runImage.FindLongestColumnRun(column, sp / 2, first, last) == 0 ||
                last.position - first.position < 4 * sp - sp / 2)
                return setKind(0);
        }
    } else if (x - 4 * u < xStart) {
        kind = width < std::max(ink / 2, 2 * u) ? kBarThin : kBarThick;
    } else if (kind == 0) {
        return setKind(0);
    }
    if (nearStart)
        return setKind(big >= ink + 2 * sp ? kind : kBarShort);
    if (2 * big < 3 * sp + 2 * ink)
        return setKind(kind == kBarThin ? kBarShort : 0);
    const int height = window.Height();
    if (big < height / 2 - height / 8)
        return setKind(0);
    if (2 * (x - xStart) > sp && x - xStart < 2 * sp)
        return setKind(0);

    // The line must stop above and below the stave.
    const int rightWiden = u <= 3 ? 2 : u / 2;
    if (!HasEmptyRow(x - u, y1 - 8 * u, x2 + rightWiden, y1 + u) ||
        !HasEmptyRow(x - u, y5 - u, x2 + rightWiden, y5 + 8 * u))
        return setKind(0);
    // A barline crosses the stave without a gap. The stems of a key's flats or naturals standing one above the
    // other make a run of tall columns too, but leave rows between their ends without ink.
    if ((kind & (kBarThin | kBarThick)) != 0 && CountInkGapRows(x - u / 2, y1, x2 + u / 2, y5) > sp / 4)
        return setKind(0);
    if (HeadAtLineEnd(x, x2, y1, y5))
        return setKind(0);
    if (m_dpi <= 192)
        return setKind(kind);
    return setKind(CheckLineSurroundings(k, x, x2, y1, y5, kind, single));
}

bool CRecogPage::HeadAtLineEnd(int x, int x2, int y1, int y5)
{
    const TStaveRecord& stave = *m_staveTable->CurrentRecord();
    const int u = m_unit, sp = stave.lineDistance;
    if (sp <= 0)
        return false;
    // Over rows of a line spacing around the end, a head's columns hold most of a spacing of ink; the staff lines
    // there add at most two lines' thickness.
    const int level = sp / 2 + 2 * std::max(1, stave.columnInk / 5);
    const int reach = sp + sp / 2;
    const auto blob = [&](int yEnd, bool right) {
        TShortRect rect;
        ShortRectSet(rect, right ? x2 : x - reach, yEnd - sp / 2 - u / 2, right ? x2 + reach : x,
                     yEnd + sp / 2 + u / 2);
        int mn = 0, mx = 0, mean = 0;
        const int n = ProjectColumnsClipped(rect, mn, mx, mean);
        if (n <= 0 || mx < level)
            return false;
        const std::span<const std::int16_t> p = Projection();
        // The columns from the line outwards: the blob must touch the line (within a unit) and be half a spacing
        // wide at the level.
        int run = 0, start = -1;
        for (int d = 0; d < n; ++d) {
            const int c = right ? d : n - 1 - d;
            if (p[static_cast<std::size_t>(c)] >= level) {
                if (start < 0)
                    start = d;
                ++run;
            } else if (start >= 0) {
                break;
            }
        }
        return start >= 0 && start <= u && 2 * run >= sp;
    };
    return blob(y1, true) || blob(y5, false);
}

int CRecogPage::CheckLineSurroundings(int k, int x, int x2, int y1, int y5, int kind, bool single)
{
    const TStaveRecord& stave = *m_staveTable->CurrentRecord();
    const TProjectionRunList& runs = m_runList;
    const int u = m_unit, sp = stave.lineDistance, ink = stave.columnInk, xEnd = stave.xEnd;
    const int mid = (y1 + y5) / 2, x0 = runs.Start(k), runEnd = runs.End(k);
    const int closeGap = (u + 1) / 2 + u;
    const bool previousClose = !single && k > 2 && x0 - runs.End(k - 2) < closeGap;
    const bool nextClose = !single && k + 2 <= runs.Last() && runs.Start(k + 2) - runEnd < closeGap;

    // Gaps beyond the stave over the line's own columns.
    for (const auto& [from, to] : {std::pair{y1 - u - sp, y1}, std::pair{y5, y5 + u + sp}}) {
        const TColumnStrip band = StripColumns(x, from, x2, to);
        if (band.count > 0 && (to - std::max(0, from)) - band.max <= u)
            return 0;
    }
    // The emptiest columns beside the line.
    const int rowsTop = y1 - (u + 1) / 2, rowsBottom = y5 + (u + 1) / 2;
    const TColumnStrip leftSide = StripColumns(x - 2 * u, rowsTop, x, rowsBottom);
    const TColumnStrip rightSide = StripColumns(x2, rowsTop, x2 + 2 * u, rowsBottom);
    const int L = leftSide.min, R = rightSide.min;
    if (single) {
        if (2 * std::max(L, R) > 3 * ink)
            return 0;
    } else {
        const int closeLimit = std::max(sp, ink), farLimit = std::max((4 * sp + 3) / 5, (6 * ink + 3) / 5);
        if (L > (previousClose ? closeLimit : farLimit) || R > (nextClose ? closeLimit : farLimit))
            return 0;
    }
    // Ink on one side only (a stem with heads, a symbol against the line).
    if (previousClose && R - L > 0 && R - L < sp && R - L >= u)
        return 0;
    if (!previousClose && nextClose && L - R > 0 && L - R < sp && L - R >= u)
        return 0;
    if (!previousClose && !nextClose) {
        int t = ink > 0 && ink <= (sp + 1) / 2 ? (ink + 3) / 5 : 2 * u;
        t = std::max(t, u + u / 2);
        const int d = std::abs(L - R);
        const bool atEnd = std::abs(x0 - xEnd) <= u || std::abs(runEnd - xEnd) <= u;
        if (d >= t && !atEnd)
            return 0;
        if (d >= u) {
            if (std::abs(x2 - xEnd) <= 2 * u) {
                const TColumnStrip own = StripColumns(x - u / 2, y1, x2 + u / 2, y5);
                return 2 * own.max > 3 * ink + 2 * sp ? kind : 0;
            }
            if (2 * d > 3 * u) {
                if (std::max(L, R) > ink - d / 4 - u)
                    return 0;
            } else if (2 * std::max(leftSide.max, rightSide.max) < y5 - y1) {
                kind = kBarShort;
            }
        }
    }
    // Both halves: the one-unit strips beside the line agree, or the line stops clear of the stave there.
    {
        const TColumnStrip lu = StripColumns(x - u, y1 - sp, x, mid + sp / 2);
        const TColumnStrip ru = StripColumns(x2, y1 - sp, x2 + u, mid + sp / 2);
        if (2 * std::abs(lu.min - ru.min) > ink && !HasEmptyRow(x - u, y1 - sp / 2, x2 + u, y1 + u))
            return 0;
        const int lowFrom = single ? mid + sp / 2 : mid - sp / 2;
        const TColumnStrip ll = StripColumns(x - u, lowFrom, x, y5 + sp);
        const TColumnStrip rl = StripColumns(x2, lowFrom, x2 + u, y5 + sp);
        if (single) {
            if (std::abs(ll.min - rl.min) > u)
                return 0;
        } else if (2 * std::abs(ll.min - rl.min) > ink && !HasEmptyRow(x - u, y5 - u, x2 + u, y5 + sp / 2)) {
            return 0;
        }
    }
    // The line stands out of the staff lines over each half of the stave.
    TColumnStrip lastRight{};
    const bool lastAtEnd = k == runs.Last() && std::abs(runEnd - xEnd) <= u;
    if (single || !lastAtEnd) {
        const TColumnStrip lu = StripColumns(x - u, y1, x, mid);
        const TColumnStrip ru = StripColumns(x2, y1, x2 + u, mid);
        const TColumnStrip own = StripColumns(x, y1, x2, mid);
        if (std::abs(lu.min - ru.min) > u || own.max - std::max(lu.min, ru.min) < 2 * u)
            return 0;
        const TColumnStrip ll = StripColumns(x - u, mid, x, y5);
        const TColumnStrip rl = StripColumns(x2, mid, x2 + u, y5);
        const TColumnStrip ownLow = StripColumns(x, mid, x2, y5);
        lastRight = rl;
        const bool clear = 2 * std::abs(ll.min - rl.min) <= ink && 2 * (ownLow.max - std::max(ll.min, rl.min)) > ink;
        if (!clear) {
            if (single)
                return 0;
            const TColumnStrip lq = StripColumns(x - u, (mid + y5) / 2, x, y5);
            const TColumnStrip rq = StripColumns(x2, (mid + y5) / 2, x2 + u, y5);
            lastRight = rq;
            if (2 * std::abs(lq.min - rq.min) > ink)
                return 0;
        }
    }
    // The ends of the line: it fills the outer quarters of the stave, or the staff lines show beside it.
    const int q = (y5 - y1) / 4;
    int total = 0;
    for (const auto& [from, to] : {std::pair{y5 - q, y5}, std::pair{y1, y1 + q}}) {
        const TColumnStrip band = StripColumns(x - u / 2, from, x2 + u / 2, to);
        int value = 0;
        if ((to - from) - band.max > 2 * u) {
            value = to - from;
        } else {
            value = lastRight.max - lastRight.min;
            if (value < u)
                return 0;
        }
        total += value;
    }
    return total >= u ? kind : 0;
}
