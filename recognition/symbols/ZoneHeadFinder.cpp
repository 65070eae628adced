/*
 * Finds hollow note heads in a box beside the stave's ink. FindHeads cuts the box into slots of
 * about a line distance, and each slot goes through TryHead, where Refine fits the box to the ink
 * and Classify measures it. An accepted box is stored with its position code and becomes the seed
 * for TryNeighbours. Classify passes its measurements through members: FindLineThrough has to run
 * first, because the position code, the hole and the crossings all depend on m_lineThrough. The
 * mean size of accepted heads feeds back into Refine for later narrow boxes.
 */
#include "recognition/symbols/ZoneHeadFinder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "recognition/RunImage.h"
#include "recognition/StaveLines.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/ComponentMoments.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemPixels.h"

using namespace stempixels;

// Looks for ledger lines in the strip between a head and the stave. Codes count half spaces
// upwards from 128 on the bottom line to 136 on the top line, so a head from 128 to 136 needs no
// search.
int ExamineHeadLedgers(int code, const TLocRect& box, const TStaveRecord& stave, CStaveMeasures& measures,
                       const CLocContext& context)
{
    if (code >= 128 && code <= 136)
        return 0;
    // Ledger steps from the stave to the head: code 124 gives 2 and code 141 gives 2 as well. The
    // limit passed on is two more than that, capped at 20.
    const int d = code < 128 ? (128 - code) / 2 : (code - 136) / 2;
    const int limit = std::min(d + 2, 20);
    const TStavePoint lines = CStaveLines::RowsAt(stave, (box.left + box.right) / 2);
    const double sp = stave.lineDistance;
    TLocRect r = box;
    // The box is widened by a tenth at each side, since a ledger line sticks out past the head: a
    // box 20 wide gains 2 columns on the left and 2 on the right.
    r.left -= static_cast<int>(0.1 * (r.right - r.left));
    r.right += static_cast<int>(0.1 * (r.right - r.left));
    if (code > 136) {
        // Above the stave the strip ends half a space over the top line, so that line itself stays
        // out. The branch below mirrors this under the bottom line.
        r.bottom = static_cast<int>(lines.y[0] - 0.5 * sp);
        r.top += static_cast<int>(0.3 * sp);
    } else {
        r.top = static_cast<int>(0.5 * sp + lines.y[4]);
        r.bottom -= static_cast<int>(0.3 * sp);
    }
    CLocStem scratch;
    scratch.Init(&context);
    return scratch.ExamineCandidate(r, stave, limit, measures);
}

CZoneHeadFinder::CZoneHeadFinder(const CRunImage& image, const TStaveTable& table, const CLocContext& context)
    : m_image(image), m_table(table), m_context(context)
{
}

// Length of the whole ink run through the point, not clipped to a box; 0 on paper, which the
// column walks use as their stop sign.
int CZoneHeadFinder::RunHeight(int x, int y) const
{
    const TRun run = ColumnRun(m_image, x, y);
    return run.ink ? run.Length() : 0;
}

bool CZoneHeadFinder::SetStave(int stave, const TLocRect& box)
{
    if (stave < 0 || stave >= m_table.count)
        return false;
    m_stave = m_table.records[static_cast<std::size_t>(stave)];
    m_sp = m_stave.lineDistance;
    // A box 45 rows high with a line distance of 10 gives 45 / 9 = 5 slots. A line distance of
    // zero or less gives no slots, and FindHeads then gives up.
    m_slotCount = m_sp > 0 ? static_cast<int>((box.bottom - box.top) / (0.9 * m_sp)) : 0;
    return true;
}

