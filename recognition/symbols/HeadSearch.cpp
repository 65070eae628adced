// The note heads along a stem: trial positions on every staff line, ledger line and space beside the stem on
// both sides, the shape test of each trial, the removal of duplicates and impossible combinations, augmentation
// dots, the stem's direction and its flags; and the recount of stacked beam lines at its ends.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/LocExc.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemEnds.h"
#include "recognition/symbols/StemPixels.h"

using namespace stempixels;

namespace {

// The search for heads starts at FindNoteHeads, which recounts the beam lines at both stem ends,
// because the recounted rows bound the trial area. PlaceTrials then takes line rows and codes from
// FindLinePositions and fills the trial list. AssignHeads turns trials into note slots and lets
// ResolveHeadConflicts thin them. Accidentals, dots, direction and flags follow, each reading the
// surviving heads and headRect. Codes tie the steps together: even numbers are lines, odd numbers
// are spaces, and a higher number lies higher on the page, with 136 for the top staff line and 128
// for the bottom one.
constexpr int kLineCapacity = 32;

const CRunImage* ImageOf(const CLocContext* context)
{
    return context ? context->GetRunImage() : nullptr;
}

// Both rows are inclusive, so a span with top equal to bottom still holds one row; emptiness is
// stored as bottom above top.
bool SpanIsEmpty(const TLocRect& span)
{
    return span.bottom < span.top;
}

// The row projection of [left, right) over rows [top, bottom].
void ProjectRows(const CRunImage& image, int left, int right, int top, int bottom, std::vector<int>& out)
{
    // Entry 0 belongs to row top, so readers must subtract top from a page row. An inverted range
    // gives an empty vector.
    out.assign(static_cast<std::size_t>(std::max(0, bottom - top + 1)), 0);
    for (int y = top; y <= bottom; ++y)
        out[static_cast<std::size_t>(y - top)] = RowInk(image, y, left, right);
}

}  // namespace

// ---------------------------------------------------------------- lines beside a stem

