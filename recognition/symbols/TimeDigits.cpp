// The digit classifier of the time-signature reader: a tree of small profile tests on the digit box and its
// halves and quarters, loop measurements for the digits that enclose paper (0, 3, 6, 8, 9), and confirmation
// walks for 4 and 5. It never answers 7.
//
// Widened to read the program's music font (measured on its time-signature digits at 150, 300 and 600 dpi, and at
// interlines of 1.25 to 2.25 mm, each drawn over a 4):
// - A 9 that the loops give for certain (an enclosed upper loop, a lower half open to the left) is a 9 when the
//   right quarter says so, whatever the steps of the third quarter. The font's 9 at 300 dpi has a single bump
//   there (three rises, then four falls over rows h/4 to 3h/4), which the rules read as a 3; its right quarter
//   reads 9 at 300 and 600 dpi (narrowest row 6 against w/4 = 8 at 300 dpi and 1.75 mm), the font's 3 never
//   does (it has a row without ink there).
// - A 3 that the loops give without certainty while the upper right half is open goes on to the tests of the 5.
//   The font's 5 at 600 dpi measures an upper loop with the thinner left wall (0x200) over a lower one open to the
//   left (0x300), and its upper right half is open; the font's 3 is certain (0x300 over 0x300) and closed there
//   at every size.
#include <algorithm>
#include <array>

#include "recognition/symbols/SignProfiles.h"

