// Tuplets of 3, and duplets whose bracket prints a 2: the printed digit's tests, the brackets, and the tuplets
// derived from beams over three stems.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "recognition/RunImage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocMgrBeam.h"
#include "recognition/symbols/LocMgrKinds.h"
#include "recognition/symbols/RestRecognizer.h"
#include "recognition/symbols/StemPixels.h"

namespace {

// The widest white share of a 3's box, from its right edge, on a row between two of its strokes.
constexpr double kOpenRightShare = 0.6;

// The box of a tuplet after one half is set: the half itself when empty, else its rows and outer side taken in.
void TakeHalf(TLocRect& box, const TLocRect& half, bool left)
{
    if (box.IsEmpty()) {
        box = half;
        return;
    }
    box.top = std::min(box.top, half.top);
    box.bottom = std::max(box.bottom, half.bottom);
    (left ? box.left : box.right) = left ? half.left : half.right;
}

// The box of the largest 8-connected piece of ink inside `window` (clipped to the page); empty when the window
// holds a single piece or none, since that piece is all the window's ink.
TLocRect LargestInkPiece(const CRunImage& image, TLocRect window)
{
    window.left = std::max(window.left, 0);
    window.top = std::max(window.top, 0);
    window.right = std::min(window.right, stempixels::PageWidth(image));
    window.bottom = std::min(window.bottom, stempixels::PageHeight(image));
    if (window.IsEmpty())
        return {};
    const int w = window.Width(), h = window.Height();
    const auto index = [&](int x, int y) {
        return static_cast<std::size_t>(y - window.top) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(x - window.left);
    };
    std::vector<int> piece(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), -1);
    const auto at = [&](int x, int y) -> int& { return piece[index(x, y)]; };
    // The window's ink, read a run at a time down each column, in the layout of `piece`: a run look-up for every
    // pixel and again for each neighbour in the fill cost several per cent of a page's time.
    std::vector<char> ink(piece.size(), 0);
    for (int x = window.left; x < window.right; ++x)
        for (int y = window.top; y < window.bottom;) {
            const stempixels::TRun run = stempixels::ColumnRun(image, x, y);
            const int end = std::min(std::max(run.end, y + 1), window.bottom);
            if (run.ink && run.end > y)
                for (int k = y; k < end; ++k)
                    ink[index(x, k)] = 1;
            y = end;
        }
    const auto isInk = [&](int x, int y) { return ink[index(x, y)] != 0; };
    int pieces = 0, largest = 0;
    TLocRect best;
    std::vector<std::pair<int, int>> stack;
    for (int y = window.top; y < window.bottom; ++y)
        for (int x = window.left; x < window.right; ++x) {
            if (at(x, y) >= 0 || !isInk(x, y))
                continue;
            TLocRect box{x, y, x + 1, y + 1};
            int size = 0;
            at(x, y) = pieces;
            stack.assign(1, {x, y});
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++size;
                box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px + 1),
                       std::max(box.bottom, py + 1)};
                for (int ny = std::max(py - 1, window.top); ny <= std::min(py + 1, window.bottom - 1); ++ny)
                    for (int nx = std::max(px - 1, window.left); nx <= std::min(px + 1, window.right - 1); ++nx)
                        if (at(nx, ny) < 0 && isInk(nx, ny)) {
                            at(nx, ny) = pieces;
                            stack.emplace_back(nx, ny);
                        }
            }
            ++pieces;
            if (size > largest) {
                largest = size;
                best = box;
            }
        }
    return pieces > 1 ? best : TLocRect{};
}

// Whether some inner column of `r` holds more than `space` pixels of ink more than a neighbour: an upright stroke
// (a stem, a 4's or a 1's upright), which no 3 or 2 has.
bool HasVerticalStroke(const CRunImage& image, const TLocRect& r, int space)
{
    const int w = r.Width();
    if (w <= 2)
        return false;
    std::vector<int> cols(static_cast<std::size_t>(w));
    for (int i = 0; i < w; ++i)
        cols[static_cast<std::size_t>(i)] = stempixels::ColumnInk(image, r.left + i, r.top, r.bottom);
    for (int i = 1; i + 1 < w; ++i) {
        const int c = cols[static_cast<std::size_t>(i)];
        if (c - cols[static_cast<std::size_t>(i - 1)] > space || c - cols[static_cast<std::size_t>(i + 1)] > space)
            return true;
    }
    return false;
}

}  // namespace

void CTriplet::SetLeftHalf(const TLocRect& half)
{
    leftHalf = half;
    TakeHalf(box, half, true);
}

void CTriplet::SetRightHalf(const TLocRect& half)
{
    rightHalf = half;
    TakeHalf(box, half, false);
}

bool CArcDetector::IsInTuplet(const TLocRect& rect) const
{
    for (const auto& t : m_tuplets)
        if (t->IsComplete() && rect.left >= t->box.left - 10 && rect.right <= t->box.right + 10 &&
            rect.top >= t->box.top - 10 && rect.bottom <= t->box.bottom + 10)
            return true;
    return false;
}

int CArcDetector::ClampStaff(int k) const
{
    return std::clamp(k, 0, std::max(static_cast<int>(m_staves.size()) - 1, 0));
}

bool CArcDetector::AddTuplet(std::unique_ptr<CTriplet> tuplet)
{
    for (const auto& t : m_tuplets)
        if (t->IsComplete() && LocRectsIntersect(t->box, tuplet->box))
            return false;
    m_tuplets.push_back(std::move(tuplet));
    return true;
}