int CLocStem::FindLinePositions(const TLocRect& window, const TStaveRecord& stave, std::int32_t* rows,
                                std::int32_t* codes, int& count, int& topCode, TLocRect& ledgerRect, int capacity,
                                const TLocRect& beamSpan, CStaveMeasures& measures) const
{
    // The outputs are reset before the first early return, so a caller that ignores the result of
    // 0 still sees no rows, a topCode of -1 and an empty ledger rectangle.
    count = 0;
    topCode = -1;
    ledgerRect = {};
    const CRunImage* image = ImageOf(set);
    const int width = window.Width();
    if (!image || width < 4 || window.Height() < 4 || capacity <= 0)
        return 0;
    const TStavePoint lines = CStaveLines::RowsAt(stave, (window.left + window.right) / 2);
    const int y1 = lines.y[0], y5 = lines.y[4];
    // The spacing is the rounded quarter of the stave height at the window's middle column: lines
    // at 100 and 180 give (80 + 2) / 4 = 20, and g = 5.
    const int sp = (y5 - y1 + 2) / 4, g = sp / 4;
    if (sp <= 0)
        return 0;
    int rangeTop = window.top, rangeBottom = window.bottom - 1;
    // A window wholly below the stave has its range pulled up to just under the bottom line, and
    // one wholly above has it pulled down to just over the top line. The ledger walks start at the
    // stave and step from line to line, so they need the rows in between even though these rows
    // are not reported.
    rangeTop = std::min(rangeTop, y5 + g);
    rangeBottom = std::max(rangeBottom, y1 - g);
    rangeTop = std::max(rangeTop, 0);
    rangeBottom = std::min(rangeBottom, PageHeight(*image) - 1);
    if (rangeBottom <= rangeTop)
        return 0;

    std::vector<int> projection;
    ProjectRows(*image, window.left, window.right, rangeTop, rangeBottom, projection);
    const int n = static_cast<int>(projection.size());
    // Rows inked over more than half the width form bands, and each row of a band stores the
    // band's height. This later tells a thin line from a thick bar.
    std::vector<int> thickness(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n;) {
        if (2 * projection[static_cast<std::size_t>(i)] <= width) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && 2 * projection[static_cast<std::size_t>(j)] > width)
            ++j;
        for (int k = i; k < j; ++k)
            thickness[static_cast<std::size_t>(k)] = j - i;
        i = j;
    }
    // Local maxima; a plateau keeps one peak at its middle, and only after a rise.
    std::vector<int> peaks(static_cast<std::size_t>(n), 0);
    for (int i = 1; i <= n - 2;) {
        const int v = projection[static_cast<std::size_t>(i)];
        int j = i;
        while (j + 1 < n && projection[static_cast<std::size_t>(j + 1)] == v)
            ++j;
        const bool rose = projection[static_cast<std::size_t>(i - 1)] < v;
        const bool falls = j + 1 >= n || projection[static_cast<std::size_t>(j + 1)] < v;
        if (rose && falls && j <= n - 2)
            peaks[static_cast<std::size_t>((i + j + 1) / 2)] = v;
        i = j + 1;
    }
    // The plateau loop stops at row n - 2, so the last row enters as a peak by its own value,
    // without a test for a rise.
    peaks[static_cast<std::size_t>(n - 1)] = projection[static_cast<std::size_t>(n - 1)];
    // A peak needs about five sixths of the width, but a row in a thin band is granted another
    // sixth, so that a broken line still counts. For a width of 24, strong is 123 / 6 = 20 and the
    // bonus is 4, so 16 inked columns suffice on a thin line.
    const int strong = (5 * width + 3) / 6, thinLine = (2 * LineThickness(measures) + 6) / 5;
    for (int i = 0; i < n; ++i) {
        int& v = peaks[static_cast<std::size_t>(i)];
        const int bonus = thickness[static_cast<std::size_t>(i)] < thinLine ? (width + 3) / 6 : 0;
        if (v + bonus < strong)
            v = 0;
    }
    // Clamping to the range keeps the peak index valid. The comparison is strict, so the upper of
    // two equal peaks wins, and -1 means that no peak survived in the interval.
    auto strongestIn = [&](int from, int to) {
        int best = -1, bestValue = 0;
        for (int r = std::max(from, rangeTop); r <= std::min(to, rangeBottom); ++r) {
            const int v = peaks[static_cast<std::size_t>(r - rangeTop)];
            if (v > bestValue) {
                best = r;
                bestValue = v;
            }
        }
        return best;
    };

    int ledgers = 0;
    TLocRect found{};
    // Rows inside the beam span are not counted, since a beam line beside the stem would otherwise
    // pass for a ledger line. An empty span lets every row count.
    auto noteLedger = [&](int row) {
        if (!SpanIsEmpty(beamSpan) && row >= beamSpan.top && row <= beamSpan.bottom)
            return;
        ++ledgers;
        found = LocRectUnion(found, {window.left, row, window.right, row + 1});
    };
    auto insideWindow = [&](int row) { return row >= window.top && row < window.bottom; };

    // Ledger lines above the stave, collected from the stave upward.
    std::vector<std::pair<int, int>> above;
    {
        int previous = y1, code = 138;
        while (static_cast<int>(above.size()) < capacity) {
            // The next line is expected one spacing up, within about three quarters to four thirds
            // of it: for sp = 20, 14 to 27 rows above the previous line. Each step starts from the
            // line actually found, so small errors in spacing do not add up.
            const int from = std::max(rangeTop, previous - ((4 * sp) / 3 + 1));
            const int to = std::min(std::max(rangeTop, previous - ((3 * sp + 2) / 4 - 1)), rangeBottom);
            const int peak = strongestIn(from, to);
            // Without a peak the line is assumed at exactly one spacing. It still gives a position
            // and a code, as a head may sit beyond a ledger line that was not recognised, but it
            // does not raise the ledger count.
            const int line = peak >= 0 ? peak : previous - sp;
            if (peak >= 0)
                noteLedger(line);
            if (insideWindow(line))
                above.emplace_back(line, code);
            code += 2;
            previous = line;
            if (previous - sp < rangeTop)
                break;
        }
    }
    // The walk went upward, so the list is copied backwards to give rows from top to bottom with
    // falling codes, the order that PlaceTrials steps through.
    for (auto it = above.rbegin(); it != above.rend() && count < capacity; ++it) {
        rows[count] = it->first;
        codes[count++] = it->second;
    }
    // The staff lines.
    const int stop = std::min(y5 + 2, window.bottom - 1);
    for (int i = 0; i < 5 && count < capacity; ++i) {
        const int y = lines.y[static_cast<std::size_t>(i)];
        if (y < window.top)
            continue;
        // The line is stored before the test against stop, so the first line past the window's end
        // is still included and gives the last space inside the window its lower neighbour.
        rows[count] = y;
        codes[count++] = 136 - 2 * i;
        if (y > stop)
            break;
    }
    // Ledger lines below.
    {
        int previous = y5, code = 126;
        while (count < capacity) {
            const int from = previous + ((3 * sp + 2) / 4 - 1);
            const int to = std::min(previous + ((4 * sp) / 3 + 1), rangeBottom - 1);
            const int peak = strongestIn(from, to);
            const int line = peak >= 0 ? peak : previous + sp;
            if (peak >= 0)
                noteLedger(line);
            // A line outside the window is not stored, but the walk goes on from it and its code
            // is still used up, so that lines further down get the right codes.
            if (insideWindow(line)) {
                rows[count] = line;
                codes[count++] = code;
            }
            code -= 2;
            previous = line;
            if (previous + sp > rangeBottom)
                break;
        }
    }
    if (count > 0)
        topCode = codes[0];
    ledgerRect = found;
    return ledgers;
}

// Returns the number of ledger lines found in the box; the rows and codes are working storage
// only. The limit is clamped to 20 because that is the size of the two local arrays.
int CLocStem::ExamineCandidate(const TLocRect& box, const TStaveRecord& stave, int limit,
                               CStaveMeasures& measures) const
{
    std::int32_t rows[20], codes[20];
    int count = 0, topCode = 0;
    TLocRect ledgers;
    const TLocRect noSpan{0, 1, 0, 0};  // empty: every ledger line counts
    return FindLinePositions(box, stave, rows, codes, count, topCode, ledgers, std::clamp(limit, 1, 20), noSpan,
                             measures);
}

// ---------------------------------------------------------------- trials

void CLocStem::AddTrial(const TLocRect& rect, int code, int side)
{
    // The list has a fixed size, and a full one is reported by an exception, which PlaceTrials
    // catches to end the placing early.
    if (trialCount < 0 || trialCount >= kTrials)
        throw CLocExc_NoEmptyNoteTry();
    trials[static_cast<std::size_t>(trialCount++)] = {rect, side, code};
}

