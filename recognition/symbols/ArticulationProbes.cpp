// The articulation probes beyond a head group or a stem end: a region above and one below the given rectangle,
// each searched for the kind's shape (fermata, bowings, accent, strong accent, tenuto, staccato). Sizes scale with
// the stave's column ink, its head width and the rows of its outer lines at the stem.
//
// Choices where the rules are silent:
// - The spine of a wedge or an arc starts at the first ink met on the region's centre column whose row run is at
//   most twice the head width (staff lines crossing the region are passed over), and climbs to the column whose
//   run reaches farthest towards the point; the arms are then followed one row per step away from it, the left arm
//   on the first ink run of the row, the right arm on the last one, inside the reach of the previous step.
// - A step of an arm records the two ends of its run; two arms "differ" in a value when those ends differ.
// - The down-bow's leg is looked for at the bar's middle row in the columns of the bar's outer quarters.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/symbols/NoteMarks.h"
#include "recognition/symbols/SignProfiles.h"

namespace {

TShortRect Rect(int left, int top, int right, int bottom)
{
    TShortRect r;
    ShortRectSet(r, left, top, right, bottom);
    return r;
}

// One step of an arm: the run's two ends (rows for the accent's columns, columns for the wedge's rows).
struct TArmStep {
    int a = 0;
    int b = 0;
};

// Ink run of the row through (x, y) restricted to a search between `from` and `to`: the first (or last) run of
// the row meeting [from, to).
bool RunMeeting(const CRecogPage& page, int y, int from, int to, bool last, int& start, int& end)
{
    bool found = false;
    for (int x = from; x < to;) {
        int s = 0, e = 0;
        if (RowRunOf(page, x, y, s, e)) {
            start = s;
            end = e;
            found = true;
            if (!last)
                return true;
        }
        x = std::max(e, x + 1);
    }
    return found;
}

// Steadiness of an outer edge: `out` per pixel outwards, `same` per step without change, `in` per pixel inwards.
int Steadiness(const std::vector<int>& edge, int k, int out, int same, int in)
{
    int sum = 0;
    for (int j = 1; j < k; ++j) {
        const int d = edge[static_cast<std::size_t>(j)] - edge[static_cast<std::size_t>(j - 1)];
        sum += d > 0 ? out * d : d == 0 ? same : in * d;
    }
    return sum;
}

// How many steps of an arm the straight line from the point to the middle of its last two steps passes through.
int StepsOnLine(const std::vector<TArmStep>& arm, int k, int point)
{
    if (k < 2)
        return k;
    const auto mid
        = [&](int j) { return (arm[static_cast<std::size_t>(j)].a + arm[static_cast<std::size_t>(j)].b - 1) / 2.0; };
    const double target = (mid(k - 1) + mid(k - 2)) / 2;
    int on = 0;
    for (int j = 0; j < k; ++j) {
        const double at = point + (target - point) * (j + 0.5) / (k - 1.5 + 0.5);
        const TArmStep& s = arm[static_cast<std::size_t>(j)];
        on += at >= s.a - 0.5 && at <= s.b - 0.5 ? 1 : 0;
    }
    return on;
}

} // namespace

// Accents -----------------------------------------------------------------------------------------------------------

