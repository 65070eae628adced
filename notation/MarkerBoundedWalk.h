#pragma once

#include <vector>

#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "score/Measure.h"
#include "core/StableSort.h"

class CMeasureChunk;

// The chunks of the staff between a spanning object's begin and end markers, in staff and position order: in the
// begin marker's measure those at or after its position, the whole measures that follow, and in the end marker's
// measure those before its position. Empty when a marker is missing, both are the same object, or the end
// marker's measure does not follow the begin marker's in the staff.
std::vector<CMeasureChunk*> ChunksBetweenMarkers(const CLongChunkData& data);

// Whether the end marker's measure follows (or is) the begin marker's in the staff, both markers present and
// distinct: the walk below has chunks to visit.
bool MarkersBoundAWalk(const CLongChunkData& data);

// Calls `visit(chunk)` for each chunk ChunksBetweenMarkers answers, in the same order, without gathering them: a
// measure whose list is already in position order (as every measure of a loaded score) is walked in place, only
// one out of order is copied and sorted. `visit` must not change the measures' lists.
template <class TVisit>
void ForEachChunkBetweenMarkers(const CLongChunkData& data, TVisit&& visit)
{
    if (!MarkersBoundAWalk(data))
        return;
    const CLongChunkEnd* begin = data.GetBeginMarker();
    const CLongChunkEnd* end = data.GetEndMarker();
    const CMeasure* first = begin->GetMeasure();
    const CMeasure* last = end->GetMeasure();
    const auto byPosition = [](const CMeasureChunk* a, const CMeasureChunk* b) {
        return a->GetPosition() < b->GetPosition();
    };
    std::vector<CMeasureChunk*> sorted;  // a measure out of position order, its room reused
    for (CMeasure* measure = begin->GetMeasure(); measure; measure = measure->GetNextMeasure()) {
        const auto between = [&](const CMeasureChunk* chunk) {
            return chunk != begin && chunk != end &&
                   !(measure == first && chunk->GetPosition() < begin->GetPosition()) &&
                   !(measure == last && chunk->GetPosition() >= end->GetPosition());
        };
        const std::vector<CMeasureChunk*>& chunks = measure->GetChunks();
        if (std::is_sorted(chunks.begin(), chunks.end(), byPosition)) {
            for (CMeasureChunk* chunk : chunks) {
                if (between(chunk))
                    visit(chunk);
            }
        } else {
            sorted.clear();
            for (CMeasureChunk* chunk : chunks) {
                if (between(chunk))
                    sorted.push_back(chunk);
            }
            StableSortShort(sorted.begin(), sorted.end(), byPosition);
            for (CMeasureChunk* chunk : sorted)
                visit(chunk);
        }
        if (measure == last)
            return;
    }
}