bool CArcDetector::FindDigitThree(TLocRect& r, int direction, const TArcStave& st, bool refine) const
{
    const TLocRect window = r;
    if (ReadDigitThree(r, direction, st, refine))
        return true;
    // Ink of a neighbour reaching into the window (the bowl and descender of a dynamic's p set beside the number)
    // adds rows and strokes of its own to the digit's. Its largest piece of ink, apart from the rest, is read alone.
    TLocRect piece = LargestInkPiece(Image(), window);
    if (piece.IsEmpty() || !ReadDigitThree(piece, direction, st, refine))
        return false;
    r = piece;
    return true;
}

bool CArcDetector::ReadDigitThree(TLocRect& r, int direction, const TArcStave& st, bool refine) const
{
    return ReadTupletNumber(r, direction, st, refine, false) == 3;
}

int CArcDetector::FindTupletNumber(TLocRect& r, int direction, const TArcStave& st, bool refine) const
{
    const TLocRect window = r;
    if (const int number = ReadTupletNumber(r, direction, st, refine, true))
        return number;
    TLocRect piece = LargestInkPiece(Image(), window);
    const int number = piece.IsEmpty() ? 0 : ReadTupletNumber(piece, direction, st, refine, true);
    if (number)
        r = piece;
    return number;
}

int CArcDetector::ReadTupletNumber(TLocRect& r, int direction, const TArcStave& st, bool refine, bool twos) const
{
    if (!DigitBox(r, direction, st, refine))
        return 0;
    if (IsThreeShape(r, st))
        return 3;
    return twos && IsTwoShape(r, st) ? 2 : 0;
}

bool CArcDetector::DigitBox(TLocRect& r, int direction, const TArcStave& st, bool refine) const
{
    const CRunImage& image = Image();
    const int pageH = PageHeight();
    r.top = std::max(r.top, 0);
    r.bottom = std::min(r.bottom, pageH);
    r.left = std::max(r.left, 0);
    r.right = std::min(r.right, PageWidth());
    if (r.IsEmpty())
        return false;
    const auto rowInk = [&](int y) { return stempixels::RowInk(image, y, r.left, r.right); };

    // 1. The digit's rows: blank rows of the upper half move the top below them, the first blank row of the lower
    // half after ink ends it.
    {
        const int mid = (r.top + r.bottom) / 2;
        const int top = r.top, bottom = r.bottom;
        bool seen = false;
        for (int y = top; y < bottom; ++y) {
            if (rowInk(y) > 0) {
                seen = true;
                continue;
            }
            if (y < mid)
                r.top = y + 1;
            else if (seen) {
                r.bottom = y;
                break;
            }
        }
    }
    if (r.IsEmpty())
        return false;
    // 2. Grow over rows that touch the digit without being a full-width line.
    const int width = r.Width();
    while (r.top > 0) {
        const int ink = rowInk(r.top - 1);
        if (ink == 0 || ink >= width)
            break;
        --r.top;
    }
    while (r.bottom < pageH) {
        const int ink = rowInk(r.bottom);
        if (ink == 0 || ink >= width)
            break;
        ++r.bottom;
    }
    // 3. A staff line the digit touches is left out.
    const int midX = (r.left + r.right) / 2;
    const auto isStaffLine = [&](int y) {
        const stempixels::TRun run = stempixels::RowRun(image, midX, y);
        return run.ink && run.start < r.left && run.end > r.right && run.Length() > 1.5 * r.Width();
    };
    const int near = st.L / 5 + 2;
    if (direction == 1 && std::abs(r.top - st.BottomY(midX)) <= near)
        while (r.top < r.bottom && isStaffLine(r.top))
            ++r.top;
    if (direction <= 0 && std::abs(r.bottom - 1 - st.TopY(midX)) <= near)
        while (r.top < r.bottom && isStaffLine(r.bottom - 1))
            --r.bottom;
    // 4. At least a staff space tall.
    if (r.Height() < st.S)
        return false;
    // 5. The digit's columns.
    const auto colInk = [&](int x) { return stempixels::ColumnInk(image, x, r.top, r.bottom); };
    int cutLeft = 0, cutRight = 0;
    while (r.left < r.right && colInk(r.left) <= 2) {
        ++r.left;
        ++cutLeft;
    }
    while (r.right > r.left && colInk(r.right - 1) <= 2) {
        --r.right;
        ++cutRight;
    }
    if (refine && cutRight > 0 && cutLeft == 0)
        for (int n = 0; n < cutRight && r.left > 0 && colInk(r.left - 1) >= 3; ++n)
            --r.left;
    if (refine && cutLeft > 0 && cutRight == 0)
        for (int n = 0; n < cutLeft && r.right < PageWidth() && colInk(r.right) >= 3; ++n)
            ++r.right;
    // 6. Size.
    const int w = r.Width(), h = r.Height();
    return w <= 2 * st.W && h <= 3 * st.S && w > st.W / 2;
}

