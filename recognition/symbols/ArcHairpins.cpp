// Crescendo and decrescendo hairpins, and volta endings, grown from the detector's long runs.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/RunImage.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/StemPixels.h"

// Follows a thin line falling to the left (tracking run starts) or to the right (run ends) one row at a time from
// the run under p; p moves to the line's last point. False when no row was followed or the line turned into a
// vertical stroke.
bool CArcDetector::FollowLineDown(bool left, TArcPixel& p) const
{
    // The sideways tolerance, a fifth of a head: a width of 20 gives 4, so white pieces of up to 3
    // pixels are bridged, and a row whose run start or end shifts by less than 4 counts as
    // stalled.
    const int m = static_cast<int>(0.2 * m_st.W);
    int s = 0, e = 0;
    if (!RowRunAt(p.x, p.y, s, e))
        return false;
    const int streakLimit = left ? static_cast<int>(0.6 * m_st.T) : m_st.T / 2;
    int rows = 0, streak = 0, refS = 0, refE = 0;
    for (int row = p.y + 1; row < PageHeight(); ++row) {
        // The column carried down to the next row is the outer end of the last run: its first
        // pixel when falling to the left, its last when falling to the right.
        const int probe = left ? s : e - 1;
        int ns = probe, ne = probe;
        const bool ink = Image().FindRowRun(ns, ne, row) == 0 && ne > ns;
        if (!ink) {
            // White under the line: black within m beyond it continues the line, else the line ended.
            if (left) {
                if (ne - probe >= m || !RowRunAt(ne, row, ns, ne))
                    break;
            } else {
                // ns - 1 is the last ink left of the white run. With m = 4, a probe at column 100
                // and white from 98 on, the ink at 97 is 3 away and carries the line on.
                if (ns <= 0 || probe - (ns - 1) >= m || !RowRunAt(ns - 1, row, ns, ne))
                    break;
            }
        } else {
            // Short gaps on the line's outer side are bridged.
            for (;;) {
                int gs = 0, ge = 0;
                if (left) {
                    if (ns <= 0)
                        break;
                    gs = ns - 1;
                    ge = gs;
                    Image().FindRowRun(gs, ge, row);
                    int bs = 0, be = 0;
                    if (ge - gs >= m || gs <= 0 || !RowRunAt(gs - 1, row, bs, be))
                        break;
                    // The joined piece becomes the new outer end and the search repeats, so a
                    // broken row is gathered until a gap of m or more, or the page edge, stops it.
                    ns = bs;
                } else {
                    gs = ne;
                    ge = gs;
                    if (gs >= PageWidth())
                        break;
                    Image().FindRowRun(gs, ge, row);
                    int bs = 0, be = 0;
                    if (ge - gs >= m || !RowRunAt(ge, row, bs, be))
                        break;
                    ne = be;
                }
            }
        }
        // Stall check: a line that stops moving sideways is a vertical stroke.
        if (std::abs(ne - e) < m || std::abs(ns - s) < m) {
            if (streak > 0 && (std::abs(ne - refE) <= m || std::abs(ns - refS) <= m)) {
                ++streak;
            } else {
                // A new streak remembers the run of the row before it; later rows are measured
                // against that run, so slow drift adds up and can end the streak.
                streak = 1;
                refS = s;
                refE = e;
            }
            // A narrow run fails at once: with m = 4, a run of 6 pixels whose two ends both move
            // by 2 is taken for a vertical stroke. A wider one, as in the flat part of a hairpin
            // line, may stall for up to streakLimit rows.
            if ((ne - ns < 2 * m && std::abs(ne - refE) <= m && std::abs(ns - refS) <= m) || streak > streakLimit)
                return false;
        } else {
            streak = 0;
        }
        s = ns;
        e = ne;
        // p moves with every accepted row, so after a false answer it may stand partway down the
        // stroke and must not be used as the line's end.
        p = {left ? s : e - 1, row};
        ++rows;
    }
    return rows > 0;
}

