// What stands behind the clef and the key signature of a stave: the cut-time sign, the common-time sign or two
// stacked numbers (read by the time-signature reader), and the quick test of the key walk that ends it at a time
// signature.
//
// Choices where the rules are silent:
// - "Rows a to b" and "columns a to b" are the windows [a, b); a band at Y +- d is the rows [Y - d, Y + d).
// - The common-time test walks the column profile of the rows y2 to y4 that located the sign's left edge.
// - Every window is clipped to the page before it is projected; one off the page projects as no ink.
// - The walks over stacked numbers follow columns up to N's right end: where a figure reaches past the projected
//   window (from m - h/4 to m + h/2), the columns beyond it are projected too. The music font's 12 spans columns
//   133 to 183 at 300 dpi (interline 21) while the window from m = 136 ends at 178; at 600 dpi 264 to 365 against
//   354. Cut there, 12/2 read nothing.
//
// Widened to read the program's music font (measured at 150, 300 and 600 dpi, interline 0.07 inch):
// - A second figure after a narrow first one is taken when it ends before Y + h/2, not Y + 2u. Over an 8 the
//   walk stops after the 1 of 12 (the 8's middle columns fall to the threshold); the font's 2 then ends 22
//   columns past Y at 300 dpi (5.5 u, about one space) and 42 at 600 dpi (4.7 u), so 12/8 read nothing.
// - Before the numbers are read the box takes in the columns of both fitted digit boxes. For 1/4 the walk's box
//   (129 to 153 at 300 dpi) lies inside the 4 (124 to 160); the 1 was then fitted to its own ink (19 columns),
//   where the digit rules read it as 4 at 300 dpi and as nothing at 150 and 600 dpi; in the width of the whole
//   sign they read 1 at all three.
//
// Widened to read time signs engraved elsewhere:
// - The stroke of the cut-time sign need only reach 3/16 of the stave height past the box of the C's rows (not an
//   eighth), and in the shape check reach 2.5 spaces (not three). The Leipzig font's stroke stands a quarter space
//   past the C (54 rows where 55 were asked at 300 dpi), and every cut time in that font read as none.
#include <algorithm>
#include <cstdlib>

#include "recognition/symbols/SignProfiles.h"

namespace {

int StaveHeightOf(const TStaveRecord& stave)
{
    return stave.points[0].y[4] - stave.points[0].y[0];
}

int Line(const TStavePoint& p, int k)
{
    return p.y[static_cast<std::size_t>(k - 1)];
}

// The middle of space k (between lines k and k + 1).
int SpaceMiddle(const TStavePoint& p, int k)
{
    return (Line(p, k) + Line(p, k + 1) + 1) / 2;
}

bool ProfileHasEmptyRow(const TSignProfile& rows)
{
    return rows.Size() > 0 && rows.min == 0;
}

// From index i of a profile, walking by `step` while the entry passes `keep` (which may raise its threshold): the
// first index where it stops.
template <class Keep>
int Walk(const TSignProfile& p, int i, int step, Keep keep)
{
    while (i >= 0 && i < p.Size() && keep(p[i]))
        i += step;
    return i;
}

}  // namespace

bool CRecogPage::HasNoBarStrokes(const TShortRect& box, const TStaveRecord& stave) const
{
    const int h = StaveHeightOf(stave), u = m_unit;
    TShortRect wide = box;
    InflateRectClipped(wide, u, 0);
    const TSignProfile p = ProjectSignColumns(*this, wide);
    const int M = p.max, a = p.mean;
    if (M <= h - h / 8)
        return true;
    int i = 0;
    while (i < p.Size() && p[i] <= a)
        ++i;
    const int s1 = i;
    int p1 = 0;
    while (i < p.Size() && p[i] > a)
        p1 = std::max(p1, p[i++]);
    const int e1 = i;
    while (i < p.Size() && p[i] <= a)
        ++i;
    const int s2 = i;
    int p2 = 0;
    while (i < p.Size() && p[i] > a)
        p2 = std::max(p2, p[i++]);
    const int e2 = i;
    const int tall = M - M / 4;
    if (e1 - s1 > 0 && e1 - s1 < u && e2 == s2 && p1 > tall)
        return false;
    if (e1 > s1 && e2 - s2 > 0 && e2 - s2 < u + u / 2 && p1 > tall && p2 > tall)
        return false;
    return true;
}

