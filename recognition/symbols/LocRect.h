#pragma once

// The rectangle of the localizers: four signed 32-bit page coordinates, right and bottom exclusive, with the
// rectangle arithmetic of recognition (the common area counts only with positive width and height; a point is
// inside when left <= x < right and top <= y < bottom). Where a rule says that touching edges count,
// LocRectsTouch compares inclusively.

#include <algorithm>
#include <cstdint>

#include "recognition/ShortRect.h"

struct TLocRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    friend bool operator==(const TLocRect&, const TLocRect&) = default;

    static TLocRect From(const TShortRect& r) { return {r.left, r.top, r.right, r.bottom}; }
    TShortRect ToShort() const
    {
        TShortRect r;
        ShortRectSet(r, left, top, right, bottom);
        return r;
    }
};

// True when a and b share an area of positive width and height; `out` (may be null) is then that area.
inline bool LocRectsIntersect(const TLocRect& a, const TLocRect& b, TLocRect* out = nullptr)
{
    const TLocRect common{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                          std::min(a.bottom, b.bottom)};
    if (common.IsEmpty())
        return false;
    if (out)
        *out = common;
    return true;
}

// Overlap with touching edges counted: every edge compared inclusively.
inline bool LocRectsTouch(const TLocRect& a, const TLocRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The smallest rectangle holding both; an empty rectangle adds nothing.
inline TLocRect LocRectUnion(const TLocRect& a, const TLocRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
