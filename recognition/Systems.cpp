// The staves grouped into systems by the strokes that join them at the left, joined right ends confirmed by the
// connection test, control points cleaned, the page skew measured and systems with a wide blank gap split.
//
// A tall stroke in the window of a stave's left end sets the start only when it stands where the lines begin: the
// bar of a C clef a little way along the lines is a sign on them, and taking it for the start cut the stave short.
//
// Choices where the rules are silent:
// - The stave whose start follows a third joined pair is the upper stave of the pair before (the stave two above
//   the lower one); from the second pair on it exists.
// - The extension of an xEnd to a joining stroke is made for the pairs whose stroke was found.
// - The windows of a stave's left end are closed intervals: [x0 - I, x0 + I] x [y1 - 2I, y4] takes line 4's row,
//   so that a column of five one-pixel lines counts four ink pixels there.
// - A split cuts the left copies' lines at the gap start with the rows interpolated there, and starts the right
//   copies at the gap end likewise, so the lines keep their slope. The left copies come first in the table.
// - A split that would pass the stave limit is not made. Divisions by a length, a width or a count that can be 0
//   give no result for that step.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/Ui.h"

namespace {

std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

// The columns over which the rows covered by a thin stroke are counted when it steps across columns.
constexpr int kStrokeSpread = 3;

// At least 2.5 times v, in integers.
int TwoAndAHalf(int v)
{
    return (5 * v + 1) / 2;
}

}  // namespace

int CRecogPage::SystemEnd(int first) const
{
    const TStaveTable& t = *m_staveTable;
    int last = first;
    while (last + 1 < t.count && (t.records[At(last)].flags & 4) && (t.records[At(last + 1)].flags & 8))
        ++last;
    return last;
}