bool CArcDetector::FindCrescendo(const TLocRect& segment)
{
    const int left = segment.left, right = segment.right, y = segment.top;
    const int mid = (left + right) / 2, W = m_st.W;
    if (m_st.TopY(mid) < y && y < m_st.BottomY(mid))
        return false;
    // The run is the high right end of the upper line. Following it down to the left leads to the
    // tip, from which the lower line is then followed down to the right.
    TArcPixel p{left, segment.top};
    if (!FollowLineDown(true, p))
        return false;
    if (p.y <= segment.top || right - p.x < 2 * W)
        return false;
    auto hairpin = std::make_unique<CArcheInfo>();
    hairpin->kind = CArcheInfo::kCrescendo;
    hairpin->lineA.Set(p.x, p.y, right, segment.bottom);
    // The lower line from the rows of the tip's vertical stroke; the one reaching farthest right.
    int vs = 0, ve = 0;
    if (!ColumnRunAt(p.x, p.y, vs, ve))
        return false;
    bool found = false;
    TArcPixel best;
    int bestRow = 0;
    // The two lines may share ink at the tip, so each row of the tip's column within 0.8 of a beam
    // thickness is tried as the start of the lower line.
    for (int row = vs; row < ve && std::abs(row - p.y) <= 0.8 * m_st.T; ++row) {
        int s = 0, e = 0;
        if (!RowRunAt(p.x, row, s, e))
            continue;
        TArcPixel q{e - 1, row};
        if (FollowLineDown(false, q) && (!found || q.x > best.x)) {
            found = true;
            best = q;
            bestRow = row;
        }
    }
    if (!found) {
        // Without a joined lower line the two may stop just short of each other. This is tried
        // only when no ink lies under the tip and the upper line is longer than three heads; the
        // lower line must then show two rows below the tip, its first run ending within a head's
        // width of it.
        if (ve - 1 > p.y || right - p.x <= 3 * W)
            return false;
        int s = 0, e = 0;
        const int row = p.y + 2;
        if (!RowRunAt(p.x, row, s, e)) {
            int ws = p.x, we = p.x;
            Image().FindRowRun(ws, we, row);
            if (!RowRunAt(we, row, s, e))
                return false;
        }
        if (e - p.x > W)
            return false;
        TArcPixel q{e - 1, row};
        if (!FollowLineDown(false, q))
            return false;
        hairpin->lineB.Set(s, row, q.x, q.y);
    } else {
        hairpin->lineB.Set(p.x, bestRow, best.x, best.y);
    }
    // The open end is put where the shorter line stops, as both rows are needed there. A tip at
    // 200 with lines reaching 300 and 290 gives a box from 200 to 290, and the opening is measured
    // at 290.
    const int mEnd = std::min(right, hairpin->lineB.x2);
    const int upper = hairpin->LineAY(mEnd), lower = hairpin->LineBY(mEnd);
    if (mEnd - p.x < 2 * W || lower - upper < 0.6 * m_st.L)
        return false;
    hairpin->box = {p.x, upper, mEnd, lower};
    return KeepHairpin(std::move(hairpin));
}

bool CArcDetector::FindDecrescendo(const TLocRect& segment)
{
    const int left = segment.left, right = segment.right, y = segment.top;
    const int mid = (left + right) / 2, W = m_st.W;
    if (m_st.TopY(mid) < y && y < m_st.BottomY(mid))
        return false;
    // The crescendo search mirrored: the run is the high left end of the upper line and the tip
    // lies down to the right. The upper line is lineB here, so LineBY gives the upper row and
    // LineAY the lower.
    TArcPixel q{right - 1, segment.bottom};
    if (!FollowLineDown(false, q))
        return false;
    if (q.y <= segment.top || q.x - left < 2 * W)
        return false;
    auto hairpin = std::make_unique<CArcheInfo>();
    hairpin->kind = CArcheInfo::kDecrescendo;
    hairpin->lineB.Set(left, segment.top, q.x, q.y);
    int vs = 0, ve = 0;
    if (!ColumnRunAt(q.x, q.y, vs, ve))
        return false;
    bool found = false;
    TArcPixel best;
    int bestRow = 0;
    for (int row = vs; row < ve && std::abs(row - q.y) <= 0.8 * m_st.T; ++row) {
        int s = 0, e = 0;
        if (!RowRunAt(q.x, row, s, e))
            continue;
        TArcPixel p{s, row};
        if (FollowLineDown(true, p) && (!found || p.x < best.x)) {
            found = true;
            best = p;
            bestRow = row;
        }
    }
    if (!found) {
        if (ve - 1 > q.y || q.x - left <= 3 * W)
            return false;
        int s = 0, e = 0;
        const int row = q.y + 2;
        if (!RowRunAt(q.x, row, s, e)) {
            int ws = q.x, we = q.x;
            Image().FindRowRun(ws, we, row);
            if (ws <= 0 || !RowRunAt(ws - 1, row, s, e))
                return false;
        }
        if (q.x - s > W)
            return false;
        TArcPixel p{s, row};
        if (!FollowLineDown(true, p))
            return false;
        // Stored from the open end to the tip, left to right, so that x1 below is the lower line's
        // open end.
        hairpin->lineA.Set(p.x, p.y, e - 1, row);
    } else {
        hairpin->lineA.Set(best.x, best.y, q.x, bestRow);
    }
    const int r = std::max(left, hairpin->lineA.x1);
    const int upper = hairpin->LineBY(r), lower = hairpin->LineAY(r);
    if (lower - upper < 0.6 * m_st.L || q.x - r < 2 * W)
        return false;
    hairpin->box = {r, upper, q.x, lower};
    return KeepHairpin(std::move(hairpin));
}

