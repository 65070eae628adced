#pragma once

// Small readers of the run image shared by the searches along a stem: the run around a pixel of a row or a
// column, the ink of a stretch of a column, the page's size, and the stave sizes the stem searches use.

#include <algorithm>
#include <cstdlib>

#include "recognition/RunImage.h"
#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"

namespace stempixels {

// One run: ink or paper, [start, end).
struct TRun {
    bool ink = false;
    int start = 0;
    int end = 0;
    int Length() const { return end - start; }
};

inline TRun ColumnRun(const CRunImage& image, int x, int y)
{
    TRun run;
    run.start = y;
    run.ink = image.FindColumnRun(x, run.start, run.end) == 0;
    return run;
}

inline TRun RowRun(const CRunImage& image, int x, int y)
{
    TRun run;
    run.start = x;
    run.ink = image.FindRowRun(run.start, run.end, y) == 0;
    return run;
}

inline bool IsInk(const CRunImage& image, int x, int y)
{
    const TRun run = ColumnRun(image, x, y);
    return run.ink && run.end > y && y >= 0;
}

// Ink pixels of column x in rows [a, b), clipped to the page.
inline int ColumnInk(const CRunImage& image, int x, int a, int b) { return image.ColumnInk(x, a, b); }

// Ink pixels of row y in columns [a, b), clipped to the page.
inline int RowInk(const CRunImage& image, int y, int a, int b) { return image.RowInk(y, a, b); }

inline int PageWidth(const CRunImage& image) { return image.GetGeometry().width; }
inline int PageHeight(const CRunImage& image) { return image.GetGeometry().height; }

// The line spacing of the stave: its record's line distance, else a quarter of the stave height.
inline int Spacing(const CStaveMeasures& measures)
{
    const TStaveRecord* stave = measures.GetStave();
    return stave && stave->lineDistance > 0 ? stave->lineDistance : measures.GetStaveHeight() / 4;
}

// The stave record's line thickness: its column ink, the ink of one column across the five lines (a fifth of it
// is the thickness of one line). The stem searches scale their thresholds from it.
inline int LineThickness(const CStaveMeasures& measures)
{
    const TStaveRecord* stave = measures.GetStave();
    return stave ? stave->columnInk : 0;
}

// The stave's transform buffer i, at least n entries long (grown once, then reused).
inline std::int32_t* TransformBuffer(CStaveMeasures& measures, int i, int n)
{
    TTransformBuffer& buffer = measures.GetTransformBuffer(i);
    if (static_cast<int>(buffer.size()) < n)
        buffer.resize(static_cast<std::size_t>(n));
    return buffer.data();
}

// The longest white gap across a stem that the stem searches still take as part of it: 0.3 line spacings.
inline int GapTolerance(int spacing)
{
    return static_cast<int>(0.3 * spacing);
}

// Whether column x - 1 or x + 1 holds ink on row y.
inline bool InkBeside(const CRunImage& image, int x, int y)
{
    return (x > 0 && IsInk(image, x - 1, y)) || (x + 1 < PageWidth(image) && IsInk(image, x + 1, y));
}

// The last row from `from` going `step` (-1 up, +1 down) over at most `rows` rows with ink beside column x, the
// walk ending at a bare stretch longer than `tolerance` rows: from - step when there is none.
inline int ReachBeside(const CRunImage& image, int x, int from, int step, int rows, int tolerance)
{
    const int height = PageHeight(image);
    int reached = from - step, bare = 0;
    for (int i = 0, y = from; i < rows && y >= 0 && y < height; ++i, y += step) {
        if (InkBeside(image, x, y)) {
            reached = y;
            bare = 0;
        } else if (++bare > tolerance) {
            break;
        }
    }
    return reached;
}

// Where a one-pixel stroke of column x whose last ink row going `step` (-1 up, +1 down) is `last` really ends when
// a flag at its right wore its pixels away along the flag (a thinned page): the stroke is one pixel wide next to
// its end (no ink beside on most of its rows there), the flag's ink touches the end at x + 1 at least two pixels
// wide (a turned one-pixel stroke stepping over to the next column is one pixel wide there), and the stroke goes
// on to the last row with ink beside, bare stretches up to `tolerance` and at most `spacing` rows on. Else `last`.
// The end may be a lone pixel of the flag or of a staff line crossing it, parted from the stroke by rows where
// the column is paper beside the flag's ink: the one-pixel rows are counted from where the stroke goes on below
// them (at most `spacing` rows in).
inline int RunOnBeside(const CRunImage& image, int x, int last, int step, int tolerance, int spacing)
{
    if (tolerance <= 0 || x + 2 >= PageWidth(image))
        return last;
    int skipped = 1;
    bool wornAway = false;
    for (; skipped < spacing; ++skipped) {
        const int y = last - skipped * step;
        const bool worn = !IsInk(image, x, y) && IsInk(image, x + 1, y);
        if (!worn && !(IsInk(image, x, y) && InkBeside(image, x, y)))
            break;
        wornAway = wornAway || worn;
    }
    if (!wornAway || skipped == spacing)
        skipped = 1;
    int beside = 0, counted = 0;
    for (int i = skipped; i < skipped + spacing / 2; ++i) {
        const int y = last - i * step;
        if (!IsInk(image, x, y))
            break;
        ++counted;
        if (InkBeside(image, x, y))
            ++beside;
    }
    const int first = last + step;
    if (counted <= tolerance || 2 * beside >= counted || !IsInk(image, x + 1, first) || !IsInk(image, x + 2, first))
        return last;
    return ReachBeside(image, x, first, step, spacing, tolerance);
}

// The last row of a one-pixel stroke that a turned page made step to the right on its way from the end row `last`
// of column x toward its tip (`step` -1 up, +1 down): the stroke is followed row by row in its column or, where
// that turns to paper, in the next column right, at most two columns right of x and `spacing` rows beyond `last`.
// `last` when the stroke does not go on.
inline int RunOnSteppingRight(const CRunImage& image, int x, int last, int step, int spacing)
{
    const int width = PageWidth(image), height = PageHeight(image);
    if (last < 0 || last >= height || x + 2 >= width)
        return last;
    int column = IsInk(image, x, last) ? x : IsInk(image, x + 1, last) ? x + 1 : -1;
    if (column < 0)
        return last;
    int reached = last;
    for (int y = last + step; y >= 0 && y < height && std::abs(y - last) <= spacing; y += step) {
        if (!IsInk(image, column, y)) {
            if (column == x + 2 || !IsInk(image, column + 1, y))
                break;
            ++column;
        }
        reached = y;
    }
    return reached;
}

// Rounded half away from zero.
inline int RoundAway(double v)
{
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace stempixels