// Fills the trial list from top to bottom, first for the left side of the stem and then for the
// right, and returns its length. Heads accepted by AssignHeads therefore start out with the left
// ones first. A missing image or stave, or too small a head width or spacing, gives 0.
int CLocStem::PlaceTrials(CStaveMeasures& measures)
{
    trialCount = 0;
    const CRunImage* image = ImageOf(set);
    const TStaveRecord* stave = measures.GetStave();
    if (!image || !stave)
        return 0;
    const int pageW = PageWidth(*image), pageH = PageHeight(*image);
    const int x = (stemLine.left + stemLine.right) / 2;
    const TStavePoint lines = CStaveLines::RowsAt(*stave, x);
    const int y1 = lines.y[0], y5 = lines.y[4];
    const int headW = measures.GetMeasure1() * 9 / 8;
    const int sp = (y5 - y1 + 2) / 4;
    if (headW <= 2 || sp - 2 <= 2)
        return 0;
    const int staveHeight = measures.GetStaveHeight();
    // Heads may reach a little past the stem's ends, so an eighth of the stave height is added at
    // both: for a height of 80, 84 / 8 = 10 rows.
    const int rangeTop = std::max(0, stemLine.top - (staveHeight + 4) / 8);
    const int rangeBottom = std::min(pageH - 1, stemLine.bottom + (staveHeight + 4) / 8);

    // The span starts inverted, with top at the lowest row and bottom at the highest, so it is
    // empty until an end with beam lines widens it. It then covers the rows from the tip to the
    // far edge of the lines at both ends.
    TLocRect span{0, rangeBottom, 0, rangeTop};
    for (int end = 0; end < 2; ++end) {
        const CLocStemEnd& record = endRecords[static_cast<std::size_t>(end)];
        for (int side = 0; side < 2; ++side) {
            if ((side == 0 ? record.leftCount : record.rightCount) <= 0)
                continue;
            const int far = side == 0 ? record.farLeft : record.farRight;
            span.top = std::min({span.top, record.tipRow, far});
            span.bottom = std::max({span.bottom, record.tipRow, far});
        }
    }

    const int cx = (stemLine.left + stemLine.right) / 2;
    // Each window reaches about one and a quarter head widths out on its own side and a quarter
    // across the stem. With headW = 24, t = 30 and q = 6, so the left window covers columns cx -
    // 29 to cx + 4.
    const int t = (5 * headW + 2) / 4, q = (headW + 2) / 4;
    const TLocRect windows[2] = {
        {std::max(0, cx - t + 1), rangeTop, std::min(pageW - 1, cx + q - 2) + 1, rangeBottom + 1},
        {std::max(0, cx - q), rangeTop, std::min(pageW - 1, cx + t) + 1, rangeBottom + 1},
    };
    std::int32_t rows[2][kLineCapacity], codes[2][kLineCapacity];
    int counts[2] = {}, topCodes[2] = {}, ledgers[2] = {};
    TLocRect ledgerRects[2];
    for (int i = 0; i < 2; ++i)
        ledgers[i] = FindLinePositions(windows[i], *stave, rows[i], codes[i], counts[i], topCodes[i], ledgerRects[i],
                                       kLineCapacity, span, measures);
    // One list serves both sides, so that the trials left and right share rows and codes. The side
    // with more ledger lines wins, since these are drawn only where heads need them; on a tie the
    // shorter list is taken, and the left one if the lengths match too.
    const int chosen = ledgers[0] != ledgers[1] ? (ledgers[0] > ledgers[1] ? 0 : 1) : (counts[0] <= counts[1] ? 0 : 1);
    ledger = ledgers[chosen];
    ledgerRect = ledgerRects[chosen];
    const int n = counts[chosen];
    if (n == 0)
        return 0;
    const std::int32_t* list = rows[chosen];

    // Heads cannot lie on the beams, so the limits move half a line thickness past the far edge of
    // the lines at each end. The step is negative at the bottom end, so adding step / 2 moves that
    // limit upward. The side with the deeper stack decides.
    int upperLimit = rangeTop, lowerLimit = rangeBottom;
    {
        const CLocStemEnd& topEnd = endRecords[0];
        if (topEnd.leftCount > 0)
            upperLimit = std::max(upperLimit, topEnd.farLeft + topEnd.step / 2);
        if (topEnd.rightCount > 0)
            upperLimit = std::max(upperLimit, topEnd.farRight + topEnd.step / 2);
        const CLocStemEnd& bottomEnd = endRecords[1];
        if (bottomEnd.leftCount > 0)
            lowerLimit = std::min(lowerLimit, bottomEnd.farLeft + bottomEnd.step / 2);
        if (bottomEnd.rightCount > 0)
            lowerLimit = std::min(lowerLimit, bottomEnd.farRight + bottomEnd.step / 2);
    }

    try {
        for (int side = 0; side < 2; ++side) {
            const int left = side == 0 ? std::max(0, stemLine.left - headW) : stemLine.right;
            const int right = side == 0 ? stemLine.left : std::min(pageW, stemLine.right + headW);
            int c = topCodes[chosen];
            int s = (y5 - y1) / 4, h = sp - 2;
            int j = 0;
            // Lines above the limit are skipped and the code falls by 2 for each, which keeps c
            // equal to the code of list[j].
            while (j < n && list[j] < upperLimit) {
                ++j;
                c -= 2;
            }
            if (j >= n)
                continue;
            // The space above the first usable line gets a trial when at least about three
            // quarters of it is clear of the limit. The loop below starts on the line or beneath
            // it and would never reach that space.
            if (upperLimit < list[j] - 3 * s / 4) {
                const int s2 = j > 0 ? list[j] - list[j - 1] : s;
                const int h2 = j > 0 ? s2 - 2 : h;
                const int top = list[j] - s2 / 2 - h2 / 2;
                AddTrial({left, top, right, top + h2}, c + 1, side);
            }
            int p;
            // If the limit comes too close to the line, a head on it would overlap the beam, so
            // the trials start in the space below, which has the next lower code.
            if (upperLimit < list[j] - s / 4) {
                p = list[j];
            } else {
                --c;
                if (j + 1 < n) {
                    s = list[j + 1] - list[j];
                    h = (7 * s + 4) / 8;
                }
                p = list[j] + s / 2;
            }
            for (;;) {
                // The trial's centre must stay a quarter of its height short of the lower limit,
                // and its box must end on the page.
                if (p >= lowerLimit - h / 4 || p - h / 2 + h >= pageH)
                    break;
                AddTrial({left, p - h / 2, right, p - h / 2 + h}, c, side);
                --c;
                // The parity of c decides the next place: after a line it is odd and the trial
                // goes half a spacing below the same line; after a space it is even and the next
                // line is taken. With lines at 100 and 120 and codes from 136, the centres are
                // 100, 110 and 120 with codes 136, 135 and 134, and the boxes are 7 * 20 / 8 = 18
                // rows high, from (140 + 4) / 8.
                if (c % 2 == 0) {
                    if (++j >= n)
                        break;
                    p = list[j];
                    if (j + 1 < n) {
                        s = list[j + 1] - list[j];
                        h = (7 * s + 4) / 8;
                    }
                } else {
                    p = list[j] + s / 2;
                }
            }
        }
    } catch (const CLocExc&) {
        // A full trial list keeps the trials placed so far.
    }
    return trialCount;
}

