#pragma once

// The staff-line accessor: the rows of a stave's five lines at any x, interpolated between its control points.
// Bound to the page recogniser's stave table, which it does not own.

#include <cstdint>

#include "recognition/StaveTable.h"

class CStaveLines {
public:
    explicit CStaveLines(const TStaveTable* const* table) : m_table(table) {}

    // `point.x` in; the x and the five line rows out. At or left of the stave's left end the first control point,
    // at or right of its right end the last one (result 0); otherwise the rows are interpolated on the segment that
    // holds x (result 1). A stave without control points gives zero rows and result 0.
    static int InterpolateAt(TStavePoint& point, const TStaveRecord& stave);
    // The rows of the stave's five lines at x, as InterpolateAt gives them.
    static TStavePoint RowsAt(const TStaveRecord& stave, int x)
    {
        TStavePoint point;
        point.x = x;
        InterpolateAt(point, stave);
        return point;
    }
    // The same on the current stave of the table; 0 and zero rows when there is no table or no current stave.
    int GetAt(TStavePoint& point) const;

private:
    const TStaveTable* const* m_table;  // the recogniser's pointer to its stave table; not owned
};