// Returns true when at least one head was stored. The list of heads starts afresh with each call,
// while the running mean size is kept from earlier calls.
bool CZoneHeadFinder::FindHeads(const TLocRect& box, int stave, int& value, CStaveMeasures& measures)
{
    value = 0;
    m_count = 0;
    if (!SetStave(stave, box))
        return false;
    m_measures = &measures;
    int c = box.top;
    // Rows that are paper across the whole box are skipped, so the first slot starts at the first
    // ink.
    while (c < box.bottom) {
        const TRun run = RowRun(m_image, box.left, c);
        if (run.ink || run.start > box.left || run.end < box.right)
            break;
        ++c;
    }
    if (m_slotCount <= 0)
        return false;
    // The slot count comes from the full box, so slots get shorter when blank rows were skipped.
    // Rows left over by the division lie in no slot: 47 rows in 5 slots give 9 each and leave 2.
    const int h = (box.bottom - c) / m_slotCount;
    for (int i = 0; i < m_slotCount; ++i) {
        TLocRect slot{box.left, c + i * h, box.right, c + (i + 1) * h};
        TLocRect trial = slot;
        if (TryHead(trial)) {
            TryNeighbours(trial);
        } else if (slot.Width() > 2) {
            // The slot failed as it stands, so it is tried again from just right of its column
            // with the least ink, the leftmost such column on a tie. With the slot at 100 and the
            // least ink in column 102, the new left edge is 103.
            int best = 0, bestValue = 1 << 30;
            for (int x = slot.left; x < slot.right; ++x) {
                const int v = ColumnInk(m_image, x, slot.top, slot.bottom);
                if (v < bestValue) {
                    bestValue = v;
                    best = x - slot.left;
                }
            }
            // TryHead has changed the trial box even though it failed, so the retry starts from
            // the untouched slot.
            trial = slot;
            trial.left = slot.left + best + 1;
            if (trial.left < trial.right && TryHead(trial))
                TryNeighbours(trial);
        }
    }
    return m_count > 0;
}

// Fits and tests the box in place: on success the caller gets the fitted box, on failure a box
// that may have been altered. Once kHeads boxes are stored, a further head still returns true but
// is not recorded.
bool CZoneHeadFinder::TryHead(TLocRect& box)
{
    if (!Refine(box) || !Classify(box))
        return false;
    if (m_count < kHeads) {
        m_heads[static_cast<std::size_t>(m_count)] = box;
        m_codes[static_cast<std::size_t>(m_count)] = m_currentCode;
        ++m_count;
    }
    return true;
}

// Tries the places half a head height below and above a found head, on both sides. Neighbours
// found here do not seed further searches. The upper left is tried when the upper right has
// succeeded.
void CZoneHeadFinder::TryNeighbours(const TLocRect& a)
{
    const int w = a.Width(), f = a.Height() / 2, d = static_cast<int>(0.7 * w);
    const int L = a.left, T = a.top, R = a.right, B = a.bottom;
    auto attempt = [&](TLocRect first, TLocRect second) {
        if (TryHead(first))
            return true;
        return TryHead(second);
    };
    // Each side has two guesses: a box touching the head, then one overlapping it, shifted by 0.7
    // of the width. For a head at columns 100 to 120 the left guesses are 80 to 100 and 86 to 106.
    attempt({2 * L - R, T + f, L, B + f}, {L - d, T + f, R - d, B + f});
    attempt({R, T + f, 2 * R - L, B + f}, {L + d, T + f, R + d, B + f});
    if (!attempt({R, T - f, 2 * R - L, B - f}, {L + d, T - f, R + d, B - f}))
        return;
    attempt({2 * L - R, T - f, L, B - f}, {L - d, T - f, R - d, B - f});
}

bool CZoneHeadFinder::Refine(TLocRect& box) const
{
    if (m_sp <= 0)
        return false;
    // A box narrower than 1.3 spaces cannot hold a head, so its right edge is reset to the mean
    // accepted width, or to two spaces while no head has been accepted.
    if (box.Width() / m_sp < 1.3)
        box.right = box.left + (m_acceptedCount > 0 ? static_cast<int>(m_meanWidth) : static_cast<int>(2 * m_sp));
    // Rows and columns are trimmed in turn because each test depends on the other extent: the row
    // test uses the width, the column test the middle row. ExtendRows can move that middle row,
    // hence the last column pass.
    TrimRows(box);
    TrimColumns(box);
    TrimRows(box);
    ExtendRows(box);
    TrimColumns(box);
    return box.Height() > 0.5 * m_sp && box.Width() > 0.5 * m_sp;
}