bool CArcDetector::IsThreeShape(const TLocRect& r, const TArcStave& st) const
{
    const CRunImage& image = Image();
    const int pageH = PageHeight();
    const int w = r.Width(), h = r.Height();
    const auto rowInk = [&](int y) { return stempixels::RowInk(image, y, r.left, r.right); };
    // 7. Three horizontal strokes.
    std::vector<int> rows(static_cast<std::size_t>(h));
    for (int i = 0; i < h; ++i)
        rows[static_cast<std::size_t>(i)] = rowInk(r.top + i);
    const auto row = [&](int i) { return rows[static_cast<std::size_t>(i)]; };
    // Row 1 may not stand out of rows 0 and 2 as a line of its own; the program's text 3 (bold italic) is widest
    // on its second row by under a third of its width.
    const int lineOver = static_cast<int>(0.3 * w);
    if (h < 3 || (row(1) > row(0) + lineOver && row(1) > row(2) + lineOver))
        return false;
    // The box's first and last rows are candidates too, with paper beyond them: a stroke thinned to a single
    // row at the top or the foot of the digit is its peak. Such a curved stroke, thinned and turned, may leave
    // its ends on the row next to the edge and its edge row too short for a stroke: when the rows as they are
    // give no three strokes, they are read again with each edge row counting the columns inked on it or on the
    // row next to it.
    const auto findPeaks = [&](bool edgeWithNext) {
        const auto stroke = [&](int i) {
            if (i < 0 || i >= h)
                return 0;
            if (!edgeWithNext || h < 2 || (i != 0 && i != h - 1))
                return row(i);
            const int y = r.top + i, next = i == 0 ? y + 1 : y - 1;
            int ink = 0;
            for (int x = r.left; x < r.right; ++x)
                ink += Ink(x, y) || Ink(x, next) ? 1 : 0;
            return ink;
        };
        std::vector<int> found;
        const int spacing = static_cast<int>(std::floor(0.3 * h));
        for (int i = 0; i < h; ++i) {
            const int ink = stroke(i);
            if (ink < stroke(i - 1) || ink < stroke(i + 1))
                continue;
            const double share = found.empty() ? 0.3 : found.size() == 1 ? 0.2 : 0.4;
            if (ink <= share * w || (!found.empty() && i < found.back() + spacing))
                continue;
            found.push_back(i);
        }
        return found;
    };
    std::vector<int> peaks = findPeaks(false);
    if (peaks.size() != 3)
        peaks = findPeaks(true);
    if (peaks.size() != 3)
        return false;
    // A peak on an edge row stands for a stroke of the 3 only in a box of the figure's proportions, at most twice
    // as tall as wide (the painter's 3 is about 1.4 times, 1.8 with its strokes thinned): a stem reaching into the
    // box from a note below or above makes it taller, with the note's head on the edge row.
    if ((peaks[0] == 0 || peaks[2] == h - 1) && h > 2 * w)
        return false;
    // The strokes of a 3 end inside its box. Beams stacked over a group of short notes, cut by a stem and by staff
    // lines, give three strokes too, but theirs run on beyond the box on both sides, on the stroke's row or on a
    // row next to it (the box's edge may cut a slanted beam's end). One such line (a beam or a staff line the
    // digit touches) is borne, two are no digit.
    const auto crosses = [&](int i) {
        for (int y = std::max(r.top + i - 1, 0); y <= std::min(r.top + i + 1, pageH - 1); ++y) {
            const stempixels::TRun run = stempixels::RowRun(image, r.left, y);
            if (run.ink && run.start < r.left && run.end > r.right)
                return true;
        }
        return false;
    };
    if (std::count_if(peaks.begin(), peaks.end(), crosses) >= 2)
        return false;
    // 8. Open on the left between the strokes.
    const auto openLeft = [&](int from, int to) {
        for (int i = from + 1; i < to; ++i) {
            const stempixels::TRun run = stempixels::RowRun(image, r.left, r.top + i);
            if (!run.ink && run.end - r.left >= 0.3 * w)
                return true;
        }
        return false;
    };
    if (!openLeft(peaks[0], peaks[1]) || !openLeft(peaks[1], peaks[2]))
        return false;
    // Closed on the right: both bowls of a 3 reach round to its right side, so that every row between two strokes
    // holds ink in the right part of the box. A 2's diagonal leaves the rows between its middle and its foot
    // open on the right, so does a 5's upright between its bar and its bowl (a duplet's or quintuplet's number).
    // Rows without ink (a stroke broken on a worn page) tell nothing.
    const auto closedRight = [&](int from, int to) {
        for (int i = from + 1; i < to; ++i) {
            const stempixels::TRun run = stempixels::RowRun(image, r.right - 1, r.top + i);
            if (!run.ink && run.start > r.left && r.right - run.start > kOpenRightShare * w)
                return false;
        }
        return true;
    };
    if (!closedRight(peaks[0], peaks[1]) || !closedRight(peaks[1], peaks[2]))
        return false;
    // 9. No vertical stroke.
    return !HasVerticalStroke(image, r, st.S);
}