// ---------------------------------------------------------------- heads

int CLocStem::AssignHeads(CStaveMeasures& measures)
{
    // All slots and counts are cleared before the trials are placed, so a stem without trials
    // keeps no heads from an earlier search.
    for (CLocNoteSlot& slot : notes)
        slot.Init(set);
    headCount = leftHeads = rightHeads = 0;
    order = EmptyOrder();
    if (PlaceTrials(measures) == 0)
        return 0;
    bool completed = true;
    try {
        for (int i = 0; i < trialCount; ++i) {
            CLocHeadTrial& trial = trials[static_cast<std::size_t>(i)];
            if (headCount < 0 || headCount > kMaxHeads - 1)
                throw CLocExc_NoEmptyNote();
            // The slot is claimed before the test because FindHead writes its result into it. A
            // failed trial gives the slot back and clears it, so the accepted heads stay packed
            // from index 0.
            CLocNoteSlot& slot = notes[static_cast<std::size_t>(headCount++)];
            if (slot.FindHead(trial.side == 0, trial.code, trial.rect, stemLine, measures)) {
                ++(trial.side == 0 ? leftHeads : rightHeads);
            } else {
                --headCount;
                slot.Init(set);
            }
        }
    } catch (const CLocExc&) {
        completed = false;
    }
    // If the trials were cut short by an exception, the conflict rules are skipped, while the
    // ordering below is still done.
    if (completed && headCount > 0) {
        ResolveHeadConflicts(measures);
        UpdateHeadRects();
    }
    OrderNotes();
    // Only stems of at least three quarters of the stave height feed the head width samples: for a
    // stave of 80 that is 60 rows. Filled and open heads are sampled separately, since their
    // widths are also used separately.
    if (stemLine.Height() >= (3 * measures.GetStaveHeight() + 2) / 4) {
        for (int i = 0; i < headCount; ++i) {
            const CLocNoteSlot& slot = notes[static_cast<std::size_t>(i)];
            if (slot.filled)
                measures.AddSample(slot.head.Width());
            else
                measures.AddSample2(slot.head.Width());
        }
    }
    return headCount;
}

// Direction 0 is a stem whose tip is at the top, 1 one whose tip is at the bottom. Beam lines
// decide first, then the side of the heads: none on the left means 1, none on the right means 0.
// With heads on both sides the end further from them is the tip: for a stem from 100 to 180 and
// heads from 150 to 170, the distances are 50 and 10, which gives 0.
void CLocStem::DecideDirection()
{
    int left = 0, right = 0;
    for (int i = 0; i < headCount; ++i)
        ++(notes[static_cast<std::size_t>(i)].leftSide ? left : right);
    if (endRecords[0].HasLines())
        direction = 0;
    else if (endRecords[1].HasLines() || left == 0)
        direction = 1;
    else if (right == 0)
        direction = 0;
    else
        direction = headRect.top - stemLine.top <= stemLine.bottom - headRect.bottom ? 1 : 0;
}