bool CRecogPage::MatchAccentShape(const TShortRect& region, const TProbeScale& scale, TShortRect& out) const
{
    const int w = region.Width(), h = region.Height(), ink = scale.ink, hw = scale.hw;
    if (w < 2 || h < 2)
        return false;
    // 1. The first run of the centre column that lies in the region.
    const int xc = (region.left + region.right) / 2;
    int y = region.top - 1, runTop = -1, runBottom = -1;
    while (y < region.bottom) {
        int s = 0, e = 0;
        if (ColumnRunOf(*this, xc, y, s, e)) {
            int rs = 0, re = 0;
            RowRunOf(*this, xc, s, rs, re);
            if (s >= region.top && e <= region.bottom + ink && re - rs <= 2 * w) {
                runTop = s;
                runBottom = e;
                break;
            }
        }
        y = std::max(e, y + 1);
    }
    if (runTop < 0)
        return false;
    // 2. The spine to the point on the right.
    int x = xc;
    y = (runTop + runBottom - 1) / 2;
    for (int guard = 0; guard < 4 * w; ++guard) {
        int rs = 0, re = 0, cs = 0, ce = 0;
        if (!RowRunOf(*this, x, y, rs, re) || re - rs > 2 * w || !ColumnRunOf(*this, x, y, cs, ce))
            break;
        const int first = RowWithLongestRunRight(cs, ce - 1, x, 2 * h, 0);
        const int last = RowWithLongestRunRight(cs, ce - 1, x, 2 * h, 1);
        const int middle = (cs + ce - 1) / 2;
        y = std::abs(first - middle) <= std::abs(last - middle) ? first : last;
        if (!IsInkAt(*this, x + 1, y))
            break;
        ++x;
    }
    const int xp = x, yp = y;
    // 3. The arms to the left of the point.
    const auto trace = [&](bool upper, std::vector<TArmStep>& arm) {
        int cs = 0, ce = 0;
        if (!ColumnRunOf(*this, xp, yp, cs, ce))
            return false;
        for (int cx = xp; cx > xp - 2 * w - 2; --cx) {
            const int middle = (cs + ce) / 2;
            const int from = upper ? cs : middle, to = upper ? std::max(middle - 1, cs) : ce - 1;
            const int row = RowWithLongestRunLeft(from, to, cx, 4 * w, 0);
            int s = 0, e = 0;
            if (!ColumnRunOf(*this, cx - 1, row, s, e) || 2 * (e - s) >= h)
                return true;
            arm.push_back({ s, e });
            cs = s;
            ce = e;
        }
        return false; // longer than twice the region's width
    };
    std::vector<TArmStep> up, down;
    if (!trace(true, up) || !trace(false, down))
        return false;
    const int n = static_cast<int>(up.size()), m = static_cast<int>(down.size());
    // 4. A single line is no accent.
    if (n == m) {
        int differ = 0;
        for (int j = 0; j < n; ++j)
            differ += (up[static_cast<std::size_t>(j)].a != down[static_cast<std::size_t>(j)].a ? 1 : 0)
                + (up[static_cast<std::size_t>(j)].b != down[static_cast<std::size_t>(j)].b ? 1 : 0);
        if (3 * differ < 2 * n)
            return false;
    }
    // 5. Arms of like length, in the region.
    if (2 * n < m || 2 * m < n)
        return false;
    const int k = std::min(n, m) & ~1;
    if (4 * k < 3 * hw || k > 3 * hw || k < 4)
        return false;
    if (!(region.right >= xp - k && xp - k / 2 >= region.left && region.right >= xp - k / 2))
        return false;
    // 6. The arms open away from the point.
    const auto at = [](const std::vector<TArmStep>& arm, int j) { return arm[static_cast<std::size_t>(j)]; };
    if (!(at(up, k / 2).a < at(up, 0).a && at(up, k - 1).a < at(up, k / 2).a))
        return false;
    if (!(at(down, k / 2).b > at(down, 0).b && at(down, k - 1).b > at(down, k / 2).b))
        return false;
    // 7. Steadily.
    std::vector<int> tops, bottoms;
    for (int j = 0; j < k; ++j) {
        tops.push_back(-at(up, j).a);
        bottoms.push_back(at(down, j).b);
    }
    if (Steadiness(tops, k, 12, 2, 14) <= 3 * k || Steadiness(bottoms, k, 11, 2, 12) <= 3 * k)
        return false;
    // 8. Straight.
    if (4 * StepsOnLine(up, k, yp) < 3 * k || 4 * StepsOnLine(down, k, yp) < 3 * k)
        return false;
    // 9.
    out = Rect(xp - k, at(up, k - 1).a, xp + 1, at(down, k - 1).b);
    return true;
}

// Wedges and arcs ---------------------------------------------------------------------------------------------------

