/*
 * Implements a hairpin as one data object shared by a piece in each measure it crosses. The data
 * holds the opening and base pitch, and the pieces take their rectangles, handles and drawing from
 * it, so one change of the opening shows in all of them. A drag reaches MoveHandle on a piece,
 * which changes the shared data with undo. Reading and writing put the opening after the fields of
 * the base class, and both sides must keep that order.
 */
#include "notation/HairpinChunk.h"

#include <algorithm>
#include <cstdlib>

#include "notation/MarkerBoundedCreate.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kCrescendoTool = 16504;
constexpr std::int32_t kDecrescendoTool = 16505;

// Takes a handle from the pool and binds it to `piece` at (x, y) with the hairpin handle kind, the sub-index
// flags and the offset between the handle and the marker it moves.
void BindWedgeHandle(CEditHandlePool& pool, std::vector<std::int32_t>& list, CHarpinChunk* piece, std::int32_t x,
               std::int32_t y, std::int32_t subIndex, std::int32_t offset)
{
    // The list receives the pool index, by which the handle is found again, rather than a pointer
    // to it.
    const std::int32_t index = pool.Allocate();
    CEditHandle& handle = pool[index];
    handle.Bind(x, y, CHarpinChunk::kHandleKind, piece, subIndex);
    handle.reserved[0] = offset;
    handle.flags |= 2;
    list.push_back(index);
}

}  // namespace

CHairpinChunkData::CHairpinChunkData(std::uint32_t id, std::int32_t kind)
    : CDynamicsChunkData(MakeTag("dyn-"), id, kind, kDefaultBasePitch)
{
}

std::int32_t CHairpinChunkData::OpeningForDrag(std::int32_t y) const
{
    // Widened to 64 bits because the difference of two 32-bit words can overflow. From base
    // 0x8801300, dragging to 0x8801500 gives 512, while 0x8801340 gives 64, which is raised to
    // 128. The side of the base pitch does not matter.
    const std::int64_t distance = std::abs(static_cast<std::int64_t>(y) - GetBasePitch());
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(distance, kMinimumDraggedOpening, INT32_MAX));
}

void CHairpinChunkData::RelayoutSegments()
{
    // The base class lays out the pieces first, so the sum below covers the pieces as they are
    // afterwards.
    CDynamicsChunkData::RelayoutSegments();
    std::int64_t total = 0;
    for (const CLongChunk* piece : GetSegments())
        total += piece->GetEndX() - piece->GetBeginX();
    // Pieces of 300 and 200 give 500; no pieces, or pieces without width, give 1 rather than 0.
    m_totalLength = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 1, INT32_MAX));
}

void CHairpinChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CDynamicsChunkData::WriteBody(writer, mode);
    writer.WriteU32(static_cast<std::uint32_t>(m_opening));
}

void CHairpinChunkData::Read(CEnfReader& reader)
{
    CDynamicsChunkData::Read(reader);
    m_opening = static_cast<std::int32_t>(reader.ReadU32());
}

CLongChunk* CHairpinChunkData::NewSegment(std::uint32_t id)
{
    // The piece gets this object as its data. GetWedge casts that data without a check, so a piece
    // must not be built on another data type.
    return new CHarpinChunk(id, this);
}

void CHairpinChunkData::RecordStateAfterMarkers(COperationTransaction& transaction)
{
    CDynamicsChunkData::RecordStateAfterMarkers(transaction);
    // Sets the opening to the value it already has, so that the transaction holds it without
    // changing the wedge.
    SetMainValueWithUndo(transaction, m_opening);
    Hide(transaction, false);
}

void CHairpinChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    // A source that is not a hairpin has no opening to give; then just the base class's properties
    // are copied.
    if (const auto* other = dynamic_cast<const CHairpinChunkData*>(&source))
        SetMainValueWithUndo(transaction, other->GetOpening());
    CDynamicsChunkData::CopyPropertiesWithUndo(transaction, source);
}

CHarpinChunk::CHarpinChunk(std::uint32_t id, CHairpinChunkData* data) : CSharedSelectionChunk(MakeTag("dyn~"), id, data)
{
}

std::int32_t CHarpinChunk::GetToolId() const
{
    // A piece without data, or of a kind other than decrescendo, answers the crescendo tool.
    return GetWedge() && GetWedge()->GetKind() == CDynamicsChunkData::kDecrescendo ? kDecrescendoTool : kCrescendoTool;
}