void CZoneHeadFinder::TrimRows(TLocRect& box) const
{
    const int width = box.Width();
    if (width <= 0 || box.Height() <= 1)
        return;
    // A row is open when paper runs from the box's edge over more than half its width, so it lies
    // outside the head's outline. The right edge is tried when no row is open from the left.
    auto fromLeft = [&](int row) {
        const TRun run = RowRun(m_image, box.left, row);
        return !run.ink && run.end - box.left > 0.5 * width;
    };
    auto fromRight = [&](int row) {
        const TRun run = RowRun(m_image, box.right - 1, row);
        return !run.ink && box.right - run.start > 0.5 * width;
    };
    // The top moves below the lowest open row of the upper half, the bottom onto the highest open row of the lower
    // half: each half is searched from the middle outwards and the search stops at the first open row.
    int half = box.Height() / 2;
    for (auto test : {0, 1}) {
        int open = -1;
        for (int row = box.top + half - 1; row >= box.top && open < 0; --row)
            if (test == 0 ? fromLeft(row) : fromRight(row))
                open = row;
        if (open >= 0) {
            box.top = open + 1;
            break;
        }
    }
    // The half is taken anew since the top may have moved. With an odd height the middle row is in
    // neither half: 9 rows give rows 0 to 3 and 5 to 8.
    half = box.Height() / 2;
    for (auto test : {0, 1}) {
        int open = -1;
        for (int row = box.bottom - half; row < box.bottom && open < 0; ++row)
            if (test == 0 ? fromLeft(row) : fromRight(row))
                open = row;
        if (open >= 0) {
            box.bottom = open;
            break;
        }
    }
}

// Lets a box that is less than a space high follow the head's hole, then its lower rim, downwards.
// The height is checked before the walk and not at each row, so the result may exceed a space.
void CZoneHeadFinder::ExtendRows(TLocRect& box) const
{
    const int pageH = PageHeight(m_image);
    auto strictlyInside = [&](const TRun& run) { return run.start > box.left && run.end < box.right; };
    if (box.Height() < m_sp) {
        int x = (box.left + box.right) / 2;
        bool black = false;
        while (box.bottom < pageH) {
            const TRun run = RowRun(m_image, x, box.bottom);
            if (!black) {
                // A paper run closed on both sides within the box is still the hole. The walk
                // moves to the middle of each run, so it can follow a slanted hole.
                if (!run.ink && strictlyInside(run)) {
                    ++box.bottom;
                    x = (run.start + run.end) / 2;
                    continue;
                }
                if (!run.ink)
                    break;
                black = true;
            }
            if (run.ink && strictlyInside(run)) {
                ++box.bottom;
                x = (run.start + run.end) / 2;
                continue;
            }
            break;
        }
    }
    // Upwards the box grows over closed paper rows alone and stops at the first ink, so no upper
    // rim is added. Growth downwards may already have made this walk unnecessary.
    if (box.Height() < m_sp) {
        int x = (box.left + box.right) / 2;
        while (box.top > 0) {
            const TRun run = RowRun(m_image, x, box.top - 1);
            if (run.ink || !strictlyInside(run))
                break;
            --box.top;
            x = (run.start + run.end) / 2;
        }
    }
}