// The checks both finders end with: the stave, the lines' lengths and the shape between them; then the hairpin is
// kept unless the list holds it already (the segment counts as a hairpin either way).
bool CArcDetector::KeepHairpin(std::unique_ptr<CArcheInfo> hairpin)
{
    // Filtered tests `rect`, so a hairpin needs it filled as an arc does.
    hairpin->rect = hairpin->box;
    // True means refused here, unlike in the other checks. The call has to come before the search
    // for duplicates, because IsSame also compares the staff it sets.
    if (AssignHairpinStaff(*hairpin))
        return false;
    const double a = hairpin->lineA.length, b = hairpin->lineB.length;
    // The lengths may differ by a head's width or by 0.4 of the shorter line, whichever is more.
    // With W = 20, lines of 100 and 135 pass with a limit of 40, and 100 and 145 do not.
    if (std::max<double>(m_st.W, 0.4 * std::min(a, b)) < std::abs(a - b))
        return false;
    if (!CheckHairpinShape(*hairpin, hairpin->kind == CArcheInfo::kCrescendo))
        return false;
    for (const auto& arc : m_arcs)
        if (arc->IsSame(*hairpin))
            return true;
    m_arcs.push_back(std::move(hairpin));
    return true;
}

// Walks the box column by column from the open end toward the tip, looking at the pixel midway between the lines.
bool CArcDetector::CheckHairpinShape(const CArcheInfo& hairpin, bool crescendo) const
{
    const TLocRect& box = hairpin.box;
    const int width = box.right - box.left, W = m_st.W, T = m_st.T;
    if (width <= 0)
        return false;
    // The two kinds store their lines in opposite roles; these two hide that, so the rest of the
    // walk can speak of upper and lower.
    const auto upperY = [&](int x) { return crescendo ? hairpin.LineAY(x) : hairpin.LineBY(x); };
    const auto lowerY = [&](int x) { return crescendo ? hairpin.LineBY(x) : hairpin.LineAY(x); };
    const int step = crescendo ? -1 : 1;
    const int first = crescendo ? box.right : box.left, last = crescendo ? box.left : box.right;
    bool clean = false;
    int blackStreak = 0, uncleanStreak = 0, bad = 0, walked = 0;
    int x = first;
    for (; crescendo ? x >= last : x <= last; x += step) {
        const int yU = upperY(x), yL = lowerY(x), mid = (yU + yL) / 2;
        ++walked;
        int s = 0, e = 0;
        if (ColumnRunAt(x, mid, s, e)) {
            // Ink midway between the lines is expected near the tip, where they run together. In a
            // box wider than three heads that has shown a clean column, the walk stops once the
            // lines are within two thirds of a beam thickness; elsewhere such ink counts as bad.
            if (clean && width > 3 * W && yL - yU <= 2.0 / 3.0 * T)
                break;
            ++bad;
            ++blackStreak;
            uncleanStreak = 0;
        } else {
            s = mid;
            Image().FindColumnRun(x, s, e);
            blackStreak = 0;
            // The white between the lines must end close to both of them. With T = 10 and lines at
            // rows 100 and 130 it may start no higher than 95 and end no lower than 136; reaching
            // farther means that a line is missing in this column.
            if (s >= yU - T / 2 && e <= yL + T / 2 + 1) {
                clean = true;
                uncleanStreak = 0;
            } else {
                ++bad;
                ++uncleanStreak;
            }
        }
        if (blackStreak > W || uncleanStreak > W)
            return false;
    }
    if (walked == 0 || static_cast<double>(bad) / walked > (crescendo ? 0.45 : 0.25))
        return false;
    // Walks on to where the lines meet. That point may lie at most a quarter of the width before a
    // crescendo's tip, or 0.35 before a decrescendo's: 35 columns in a box 100 wide.
    while ((crescendo ? x > last : x < last) && lowerY(x) - upperY(x) >= 1)
        x += step;
    const int fromTip = crescendo ? x - box.left : box.right - x;
    return fromTip <= (crescendo ? 0.25 : 0.35) * width;
}