namespace {

// The shared tracer of the strong accent and the fermata: the point found from the region's centre column, then the
// two arms followed away from it row by row.
struct TVerticalTrace {
    int xp = 0, yp = 0; // the point
    int pointWidth = 0; // the point row's run
    int pointCentre = 0;
    std::vector<TArmStep> left, right; // columns [a, b) of each arm per step
};

bool TraceVertical(const CRecogPage& page, const TShortRect& region, bool pointUp, int hw, TVerticalTrace& t)
{
    const int dir = pointUp ? 1 : -1; // rows away from the point
    const int xc = (region.left + region.right) / 2;
    // The first ink on the centre column from the point's side; a row run longer than twice the head width there
    // is a staff line or a beam crossing the region, passed over.
    int y = pointUp ? region.top : region.bottom - 1;
    int rs = 0, re = 0;
    bool found = false;
    for (; y >= region.top && y < region.bottom; y += dir)
        if (RowRunOf(page, xc, y, rs, re) && re - rs <= 2 * hw) {
            found = true;
            break;
        }
    if (!found)
        return false;
    // The column of the row run whose column run reaches farthest towards the point.
    const int limit = 3 * hw;
    const int x = pointUp ? page.ColumnWithLongestRunAbove(rs, re - 1, y, limit, 0)
                          : page.ColumnWithLongestRunBelow(rs, re - 1, y, limit, 0);
    int cs = 0, ce = 0;
    if (!ColumnRunOf(page, x, y, cs, ce))
        return false;
    t.xp = x;
    t.yp = pointUp ? cs : ce - 1;
    RowRunOf(page, x, t.yp, rs, re);
    t.pointWidth = re - rs;
    t.pointCentre = (rs + re - 1) / 2;
    // The arms: the first and the last run of each row within reach of the previous step.
    int l0 = rs, l1 = re, r0 = rs, r1 = re;
    for (int j = 1; j < 6 * hw; ++j) {
        const int row = t.yp + dir * j;
        int ls = 0, le = 0, qs = 0, qe = 0;
        const bool hasLeft = RunMeeting(page, row, l0 - 2, l1 + 2, false, ls, le);
        const bool hasRight = RunMeeting(page, row, r0 - 2, r1 + 2, true, qs, qe);
        if (!hasLeft && !hasRight)
            break;
        // A row run longer than twice the head width (a staff line) repeats the previous step.
        if (hasLeft && le - ls > 2 * hw) {
            ls = l0;
            le = l1;
        }
        if (hasRight && qe - qs > 2 * hw) {
            qs = r0;
            qe = r1;
        }
        if (hasLeft) {
            t.left.push_back({ ls, le });
            l0 = ls;
            l1 = le;
        }
        if (hasRight) {
            t.right.push_back({ qs, qe });
            r0 = qs;
            r1 = qe;
        }
        if (hasLeft != hasRight)
            break;
    }
    return true;
}

// The values that differ between the arms over their first k steps, and each arm's rounded mean width after the
// steps they share.
int ArmDifferences(const TVerticalTrace& t, int k, int thickness[2])
{
    int differ = 0, shared = 0;
    for (int j = 0; j < k; ++j) {
        const TArmStep& a = t.left[static_cast<std::size_t>(j)];
        const TArmStep& b = t.right[static_cast<std::size_t>(j)];
        differ += (a.a != b.a ? 1 : 0) + (a.b != b.b ? 1 : 0);
        if (a.a == b.a && a.b == b.b)
            shared = j + 1;
    }
    for (int side = 0; side < 2; ++side) {
        const std::vector<TArmStep>& arm = side == 0 ? t.left : t.right;
        int sum = 0, count = 0;
        for (int j = shared; j < k; ++j, ++count)
            sum += arm[static_cast<std::size_t>(j)].b - arm[static_cast<std::size_t>(j)].a;
        thickness[side] = count > 0 ? (sum + count / 2) / count : 0;
    }
    return differ;
}

// The checks the wedge and the arc share; k out.
bool CheckVertical(
    const TVerticalTrace& t, const TShortRect& region, bool pointUp, int minK, int spanMin, int spanMax, int& k)
{
    const int n = static_cast<int>(t.left.size()), m = static_cast<int>(t.right.size());
    if (3 * n < 2 * m || 3 * m < 2 * n)
        return false;
    k = std::min(n, m) & ~1;
    if (k < std::max(minK, 2))
        return false;
    const int dir = pointUp ? 1 : -1;
    const int midRow = t.yp + dir * (k / 2);
    if (midRow < region.top || midRow >= region.bottom)
        return false;
    const TArmStep& l = t.left[static_cast<std::size_t>(k - 1)];
    const TArmStep& r = t.right[static_cast<std::size_t>(k - 1)];
    const int span = r.b - l.a;
    if (span < spanMin || span > spanMax || !(l.a < t.pointCentre && t.pointCentre < r.b - 1))
        return false;
    // Symmetry: the point nearer than twice to both sides on more than half the steps.
    int even = 0;
    for (int j = 0; j < k; ++j) {
        const int dl = t.xp - t.left[static_cast<std::size_t>(j)].a;
        const int dr = t.right[static_cast<std::size_t>(j)].b - 1 - t.xp;
        even += dl < 2 * std::max(dr, 1) && dr < 2 * std::max(dl, 1) ? 1 : 0;
    }
    if (2 * even <= k)
        return false;
    // Steady outer edges: each moves outwards or stays.
    std::vector<int> leftEdge, rightEdge;
    for (int j = 0; j < k; ++j) {
        leftEdge.push_back(-t.left[static_cast<std::size_t>(j)].a);
        rightEdge.push_back(t.right[static_cast<std::size_t>(j)].b);
    }
    return Steadiness(leftEdge, k, 8, 1, 10) >= 2 * k && Steadiness(rightEdge, k, 8, 1, 10) >= 2 * k;
}

} // namespace

