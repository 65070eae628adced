// The stored staves' ends and line rows re-measured on projections of the stave band: line rows at the control
// points, the left end past a tall object in front of the stave, the right end at a closing stroke, and solid
// blocks at the right end.
//
// Choices where the rules are silent:
// - "The end of the lines" of FindStaveRightEnd is the last ink column left of the blank gap.
//
// The left end moves past a tall object only to a column where the five lines begin: after a tall letter of an
// instrument name and a gap, the next letter is no start.
//
// The line rows at a control point are not read off a row projection, which a clef or a head on the lines pulls
// by several rows: each line's row is the median of the centres of the thin ink runs that the line leaves in the
// columns of the window, the tilt of the line taken out, with the runs of symbols that cover the line left out.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

// The columns over which the closing stroke's height is counted: a thin stroke on a page turned back steps from
// one column into the next, and a stem beside it, whole in one column, would otherwise stand taller.
constexpr int kEndStrokeSpan = 2;

}  // namespace

void CRecogPage::RefineStaveEnds()
{
    TStaveTable& table = *m_staveTable;
    const int u = m_unit, s = m_sixth;
    int mn = 0, mx = 0, mean = 0;
    for (int i = 0; i < table.count; ++i) {
        TStaveRecord& stave = table.records[At(i)];
        const int n = stave.pointCount;
        if (n < 2)
            continue;
        SettleStaveEndsOnLines(stave);
        TStavePoint& first = stave.points[0];
        TShortRect window;
        ShortRectSet(window, first.x, first.y[0] - 4 * u, first.x + 2 * s, first.y[4] + 4 * u);
        if (ClipRect(window, window))
            RefineLineRows(window, stave, first);
        ShortRectSet(window, first.x - 8 * u, first.y[0] - 4 * u, first.x + 2 * s, first.y[4] + 4 * u);
        if (ProjectColumnsClipped(window, mn, mx, mean) > 0)
            FindStaveLeftEnd(stave, window, mx);
        for (int p = 1; p + 1 < n; ++p) {
            TStavePoint& point = stave.points[At(p)];
            ShortRectSet(window, point.x - s, point.y[0] - 4 * u, point.x + s, point.y[4] + 4 * u);
            if (ClipRect(window, window))
                RefineLineRows(window, stave, point);
        }
        TStavePoint& last = stave.points[At(n - 1)];
        ShortRectSet(window, last.x - 2 * s, last.y[0] - 4 * u, last.x, last.y[4] + 4 * u);
        if (ClipRect(window, window))
            RefineLineRows(window, stave, last);
        const int r = u > 2 ? (u + 1) / 2 : 2;
        ShortRectSet(window, last.x - 2 * s, last.y[0] - r, last.x + 8 * u, last.y[4] + r);
        if (ProjectColumnsSpreadClipped(window, kEndStrokeSpan, mn, mx, mean) > 0)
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

void CRecogPage::RefineLineRows(const TShortRect& window, const TStaveRecord& stave, TStavePoint& point)
{
    const int u = m_unit, interline = stave.lineDistance;
    const int n = stave.pointCount;
    const TStavePoint& first = stave.points[0];
    const TStavePoint& last = stave.points[At(std::max(n - 1, 0))];
    const int reach = std::max(interline / 2 - 1, 1);
    const int columns = window.Width();
    if (columns <= 0 || interline <= 0)
        return;
    std::vector<const std::int16_t*> records(static_cast<std::size_t>(columns));
    for (int x = window.left; x < window.right; ++x)
        records[At(x - window.left)] = m_runImage.GetColumnRecord(x);
    std::vector<double> rows;
    for (std::size_t line = 0; line < 5; ++line) {
        // The line's slope over the stave takes the tilt out of the samples, so that each stands for the row at
        // the point's own column.
        const double slope = last.x > first.x ? static_cast<double>(last.y[line] - first.y[line]) / (last.x - first.x)
                                              : 0.0;
        // Two rounds: the second searches around the row the first found.
        for (int round = 0; round < 2; ++round) {
            rows.clear();
            for (int x = window.left; x < window.right; ++x) {
                const std::int16_t* column = records[At(x - window.left)];
                if (!column)
                    continue;
                const int expected = point.y[line] + static_cast<int>(std::lround(slope * (x - point.x)));
                // The ink run at the expected row, else the nearest one within reach.
                int start = 0, end = 0;
                if (!NearestInkRun(column, expected, reach, start, end))
                    continue;
                // Only a thin run is the line: a clef, a head or a stem that covers it says nothing of its row.
                if (end - start > 2 * u || end <= start)
                    continue;
                rows.push_back((start + end - 1) / 2.0 - slope * (x - point.x));
            }
            // Too few thin runs: the line is hidden here; its row stays.
            if (static_cast<int>(rows.size()) * 4 < columns)
                break;
            const auto middle = rows.begin() + static_cast<long>(rows.size() / 2);
            std::nth_element(rows.begin(), middle, rows.end());
            point.y[line] = static_cast<std::int32_t>(std::lround(*middle));
        }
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
    // The lines must begin there: ink after a gap inside an instrument name or a title is no start.
    if (i >= n - 1 || LineColumnKind(stave, window.left + i) != ELineColumn::Lines)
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
