// The shape scorers of sharps, naturals and flats: points for the strokes, bars and bowl that a window of the
// sign shows, turned into a score 0 .. 1000 (0 refused). The key-signature reader and the accidentals before note
// heads share them.
#include <algorithm>
#include <vector>

#include "recognition/symbols/SignProfiles.h"

namespace {

// Contrast of a profile: its entries spread over more than twice `by` (so that the mean lies further than `by`
// from one end). Asking both ends to lie that far from the mean refused the thin strokes of a font whose sharps and
// naturals are hairlines beside thick bars: one tall column over a flat profile has nothing well below its mean.
bool HasContrast(const TSignProfile& p, int by)
{
    return p.Size() > 0 && p.max - p.min > 2 * by + 1;
}

// The index of the first (last) largest entry of p[from, to).
int FirstMaxIndex(const TSignProfile& p, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (p[i] > p[best])
            best = i;
    return best;
}
int LastMaxIndex(const TSignProfile& p, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (p[i] >= p[best])
            best = i;
    return best;
}

// The stroke around index i inside [low, high]: entries above `threshold` (at least it with `atLeast`).
struct TStroke {
    int first = 0, last = 0;
    int Width() const { return last - first + 1; }
};
TStroke StrokeAround(const TSignProfile& p, int i, int low, int high, int threshold, bool atLeast)
{
    const auto in = [&](int k) { return atLeast ? p[k] >= threshold : p[k] > threshold; };
    TStroke s{i, i};
    if (!in(i))
        return {i, i - 1};
    while (s.first > low && in(s.first - 1))
        --s.first;
    while (s.last < high && in(s.last + 1))
        ++s.last;
    return s;
}

// Points of the two strokes of a sharp or natural in one half of its window. `upperHalf` selects the half's rules,
// `natural` the natural's.
int ScoreStrokes(const TSignProfile& p, int h, bool upperHalf, bool natural, int& L, int& R)
{
    const int q = h / 4;
    L = FirstMaxIndex(p, 0, h);
    R = LastMaxIndex(p, h, 2 * h);
    int s = 0;
    if (natural) {
        if (upperHalf ? p[L] > p[R] : p[L] < p[R])
            s += 5;
        s += L <= h - q ? 2 : 0;
        s += R >= h + q ? 2 : 0;
    } else {
        if (upperHalf ? (p[L] <= p[R] + 2 && 2 * p[L] >= p[R]) : (p[L] >= p[R] && p[L] <= 2 * p[R]))
            s += 5;
        s += q <= L && L <= h - q + (upperHalf ? 1 : 0) ? 2 : 0;
        s += h + q <= R && R <= 2 * h - q ? 2 : 0;
    }
    const int threshold = upperHalf ? (p.mean + p.max) / 2 : p.mean;
    const TStroke left = StrokeAround(p, L, 0, h, threshold, !upperHalf);
    const TStroke right = StrokeAround(p, R, h, 2 * h, threshold, true);
    const int wl = left.Width(), wr = right.Width();
    const bool lowerSharp = !upperHalf && !natural;
    s += (lowerSharp || wl > 0) && wl <= q + 4 ? 1 : 0;
    s += (lowerSharp || wl > 0) && wl <= h / 8 + 4 ? 1 : 0;
    s += wr > 0 && wr <= q + 4 ? 1 : 0;
    s += wr > 0 && wr <= h / 8 + 4 ? 1 : 0;
    if (natural) {
        s += left.first == 0 ? 2 : 0;
        s += right.last >= 2 * h - 1 ? 2 : 0;
    } else {
        s += left.first >= h / 8 ? 2 : 0;
        s += right.last <= 2 * h - h / 8 ? 2 : 0;
    }
    return s;
}

// Steps 1 to 5 shared by the sharp and the natural; -1 when a gate refuses the window.
int ScoreSharpOrNatural(const CRecogPage& page, const TShortRect& P, int yc, int h, int v, int hx, bool natural)
{
    const int third = P.Height() / 3;
    const TSignProfile top = ProjectSignColumns(page, P.left, P.top, P.right, P.top + third);
    const TSignProfile bottom = ProjectSignColumns(page, P.left, P.bottom - third, P.right, P.bottom);
    if (!HasContrast(top, 1) || !HasContrast(bottom, 1))
        return -1;
    if (!natural) {
        const TSignProfile middle =
            ProjectSignRows(page, P.left, P.top + P.Height() / 4, P.right, P.bottom - P.Height() / 4);
        if (middle.Size() == 0 || middle.min == 0)
            return -1;
    }
    const TSignProfile upper = ProjectSignColumns(page, P.left, P.top, P.right, yc);
    if (!HasContrast(upper, 1))
        return -1;
    int s = 0, uL = 0, uR = 0, lL = 0, lR = 0;
    s += ScoreStrokes(upper, h, true, natural, uL, uR);
    const TSignProfile lower = ProjectSignColumns(page, P.left, yc, P.right, P.bottom);
    if (!HasContrast(lower, 1))
        return -1;
    s += ScoreStrokes(lower, h, false, natural, lL, lR);
    // Between the strokes.
    const TSignProfile between =
        ProjectSignColumns(page, P.left + std::max(uL, lL), yc - v / 4, P.left + std::min(uR, lR), yc + v / 4);
    if (between.Size() > 0) {
        s += between.max > between.min + between.max / 8 ? 2 : 0;
        const auto below = std::count_if(between.v.begin(), between.v.end(),
                                         [&](std::int16_t c) { return c < between.mean; });
        s += 2 * below >= between.Size() ? 2 : 0;
    }
    // The bars.
    const TSignProfile rows = ProjectSignRows(page, P);
    const auto barNear = [&](int row) {
        for (int r = row - 1; r <= row + 1; ++r)
            if (rows[r] > rows.mean)
                return true;
        return false;
    };
    s += barNear(v - hx / 8) ? 2 : 0;
    s += barNear(v + hx / 8) ? 2 : 0;
    return s;
}

}  // namespace