bool CArcDetector::AssignHairpinStaff(CArcheInfo& hairpin) const
{
    const TLocRect& box = hairpin.box;
    const int mid = (box.left + box.right) / 2, d = static_cast<int>(0.1 * m_st.S);
    const int cy = (box.top + box.bottom) / 2;
    const TArcStave* prev = StaveOf(m_k - 1);
    const TArcStave* next = StaveOf(m_k + 1);
    if (box.bottom > m_st.BottomY(mid)) {
        // A hairpin must lie clear of the staves: touching one, or coming within a tenth of a
        // staff space of it, refuses it.
        if (box.top <= m_st.BottomY(mid) + d)
            return true;
        hairpin.staff = m_k;
        if (next && next->H > 0) {
            if (box.bottom >= next->TopY(mid) - d)
                return true;
            // The nearer stave gets the hairpin, and at equal distance the lower one does, here as
            // in the branch above the stave. With d = 1, a bottom line at 240 and the next top
            // line at 300, a centre at 270 is 29 from both and goes to the next stave, whichever
            // stave's scan finds it.
            if (std::abs(m_st.BottomY(mid) + d - cy) >= std::abs(next->TopY(mid) - d - cy))
                hairpin.staff = m_k + 1;
        }
        return false;
    }
    if (box.bottom >= m_st.TopY(mid) - d)
        return true;
    hairpin.staff = m_k;
    if (prev && prev->H > 0) {
        if (box.top <= prev->BottomY(mid) + d)
            return true;
        if (std::abs(prev->BottomY(mid) + d - cy) < std::abs(m_st.TopY(mid) - d - cy))
            hairpin.staff = m_k - 1;
    }
    return false;
}

// ---- volta endings ----

int CArcDetector::MeanStrokeHeight(int left, int y, int right, const TArcStave& stave) const
{
    long long sum = 0;
    int count = 0;
    for (int x = left; x < right; ++x) {
        int s = 0, e = 0;
        if (ColumnRunAt(x, y, s, e)) {
            // Capped so that a stem crossing the line does not pass it off as a beam: with T = 10,
            // heights of 3, 3 and 40 average (3 + 3 + 10) / 3 = 5 instead of 15. White columns are
            // left out, and 0 means no ink at all.
            sum += std::min(e - s, stave.T);
            ++count;
        }
    }
    return count > 0 ? static_cast<int>(sum / count) : 0;
}

// Lengthens a thin line along its row at both ends, stepping over short white pieces; `top` receives the
// highest row reached.
void CArcDetector::ExtendLine(int& left, int& right, int y, int& top) const
{
    // A column this tall no longer belongs to the line, and the walk stops there: L = 20 gives 8 +
    // 2 = 10 pixels. This halts it at a hook or a stem.
    const int thin = 2 * m_st.L / 5 + 2;
    top = y;
    for (int side = 0; side < 2; ++side) {
        int row = y;
        int x = side == 0 ? left : right - 1;
        for (int guard = 0; guard < PageWidth(); ++guard) {
            int vs = 0, ve = 0;
            if (!ColumnRunAt(x, row, vs, ve) || ve - vs >= thin)
                break;
            int best = x, bestRow = row;
            // All rows of the column are tried and the one reaching farthest out is followed,
            // which lets the walk climb or descend with a slightly slanted line.
            for (int r = vs; r < ve; ++r) {
                int s = 0, e = 0;
                if (!RowRunAt(x, r, s, e))
                    continue;
                const int reach = side == 0 ? s : e - 1;
                if (side == 0 ? reach < best : reach > best) {
                    best = reach;
                    bestRow = r;
                }
            }
            // Short white pieces beyond the end are stepped over.
            const int gap = side == 0 ? 3 : 5;
            int bridged = best;
            for (int g = 1; g < gap; ++g) {
                const int bx = side == 0 ? best - g : best + g;
                if (Ink(bx, bestRow)) {
                    bridged = bx;
                    break;
                }
            }
            // No gain on this side ends the walk; otherwise x moves strictly outwards.
            if (bridged == x)
                break;
            x = bridged;
            row = bestRow;
            top = std::min(top, row);
        }
        if (side == 0)
            left = x;
        else
            right = x + 1;
    }
}

