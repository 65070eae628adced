/*
 * Checks that a walk from begin to end marker can finish, and gathers the chunks such a walk
 * visits.
 */
#include "notation/MarkerBoundedWalk.h"

bool MarkersBoundAWalk(const CLongChunkData& data)
{
    const CLongChunkEnd* begin = data.GetBeginMarker();
    const CLongChunkEnd* end = data.GetEndMarker();
    if (!begin || !end || begin == end || !begin->GetMeasure() || !end->GetMeasure())
        return false;
    // Starts at the begin marker's own measure, so two markers in one measure pass whatever their
    // order there.
    for (const CMeasure* measure = begin->GetMeasure(); measure; measure = measure->GetNextMeasure()) {
        if (measure == end->GetMeasure())
            return true;
    }
    return false;  // the end marker's measure never comes
}

std::vector<CMeasureChunk*> ChunksBetweenMarkers(const CLongChunkData& data)
{
    std::vector<CMeasureChunk*> chunks;
    ForEachChunkBetweenMarkers(data, [&chunks](CMeasureChunk* chunk) { chunks.push_back(chunk); });
    return chunks;
}