int CRecogPage::GetSystems()
{
    TStaveTable& table = *m_staveTable;
    const int u = m_unit, w = m_geometry.width, d = m_dpi;
    const int n = table.count;
    int mn = 0, mx = 0, mean = 0;
    try {
        m_projection.reserve(static_cast<std::size_t>(w));
    } catch (const std::bad_alloc&) {
        platform::CurrentUi().ShowMessage(
            {"Get systems: Not enough memory.", "ERROR", platform::Buttons::Ok, platform::Icon::Error});
        return 0;
    }
    const auto findLastAtLeast = [&](const TShortRect& r, int v) {
        return CRunImage::FindLastAtLeast(r.left, r.right, v, Projection());
    };

    // 1. The left end of every stave.
    for (int i = 0; i < n; ++i) {
        TStaveRecord& s = table.records[At(i)];
        s.flags = s.systemWork1 = s.systemWork2 = 0;
        const int interline = s.lineDistance;
        TStavePoint& p0 = s.points[0];
        TShortRect a;
        ShortRectSet(a, p0.x - interline, p0.y[0] - 2 * interline, p0.x + interline + 1, p0.y[3] + 1);
        if (ProjectColumnsClipped(a, mn, mx, mean) > 0) {
            // A tall stroke that stands right of where the lines begin is a sign on the lines (the bar of a C
            // clef), not the stroke the stave starts at.
            int strokeLeft = a.left;
            while (strokeLeft < a.right && Projection()[At(strokeLeft - a.left)] < TwoAndAHalf(interline))
                ++strokeLeft;
            const bool onTheLines = strokeLeft > p0.x + 2 * u;
            if (2 * mx < 5 * interline || onTheLines) {
                s.xStart = CRunImage::FindLastBelow(a.left, a.right, std::max<int>(u, 2), Projection());
            } else {
                s.flags = 4 * mx > 16 * interline ? 10 : 2;
                s.xStart = findLastAtLeast(a, TwoAndAHalf(interline)) - u;
                p0.x = s.xStart;
            }
        }
        TShortRect b;
        ShortRectSet(b, s.xStart - interline, p0.y[1], s.xStart + interline + 1, p0.y[4] + 2 * interline + 1);
        if (ProjectColumnsClipped(b, mn, mx, mean) > 0 && mx > 4 * interline) {
            if (s.flags == 0) {
                s.xStart = findLastAtLeast(b, 4 * interline) - u;
                p0.x = s.xStart;
            }
            s.flags |= 4;
        }
    }
    if (n > 0) {
        table.records[0].flags &= ~8;
        table.records[At(n - 1)].flags &= ~4;
    }

    // 2. Left joins.
    int run = 0;  // joined pairs in the current run
    int x1Previous = 0, x1BeforePrevious = 0;
    for (int i = 0; i + 1 < n; ++i) {
        TStaveRecord& p = table.records[At(i)];
        TStaveRecord& c = table.records[At(i + 1)];
        const int j = std::max(p.lineDistance, c.lineDistance);
        const int g = c.points[0].y[0] - p.points[0].y[4];
        const int g2 = std::max(0, g - 2 * j);
        TShortRect window;
        ShortRectSet(window, std::max<int>(u, std::min(p.xStart, c.xStart) - 2 * j), p.points[0].y[4] + g2 / 4,
                     std::min(w, std::max(p.xStart, c.xStart) + 2 * j), c.points[0].y[0] - g2 / 4);
        bool joined = false;
        int x1 = 0;
        const int h = window.Height();
        const auto measureJoin = [&] {
            x1 = findLastAtLeast(window, h / 2 + h / 4) - u;
            joined = mx > h / 2 + h / 8 && x1 > window.left + u && x1 - window.left < 4 * h;
        };
        if (h > 0 && ProjectColumnsClipped(window, mn, mx, mean) > 0)
            measureJoin();
        // A thin stroke on a page turned a little (or turned back) steps from one column into the next along the
        // gap, and no single column holds enough of it: the rows it covers over a few neighbouring columns are
        // measured instead (the later steps read the same projection).
        if (!joined && h > 0 && ProjectColumnsSpreadClipped(window, kStrokeSpread, mn, mx, mean) > 0)
            measureJoin();
        if (!joined) {
            p.flags &= ~4;
            c.flags &= ~8;
            run = 0;
            continue;
        }
        if (p.xStart > x1 + 2 * u && c.xStart > x1 + 2 * u) {
            const int x = findLastAtLeast(window, h / 2) - u;
            if (x < window.right - 2 * u)
                x1 = x;
        } else if (p.xStart < x1 - 2 * u && c.xStart < x1 - 2 * u) {
            const int x = findLastAtLeast(window, h - h / 8) - u;
            if (x > window.left + 2 * u)
                x1 = x;
        }
        if (p.xStart - x1 > (h + 4) / 8 || c.xStart - x1 > (h + 4) / 8) {
            p.leftJoinFlags |= 8;
            c.leftJoinFlags |= 4;
        }
        p.xStart = c.xStart = x1;
        p.points[0].x = c.points[0].x = x1;
        ++run;
        if (run >= 2) {
            const int t = std::max(2 * u, 4);
            const bool differs = std::abs(x1 - x1Previous) > t;
            const bool backToEarlier = run < 3 || std::abs(x1 - x1BeforePrevious) <= t;
            if (differs && backToEarlier && i - 1 >= 0) {
                TStaveRecord& above = table.records[At(i - 1)];
                if (above.xStart >= x1 - 2 * u) {
                    above.xStart = x1;
                    above.points[0].x = x1;
                    above.leftJoinFlags = 4;
                }
            }
        }
        x1BeforePrevious = x1Previous;
        x1Previous = x1;
        p.flags |= 4;
        c.flags |= 8;
        // Each stave's start against its own part of the stroke.
        const auto own = [&](TStaveRecord& s, int top, int bottom) {
            TShortRect r;
            ShortRectSet(r, x1 - s.lineDistance / 2, top, x1 + s.lineDistance / 2, bottom);
            if (ProjectColumnsClipped(r, mn, mx, mean) == 0)
                return;
            const int x = findLastAtLeast(r, 3 * s.lineDistance) - u;
            if (std::abs(x - s.xStart) <= 2 * u) {
                s.xStart = x;
                s.points[0].x = x;
            }
        };
        own(p, p.points[0].y[2], p.points[0].y[4] + 2 * p.lineDistance);
        own(c, c.points[0].y[0] - 2 * c.lineDistance, c.points[0].y[2]);
    }

    // 3. Right joins.
    for (int i = 0; i + 1 < n; ++i) {
        TStaveRecord& p = table.records[At(i)];
        TStaveRecord& c = table.records[At(i + 1)];
        const int j = std::max(p.lineDistance, c.lineDistance);
        const TStavePoint& pl = p.points[At(std::max(p.pointCount - 1, 0))];
        const TStavePoint& cl = c.points[At(std::max(c.pointCount - 1, 0))];
        int right = std::min(w, std::max(p.xEnd, c.xEnd) + j / 2);
        for (const TStaveRecord* s : {&p, &c})
            if (s->rightRegion != 0)
                right = std::min(right, (s->rightRegion + s->rightLineEnd) / 2);
        const int left0 = std::max(0, std::min(p.xEnd, c.xEnd) - 4 * j);
        const auto passes = [&](int left, int top, int bottom) {
            TShortRect r;
            ShortRectSet(r, left, top, right, bottom);
            const int height = bottom - top;
            return ProjectColumnsClipped(r, mn, mx, mean) > 0 && 2 * mx > height;
        };
        // One attempt on [left, right): the stroke's columns j..k and x, or false.
        int x = 0, sj = 0, sk = 0;
        const auto attempt = [&](int left, bool wide) {
            if (!passes(left, pl.y[3], pl.y[3] + 3 * p.lineDistance) ||
                !passes(left, cl.y[1] - 3 * c.lineDistance, cl.y[1]))
                return false;
            TShortRect gap;
            ShortRectSet(gap, left, pl.y[4], right, cl.y[0]);
            const int h = gap.Height();
            if (h <= 0 || ProjectColumnsClipped(gap, mn, mx, mean) == 0)
                return false;
            const int f = wide ? (d < 193 ? h - h / 2 : h - h / 4) : (d > 192 ? h / 2 + h / 16 : h / 2);
            if (mx <= f)
                return false;
            x = findLastAtLeast(gap, f / 2 + f / 4);
            if (x < gap.left || !((p.flags & 4) && (c.flags & 8)))
                return false;
            const std::span<const std::int16_t> v = Projection();
            const auto value = [&](int column) {
                const int k = column - gap.left;
                return k >= 0 && k < static_cast<int>(v.size()) ? v[At(k)] : 0;
            };
            sk = x;
            while (sk + 1 < gap.right && value(sk + 1) >= c.lineDistance)
                ++sk;
            const int walk = wide ? 2 * c.lineDistance : std::max(2 * c.lineDistance, mx - (mx - mean) / 3);
            sj = x;
            while (sj - 1 >= gap.left && (value(sj - 1) >= walk || value(sj - 2) >= walk))
                --sj;
            if (sk - sj >= u + c.lineDistance)
                return false;
            if (!wide && c.xEnd > sk + u && c.xEnd < sk + u + c.lineDistance) {
                c.xEnd = sk;
                c.points[At(c.pointCount - 1)].x = sk;
            }
            return true;
        };
        if (!attempt(left0, false) && !attempt(std::max(0, left0 - 8 * j), true))
            continue;
        // The connection check, on each stave's own band.
        const int sides[2] = {i, i + 1};
        int succeeded = 0;
        for (const int index : sides) {
            table.current = index;
            TStaveRecord& s = table.records[At(index)];
            TStavePoint point;
            point.x = x;
            m_staveLines.GetAt(point);
            TShortRect r;
            ShortRectSet(r, std::min(sj - u / 2, x - 2 * u), point.y[0], std::max(x + 2 * u, sk + u / 2), point.y[4]);
            TShortRect clipped;
            if (ClipRect(clipped, r) && TestStaveConnection(s, clipped, s.lineDistance + s.columnInk / 8) > 0) {
                s.systemWork1 |= 2;
                ++succeeded;
            }
        }
        if (succeeded == 2) {
            p.systemWork1 |= 4;
            c.systemWork1 |= 8;
        }
        // Ends left of the joining stroke reach it.
        for (TStaveRecord* s : {&p, &c}) {
            if (s == &p && i != 0)
                continue;
            const TStavePoint& last = s->points[At(std::max(s->pointCount - 1, 0))];
            TShortRect r;
            ShortRectSet(r, s->xEnd - u, last.y[0], s->xEnd + 2 * j, last.y[4]);
            const int height = r.Height();
            if (ProjectColumnsClipped(r, mn, mx, mean) == 0)
                continue;
            const int e = findLastAtLeast(r, height - height / 8);
            if (e > s->xEnd)
                s->xEnd = e;
        }
    }
    table.current = 0;

    // 4. Right ends of whole systems.
    for (int first = 0; first < n;) {
        const int last = SystemEnd(first);
        if (last > first) {
            bool lacks = false, allJoined = true;
            for (int i = first; i < last; ++i) {
                lacks = lacks || !(table.records[At(i)].systemWork1 & 2);
                allJoined = allJoined && (table.records[At(i)].systemWork1 & 4);
            }
            if (lacks)
                for (int i = first; i < last; ++i) {
                    table.records[At(i)].systemWork1 |= 20;
                    table.records[At(i + 1)].systemWork1 |= 24;
                }
            if (last - first + 1 > 2 && allJoined)
                for (int i = first; i <= last; ++i)
                    table.records[At(i)].systemWork1 |= 16;
        }
        first = last + 1;
    }
    if (n > 0 && n % 2 == 0)
        PairStaves();
    return 1;
}

