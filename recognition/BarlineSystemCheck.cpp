// The check of a system's space barlines through all its staves: each merged space barline is followed down the
// system, measured on every stave and written into every stave's row; it is kept only when the staves agree on its
// place, when it stops where a barline of the system would stop, and (above 192 dpi) when it stands out of every
// stave's lines. The staves checked this way are marked, and the third scan leaves them alone. The check also
// counts per stave the kept barlines that stop at its top and bottom, and unlinks a stave from its neighbour when
// most of them stop there.
//
// A stave on which no line was used for a barline (its entry left empty) takes no part in the end marks, the
// allowance and the vote of that barline.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"

namespace {

// Columns a vertical line moves over dy rows when the stave tilts one row per |v| columns; v = 0
// means no shift. Half of |v| rounds the quotient: v = 200 and dy = 900 give 1000 / 200 = 5.
int SkewShift(int v, int dy)
{
    return v == 0 ? 0 : (std::abs(v / 2) + dy) / v;
}

}  // namespace

// Splits the table into systems by flag 8, the same way as MergeSpaceBarlines, which must have run
// first because the check reads the merged row of each system's first stave.
void CRecogPage::VerifySystemsBarlines(TStaveTable& table)
{
    for (int first = 0; first + 1 < table.count;) {
        int end = first + 1;
        while (end < table.count && (table.records[static_cast<std::size_t>(end)].flags & 8) != 0)
            ++end;
        bool spaces = false;
        for (int s = first; s < end; ++s) {
            m_staveBarlines[static_cast<std::size_t>(s)].SetCount(1);
            // The first stave is left out because the space above it lies outside the system.
            spaces = spaces || (s > first && (table.records[static_cast<std::size_t>(s)].systemWork2 & kBarSpaceAbove));
        }
        if (spaces) {
            VerifyGroupBarlines(table, first, end, 0);
        } else {
            for (int s = first; s < end; ++s) {
                // Without lines in the spaces the marks are dropped, so these staves do not count
                // as checked by the system.
                table.records[static_cast<std::size_t>(s)].systemWork1 &= ~(16 | 8 | 4);
                table.records[static_cast<std::size_t>(s)].systemWork2 &= ~(kBarFromSystem | kBarSpaceAbove | kBarSpaceBelow);
            }
            if (end == table.count && end - first > 1)
                VerifyGroupBarlines(table, first, end, 1);
        }
        first = end;
    }
}