// Thins the accepted heads in stages: doubles at one position, a filled head wedged between open
// ones, then a greedy choice by score, and last a doubtful open head at the stem's foot. The
// direction is settled first because the greedy choice uses it to break ties.
void CLocStem::ResolveHeadConflicts(CStaveMeasures& measures)
{
    DecideDirection();
    const int staveHeight = measures.GetStaveHeight();
    auto slot = [&](int i) -> CLocNoteSlot& { return notes[static_cast<std::size_t>(i)]; };

    // The same position taken by both fill kinds: the head at the stem's tip end keeps its expected side.
    for (bool removed = true; removed;) {
        removed = false;
        for (int i = 0; i < headCount && !removed; ++i) {
            for (int j = i + 1; j < headCount && !removed; ++j) {
                if (slot(i).staffCode != slot(j).staffCode || (slot(i).filled == slot(j).filled && headCount != 2))
                    continue;
                const int middle = (slot(i).head.top + slot(i).head.bottom) / 2, height = slot(i).head.Height();
                // Within a head's height of the stem's top the left one of the pair goes, and near
                // the bottom the left one stays, as a head at the upper end normally hangs to the
                // right of the stem and one at the lower end to the left. Pairs further in are
                // left to the greedy choice.
                if (middle - stemLine.top < height) {
                    RemoveNote(slot(i).leftSide ? i : j);
                    removed = true;
                } else if (stemLine.bottom - middle < height) {
                    RemoveNote(slot(i).leftSide ? j : i);
                    removed = true;
                }
            }
        }
    }

    int open = 0, filledCount = 0;
    for (int i = 0; i < headCount; ++i)
        ++(slot(i).filled ? filledCount : open);
    // Three neighbours one step apart on the same side cannot all be heads. When open, filled,
    // open follow each other and open heads are not outnumbered, the filled one is taken as the
    // misread and just the open heads are kept.
    if (open >= filledCount && headCount > 2) {
        for (int k = 1; k + 1 < headCount; ++k) {
            const CLocNoteSlot &a = slot(k - 1), &b = slot(k), &c = slot(k + 1);
            if (a.leftSide == b.leftSide && b.leftSide == c.leftSide && !a.filled && b.filled && !c.filled &&
                std::abs(a.staffCode - b.staffCode) == 1 && std::abs(b.staffCode - c.staffCode) == 1) {
                KeepNotesOfFill(false);
                break;
            }
        }
    }

    // Greedy keep: the best head first, neighbours a step apart on one side and shared codes on a short stem
    // refused.
    open = filledCount = 0;
    for (int i = 0; i < headCount; ++i)
        ++(slot(i).filled ? filledCount : open);
    std::array<bool, kNoteSlots> picked{}, kept{};
    const bool longStem = stemLine.Height() >= (7 * staveHeight + 2) / 4;
    for (int round = 0; round < headCount; ++round) {
        int best = -1;
        for (int i = 0; i < headCount; ++i) {
            if (picked[static_cast<std::size_t>(i)])
                continue;
            if (best < 0) {
                best = i;
                continue;
            }
            const CLocNoteSlot &a = slot(i), &b = slot(best);
            // Scores closer than 0.001 count as equal. Among filled heads the tie then goes to the
            // one nearer the stem's tip, the higher code for direction 0; between a filled and an
            // open head it goes to the more frequent kind, and to the filled one when both are
            // equally frequent.
            if (std::fabs(a.score - b.score) >= 0.001) {
                if (a.score > b.score)
                    best = i;
            } else if (a.filled == b.filled) {
                if (a.filled && (direction == 0 ? a.staffCode > b.staffCode : a.staffCode < b.staffCode))
                    best = i;
            } else {
                const bool filledWins = filledCount >= open;
                if ((a.filled != 0) == filledWins)
                    best = i;
            }
        }
        picked[static_cast<std::size_t>(best)] = true;
        bool keep = true;
        for (int k = 0; k < headCount && keep; ++k) {
            if (!kept[static_cast<std::size_t>(k)])
                continue;
            const int d = std::abs(slot(k).staffCode - slot(best).staffCode);
            // On one side, codes must differ by at least 2 because neighbouring heads would
            // overlap. Across the stem only the same code clashes, and a stem of at least seven
            // quarters of the stave height is allowed even that: 140 rows for a stave of 80.
            if (slot(k).leftSide == slot(best).leftSide ? d <= 1 : d == 0 && !longStem)
                keep = false;
        }
        kept[static_cast<std::size_t>(best)] = keep;
    }
    // Removal runs from the last index down, so the indices still to be checked keep matching the
    // kept array.
    for (int i = headCount - 1; i >= 0; --i)
        if (!kept[static_cast<std::size_t>(i)])
            RemoveNote(i);

    hasFilled = 0;
    bool anyOpen = false;
    for (int i = 0; i < headCount; ++i) {
        if (slot(i).filled)
            hasFilled = 1;
        else
            anyOpen = true;
    }
    // With mixed fills, a filled top head and an open bottom head, both right of the stem, lead to
    // the open one being dropped if it lies close to the stem's lower end. The removed head is
    // open, so hasFilled stays true.
    if (headCount > 1 && hasFilled && anyOpen) {
        int topIndex = 0, bottomIndex = 0;
        for (int i = 1; i < headCount; ++i) {
            if (slot(i).staffCode > slot(topIndex).staffCode)
                topIndex = i;
            if (slot(i).staffCode < slot(bottomIndex).staffCode)
                bottomIndex = i;
        }
        const CLocNoteSlot &topNote = slot(topIndex), &bottomNote = slot(bottomIndex);
        if (topNote.filled && !bottomNote.filled && !topNote.leftSide && !bottomNote.leftSide &&
            stemLine.bottom - bottomNote.head.bottom <
                std::min(2 * bottomNote.head.Height(), stemLine.Height() / 2))
            RemoveNote(bottomIndex);
    }
}

