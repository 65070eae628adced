// Line tracing on the run tables: the longest ink run of a rectangle, followed outwards along neighbouring rows
// (columns) while it goes on, so that a long, slightly slanted line is found from end to end.
//
// Choices where the rules are silent: the runs of a line are taken whole, also where they reach beyond the
// rectangle (the trace goes beyond it anyway); the gap rule bridges one gap at each end; neighbouring lines off the
// page hold no ink.
#include "recognition/RunImage.h"

#include <algorithm>

namespace {

struct TRun {
    int start = 0;
    int end = 0;
    int line = 0;
    int Length() const { return end - start; }
};

// The runs of rows (or columns) of one image, as seen along the line direction.
class CLines {
public:
    CLines(const CRunImage& image, bool columns) : m_image(image), m_columns(columns) {}
    const std::int16_t* Record(int line) const
    {
        return m_columns ? m_image.GetColumnRecord(line) : m_image.GetRowRecord(line);
    }
    int Limit() const { return m_columns ? m_image.GetGeometry().height : m_image.GetGeometry().width; }
    // The ink run of a line that holds position p; false when p is background or off the page.
    bool InkAt(int line, int p, TRun& run) const
    {
        const std::int16_t* record = Record(line);
        if (!record || p < 0 || p >= Limit())
            return false;
        int start = p, end = 0;
        if (CRunImage::FindRunInRecord(record, start, end, Limit()) != 0 || end <= start)
            return false;
        run = {start, end, line};
        return true;
    }
    // Calls `visit` with every ink run of a line that meets [from, to), whole, from left to right.
    template <class TVisit>
    void ForEachInkRun(int line, int from, int to, TVisit visit) const
    {
        const std::int16_t* record = Record(line);
        if (!record)
            return;
        const std::int16_t* bounds = record + CRunImage::kHeaderWords;
        const int runs = (record[0] - CRunImage::kHeaderWords) / 2;
        for (int k = CRunImage::FirstInkRunEndingAfter(record, from); k < runs && bounds[2 * k] < to; ++k) {
            const int end = std::min<int>(bounds[2 * k + 1], Limit());
            if (end > bounds[2 * k])
                visit(TRun{bounds[2 * k], end, line});
        }
    }
    // The run (of either kind) that holds p.
    int RunAt(int line, int p, int& start, int& end) const
    {
        start = p;
        return CRunImage::FindRunInRecord(Record(line), start, end, Limit());
    }

private:
    const CRunImage& m_image;
    bool m_columns;
};

// Steps 2 to 5 of the trace, shared by rows and columns: the run [e, f) on line r found in the rectangle.
void TraceOutwards(const CLines& lines, TRun best, int gapLimit, int unit, int v, TRunPoint& first, TRunPoint& last)
{
    int e = best.start, f = best.end, r = best.line, r2 = best.line;
    if (gapLimit > 0) {
        const int quarter = std::max(f - e, 2 * unit) / 4;
        int gapStart = 0, gapEnd = 0;
        if (e > 0 && lines.RunAt(r, e - 1, gapStart, gapEnd) == 1 && gapEnd - gapStart < gapLimit) {
            TRun before;
            if (lines.InkAt(r, gapStart - 1, before) && before.Length() > quarter)
                e = before.start;
        }
        if (f < lines.Limit() && lines.RunAt(r, f, gapStart, gapEnd) == 1 && gapEnd - gapStart < gapLimit) {
            TRun after;
            if (lines.InkAt(r, gapEnd, after) && after.Length() > quarter)
                f = after.end;
        }
    }
    // One step of the trace from position p on line l: the run on a neighbouring line, one away or, when that one
    // is beaten by more than v in the direction of the trace, two away; the longer side wins (the lower line
    // index on a tie). `further(a, b)` is true when run a reaches beyond run b by more than v.
    const auto step = [&](int p, int l, auto further, TRun& chosen, int& distance) {
        TRun sides[2];
        int distances[2] = {0, 0};
        bool found[2] = {false, false};
        for (int side = 0; side < 2; ++side) {
            const int direction = side == 0 ? -1 : 1;
            TRun near, far;
            if (!lines.InkAt(l + direction, p, near))
                continue;
            found[side] = true;
            sides[side] = near;
            distances[side] = 1;
            if (lines.InkAt(l + 2 * direction, p, far) && further(far, near)) {
                sides[side] = far;
                distances[side] = 2;
            }
        }
        if (!found[0] && !found[1])
            return false;
        const int pick = !found[1] || (found[0] && sides[0].Length() >= sides[1].Length()) ? 0 : 1;
        chosen = sides[pick];
        distance = distances[pick];
        return true;
    };
    for (;;) {
        TRun run;
        int distance = 0;
        if (!step(e, r, [&](const TRun& a, const TRun& b) { return a.start < b.start - v; }, run, distance))
            break;
        const int s = distance == 2 ? 2 * v : v;
        if (!(run.start < e && run.Length() > s && run.end > e + s / 4))
            break;
        e = run.start;
        r = run.line;
    }
    for (;;) {
        TRun run;
        int distance = 0;
        if (!step(f - 1, r2, [&](const TRun& a, const TRun& b) { return a.end > b.end + v; }, run, distance))
            break;
        const int s = distance == 2 ? 2 * v : v;
        if (!(run.end > f && run.Length() > s && run.start < f - s / 4))
            break;
        f = run.end;
        r2 = run.line;
    }
    first = {e, r};
    last = {f, r2};
}

// Step 1 and the rest: the longest accepted ink run of lines [firstLine, endLine) that meets [from, to), traced.
template <class TAccept>
int TraceLongest(const CRunImage& image, bool columns, int firstLine, int endLine, int from, int to, int gapLimit,
                 TAccept accept, TRunPoint& first, TRunPoint& last)
{
    const CLines lines(image, columns);
    const TPageGeometry& geometry = image.GetGeometry();
    TRun best;
    bool found = false;
    endLine = std::min<int>(endLine, columns ? geometry.width : geometry.height);
    for (int line = std::max(firstLine, 0); line < endLine; ++line)
        lines.ForEachInkRun(line, from, to, [&](TRun run) {
            if (accept(run) && (!found || run.Length() > best.Length())) {
                best = run;
                found = true;
            }
        });
    if (!found)
        return 0;
    TraceOutwards(lines, best, gapLimit, image.GetUnit(), image.GetSixth() - image.GetSixth() / 4, first, last);
    return 1;
}

}  // namespace

int CRunImage::FindLongestRowRun(const TShortRect& rect, int gapLimit, TRunPoint& first, TRunPoint& last) const
{
    return TraceLongest(*this, false, rect.top, rect.bottom, rect.left, rect.right, gapLimit,
                        [](TRun&) { return true; }, first, last);
}

int CRunImage::FindLongestColumnRun(const TShortRect& rect, int gapLimit, TRunPoint& first, TRunPoint& last) const
{
    // Which runs stand for a line of the rectangle: one that covers it, one that starts inside and reaches below by
    // less than it lies inside (counted down to the middle of its part below), one that ends inside and lies more
    // inside than above.
    const auto accept = [&](TRun& run) {
        if (run.start <= rect.top && run.end >= rect.bottom)
            return true;
        if (run.start >= rect.top) {
            const int below = std::max(run.end - rect.bottom, 0);
            if (below > 0)
                run.end = (rect.bottom + run.end) / 2;
            return below < rect.bottom - run.start;
        }
        return run.end - rect.top > rect.top - run.start;
    };
    return TraceLongest(*this, true, rect.left, rect.right, rect.top, rect.bottom, gapLimit, accept, first, last);
}