// Checks the merged lines from left to right, then unlinks staves where most kept lines stop, and
// finally sorts the line widths into thin and thick. Returns the number of width classes, 0 when
// no line was kept.
int CRecogPage::VerifyGroupBarlines(TStaveTable& table, int first, int end, int noSpace)
{
    const TBarlineRow& merged = m_spaceBarlines[static_cast<std::size_t>(first)];
    const TStaveRecord& head = table.records[static_cast<std::size_t>(first)];
    // The height from which the tilt shifts on lower staves are reckoned.
    const int yTop = merged.Count() > 1 ? CStaveLines::RowsAt(head, merged[1].left).y[0] : head.points[0].y[0];
    for (int s = first; s < end; ++s) {
        TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
        // In these headers top and right count the kept lines that stop at the stave's top and at
        // its bottom.
        row.Header().top = 0;
        row.Header().right = 0;
    }
    for (int index = 1; index < merged.Count(); ++index)
        if (merged[index].kind != 0)
            VerifySystemBarline(table, index, first, end, yTop, noSpace);
    if (head.systemWork1 & 16) {
        for (int s = first; s < end; ++s) {
            TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
            // Count() includes the header entry, and one more is taken off for each nonzero work
            // word. A row of 5 with both words set gives c = 3 and h = 1, so two stopping lines
            // are enough to unlink.
            int c = m_staveBarlines[static_cast<std::size_t>(s)].Count();
            if (stave.systemWork2 != 0) {
                stave.systemWork2 |= kBarFromSystem;
                --c;
            }
            if (stave.systemWork1 != 0) {
                stave.systemWork1 |= 2;
                --c;
            }
            if (c <= 0) {
                // One stave with nothing left to count clears the marks of the whole system.
                for (int t = first; t < end; ++t) {
                    table.records[static_cast<std::size_t>(t)].systemWork1 &= ~(16 | 8 | 4);
                    table.records[static_cast<std::size_t>(t)].systemWork2 &=
                        ~(kBarFromSystem | kBarSpaceAbove | kBarSpaceBelow);
                }
                break;
            }
            const int h = c / 2;
            const TBarlineRow& row = m_staveBarlines[static_cast<std::size_t>(s)];
            if (row.Header().top > h) {
                stave.systemWork2 &= ~kBarSpaceAbove;
                stave.systemWork1 &= ~8;
                // A link has two sides, so the neighbour's matching marks must go as well, or the
                // two staves would disagree about the space between them.
                if (s > first) {
                    table.records[static_cast<std::size_t>(s - 1)].systemWork2 &= ~kBarSpaceBelow;
                    table.records[static_cast<std::size_t>(s - 1)].systemWork1 &= ~4;
                }
            }
            if (row.Header().right > h) {
                stave.systemWork2 &= ~kBarSpaceBelow;
                stave.systemWork1 &= ~4;
                if (s + 1 < end) {
                    table.records[static_cast<std::size_t>(s + 1)].systemWork2 &= ~kBarSpaceAbove;
                    table.records[static_cast<std::size_t>(s + 1)].systemWork1 &= ~8;
                }
            }
        }
    }
    return ClassifyBarlineWidths(table, first, end);
}

// Works on the current Projection(), so the caller must have projected the same rect just before.
// When no line is found, x is the middle of the rect, width is 0 and the result is 0.
int CRecogPage::MeasureLineWidth(const TShortRect& rect, int level, int& x, int& width) const
{
    const int u = m_unit, n = rect.Width();
    const std::span<const std::int16_t> p = Projection();
    x = rect.left + n / 2;
    width = 0;
    int i = 0, j = 0;
    if (n <= 0 || !FindLineNearMiddleOf(p, n, level, n, i, j))
        return 0;
    if (m_dpi <= 192) {
        // At low resolution the edge columns are fainter, so the line may grow outwards at a level
        // one sixteenth lower, for example 60 instead of 64.
        const int lowered = level - level / 16;
        while (i > 0 && p[static_cast<std::size_t>(i - 1)] >= lowered)
            --i;
        while (j < n && p[static_cast<std::size_t>(j)] >= lowered)
            ++j;
    }
    x = rect.left + i;
    width = j - i;
    // With u = 4, up to 8 columns are thin, 9 to 20 thick and 21 or more wide.
    const int g = u < 2 ? 4 : 2 * u;
    if (width <= g)
        return kBarThin;
    return width > std::max(u, 3) + 2 * g ? kBarWide : kBarThick;
}

// Makes its own projection and so replaces the one the caller may still be using; the line's place
// and width are thrown away.
int CRecogPage::MeasureCentreLine(const TShortRect& rect, int level, int maxCount)
{
    TShortRect r = rect;
    int mn = 0, mx = 0, mean = 0;
    if (ProjectColumnsClipped(r, mn, mx, mean) == 0)
        return 0;
    int x = 0, width = 0;
    return MeasureCandidateLine(r, level, maxCount, x, width);
}

