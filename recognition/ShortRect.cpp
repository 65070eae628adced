#include "recognition/ShortRect.h"

#include <algorithm>

void ShortRectSet(TShortRect& rect, int left, int top, int right, int bottom)
{
    rect.left = static_cast<std::int16_t>(left);
    rect.top = static_cast<std::int16_t>(top);
    rect.right = static_cast<std::int16_t>(right);
    rect.bottom = static_cast<std::int16_t>(bottom);
}

void ShortRectOffset(TShortRect& rect, int dx, int dy)
{
    ShortRectSet(rect, rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy);
}

bool ShortRectIsEmpty(const TShortRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

bool ShortRectOverlaps(const TShortRect& a, const TShortRect& b)
{
    if (ShortRectIsEmpty(a) || ShortRectIsEmpty(b))
        return false;
    const auto inside = [](int x, const TShortRect& r) { return x >= r.left && x < r.right; };
    return inside(a.left, b) || inside(a.right, b) || inside(b.left, a) || inside(b.right, a);
}

bool ShortRectIntersect(TShortRect& out, const TShortRect& a, const TShortRect& b)
{
    if (ShortRectIsEmpty(a) || ShortRectIsEmpty(b))
        return false;
    ShortRectSet(out, std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
    return !ShortRectIsEmpty(out);
}

bool ShortRectUnion(TShortRect& out, const TShortRect& a, const TShortRect& b)
{
    if (ShortRectIsEmpty(a) || ShortRectIsEmpty(b))
        return false;
    ShortRectSet(out, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
    return true;
}

void UnionShortRect(TShortRect& out, const TShortRect& a, const TShortRect& b)
{
    ShortRectSet(out, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}
