#pragma once

// Pixel questions of the dynamics and pedal shape tests, read off the run image of the page: one pixel, the run
// through a pixel along its row or column, whether a column or row of a rectangle holds ink, and the projections
// of a rectangle. Rectangles are [left, right) x [top, bottom). Everything off the page is paper. Holds a reference
// to the run image only; cheap to copy.

#include <vector>

#include "recognition/RunImage.h"
#include "recognition/symbols/LocRect.h"

// One run of a row or column: [start, end), ink or paper.
struct TInkRun {
    int start = 0;
    int end = 0;
    bool ink = false;

    int Length() const { return end - start; }
};

class CSymbolInk {
public:
    explicit CSymbolInk(const CRunImage& image) : m_image(image) {}

    const CRunImage& GetRunImage() const { return m_image; }
    int Width() const { return m_image.GetGeometry().width; }
    int Height() const { return m_image.GetGeometry().height; }

    bool Black(int x, int y) const;
    // The run of row y through column x (off the page: an empty paper run there).
    TInkRun RowRun(int x, int y) const;
    // The run of column x through row y.
    TInkRun ColumnRun(int x, int y) const;
    // No ink in column x over rows [top, bottom) (or in row y over columns [left, right)).
    bool ColumnWhite(int x, int top, int bottom) const;
    bool RowWhite(int y, int left, int right) const;
    // Ink pixels of column x over [top, bottom), of row y over [left, right).
    int ColumnInk(int x, int top, int bottom) const;
    int RowInk(int y, int left, int right) const;
    // One count per column (row) of the rectangle, from its left (top).
    std::vector<int> ColumnProjection(const TLocRect& r) const;
    std::vector<int> RowProjection(const TLocRect& r) const;

private:
    const CRunImage& m_image;  // not owned
};