// Looks for accidentals beside all heads in one call and returns how many heads got one. The two
// vectors go in as head boxes and staff codes and come back as accidental boxes and accidental
// codes, with 0 for none. Both loops must therefore walk the same order.
int CLocStem::MeasureNotes(CStaveMeasures& measures, int pass)
{
    CRecogPage* page = set ? set->GetPage() : nullptr;
    const TStaveRecord* stave = measures.GetStave();
    if (!page || !stave || headCount <= 0)
        return 0;
    // The ordered heads; a head right of the stem reaches back to the stem's left edge, so that the zone left of
    // the stem is searched too.
    std::vector<TShortRect> heads;
    std::vector<int> codes;
    for (int k = 0; k < headCount; ++k) {
        const CLocNoteSlot& slot = Ordered(k);
        TLocRect rect = slot.head;
        if (!slot.leftSide)
            rect.left = std::min(rect.left, stemLine.left);
        heads.push_back(rect.ToShort());
        codes.push_back(slot.staffCode);
    }
    if (!page->RecognizeNoteAccidentals(heads, codes, *stave))
        return 0;
    int found = 0;
    for (int k = 0; k < headCount; ++k) {
        const int code = codes[static_cast<std::size_t>(k)];
        if (code == 0)
            continue;
        CLocNoteSlot& slot = Ordered(k);
        slot.accidental = code;
        slot.accidentalRect = TLocRect::From(heads[static_cast<std::size_t>(k)]);
        slot.accidentalPass = pass;
        // The right bound is left alone, since accidentals stand to the left of their heads.
        bounds.left = std::min(bounds.left, slot.accidentalRect.left);
        bounds.top = std::min(bounds.top, slot.accidentalRect.top);
        bounds.bottom = std::max(bounds.bottom, slot.accidentalRect.bottom);
        ++found;
    }
    return found;
}

// Searches up to three augmentation dots to the right of each head, in the notes' order. It needs
// headRect, the order and hasFilled, so it must run after AssignHeads.
void CLocStem::FindDots(CStaveMeasures& measures)
{
    const CLocContext* context = set;
    CRecogPage* page = context ? context->GetPage() : nullptr;
    if (!page)
        return;
    const int s = hasFilled ? measures.GetMeasure1() : measures.GetMeasure2();
    const int sp = Spacing(measures);
    if (s <= 0)
        return;
    // The floor is the bottom of the last dots found. It keeps a head on a line from claiming dots
    // already given to the head before it.
    int floor = headRect.top - sp;
    std::vector<std::int16_t> profile, work;
    try {
        for (int k = 0; k < headCount; ++k) {
            CLocNoteSlot& slot = Ordered(k);
            const int middle = (slot.head.top + slot.head.bottom) / 2, height = slot.head.Height();
            int top, bottom;
            // The dot of a head on a line stands in a space next to it, so the band covers a full
            // head height either way from the middle: rows 100 to 120 give 90 to 130. A head in a
            // space has its dot at its own height, and the band is widened by half a head only
            // from the top space upward or below the stave.
            if (slot.staffCode % 2 == 0) {
                top = std::max(floor, middle - height);
                bottom = std::max(floor, middle + height);
            } else {
                top = slot.head.top - (slot.staffCode > 134 ? height / 2 : 0);
                bottom = slot.head.bottom + (slot.staffCode < 128 ? height / 2 : 0);
            }
            if (bottom <= top)
                continue;
            profile.assign(static_cast<std::size_t>(bottom - top + 1), 0);
            work.assign(static_cast<std::size_t>(6 * (bottom - top + 1)), 0);
            // The search starts right of all heads of the stem, not just this one, so that dots of
            // a chord are found in a common column and a head on the far side is not met first.
            int x = headRect.right + s / 5;
            int found = 0;
            TLocRect dotsFound;
            while (found < 3) {
                TShortRect band, out;
                ShortRectSet(band, x, top, x + 3 * s / 2, bottom);
                const int end = page->FindDot(band, profile, work, std::max(1, s / 5), 3 * s / 5 + 1, 0, out);
                if (end <= 0)
                    break;
                dotsFound = LocRectUnion(dotsFound, TLocRect::From(out));
                ++found;
                // The next band begins where the last dot ended, but at least one column further
                // on, so the search always advances.
                x = std::max(end, x + 1);
            }
            if (found > 0) {
                slot.dotCount = found;
                slot.dotsRect = dotsFound;
                floor = dotsFound.bottom;
            }
        }
    } catch (const CLocExc&) {
        // The dots found so far stay.
    }
}