void CZoneHeadFinder::TrimColumns(TLocRect& box) const
{
    const int y = (box.top + box.bottom) / 2;
    const int step = std::max(2, static_cast<int>(0.1 * m_sp));
    const int low = static_cast<int>(std::ceil(0.4 * m_sp));
    // The walks below ask for the same few columns again and again: their heights at row y are kept.
    std::array<std::pair<int, int>, 8> known;
    known.fill({std::numeric_limits<int>::min(), 0});
    const auto heightAt = [&](int x) {
        // Columns share eight places by their low three bits, so a new column replaces the one
        // eight away. This holds because y is fixed for the whole call; the starting key is a
        // value no column has.
        std::pair<int, int>& slot = known[static_cast<std::size_t>(x & 7)];
        if (slot.first != x)
            slot = {x, RunHeight(x, y)};
        return slot.second;
    };
    // Left growth over ever shorter columns.
    int a = box.Width();
    while (box.left > 0) {
        const int h = heightAt(box.left);
        if (h == 0 || h > a)
            break;
        // A column as high as the last one is taken when the next is lower. On a level stretch the
        // walk stops, so it does not run out along a staff line.
        if (h == a && heightAt(box.left - 1) >= a)
            break;
        a = h;
        --box.left;
    }
    while (box.left < box.right - 1 && heightAt(box.left) == 0)
        ++box.left;
    // Low columns are cut off, except where the height climbs steeply twice in a row, which marks
    // the tip of a head. With a space of 10 the step is 2: heights 2, 5, 8 are kept, while 3, 3, 3
    // are cut.
    while (box.left < box.right - 1 && heightAt(box.left) <= low) {
        const int next = heightAt(box.left + 1), after = heightAt(box.left + 2);
        if (next > heightAt(box.left) + step && after > next + step)
            break;
        ++box.left;
    }
    // Right growth.
    a = box.Height();
    int equal = 0;
    const int pageW = PageWidth(m_image);
    while (box.right < pageW) {
        const TRun run = ColumnRun(m_image, box.right, y);
        if (!run.ink)
            break;
        // Height is counted within the box's rows here, so a tall stroke at the edge does not stop
        // growth by its full length.
        const int d = std::min(run.end, box.bottom) - std::max(run.start, box.top);
        if (d > a)
            break;
        if (d == a && d < 0.5 * m_sp) {
            // Four equal thin columns in a row mean a line and not a head. The column that set the
            // height was already added with three equal ones, so stepping back 4 returns to where
            // the thin stretch began.
            if (++equal == 4) {
                box.right -= 4;
                break;
            }
            const int next = heightAt(box.right + 1);
            if (next > a)
                break;
            ++box.right;
            a = next;
            continue;
        }
        equal = 0;
        ++box.right;
        a = d;
    }
    while (box.right - 1 > box.left && heightAt(box.right - 1) == 0)
        --box.right;
    while (box.right - 1 > box.left && heightAt(box.right - 1) < 0.4 * m_sp) {
        const int left = heightAt(box.right - 2), before = heightAt(box.right - 3);
        if (left > heightAt(box.right - 1) + step && before > left + step)
            break;
        --box.right;
    }
}

// Searches outwards from the middle row, up to a quarter of the height, for a row inked across the
// whole box. A row of 0 in m_lineY stands for no line.
bool CZoneHeadFinder::FindLineThrough(const TLocRect& box)
{
    m_lineY = 0;
    const int m = (box.top + box.bottom) / 2, n = box.Height() / 4;
    auto covered = [&](int row) {
        const TRun run = RowRun(m_image, box.left, row);
        return run.ink && run.start <= box.left && run.end >= box.right;
    };
    for (int i = 0; i < n && m_lineY == 0; ++i) {
        for (int dir : {-1, 1}) {
            const int row = m + dir * i;
            if (!covered(row))
                continue;
            int examined = 0;
            for (int r = row + dir; r >= box.top - 1 && r <= box.bottom && covered(r); r += dir)
                ++examined;
            // Moves from the first covered row to the line's middle. In a box of rows 44 to 56
            // with a line on rows 46 to 48, the search meets row 48, counts 2 more and gives 47.
            m_lineY = row + dir * ((examined + 1) / 2);
            break;
        }
    }
    // The line counts as passing through the head when it is no farther from the middle than from
    // the nearer edge of the box.
    m_lineThrough = m_lineY != 0 && std::abs(m_lineY - m) <= std::min(m_lineY - box.top, box.bottom - m_lineY);
    return m_lineThrough;
}