bool CArcDetector::IsTwoShape(const TLocRect& r, const TArcStave& st) const
{
    const CRunImage& image = Image();
    const int w = r.Width(), h = r.Height();
    if (h < 6)
        return false;
    std::vector<int> rows(static_cast<std::size_t>(h));
    for (int i = 0; i < h; ++i)
        rows[static_cast<std::size_t>(i)] = stempixels::RowInk(image, r.top + i, r.left, r.right);
    const auto row = [&](int i) { return rows[static_cast<std::size_t>(i)]; };
    // The foot: a stroke across the box in its lowest rows.
    const int footFrom = (7 * h) / 10;
    int foot = footFrom;
    for (int i = footFrom; i < h; ++i)
        foot = row(i) > row(foot) ? i : foot;
    if (row(foot) < 0.65 * w)
        return false;
    // A line running on beyond the box on both sides (a beam, a staff line) is no foot.
    const stempixels::TRun footRun = stempixels::RowRun(image, r.left, r.top + foot);
    if (footRun.ink && footRun.start < r.left && footRun.end > r.right)
        return false;
    // The diagonal: the rows below the middle hold a narrow stroke only (a 3's lower bowl, a 4's or a z's bar
    // reach across), which runs down to the left (a stem stands upright). Above them a bold 2's ball may stand.
    const auto inkMiddle = [&](int y) {
        long sum = 0;
        int count = 0;
        for (int x = r.left; x < r.right; ++x)
            if (Ink(x, y)) {
                sum += x;
                ++count;
            }
        return count > 0 ? static_cast<double>(sum) / count : 0.0;
    };
    const int upper = h / 2, lower = (7 * h) / 10;
    for (int i = upper; i <= lower; ++i)
        if (row(i) > 0.45 * w || row(i) == 0)
            return false;
    if (inkMiddle(r.top + upper) - inkMiddle(r.top + lower) < 0.1 * w)
        return false;
    // The bowl: some row of the upper part crosses both of its sides, ink, paper, ink (a 1, a 7 or a z has one
    // stroke there).
    const auto runsOn = [&](int y) {
        int runs = 0, widestGap = 0;
        for (int x = r.left; x < r.right;) {
            const stempixels::TRun run = stempixels::RowRun(image, x, y);
            const int end = std::min(std::max(run.end, x + 1), r.right);
            if (run.ink && end - x >= 2)
                ++runs;
            else if (runs > 0 && end < r.right)
                widestGap = std::max(widestGap, end - x);
            x = end;
        }
        return std::pair{runs, widestGap};
    };
    bool bowl = false;
    for (int i = 1; i < (9 * h) / 20 && !bowl; ++i) {
        const auto [runs, gap] = runsOn(r.top + i);
        bowl = runs >= 2 && gap >= 0.15 * w;
    }
    if (!bowl)
        return false;
    // Open on the left below the bowl, and on the right above the foot, where the diagonal crosses the box (a 3,
    // a 5 or an 8 is closed on one of these sides).
    const auto white = [&](int y, bool fromLeft, double share) {
        const stempixels::TRun run = stempixels::RowRun(image, fromLeft ? r.left : r.right - 1, y);
        const int reach = fromLeft ? run.end - r.left : r.right - run.start;
        return !run.ink && reach >= share * w;
    };
    bool openLeft = false, openRight = false;
    for (int i = (3 * h) / 10; i < (3 * h) / 5 && !openLeft; ++i)
        openLeft = white(r.top + i, true, 0.5);
    for (int i = h / 2; i < foot && !openRight; ++i)
        openRight = white(r.top + i, false, 0.4);
    return openLeft && openRight && !HasVerticalStroke(image, r, st.S);
}

// A printed 3 beyond a beam over the stretch from x1 to x2 (the beam's line at its ends y1, y2 there), on the
// side `d` of the beam (1 below); its window into `rect`.
bool CArcDetector::FindBeamDigitThree(int x1, int y1, int x2, int y2, int d, const TArcStave& st, TLocRect& rect,
                                      int width) const
{
    return FindBeamNumber(x1, y1, x2, y2, d, st, rect, width, false) == 3;
}

int CArcDetector::FindBeamNumber(int x1, int y1, int x2, int y2, int d, const TArcStave& st, TLocRect& rect, int width,
                                 bool twos) const
{
    const int mid = (x1 + x2) / 2;
    width = width > 0 ? width : st.W;
    rect = {mid - width / 2, 0, mid - width / 2 + width, 0};
    if (d == 1) {
        rect.top = std::max(y1, y2);
        rect.bottom = rect.top + 2 * st.S;
    } else {
        rect.bottom = std::min(y1, y2);
        rect.top = rect.bottom - 2 * st.S;
    }
    // A dynamic's letter found there before (a p under the beam's first note) is no number.
    const auto digitAt = [&](TLocRect& r, int direction) {
        const int number =
            twos ? FindTupletNumber(r, direction, st, true) : (FindDigitThree(r, direction, st, true) ? 3 : 0);
        if (number == 0 || (width > st.W && (!Isolated(r) || 4 * r.Width() > 5 * st.W)))
            return 0;
        TLocRect letter = r;
        return m_owner.HitsDynamicsOrPedal(letter) ? 0 : number;
    };
    if (width > st.W) {
        // Wide, the window holds the number only next to the beam: a space from it at most (a wider one may reach
        // a lyric's letters).
        const TLocRect window = rect;
        const int number = digitAt(rect, d);
        return (d == 1 ? rect.top - window.top : window.bottom - rect.bottom) <= st.S ? number : 0;
    }
    if (const int number = digitAt(rect, d))
        return number;
    // The number may stand beyond the stave rather than next to the beam.
    TLocRect again = rect;
    if (d == 1 && again.top < st.BottomY(mid)) {
        again.top = st.BottomY(mid);
        again.bottom = again.top + 2 * st.S;
        return digitAt(again, 1);
    }
    if (d == 0 && again.bottom > st.TopY(mid)) {
        again.bottom = st.TopY(mid);
        again.top = again.bottom - 2 * st.S;
        return digitAt(again, d);
    }
    return 0;
}

bool CArcDetector::Isolated(const TLocRect& r) const
{
    const auto columnInk = [&](int x) {
        return x < 0 || x >= PageWidth() ? 0 : stempixels::ColumnInk(Image(), x, r.top, r.bottom);
    };
    return columnInk(r.left - 1) <= 2 && columnInk(r.right) <= 2;
}

bool CArcDetector::RestBefore(int stave, int x, int spacing, const TArcStave& st, TLocRect& rest) const
{
    const CLocMgrRest& rests = m_owner.Rest();
    bool found = false;
    for (int i = 0; i < rests.GetCount(); ++i) {
        const auto& item = static_cast<const TLocRestItem&>(rests.GetAt(i));
        const int kind = item.code & 0xF;
        // A flagged rest, wholly left of the pair's first head and no farther from its stem than two of the
        // pair's spacings; the nearest one.
        if (item.stave != stave || kind < CRestRecognizer::kEighth || item.rect.right > x - st.W / 2 ||
            item.rect.left < x - 2 * spacing || (found && item.rect.left < rest.left))
            continue;
        rest = item.rect;
        found = true;
    }
    return found;
}