bool CRecogPage::MatchWedgeShape(
    const TShortRect& region, bool pointUp, const TProbeScale& scale, int thickness[2], TShortRect& out) const
{
    thickness[0] = thickness[1] = 0;
    const int hw = std::max(scale.hw, 2);
    TVerticalTrace t;
    if (region.Width() < 2 || !TraceVertical(*this, region, pointUp, hw, t))
        return false;
    if (2 * t.pointWidth > hw || t.pointCentre < region.left || t.pointCentre >= region.right)
        return false;
    int k = 0;
    if (!CheckVertical(t, region, pointUp, scale.ink, hw / 2, 3 * hw, k))
        return false;
    // Straight arms: the line from the point to the middle of the last two steps.
    const auto straight = [&](const std::vector<TArmStep>& arm) { return 3 * StepsOnLine(arm, k, t.xp) >= 2 * k; };
    if (!straight(t.left) || !straight(t.right))
        return false;
    if (5 * ArmDifferences(t, k, thickness) < 3 * k) {
        thickness[0] = thickness[1] = -1;
    }
    const int dir = pointUp ? 1 : -1;
    const int far = t.yp + dir * k;
    out = Rect(t.left[static_cast<std::size_t>(k - 1)].a, std::min(t.yp, far),
        t.right[static_cast<std::size_t>(k - 1)].b, std::max(t.yp, far) + 1);
    return 2 * out.Width() <= 3 * region.Width();
}

bool CRecogPage::MatchFermataShape(
    const TShortRect& region, bool below, const TProbeScale& scale, int thickness[2], TShortRect& out) const
{
    thickness[0] = thickness[1] = 0;
    const int hw = std::max(scale.hw, 2);
    const bool pointUp = !below; // above the note the arc opens downwards: its top is the point
    TVerticalTrace t;
    if (region.Width() < 2 || !TraceVertical(*this, region, pointUp, hw, t))
        return false;
    if (t.pointWidth > hw || t.pointCentre < region.left || t.pointCentre >= region.right)
        return false;
    int k = 0;
    if (!CheckVertical(t, region, pointUp, scale.ink / 2, hw, 4 * hw, k))
        return false;
    if (5 * ArmDifferences(t, k, thickness) < 3 * k)
        return false;
    if (thickness[0] <= 0 || thickness[1] <= 0 || thickness[0] > 2 * thickness[1] || thickness[1] > 2 * thickness[0])
        return false;
    const int dir = pointUp ? 1 : -1;
    const int far = t.yp + dir * k;
    const TArmStep& l = t.left[static_cast<std::size_t>(k - 1)];
    const TArmStep& r = t.right[static_cast<std::size_t>(k - 1)];
    out = Rect(l.a, std::min(t.yp, far), r.b, std::max(t.yp, far) + 1);
    // The dot between the arms, from the arc's middle row towards its open side.
    const int middle = t.yp + dir * (k / 2);
    const int reach = k / 2 + 2; // to the arc's open end: a head beyond it is no dot of the fermata
    const TShortRect zone = pointUp ? Rect(l.b, middle, r.a, middle + reach) : Rect(l.b, middle - reach, r.a, middle);
    if (zone.Width() < 2 || zone.Height() < 2)
        return false;
    std::vector<std::int16_t> rows(static_cast<std::size_t>(zone.Height()), 0);
    std::vector<std::int16_t> work(static_cast<std::size_t>(6 * zone.Height()), 0);
    TShortRect dot;
    if (FindDot(zone, rows, work, 2, out.Width(), 0, dot) == 0)
        return false;
    out.bottom = std::max(out.bottom, dot.bottom);
    out.top = std::min(out.top, dot.top);
    return true;
}