// Returns the widest paper run through the middle column and leaves the mean width in
// m_meanHoleWidth. Runs are not clipped to the box, so a hole that leaks out comes back too wide
// for Classify.
int CZoneHeadFinder::MeasureHoleWidth(const TLocRect& box)
{
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int h = 0, f = 0;
    bool any = false;
    for (int x = cx; x < box.right; ++x) {
        const TRun run = ColumnRun(m_image, x, cy);
        if (!run.ink)
            continue;
        int top = std::max(run.start, box.top + 1), bottom = std::min(run.end, box.bottom - 1);
        if (bottom <= top) {
            top = box.top;
            bottom = box.bottom;
        }
        // The rim's rows are gathered to the right until a column's ink lies strictly inside the
        // span so far, where the rim is closing.
        if (any && top > h && bottom < f)
            break;
        h = any ? std::min(h, top) : top;
        f = any ? std::max(f, bottom) : bottom;
        any = true;
    }
    int sum = 0, widest = 0, thin = 0;
    for (int row = h; row < f; ++row) {
        const TRun run = RowRun(m_image, cx, row);
        if (run.ink)
            continue;
        sum += run.Length();
        widest = std::max(widest, run.Length());
        if (run.start > 0) {
            const TRun rim = RowRun(m_image, run.start - 1, row);
            // A left rim thinner than 5 pixels is tolerated on five rows; the sixth refuses the
            // hole, and the mean width then keeps its former value.
            if (rim.ink && rim.Length() < 5 && ++thin > 5)
                return 0;
        }
    }
    m_meanHoleWidth = f > h ? sum / (f - h) : 0;
    return widest;
}

// Returns the tallest paper run over the hole's columns and leaves in m_rising the share of
// columns whose run starts higher than the one before. With 3 such columns out of 10 it is 0.3. If
// no paper is found it returns 0 and m_rising stays as it was.
int CZoneHeadFinder::MeasureHoleHeight(const TLocRect& box)
{
    const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    int row = cy;
    TRun gap;
    for (; row < box.bottom; ++row) {
        gap = RowRun(m_image, cx, row);
        if (!gap.ink)
            break;
    }
    if (row >= box.bottom)
        return 0;
    int count = 0, tallest = 0, previousTop = box.top;
    for (int x = gap.start; x < gap.end; ++x) {
        const TRun run = ColumnRun(m_image, x, cy);
        const int top = std::max(run.start, box.top), bottom = std::min(run.end, box.bottom);
        if (top < previousTop)
            ++count;
        previousTop = top;
        if (!run.ink)
            tallest = std::max(tallest, bottom - top);
    }
    const int n = gap.end - gap.start;
    m_rising = n > 0 ? static_cast<double>(count) / n : 1.0;
    return tallest;
}

void CZoneHeadFinder::MeasureHole(const TLocRect& box)
{
    m_holeWidth = m_holeHeight = 0;
    const int cx = (box.left + box.right) / 2;
    if (!m_lineThrough) {
        m_holeWidth = MeasureHoleWidth(box);
        m_holeHeight = MeasureHoleHeight(box);
        for (int row : {box.top + 1, box.bottom - 1}) {
            const TRun run = RowRun(m_image, cx, row);
            // A wide closed gap in the outermost rows means the rim is missing there. The width of
            // -1 makes Classify refuse the box.
            if (!run.ink && run.start > box.left && run.end < box.right && run.Length() > 0.4 * box.Width())
                m_holeWidth = -1;
        }
        return;
    }
    const int ink = m_stave.columnInk / 5;
    // The thickest run still taken for the staff line: an ink value of 8 allows 10, and values up
    // to 6 allow 9.
    const int maxThickness = ink > 6 ? ink + 2 : 9;
    TLocRect b = box;
    bool aboveDone = false, belowDone = false;
    double risingAbove = 0, risingBelow = 0;
    int lineThickness = 0;
    for (int i = 0; i < box.Width() && !(aboveDone && belowDone); ++i) {
        // Columns are visited from the middle outwards: cx, cx - 1, cx + 1, cx - 2 and so on,
        // until both halves of the hole have been measured.
        const int x = i % 2 == 0 ? cx + i / 2 : cx - 1 - i / 2;
        if (x < b.left || x >= b.right)
            continue;
        const TRun line = ColumnRun(m_image, x, m_lineY);
        if (!line.ink || line.Length() > maxThickness || line.start <= box.top || line.end >= box.bottom)
            continue;
        lineThickness = line.Length();
        for (int part = 0; part < 2; ++part) {
            if (part == 0 ? aboveDone : belowDone)
                continue;
            const TRun run = ColumnRun(m_image, x, part == 0 ? line.start - 1 : line.end);
            const TLocRect partBox = part == 0 ? TLocRect{b.left, std::max(run.start, box.top), b.right, run.end}
                                               : TLocRect{b.left, run.start, b.right, std::min(run.end, box.bottom)};
            m_holeWidth = std::max(m_holeWidth, MeasureHoleWidth(partBox));
            const int hh = MeasureHoleHeight(partBox);
            // One half without paper, or higher than 0.8 of a space, spoils the whole hole: the
            // height of 0 fails the test in Classify.
            if (hh == 0 || hh > 0.8 * m_sp) {
                m_holeHeight = 0;
                return;
            }
            if (hh < 0.3 * m_sp)
                m_rising = 0;
            (part == 0 ? risingAbove : risingBelow) = m_rising;
            m_holeHeight += hh;
            (part == 0 ? aboveDone : belowDone) = true;
            // The measuring methods start from the middle of their box, so the box is centred on
            // this column for the remaining half. Columns 100 to 120 with x at 107 become 100 to
            // 114.
            const int d = std::min(x - b.left, b.right - x);
            b.left = x - d;
            b.right = x + d;
        }
    }
    // The line covers part of the hole, so its thickness is added: halves of 3 and 4 with a line
    // of 2 give 9.
    if (aboveDone && belowDone)
        m_holeHeight += lineThickness;
    m_rising = std::max(risingAbove, risingBelow);
}