bool CArcDetector::FindEnding(const TLocRect& segment)
{
    int left = segment.left, right = segment.right;
    const int y = segment.top, mid = (left + right) / 2;
    if (m_st.TopY(mid) - m_st.S <= y && y <= m_st.BottomY(mid) + m_st.S)
        return false;
    // An ending stands above its stave, so a line below the current stave belongs to the next one,
    // whose measures are used from here on.
    int q = m_k;
    if (m_st.BottomY(left) < y)
        q = m_k + 1;
    const TArcStave* stave = StaveOf(q);
    if (!stave || stave->H <= 0 || stave->W <= 0)
        return false;
    if (stave->TopY(mid) - stave->S <= y && y <= stave->BottomY(mid) + stave->S)
        return false;
    // A stroke nearly as thick as a beam is not a bracket line, and one that rises by more than a
    // beam thickness on its way is too slanted for one.
    if (MeanStrokeHeight(left, y, right, *stave) >= 0.9 * stave->T)
        return false;
    int top = y;
    ExtendLine(left, right, y, top);
    if (y - top > stave->T)
        return false;
    const TArcStave* above = StaveOf(q - 1);
    if (above && above->H > 0 && top < above->BottomY(left))
        return false;
    // The containment test keeps a lower row of a bracket already found, lying inside its
    // rectangle, from being taken as a second ending.
    if (right - left < 5 * stave->W || IsInEnding({left, y, right, y}))
        return false;
    // Measures the ink going down from the line at column x and keeps the longest length in
    // `length`. False refuses the whole line, not just this hook.
    const auto hook = [&](int x, int& length) {
        int s = y + 1, e = 0;
        if (Image().FindColumnRun(x, s, e) != 0) {
            // White under the line: the hook must begin close below it.
            if (e - y >= stave->T)
                return false;
            s = e;
            if (Image().FindColumnRun(x, s, e) != 0)
                return true;
        }
        length = std::max(length, e - std::max(s, y));
        return true;
    };
    int lengthL = 0, lengthR = 0;
    for (int x = left; x < left + stave->W / 2; ++x)
        if (!hook(x, lengthL))
            return false;
    // A hook has to hang one and a half staff spaces: with S = 10 and the line at row 100, ink
    // down to row 129 is 30 long and counts. The half head of columns searched allows for a hook
    // not standing exactly at the line's end.
    const bool leftHook = lengthL >= 1.5 * stave->S;
    if (stave->TopY(left) < y + lengthL)
        return false;
    for (int x = right - 1; x > right - stave->W / 2; --x)
        if (!hook(x, lengthR))
            return false;
    const bool rightHook = lengthR >= 1.5 * stave->S;
    if (!leftHook && !rightHook)
        return false;
    const TLocRect rect{left, y, right, y + std::max(lengthL, lengthR)};
    for (int i = 0; i < m_owner.Guitar().GetCount(); ++i) {
        const TLocRect& region = m_owner.Guitar().GetAt(i).rect;
        if (region.left <= rect.left && region.top <= rect.top && region.right >= rect.right &&
            region.bottom >= rect.bottom)
            return false;
    }
    if (stave->TopY(left) < rect.bottom)
        return false;
    // The number starts at 1 and grows only by following on: a predecessor numbered 1 that ends at
    // column 400 makes an ending starting at 401 number 2, while one starting at 403 stays at 1.
    auto ending = std::make_unique<CEnding>();
    ending->staff = q;
    ending->rect = rect;
    ending->leftHook = leftHook;
    ending->rightHook = rightHook;
    // An ending starting where the previous one of its stave ends continues it: the next number.
    for (const auto& previous : m_endings)
        if (previous->staff == q && std::abs(previous->rect.right - rect.left) <= 2)
            ending->number = previous->number + 1;
    m_endings.push_back(std::move(ending));
    return true;
}