// Runs the whole head search for one stem and returns 1 with located set, or 0 if no plausible
// heads remain. An empty stem rectangle throws. The recount of both ends must come first, since
// PlaceTrials takes its limits and beam span from the end records.
int CLocStem::FindNoteHeads(CStaveMeasures& measures)
{
    if (stemLine.IsEmpty())
        throw CLocExc_BadRect(stemLine.left, stemLine.top, stemLine.right, stemLine.bottom);
    located = 0;
    RecountEndLines(0, measures);
    RecountEndLines(1, measures);
    if (AssignHeads(measures) == 0)
        return 0;
    MeasureNotes(measures, 0);
    FindDots(measures);
    if (headCount == 0)
        return 0;
    DecideDirection();
    const int above = headRect.top - stemLine.top, below = stemLine.bottom - headRect.bottom;
    // A stem must stick out past its heads on the tip side. If the heads cover the tip end while
    // the stem goes on beyond them at the other end, the reading contradicts itself and the heads
    // are dropped.
    if ((direction == 0 && above <= 0 && below > 0) || (direction == 1 && above > 0 && below <= 0)) {
        headCount = 0;
        return 0;
    }
    CRecogPage* page = set ? set->GetPage() : nullptr;
    // Flags are looked for only with a filled head and no beam lines at either end, since open
    // heads carry no flags and beams replace them.
    if (page && hasFilled && !endRecords[0].HasLines() && !endRecords[1].HasLines()) {
        // Flags hang beside the stem between its tip and its heads.
        flagRegion = {};
        const bool atTop = direction == 0;
        // The part between tip and heads is kept at least one row high, even if the heads reach
        // the tip.
        TLocRect tipPart = stemLine;
        if (atTop)
            tipPart.bottom = std::max(tipPart.top + 1, std::min(tipPart.bottom, headRect.top));
        else
            tipPart.top = std::min(tipPart.bottom - 1, std::max(tipPart.top, headRect.bottom));
        // A one-pixel stem whose pixels its flag wore away, or that a turned page made step right on its way to the
        // tip, ends short of its tip: the tip part goes on along it.
        if (const CRunImage* image = ImageOf(set)) {
            const int sp = Spacing(measures), x = stemLine.right - 1;
            if (atTop)
                tipPart.top = std::min({tipPart.top, RunOnBeside(*image, x, stemLine.top, -1, GapTolerance(sp), sp),
                                        RunOnSteppingRight(*image, x, stemLine.top, -1, sp)});
            else
                tipPart.bottom = std::max(
                    {tipPart.bottom, RunOnBeside(*image, x, stemLine.bottom - 1, 1, GapTolerance(sp), sp) + 1,
                     RunOnSteppingRight(*image, x, stemLine.bottom - 1, 1, sp) + 1});
        }
        TShortRect out;
        const int count = page->GetOptions().hymnalFonts
                              ? page->ScanSideColumns(tipPart.ToShort(), atTop ? 1 : 0, out, measures)
                              : page->SplitNoteRegion(tipPart.ToShort(), atTop ? 1 : -1, out, measures);
        if (count > 0)
            tremoloStrokes = CountTremoloStrokes(TLocRect::From(out), tipPart, measures);
        // Strokes through the stem are reported by the same scan as flags, so a region that turns
        // out to hold tremolo strokes sets no flag count.
        if (count > 0 && tremoloStrokes == 0) {
            flagCount = count;
            flagMark = 1;
            flagRegion = TLocRect::From(out);
            if (atTop)
                flagRegion.top = tipPart.top;
            else
                flagRegion.bottom = tipPart.bottom;
        }
    }
    UpdateBounds(true);
    located = 1;
    return 1;
}

// ---------------------------------------------------------------- beam lines at the ends

int CLocStem::MeasureRunLength(int x, int row, int thickness, double slope, int step) const
{
    // Counts the columns that a line continues sideways from x, following the slope, until its ink
    // gets thinner than three quarters of the expected thickness. Column x itself is not tested,
    // as the walk begins one step away. The result is 0 without an image.
    const CRunImage* image = ImageOf(set);
    if (!image)
        return 0;
    const int pageW = PageWidth(*image), pageH = PageHeight(*image);
    // A flipped pixel of a degraded page parts the line's column in two: a white gap of one row counts as ink
    // with the run past it. The rows of the ink run through `from` (0 on paper).
    const auto inkFrom = [&](int cx, int from) {
        if (from < 0 || from >= pageH)
            return 0;
        const TRun run = ColumnRun(*image, cx, from);
        return run.ink ? run.Length() : 0;
    };
    const auto bridged = [&](int cx, int gapRow, int dir) {
        if (gapRow < 0 || gapRow >= pageH)
            return 0;
        const TRun gap = ColumnRun(*image, cx, gapRow);
        if (gap.ink || gap.Length() != 1)
            return 0;
        const int past = inkFrom(cx, gapRow + dir);
        return past > 0 ? 1 + past : 0;
    };
    int walked = 0;
    for (int i = 1;; ++i) {
        const int cx = x + i * step;
        const int cy = row + RoundAway(i * step * slope);
        if (cx < 0 || cx >= pageW || cy < 0 || cy >= pageH)
            break;
        const TRun run = ColumnRun(*image, cx, cy);
        int length = 0;
        // Landing on ink adds what lies past a one-row gap above and below; landing on the gap
        // itself joins the ink on both sides of it.
        if (run.ink)
            length = run.Length() + bridged(cx, run.start - 1, -1) + bridged(cx, run.end, 1);
        else if (run.Length() == 1)
            length = 1 + inkFrom(cx, cy - 1) + inkFrom(cx, cy + 1);
        // For a thickness of 8, a length of 6 passes and 5 ends the walk. The test for 0 matters
        // when thickness is 0, as the walk would otherwise cross blank paper to the page edge.
        if (length == 0 || 4 * length < 3 * thickness)
            break;
        ++walked;
    }
    return walked;
}