// Turns the box's middle into a code of half spaces above the bottom line, 128 being that line:
// 3.7 half spaces round to 4 and give 132.
int CZoneHeadFinder::GetPositionCode(const TLocRect& box) const
{
    const TStavePoint lines = CStaveLines::RowsAt(m_stave, (box.left + box.right) / 2);
    const double cy = (box.top + box.bottom) / 2;
    const double half = 0.5 * m_sp;
    const double s = (lines.y[4] - cy) / half;
    int n = static_cast<int>(s);
    if (s - std::trunc(s) > 0.5)
        ++n;
    const bool even = n % 2 == 0;
    // Even steps are lines and odd steps are spaces. When this disagrees with m_lineThrough, the
    // line evidence wins and the code moves to a place of the right kind.
    if (m_lineThrough == even)
        return 128 + n;
    if (lines.y[0] - half < cy && cy < lines.y[4] + half) {
        if (m_lineThrough) {
            for (int i = 0; i < 5; ++i)
                if (std::fabs(cy - lines.y[static_cast<std::size_t>(i)]) < half)
                    return 128 + (4 - i) * 2;
        } else {
            for (int i = 0; i < 4; ++i)
                if (lines.y[static_cast<std::size_t>(i)] < cy && cy < lines.y[static_cast<std::size_t>(i + 1)])
                    return 128 + 7 - 2 * i;
        }
    }
    return 128 + n - 1;
}

// Counts ink crossings on rows at a quarter, a half and three quarters of the height and returns
// the largest count. A hollow head shows its two rims; Classify refuses 3 or more.
int CZoneHeadFinder::CountCrossings(const TLocRect& box) const
{
    const int m = (box.top + box.bottom) / 2, c = (box.left + box.right) / 2;
    const int tall = static_cast<int>(0.2 * m_sp);
    int answer = 0;
    const int rows[3] = {(box.top + m) / 2, m, (m + box.bottom) / 2};
    for (int r = 0; r < 3; ++r) {
        int count = 0;
        for (int x = box.left; x < box.right;) {
            const TRun run = RowRun(m_image, x, rows[r]);
            const int start = std::max(run.start, box.left), end = std::min(run.end, box.right);
            x = std::max(run.end, x + 1);
            if (!run.ink || end <= start)
                continue;
            const int length = end - start;
            const int middleHeight = RunHeight((start + end) / 2, rows[r]);
            if (r != 1) {
                if (length > 2 || middleHeight > tall)
                    ++count;
                continue;
            }
            if (length <= 2 || (m_lineThrough && middleHeight <= tall))
                continue;
            const int p = start <= c ? start : end;
            // Tests whether the run's end lies nearer to the middle than to either side. In a box
            // from 100 to 120 a run starting at 106 is 4 from the middle and 6 from the edge, so
            // it counts as a stroke; one starting at 104 does not.
            if (std::abs(p - c) < std::min(p - box.left, box.right - p))
                return 9;  // a stroke through the middle of the head
            ++count;
        }
        answer = std::max(answer, count);
        if (count > 2)
            return answer;
    }
    return answer;
}

