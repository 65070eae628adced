/*
 * Manages the extent of an ossia through its two markers. Marker positions are first snapped and
 * put in order in AfterMarkerMoved, and RelayoutSegments turns them into x values that
 * LaySegmentSpans spreads over the pieces. The edge positions 0 and kMeasureEnd act as signals for
 * "the whole measure from this side", so both methods test for exactly these values.
 */
#include "notation/OssiaChunkData.h"

#include <algorithm>
#include <memory>

#include "notation/LongChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "notation/OssiaChunk.h"
#include "notation/SegmentSpans.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace {
// Undo re-creates ossias by their tag.
const bool kOssiaKind = RegisterLongChunkDataKind(
    MakeTag("oss-"), [](std::uint32_t, std::uint32_t id, std::int32_t) { return std::make_unique<COssiaChunkData>(id); });
}  // namespace

COssiaChunkData::COssiaChunkData(std::uint32_t id) : CMarkChunkData(MakeTag("oss-"), id) {}

COssiaChunkData::~COssiaChunkData()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    DropMembers();
}

CLongChunk* COssiaChunkData::NewSegment(std::uint32_t id)
{
    return new COssiaChunk(id, this);
}

void COssiaChunkData::RelayoutSegments()
{
    // The last piece's column is needed below, so an ossia without pieces has to leave first.
    const auto& segments = GetSegments();
    if (segments.empty())
        return;
    const CLongChunkEnd* begin = GetBeginMarker();
    const CLongChunkEnd* end = GetEndMarker();
    const CMeasure* lastMeasure = segments.back()->GetMeasure();
    const CSystem* lastColumn = lastMeasure ? lastMeasure->GetSystem() : nullptr;
    // A marker at 0 gives x 0, the measure's edge, and not the marker's own x, which may lie
    // further in.
    const std::int32_t beginX =
        begin && begin->GetPosition() != 0 ? static_cast<std::int32_t>(begin->GetX()) : 0;
    // An end marker at 32767, or none, stretches the last piece to its column's full width;
    // without a column the end is 0.
    const std::int32_t endX = end && end->GetPosition() != kMeasureEnd ? static_cast<std::int32_t>(end->GetX())
                              : lastColumn                              ? lastColumn->GetWidth()
                                                                        : 0;
    LaySegmentSpans(segments, beginX, endX);
}

void COssiaChunkData::AfterMarkerMoved(COperationTransaction& transaction)
{
    for (CLongChunkEnd* marker : {GetBeginMarker(), GetEndMarker()}) {
        if (!marker)
            continue;
        // The exact edges are left out so that a marker already there records no move. Position
        // 1000 goes to 0, 32000 to 32767.
        if (marker->GetPosition() < kSnapStart && marker->GetPosition() != 0)
            marker->MoveWithUndo(transaction, 0);
        else if (marker->GetPosition() > kSnapEnd && marker->GetPosition() != kMeasureEnd)
            marker->MoveWithUndo(transaction, kMeasureEnd);
    }
    CLongChunkEnd* begin = GetBeginMarker();
    CLongChunkEnd* end = GetEndMarker();
    if (!begin || !end || begin->GetMeasure() != end->GetMeasure())
        return;
    // Both positions are read after the snapping and before either move, since each marker's new
    // place comes from the other's old one. With begin 20000 and end 12000, begin goes to 11999
    // and end to 20001.
    const std::int32_t beginPosition = begin->GetPosition();
    const std::int32_t endPosition = end->GetPosition();
    if (beginPosition < endPosition)
        return;
    // Kept inside the measure when both stand at one edge.
    begin->MoveWithUndo(transaction, std::max(endPosition - 1, 0));
    // With both at 0, begin stays at 0 and end goes to 1.
    end->MoveWithUndo(transaction, std::min(beginPosition + 1, CMeasureChunk::kMeasureWidth));
}

COssiaChunkData* CreateOssiaWithUndo(COperationTransaction& transaction, CMeasure* beginMeasure,
                                     std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition)
{
    // A null from the creation passes through the cast as null.
    return dynamic_cast<COssiaChunkData*>(
        CreateMarkWithUndo(transaction, MakeTag("oss-"), 0, beginMeasure, beginPosition, endMeasure, endPosition));
}
