#pragma once

// The stretches of columns that the brace finder collects at the left end of a stave or of the space above it:
// at most four, each by its left end (the column left of the stretch, or the region's left edge when the stretch
// reaches it) and its right end (its last column), found right to left and kept in that order, so that the last
// one held is the leftmost.

#include <array>

struct TBraceStretch {
    int left = 0;
    int right = 0;

    int Width() const { return right - left; }
};

struct TBraceStretchList {
    static constexpr int kMaxStretches = 4;
    std::array<TBraceStretch, kMaxStretches> stretches{};
    int count = 0;

    bool Full() const { return count >= kMaxStretches; }
    bool Empty() const { return count == 0; }
    // Appends on the left; false (nothing kept) when the list is full.
    bool Add(int left, int right)
    {
        if (Full())
            return false;
        stretches[static_cast<std::size_t>(count++)] = {left, right};
        return true;
    }
    const TBraceStretch& operator[](int i) const { return stretches[static_cast<std::size_t>(i)]; }
    const TBraceStretch& Rightmost() const { return stretches[0]; }
    const TBraceStretch& Leftmost() const { return stretches[static_cast<std::size_t>(count - 1)]; }
    void DropLeftmost() { count = count > 0 ? count - 1 : 0; }
    // Keeps the first n (the rightmost ones).
    void KeepRightmost(int n) { count = n < count ? (n > 0 ? n : 0) : count; }
};