bool CZoneHeadFinder::CheckLedgers(const TLocRect& box)
{
    m_ledgersFound = m_measures ? ExamineHeadLedgers(m_currentCode, box, m_stave, *m_measures, m_context) : 0;
    const int code = m_currentCode;
    // On the stave and in the spaces next to it no ledger line is needed. Farther out the count
    // must match exactly: codes 138 and 139 need 1, code 140 needs 2.
    if (code >= 127 && code <= 137)
        return true;
    m_ledgersExpected = code > 137 ? (code - 136) / 2 : (128 - code) / 2;
    return m_ledgersFound >= 1 && m_ledgersFound == m_ledgersExpected;
}

void CZoneHeadFinder::UpdateAverages(const TLocRect& box)
{
    if (!m_accepted)
        return;
    // The count is held as a double so that the divisions keep their fractions. A mean width of 20
    // after three heads becomes 24 / 4 + 3 / 4 * 20 = 21 when a head 24 wide is added.
    const double n = ++m_acceptedCount;
    m_meanHeight = box.Height() / n + (n - 1) / n * m_meanHeight;
    m_meanWidth = box.Width() / n + (n - 1) / n * m_meanWidth;
}

// Decides whether a fitted box is a hollow head, with cheap tests first and the moments and ledger
// search last. Sizes are compared in units of the line distance.
bool CZoneHeadFinder::Classify(const TLocRect& box)
{
    m_accepted = false;
    FindLineThrough(box);
    if (box.Height() <= 2 || box.Width() <= 0)
        return false;
    // The place is known from the line through the box alone: a box beyond the reach of the stave's ledger lines
    // is refused before its rows and hole are measured.
    m_currentCode = GetPositionCode(box);
    if (m_currentCode < kLowestCode || m_currentCode > kHighestCode)
        return false;
    // A blank row inside the box means that it spans separate pieces of ink.
    for (int y = box.top + 1; y < box.bottom - 1; ++y)
        if (RowInk(m_image, y, box.left, box.right) == 0)
            return false;
    // Cleared here because the hole methods can return early without setting them, which would
    // leave the last box's values in place.
    m_meanHoleWidth = 0;
    m_rising = 0;
    MeasureHole(box);
    // One head is kept for each position, so a slot that reaches a head already found by
    // TryNeighbours is refused.
    for (int i = 0; i < m_count; ++i)
        if (m_codes[static_cast<std::size_t>(i)] == m_currentCode)
            return false;
    const double w = box.Width() / m_sp, h = box.Height() / m_sp;
    m_crossings = CountCrossings(box);
    const double holeH = m_holeHeight / m_sp, holeW = m_holeWidth / m_sp;
    bool ok = m_crossings < 3;
    ok = ok && holeH > 0.49 && holeH < 1.01;
    ok = ok && (m_lineThrough || m_meanHoleWidth >= 4) && m_rising < 0.4;
    ok = ok && holeW > 0.24 && holeW < 0.91;
    ok = ok && w > (m_lineThrough ? 1.29 : 1.32) && w < 2.51;
    ok = ok && h > 0.49 && h < 1.51;
    if (ok) {
        CComponentMoments moments(m_image);
        moments.Compute(box.left, box.top, box.right, box.bottom);
        m_spread = moments.Phi1();
        m_elongation = moments.SqrtPhi2();
        // A line through the head adds ink and shifts the moments, so each case has its own
        // ranges. With a line, an elongation such as 0.21 is accepted when another head has
        // already been found.
        if (!m_lineThrough)
            ok = m_spread > 0.31 && m_spread < 0.422 && m_elongation > 0.02 && m_elongation < 0.236;
        else
            ok = m_spread > 0.24 && m_spread < 0.37 &&
                 ((m_elongation > 0.06 && m_elongation < 0.205) ||
                  (m_elongation > 0.2 && m_elongation < 0.23 && m_count > 0));
    }
    if (!ok)
        return false;
    // The result must be stored before UpdateAverages, which reads m_accepted and leaves the mean
    // size alone for a refused box.
    m_accepted = CheckLedgers(box);
    UpdateAverages(box);
    return m_accepted;
}