// Down-bow and tenuto -----------------------------------------------------------------------------------------------

bool CRecogPage::MatchDownBowShape(const TShortRect& region, const TProbeScale& scale, TShortRect& out) const
{
    const TSignProfile rows = ProjectSignRows(*this, region);
    if (rows.Size() == 0)
        return false;
    const int w = rows.rect.Width();
    // 1. Wide bands from the bottom up.
    for (int end = rows.Size(); end > 0;) {
        while (end > 0 && 2 * rows[end - 1] < w)
            --end;
        int start = end;
        while (start > 0 && 2 * rows[start - 1] >= w)
            --start;
        if (start == end)
            break;
        const int barTop = rows.rect.top + start, barBottom = rows.rect.top + end, thick = end - start;
        end = start;
        // 2. The bar's ends in its widened columns.
        const int wl = rows.rect.left - w / 3, wr = rows.rect.right + w / 3;
        const TSignProfile cols = ProjectSignColumns(*this, wl, barTop, wr, barBottom);
        if (cols.Size() == 0)
            continue;
        const int mid = cols.Size() / 2;
        if (2 * cols[mid] < thick)
            continue;
        int a = mid, b = mid;
        while (a > 0 && 2 * cols[a - 1] >= thick)
            --a;
        while (b + 1 < cols.Size() && 2 * cols[b + 1] >= thick)
            ++b;
        const int left = cols.rect.left + a, right = cols.rect.left + b + 1, length = right - left;
        if (length < scale.hw || a == 0)
            continue;
        // 3. A leg in each outer quarter and nothing between them.
        const int barMiddle = (barTop + barBottom) / 2;
        const auto legBottom = [&](int x) {
            int s = 0, e = 0;
            return ColumnRunOf(*this, x, barMiddle, s, e) && e - barTop > 2 * thick ? e : 0;
        };
        int leftLeg = -1, rightLeg = -1, bottom = 0;
        for (int x = left + length / 4; x >= left && leftLeg < 0; --x)
            if (const int e = legBottom(x); e > 0) {
                leftLeg = x;
                bottom = std::max(bottom, e);
            }
        for (int x = left + 3 * length / 4; x < right && rightLeg < 0; ++x)
            if (const int e = legBottom(x); e > 0) {
                rightLeg = x;
                bottom = std::max(bottom, e);
            }
        if (leftLeg < 0 || rightLeg < 0)
            continue;
        bool clear = true;
        for (int x = left + length / 4 + 1; x < left + 3 * length / 4 && clear; ++x) {
            int s = 0, e = 0;
            if (legBottom(x) > 0 || (ColumnRunOf(*this, x, barMiddle, s, e) && barTop - s > thick))
                clear = false;
        }
        if (!clear)
            continue;
        // 4.
        out = Rect(left, barTop, right, bottom);
        return true;
    }
    return false;
}

