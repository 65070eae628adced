/*
 * Answers pixel questions from the runs of the page image. RowRun and ColumnRun check the fixed
 * coordinate themselves and leave the moving one to RunThrough. Black builds on ColumnRun, while
 * the white tests and the projections build on the two ink counts.
 */
#include "recognition/symbols/SymbolInk.h"

#include <algorithm>

namespace {

// A run of a line of length `limit` through p; off the line an empty paper run at the nearer end.
template <class F>
TInkRun RunThrough(int p, int limit, F find)
{
    if (p < 0)
        return {0, 0, false};
    // With a limit of 100, p = 105 gives the empty run [100, 100).
    if (p >= limit)
        return {limit, limit, false};
    int start = p, end = 0;
    const int kind = find(start, end);
    // The one-pixel paper run lets a caller that moves on to end still advance.
    if (end <= p)  // past the encoded line
        return {p, p + 1, false};
    return {start, end, kind == 0};
}

}  // namespace

TInkRun CSymbolInk::RowRun(int x, int y) const
{
    if (y < 0 || y >= Height())
        return {x, x, false};
    return RunThrough(x, Width(), [&](int& start, int& end) { return m_image.FindRowRun(start, end, y); });
}

TInkRun CSymbolInk::ColumnRun(int x, int y) const
{
    if (x < 0 || x >= Width())
        return {y, y, false};
    return RunThrough(y, Height(), [&](int& start, int& end) { return m_image.FindColumnRun(x, start, end); });
}

bool CSymbolInk::Black(int x, int y) const
{
    return ColumnRun(x, y).ink;
}

int CSymbolInk::ColumnInk(int x, int top, int bottom) const
{
    return m_image.ColumnInk(x, top, bottom);
}

int CSymbolInk::RowInk(int y, int left, int right) const
{
    return m_image.RowInk(y, left, right);
}

bool CSymbolInk::ColumnWhite(int x, int top, int bottom) const
{
    return ColumnInk(x, top, bottom) == 0;
}

bool CSymbolInk::RowWhite(int y, int left, int right) const
{
    return RowInk(y, left, right) == 0;
}

std::vector<int> CSymbolInk::ColumnProjection(const TLocRect& r) const
{
    // The clamp turns an inverted rectangle into an empty list; a negative width cast to an
    // unsigned size would ask for a huge one. A left of 10 and a right of 13 give three counts.
    std::vector<int> p(static_cast<std::size_t>(std::max(0, r.Width())));
    for (int i = 0; i < r.Width(); ++i)
        p[static_cast<std::size_t>(i)] = ColumnInk(r.left + i, r.top, r.bottom);
    return p;
}

std::vector<int> CSymbolInk::RowProjection(const TLocRect& r) const
{
    std::vector<int> p(static_cast<std::size_t>(std::max(0, r.Height())));
    for (int i = 0; i < r.Height(); ++i)
        p[static_cast<std::size_t>(i)] = RowInk(r.top + i, r.left, r.right);
    return p;
}