void CArcDetector::FindBeamTuplets()
{
    const CLocMgrBeam& beams = m_owner.Beam();
    for (int i = 0; i < beams.GetBeamCount(); ++i) {
        const int links = beams.GetLinkCount(i);
        if (links < 2)
            continue;
        int d = 1;
        const int stave = beams.GetBeamMajority(i, &d);
        const TArcStave* st = StaveOf(stave);
        int p1[2], p2[2];
        if (!st || st->W <= 0 || st->S <= 0 || beams.GetLeftPoint(i, p1) != 0 || beams.GetRightPoint(i, p2) != 0)
            continue;
        const int shift = d == 0 ? st->W / 2 : 0;
        // Over stems up the first note's head lies wholly left of its stem: the tuplet begins at the head's left
        // edge (from the head's middle the builder may find the first chord left of the tuplet).
        const int leftShift = d == 0 ? st->W : 0;
        const auto add = [&](int x1, int x2, const TLocRect& rect, int number = 3) {
            auto tuplet = std::make_unique<CTriplet>();
            tuplet->number = number;
            tuplet->direction = d == 1 ? 1 : -1;
            tuplet->staff = ClampStaff(stave);
            tuplet->SetLeftHalf({x1 - leftShift, rect.top, rect.left, rect.bottom});
            tuplet->SetRightHalf({rect.right, rect.top, x2 - shift, rect.bottom});
            AddTuplet(std::move(tuplet));
        };
        // Only a printed 3 makes a tuplet here. A group without one ("Implied") is left to the measure check of
        // the recognised score, which makes it a triplet when its measure adds up only so.
        TLocRect rect;
        if (links == 2) {
            // A 3 over the first stem of a beamed pair stands over the middle of three: the rest before the pair
            // is the triplet's first member. A bracket found over the pair already holds its number.
            TLocRect rest;
            const int x1 = p1[0], x2 = p2[0];
            const bool bracketed = std::any_of(m_tuplets.begin(), m_tuplets.end(), [&](const auto& t) {
                return t->IsComplete() && t->staff == stave && t->box.left <= x2 && t->box.right >= x1;
            });
            if (x2 <= x1 || bracketed)
                continue;
            if (RestBefore(stave, x1, x2 - x1, *st, rest) &&
                FindBeamDigitThree(2 * x1 - x2, p1[1], x2, p2[1], d, *st, rect, 2 * st->W))
                add(rest.left + leftShift, x2, rect);
            else if (FindBeamNumber(x1, p1[1], x2, p2[1], d, *st, rect, 0, true) == 2)
                add(x1, x2, rect, 2);  // a duplet: its 2 between the pair's stems
            continue;
        }
        // The number stands over the middle head, beside the middle stem (off the middle by a quarter of a head,
        // and more for an italic digit): a window a head wide may cut it, one two heads wide holds it whole.
        // The wider window is searched only where ink crosses a side of the narrow one next to the beam.
        const auto cutAtSide = [&](int x1, int y1, int x2, int y2) {
            const int left = (x1 + x2) / 2 - st->W / 2, right = left + st->W - 1;
            const int top = d == 1 ? std::max(y1, y2) : std::min(y1, y2) - 2 * st->S;
            const int bottom = std::min(top + 2 * st->S, PageHeight());
            if (top < 0 || left < 0 || right >= PageWidth() || bottom <= top)
                return false;
            return stempixels::ColumnInk(Image(), left, top, bottom) > 2 ||
                   stempixels::ColumnInk(Image(), right, top, bottom) > 2;
        };
        const auto beamDigit = [&](int x1, int y1, int x2, int y2) {
            return FindBeamDigitThree(x1, y1, x2, y2, d, *st, rect) ||
                   (cutAtSide(x1, y1, x2, y2) && FindBeamDigitThree(x1, y1, x2, y2, d, *st, rect, 2 * st->W));
        };
        if (links == 3) {
            if (beamDigit(p1[0], p1[1], p2[0], p2[1]))
                add(p1[0], p2[0], rect);
            continue;
        }
        // A longer beam may carry a 3 over three of its stems (a triplet among plain notes, or two triplets under
        // one beam): every three neighbouring stems are looked at, from the left, a found triplet's stems not again.
        const std::vector<int> xs = beams.GetStemXs(i);
        if (static_cast<int>(xs.size()) != links || p2[0] <= p1[0])
            continue;
        const auto beamY = [&](int x) {
            return p1[1] + static_cast<int>(static_cast<long long>(p2[1] - p1[1]) * (x - p1[0]) / (p2[0] - p1[0]));
        };
        for (std::size_t k = 0; k + 2 < xs.size();) {
            const int x1 = xs[k], x2 = xs[k + 2];
            if (beamDigit(x1, beamY(x1), x2, beamY(x2))) {
                add(x1, x2, rect);
                k += 3;
            } else {
                ++k;
            }
        }
    }
}

void CArcDetector::ExportTuplet(const CTriplet& t, IRecogPageBuilder& builder, int cursor) const
{
    if (!t.IsComplete() || builder.SeekStaff(cursor, t.staff) == 0)
        return;
    const TArcStave* st = StaveOf(t.staff);
    const int h = st ? st->H : 0;
    // The builder places a chord at its leftmost head or stem edge, while a bracket (or a beam) begins over the
    // first note's head or stem: the left edge goes out half a head further, so that the first note is inside.
    const int left = t.box.left - (st ? st->W / 2 : 0);
    // A tuplet below its notes goes out with top and bottom exchanged.
    const TLocRect rect = t.direction > 0 ? TLocRect{left, t.box.bottom, t.box.right, t.box.top - h / 2}
                                          : TLocRect{left, t.box.top, t.box.right, t.box.bottom + h / 2};
    builder.CreateTuplet(cursor, rect.ToShort(), t.number);
}

