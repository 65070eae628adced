/*
 * Gathers consecutive measures of a staff, and discards what it gathered when the last one is
 * never reached.
 */
#include "notation/MeasureRange.h"

#include "score/Measure.h"

CMeasureRange MeasuresFromTo(CMeasure* first, CMeasure* last)
{
    CMeasureRange range;
    if (!first || !last)
        return range;
    for (CMeasure* measure = first; measure; measure = measure->GetNextMeasure()) {
        range.Append(measure);
        if (measure == last)
            return range;
    }
    range.Clear();
    return range;
}
