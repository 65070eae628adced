/*
 * Gives each piece its column's full width, trims the two ends, then sums widths forwards and
 * backwards.
 */
#include "notation/SegmentSpans.h"

#include <algorithm>

#include "notation/LongChunk.h"
#include "score/Measure.h"
#include "score/System.h"

std::int32_t LaySegmentSpans(std::span<CLongChunk* const> segments, std::int32_t beginX, std::int32_t endX)
{
    if (segments.empty())
        return 1;
    for (CLongChunk* segment : segments) {
        const CSystem* system = segment->GetMeasure() ? segment->GetMeasure()->GetSystem() : nullptr;
        segment->SetSpan(0, system ? system->GetWidth() : 0);
    }
    // Each call keeps the other edge, so a single piece gets both beginX and endX.
    segments.front()->SetSpan(beginX, segments.front()->GetEndX());
    segments.back()->SetSpan(segments.back()->GetBeginX(), endX);
    std::int32_t total = 0;
    for (CLongChunk* segment : segments) {
        segment->SetLengths(total, 0);
        total += segment->GetEndX() - segment->GetBeginX();
    }
    // Widths 70, 120 and 50 give 0, 70, 190 before and 170, 50, 0 after.
    std::int32_t after = 0;
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        (*it)->SetLengths((*it)->GetLengthBefore(), after);
        after += (*it)->GetEndX() - (*it)->GetBeginX();
    }
    return std::max(total, 1);
}