bool CRecogPage::IsCutTimeSign(const TShortRect& box, const TStavePoint& lines) const
{
    const int u = m_unit;
    const int y1 = Line(lines, 1), y3 = Line(lines, 3), y4 = Line(lines, 4), y5 = Line(lines, 5);
    const int h = y5 - y1;
    const TSignProfile whole = ProjectSignColumns(*this, box);
    const int M = whole.max;
    if (M < y4 - y1 - h / 8 || whole.Size() == 0)
        return false;
    const auto firstRun = [](const TSignProfile& p, int value, int& n) {
        int x = 0;
        while (x < p.Size() && p[x] != value)
            ++x;
        n = 0;
        while (x + n < p.Size() && p[x + n] == value)
            ++n;
        return x;
    };
    int nM = 0;
    const int xM = firstRun(whole, M, nM);
    int leftMax = 0;
    for (int x = 0; x < xM; ++x)
        leftMax = std::max(leftMax, whole[x]);
    if (leftMax < (h + 4) / 4)
        return false;
    const auto strokeAt = [&](int top, int bottom) {
        const TSignProfile part = ProjectSignColumns(*this, box.left, top, box.right, bottom);
        const int m = part.max;
        if (m > (h + 1) / 2 + (h + 8) / 16 || m < (h + 8) / 16)
            return false;
        int n = 0;
        const int x = firstRun(part, m, n) + part.rect.left - whole.rect.left;
        const int near = (u + 1) / 2;
        if (xM <= x)
            return x <= xM + std::max(near, nM);
        return xM <= x + std::max(near, n) && x + n <= xM + std::max(near, nM);
    };
    return strokeAt(y1 - (h + 4) / 8, y3) && strokeAt(y3, y5 + (h + 4) / 8);
}

bool CRecogPage::IsCommonTimeSign(const TShortRect& box, const TStavePoint& lines) const
{
    const int u = m_unit;
    const int y1 = Line(lines, 1), y2 = Line(lines, 2), y3 = Line(lines, 3), y4 = Line(lines, 4),
              y5 = Line(lines, 5);
    const int h = y5 - y1, d = (h + 8) / 16, e = (h + 4) / 8;
    const auto rows = [&](int left, int right, int top, int bottom) {
        return ProjectSignRows(*this, left, top, right, bottom);
    };
    const auto columns = [&](int left, int right, int top, int bottom) {
        return ProjectSignColumns(*this, left, top, right, bottom);
    };
    const int l = box.left, r = box.right, middle = (box.left + box.right) / 2;
    if (rows(l, r, y1 + d, y2 - d).mean != 0 && rows(l, r, y1 + d - (u + 2) / 4, y2 - d - (u + 2) / 4).mean != 0)
        return false;
    TSignProfile p = columns(l, r, y1 + e, y2);
    if (p.max > p.mean + 4)
        return false;
    if (rows(l, r, y4 + d, y5 - d).mean != 0)
        return false;
    p = columns(l, r, y4, y5 - e);
    if (p.max > p.mean + 4)
        return false;
    if (rows(l, r, y2 + d, y4 - d).mean < d)
        return false;
    p = columns(middle, r, y3 + d, y4);
    if (p.max < p.mean + 2)
        return false;
    const TSignProfile upper = rows(l, middle, y2, y3), lower = rows(l, middle, y3, y4);
    return upper.Size() > 0 && upper.min > 0 && lower.Size() > 0 && lower.min > 0;
}