bool CHarpinChunk::IsOwnTool(std::int32_t toolId) const
{
    return toolId == kCrescendoTool || toolId == kDecrescendoTool;
}

void CHarpinChunk::BuildLayout(const CLayoutContext& context)
{
    const CHairpinChunkData* wedge = GetWedge();
    if (!wedge)
        return;
    const std::int32_t left = context.x + GetBeginX();
    // Each piece's rectangle has the height of the open end, even where the wedge is narrower. The
    // right edge includes the anchor offset, which AddHandles has to allow for.
    context.AddRect(this, left, wedge->GetUpperWord(), context.x + GetEndX() + GetAnchorOffset(context.staffSpacing),
                    wedge->GetLowerWord(), left);
}

void CHarpinChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const CHairpinChunkData* wedge = GetWedge();
    if (!wedge)
        return;
    const std::int32_t base = wedge->GetBasePitch();
    const std::int32_t offset = GetAnchorOffset(rect.GetLineSpacing());
    // A decrescendo is open at its start: two handles there, one at the point. A hairpin with a
    // single piece gets all three, while pieces between the first and last get none.
    if (wedge->GetKind() == CDynamicsChunkData::kDecrescendo) {
        if (IsFirstSegment()) {
            const std::int32_t flags = kMovesBegin | kSetsOpening;
            BindWedgeHandle(pool, list, this, rect.x1, wedge->GetUpperWord(), flags | kUpperLine, 0);
            BindWedgeHandle(pool, list, this, rect.x1, wedge->GetLowerWord(), flags | kLowerLine, 0);
        }
        // The right edge lies past the end marker by the anchor offset, so the handle carries that
        // distance; handles at the start carry 0.
        if (IsLastSegment())
            BindWedgeHandle(pool, list, this, rect.x2, base, kMovesEnd | kSetsPitch, offset);
        return;
    }
    if (IsFirstSegment())
        BindWedgeHandle(pool, list, this, rect.x1, base, kMovesBegin | kSetsPitch, 0);
    if (IsLastSegment()) {
        // Both lines set the same opening and differ just in the line flag, so dragging either one
        // moves the two symmetrically about the base pitch.
        const std::int32_t flags = kMovesEnd | kSetsOpening;
        BindWedgeHandle(pool, list, this, rect.x2, wedge->GetUpperWord(), flags | kUpperLine, offset);
        BindWedgeHandle(pool, list, this, rect.x2, wedge->GetLowerWord(), flags | kLowerLine, offset);
    }
}

void CHarpinChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction)
{
    CHairpinChunkData* wedge = GetWedge();
    if (!wedge || !transaction)
        return;
    // Handles of the open end carry no kSetsPitch, so the base pitch that the distance is measured
    // from stays put while the opening changes.
    if (handle.subIndex & kSetsOpening)
        wedge->SetMainValueWithUndo(*transaction, wedge->OpeningForDrag(y));
    CSharedSelectionChunk::MoveHandle(handle, x, y, transaction);  // the base pitch and the marker
}

void CHarpinChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CHairpinChunkData* wedge = GetWedge();
    if (!wedge)
        return;
    flags = WithDataSelection(flags);
    painter.PushColour(flags, GetVoice(), 0);
    // The wedge's outer ends are passed along with the piece's own edges, so that the slope runs
    // on from piece to piece. With x1 at 1000 and a length before of 300, the wedge starts at 700.
    painter.DrawHairpin(rect.x1 - GetLengthBefore(), rect.x1, rect.x2,
                        rect.x2 + GetEndPosition(rect.GetLineSpacing()),
                        wedge->GetKind() == CDynamicsChunkData::kCrescendo, wedge->GetUpperWord(),
                        wedge->GetLowerWord());
    painter.PopAll(1);
}

CHairpinChunkData* CreateHairpinData(COperationTransaction& transaction, CMeasure* beginMeasure,
                                     std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                     std::int32_t kind)
{
    // The cast also turns a failed creation into null, so callers must check the result.
    return dynamic_cast<CHairpinChunkData*>(CreateMarkerBoundedData(
        transaction, MakeTag("dyn-"), beginMeasure, beginPosition, endMeasure, endPosition, kind));
}