int CRecogPage::ScoreSharp(const TShortRect& rect, TShortRect& out, int yc, int halfWidth, int v, int hx) const
{
    int s = ScoreSharpOrNatural(*this, rect, yc, halfWidth, v, hx, false);
    if (s < 0)
        return 0;
    // The stroke pair through the middle row.
    const int width = rect.Width();
    if (width > 0) {
        std::vector<std::int16_t> runs(static_cast<std::size_t>(width), 0);
        int a = 0, smallest = 0;
        ProfileColumnRunsBridged(rect.left, rect.right, yc, 4, hx / 8, runs, a, smallest);
        if (a >= hx / 4) {
            ++s;
            if (a <= hx / 8 + hx / 4 + hx / 2) {
                ++s;
                const int i = FindPeakIndex(runs, a, a / 4);
                const int j = FindPeakIndexBackward(runs, width - 1, a, a / 4);
                if (i != j) {
                    ++s;
                    if (i <= width / 2) {
                        ++s;
                        if (j >= width / 2) {
                            ++s;
                            bool dip = false;
                            for (int k = i + 1; k < j; ++k)
                                dip = dip || 4 * runs[static_cast<std::size_t>(k)] < 3 * a;
                            if (i < j && dip)
                                s += 3;
                        }
                    }
                }
            }
        }
    }
    if (s <= 33)
        return 0;
    out = rect;
    return (s - 33) * 1000 / 27;
}

int CRecogPage::ScoreNatural(const TShortRect& rect, TShortRect& out, int yc, int halfWidth, int v, int hx) const
{
    const int s = ScoreSharpOrNatural(*this, rect, yc, halfWidth, v, hx, true);
    if (s <= 28)
        return 0;
    out = rect;
    return (s - 28) * 1000 / 24;
}

