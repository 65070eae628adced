/*
 * Moves, compares and combines page rectangles; the int edges it computes are narrowed to 16 bits
 * by ShortRectSet, so callers must keep them in range.
 */
#include "recognition/ShortRect.h"

#include <algorithm>

void ShortRectOffset(TShortRect& rect, int dx, int dy)
{
    ShortRectSet(rect, rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

bool ShortRectOverlaps(const TShortRect& a, const TShortRect& b)
{
    if (ShortRectIsEmpty(a) || ShortRectIsEmpty(b))
        return false;
    const auto inside = [](int x, const TShortRect& r) { return x >= r.left && x < r.right; };
    // Touching rectangles count too: with columns [0, 10) and [10, 20), a.right = 10 lies inside
    // b.
    return inside(a.left, b) || inside(a.right, b) || inside(b.left, a) || inside(b.right, a);
}

bool ShortRectIntersect(TShortRect& out, const TShortRect& a, const TShortRect& b)
{
    if (ShortRectIsEmpty(a) || ShortRectIsEmpty(b))
        return false;
    // Disjoint inputs still overwrite `out`: columns [0, 10) and [20, 30) give left 20, right 10,
    // which the emptiness test then rejects.
    ShortRectSet(out, std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
    return !ShortRectIsEmpty(out);
}

bool ShortRectUnion(TShortRect& out, const TShortRect& a, const TShortRect& b)
{
    if (ShortRectIsEmpty(a) || ShortRectIsEmpty(b))
        return false;
    // `out` may be `a` or `b`, as all four edges are computed before one is stored.
    ShortRectSet(out, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
    return true;
}

