#include "notation/MarkerBoundedWalk.h"

#include <algorithm>

#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "score/Measure.h"
#include "core/StableSort.h"

std::vector<CMeasureChunk*> ChunksBetweenMarkers(const CLongChunkData& data)
{
    const CLongChunkEnd* begin = data.GetBeginMarker();
    const CLongChunkEnd* end = data.GetEndMarker();
    if (!begin || !end || begin == end || !begin->GetMeasure() || !end->GetMeasure())
        return {};
    // Room for every chunk of the measures walked, and for the longest measure, taken once: a load walks every
    // spanning object of the score.
    std::size_t total = 0;
    std::size_t longest = 0;
    bool reached = false;
    for (CMeasure* measure = begin->GetMeasure(); measure && !reached; measure = measure->GetNextMeasure()) {
        total += measure->GetChunks().size();
        longest = std::max(longest, measure->GetChunks().size());
        reached = measure == end->GetMeasure();
    }
    if (!reached)
        return {};  // the end marker's measure never comes
    std::vector<CMeasureChunk*> chunks;
    chunks.reserve(total);
    std::vector<CMeasureChunk*> inMeasure;  // one measure's chunks, its room reused from measure to measure
    inMeasure.reserve(longest);
    for (CMeasure* measure = begin->GetMeasure(); measure; measure = measure->GetNextMeasure()) {
        // A measure's list is not kept in position order while it is edited: take its chunks by position.
        inMeasure.clear();
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (chunk == begin || chunk == end)
                continue;
            if (measure == begin->GetMeasure() && chunk->GetPosition() < begin->GetPosition())
                continue;
            if (measure == end->GetMeasure() && chunk->GetPosition() >= end->GetPosition())
                continue;
            inMeasure.push_back(chunk);
        }
        StableSortShort(inMeasure.begin(), inMeasure.end(), [](const CMeasureChunk* a, const CMeasureChunk* b) {
            return a->GetPosition() < b->GetPosition();
        });
        chunks.insert(chunks.end(), inMeasure.begin(), inMeasure.end());
        if (measure == end->GetMeasure())
            return chunks;
    }
    return {};  // the end marker's measure never came
}