// ---- brackets ----

TLocRect CTriplet::GetGapRect(int w) const
{
    TLocRect r;
    const int h = box.Height();
    r.top = direction <= 0 ? box.top - h : box.top;
    r.bottom = direction <= 0 ? box.bottom : box.bottom + h;
    const bool hasLeft = !leftHalf.IsEmpty(), hasRight = !rightHalf.IsEmpty();
    if (hasLeft && hasRight) {
        r.left = leftHalf.right;
        r.right = rightHalf.left;
    } else if (w <= 0) {
        return {};
    } else if (hasLeft) {
        r.left = leftHalf.right;
        r.right = r.left + w;
    } else if (hasRight) {
        r.right = rightHalf.left;
        r.left = r.right - w;
    } else {
        return {};
    }
    return r;
}

void CArcDetector::ExtendSegment(TLocRect& seg, bool bridge, int* top, int* endRows, bool rowsReached) const
{
    const int thin = 2 * m_st.L / 5 + 2;
    int highest = seg.top;
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        int y = seg.top;
        bool stepped = false;
        for (int guard = 0; guard < PageWidth(); ++guard) {
            int end = left ? seg.left : seg.right - 1;
            int s = 0, e = 0;
            if (!ColumnRunAt(end, y, s, e) || s > y || e - s >= thin) {
                break;
            }
            int best = end, bestRow = y;
            for (int r = s; r < e; ++r) {
                int rs = 0, re = 0;
                if (!RowRunAt(end, r, rs, re) || rs > end)
                    continue;
                if (left ? rs < best : re - 1 > best) {
                    best = left ? rs : re - 1;
                    bestRow = r;
                }
            }
            if (best == end && e - s == 1) {
                // A one-pixel line on a page turned back steps a row from one column to the next, the two pixels
                // touching only at their corners: it goes on in the next column on the row above or below.
                const int x = left ? end - 1 : end + 1;
                for (const int r : {s - 1, e}) {
                    int cs = 0, ce = 0;
                    if (ColumnRunAt(x, r, cs, ce) && ce - cs < thin) {
                        best = x;
                        bestRow = r;
                        stepped = true;
                        break;
                    }
                }
            }
            if (bridge && best == end) {
                // Step over a short white piece to ink on the same row.
                const int limit = left ? 3 : 5;
                for (int d = 2; d <= limit; ++d) {
                    const int x = left ? end - d : end + d;
                    if (Ink(x, y)) {
                        best = x;
                        break;
                    }
                }
            }
            if (best == end)
                break;
            if (left)
                seg.left = best;
            else
                seg.right = best + 1;
            y = bestRow;
            highest = std::min(highest, y);
        }
        // The line's row at the end: the segment's own unless the line stepped to another.
        if (endRows)
            endRows[side] = stepped || rowsReached ? y : seg.top;
    }
    if (top)
        *top = highest;
}

void CArcDetector::FindTupletBracket(const TLocRect& segment, bool piece)
{
    const int mid = (segment.left + segment.right) / 2;
    if (segment.top < m_st.TopY(mid) || segment.top > m_st.BottomY(mid))
        BuildTupletBracket(segment, piece);
}