namespace {

constexpr int kNoLoop = 0xFFFF;
constexpr int kWalkRows = 128;  // the longest walk of a digit test

// The geometry of a digit box and the part boxes that the tests project.
struct TDigitBox {
    explicit TDigitBox(const TShortRect& d)
        : left(d.left), top(d.top), right(d.right), bottom(d.bottom), w(d.Width()), h(d.Height()),
          xm((d.left + d.right) / 2), ym((d.top + d.bottom) / 2)
    {
    }
    int left, top, right, bottom, w, h, xm, ym;
};

using Profile = std::span<const std::int16_t>;

int Mean(Profile v, int a, int b)
{
    return CRecogPage::ProfileMean(v, a, b);
}
int Min(Profile v, int a, int b)
{
    int i = 0;
    return CRecogPage::ProfileMin(v, a, b, i);
}
int Max(Profile v, int a, int b)
{
    int i = 0;
    return CRecogPage::ProfileMax(v, a, b, i);
}

// Steps of v[i] -> v[i + 1] over i in [from, to): whether there is any, whether a rise follows a fall, and the
// numbers of rises and falls.
struct TSteps {
    bool any = false, riseAfterFall = false;
    int rises = 0, falls = 0;
};
TSteps CountSteps(Profile v, int from, int to)
{
    TSteps s;
    const int n = static_cast<int>(v.size());
    for (int i = std::max(from, 0); i < to && i + 1 < n; ++i) {
        const int a = v[static_cast<std::size_t>(i)], b = v[static_cast<std::size_t>(i) + 1];
        if (b > a) {
            s.any = true;
            ++s.rises;
            if (s.falls > 0)
                s.riseAfterFall = true;
        } else if (b < a) {
            s.any = true;
            ++s.falls;
        }
    }
    return s;
}

bool IsTwoRightProfile(const TDigitBox& d, const TSignProfile& p, int mid)
{
    const int w2 = d.w / 2, h = d.h;
    return Mean(p.v, 0, (h + 2) / 4) > (w2 + 4) / 8 && Mean(p.v, (7 * h + 4) / 8, h - 1) > (w2 + 2) / 4 &&
           Min(p.v, h / 64 + mid, (7 * h + 4) / 8) <= (3 * p.max + 4) / 8;
}

bool IsTwoBaseProfile(const TDigitBox& d, const TSignProfile& p)
{
    return Mean(p.v, (3 * d.h + 2) / 4, d.h - 1) >= (3 * d.w + 4) / 8;
}

bool IsTwoLeftProfile(const TDigitBox& d, const TSignProfile& p)
{
    const int w2 = d.w / 2, h = d.h;
    return Mean(p.v, 1, (h + 2) / 4) >= (w2 + 2) / 4 && Mean(p.v, (3 * h + 2) / 4, h - 2) >= (w2 + 2) / 4 - 1;
}

bool IsTwoLowerColumns(const TDigitBox& d, const TSignProfile& p)
{
    return p.max - Mean(p.v, d.w / 4, 3 * d.w / 4) <= 2 * (d.h / 2) / 5;
}

bool HasTwoColumnPeaks(const TDigitBox& d, const TSignProfile& p)
{
    const int w = d.w, h = d.h;
    const int fullColumns = static_cast<int>(std::count(p.v.begin(), p.v.end(), static_cast<std::int16_t>(h)));
    if (fullColumns > (2 * w + 2) / 5 + 1 || p.max < (4 * h + 2) / 5)
        return false;
    int i1 = 0, i2 = 0, c = 0;
    const int a = CRecogPage::ProfileMax(p.v, 0, w / 2, i1);
    const int b = CRecogPage::ProfileMax(p.v, w / 2 + 1, w - 1, i2);
    const int m = std::min(a, b);
    const int least = CRecogPage::ProfileMin(p.v, i1, i2, c);
    if (p.max - m > (2 * h + 2) / 5)
        return false;
    return m - least >= (3 * h + 5) / 10;
}

bool IsLoopRightProfile(const TDigitBox& d, const TSignProfile& p, int mid)
{
    const int w2 = d.w / 2, h = d.h;
    return Mean(p.v, 2, mid - 2) >= (w2 + 2) / 4 && Mean(p.v, mid + 2, h - 2) >= (w2 + 2) / 4 &&
           Mean(p.v, (3 * h + 2) / 4, h - 2) > (w2 + 4) / 8;
}

bool HasOpenUpperRight(const TDigitBox& d, const TSignProfile& p, int mid)
{
    return Min(p.v, d.h / 4, mid) <= (d.w / 2 + 2) / 5;
}

bool IsNineRightQuarter(const TDigitBox& d, const TSignProfile& p)
{
    return d.w / 4 - Min(p.v, (d.h + 2) / 4, (3 * d.h + 2) / 4) <= (p.mean + 1) / 2;
}

bool IsNineThirdQuarter(const TDigitBox& d, const TSignProfile& p)
{
    const TSteps s = CountSteps(p.v, (d.h + 2) / 4, (3 * d.h + 2) / 4);
    if (!s.any || s.riseAfterFall)
        return true;
    return !(s.rises >= 2 && s.falls >= 2);
}

bool IsClosedLeftHalf(const TDigitBox& d, const TSignProfile& p)
{
    return Min(p.v, (d.h + 2) / 4, (3 * d.h + 2) / 4) > (d.w / 2 + 4) / 8;
}

bool HasLeftWaist(const TDigitBox& d, const TSignProfile& p)
{
    return CountSteps(p.v, (d.h + 2) / 4, (3 * d.h + 2) / 4).riseAfterFall;
}

// Ink in the upper and the lower quarter of the left half. The lower quarter is allowed a pixel less: the font's 8
// at 300 dpi (interline 19) has a lower left wall of 4 pixels, 3 when the page's strokes are a pixel thinner,
// against a quarter of the half width of 4.
bool IsLoopLeftProfile(const TDigitBox& d, const TSignProfile& p)
{
    const int w2 = d.w / 2, h = d.h;
    return Mean(p.v, 2, (h + 2) / 4) >= (w2 + 2) / 4 && Mean(p.v, (3 * h + 2) / 4, h - 2) >= (w2 + 2) / 4 - 1;
}

bool IsFiveLeftProfile(const TDigitBox& d, const TSignProfile& p, int mid)
{
    const int w2 = d.w / 2, h = d.h;
    if (std::min(Min(p.v, h / 4, mid), Min(p.v, mid, (3 * h + 2) / 4)) > (3 * w2 + 4) / 8)
        return false;
    int upper = 0, lower = 0;
    CRecogPage::ProfileMax(p.v, h / 8, mid - h / 8, upper);
    CRecogPage::ProfileMax(p.v, mid + h / 8, (7 * h + 4) / 8, lower);
    return upper <= (3 * h + 4) / 8 && lower >= (5 * h + 4) / 8;
}

bool IsFiveRightProfile(const TDigitBox& d, const TSignProfile& p, int mid)
{
    return Min(p.v, d.h / 4, mid - d.h / 64) <= (d.w / 2 + 2) / 4;
}

bool IsFourProfile(const TDigitBox& d, const TSignProfile& p, int mid)
{
    const int w = d.w, h = d.h;
    const int s = mid + (h + 4) / 8, e = h - (h + 4) / 8 - 1;
    if (Mean(p.v, s, e) < (h + 2) / 4 && Mean(p.v, mid, s - 1) < (h + 1) / 2)
        return false;
    const int lo = (w + 4) / 8, hi = (3 * w + 2) / 4;
    const auto within = [&](int x) { return lo < x && x <= hi; };
    if (!within(Mean(p.v, 7 * h / 8, 11 * h / 12)) && !within(Mean(p.v, 5 * h / 6, 7 * h / 8)) &&
        !within(Min(p.v, h - 5, h - 1)))
        return false;
    return Max(p.v, s, e) >= (5 * w + 4) / 9;
}

bool IsOneProfile(const TDigitBox& d, const TSignProfile& p, int mid, int u)
{
    const int w = d.w, h = d.h;
    const int k = (h + 5) / 10;
    const int m1 = Mean(p.v, k, mid - k), m2 = Mean(p.v, mid + k, h - k - 1);
    return m1 >= (h + 4) / 8 && m2 >= (h + 4) / 8 && m1 > m2 + u / 2 &&
           Max(p.v, mid + k, h - k - 1) - Min(p.v, mid + k, h - k - 1) <= w / 8;
}

}  // namespace

