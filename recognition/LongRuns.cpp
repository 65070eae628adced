// Long horizontal runs: bands of a few rows whose middle part is mostly ink are traced outwards along the row runs
// into segments, and the ends of the segments are pushed outwards where the line goes on. Integer arithmetic
// throughout, halving by arithmetic shift, as the thresholds were tuned with it.
//
// Choices where the rules are silent:
// - A band in which no row qualifies consumes no row after its start: the scan goes on with the next row.
// - A probe that finds no run reports its right end as the probed x; callers only look at it with a length.
// - "Black pixels of a row" count the page's own pixels only, never the padding bits at the end of a row.
#include "recognition/RecogPage.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct TRowRun {
    int start = 0;
    int end = 0;
};

// The ink runs of a row record; `i` counts them from 0.
class CRowRuns {
public:
    explicit CRowRuns(const std::int16_t* record)
        : m_record(record),
          m_bounds(record ? record + CRunImage::kHeaderWords : nullptr),
          m_count(record ? (record[0] - CRunImage::kHeaderWords) / 2 : 0)
    {
    }
    int Count() const { return m_count; }
    TRowRun At(int i) const { return {m_bounds[2 * i], m_bounds[2 * i + 1]}; }
    // The first ink run that ends after x (Count() when none).
    int FirstEndingAfter(int x) const { return m_record ? CRunImage::FirstInkRunEndingAfter(m_record, x) : 0; }

private:
    const std::int16_t* m_record;
    const std::int16_t* m_bounds;
    int m_count;
};

}  // namespace

int CRecogPage::RowInk(int row, int a, int b) const
{
    return m_runImage.RowInk(row, a, b);
}

bool CRecogPage::IsMostlyBlack(int row) const
{
    const int w = m_geometry.width;
    return RowInk(row, 0, w) > w / 2 + w / 4;
}

int CRecogPage::DensestRowWindow(int row, int window) const
{
    const int w = m_geometry.width;
    const int step = std::max(window / 4, 1);
    int best = 0, bestInk = -1;
    for (int x = 0; x + window <= w; x += step) {
        const int ink = RowInk(row, x, x + window);
        if (ink > bestInk) {
            bestInk = ink;
            best = x;
        }
    }
    return best;
}

int CRecogPage::BuildLongRuns(TLongRunTable& table) const
{
    const int u = m_unit, s = m_sixth, w = m_geometry.width, h = m_geometry.height;
    const int x0 = w / 2 - 2 * s;
    int top = 4 * u;
    // A dark page edge at the top is not a line.
    while (top < s + 2 * u && IsMostlyBlack(top))
        ++top;
    // Walks the rows as the bands are traced: rows with little ink are skipped, and in the bottom band mostly black
    // ones too; `trace` returns the rows a band consumed after its first, -1 when a table overflowed.
    const auto walk = [&](const auto& trace) {
        for (int y = top; y < h - u;) {
            if (RowInk(y, 0, w) < s || (y >= h - 2 * u - s && IsMostlyBlack(y))) {
                ++y;
                continue;
            }
            const int consumed = trace(y);
            if (consumed < 0)
                return false;
            y += consumed + 1;
        }
        return true;
    };
    if (!walk([&](int row) { return TraceLongRun(row, table, 2 * s, x0); }))
        return -1;

    // A stave that does not reach the middle of the page (a closing system of a few measures) gives no segment
    // there: rows that lie away from every segment found are traced again from the window of the row that holds
    // the most ink. A segment found so is kept only when it is as long as the shortest stave stored (an eighth of
    // the page), and marked: an ossia staff above a stave is found so too, and stave detection leaves it out.
    std::vector<bool> near(static_cast<std::size_t>(h), false);
    const int margin = s / 8 + u;
    for (int i = 0; i < table.count; ++i) {
        const TLongRun& r = table.records[static_cast<std::size_t>(i)];
        const int lo = std::min({r.yLeft, r.yRight, r.y, r.yFirst}) - margin;
        const int hi = std::max({r.yLeft, r.yRight, r.y, r.yFirst}) + margin;
        for (int y = std::max(lo, 0); y <= std::min(hi, h - 1); ++y)
            near[static_cast<std::size_t>(y)] = true;
    }
    auto extra = std::make_unique<TLongRunTable>();
    const bool traced = walk([&](int row) {
        if (near[static_cast<std::size_t>(row)])
            return 0;
        const int x = DensestRowWindow(row, 4 * s);
        if (x == x0 || RowInk(row, x, x + 4 * s) <= 2 * s)
            return 0;
        const int before = extra->count;
        const int consumed = TraceLongRun(row, *extra, 2 * s, x);
        if (consumed >= 0 && extra->count > before) {
            // Judged after its ends were followed as they will be later: a thin line steps between rows.
            TLongRun record = extra->records[static_cast<std::size_t>(before)];
            ExtendLongRunEnd(record, 1);
            ExtendLongRunEnd(record, -1);
            if (record.Length() < w / 8)
                extra->count = static_cast<std::int16_t>(before);
            else
                extra->records[static_cast<std::size_t>(before)].offMiddle = true;
        }
        return consumed;
    });
    if (!traced || table.count + extra->count > kLongRunCapacity) {
        table.count = 0;
        return -1;
    }
    // Both lists run down the page: merged by their first rows.
    const TLongRunTable central = table;
    int i = 0, j = 0, k = 0;
    while (i < central.count || j < extra->count) {
        const bool takeCentral =
            j >= extra->count || (i < central.count && central.records[static_cast<std::size_t>(i)].yFirst <=
                                                           extra->records[static_cast<std::size_t>(j)].yFirst);
        table.records[static_cast<std::size_t>(k++)] =
            takeCentral ? central.records[static_cast<std::size_t>(i++)] : extra->records[static_cast<std::size_t>(j++)];
    }
    table.count = static_cast<std::int16_t>(k);
    return table.count;
}