bool CArcDetector::BuildTupletBracket(const TLocRect& segment, bool piece)
{
    const int W = m_st.W, S = m_st.S;
    if (segment.Width() < W && !piece)
        return false;
    // A piece of a slanted line lies inside a half found from another piece of it already.
    const TLocRect row{segment.left, segment.top, segment.right, segment.top + 1};
    if (piece && std::any_of(m_tuplets.begin(), m_tuplets.end(), [&](const auto& t) {
            return LocRectsIntersect(t->leftHalf, row) || LocRectsIntersect(t->rightHalf, row);
        }))
        return false;
    TLocRect seg = segment;
    int endRows[2] = {seg.top, seg.top};
    // Followed over a short gap on its row (a pixel or two flipped to paper), so that a piece beyond it too short
    // for a segment of its own still brings its hook. A piece of a slanted line is followed from row to row, and
    // its hooks are looked for on the rows its ends reach; the line must be a head long.
    ExtendSegment(seg, true, nullptr, endRows, piece);
    if (seg.Width() < W || (piece && std::abs(endRows[0] - endRows[1]) < 2))
        return false;
    const int y = seg.top;
    const int edge = static_cast<int>(0.3 * W);
    // A hook: the longest part of the vertical runs through the line's row at that end (the row the line was
    // followed to), above (+1) or below (-1) it. On a turned page a thinned hook may step to the column beyond the
    // line's end and meet the line only at a corner: there (beyond) a run that starts on the row under the line's
    // row, or ends on the row over it, is the hook's rest, measured from the line's row.
    const auto hookAt = [&](int x, int& length, int& side, bool beyond) {
        const int row = endRows[x < (seg.left + seg.right) / 2 ? 0 : 1];
        int s = 0, e = 0;
        const bool through = ColumnRunAt(x, row, s, e) && s <= row;
        if (beyond == through)
            return false;
        if (beyond) {
            const bool below = ColumnRunAt(x, row + 1, s, e) && s == row + 1;
            if (!below && !(ColumnRunAt(x, row - 1, s, e) && s < row && e == row))
                return false;
        }
        const int up = std::max(row - s, 0), down = std::max(e - 1 - row, 0);
        if (std::max(up, down) > length) {
            length = std::max(up, down);
            side = up > down ? 1 : -1;
        }
        return true;
    };
    int gL = 0, sideL = 0, gR = 0, sideR = 0;
    hookAt(seg.left - 1, gL, sideL, true);
    for (int x = seg.left; x < seg.left + edge && x < seg.right; ++x)
        hookAt(x, gL, sideL, false);
    // The middle of a bracket is a thin line. Stems of the tuplet's notes may cross it (a bracket laid between the
    // heads and the beam): on a line long enough to span three notes, a tall run only a stem wide is let through, a
    // wider one (a head, a beam's end) is not. A short line crossed by a stem is a ledger line or a flag's piece.
    const int stemWidth = seg.Width() >= 3 * W ? std::max(W / 4, 2) : 0;
    int tallColumns = 0;
    for (int x = seg.left + edge; x < seg.right - edge; ++x) {
        int s = 0, e = 0;
        tallColumns = ColumnRunAt(x, y, s, e) && s <= y && e - s > 0.6 * S ? tallColumns + 1 : 0;
        if (tallColumns > stemWidth)
            return false;
    }
    hookAt(seg.right, gR, sideR, true);
    for (int x = seg.right - 1; x >= seg.right - edge && x >= seg.left; --x)
        if (!hookAt(x, gR, sideR, false))
            break;
    const int g = std::max(gL, gR);
    if (g > 1.5 * S || g <= 8)
        return false;
    const auto extended = [&](int side, int length) {
        return TLocRect{seg.left, side > 0 ? y - length : y, seg.right, side > 0 ? y + 1 : y + 1 + length};
    };
    const auto staffOf = [&](const CTriplet& t) {
        int k = m_k;
        if (t.direction > 0 && t.box.top < m_st.TopY(t.box.left))
            k = m_k - 1;
        else if (t.direction < 0 && t.box.bottom > m_st.BottomY(t.box.left))
            k = m_k + 1;
        return ClampStaff(k);
    };
    auto tuplet = std::make_unique<CTriplet>();
    if (2 * gR < gL || 2 * gL < gR) {
        const bool leftHook = 2 * gR < gL;
        const int side = leftHook ? sideL : sideR;
        tuplet->direction = side < 0 ? -1 : 1;
        const TLocRect half = extended(side, leftHook ? gL : gR);
        if (leftHook)
            tuplet->SetLeftHalf(half);
        else
            tuplet->SetRightHalf(half);
        tuplet->staff = staffOf(*tuplet);
        for (const auto& t : m_tuplets)
            if (!LocRectsIntersect(t->box, tuplet->box) && MergeTuplet(*t, *tuplet))
                return true;
        for (const auto& t : m_tuplets)
            if (LocRectsIntersect(t->box, tuplet->box))
                return false;
        m_tuplets.push_back(std::move(tuplet));
        return true;
    }
    // A slanted bracket is broken for its number: a piece of one is a half with one hook.
    if (sideL != sideR || piece)
        return false;
    const int mid = (seg.left + seg.right) / 2;
    TLocRect digit{mid - W / 2, 0, mid - W / 2 + W, 0};
    if (sideL < 0) {
        digit.top = y + m_st.L / 5 + 2;
        digit.bottom = y + 2 * g;
    } else {
        digit.top = y - 2 * g;
        digit.bottom = std::min(y - m_st.L / 5 + 2, y);
    }
    tuplet->direction = sideL < 0 ? -1 : 1;
    int number = FindTupletNumber(digit, tuplet->direction, m_st, true);
    const bool inside = number != 0;
    if (!inside) {
        // The program's own pages print the number outside an unbroken bracket, on the side away from the
        // hooks: its foot half a space over the line (a bracket above the notes) or its baseline two spaces
        // under it (below them). Three spaces on that side hold it either way.
        digit = {mid - W / 2, 0, mid - W / 2 + W, 0};
        if (sideL < 0) {
            digit.top = y - 3 * S;
            digit.bottom = y;
        } else {
            digit.top = y + m_st.L / 5 + 2;
            digit.bottom = y + 3 * S;
        }
        number = FindTupletNumber(digit, tuplet->direction, m_st, true);
        if (number == 0)
            return false;
    }
    tuplet->number = number;
    // A number outside the bracket is taken into the halves' rows, so that the tuplet's box holds its whole sign
    // (a tuplet found again from the beam under it then overlaps it).
    TLocRect span = extended(sideL, g);
    if (!inside) {
        span.top = std::min(span.top, digit.top);
        span.bottom = std::max(span.bottom, digit.bottom);
    }
    tuplet->SetLeftHalf({seg.left, span.top, digit.left, span.bottom});
    tuplet->SetRightHalf({digit.right, span.top, seg.right, span.bottom});
    tuplet->staff = staffOf(*tuplet);
    return AddTuplet(std::move(tuplet));
}