void CRecogPage::PairStaves()
{
    TStaveTable& table = *m_staveTable;
    const int n = table.count;
    if (n == 0 || n % 2 != 0)
        return;
    int matching = 0;
    for (int i = 0; i + 1 < n; i += 2) {
        const TStaveRecord& upper = table.records[At(i)];
        const TStaveRecord& lower = table.records[At(i + 1)];
        if (!((upper.flags & 4) && !(upper.flags & 8) && (lower.flags & 8) && !(lower.flags & 4)))
            return;
        if ((upper.systemWork1 & 4) && !(upper.systemWork1 & 8) && (lower.systemWork1 & 8) &&
            !(lower.systemWork1 & 4))
            matching += 2;
    }
    if (n - matching < n / 2)
        for (int i = 0; i + 1 < n; i += 2) {
            table.records[At(i)].systemWork1 |= 4;
            table.records[At(i + 1)].systemWork1 |= 8;
        }
}

void CRecogPage::CleanStavePoints()
{
    TStaveTable& table = *m_staveTable;
    for (int i = 0; i < table.count; ++i) {
        TStaveRecord& s = table.records[At(i)];
        int kept = std::min(s.pointCount, 1);
        for (int p = 1; p < s.pointCount; ++p)
            if (s.points[At(p)].x > s.points[At(kept - 1)].x)
                s.points[At(kept++)] = s.points[At(p)];
        for (int p = kept; p < s.pointCount; ++p)
            s.points[At(p)] = TStavePoint();
        s.pointCount = kept;
        if (kept > 0)
            s.xEnd = s.points[At(kept - 1)].x;
    }
}