int CRecogPage::ClassifyDigit(const TShortRect& box, int, int l1, int) const
{
    const TDigitBox d(box);
    const int mid = l1 - d.top;
    const auto rows = [&](int left, int right) { return ProjectSignRows(*this, left, d.top, right, d.bottom); };
    const auto rightHalf = [&] { return rows(d.xm, d.right); };
    const auto leftHalf = [&] { return rows(d.left, d.xm); };
    const auto whole = [&] { return rows(d.left, d.right); };
    const auto leftQuarter = [&] { return rows(d.left, (d.left + d.xm) / 2); };
    const auto wholeColumns = [&] { return ProjectSignColumns(*this, box); };

    // Two.
    if (IsTwoRightProfile(d, rightHalf(), mid) && IsTwoBaseProfile(d, whole()) && IsTwoLeftProfile(d, leftHalf()) &&
        IsTwoLowerColumns(d, ProjectSignColumns(*this, d.left, d.ym, d.right, d.bottom))) {
        // The left margin below the middle line: the paper left of the stroke shrinks as the foot comes near.
        int rises = 0, falls = 0, records = 0, previous = 0;
        for (int y = l1 + 2; y < d.bottom && records < kWalkRows; ++y) {
            int s = 0, e = 0;
            int value = 0;
            if (!RowRunOf(*this, d.left, y, s, e))
                value = e - d.left;
            else if (records == 0)
                continue;
            if (records > 0) {
                rises += value > previous ? 1 : 0;
                falls += value < previous ? 1 : 0;
            }
            previous = value;
            ++records;
        }
        if (falls >= rises + 2)
            return 2;
    }
    // Loops.
    do {
        if (!HasTwoColumnPeaks(d, wholeColumns()))
            break;
        const TSignProfile right = rightHalf();
        if (!IsLoopRightProfile(d, right, mid))
            break;
        const bool openRight = HasOpenUpperRight(d, right, mid);
        const bool nineRightQuarter = IsNineRightQuarter(d, rows((d.right + d.xm) / 2, d.right));
        const bool nine = nineRightQuarter && IsNineThirdQuarter(d, rows(d.xm, (d.right + d.xm) / 2));
        const bool closedLeft = IsClosedLeftHalf(d, leftHalf());
        const bool waist = HasLeftWaist(d, leftQuarter());
        if (!IsLoopLeftProfile(d, leftHalf()))
            break;
        bool certain = false;
        int result = ClassifyLoops(box, certain);
        if (result == 6) {
            if (openRight)
                return 6;
            result = certain ? 0 : 8;
        }
        if (result == 8)
            return !closedLeft ? 3 : (waist ? 8 : 6);
        if (result == 9)
            return nine || (certain && nineRightQuarter) ? 9 : 3;
        if (result == 3 && !certain && openRight)
            break;
        if (result != 0)
            return result;
    } while (false);
    // Five.
    if (IsFiveLeftProfile(d, leftHalf(), mid) && IsFiveRightProfile(d, rightHalf(), mid) && ConfirmFive(box) == 5)
        return 5;
    // One and four.
    if (Mean(leftQuarter().v, (d.h + 4) / 8, mid / 2) > (d.w / 4 + 1) / 2)
        return 0;
    if (wholeColumns().max < (3 * d.h + 2) / 4)
        return 0;
    const TSignProfile all = whole();
    if (IsFourProfile(d, all, mid))
        return ConfirmFour(box, l1);
    return IsOneProfile(d, all, mid, m_unit) ? 1 : 0;
}

