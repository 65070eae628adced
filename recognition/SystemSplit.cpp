// Systems interrupted by a wide blank gap (an incipit or a coda printed beside the last bars) split into a left
// and a right part. See Systems.cpp for the choices made where the rules are silent.
#include "recognition/RecogPage.h"

#include <algorithm>

#include "recognition/StaveLines.h"

namespace {

// Scans each system in two stages: coarse windows find a stretch whose rows lack ink, then a
// column profile of that stretch fixes the gap's edges. An accepted gap is cut by duplicating the
// system's staves in the table, left parts first and right parts directly after. Both steps work
// on the shared stave table, whose count grows during the scan, and the links set by the grouping
// must already be there because they decide where a system ends.
std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

}  // namespace

int CRecogPage::SplitSystemsAtGaps()
{
    TStaveTable& table = *m_staveTable;
    const int u = m_unit, s = m_sixth;
    // The scan advances by this width, so a width of 0 would never end it.
    const int window = 4 * s;
    if (window <= 0)
        return 0;
    int mn = 0, mx = 0, mean = 0;
    for (int first = 0; first < table.count;) {
        const int last = SystemEnd(first);
        const TStaveRecord& f = table.records[At(first)];
        const TStaveRecord& l = table.records[At(last)];
        int top = 32767, bottom = -32768;
        for (int p = 0; p < f.pointCount; ++p)
            top = std::min(top, f.points[At(p)].y[0]);
        for (int p = 0; p < l.pointCount; ++p)
            bottom = std::max(bottom, l.points[At(p)].y[4]);
        top -= u;
        bottom += u;
        // Only the span shared by the first and last stave is scanned.
        const int a = std::max(f.xStart, l.xStart), b = std::min(f.xEnd, l.xEnd);
        int gapStart = -1, gapEnd = -1;
        bool candidate = false;
        int candidateStart = 0, candidateShortfall = 0;
        for (int x = a; x + window <= b && top < bottom; x += window) {
            TShortRect r;
            ShortRectSet(r, x, top, x + window, bottom);
            if (ProjectRowsClipped(r, mn, mx, mean) == 0)
                break;
            const int shortfall = r.Width() - mx;
            if (candidate) {
                // Two neighbouring windows must together lack 8 * u pixels even in their fullest
                // row: with u = 4, shortfalls of 20 and 15 make 35 >= 32. A single window never
                // suffices, and one that fails as the second may still start a new pair.
                if (candidateShortfall + shortfall >= 8 * u) {
                    gapStart = candidateStart;
                    gapEnd = r.right;
                    break;
                }
                candidate = false;
            }
            if (mx <= r.Width() - u) {
                candidate = true;
                candidateStart = r.left;
                candidateShortfall = shortfall;
            }
        }
        bool split = false;
        if (gapStart >= 0) {
            TShortRect r;
            ShortRectSet(r, gapStart, top, gapEnd, bottom);
            const int n = ProjectColumnsClipped(r, mn, mx, mean);
            const std::span<const std::int16_t> p = Projection();
            int start = 0;
            while (start < n && p[At(start)] != 0)
                ++start;
            if (start < n) {
                int threeQuarters = start, half = -1;
                // Walks from the first empty column to the first with more than three quarters of
                // the mean ink, noting the first above half. With mean 12 these are columns above
                // 9 and above 6; the earlier one is used as the gap's end if it lies within 16 *
                // u.
                while (threeQuarters < n && 4 * p[At(threeQuarters)] <= 3 * mean) {
                    if (half < 0 && 2 * p[At(threeQuarters)] > mean)
                        half = threeQuarters;
                    ++threeQuarters;
                }
                int end = threeQuarters;
                if (half >= 0 && threeQuarters - half <= 16 * u)
                    end = half;
                const int gs = r.left + start, ge = r.left + end;
                // Leaves at least 4 * s of the shared span on either side and asks for a gap of at
                // least 2 * s.
                if (gs >= a + 4 * s && ge <= b - 4 * s && ge - gs >= 2 * s)
                    split = SplitSystem(first, last, gs, ge);
            }
        }
        // Skips the inserted right parts too: a split of staves 2 and 3 continues at 6. A system
        // is therefore split at most once.
        first = split ? last + 1 + (last - first + 1) : last + 1;
    }
    return 1;
}

bool CRecogPage::SplitSystem(int first, int last, int gapStart, int gapEnd)
{
    TStaveTable& table = *m_staveTable;
    const int staves = last - first + 1;
    // Checked before anything is written, so a refusal leaves the table unchanged.
    if (table.count + staves > kRecogMaxStaves)
        return false;
    // The originals are copied out because the shift and the new records overwrite their places.
    std::vector<TStaveRecord> part(table.records.begin() + first, table.records.begin() + last + 1);
    // Source and destination overlap with the destination higher, so copying must run from the
    // back. With staves 2 and 3 of 6 split, records 4 and 5 move to 6 and 7.
    std::copy_backward(table.records.begin() + last + 1, table.records.begin() + table.count,
                       table.records.begin() + table.count + staves);
    for (int i = 0; i < staves; ++i) {
        const TStaveRecord& original = part[At(i)];
        TStaveRecord left = original, right = original;
        // The left copy: points up to the first at or beyond the gap start, which moves to it.
        TStavePoint cut;
        cut.x = gapStart;
        CStaveLines::InterpolateAt(cut, original);
        int k = 0;
        while (k < original.pointCount && original.points[At(k)].x < gapStart)
            ++k;
        // Points at 100, 500, 900 with a gap from 600 to 800 leave 100, 500, 600 on the left and
        // 800, 900 on the right.
        left.pointCount = std::min(k + 1, original.pointCount);
        left.points[At(left.pointCount - 1)] = cut;
        for (int p = left.pointCount; p < kStaveMaxPoints; ++p)
            left.points[At(p)] = TStavePoint();
        left.xEnd = gapStart;
        // A system of one stave is both first and last, giving 7 here and 112 on the right.
        left.splitFlags = 1 | (i == 0 ? 2 : 0) | (i == staves - 1 ? 4 : 0);
        // The right copy: points from the last one before the gap end, which moves to it.
        TStavePoint start;
        start.x = gapEnd;
        CStaveLines::InterpolateAt(start, original);
        int m = 0;
        while (m + 1 < original.pointCount && original.points[At(m + 1)].x <= gapEnd)
            ++m;
        right.pointCount = original.pointCount - m;
        for (int p = 0; p < kStaveMaxPoints; ++p)
            right.points[At(p)] = p < right.pointCount ? original.points[At(p + m)] : TStavePoint();
        right.points[0] = start;
        right.xStart = gapEnd;
        right.splitFlags = 16 | (i == 0 ? 32 : 0) | (i == staves - 1 ? 64 : 0);
        table.records[At(first + i)] = left;
        table.records[At(first + staves + i)] = right;
    }
    table.count += staves;
    return true;
}