int CRecogPage::MeasureSkew()
{
    TStaveTable& table = *m_staveTable;
    const int s = m_sixth;
    int level = 0, falling = 0, rising = 0;
    long fallSum = 0, riseSum = 0;
    for (int i = 0; i < table.count; ++i) {
        TStaveRecord& stave = table.records[At(i)];
        const int length = stave.xEnd - stave.xStart;
        stave.drop = 0;
        if (length <= 16 * s || stave.pointCount < 2) {
            ++level;
            continue;
        }
        const int drop = stave.points[At(stave.pointCount - 1)].y[0] - stave.points[0].y[0];
        stave.drop = drop;
        if (drop > 15) {
            ++falling;
            fallSum += (length + std::abs(drop >> 1)) / drop;
        } else if (drop < -15) {
            ++rising;
            riseSum += (length + std::abs(drop >> 1)) / drop;
        } else {
            ++level;
        }
    }
    const auto tilted = [](int count, int others, int opposite) {
        const int notCount = others + opposite;
        return (notCount == 0 && count >= 1) || (notCount <= 1 && count > 3) || (notCount <= 2 && count > 6);
    };
    int skew = 0;
    if (tilted(falling, level, rising))
        skew = static_cast<int>((fallSum + falling / 2) / falling);
    else if (tilted(rising, level, falling))
        skew = static_cast<int>((riseSum - rising / 2) / rising);
    table.skew = skew;
    return skew;
}