int CRecogPage::ClassifyLoops(const TShortRect& box, bool& certain) const
{
    certain = false;
    const TDigitBox d(box);
    TShortRect upper, lower;
    ShortRectSet(upper, d.left, d.top, d.right, d.ym);
    ShortRectSet(lower, d.left, d.ym + 1, d.right, d.bottom);
    const int a = MeasureLoop(upper, d.ym - 1, true);
    const int b = MeasureLoop(lower, d.bottom - 1, false);
    if (a == kNoLoop || b == kNoLoop)
        return 0;
    const int aL = (a >> 8) & 3, aR = a & 3, bL = (b >> 8) & 3, bR = b & 3;
    if (aL != 0 && bL != 0 && aR == 0 && bR == 0) {
        certain = aL == 3 && bL == 3;
        return 3;
    }
    if (aL == 3 && bL == 0 && aR == 0 && bR == 0)
        return 3;
    if (a == 0 && b == 0) {
        certain = true;
        return 8;
    }
    if (aR == 2 && bL == 2 && aL == 0 && bR == 0)
        return 8;
    if (aR != 0 && aL != 3 && bR != 3 && bL != 3) {
        certain = aR == 3;
        return 6;
    }
    if (bL != 0 && bR == 0 && a == 0) {
        certain = bL == 3;
        return 9;
    }
    return 0;
}