int CRecogPage::ReadStartTimeSignature(TShortRect& r, const TStaveRecord& stave) const
{
    const int u = m_unit, h = StaveHeightOf(stave), width = m_geometry.width;
    const TShortRect input = r;
    TStavePoint P = CStaveLines::RowsAt(stave, r.left);
    // 1. Where the sign starts.
    const int w1Left = r.right + 2 * u, w1Right = std::min(r.right + 2 * h, width - u);
    const TSignProfile w1 = ProjectSignColumns(*this, w1Left, Line(P, 2), w1Right, Line(P, 4));
    int x0 = w1Right;
    for (int i = 0; i < w1.Size(); ++i)
        if (w1[i] > w1.max - w1.max / 4) {
            x0 = w1.rect.left + i;
            break;
        }
    // 2. Its first stroke.
    const int w2Left = std::max(w1Left, x0 - h / 4);
    P = CStaveLines::RowsAt(stave, w2Left);
    TShortRect w2Rect;
    ShortRectSet(w2Rect, w2Left, Line(P, 2), x0 + h / 2, Line(P, 4));
    const TSignProfile w2 = ProjectSignColumns(*this, w2Rect);
    const int o2 = w2.rect.left;
    int D = std::min(w2[x0 - o2] + 1, w2.max - w2.max / 4);
    int x1 = o2 + Walk(w2, x0 - o2, 1, [&](int c) {
                 if (c <= D)
                     return false;
                 D = std::max(D, c - c / 4);
                 return true;
             });
    if (x0 - o2 < 0)
        x1 = x0;
    // 3. The box.
    TShortRect B = w2Rect;
    InflateRectClipped(B, 0, (h + 4) / 8);
    const TSignProfile b = ProjectSignColumns(*this, B);
    const int ob = b.rect.left, J = b.max, heightB = B.Height();
    bool numbers = false;
    // 4. Cut time.
    if (b.Size() > 0 && J >= heightB - h / 8 - h / 16) {
        int s = 0;
        while (s < b.Size() && b[s] != J)
            ++s;
        int Dp = J / 2;
        const auto run = [&](int c) {
            if (c < Dp)
                return false;
            Dp = std::max(Dp, c - c / 4);
            return true;
        };
        const int sl = ob + Walk(b, s, -1, run);
        Dp = J / 2;
        const int sr = ob + Walk(b, s, 1, run);
        D = Dp;
        if (sl > x1 && sr - sl < 2 * u) {
            int ra = sr + u / 2 - ob;
            while (ra < b.Size() && b[ra] < h / 4)
                ++ra;
            int Dq = h / 4;
            const int rb = Walk(b, ra, 1, [&](int c) {
                if (c < Dq)
                    return false;
                Dq = std::max(Dq, c - c / 4);
                return true;
            });
            D = Dq;
            if (rb > ra) {
                const int limit = u + (u + 1) / 2;
                D = limit;
                const int half = (h + 8) / 16;
                const TSignProfile s1 =
                    ProjectSignRows(*this, x0, SpaceMiddle(P, 1) - half, ob + rb, SpaceMiddle(P, 1) + half);
                const TSignProfile s4 =
                    ProjectSignRows(*this, x0, SpaceMiddle(P, 4) - half, ob + rb, SpaceMiddle(P, 4) + half);
                if (s1.min < limit && s1.mean < limit && s4.min < limit && s4.mean < limit) {
                    const TStavePoint& c = stave.points[0];
                    const TSignProfile band = ProjectSignRows(*this, ob + ra, c.y[1], ob + rb, c.y[3]);
                    if (ProfileHasEmptyRow(band)) {
                        ShortRectSet(r, x0, B.top, ob + rb, B.bottom);
                        return 2;
                    }
                }
            }
        }
        numbers = J >= heightB - h / 16;
    }
    // 5. Common time.
    if (!numbers) {
        int c = x1 + u / 2 - o2;
        while (c < w2.Size() && w2[c] <= D) {
            D = std::min(D, 2 * w2[c]);
            ++c;
        }
        int i = c;
        while (i < w2.Size() && w2[i] > D)
            ++i;
        c += o2;
        i += o2;
        if (x1 > x0 && i > c && c > x1 && c - x1 <= (h + 2) / 4 && i - x0 <= (h + 1) / 2) {
            const int half = (h + 8) / 16;
            const auto band = [&](int left, int right, int y) {
                return ProjectSignRows(*this, left, y - half, right, y + half);
            };
            bool ok = true;
            for (int k : {1, 4}) {
                const TSignProfile p = band(x0 - u, i + u, SpaceMiddle(P, k));
                ok = ok && ProfileHasEmptyRow(p) && p.mean < u;
            }
            for (int k : {2, 3}) {
                const TSignProfile p = band(x0 - u, i + u, SpaceMiddle(P, k));
                ok = ok && p.min > u && p.mean > u;
            }
            if (ok) {
                const int y2m = SpaceMiddle(P, 2), y3m = SpaceMiddle(P, 3);
                const TSignProfile leftColumns =
                    ProjectSignColumns(*this, x0 - u, y2m - half, x0 + 2 * u, y2m + half);
                const TSignProfile leftRows = band(x0 - 2 * u, x0 + 3 * u, y3m);
                ok = leftColumns.max > leftColumns.rect.Height() / 2 && leftRows.max > leftRows.rect.Height() / 2;
            }
            if (ok) {
                const TSignProfile rightRows = ProjectSignRows(*this, i - 2 * u, Line(P, 2), i + u, Line(P, 4));
                const TSignProfile lower = band(i - 2 * u, i + u, SpaceMiddle(P, 3));
                const TSignProfile upper = band(i - 2 * u, i + u, SpaceMiddle(P, 2));
                if (ProfileHasEmptyRow(rightRows) || (lower.max < upper.max && lower.mean < upper.mean)) {
                    ShortRectSet(r, x0, Line(P, 2), i, Line(P, 4));
                    return 4;
                }
            }
        }
    }
    // 6. Stacked numbers.
    P = CStaveLines::RowsAt(stave, input.left);
    const int nLeft = input.right + 2 * u, nRight = std::min(input.right + 2 * h, width - u);
    const TSignProfile upperHalf = ProjectSignColumns(*this, nLeft, Line(P, 1), nRight, Line(P, 3));
    const TSignProfile lowerHalf = ProjectSignColumns(*this, nLeft, Line(P, 3), nRight, Line(P, 5));
    // The next run of a half at or after column `from` (page x): [start, end), start = nRight when none.
    const auto nextRun = [&](const TSignProfile& p, int from, int& start, int& end) {
        const int ol = p.Size() > 0 ? p.rect.left : nLeft;
        int i = std::max(from - ol, 0);
        while (i < p.Size() && p[i] <= h / 4)
            ++i;
        start = i < p.Size() ? ol + i : nRight;
        while (i < p.Size() && p[i] > h / 4)
            ++i;
        end = i < p.Size() ? ol + i : nRight;
    };
    int us = 0, ue = 0, ls = 0, le = 0;
    nextRun(upperHalf, nLeft, us, ue);
    nextRun(lowerHalf, nLeft, ls, le);
    for (int guard = 0; guard < 4 * (nRight - nLeft + 2); ++guard) {
        if (us >= nRight || ls >= nRight)
            return 0;
        bool passed = false;
        TShortRect box;
        if (std::abs(us - ls) < h / 4) {
            const int m = (us + ls) / 2;
            const TSignProfile p = ProjectSignColumns(*this, std::max(nLeft, m - h / 4), Line(P, 1), m + h / 2,
                                                      Line(P, 5));
            const int op = p.Size() > 0 ? p.rect.left : m;
            const int q = p.min, a = p.mean;
            const int V = std::max(q + q / 2, (q + a) / 2);
            int L = m - op;
            while (L >= 0 && p[L] > V)
                --L;
            int X = m - op;
            while (X < p.Size() && p[X] > V)
                ++X;
            L += op;
            X += op;
            // The columns right of the window up to N's right end, for a figure that reaches past the window.
            const TSignProfile beyond = ProjectSignColumns(*this, op + p.Size(), Line(P, 1), nRight, Line(P, 5));
            const int ob = beyond.Size() > 0 ? beyond.rect.left : op + p.Size();
            const auto count = [&](int x) { return x < op + p.Size() ? p[x - op] : beyond[x - ob]; };
            if (X == op + p.Size())
                while (X < nRight && count(X) > V)
                    ++X;
            if (X - L < h / 4) {
                // A second figure.
                const int Y = X + 3 * u;
                int k = X;
                while (k < Y && count(k) <= V)
                    ++k;
                int end = k;
                while (end < nRight && count(end) > V)
                    ++end;
                X = (end < Y + h / 2 && end - k >= h / 8 && end > k) ? end : Y;
            }
            ShortRectSet(box, L, Line(P, 1), X, Line(P, 5));
            if (X - L >= h / 8) {
                passed = true;
                const int half = (h + 8) / 16;
                const auto band = [&](int y) {
                    return ProjectSignRows(*this, L - u, y - half, X + u, y + half);
                };
                passed = ProfileHasEmptyRow(band(Line(P, 1) - (h + 4) / 8)) && ProfileHasEmptyRow(band(Line(P, 5) + (h + 4) / 8));
                const int w = (u + 4) / 8, pp = u / 2 - w;
                for (int k2 = 1; k2 <= 4 && passed; ++k2) {
                    const int aa = (k2 == 1 || k2 == 3) ? 1 : 0;
                    const int y = (Line(P, k2) + Line(P, k2 + 1)) / 2;
                    const auto test = [&](const TSignProfile& s, bool& lastOnly) {
                        const bool first = s.mean > u - w && s.max > pp + u;
                        const bool last = !(s.min + aa <= pp && s.mean <= 2 * u);
                        lastOnly = first && !last;
                        return first && last;
                    };
                    bool lastOnly = false;
                    bool ok = test(band(y), lastOnly);
                    if (!ok && lastOnly)
                        ok = test(band(y + (aa == 1 ? 1 : -1)), lastOnly);
                    passed = ok;
                }
            }
        }
        if (passed) {
            const int narrow = (box.Width() + 4) / 8;
            const TSignProfile inner =
                ProjectSignColumns(*this, box.left + narrow, box.top, box.right - narrow, box.bottom);
            const int H = box.Height();
            if (!(inner.mean < H - H / 16))
                return 0;
            if (!HasNoBarStrokes(box, stave))
                return 0;
            // The box takes in the columns of both numbers as their digit boxes are fitted (the widest figure
            // may reach past the walk's columns).
            TShortRect upperBox, lowerBox;
            int rows[5];
            SplitTimeSignature(box, upperBox, lowerBox, rows);
            box.left = std::min({box.left, upperBox.left, lowerBox.left});
            box.right = std::max({box.right, upperBox.right, lowerBox.right});
            int upper = 0, lower = 0;
            if (!ReadTimeSignature(box, upper, lower))
                return 0;
            r = box;
            return upper * 256 + lower;
        }
        // The run further left gives way to the next run of its half.
        if (ls < us) {
            if (le >= nRight)
                return 0;
            nextRun(lowerHalf, le + u, ls, le);
        } else {
            if (ue >= nRight)
                return 0;
            nextRun(upperHalf, ue + u, us, ue);
        }
    }
    return 0;
}

