#pragma once

// The small rectangle of recognition: four signed 16-bit page coordinates, right and bottom exclusive.

#include <algorithm>
#include <cstdint>

struct TShortRect {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const TShortRect&, const TShortRect&) = default;
};

// Inline with the union below: the zone scanner forms the union of every pair of nearby components on a page.
inline void ShortRectSet(TShortRect& rect, int left, int top, int right, int bottom)
{
    rect.left = static_cast<std::int16_t>(left);
    rect.top = static_cast<std::int16_t>(top);
    rect.right = static_cast<std::int16_t>(right);
    rect.bottom = static_cast<std::int16_t>(bottom);
}
// Adds dx to left and right and dy to top and bottom.
void ShortRectOffset(TShortRect& rect, int dx, int dy);
// Empty when left >= right or top >= bottom.
inline bool ShortRectIsEmpty(const TShortRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}
// Horizontal overlap only: both non-empty, and an edge (left or right) of one lies in [left, right) of the other.
bool ShortRectOverlaps(const TShortRect& a, const TShortRect& b);
// False when either is empty; else `out` is the intersection and the result whether it is non-empty.
bool ShortRectIntersect(TShortRect& out, const TShortRect& a, const TShortRect& b);
// False when either is empty; else `out` is the bounding rectangle of both and the result true.
bool ShortRectUnion(TShortRect& out, const TShortRect& a, const TShortRect& b);
// The smallest rectangle holding both, empty ones included (their edges count as any other).
inline void UnionShortRect(TShortRect& out, const TShortRect& a, const TShortRect& b)
{
    ShortRectSet(out, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}
