/*
 * Gives a written crescendo or decrescendo its pieces, their tool, rectangle and drawing. The
 * shared data object holds the kind and base pitch and makes the pieces through NewSegment; each
 * piece reads both back through GetLine, so a change to the data shows in every measure it
 * crosses.
 */
#include "notation/CrescendoChunk.h"

#include "notation/MarkerBoundedCreate.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

namespace {
constexpr std::int32_t kCrescendoTool = 16506;
constexpr std::int32_t kDecrescendoTool = 16507;
}  // namespace

CCrescendoChunkData::CCrescendoChunkData(std::uint32_t id, std::int32_t kind)
    : CDynamicsChunkData(MakeTag("cre-"), id, kind, kDefaultBasePitch)
{
}

CLongChunk* CCrescendoChunkData::NewSegment(std::uint32_t id)
{
    return new CCrescendoChunk(id, this);
}

CCrescendoChunk::CCrescendoChunk(std::uint32_t id, CCrescendoChunkData* data)
    : CSharedSelectionChunk(MakeTag("cre~"), id, data)
{
}

std::int32_t CCrescendoChunk::GetToolId() const
{
    // A piece without data reports the decrescendo tool.
    return GetLine() && GetLine()->GetKind() == CDynamicsChunkData::kCrescendo ? kCrescendoTool : kDecrescendoTool;
}

bool CCrescendoChunk::IsOwnTool(std::int32_t toolId) const
{
    return toolId == kCrescendoTool || toolId == kDecrescendoTool;
}

void CCrescendoChunk::BuildLayout(const CLayoutContext& context)
{
    if (GetLine())
        AddLineRect(context, GetLine()->GetBasePitch());
}

void CCrescendoChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CCrescendoChunkData* line = GetLine();
    if (!line)
        return;
    flags = WithDataSelection(flags);
    painter.PushColour(flags, GetVoice(), 0);
    // The whole line's start is found by going back from this piece: with x1 at 500 and a length
    // before of 300, it lies at 200.
    painter.DrawCrescendoLine(rect.x1, line->GetBasePitch(), line->GetKind() == CDynamicsChunkData::kCrescendo,
                              flags, (flags & 0x3000) != 0, rect.x1 - GetLengthBefore(), rect.x1, rect.x2,
                              rect.x2 + GetEndPosition(rect.GetLineSpacing()));
    painter.PopAll(1);
}

CCrescendoChunkData* CreateCrescendoData(COperationTransaction& transaction, CMeasure* beginMeasure,
                                         std::int32_t beginPosition, CMeasure* endMeasure, std::int32_t endPosition,
                                         std::int32_t kind)
{
    // The tag has to be the one the data's constructor uses; the cast answers null if creation
    // failed or gave another type.
    return dynamic_cast<CCrescendoChunkData*>(CreateMarkerBoundedData(
        transaction, MakeTag("cre-"), beginMeasure, beginPosition, endMeasure, endPosition, kind));
}