// Moves the tip outward when the stem ends inside the beam line instead of at its outer edge,
// judged by the ink in the column right beside the stem.
void CLocStem::RaiseTipIntoBeamEnd(int end)
{
    CLocStemEnd& record = endRecords[static_cast<std::size_t>(end & 1)];
    const CRunImage* image = ImageOf(set);
    const int rows = std::abs(record.step);
    if (!image || rows == 0)
        return;
    // The rows of the line nearest the tip are [tipRow, tipRow + step) at the top end and [tipRow + step, tipRow)
    // at the bottom end.
    const int probe = end == 0 ? record.tipRow : record.tipRow - 1;
    if (probe < 0 || probe >= PageHeight(*image))
        return;
    for (int side = 0; side < 2; ++side) {
        const int x = side == 0 ? stemLine.left - 1 : stemLine.right;
        if ((side == 0 ? record.leftCount : record.rightCount) == 0 || x < 0 || x >= PageWidth(*image))
            continue;
        const TRun run = ColumnRun(*image, x, probe);
        if (!run.ink)
            continue;
        const int tip = end == 0 ? run.start : run.end;
        const int rise = std::abs(tip - record.tipRow);
        // The shift must be more than a third and at most one and a half times the line's
        // thickness: for 9 rows, 4 to 13. Less is ordinary roughness, and more means that the ink
        // run belongs to something besides this line.
        if (3 * rise <= rows || 2 * rise > 3 * rows)
            continue;
        const int from = std::min(tip, record.tipRow), to = std::max(tip, record.tipRow);
        // Stem ink between the old and the new tip shows that the stem does reach there, so the
        // tip is not moved on this side's evidence.
        int stemInk = 0;
        for (int column = stemLine.left; column < stemLine.right; ++column)
            stemInk += ColumnInk(*image, column, from, to);
        if (stemInk > 0)
            continue;
        // The far edges move with the tip, which keeps the distances that the gap calculation in
        // RecountEndLines relies on. One side is enough, and returning here prevents a second
        // shift.
        record.farLeft += tip - record.tipRow;
        record.farRight += tip - record.tipRow;
        record.tipRow = tip;
        return;
    }
}

// Counts the stacked beam lines at one end again, walking from the tip along the stem. The step is
// the signed line thickness, positive at the top end and negative at the bottom, so the same
// arithmetic serves both. An end without lines is left as it is.
void CLocStem::RecountEndLines(int end, CStaveMeasures& measures)
{
    CLocStemEnd& record = endRecords[static_cast<std::size_t>(end & 1)];
    const CRunImage* image = ImageOf(set);
    if (!image || !record.HasLines())
        return;
    if (record.leftCount > 1 || record.rightCount > 1)
        record.leftCount = record.rightCount = 1;
    const int staveHeight = measures.GetStaveHeight(), sp = Spacing(measures);
    // The tip: the last row near the stem's end that the stem does not reach. A stem thinned to a pixel on a
    // turned page steps a column aside for a few rows: a row is not reached when it is paper in the columns
    // beside the stem as well.
    const int middle = (stemLine.left + stemLine.right) / 2;
    const int reach = (staveHeight + 4) / 8;
    // The scan goes inward from the stem's end and later rows overwrite earlier ones, so the
    // deepest unreached row wins. If there is none, the recorded tip stays.
    for (int i = 0; i < reach - 1; ++i) {
        const int row = end == 0 ? stemLine.top + i : stemLine.bottom - 1 - i;
        const TRun run = RowRun(*image, middle, row);
        if (!run.ink && run.start < stemLine.left && run.end > stemLine.right)
            record.tipRow = row;
    }
    RaiseTipIntoBeamEnd(end);
    const int margin = std::min((staveHeight + 3) / 6, sp) + 2;
    const int farColumn[2] = {std::max(0, stemLine.left - margin),
                              std::min(stemLine.right + margin, PageWidth(*image) - 1)};
    const int edge[2] = {stemLine.left, stemLine.right};
    bool active[2] = {record.leftCount > 0, record.rightCount > 0};
    const int step = record.step;
    const int sign = step > 0 ? 1 : -1;
    int cur = record.tipRow + step, next = record.tipRow + 2 * step;
    // The walk stops within one spacing of the stem's other end, where ink is more likely a head
    // than a beam.
    auto passed = [&](int row) { return end == 0 ? row >= stemLine.bottom - sp : row <= stemLine.top + sp; };
    for (int guard = 0; guard < 8; ++guard) {
        if (passed(next))
            break;
        for (int side = 0; side < 2; ++side) {
            if (!active[side])
                continue;
            // The side is switched off first and switched on again only when a line is accepted,
            // so a side that misses once is finished while the other may go on.
            active[side] = false;
            int start = cur, nextRow = next, outer = 0;
            if (!FindParallelLine(start, nextRow, outer, edge[side], farColumn[side], record.slope, measures, *set))
                continue;
            if (passed(start + step))
                continue;
            std::int32_t& count = side == 0 ? record.leftCount : record.rightCount;
            std::int32_t& far = side == 0 ? record.farLeft : record.farRight;
            // The gap is the average white distance between the lines counted so far, or half a
            // thickness while there is just one. With tip 100, step 8, two lines and far edge 128,
            // it is 128 - 16 - 100 = 12, so the next line is expected at 140.
            const int gap = count > 1 ? (far - count * step - record.tipRow) / (count - 1) : (step + 1) / 2;
            const int expected = far + gap;
            // For a thickness of 8 the start may be off by up to 5 rows and the outer edge by up
            // to 6. A line outside these tolerances still counts if it runs on sideways for one
            // and a half times the head measure, as a real beam does and a stray mark rarely
            // would.
            const bool fits = std::abs(expected - start) <= (3 * std::abs(step) + 3) / 5 &&
                              std::abs(expected + step - outer) < (4 * std::abs(step) + 3) / 5;
            if (fits || MeasureRunLength(edge[side], start + (step + 1) / 2, std::abs(step), record.slope,
                                         side == 0 ? -1 : 1) >= (3 * measures.GetMeasure1() + 1) / 2) {
                ++count;
                far = start + step;
                active[side] = true;
            }
        }
        if (!active[0] && !active[1])
            break;
        // The next search begins two rows past the last far edge, so that the line just counted is
        // not found again. While both sides are active their edges are averaged; otherwise the
        // active side alone decides.
        cur = (active[0] && active[1] ? (record.farLeft + record.farRight) / 2
                                      : active[0] ? record.farLeft : record.farRight) +
              2 * sign;
        next = cur + step;
    }
}