int CRecogPage::ScoreFlat(const TShortRect& rect, TShortRect& out, int yc, int hx) const
{
    const int w = rect.Width();
    const TSignProfile upper = ProjectSignColumns(*this, rect.left, rect.top, rect.right, yc);
    const TSignProfile lower = ProjectSignColumns(*this, rect.left, yc, rect.right, rect.bottom);
    const auto gate = [](const TSignProfile& p) { return p.Size() > 0 && p.mean != p.max && p.mean != p.min; };
    if (!gate(upper) || !gate(lower))
        return 0;
    int s = 0;
    // The stem.
    const int w3 = 3 * w / 4;
    const TSignProfile stem = ProjectSignColumns(*this, rect.left, yc - hx / 4, rect.left + w3, yc + hx / 8);
    bool tall = false;
    int g = 0;
    {
        const int i = std::max(FindPeakIndex(stem.v, stem.max, 3), 0);
        const int bound = w3 - hx / 16 - hx / 8;
        if (i < bound || (bound <= 4 && i <= 4) || i < w3 / 4) {
            s = 2;
            if (stem[i] > stem.mean + 1 && stem[i] > stem.rect.Height() / 3) {
                tall = true;
                if (stem[i] >= hx / 16)
                    s = 4;
                const int level = (stem.mean + stem.max) / 2;
                int a = i, b = i;
                while (a > 0 && stem[a - 1] >= level)
                    --a;
                while (b + 1 < stem.Size() && stem[b + 1] > level)
                    ++b;
                g = b - a + 1;
                s += w3 / 8 <= g && g <= w3 / 2 ? 2 : 0;
            }
        }
    }
    // The whole window.
    const TSignProfile whole = ProjectSignColumns(*this, rect);
    {
        const int i = std::max(FindPeakIndex(whole.v, whole.max, 1), 0);
        s += i <= w / 4 ? 3 : 0;
        int a = i, b = i;
        while (a > 0 && whole[a - 1] > whole.mean)
            --a;
        while (b + 1 < whole.Size() && whole[b + 1] > whole.mean)
            ++b;
        const int f = whole[i] > whole.mean ? b - a + 1 : 0;
        s += w / 8 <= f && f <= w / 8 + w / 4 ? 2 : 0;
        if (tall && f <= 2 * g && 2 * f > g)
            s += 2;
        bool rises = false;
        for (int k = w / 2 + w / 8; k + 1 < whole.Size(); ++k)
            rises = rises || whole[k + 1] > whole[k];
        s += rises ? 0 : 2;
    }
    // The right half.
    {
        const TSignProfile right = ProjectSignColumns(*this, (rect.left + rect.right) / 2, rect.top, rect.right,
                                                      rect.bottom);
        s += (((right.mean + right.max) / 2) & ~1) >= (rect.Height() & ~1) ? 1 : 0;
    }
    // Row widths of the halves and above the flat.
    const auto narrowRows = [&](const TSignProfile& rows) {
        return static_cast<int>(std::count_if(rows.v.begin(), rows.v.end(), [&](std::int16_t c) { return c < w / 2; }));
    };
    const TSignProfile upperRows = ProjectSignRows(*this, rect.left, rect.top, rect.right, yc);
    const TSignProfile lowerRows = ProjectSignRows(*this, rect.left, yc, rect.right, rect.bottom);
    for (const TSignProfile* rows : {&upperRows, &lowerRows}) {
        const int n = narrowRows(*rows), all = rows->Size();
        s += all > 0 && 4 * n >= all && 4 * n <= 3 * all ? 1 : 0;
    }
    const TSignProfile above = ProjectSignRows(*this, rect.left, rect.top - hx / 4, rect.right, rect.top);
    if (above.Size() > 0) {
        s += 2 * narrowRows(above) >= above.Size() ? 1 : 0;
        s += above.mean < (upperRows.mean + lowerRows.mean) / 2 ? 2 : 0;
    }
    // The bowl.
    if (w > 0) {
        std::vector<std::int16_t> runs(static_cast<std::size_t>(w), 0);
        int a = 0, smallest = 0;
        ProfileColumnRunsBridged(rect.left, rect.right, yc, 3, hx / 8, runs, a, smallest);
        if (a >= hx / 4) {
            ++s;
            if (4 * a <= 3 * hx) {
                ++s;
                // The stem's run (in the left quarter, where a flat's stem stands) is taken bridged: a speck's gap
                // across it at the bowl's row left it no longer than the bowl's right side, which then seemed to
                // reach as high as the stem.
                int stem = 0;
                for (int k = 0; k <= w / 4 && k < w; ++k)
                    stem = std::max<int>(stem, runs[static_cast<std::size_t>(k)]);
                int largest = 0, least = 0;
                ProfileColumnRuns(rect.left, rect.right, yc, runs, largest, least);
                stem = std::max(stem, largest);
                bool reaches = false;
                for (int k = w / 2; k < w; ++k)
                    reaches = reaches || 4 * runs[static_cast<std::size_t>(k)] >= 3 * stem;
                if (!reaches) {
                    ++s;
                    bool deep = false;
                    for (int k = w / 2 + w / 4; k < w; ++k)
                        deep = deep || runs[static_cast<std::size_t>(k)] > 2 * least + 1;
                    s += deep ? 3 : 0;
                }
            }
        }
    }
    if (s <= 18)
        return 0;
    out = rect;
    return (s - 18) * 1000 / 9;
}
