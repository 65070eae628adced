// The stored staves' ends and line rows re-measured on projections of the stave band: line rows at the control
// points, the left end past a tall object in front of the stave, the right end at a closing stroke, and solid
// blocks at the right end.
//
// Choices where the rules are silent:
// - "The end of the lines" of FindStaveRightEnd is the last ink column left of the blank gap.
// - The next line of RefineLineRows is expected one line distance below the row this line has after the step.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

}  // namespace

void CRecogPage::RefineStaveEnds()
{
    TStaveTable& table = *m_staveTable;
    const int u = m_unit, s = m_sixth;
    int mn = 0, mx = 0, mean = 0;
    for (int i = 0; i < table.count; ++i) {
        TStaveRecord& stave = table.records[At(i)];
        const int interline = stave.lineDistance;
        const int n = stave.pointCount;
        if (n < 2)
            continue;
        TStavePoint& first = stave.points[0];
        TShortRect window;
        ShortRectSet(window, first.x, first.y[0] - 4 * u, first.x + 2 * s, first.y[4] + 4 * u);
        if (ProjectRowsClipped(window, mn, mx, mean) > 0)
            RefineLineRows(window, mx, interline, first);
        ShortRectSet(window, first.x - 8 * u, first.y[0] - 4 * u, first.x + 2 * s, first.y[4] + 4 * u);
        if (ProjectColumnsClipped(window, mn, mx, mean) > 0)
            FindStaveLeftEnd(stave, window, mx);
        for (int p = 1; p + 1 < n; ++p) {
            TStavePoint& point = stave.points[At(p)];
            ShortRectSet(window, point.x - s, point.y[0] - 4 * u, point.x + s, point.y[4] + 4 * u);
            if (ProjectRowsClipped(window, mn, mx, mean) > 0 && mx > window.Width() / 2)
                RefineLineRows(window, mx, interline, point);
        }
        TStavePoint& last = stave.points[At(n - 1)];
        ShortRectSet(window, last.x - 2 * s, last.y[0] - 4 * u, last.x, last.y[4] + 4 * u);
        if (ProjectRowsClipped(window, mn, mx, mean) > 0)
            RefineLineRows(window, mx, interline, last);
        const int r = u > 2 ? (u + 1) / 2 : 2;
        ShortRectSet(window, last.x - 2 * s, last.y[0] - r, last.x + 8 * u, last.y[4] + r);
        if (ProjectColumnsClipped(window, mn, mx, mean) > 0)
            FindStaveRightEnd(stave, window, mx);
    }
    bool block = false;
    for (int i = 0; i < table.count; ++i)
        block = CheckStaveRightEnd(table.records[At(i)], 0) || block;
    if (block)
        for (int i = 0; i < table.count; ++i)
            if (table.records[At(i)].rightRegion == 0)
                CheckStaveRightEnd(table.records[At(i)], 2 * s);
}

void CRecogPage::RefineLineRows(const TShortRect& window, int largest, int interline, TStavePoint& point)
{
    const int u = m_unit;
    const int c = largest - 4 * u;
    const std::vector<std::int16_t> projection(Projection().begin(), Projection().end());
    const int size = static_cast<int>(projection.size());
    const auto value = [&](int row) {
        const int i = row - window.top;
        return i >= 0 && i < size ? projection[At(i)] : -1;
    };
    int expected = point.y[0];
    for (std::size_t line = 0; line < 5; ++line) {
        if (line > 0)
            expected = point.y[line - 1] + interline;
        int found = -1;
        for (int offset = 0; offset <= interline / 2 - 1 && found < 0; ++offset) {
            if (value(expected - offset) > c)
                found = expected - offset;
            else if (offset > 0 && value(expected + offset) > c)
                found = expected + offset;
        }
        if (found < 0)
            continue;
        int first = found, last = found;
        while (value(first - 1) >= c)
            --first;
        while (value(last + 1) >= c)
            ++last;
        if (last - first + 1 < 2 * u)
            point.y[line] = (first + last) / 2;
    }
}

bool CRecogPage::FindStaveLeftEnd(TStaveRecord& stave, const TShortRect& window, int largest)
{
    const int u = m_unit;
    const int b = largest - (u + 1) / 2;
    const std::span<const std::int16_t> p = Projection();
    const int n = std::min<int>(window.Width(), static_cast<int>(p.size()));
    int i = 0;
    while (i < n && p[At(i)] < b)
        ++i;
    if (i >= n)
        return false;
    // The tall run, across dips of one or two columns.
    while (i < n) {
        if (p[At(i)] >= b) {
            ++i;
            continue;
        }
        if ((i + 1 < n && p[At(i + 1)] >= b) || (i + 2 < n && p[At(i + 2)] >= b)) {
            ++i;
            continue;
        }
        break;
    }
    while (i < n && p[At(i)] != 0)
        ++i;
    if (i >= n)
        return false;
    while (i < n && p[At(i)] == 0)
        ++i;
    if (i >= n - 1)
        return false;
    stave.xStart = window.left + i;
    stave.points[0].x = stave.xStart;
    return true;
}

