// The small figure 8 of an octave clef: below a treble clef in tenor parts, above or below a bass clef, rarely
// above a treble clef. A clef without it ends at a fixed distance from the outer staff line (in spaces: a treble
// clef about 1.6 below the bottom line and 1.4 above the top line, a bass clef within the lines); the figure adds
// about one space of ink beyond that, centred on the clef's columns. It is found as the ink that continues from
// the outer staff line over the clef's columns well past the plain clef's reach, ends in a gap, keeps to the
// clef's columns and encloses a hole (a loop of the 8). Engravers often let it touch the clef's tail, so its
// being apart from the clef is not asked. Single specks of ink (the flipped pixels of a degraded page) count as
// paper.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/ClefReader.h"

namespace {

inline constexpr int kTrebleOctaveUp = 6;
inline constexpr int kTrebleOctaveDown = 7;
inline constexpr int kBassOctaveUp = 8;
inline constexpr int kBassOctaveDown = 9;

// The least reach past the outer staff line, in spaces, that shows the figure: between the plain clef's reach
// and the figure's far edge (treble: plain 1.6 below and 1.4 above, with the figure 2.5 to 2.8; bass: plain
// within the lines, with the figure 1.1 to 1.4).
double LeastReach(int code, bool below)
{
    if (code == kClefTreble)
        return below ? 2.05 : 1.95;
    return 0.7;
}

}  // namespace

bool CClefReader::OctaveFigure(const TShortRect& clef, bool below, double least, TShortRect& figure) const
{
    const int cx = (clef.left + clef.right) / 2;
    const TStavePoint lines = LinesAt(cx);
    const double sp = (lines.y[4] - lines.y[0]) / 4.0;
    if (sp < 4 || clef.Width() <= 0)
        return false;
    const int dir = below ? 1 : -1;
    const int outer = below ? lines.y[4] : lines.y[0];
    const int gap = std::max(2, static_cast<int>(std::lround(sp / 4)));
    const int limit = static_cast<int>(std::lround((least + 1.6) * sp));
    // The ink reaching on from the staff line over the clef's columns, up to the first gap (the figure of a bass
    // clef may begin a little apart from the line).
    const int line = std::max(2, static_cast<int>(std::lround(sp / 5)));
    const int firstGap = static_cast<int>(std::lround(0.6 * sp));
    // Specks (the flipped pixels of a degraded page) are paper throughout: a few in a row of the clef's columns
    // carried the reach of a plain clef's tail on past the least reach of the figure. The row's ink is that of
    // its runs longer than one pixel (the thin end of the tail is two pixels wide at 300 dpi).
    const int shortest = 2;
    const auto rowInk = [&](int y) {
        int ink = 0;
        for (int x = clef.left; x < clef.right;) {
            const TRun run = RowRun(x, y);
            if (run.end <= x)
                break;
            if (run.black && run.end - run.start >= shortest)
                ink += std::min<int>(run.end, clef.right) - std::max<int>(run.start, clef.left);
            x = run.end;
        }
        return ink;
    };
    int last = 0;
    for (int d = 1; d <= limit && d - last <= (last <= line ? firstGap : gap); ++d) {
        const int y = outer + dir * d;
        if (y < 0 || y >= m_height)
            break;
        if (rowInk(y) > 0)
            last = d;
    }
    if (last < least * sp || last > (least + 1.3) * sp)
        return false;
    // The figure: the columns of the clef holding ink in the rows within 1.1 spaces of that end, about half a
    // space to a space wide, with paper beside it (a text line or a beam passing under the clef has ink there).
    const int depth = static_cast<int>(std::lround(1.1 * sp));
    const int from = outer + dir * std::max(line + 1, last - depth), to = outer + dir * last;
    const int top = std::min(from, to), bottom = std::max(from, to) + 1;
    if (top < 0 || bottom > m_height)
        return false;
    // A line passing under the clef (a lyric's extender, a ledger line) is no part of the figure: the pixels of
    // row runs longer than one and a half spaces are not counted.
    const int margin = static_cast<int>(std::lround(0.35 * sp));
    const int longRun = static_cast<int>(std::lround(1.5 * sp));
    std::vector<std::pair<int, int>> crossing;  // [start, end) of the long runs in the figure's rows
    for (int y = top; y < bottom; ++y) {
        for (int x = std::max(0, clef.left - margin); x < std::min(m_width, clef.right + margin);) {
            const TRun run = RowRun(x, y);
            if (run.end <= x)
                break;
            if (run.black && run.end - run.start >= longRun)
                crossing.emplace_back(run.start, run.end);
            x = run.end;
        }
    }
    const auto columnInk = [&](int x) {
        if (x < 0 || x >= m_width)
            return 0;
        int ink = CRunImage::CountInk(Record(false, x), top, bottom);
        for (const auto& [start, end] : crossing)
            ink -= start <= x && x < end ? 1 : 0;
        return ink;
    };
    // A column of the figure holds more ink than the specks of a noisy page put into a column of these rows (on
    // such pages a column of two or three pixels of noise widened the figure past its width).
    const int specks = std::max(1, static_cast<int>(std::lround(sp / 6)));
    int left = m_width, right = -1;
    for (int x = clef.left; x < clef.right; ++x)
        if (columnInk(x) > specks) {
            left = std::min(left, x);
            right = x + 1;
        }
    // Beside the figure only a line crossing every row may stand (a system's barline or bracket), or a speck.
    const auto besideIsClear = [&](int from, int to) {
        for (int x = from; x < to; ++x) {
            const int ink = columnInk(x);
            if (ink > specks && ink < bottom - top)
                return false;
        }
        return true;
    };
    if (right < 0 || !besideIsClear(left - margin, left) || !besideIsClear(right, right + margin))
        return false;
    const int width = right - left;
    if (width < 0.3 * sp || width > 1.3 * sp)
        return false;
    // A hole: a paper pixel shut in by ink on all four sides within a loop's size.
    const int reach = std::max(2, static_cast<int>(std::lround(0.6 * sp)));
    bool hole = false;
    for (int y = top + 1; y + 1 < bottom && !hole; ++y)
        for (int x = left + 1; x + 1 < right && !hole;) {
            const TRun across = RowRun(x, y);
            if (across.end <= x)
                break;
            if (!across.black && across.start > left && across.end < right && across.end - across.start <= reach) {
                const TRun down = ColumnRun(x, y);
                hole = !down.black && down.start > top && down.end < bottom && down.end - down.start <= reach;
            }
            x = across.end;
        }
    if (!hole)
        return false;
    ShortRectSet(figure, left, top, right, bottom);
    return true;
}

int CClefReader::OctaveClef(int code, TShortRect& box) const
{
    if (code != kClefTreble && code != kClefBass)
        return code;
    for (const bool below : { true, false }) {
        TShortRect figure;
        if (!OctaveFigure(box, below, LeastReach(code, below), figure))
            continue;
        box.top = std::min(box.top, figure.top);
        box.bottom = std::max(box.bottom, figure.bottom);
        if (code == kClefTreble)
            return below ? kTrebleOctaveDown : kTrebleOctaveUp;
        return below ? kBassOctaveDown : kBassOctaveUp;
    }
    return code;
}