bool CRecogPage::MatchTenutoShape(
    const TShortRect& region, bool below, const TShortRect& rect, const TProbeScale& scale, TShortRect& out) const
{
    const int hw = scale.hw, ink = scale.ink, slack = hw / 3 + 1;
    TSignProfile rows = ProjectSignRows(*this, region.left - hw / 2, region.top, region.right + hw / 2, region.bottom);
    if (rows.Size() == 0)
        return false;
    // 1. Staff lines out.
    for (auto& v : rows.v)
        if (v >= rows.rect.Width() - 2)
            v = 0;
    // 2. The first band from the note's side. A band on the region's first row continues the note itself (a
    // head's rectangle may end a row or two inside its ink) and is passed over.
    int first = -1, last = -1;
    bool onNote = true;
    for (int k = 0; k < rows.Size(); ++k) {
        const int i = below ? k : rows.Size() - 1 - k;
        const bool dark = 2 * rows[i] > hw;
        if (onNote) {
            onNote = dark;
            if (dark)
                continue;
        }
        if (dark && first < 0)
            first = last = i;
        else if (dark)
            last = i;
        else if (first >= 0)
            break;
    }
    if (first < 0)
        return false;
    const int top = rows.rect.top + std::min(first, last), bottom = rows.rect.top + std::max(first, last) + 1;
    const int height = bottom - top;
    if (height < 2 || 3 * height > 2 * ink)
        return false;
    // 3. The line's ends.
    const TSignProfile cols = ProjectSignColumns(*this, rows.rect.left, top, rows.rect.right, bottom);
    if (cols.Size() == 0)
        return false;
    int peak = -1;
    for (int i = 0; i < cols.Size(); ++i)
        if (cols[i] == cols.max && (peak < 0 || std::abs(i - cols.Size() / 2) < std::abs(peak - cols.Size() / 2)))
            peak = i;
    const int level = (cols.max + 3 * cols.min) / 4;
    int a = peak, b = peak;
    while (a > 0 && cols[a - 1] > level)
        --a;
    while (b + 1 < cols.Size() && cols[b + 1] > level)
        ++b;
    const int left = cols.rect.left + a, right = cols.rect.left + b + 1, length = right - left;
    const int centre = (left + right) / 2;
    const int overLeft = std::max(0, rect.left - left), overRight = std::max(0, right - rect.right);
    if (4 * length < 3 * hw || length > 2 * hw || centre < rect.left || centre >= rect.right || overLeft > slack
        || overRight > slack || overLeft + overRight > 2 * slack)
        return false;
    // 4. Isolation.
    for (int y = top; y < bottom; ++y) {
        int s = 0, e = 0;
        if (!RowRunOf(*this, centre, y, s, e) || e - s > 2 * hw || std::abs(s - left) > slack
            || std::abs(e - right) > slack)
            return false;
    }
    const int middle = (top + bottom) / 2;
    int sum = 0;
    for (int x = left; x < right; ++x) {
        int s = 0, e = 0;
        if (ColumnRunOf(*this, x, middle, s, e)) {
            if (3 * (e - s) > 2 * ink || top - s > slack || e - bottom > slack)
                return false;
            sum += std::min(e, bottom) - std::max(s, top);
        }
    }
    for (const int y : { top, bottom - 1 })
        for (const int x : { left, right - 1 }) {
            int s = 0, e = 0;
            if (RowRunOf(*this, x, y, s, e) && (left - s > slack || e - right > slack))
                return false;
        }
    if (2 * height * length >= 3 * sum)
        return false;
    // 5.
    out = Rect(left, top, right, bottom);
    return true;
}

// The probes ------------------------------------------------------------------------------------------------------

int CRecogPage::ProbeAboveBelow4(
    const TShortRect& rect, const TProbeScale& scale, TShortRect& above, TShortRect& below) const
{
    const int high = std::min<int>(rect.top, scale.topLineY), low = std::max<int>(rect.bottom, scale.bottomLineY);
    int flags = 0, thickness[2] = { 0, 0 };
    TShortRect region;
    if (ClipRect(region, Rect(rect.left, high - 6 * scale.ink, rect.right, high))
        && MatchFermataShape(region, false, scale, thickness, above) && thickness[0] > 0)
        flags |= kProbeFermataAbove;
    if (ClipRect(region, Rect(rect.left, low, rect.right, low + 6 * scale.ink))
        && MatchFermataShape(region, true, scale, thickness, below) && thickness[0] > 0)
        flags |= kProbeFermataBelow;
    return flags;
}

int CRecogPage::ProbeAbove2(const TShortRect& rect, const TProbeScale& scale, TShortRect& above) const
{
    const int high = std::min<int>(rect.top, scale.topLineY);
    TShortRect region;
    if (ClipRect(region, Rect(rect.left, high - 6 * scale.ink, rect.right, high))
        && MatchDownBowShape(region, scale, above))
        return kProbeDownBow;
    int thickness[2] = { 0, 0 };
    if (ClipRect(region, Rect(rect.left, high - 6 * scale.ink, rect.right, rect.top))
        && MatchWedgeShape(region, false, scale, thickness, above) && thickness[0] > 0)
        return kProbeUpBow;
    return 0;
}

