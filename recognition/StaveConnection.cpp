// The test that a vertical line found at a stave connects it to its neighbour: a line at the stave's ends
// connects; elsewhere the ink beside the line decides (a stem with heads or a symbol has much more ink on one
// side than on the other).
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

int CRecogPage::StepColumns(const TStaveRecord& stave, int height)
{
    if (stave.pointCount < 2)
        return 0;
    const TStavePoint& first = stave.points[0];
    const TStavePoint& last = stave.points[static_cast<std::size_t>(std::min(stave.pointCount, kStaveMaxPoints) - 1)];
    const int dx = last.x - first.x, dy = std::abs(last.y[0] - first.y[0]);
    // A line square to the stave's lines moves by dy / dx columns per row.
    return dx <= 0 ? 0 : (height * dy + dx - 1) / dx;
}

int CRecogPage::TestStaveConnection(const TStaveRecord& stave, const TShortRect& rect, int a) const
{
    const int u = m_unit, spacing = stave.lineDistance;
    TShortRect r;
    if (!ClipRect(r, rect))
        return 0;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(std::max(r.Width(), r.Height())) + 1);
    const auto columns = [&](TShortRect box, int& mn, int& mx, int& mean) {
        mn = mx = mean = 0;
        if (!ClipRect(box, box))
            return 0;
        buffer.resize(static_cast<std::size_t>(box.Width()));
        m_runImage.ProjectColumns(box, mn, mx, mean, buffer);
        return box.Width();
    };
    int mn = 0, big = 0, mean = 0;
    const int n = columns(r, mn, big, mean);
    if (n == 0 || big == 0)
        return 0;
    const std::vector<std::int16_t> p(buffer.begin(), buffer.begin() + n);
    // The line: from the middle outwards to a column reaching the maximum, then while columns reach the level.
    int at = -1;
    for (int offset = 0; offset < n && at < 0; ++offset)
        for (const int i : {n / 2 + offset, n / 2 - offset})
            if (i >= 0 && i < n && p[static_cast<std::size_t>(i)] >= big) {
                at = i;
                break;
            }
    if (at < 0)
        return 0;
    const int level = (big + mean + 1) / 2;
    int c = at, e = at + 1;
    while (c > 0 && p[static_cast<std::size_t>(c - 1)] >= level)
        --c;
    while (e < n && p[static_cast<std::size_t>(e)] >= level)
        ++e;
    // On a page that is not quite level a line steps from one column into the next somewhere along its height: the
    // column it steps into holds only part of the height, stays under the level and would be taken for ink beside
    // the line. The line takes in, on each side, the columns of falling ink that it can step across over the
    // rectangle's height at the stave's slope (one at least).
    const int steps = 1 + StepColumns(stave, r.Height());
    for (int k = 0; k < steps && c > 0 && p[static_cast<std::size_t>(c - 1)] > 0 &&
                    p[static_cast<std::size_t>(c - 1)] <= p[static_cast<std::size_t>(c)];
         ++k)
        --c;
    for (int k = 0; k < steps && e < n && p[static_cast<std::size_t>(e)] > 0 &&
                    p[static_cast<std::size_t>(e)] <= p[static_cast<std::size_t>(e - 1)];
         ++k)
        ++e;
    c += r.left;
    e += r.left;
    const int middle = (c + e) / 2;
    for (const int x : {c, e, middle})
        if (std::abs(x - stave.xEnd) <= 2 * u + u / 2 || std::abs(x - stave.xStart) <= u + u / 2)
            return 1;

    // The ink beside the line.
    const int top = r.top + u, bottom = r.bottom - u;
    TShortRect side;
    int sideMin = 0, pInk = 0, qInk = 0;
    ShortRectSet(side, c - 2 * u, top, c, bottom);
    columns(side, sideMin, pInk, mean);
    ShortRectSet(side, e, top, e + 2 * u, bottom);
    columns(side, sideMin, qInk, mean);
    const int larger = std::max(pInk, qInk), smaller = std::min(pInk, qInk), difference = std::abs(pInk - qInk);
    if (larger > std::max(stave.columnInk, spacing) + u && difference > (u + 1) / 2)
        return larger >= spacing + (spacing + 2) / 4 ? -1 : -2;
    if (difference >= std::max(u, smaller)) {
        if (std::abs(middle - stave.xEnd) <= 2 * u) {
            int own = 0;
            ShortRectSet(side, c - u / 2, top, e + u / 2, bottom);
            columns(side, sideMin, own, mean);
            return 2 * own > 2 * a + 3 * spacing ? 1 : 0;
        }
        if (2 * difference > 3 * u && smaller > spacing - difference / 4 - u)
            return 0;
    }
    // Each half: the line stands out over both sides, whose floors agree.
    const auto half = [&](int from, int to) {
        int leftMin = 0, rightMin = 0, own = 0, dummy = 0;
        ShortRectSet(side, c - 4 * u, from, c, to);
        if (columns(side, leftMin, dummy, mean) == 0)
            return false;
        ShortRectSet(side, e, from, e + 4 * u, to);
        if (columns(side, rightMin, dummy, mean) == 0)
            return false;
        ShortRectSet(side, c, from, e, to);
        if (columns(side, dummy, own, mean) == 0)
            return false;
        return std::abs(leftMin - rightMin) <= a && 2 * (own - std::max(leftMin, rightMin)) > spacing;
    };
    const int mid = (r.top + r.bottom) / 2;
    return half(r.top, mid) && half(mid, r.bottom) ? 1 : 0;
}