int CRecogPage::TraceLongRun(int y0, TLongRunTable& table, int halfWindow, int x0) const
{
    const int c = halfWindow, u = m_unit, s = m_sixth, h = m_geometry.height;
    TLongRun* record = nullptr;
    bool offset = false;
    int y = y0;
    for (; y < h && y < y0 + s / 8; ++y) {
        const int centre = RowInk(y, x0, x0 + 2 * c);
        const int total = RowInk(y, x0 - c, x0) + centre + RowInk(y, x0 + 2 * c, x0 + 3 * c);
        if (centre <= c) {
            if (total > c && (offset || total > 2 * centre))
                offset = true;
            else
                break;
        }
        const int v = centre <= c ? total >> 1 : centre;
        const auto place = [&](TLongRun& r) {
            r.xLeft = r.winLeft = static_cast<std::int16_t>(x0 + ((2 * c - v) >> 1));
            r.xRight = r.winRight = static_cast<std::int16_t>(x0 + 2 * c - ((2 * c - v) >> 1));
        };
        if (!record) {
            if (table.count >= kLongRunCapacity) {
                table.count = 0;
                return -1;
            }
            record = &table.records[static_cast<std::size_t>(table.count++)];
            *record = TLongRun();
            place(*record);
            record->yLeft = record->yRight = record->y = record->yFirst = static_cast<std::int16_t>(y0);
        } else if (v > record->winRight - record->winLeft) {
            place(*record);
            record->yLeft = record->yRight = record->y = static_cast<std::int16_t>(y);
        }
    }
    if (!record)
        return 0;
    const int consumed = y - 1 - y0;
    // The ends: probes just outside the window on each side, farther out when the first finds little.
    for (int row = y0; row <= record->y + u && row < h; ++row) {
        const auto probe = [&](const int (&xs)[3]) {
            int best = 0, bestEnd = 0;
            for (int i = 0; i < 3; ++i) {
                if (i > 0 && best >= c)
                    break;
                int length = 0, end = 0;
                RunExtentAt(row, xs[i], length, end);
                if (length > best) {
                    best = length;
                    bestEnd = end;
                }
            }
            if (best > c) {
                if (bestEnd - best < record->xLeft) {
                    record->xLeft = static_cast<std::int16_t>(bestEnd - best);
                    record->yLeft = static_cast<std::int16_t>(row);
                }
                if (bestEnd > record->xRight) {
                    record->xRight = static_cast<std::int16_t>(bestEnd);
                    record->yRight = static_cast<std::int16_t>(row);
                }
            }
        };
        probe({x0 - u, x0 - s / 2, x0 - s});
        probe({x0 + 2 * c + u, x0 + 2 * c + s / 2, x0 + 2 * c + s});
    }
    // A tilted segment takes the middle of its end rows.
    if ((record->yLeft - record->y) * (record->yRight - record->yFirst) >= u)
        record->y = record->yFirst = static_cast<std::int16_t>((record->yLeft + record->yRight) >> 1);
    return consumed;
}

