// A stave's ends settled where its five lines stop together. The line tracing and the projections of the end
// windows can run a stave's end on into whatever lies beside it on the rows of one line (an instrument name, a
// title, the stave of a neighbouring part). Here every column near an end is asked whether all five lines pass
// through it as thin runs; the stave begins (ends) at the outermost column of the run of such columns, across
// short breaks of the lines and a stroke (a join or a closing barline) that touches them, but never across a
// gap to a stroke beyond the lines (a brace left of a system's join).
#include "recognition/RecogPage.h"

#include <algorithm>
#include <cmath>

namespace {

std::size_t At(int i)
{
    return static_cast<std::size_t>(i);
}

constexpr auto kNoLines = CRecogPage::ELineColumn::None;
constexpr auto kBroken = CRecogPage::ELineColumn::Broken;
constexpr auto kStroke = CRecogPage::ELineColumn::Stroke;
constexpr auto kLines = CRecogPage::ELineColumn::Lines;

}  // namespace

bool CRecogPage::NearestInkRun(const std::int16_t* record, int y, int reach, int& start, int& end)
{
    const std::int16_t* bounds = record + CRunImage::kHeaderWords;
    const int runs = (record[0] - CRunImage::kHeaderWords) / 2;
    int best = reach + 1;
    for (int k = CRunImage::FirstInkRunEndingAfter(record, y - reach); k < runs && bounds[2 * k] <= y + reach; ++k) {
        const int s = bounds[2 * k], e = bounds[2 * k + 1];
        if (e <= s)
            continue;
        const int distance = y < s ? s - y : y >= e ? y - (e - 1) : 0;
        if (distance < best) {
            best = distance;
            start = s;
            end = e;
        }
    }
    return best <= reach;
}

double CRecogPage::StaveLineRowAt(const TStaveRecord& stave, int line, int x)
{
    const int n = std::clamp(stave.pointCount, 0, kStaveMaxPoints);
    if (n == 0)
        return 0;
    const auto& p = stave.points;
    const auto l = At(line);
    if (n == 1)
        return p[0].y[l];
    // The segment that holds x; beyond the ends the end segments go straight on.
    int i = 0;
    while (i < n - 2 && p[At(i + 1)].x < x)
        ++i;
    const TStavePoint& a = p[At(i)];
    const TStavePoint& b = p[At(i + 1)];
    if (b.x == a.x)
        return a.y[l];
    return a.y[l] + static_cast<double>(b.y[l] - a.y[l]) * (x - a.x) / (b.x - a.x);
}

CRecogPage::ELineColumn CRecogPage::LineColumnKind(const TStaveRecord& stave, int x) const
{
    const std::int16_t* column = m_runImage.GetColumnRecord(x);
    if (!column || x >= m_geometry.width)
        return kNoLines;
    const int u = m_unit;
    // How far a line's ink may lie from its row: half a unit of error in the row and half of a thick line.
    const int reach = std::max(u / 2, 1) + 1;
    ELineColumn kind = kLines;
    int missing = 0;
    for (int line = 0; line < 5; ++line) {
        const int y = static_cast<int>(std::lround(StaveLineRowAt(stave, line, x)));
        int start = 0, end = 0;
        if (!NearestInkRun(column, y, reach, start, end)) {
            if (++missing > 2)
                return kNoLines;
        } else if (end - start > 2 * u) {
            kind = kStroke;
        }
    }
    return missing == 0 ? kind : kBroken;
}

void CRecogPage::SettleStaveEndsOnLines(TStaveRecord& stave) const
{
    const int n = stave.pointCount;
    if (n < 2 || stave.lineDistance <= 0)
        return;
    const int w = m_geometry.width;
    const int gap = std::max(m_dpi / 32, 1);  // the longest break of a line bridged
    const int interline = stave.lineDistance;
    const auto kind = [&](int x) { return x >= 0 && x < w ? LineColumnKind(stave, x) : kNoLines; };
    // Whether the lines run on from x in direction `step`: at least half the columns of one line distance.
    const auto sustained = [&](int x, int step) {
        int lines = 0;
        for (int i = 0; i < interline; ++i)
            lines += kind(x + step * i) == kLines ? 1 : 0;
        return 2 * lines >= interline;
    };
    // From `from` inwards (direction `step`) to the first column where the lines run on; -1 when none before `to`.
    const auto anchor = [&](int from, int to, int step) {
        for (int x = from; step > 0 ? x < to : x > to; x += step)
            if (kind(x) == kLines && sustained(x, step))
                return x;
        return -1;
    };
    // From a column on the lines outwards (direction `step`) to the last column the lines reach together.
    // A stroke is crossed when it touches the lines, or when only broken columns (a speck of paper on a line
    // beside a clef, on a degraded page) lie between: a column where the lines are gone stops the walk there.
    const auto reachOut = [&](int x, int step) {
        int end = x, missed = 0;
        bool gone = false;  // a column without the lines since `end`
        for (int c = x + step; c >= 0 && c < w; c += step) {
            const ELineColumn k = kind(c);
            if (k == kLines) {
                end = c;
                missed = 0;
                gone = false;
            } else if (k == kStroke && !gone) {
                end = c;  // a stroke that touches the lines: they end in it, or go on past it
                missed = 0;
            } else if (k == kStroke || ++missed > gap) {
                break;
            } else if (k == kNoLines) {
                gone = true;
            }
        }
        return end;
    };
    const int middle = (stave.xStart + stave.xEnd) / 2;
    const int left = anchor(std::max(stave.xStart, 0), middle, 1);
    const int right = anchor(std::min(stave.xEnd, w - 1), middle, -1);
    if (left < 0 || right < 0 || left >= right)
        return;
    const int xStart = reachOut(left, -1);
    const int xEnd = reachOut(right, 1);
    // The end points take the rows of the lines at their new columns.
    TStavePoint& first = stave.points[0];
    TStavePoint& last = stave.points[At(n - 1)];
    TStavePoint newFirst = first, newLast = last;
    newFirst.x = xStart;
    newLast.x = xEnd;
    for (int line = 0; line < 5; ++line) {
        newFirst.y[At(line)] = static_cast<std::int32_t>(std::lround(StaveLineRowAt(stave, line, xStart)));
        newLast.y[At(line)] = static_cast<std::int32_t>(std::lround(StaveLineRowAt(stave, line, xEnd)));
    }
    first = newFirst;
    last = newLast;
    stave.xStart = xStart;
    stave.xEnd = xEnd;
}