int CRecogPage::MeasureLoop(const TShortRect& half, int startRow, bool upper) const
{
    const int left = half.left, top = half.top, right = half.right, bottom = half.bottom;
    const int y = startRow;
    const int q = (bottom - top) / 4;
    const int yc = y - (bottom - top) / 2;
    int s = 0, e = 0;
    // 1. The probe column.
    int x = -1;
    const int x0 = (left + right) / 2;
    int s0 = 0, e0 = 0;
    if (!RowRunOf(*this, x0, yc, s0, e0)) {
        x = x0;
    } else {
        if (s0 <= left + 1 && e0 >= right - 1)
            return kNoLoop;
        if (s0 > left + 1) {
            RowRunOf(*this, s0 - 1, yc, s, e);
            if (s > left)
                x = (s + s0) / 2;
        }
        if (x < 0 && e0 < right - 1) {
            RowRunOf(*this, e0, yc, s, e);
            if (e >= right)
                return kNoLoop;
            x = (e0 + e) / 2;
        }
        if (x < 0)
            return 0x300;
    }
    // 2. The lower wall.
    int r = y;
    while (r > top && y - r < q && !IsInkAt(*this, x, r))
        --r;
    if (y - r >= q)
        r = y;
    while (r > top && IsInkAt(*this, x, r))
        --r;
    // 3. The interior upwards.
    int probe = x, runStart = x, runEnd = x;
    int t = r;
    for (; t > top; --t) {
        if (RowRunOf(*this, probe, t, s, e))
            break;
        if (s < left)
            return 0x300;
        if (e > right)
            return 3;
        runStart = s;
        runEnd = e;
        probe = (s + e) / 2;
    }
    // 4. The walls downwards.
    struct TWall {
        int left = 0, right = 0;
    };
    std::array<TWall, kWalkRows> leftWalls{}, rightWalls{};
    int n = 0, contacts = 0;
    probe = runStart;
    (void)runEnd;
    for (int row = t + 1; row < bottom && n < kWalkRows; ++row) {
        int g0 = 0, g1 = 0;
        if (RowRunOf(*this, probe, row, g0, g1))
            break;
        if (g0 <= left)
            return 0x300;
        if (g1 >= right)
            return 3;
        // The left wall: the ink run ending at g0, taken further left over one gap inside the half.
        int k0 = 0, k1 = 0;
        RowRunOf(*this, g0 - 1, row, k0, k1);
        int w0 = 0, w1 = 0;
        if (k0 > 0 && !RowRunOf(*this, k0 - 1, row, w0, w1) && w0 > left) {
            int b0 = 0, b1 = 0;
            if (w0 > 0 && RowRunOf(*this, w0 - 1, row, b0, b1))
                k0 = b0;
        }
        leftWalls[static_cast<std::size_t>(n)] = {std::max(k0, left), std::min(g0, right)};
        if (k0 < left)
            ++contacts;
        // The right wall: the ink run starting at g1, taken further right over one gap inside the half.
        int j0 = 0, j1 = 0;
        RowRunOf(*this, g1, row, j0, j1);
        if (!RowRunOf(*this, j1, row, w0, w1) && w1 < right) {
            int b0 = 0, b1 = 0;
            if (RowRunOf(*this, w1, row, b0, b1))
                j1 = b1;
        }
        rightWalls[static_cast<std::size_t>(n)] = {std::max(g1, left), std::min(j1, right)};
        ++n;
        probe = (g0 + g1) / 2;
    }
    // 5.
    if (contacts >= n || n <= 3)
        return kNoLoop;
    // 6. Wall thickness.
    const int from = upper ? n / 2 - 1 : 0, to = upper ? n - 1 : std::min(n / 2 + 1, n - 1);
    int sumA = 0, sumB = 0, minA = 4095, minB = 4095, cnt = 0;
    for (int k = std::max(from, 0); k <= to; ++k) {
        const TWall& a = leftWalls[static_cast<std::size_t>(k)];
        const TWall& b = rightWalls[static_cast<std::size_t>(k)];
        const int tA = a.right - a.left, tB = b.right - b.left;
        sumA += tA;
        sumB += tB;
        minA = std::min(minA, tA);
        minB = std::min(minB, tB);
        if (k > std::max(from, 0)) {
            const TWall& pa = leftWalls[static_cast<std::size_t>(k) - 1];
            const TWall& pb = rightWalls[static_cast<std::size_t>(k) - 1];
            if (upper) {
                minA = std::min(minA, pa.right - a.left);
                minB = std::min(minB, b.right - pb.left);
            } else {
                minA = std::min(minA, a.right - pa.left);
                minB = std::min(minB, pb.right - b.left);
            }
        }
        ++cnt;
    }
    if (cnt == 0)
        return kNoLoop;
    const int avgA = (sumA + cnt / 2) / cnt, avgB = (sumB + cnt / 2) / cnt;
    const int tt = std::max(2, ((avgA + avgB) / 2 + 1) / 3);
    int side = 0;
    if (minA < minB - tt || avgA <= avgB - tt)
        side = 0x200;
    else if (minB < minA - tt || avgB <= avgA - tt)
        side = 2;
    // 7. Shape votes: the walls bulge outwards towards the middle of an oval.
    int votesFor = 0, votesAgainst = 0;
    const auto vote = [&](int lower, int higher, bool outwardIsSmaller) {
        if (lower == higher)
            return;
        ((lower < higher) == outwardIsSmaller ? votesFor : votesAgainst) += 1;
    };
    const auto compare = [&](int lower, int higher, bool first) {
        const TWall& al = leftWalls[static_cast<std::size_t>(lower)];
        const TWall& ah = leftWalls[static_cast<std::size_t>(higher)];
        const TWall& bl = rightWalls[static_cast<std::size_t>(lower)];
        const TWall& bh = rightWalls[static_cast<std::size_t>(higher)];
        vote(al.left, ah.left, first);
        vote(al.right, ah.right, first);
        vote(bl.left, bh.left, !first);
        vote(bl.right, bh.right, !first);
    };
    for (int k = 0; k <= n / 2 - 1; ++k)
        compare(k + 1, k, true);
    for (int k = n / 2 + 1; k <= n - 1; ++k)
        compare(k, k - 1, false);
    if (votesAgainst > votesFor)
        return kNoLoop;
    return side;
}

