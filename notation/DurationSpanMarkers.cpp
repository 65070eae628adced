// Spanning objects stay attached to the events they begin or end at when those events move: the begin and end
// markers of tuplets, slurs, dynamics lines, octave lines, trills and tempo lines anchored at an event go with it.

#include <algorithm>

#include "notation/All8ChunkData.h"
#include "notation/DurationChunk.h"
#include "notation/DynamicsChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoChunkData.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"

namespace {

constexpr std::int32_t kMeasureEnd = 32768;

enum class EEnd { kBegin, kEnd };

// Moves the begin (end) marker of `data` to `position` of the event's measure, by the rule shared by every kind
// anchored at durations: a marker in another measure moves only with `allMeasures`; with `keepOutward` a marker of
// the event's measure already at or before (at or after) the position stays where it is.
void MoveMarker(COperationTransaction& transaction, CLongChunkData* data, EEnd end, const CVerticalEventChunk* event,
                std::int32_t position, bool allMeasures, bool keepOutward)
{
    CLongChunkEnd* marker = !data ? nullptr : end == EEnd::kBegin ? data->GetBeginMarker() : data->GetEndMarker();
    CMeasure* measure = event ? event->GetMeasure() : nullptr;
    if (!marker || !measure || !marker->GetMeasure())
        return;
    const bool sameMeasure = marker->GetMeasure() == measure;
    if (!allMeasures && !sameMeasure)
        return;
    const bool outward = end == EEnd::kBegin ? marker->GetPosition() <= position : marker->GetPosition() >= position;
    if (keepOutward && sameMeasure && outward)
        return;
    marker->MoveToWithUndo(transaction, measure, std::clamp(position, 0, kMeasureEnd));
    data->AfterMarkerMoved(transaction);
}

// The owner event of a member list's first (last) duration.
template <typename TList>
const CVerticalEventChunk* EventAt(const TList& members, EEnd end)
{
    if (members.empty())
        return nullptr;
    const auto* member = end == EEnd::kBegin ? members.front() : members.back();
    return member ? member->GetOwnerEvent() : nullptr;
}

// The marks (tuplets, octave lines, trills) of `chunk` anchored at its event: `keepSingle` also keeps a marker
// outward when the mark has at most one member.
template <typename Mark>
void MoveMarkMarker(COperationTransaction& transaction, Mark* mark, EEnd end, const CDurationChunk& chunk,
                    std::int32_t position, bool allMeasures, bool keepOutward, bool keepSingle)
{
    const CVerticalEventChunk* event = chunk.GetOwnerEvent();
    if (!mark || !event || EventAt(mark->GetMembers(), end) != event)
        return;
    const bool keep = keepOutward || (keepSingle && mark->GetMembers().size() <= 1);
    MoveMarker(transaction, mark, end, event, position, allMeasures, keep);
}

void MoveTupletMarkers(COperationTransaction& transaction, const CDurationChunk& chunk, EEnd end,
                       std::int32_t position, bool allMeasures, bool keepOutward)
{
    for (int n = 0; n < chunk.GetTupletCount(); ++n)
        // A tuplet of fewer than two members keeps its begin outward; its end only by the flag.
        MoveMarkMarker(transaction, dynamic_cast<CTupletChunkData*>(chunk.GetTuplet(n)), end, chunk, position,
                       allMeasures, keepOutward, end == EEnd::kBegin);
}

// The stem's own spanning objects: slurs, dynamics lines and octave lines keep a marker outward also when they
// have at most one member; trills only by the flag.
void MoveStemMarkers(COperationTransaction& transaction, const CStemChunk& stem, EEnd end, std::int32_t position,
                     bool allMeasures, bool keepOutward)
{
    const CVerticalEventChunk* event = stem.GetOwnerEvent();
    if (!event)
        return;
    // Copies: a moved marker may make an object collect its stems again.
    for (CSlurChunkData* slur : std::vector<CSlurChunkData*>(stem.GetSlurs())) {
        if (EventAt(slur->GetStems(), end) == event)
            MoveMarker(transaction, slur, end, event, position, allMeasures,
                       keepOutward || slur->GetStems().size() <= 1);
    }
    for (CDynamicsChunkData* line : std::vector<CDynamicsChunkData*>(stem.GetDynamicsLinks())) {
        const std::vector<CStemChunk*> stems = line->GetStems();
        if (EventAt(stems, end) == event)
            MoveMarker(transaction, line, end, event, position, allMeasures, keepOutward || stems.size() <= 1);
    }
    std::vector<CAll8ChunkData*> octaves;
    for (int n = 0; n < stem.GetOctaveLineCount(); ++n)
        octaves.push_back(stem.GetOctaveLine(n));
    for (CAll8ChunkData* line : octaves)
        MoveMarkMarker(transaction, line, end, stem, position, allMeasures, keepOutward, true);
    std::vector<CTrillChunkData*> trills;
    for (int n = 0; n < stem.GetTrillCount(); ++n)
        trills.push_back(stem.GetTrill(n));
    for (CTrillChunkData* trill : trills)
        MoveMarkMarker(transaction, trill, end, stem, position, allMeasures, keepOutward, false);
}

} // namespace