int CRecogPage::FindTimeSignatureAt(TShortRect& G, const TStaveRecord& stave) const
{
    const int u = m_unit;
    const TStavePoint& c = stave.points[0];
    const int y1 = c.y[0], y3 = c.y[2], y5 = c.y[4];
    const int h = y5 - y1, s = (h + 2) / 4, e = (h + 4) / 8;
    G.top = static_cast<std::int16_t>(y1 + 1);
    G.bottom = static_cast<std::int16_t>(y5 - 1);
    const int left = G.left, right = std::min<int>(G.left + h / 4 - (h + 8) / 16, G.right);
    struct TBand {
        TSignProfile columns;
        int empty = 0, ink = 0;
    };
    const int g = 2 * s;
    const auto bandAt = [&](int y) {
        TBand b;
        TShortRect rect;
        ShortRectSet(rect, left, y - s, right, y + s);
        const TSignProfile rows = ProjectSignRows(*this, rect);
        b.empty = rows.Size() > 0 ? CountEmptyRows(rows.rect, rows.v) + (g - rows.Size()) : g;
        b.ink = g - b.empty;
        b.columns = ProjectSignColumns(*this, rect);
        return b;
    };
    const TBand b3 = bandAt(y3), b1 = bandAt(y3 - (h + 1) / 2), b5 = bandAt(y3 + (h + 1) / 2);
    const int m1 = b1.columns.min, a1 = b1.columns.mean, m5 = b5.columns.min, a5 = b5.columns.mean;
    // 3. Common time: the arc of the C over the middle with the outer spaces nearly empty.
    const int outer = h / 4 - h / 16;
    if (b3.empty <= u && b1.ink < std::min(outer, a1 + m1) && b5.ink < std::min(outer, a5 + m5)) {
        const TSignProfile& p = b3.columns;
        int threshold = b3.ink / 2 + b3.ink / 16;
        const auto run = [&](int from, int& a, int& b) {
            int t = threshold;
            int i = from;
            while (i < p.Size() && p[i] <= t)
                ++i;
            a = i;
            while (i < p.Size() && p[i] > t) {
                t = std::max(t, p[i] - p[i] / 4);
                ++i;
            }
            b = i;
        };
        int a = 0, b = 0, cc = 0, d = 0;
        run(0, a, b);
        run(b, cc, d);
        const int limit = std::max(std::min((m1 + m5) / 2, 2 * u), u + u / 2);
        if (!(b - a > 0 && b - a <= limit && cc > b && d - cc <= u + u / 2))
            return 4;
    }
    // 4. Stacked numbers.
    const auto between = [&](int i) { return i >= (g - u + 1) / 2 && i <= (g + 2 * u + 1) / 2; };
    if (b3.empty < u && between(b1.ink) && between(b5.ink)) {
        int upper = 0, lower = 0;
        return ReadTimeSignature(G, upper, lower) ? upper * 256 + lower : 0;
    }
    // 5. Cut time: one full-height stroke through the middle of a C.
    TShortRect K;
    ShortRectSet(K, left - e, y3 - s - e, right + e, y3 + s + e);
    TShortRect clipped;
    if (!ClipRect(clipped, K))
        return 0;
    const TSignProfile k = ProjectSignColumns(*this, clipped);
    const int M = k.max, heightK = clipped.Height();
    const auto tallRun = [&](int from, int& a, int& b, int& peak) {
        int i = std::max(from, 0);
        while (i < k.Size() && k[i] < h / 2)
            ++i;
        a = i;
        peak = 0;
        while (i < k.Size() && k[i] >= h / 2)
            peak = std::max(peak, k[i++]);
        b = i;
    };
    int a = 0, b = 0, pa = 0, cc = 0, d = 0, pb = 0;
    tallRun(0, a, b, pa);
    tallRun(b + u, cc, d, pb);
    const int tol = (h + 8) / 16;
    if (b - a > 0 && b - a < 2 * u && heightK - M < (h + 16) / 32) {
        if (d - cc <= 0 || d - cc >= 2 * u || std::abs(pa - pb) >= tol || heightK - pa >= tol || heightK - pb >= tol)
            return 2;
    }
    int x = (clipped.left + clipped.right) / 2;
    if (d - a <= h / 4 + h / 16) {
        int i = 0;
        while (i < k.Size() && k[i] != M)
            ++i;
        int j = i;
        while (j < k.Size() && k[j] == M)
            ++j;
        x = clipped.left + (i + j) / 2;
    }
    const int reach = s + (h + 16) / 32;
    const TSignProfile k2 =
        ProjectSignColumns(*this, x - reach, y3 - (h + 8) / 16 - e, x + reach, y3 + (h + 8) / 16 + e);
    const int H2 = k2.rect.Height();
    const int start = std::max({k2.max - k2.max / 2, H2 - H2 / 2, (k2.mean + k2.max) / 2});
    const auto strokeRun = [&](int from, int& ra, int& rb) {
        int t = start;
        int i = std::max(from, 0);
        while (i < k2.Size() && k2[i] <= t)
            ++i;
        ra = i;
        while (i < k2.Size() && k2[i] > t) {
            t = std::max(t, k2[i] - k2[i + 4] / 8);
            ++i;
        }
        rb = i;
    };
    int r1a = 0, r1b = 0, r2a = 0, r2b = 0;
    strokeRun(0, r1a, r1b);
    strokeRun(r1b + u, r2a, r2b);
    const int w1 = r1b - r1a, w2 = r2b - r2a, thin = u + (u + 1) / 2;
    if (w1 > 0 && w2 > 0 && std::abs(w1 - w2) >= u && w1 > thin && w2 <= thin && r2a >= r1b + u)
        return 2;
    return 0;
}
