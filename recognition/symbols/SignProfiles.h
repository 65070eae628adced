#pragma once

// Projections and pixel look-ups of the sign readers (key signatures, time signatures and their digits): every
// window is clipped to the page before it is projected, and each profile owns its entries, so a reader may keep
// several side by side without a shared buffer to overrun.

#include <cstdint>
#include <vector>

#include "recognition/RecogPage.h"

struct TSignProfile {
    std::vector<std::int16_t> v;  // one entry per row (column) of the clipped window, from its top (left)
    int min = 0;
    int max = 0;
    int mean = 0;
    TShortRect rect;  // the window as projected (clipped); empty when nothing was projected

    int Size() const { return static_cast<int>(v.size()); }
    // Entry i; 0 outside the profile.
    int operator[](int i) const { return i >= 0 && i < Size() ? v[static_cast<std::size_t>(i)] : 0; }
};

// The row (column) projection of `rect` clipped to the page; an empty or off-page window gives an empty profile
// with zero statistics.
TSignProfile ProjectSignRows(const CRecogPage& page, const TShortRect& rect);
TSignProfile ProjectSignColumns(const CRecogPage& page, const TShortRect& rect);
TSignProfile ProjectSignRows(const CRecogPage& page, int left, int top, int right, int bottom);
TSignProfile ProjectSignColumns(const CRecogPage& page, int left, int top, int right, int bottom);
// The column projection whose entry c counts the rows with ink in any of the `span` columns [c, c + span - 1] of
// the window (CRunImage::ProjectColumnsSpread): the whole height of a thin stroke that steps from one column into
// the next on a page turned a little.
TSignProfile ProjectSignColumnsSpread(const CRecogPage& page, int left, int top, int right, int bottom, int span);

// The run of a row (column) around a page pixel: true for ink, false for paper (also off the page), with the
// run's [start, end).
bool RowRunOf(const CRecogPage& page, int x, int y, int& start, int& end);
bool ColumnRunOf(const CRecogPage& page, int x, int y, int& start, int& end);
bool IsInkAt(const CRecogPage& page, int x, int y);