void CRecogPage::RunExtentAt(int row, int x, int& length, int& end) const
{
    length = 0;
    end = x;
    const int d = m_dpi, w = m_geometry.width;
    const CRowRuns runs(m_runImage.GetRowRecord(row));
    if (runs.Count() == 0 || x < runs.At(0).start || x >= w)
        return;
    const int i = runs.FirstEndingAfter(x);
    if (i >= runs.Count())
        return;
    const TRowRun run = runs.At(i);
    const auto report = [&](int start, int stop) {
        end = std::min(stop, w);
        length = std::max(end - start, 0);
    };
    if (x < run.start) {
        // In the gap between runs i - 1 and i.
        const TRowRun before = runs.At(i - 1);
        const int g = run.start - before.end;
        if (g < d / 32 && before.end - before.start >= 2 * g && run.end - run.start >= 2 * g &&
            run.end - before.start >= 4 * g)
            report(before.start, run.end);
        return;
    }
    const int l = run.end - run.start;
    if (l > d / 8) {
        report(run.start, run.end);
        return;
    }
    int start = run.start, stop = run.end, gaps = 0, ink = l;
    // Leftwards: one run, and the one before it when the first is long enough to vouch for it.
    if (i >= 1) {
        const TRowRun p1 = runs.At(i - 1);
        const int g1 = run.start - p1.end, l1 = p1.end - p1.start;
        if (g1 < d / 16 && g1 < 2 * l && g1 < 2 * l1) {
            start = p1.start;
            gaps += g1;
            ink += l1;
            if (l1 >= d / 16 && i >= 2) {
                const TRowRun p2 = runs.At(i - 2);
                const int g2 = p1.start - p2.end;
                if (g2 < d / 16 && g2 < 2 * l1) {
                    start = p2.start;
                    gaps += g2;
                    ink += p2.end - p2.start;
                }
            }
        }
    }
    // Rightwards likewise, with narrower gaps.
    if (i + 1 < runs.Count()) {
        const TRowRun n1 = runs.At(i + 1);
        const int h1 = n1.start - run.end, r1 = n1.end - n1.start;
        if (h1 < d / 32 && h1 < 2 * l && h1 < 2 * r1) {
            stop = n1.end;
            gaps += h1;
            ink += r1;
            if (i + 2 < runs.Count()) {
                const TRowRun n2 = runs.At(i + 2);
                const int h2 = n2.start - n1.end, r2 = n2.end - n2.start;
                if (r2 >= d / 16 && h2 < 2 * r1 && h2 < d / 16 && h2 < 2 * r2) {
                    stop = n2.end;
                    gaps += h2;
                    ink += r2;
                }
            }
        }
    }
    if (gaps < ink)
        report(start, stop);
    else
        report(run.start, run.end);
}

void CRecogPage::RunLengthAt(int row, int x, int& length, int& end) const
{
    length = 0;
    end = x;
    const CRowRuns runs(m_runImage.GetRowRecord(row));
    if (x < 0 || x >= m_geometry.width || runs.Count() == 0)
        return;
    const int i = runs.FirstEndingAfter(x);
    if (i >= runs.Count() || x < runs.At(i).start)
        return;
    end = std::min<int>(runs.At(i).end, m_geometry.width);
    length = std::max(end - runs.At(i).start, 0);
}

bool CRecogPage::ExtendLongRunEnd(TLongRun& record, int side) const
{
    const int u = m_unit, s = m_sixth;
    const bool right = side > 0;
    const int row = right ? record.yRight : record.yLeft;
    // Follows the line from the end's row upwards (direction -1) or downwards (+1), on up to u rows.
    const auto follow = [&](int direction, int& endX, int& endRow) {
        endX = right ? record.xRight : record.xLeft;
        endRow = row;
        for (int step = 0, y = row; step < u && y >= 0 && y < m_geometry.height; ++step, y += direction) {
            bool moved = true;
            while (moved) {
                moved = false;
                const int probes[3] = {endX, endX + side * (s / 2), endX + side * s};
                for (int i = 0; i < 3 && !moved; ++i) {
                    int length = 0, end = 0;
                    RunLengthAt(y, probes[i], length, end);
                    const int start = end - length;
                    const bool longEnough = length > (i == 2 ? s : s / 2);
                    if (longEnough && (right ? end > endX : start < endX)) {
                        endX = right ? end : start;
                        endRow = y;
                        moved = true;
                    }
                }
            }
        }
    };
    int upX = 0, upRow = 0, downX = 0, downRow = 0;
    follow(-1, upX, upRow);
    follow(1, downX, downRow);
    const bool takeUp = right ? upX > downX : upX < downX;
    const int x = takeUp ? upX : downX;
    const int y = takeUp ? upRow : downRow;
    const int before = right ? record.xRight : record.xLeft;
    if (right) {
        record.xRight = static_cast<std::int16_t>(x);
        record.yRight = static_cast<std::int16_t>(y);
    } else {
        record.xLeft = static_cast<std::int16_t>(x);
        record.yLeft = static_cast<std::int16_t>(y);
    }
    return x != before;
}

bool CRecogPage::ExtendLongRunEnds(TLongRunTable& table, int which) const
{
    bool moved = false;
    long total = 0;
    for (int i = 0; i < table.count; ++i) {
        TLongRun& record = table.records[static_cast<std::size_t>(i)];
        if (which & 1)
            moved = ExtendLongRunEnd(record, 1) || moved;
        if (which & 2)
            moved = ExtendLongRunEnd(record, -1) || moved;
        total += record.Length();
    }
    table.meanLength = static_cast<std::int16_t>(table.count > 0 ? total / table.count : 0);
    return moved;
}
