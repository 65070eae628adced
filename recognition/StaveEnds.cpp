// The ends of a stave candidate decided from projections of the stave band near each end: the lines are looked
// for as peaks of the row projection, and in improve mode the end moves to the first gap of the column
// projection.
//
// Choices where the rules are silent:
// - A line found by the peak search keeps the middle row of its band as its row.
// - Found rows outside the candidate's lines (above its first or below its last) take part in the counts but
//   move no polyline: there is none to move.
// - In reach mode the window is moved inwards before it is clipped to the page: clipped first, the window of a
//   stave that runs to the page edge would lie 2I inside it, its end would always count as moving, and such a
//   stave would never be settled at the edge.
// - A search that finds no lines gives no mean peak; the other rules decide.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cstdlib>

int CRecogPage::ReachStaveEnds(TStaveCandidate& c, bool improve, int side)
{
    const int u = m_unit, w = m_geometry.width, h = m_geometry.height, interline = c.lineDistance;
    if (interline <= 0)
        return 0;
    const bool left = side == 0;
    const int r = left ? c.left1.slot : c.right1.slot;
    if (r < c.firstLine || r >= c.endLine || c.Slot(r).Count() <= 0)
        return 0;
    const TLinePoint endPoint = left ? c.Slot(r).First() : c.Slot(r).Last();
    const int xe = endPoint.x, ye = endPoint.y;
    // In reach mode the window moves 2I inwards before it is clipped to the page, so that a stave whose lines run
    // to the page edge finds its end at the edge.
    const int shift = improve ? 0 : left ? 2 * interline : -2 * interline;
    TShortRect window;
    ShortRectSet(window, std::clamp(xe - 4 * interline + shift, 0, w),
                 std::max(0, ye - (r - c.firstLine + 2) * interline), std::clamp(xe + 4 * interline + shift, 0, w),
                 std::min(h, ye + (c.endLine - r + 1) * interline));
    int result = 0;
    int m = xe;
    if (improve) {
        result = ImproveEnds(c, m, window, side);
        ShortRectSet(window, window.left, std::max(0, window.top - interline / 2), window.right,
                     std::min(h, window.bottom + interline / 2));
    }
    const bool atEdge = left ? window.left <= u : window.right >= w - u;
    if (ShortRectIsEmpty(window))
        return 0;

    int mn = 0, mx = 0, mean = 0;
    const int rows = ProjectRowsClipped(window, mn, mx, mean);
    if (rows == 0)
        return 0;
    const std::vector<std::int16_t> projection(Projection().begin(), Projection().end());
    const int floor = mean - mn / 4;

    // The lines: the reference line, then upwards, then downwards. found[slot] is the row (page) or -1.
    struct TFound {
        int row = -1;
        int peak = 0;
    };
    std::array<TFound, kCandidateSlots> found{};
    const auto search = [&](int startRow) -> TFound {
        int start = startRow - window.top, peak = 0;
        const int height = FindLinePeak(start, peak, interline, mx, floor, projection);
        if (height == 0)
            return {};
        // A thin line on a page turned a little (or turned back) steps by a row every few dozen columns, so that
        // its ink is shared by neighbouring rows and no row holds much of it: the line's length in the window is
        // the columns with ink in its rows and the row on either side.
        TShortRect band;
        ShortRectSet(band, window.left, std::max<int>(window.top, window.top + start - 1), window.right,
                     std::min<int>(window.bottom, window.top + start + height + 1));
        int bmin = 0, bmax = 0, bmean = 0;
        const int columns = ProjectColumnsClipped(band, bmin, bmax, bmean);
        const int covered = static_cast<int>(
            std::count_if(Projection().begin(), Projection().begin() + columns, [](std::int16_t v) { return v > 0; }));
        peak = std::max(peak, covered);
        return {window.top + start + height / 2, peak};
    };
    found[static_cast<std::size_t>(r)] = search(ye - interline / 2);
    int top = r, bottom = r;
    if (found[static_cast<std::size_t>(r)].row >= 0) {
        for (int slot = r - 1; slot >= 1; --slot) {
            const int expected = found[static_cast<std::size_t>(slot + 1)].row - interline;
            if (expected - interline / 2 < window.top)
                break;
            const TFound f = search(expected - interline / 2);
            if (f.row < 0)
                break;
            found[static_cast<std::size_t>(slot)] = f;
            top = slot;
        }
    }
    {
        int previous = found[static_cast<std::size_t>(r)].row >= 0 ? found[static_cast<std::size_t>(r)].row : ye;
        for (int slot = r + 1; slot < kCandidateSlots; ++slot) {
            const int expected = previous + interline;
            if (expected >= window.bottom)
                break;
            const TFound f = search(expected - interline / 2);
            if (f.row < 0)
                break;
            found[static_cast<std::size_t>(slot)] = f;
            bottom = slot;
            previous = f.row;
        }
    }
    // The run of found lines that holds the reference line (a missing reference line leaves the lines below).
    if (found[static_cast<std::size_t>(r)].row < 0)
        top = r + 1;
    int count = 0, smallest = 0, sum = 0;
    const auto tally = [&] {
        count = sum = 0;
        smallest = 32767;
        for (int slot = top; slot <= bottom; ++slot) {
            ++count;
            sum += found[static_cast<std::size_t>(slot)].peak;
            smallest = std::min(smallest, found[static_cast<std::size_t>(slot)].peak);
        }
        if (count == 0)
            smallest = 0;
    };
    tally();
    int o = smallest;
    if (improve) {
        TShortRect columns = window;
        int cmin = 0, cmax = 0, cmean = 0;
        if (ProjectColumnsClipped(columns, cmin, cmax, cmean) > 0 && cmin > u + u / 2)
            o = window.Width();
    }
    const int v = left ? window.right - o : window.left + o;
    if (std::abs(m - v) > u) {
        if (left ? m >= v : m <= v)
            m = v;
        result = -1;
    }
    if (!improve)
        while (bottom - top + 1 > 5) {
            const int topPeak = found[static_cast<std::size_t>(top)].peak;
            const int bottomPeak = found[static_cast<std::size_t>(bottom)].peak;
            if (bottomPeak <= topPeak - u)
                --bottom;
            else if (topPeak <= bottomPeak - u)
                ++top;
            else
                break;
        }
    tally();
    if (improve && left && count < 5) {
        TLineSlot& reference = c.Slot(r);
        if (reference.Count() >= 2) {
            const TLinePoint p0 = reference.First();
            const TLinePoint p1 = reference.points[static_cast<std::size_t>(reference.first + 1)];
            const int length = p1.x - p0.x;
            if (length > 16 * interline)
                for (int slot = std::max<int>(top, c.firstLine); slot <= std::min<int>(bottom, c.endLine - 1); ++slot) {
                    TLineSlot& line = c.Slot(slot);
                    if (line.Count() < 2)
                        continue;
                    if (length <= 17 * interline) {
                        if (line.Count() > 2)
                            ++line.first;
                    } else {
                        TLinePoint& a = line.First();
                        const TLinePoint b = line.points[static_cast<std::size_t>(line.first + 1)];
                        const int x = a.x + 16 * interline;
                        if (b.x != a.x && x < b.x) {
                            a.y = static_cast<std::int16_t>(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
                            a.x = static_cast<std::int16_t>(x);
                        }
                    }
                }
        }
        return 0;
    }
    const int lines = c.Lines();
    bool settled = false;
    if (count > 0 && sum / count < (std::min<int>(8 * interline, window.Width()) + 1) / 2)
        settled = true;
    else if (!improve && atEdge)
        settled = true;
    else if (left ? count < lines - 2 : count < lines)
        settled = true;
    if (settled) {
        ++result;
    } else {
        for (int slot = std::max<int>(top, c.firstLine); slot <= std::min<int>(bottom, c.endLine - 1); ++slot) {
            TLineSlot& line = c.Slot(slot);
            if (line.Count() <= 0)
                continue;
            const int row = found[static_cast<std::size_t>(slot)].row;
            TLinePoint& point = left ? line.First() : line.Last();
            if (std::abs(point.y - row) > (interline - 1) / 2) {
                if (left)
                    line.first = kLineBaseFirst;
                else
                    line.end = kLineBaseEnd;
            }
            TLinePoint& target = left ? line.First() : line.Last();
            target = {static_cast<std::int16_t>(m), static_cast<std::int16_t>(row)};
        }
    }
    return result > 0 ? result : 0;
}

int CRecogPage::ImproveEnds(TStaveCandidate& c, int& newEnd, TShortRect& window, int side)
{
    const int u = m_unit, w = m_geometry.width, h = m_geometry.height, interline = c.lineDistance;
    const bool left = side == 0;
    const int r = left ? c.left1.slot : c.right1.slot;
    const int ye = left ? c.Slot(r).First().y : c.Slot(r).Last().y;
    TShortRect band;
    ShortRectSet(band, window.left, std::max(0, ye - (r - c.firstLine) * interline - interline / 4), window.right,
                 std::min(h, ye + (c.endLine - r - 1) * interline + interline / 4));
    int mn = 0, mx = 0, mean = 0;
    const int columns = ProjectColumnsClipped(band, mn, mx, mean);
    ShortRectSet(window, window.left, std::max(0, window.top - interline / 2), window.right,
                 std::min(h, window.bottom + interline / 2));
    if (columns == 0 || mn >= u) {
        newEnd = window.right;
        return 0;
    }
    int position = (left ? c.left1.x + interline : c.right1.x - interline) - band.left;
    position = std::clamp(position, 0, columns - 1);
    FindProjectionGap(position, columns, !left, Projection());
    newEnd = band.left + position;
    if (left) {
        if (newEnd > c.left1.x && c.left2.count > 0)
            c.left1 = c.left2;
        c.left1.x = static_cast<std::int16_t>(newEnd);
        c.Slot(c.left1.slot).First().x = static_cast<std::int16_t>(newEnd);
        const int l = std::max(0, newEnd - 2 * interline);
        ShortRectSet(window, l, window.top, std::min(w, std::max<int>(l + 8 * interline, window.right - 2 * interline)),
                     window.bottom);
    } else {
        if (newEnd < c.right1.x && c.right2.count > 0)
            c.right1 = c.right2;
        c.right1.x = static_cast<std::int16_t>(newEnd);
        c.Slot(c.right1.slot).Last().x = static_cast<std::int16_t>(newEnd);
        const int right = std::min(w, newEnd + 2 * interline);
        ShortRectSet(window, std::max(0, std::min<int>(window.left + 2 * interline, right - 8 * interline)), window.top,
                     right, window.bottom);
    }
    return 1;
}

int CRecogPage::FindLinePeak(int& start, int& peak, int interline, int maximum, int floor,
                             std::span<const std::int16_t> projection) const
{
    const int u = m_unit;
    const int size = static_cast<int>(projection.size());
    const auto at = [&](int i) { return i >= 0 && i < size ? projection[static_cast<std::size_t>(i)] : -1; };
    peak = 0;
    if (interline <= 0) {
        start = 0;
        return 0;
    }
    int t = u == 1 ? maximum - 4 : maximum - 2 * u;
    const int middle = start + (interline + 1) / 2;
    while (t <= 8 * interline && t > floor + interline / 2) {
        for (int offset = 0; offset <= interline; ++offset) {
            for (const int direction : {1, -1}) {
                if (offset == 0 && direction < 0)
                    continue;
                const int row = middle + direction * offset;
                if (row < start || row >= start + interline || at(row) <= t)
                    continue;
                // The band runs on from the row found, away from the middle.
                const int step = direction;
                int first = row, last = row;
                while (at(last + step) > t)
                    last += step;
                if (first > last)
                    std::swap(first, last);
                start = first;
                peak = 0;
                for (int i = first; i <= last; ++i)
                    peak = std::max(peak, at(i));
                return last - first + 1;
            }
        }
        if (t - interline / 2 <= interline / 2)
            break;
        t -= interline / 2;
    }
    start = 0;
    return 0;
}

void CRecogPage::FindProjectionGap(int& position, int length, bool forward, std::span<const std::int16_t> projection) const
{
    const int threshold = std::max<int>(m_unit, 2);
    const int size = std::min<int>(length, static_cast<int>(projection.size()));
    if (size <= 0)
        return;
    int i = std::clamp(position, 0, size - 1);
    const int step = forward ? 1 : -1;
    while (i >= 0 && i < size && projection[static_cast<std::size_t>(i)] >= threshold)
        i += step;
    position = std::clamp(i, 0, size - 1);
}