bool CArcDetector::MergeTuplet(CTriplet& e, const CTriplet& n) const
{
    if (e.direction != n.direction)
        return false;
    const TArcStave* st = StaveOf(e.staff);
    const TArcStave& stave = st ? *st : m_st;
    const int midE = (e.box.top + e.box.bottom) / 2, midN = (n.box.top + n.box.bottom) / 2;
    const int gap = std::max(e.box.left, n.box.left) - std::min(e.box.right, n.box.right);
    // The halves of a slanted bracket (over notes rising or falling) lie up to a staff space apart.
    if (std::abs(midE - midN) > std::max(2 * stave.T, stave.S) || gap >= 3 * stave.W)
        return false;
    const bool eRightOnly = e.leftHalf.IsEmpty() && !e.rightHalf.IsEmpty();
    const bool eLeftOnly = !e.leftHalf.IsEmpty() && e.rightHalf.IsEmpty();
    const bool nLeftOnly = !n.leftHalf.IsEmpty() && n.rightHalf.IsEmpty();
    const bool nRightOnly = n.leftHalf.IsEmpty() && !n.rightHalf.IsEmpty();
    const int cxE = (e.box.left + e.box.right) / 2, cxN = (n.box.left + n.box.right) / 2;
    const CTriplet before = e;
    if (eRightOnly && nLeftOnly && cxN < cxE)
        e.SetLeftHalf(n.leftHalf);
    else if (eLeftOnly && nRightOnly && cxN > cxE)
        e.SetRightHalf(n.rightHalf);
    else
        return false;
    TLocRect gapRect = e.GetGapRect(0);
    if (const int number = m_image ? FindTupletNumber(gapRect, e.direction, stave, false) : 0) {
        e.number = number;
        return true;
    }
    // No number between them: the tuplet keeps the half it had.
    e = before;
    return false;
}

void CArcDetector::CompleteTuplets()
{
    for (const auto& t : m_tuplets) {
        const bool hasLeft = !t->leftHalf.IsEmpty(), hasRight = !t->rightHalf.IsEmpty();
        const TArcStave* st = StaveOf(t->staff);
        if (hasLeft == hasRight || !st || st->W <= 0)
            continue;
        m_st = *st;  // the measures the segment and digit tests read
        m_k = t->staff;
        const TLocRect half = hasLeft ? t->leftHalf : t->rightHalf;
        const int W = st->W;
        for (int y = half.top; y < half.bottom; ++y) {
            // The first long run on the row beyond the half, within ten head widths.
            TLocRect cand;
            bool found = false;
            if (hasLeft) {
                for (int x = half.right; x < PageWidth() && x - half.right <= 10 * W;) {
                    int s = x, e = x;
                    const bool ink = Image().FindRowRun(s, e, y) == 0;
                    if (e <= x)
                        break;
                    if (ink && e - s > W && s - half.right <= 10 * W) {
                        cand = {s, y, e, y};
                        found = true;
                        break;
                    }
                    x = e;
                }
            } else {
                for (int x = half.left - 1; x >= 0 && half.left - x <= 10 * W;) {
                    int s = x, e = x;
                    const bool ink = Image().FindRowRun(s, e, y) == 0;
                    if (e <= s || s > x)
                        break;
                    if (ink && e - s > W && half.left - e <= 10 * W) {
                        cand = {s, y, e, y};
                        found = true;
                        break;
                    }
                    x = s - 1;
                }
            }
            if (!found)
                continue;
            ExtendSegment(cand, false);
            CTriplet probe = *t;
            const int width = hasLeft ? cand.left - half.right : half.left - cand.right;
            TLocRect gap = probe.GetGapRect(width);
            const int number = gap.IsEmpty() ? 0 : FindTupletNumber(gap, t->direction, *st, false);
            if (number == 0)
                continue;
            probe.number = number;
            const int inner = hasLeft ? half.right : cand.right;
            const int outer = hasLeft ? cand.left : half.left;
            const int dl = gap.left - inner, dr = outer - gap.right;
            const int offset = std::abs((gap.left + gap.right) / 2 - (inner + outer) / 2);
            if (2 * offset <= 5 * std::min(dl, dr)) {
                if (hasLeft)
                    probe.SetRightHalf({cand.left, half.top, cand.right, half.bottom});
                else
                    probe.SetLeftHalf({cand.left, half.top, cand.right, half.bottom});
                // Two lone halves of one bracket would each find the other: the bracket is made once.
                const bool duplicate = std::any_of(m_tuplets.begin(), m_tuplets.end(), [&](const auto& o) {
                    return o != t && o->IsComplete() && LocRectsIntersect(o->box, probe.box);
                });
                if (!duplicate)
                    *t = probe;
            }
            break;
        }
    }
}

bool CArcDetector::TupletFromArc(const CArcheInfo& a)
{
    const int W = m_st.W, S = m_st.S;
    if (W <= 0 || a.box.Width() > 2 * W)
        return false;
    const int direction = a.bowsDown ? 1 : -1;
    TLocRect digit = a.bowsDown ? TLocRect{a.box.left, a.box.top - 2 * S, a.box.right, a.box.top}
                                : TLocRect{a.box.left, a.box.bottom, a.box.right, a.box.bottom + 2 * S};
    const int number = FindTupletNumber(digit, direction, m_st, true);
    if (number == 0)
        return false;
    const int midX = (digit.left + digit.right) / 2, midY = (digit.top + digit.bottom) / 2;
    if (direction < 0 ? midY >= m_st.TopY(midX) : midY <= m_st.BottomY(midX))
        return false;
    if (a.rect.Width() > 10 * W)
        return false;
    int s = S;
    if (m_st.record) {
        const TStavePoint lines = CStaveLines::RowsAt(*m_st.record, midX);
        s = (lines.y[4] - lines.y[0]) / 4;
    }
    const int leftExt = a.box.left - a.leftEnd.x < s ? static_cast<int>(2.5 * W) : W;
    const int rightExt = a.rightEnd.x - a.box.right < s ? static_cast<int>(2.5 * W) : W;
    auto tuplet = std::make_unique<CTriplet>();
    tuplet->number = number;
    tuplet->direction = direction;
    tuplet->staff = ClampStaff(a.staff);
    tuplet->SetLeftHalf({a.rect.left - leftExt, a.rect.top, a.box.left, a.rect.bottom});
    tuplet->SetRightHalf({a.box.right, a.rect.top, a.rect.right + rightExt, a.rect.bottom});
    AddTuplet(std::move(tuplet));
    return true;
}
