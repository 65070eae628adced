#pragma once

// Small readers of the run image shared by the searches along a stem: the run around a pixel of a row or a
// column, the ink of a stretch of a column, the page's size, and the stave sizes the stem searches use.

#include <algorithm>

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
inline int ColumnInk(const CRunImage& image, int x, int a, int b)
{
    const int height = image.GetGeometry().height;
    a = std::max(a, 0);
    b = std::min(b, height);
    if (a >= b)
        return 0;
    const std::int16_t* record = image.GetColumnRecord(x);
    return record ? CRunImage::CountInk(record, a, b) : 0;
}

// Ink pixels of row y in columns [a, b), clipped to the page.
inline int RowInk(const CRunImage& image, int y, int a, int b)
{
    const int width = image.GetGeometry().width;
    a = std::max(a, 0);
    b = std::min(b, width);
    if (a >= b)
        return 0;
    const std::int16_t* record = image.GetRowRecord(y);
    return record ? CRunImage::CountInk(record, a, b) : 0;
}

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

// Rounded half away from zero.
inline int RoundAway(double v)
{
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

}  // namespace stempixels
