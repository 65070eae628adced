/*
 * Linear interpolation of line rows between a stave's control points. The static routine does the
 * arithmetic on a given record, and GetAt hands it the current record, looked up afresh on each
 * call so that a replaced table is followed.
 */
#include "recognition/StaveLines.h"

#include <algorithm>

int CStaveLines::InterpolateAt(TStavePoint& point, const TStaveRecord& stave)
{
    const int n = std::clamp(stave.pointCount, 0, kStaveMaxPoints);
    if (n == 0) {
        point.y = {};
        return 0;
    }
    const auto& points = stave.points;
    // Here and at the right end the whole control point is copied, so point.x changes too.
    if (point.x <= stave.xStart) {
        point = points[0];
        return 0;
    }
    if (point.x >= stave.xEnd) {
        point = points[static_cast<std::size_t>(n - 1)];
        return 0;
    }
    // The first segment whose right point reaches x, else the last one.
    int i = 0;
    while (i < n - 2 && points[static_cast<std::size_t>(i + 1)].x < point.x)
        ++i;
    const TStavePoint& a = points[static_cast<std::size_t>(i)];
    const TStavePoint& b = points[static_cast<std::size_t>(std::min(i + 1, n - 1))];
    for (std::size_t line = 0; line < 5; ++line) {
        // Guards the division. Rows 100 and 110 at x 0 and 40 give 100 + 10 * 10 / 40 = 102 at x
        // 10.
        if (b.x == a.x)
            point.y[line] = a.y[line];
        else
            point.y[line] = static_cast<std::int32_t>(
                a.y[line] + std::int64_t{b.y[line] - a.y[line]} * (point.x - a.x) / (b.x - a.x));
    }
    return 1;
}

int CStaveLines::GetAt(TStavePoint& point) const
{
    const TStaveTable* table = m_table ? *m_table : nullptr;
    const TStaveRecord* stave = table ? table->CurrentRecord() : nullptr;
    if (!stave) {
        point.y = {};
        return 0;
    }
    return InterpolateAt(point, *stave);
}