bool CRecogPage::FindStaveRightEnd(TStaveRecord& stave, const TShortRect& window, int largest)
{
    const int u = m_unit, interline = stave.lineDistance;
    const int f = largest + (u + 2) / 4 - u;
    const std::span<const std::int16_t> p = Projection();
    const int n = std::min<int>(window.Width(), static_cast<int>(p.size()));
    if (n <= 0 || stave.pointCount < 1)
        return false;
    TStavePoint& last = stave.points[At(stave.pointCount - 1)];
    int i = n - 1;
    while (i >= 0 && p[At(i)] < f)
        --i;
    if (i < 0)
        return false;
    const int strokeRight = i;
    // The stroke, leftwards across dips of up to three columns.
    while (i >= 0) {
        if (p[At(i)] >= f) {
            --i;
            continue;
        }
        bool dip = false;
        for (int k = 1; k <= 3 && i - k >= 0; ++k)
            dip = dip || p[At(i - k)] >= f;
        if (!dip)
            break;
        --i;
    }
    int j = i;
    while (j >= 0 && p[At(j)] != 0)
        --j;
    if (j >= 0 && j != i) {
        // Across the blank gap: the lines must come back.
        const int thin = std::max((u + 1) / 2, 1);
        int ink = 0, linesEnd = -1;
        for (int k = j; k >= 0; --k) {
            if (p[At(k)] > thin) {
                if (linesEnd < 0)
                    linesEnd = k;
                ink += p[At(k)];
            }
            if (ink > 2 * u) {
                stave.xEnd = window.left + linesEnd;
                last.x = stave.xEnd;
                return true;
            }
        }
        return false;
    }
    if (j < 0 || j == i) {
        // The stroke is joined to the lines.
        int end = strokeRight;
        const int low = std::max((interline + 2) / 4, u);
        for (int k = 0; k + 1 < n; ++k)
            if (p[At(k)] <= low && p[At(k + 1)] <= low) {
                if (k > end)
                    end = k;
                break;
            }
        stave.xEnd = window.left + end;
        last.x = stave.xEnd;
        return true;
    }
    return false;
}

bool CRecogPage::CheckStaveRightEnd(TStaveRecord& stave, int margin)
{
    const int u = m_unit, s = m_sixth, w = m_geometry.width, interline = stave.lineDistance;
    if (stave.pointCount < 1 || interline <= 0)
        return false;
    TStavePoint& last = stave.points[At(stave.pointCount - 1)];
    int mn = 0, mx = 0, mean = 0;
    TShortRect window;
    ShortRectSet(window, last.x - 4 * s, last.y[0] - 2 * interline, last.x, last.y[4] + 2 * interline);
    if (ProjectRowsClipped(window, mn, mx, mean) == 0)
        return false;
    for (int widen = 0; widen < 2 && window.Width() - mean < (interline + 1) / 2; ++widen) {
        window.left = static_cast<std::int16_t>(std::max(0, window.left - 4 * s));
        ProjectRowsClipped(window, mn, mx, mean);
    }
    TShortRect columns = window;
    columns.right = static_cast<std::int16_t>(std::min(w, last.x + margin));
    stave.rightRegion = 0;
    stave.rightLineEnd = 0;
    const int n = ProjectColumnsClipped(columns, mn, mx, mean);
    if (n == 0)
        return false;
    const std::span<const std::int16_t> p = Projection();
    const int bandHeight = columns.Height();
    const int needed = std::min((u + 1) / 2, 3);
    int i = n - 1, notFull = 0;
    for (; i >= 0; --i)
        if (p[At(i)] + 1 < bandHeight && ++notFull >= needed)
            break;
    const int regionLeft = i + 1;
    if (n - regionLeft > 2 * interline) {
        stave.rightRegion = columns.left + regionLeft;
        int k = regionLeft - 1;
        for (; k >= 0; --k)
            if (k + 3 < n && p[At(k)] > p[At(k + 1)] && p[At(k)] > p[At(k + 2)] && p[At(k)] > p[At(k + 3)])
                break;
        stave.rightLineEnd = columns.left + k + 1;
        stave.xEnd = stave.rightLineEnd;
        last.x = stave.xEnd;
        return true;
    }
    if (margin != 0) {
        stave.rightRegion = columns.right;
        stave.rightLineEnd = stave.xEnd;
        return true;
    }
    // A solid block that continues the lines.
    const int right = last.x;
    TShortRect rows;
    ShortRectSet(rows, window.left, last.y[0] - 2 * interline, right, last.y[4] + 2 * interline);
    int m1 = 0, a1 = 0;
    if (ProjectRowsClipped(rows, m1, mx, a1) == 0 || !(m1 > 2 * interline || a1 > 4 * interline))
        return false;
    rows.left = static_cast<std::int16_t>(std::max(0, right - a1));
    int a2 = 0;
    if (ProjectRowsClipped(rows, mn, mx, a2) == 0)
        return false;
    const int leftA = rows.left;
    rows.right = static_cast<std::int16_t>(right - interline);
    rows.left = static_cast<std::int16_t>(std::max(0, leftA - std::max(0, right - a2 - leftA - interline)));
    int m3 = 0, big3 = 0, a3 = 0;
    if (ProjectRowsClipped(rows, m3, big3, a3) == 0)
        return false;
    const int width = rows.Width();
    if (a3 <= width - (width + 4) / 8)
        return false;
    stave.rightLineEnd = (right - interline) - (big3 + a3 + 1) / 2;
    stave.rightRegion = (right - interline) - (m3 + a3 + 1) / 2;
    stave.xEnd = std::max(std::min(stave.rightLineEnd - 2 * interline, stave.xEnd), stave.xStart);
    last.x = stave.xEnd;
    return true;
}