int CRecogPage::ConfirmFive(const TShortRect& box) const
{
    const TDigitBox d(box);
    const int y0 = d.top + (d.h + 2) / 4, xc = (d.left + d.right + 1) / 2 - 1;
    bool open = false;
    for (int y = y0 - 2; y <= y0 + 2 && !open; ++y) {
        int s = 0, e = 0;
        open = !RowRunOf(*this, xc, y, s, e) && s > d.left && e > d.right;
    }
    TShortRect lower;
    ShortRectSet(lower, d.left, d.ym + 1, d.right, d.bottom);
    const int c = MeasureLoop(lower, d.bottom - 1, false);
    return open && c != kNoLoop && ((c >> 8) & 3) != 0 && (c & 3) == 0 ? 5 : 0;
}

int CRecogPage::ConfirmFour(const TShortRect& box, int l1) const
{
    const TDigitBox d(box);
    const int t1 = (3 * d.w + 4) / 8, t2 = (3 * d.w + 2) / 4;
    int s = 0, e = 0;
    // 1. The top of the slanted stroke at the right edge.
    int c = d.right - 1, r0 = d.top;
    for (int y = d.top; y <= d.top + (d.h + 5) / 10; ++y) {
        if (RowRunOf(*this, d.right - 1, y, s, e))
            continue;
        if (s < c && e >= d.right - 1) {
            c = s;
            r0 = y;
        } else if (s > c) {
            break;
        }
    }
    // 2. Down to the stem.
    int r1 = r0;
    for (; r1 < l1; ++r1) {
        if (!RowRunOf(*this, d.right - 1, r1, s, e)) {
            if (s > d.left + t1)
                break;
            continue;
        }
        if (s <= d.left + t1 || e > d.right + (d.w + 2) / 4)
            continue;
        int ws = 0, we = 0;
        RowRunOf(*this, s - 1, r1, ws, we);
        if (ws > d.left + t1)
            break;
    }
    if (r1 >= l1)
        return 0;
    // 3. Across the bar.
    int y = r1 + 1;
    for (; y < l1; ++y) {
        if (!RowRunOf(*this, d.left + t2, y, s, e)) {
            if (!(s <= d.left && e >= d.right))
                break;
        } else if (!((s <= d.left || e >= d.right + d.w / 4) && (e >= d.right || s <= d.left - d.w / 4))) {
            break;
        }
    }
    if (y >= l1)
        return 0;
    if (y > r1 + 1)
        r1 = y;
    // 4. The right-side trace.
    std::array<int, kWalkRows> p1{}, p2{};
    int n1 = 0, n2 = 0;
    int x = d.right - 1;
    for (int row = r1; row < l1 && n1 < kWalkRows; ++row) {
        if (RowRunOf(*this, x, row, s, e)) {
            if (std::min(x - s, e - x) >= (d.w + 2) / 4)
                break;
            const int next = x - s < e - x ? s - 1 : e;
            RowRunOf(*this, next, row, s, e);
        }
        if (s < d.left) {
            p1[static_cast<std::size_t>(n1++)] = d.left;
        } else {
            p1[static_cast<std::size_t>(n1++)] = s;
            x = s;
        }
    }
    // 5. The left margin.
    for (int row = r1; row < l1 && n2 < kWalkRows; ++row)
        p2[static_cast<std::size_t>(n2++)] = RowRunOf(*this, d.left, row, s, e) ? d.right : std::min(e, d.right);
    // 6. Votes.
    if (n1 < 4)
        return 0;
    int votesFor = 0, votesAgainst = 0;
    int previous = p1[0];
    for (int i = 1; i < n1; ++i) {
        const int v = p1[static_cast<std::size_t>(i)];
        if (v == d.left) {
            ++votesAgainst;
            continue;
        }
        if (v > previous)
            ++votesAgainst;
        else
            ++votesFor;
        previous = v;
    }
    for (int i = 1; i < n2; ++i) {
        const int a = p2[static_cast<std::size_t>(i) - 1], b = p2[static_cast<std::size_t>(i)];
        votesFor += b < a ? 1 : 0;
        votesAgainst += b > a ? 1 : 0;
    }
    const int n = n1 + n2;
    if (votesFor <= (n + 4) / 8 || votesAgainst >= (n + 2) / 4)
        return 0;
    return votesFor >= votesAgainst + std::max((n + 8) / 16, 2) ? 4 : 0;
}