void CDurationChunk::MoveSpanEndsWithUndo(COperationTransaction& transaction, std::int32_t position,
                                          bool allMeasures, bool keepOutward)
{
    MoveTupletMarkers(transaction, *this, EEnd::kEnd, position, allMeasures, keepOutward);
}

void CDurationChunk::MoveSpanBeginsWithUndo(COperationTransaction& transaction, std::int32_t position,
                                            bool allMeasures, bool keepOutward)
{
    MoveTupletMarkers(transaction, *this, EEnd::kBegin, position, allMeasures, keepOutward);
}

void CStemChunk::MoveSpanEndsWithUndo(COperationTransaction& transaction, std::int32_t position, bool allMeasures,
                                      bool keepOutward)
{
    CDurationChunk::MoveSpanEndsWithUndo(transaction, position, allMeasures, keepOutward);
    MoveStemMarkers(transaction, *this, EEnd::kEnd, position, allMeasures, keepOutward);
}

void CStemChunk::MoveSpanBeginsWithUndo(COperationTransaction& transaction, std::int32_t position, bool allMeasures,
                                        bool keepOutward)
{
    CDurationChunk::MoveSpanBeginsWithUndo(transaction, position, allMeasures, keepOutward);
    MoveStemMarkers(transaction, *this, EEnd::kBegin, position, allMeasures, keepOutward);
}

namespace {

// The tempo lines of the event that begin (end) at it: their marker moves when it lies in another measure (only
// with `acrossMeasures`), on the far side of the position, or, unless `misplacedOnly`, when the line covers two or
// more events.
void MoveTempoLineMarkers(COperationTransaction& transaction, const CVerticalEventChunk& event, EEnd end,
                          std::int32_t position, bool acrossMeasures, bool misplacedOnly)
{
    CMeasure* measure = event.GetMeasure();
    if (!measure)
        return;
    for (CTempoChunkData* line : std::vector<CTempoChunkData*>(event.GetTempoLines())) {
        const bool anchored = end == EEnd::kBegin ? line->GetFirstEvent() == &event : line->GetLastEvent() == &event;
        CLongChunkEnd* marker = end == EEnd::kBegin ? line->GetBeginMarker() : line->GetEndMarker();
        if (!anchored || !marker || !marker->GetMeasure())
            continue;
        const bool otherMeasure = marker->GetMeasure() != measure;
        if (otherMeasure && !acrossMeasures)
            continue;
        const bool beyond = end == EEnd::kBegin ? marker->GetPosition() > position : marker->GetPosition() < position;
        if (!otherMeasure && !beyond && (misplacedOnly || line->GetEvents().size() < 2))
            continue;
        marker->MoveToWithUndo(transaction, measure, std::clamp(position, 0, kMeasureEnd));
        line->AfterMarkerMoved(transaction);
    }
}

} // namespace

void CVerticalEventChunk::MoveBeginMarkers(COperationTransaction& transaction, std::int32_t position,
                                           bool acrossMeasures, bool misplacedOnly)
{
    for (auto& voice : m_voices) {
        if (voice)
            voice->MoveSpanBeginsWithUndo(transaction, position, acrossMeasures, misplacedOnly);
    }
    MoveTempoLineMarkers(transaction, *this, EEnd::kBegin, position, acrossMeasures, misplacedOnly);
}

void CVerticalEventChunk::MoveEndMarkers(COperationTransaction& transaction, std::int32_t position,
                                         bool acrossMeasures, bool misplacedOnly)
{
    for (auto& voice : m_voices) {
        if (voice)
            voice->MoveSpanEndsWithUndo(transaction, position, acrossMeasures, misplacedOnly);
    }
    MoveTempoLineMarkers(transaction, *this, EEnd::kEnd, position, acrossMeasures, misplacedOnly);
}

void CVerticalEventChunk::RefreshNeighbours(COperationTransaction& transaction)
{
    MoveBeginMarkers(transaction, GetPosition() - 1, false, false);
    MoveEndMarkers(transaction, GetPosition() + 1, false, false);
}