int CRecogPage::ProbeAboveBelow16(
    const TShortRect& rect, const TProbeScale& scale, TShortRect& above, TShortRect& below) const
{
    const int high = std::min<int>(rect.top, scale.topLineY), low = std::max<int>(rect.bottom, scale.bottomLineY);
    int flags = 0;
    TShortRect region;
    if (ClipRect(region, Rect(rect.left, high - 6 * scale.ink, rect.right, rect.top))
        && MatchAccentShape(region, scale, above))
        flags |= kProbeAccentAbove;
    if (ClipRect(region, Rect(rect.left, rect.bottom, rect.right, low + 6 * scale.ink))
        && MatchAccentShape(region, scale, below))
        flags |= kProbeAccentBelow;
    return flags;
}

int CRecogPage::ProbeBelowAbove128(
    const TShortRect& rect, const TProbeScale& scale, TShortRect& above, TShortRect& below) const
{
    const int high = std::min<int>(rect.top, scale.topLineY), low = std::max<int>(rect.bottom, scale.bottomLineY);
    int flags = 0, thickness[2] = { 0, 0 };
    TShortRect region;
    if (ClipRect(region, Rect(rect.left, rect.bottom, rect.right, low + 6 * scale.ink))
        && MatchWedgeShape(region, false, scale, thickness, below) && thickness[0] > 0)
        flags |= kProbeStrongAccentBelow;
    if (ClipRect(region, Rect(rect.left, high - 6 * scale.ink, rect.right, rect.top))
        && MatchWedgeShape(region, true, scale, thickness, above) && thickness[0] > 0)
        flags |= kProbeStrongAccentAbove;
    return flags;
}

int CRecogPage::ProbeAboveBelow256(
    const TShortRect& rect, const TProbeScale& scale, TShortRect& above, TShortRect& below) const
{
    int flags = 0;
    TShortRect region;
    if (ClipRect(region, Rect(rect.left, rect.bottom, rect.right, rect.bottom + 3 * scale.ink))
        && MatchTenutoShape(region, true, rect, scale, below))
        flags |= kProbeTenutoBelow;
    if (ClipRect(region, Rect(rect.left, rect.top - 3 * scale.ink, rect.right, rect.top))
        && MatchTenutoShape(region, false, rect, scale, above))
        flags |= kProbeTenutoAbove;
    return flags;
}

int CRecogPage::ProbeAboveBelow1024(const TShortRect& rect, int ink, TShortRect& above, TShortRect& below) const
{
    const int reach = ink + (ink + 1) / 2;
    const int minSize = ink > 27 ? (ink + 4) / 8 : 4, maxSize = ink - (ink + 2) / 4;
    std::vector<std::int16_t> rows(static_cast<std::size_t>(std::max(reach, 1)), 0);
    std::vector<std::int16_t> work(static_cast<std::size_t>(6 * std::max(reach, 1)), 0);
    if (FindDot(
            Rect(rect.left, rect.bottom, rect.right, rect.bottom + reach), rows, work, minSize, maxSize, minSize, below)
        != 0)
        return kProbeStaccatoBelow;
    if (FindDot(Rect(rect.left, rect.top - reach, rect.right, rect.top), rows, work, minSize, maxSize, minSize, above)
        != 0)
        return kProbeStaccatoAbove;
    return 0;
}

int CRecogPage::ProbeArticulations(
    const TShortRect& rect, const TProbeScale& scale, bool bowings, TShortRect rects[12]) const
{
    int flags = 0;
    const auto keep = [&](int found, int aboveBit, TShortRect& above, int belowBit, TShortRect& below) {
        if (found & (1 << aboveBit))
            rects[aboveBit] = above;
        if (found & (1 << belowBit))
            rects[belowBit] = below;
        flags |= found;
    };
    TShortRect above, below;
    keep(ProbeAboveBelow4(rect, scale, above, below), 2, above, 3, below);
    if (bowings) {
        const int bow = ProbeAbove2(rect, scale, above);
        keep(bow, bow == kProbeDownBow ? 1 : 0, above, 0, above);
    }
    keep(ProbeAboveBelow16(rect, scale, above, below), 4, above, 5, below);
    keep(ProbeBelowAbove128(rect, scale, above, below), 6, above, 7, below);
    keep(ProbeAboveBelow256(rect, scale, above, below), 8, above, 9, below);
    if ((flags & (kProbeFermataAbove | kProbeFermataBelow)) == 0)
        keep(ProbeAboveBelow1024(rect, scale.ink, above, below), 10, above, 11, below);
    return flags;
}