// Tries one merged line on the staves first to end - 1 in three steps: measure it on each, compare
// the places, then test its ends. The result goes into the same slot c of every row, so equal
// indices mean the same system line.
void CRecogPage::VerifySystemBarline(TStaveTable& table, int index, int first, int end, int yTop, int noSpace)
{
    const int u = m_unit, W = m_geometry.width, H = m_geometry.height;
    const TBarlineRow& merged = m_spaceBarlines[static_cast<std::size_t>(first)];
    const TBarlineRecord B = merged[index];
    const int n = end - first;
    const int c = std::max(1, m_staveBarlines[static_cast<std::size_t>(first)].Count());
    if (c >= kBarlineRowSize)
        return;
    const bool skew = table.records[static_cast<std::size_t>(first)].mergeMode == 1;
    std::vector<int> shifts(static_cast<std::size_t>(n), 0);
    const auto rowOf = [&](int s) -> TBarlineRow& { return m_staveBarlines[static_cast<std::size_t>(s)]; };
    const auto recordOf = [&](int s) -> TStaveRecord& { return table.records[static_cast<std::size_t>(s)]; };
    // The rows stay at count c until the line is kept. A dropped line therefore needs no clean-up;
    // the next one overwrites its slot.
    for (int s = first; s < end; ++s)
        rowOf(s).SetCount(c);

    // Measuring on each stave.
    int carried = 0;
    for (int s = first; s < end; ++s) {
        table.current = s;
        TStaveRecord& stave = recordOf(s);
        const int sp = stave.lineDistance;
        if (noSpace == 0)
            stave.systemWork2 |= kBarFromSystem;
        const TStavePoint lines = CStaveLines::RowsAt(stave, B.left);
        // This undoes the shift of the merge: with a drop of -200 and a stave 1000 rows below
        // yTop, SkewShift gives -5 and the line is expected 5 columns right of B.left.
        int expected = B.left;
        if (B.left < stave.xStart + sp)
            expected = stave.xStart;
        else if (skew)
            expected = B.left - SkewShift(stave.drop, lines.y[0] - yTop);
        else
            expected = B.left + MergeOffsetAt(stave, B.left);
        // The deviation found on the last accepted stave is carried along, so a line that drifts
        // steadily down the system stays inside its window.
        int wl = std::max(0, std::min<int>(B.left, carried + expected - sp / 2));
        int wr = std::min(W, std::max<int>(B.right, expected + carried + B.Width() + sp / 2));
        if (index + 1 < merged.Count() && merged[index + 1].left < wr) {
            // The window slides away from a neighbour by half the overlap and keeps its width. If
            // wr = 321 and the next line starts at 313, both edges move 4 columns left.
            const int overlap = (wr - merged[index + 1].left) / 2;
            wl = std::max(0, wl - overlap);
            wr -= overlap;
        }
        if (index > 1 && merged[index - 1].right > wl) {
            const int overlap = (merged[index - 1].right - wl) / 2;
            wl += overlap;
            wr = std::min(W, wr + overlap);
        }
        TBarlineRecord& entry = rowOf(s)[c];
        // Cleared first, so that a stave on which nothing is found is left with left = 0 and kind
        // = 0, which the later steps take as empty.
        entry = TBarlineRecord{};
        TShortRect window;
        ShortRectSet(window, wl, lines.y[0] - u, wr, lines.y[4] + u);
        int mn = 0, big = 0, mean = 0;
        if (ProjectColumnsClipped(window, mn, big, mean) == 0)
            continue;
        // A tall column sets the level just under its own height, a low one falls back to one and
        // a half spacings. Above 192 dpi with sp = 20 and u = 4, big = 88 gives 88 - 5 - 4 = 79,
        // while big = 40 gives 30.
        const int level = big > 2 * sp + (m_dpi > 192 ? sp / 2 : -(sp / 2)) ? big - big / 16 - u : sp + sp / 2;
        int x = 0, width = 0;
        int kind = MeasureLineWidth(window, level, x, width);
        const TBarlineRow& row = rowOf(s);
        // A thick line must be at least three and a half spacings high, and a line within half a
        // unit of the previous entry is the same ink and may not be used twice.
        const bool used = kind != 0 && (kind != kBarThick || big >= 4 * sp - sp / 2) &&
                          (c == 1 || 2 * std::abs(x - row[c - 1].left) >= u);
        if (!used)
            continue;
        if (x + u < stave.xStart) {
            kind = kBarThin;
            x = stave.xStart;
            width = u >= 3 ? u : 3;
        }
        ShortRectSet(window, x, lines.y[0] - u, x + width, lines.y[4] + u);
        // The place is stored with kind 0 before the end test. If the ends are refused, the entry
        // stays that way and counts as missing below.
        entry = TBarlineRecord{window.left, window.top, window.right, window.bottom, 0};
        // The end test is for lines standing alone: a spacing away from both stave ends, with no
        // merged neighbour within two units.
        if (x - stave.xStart >= sp && stave.xEnd - (x + width) >= sp && (stave.systemWork1 & 12) == 0 &&
            (index == 1 || merged[index - 1].right <= B.left - 2 * u) &&
            (index + 1 >= merged.Count() || merged[index + 1].left >= B.right + 2 * u)) {
            if (TestBarlineEnds(stave, window, stave.columnInk / 8 + sp) == 0)
                continue;
            kind |= kBarShort;
        }
        // The start mark replaces the width kind instead of being added to it.
        if (kind != 0 && x - 2 * u < stave.xStart)
            kind = kBarStart;
        entry.kind = static_cast<std::int16_t>(kind);
        shifts[static_cast<std::size_t>(s - first)] = x - expected;
        carried = x - expected;
    }

    // The staves must agree on the place of the line.
    long sum = 0;
    for (int k = 1; k < n; ++k)
        sum += shifts[static_cast<std::size_t>(k)];
    const TBarlineRecord& head = rowOf(first)[c];
    int deviation = 0, spStar = recordOf(end - 1).lineDistance;
    for (int k = 1; k < n; ++k) {
        const int s = first + k;
        const TBarlineRecord& e = rowOf(s)[c];
        if (e.left == 0)
            continue;
        const TStaveRecord& stave = recordOf(s);
        // Each place is taken back to the first stave's coordinates and freed of its own deviation
        // beyond the average, so a common drift is not held against the line.
        const int corrected = skew ? e.left + SkewShift(stave.drop, e.top - head.top) : e.left - MergeOffsetAt(stave, e.left);
        const long relative = shifts[static_cast<std::size_t>(k)] - sum / n;
        deviation = std::max(deviation, static_cast<int>(std::abs(corrected - head.left - relative)));
        spStar = stave.lineDistance;
    }
    // With a spacing of 20 the limit is 10 + 5 = 15 columns.
    if (deviation >= spStar / 2 + spStar / 4)
        return;

    // End marks, end tests and vote.
    int allowance = n / 4, vote = n / 4;
    int missing = 0;  // staves on which no line was taken (none measured there, or its ends refused)
    for (int s = first; s < end; ++s) {
        TStaveRecord& stave = recordOf(s);
        TBarlineRow& row = rowOf(s);
        const TBarlineRecord e = row[c];
        // Until the verdict, bottom and kind of the header hold this line's marks for stopping at
        // the top and at the bottom. They join the tallies in top and right only if the line is
        // kept.
        row.Header().bottom = 0;
        row.Header().kind = 0;
        if (e.kind == 0) {
            ++missing;
            continue;
        }
        table.current = s;
        const int x = e.left, x2 = e.right, top = e.top, bot = e.bottom;
        const int ink = stave.columnInk, level = ink + ink / 4, flags = stave.systemWork2;
        const auto band = [&](int from, int to) {
            TShortRect r;
            ShortRectSet(r, x - spStar / 2, from, x2 + spStar / 2, to);
            return r;
        };
        if (stave.systemWork1 & 16) {
            allowance = n / 2 + n / 4;
            TShortRect r = band(top, bot);
            int mn = 0, big = 0, mean = 0;
            ProjectColumnsClipped(r, mn, big, mean);
            if (big > bot - top - 2 * u && MeasureCentreLine(band(top, bot), level, big) == 0)
                allowance = n / 2 + n / 4 - 1;
        }
        // Near the stave start the ends are not tested, and the stave costs neither allowance nor
        // vote.
        if (std::abs(x - stave.xStart) <= 2 * spStar)
            continue;
        // Whether the line runs on through the band (its height taken as `height` when given).
        const auto runsOn = [&](int from, int to, int height) {
            TShortRect r = band(from, to);
            int mn = 0, big = 0, mean = 0;
            if (ProjectColumnsClipped(r, mn, big, mean) == 0)
                return false;
            if (height < 0)
                height = r.Height();
            // At most a unit and a half of the height may be white: with u = 4 and 100 rows, the
            // fullest column needs more than 94.
            if (big <= height - u - u / 2)
                return false;
            return MeasureCentreLine(band(from, to), level, big) != 0 || stave.xEnd - x < 4 * spStar ||
                   (c > 2 && x - row[c - 1].right <= u);
        };
        // The band is stretched one spacing past the end; a column that still fills it shows that
        // the line goes on, and the mark stays 0.
        row.Header().bottom = runsOn(std::max(0, top - spStar), bot, -1) ? 0 : 1;
        row.Header().kind = runsOn(top, std::min(H, bot + spStar), -1) ? 0 : 1;
        bool pass = (flags & kBarSpaceAbove) && (flags & kBarSpaceBelow);
        if (!pass) {
            const auto clear = [&](int from, int to) {
                return StripColumns(x - spStar / 2, from, x2 + spStar / 2, to).max < u;
            };
            const bool clearAbove = clear(std::max(0, top - u - spStar), std::max(0, top - u));
            const bool clearBelow = clear(std::min(H, bot + u), std::min(H, bot + u + spStar));
            const bool above = flags & kBarSpaceAbove, below = flags & kBarSpaceBelow;
            // On a side without space lines the strip beyond the stave must be clear, and on a
            // side with them the line must run on into the space.
            pass = (!above && clearAbove &&
                    ((below && runsOn(top, std::min(H, bot + spStar), -1)) ||
                     (!below && clearBelow && runsOn(std::max(0, top - u), std::min(H, bot + u), bot - top)))) ||
                   (!below && clearBelow && above && runsOn(std::max(0, top - spStar), bot, -1));
            if (!pass) {
                // The second chance tests the end itself, but just on the sides that have no space
                // lines.
                const bool topOk = above || TestBarlineTop(e) == 1;
                pass = below ? topOk : topOk && TestBarlineBottom(e) == 1;
            }
        }
        if (!pass)
            --allowance;
        // The line must rise above the usual stave ink by more than two spacings: with ink = 15
        // and a spacing of 20, a fullest column of 55 still loses the vote.
        if (m_dpi > 192 && StripColumns(x - u, top, x2 + u, bot).max <= ink + 2 * stave.lineDistance)
            --vote;
    }
    // A system barline crosses every stave. A stave without the line fails its end test; in a system whose
    // staves are joined through at their right ends (barlines run through it all) the line must be on every
    // stave, else stems and rests that happen to line up on the other staves pass for a barline.
    const bool joinedThrough = (recordOf(first).systemWork1 & 16) != 0;
    // Missing staves use up the same allowance as failed ends: an allowance of 1 bears one missing
    // stave, and a second makes it -1.
    const bool keep = allowance - missing >= 0 && vote >= 0 && !(joinedThrough && missing > 0);
    for (int s = first; s < end; ++s) {
        TBarlineRow& row = rowOf(s);
        if (keep) {
            // Staves without the line grow by an empty entry too, which keeps the rows aligned for
            // ClassifyBarlineWidths.
            row.SetCount(c + 1);
            row.Header().top = static_cast<std::int16_t>(row.Header().top + row.Header().bottom);
            row.Header().right = static_cast<std::int16_t>(row.Header().right + row.Header().kind);
        }
        row.Header().bottom = 0;
        row.Header().kind = 0;
    }
}
