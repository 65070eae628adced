/*
 * Keeps a tempo line and the vertical events between its markers linked in both directions.
 * Building the segments collects the events anew, each joining through its own AddTempoLine, and
 * destruction releases them again. Changes of the begin and end values go through the undo
 * transaction.
 */
#include "notation/TempoChunkData.h"

#include <memory>

#include "notation/MarkerBoundedWalk.h"
#include "notation/VerticalEventChunk.h"

#include "score/LoadTeardown.h"
#include "undo/ChangeLineOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::int32_t kTempoLinePropertiesStep = 44108;  // "Accelerando/descelerando properties"
}

CTempoChunkData::CTempoChunkData(std::uint32_t tag, std::uint32_t id) : CLongChunkData(tag, id) {}

CTempoChunkData::~CTempoChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    ClearEvents();
}

void CTempoChunkData::BuildSegments(std::atomic<std::uint32_t>* counter)
{
    CLongChunkData::BuildSegments(counter);
    RecollectMembers();
}

void CTempoChunkData::RecollectMembers()
{
    // Clearing first drops events that no longer lie between the markers.
    ClearEvents();
    ForEachChunkBetweenMarkers(*this, [this](CMeasureChunk* chunk) {
        // Other kinds of chunk between the markers fail the cast and are passed over.
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            event->AddTempoLine(this);
    });
}

void CTempoChunkData::SetMembersMarked(bool marked)
{
    m_events.SetMarked(marked);
}

void CTempoChunkData::ClearEvents()
{
    m_events.Clear([this](CVerticalEventChunk* event) { event->RemoveTempoLine(this); });
}

void CTempoChunkData::SetBeginEndValues(COperationTransaction& transaction, std::int32_t begin, std::int32_t end)
{
    // Both values travel in one operation inside one step, so a single undo restores the pair.
    transaction.Begin(kTempoLinePropertiesStep);
    transaction.Add(std::make_unique<COpAccelBeginEndValues>(this, begin, end));
    transaction.End();
}
