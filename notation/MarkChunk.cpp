/*
 * Makes the pieces of a mark act as one object: selection is kept in the shared data, so selecting
 * one piece selects the whole mark. A piece without data falls back to its own selection state.
 */
#include "notation/MarkChunk.h"

#include "notation/MarkChunkData.h"

CMarkChunk::CMarkChunk(std::uint32_t tag, std::uint32_t id, CMarkChunkData* data) : CLongChunk(tag, id, data) {}

CMarkChunkData* CMarkChunk::GetMark() const
{
    return static_cast<CMarkChunkData*>(GetData());
}

bool CMarkChunk::IsSelected() const
{
    return GetData() ? GetData()->IsSelected() : CLongChunk::IsSelected();
}

void CMarkChunk::Select()
{
    if (GetData())
        GetData()->Select();
    else
        CLongChunk::Select();
}

void CMarkChunk::Deselect()
{
    if (GetData())
        GetData()->Deselect();
    else
        CLongChunk::Deselect();
}

// The rectangle reaches 256 to each side of the base pitch, 512 in all; the anchor offset moves
// only its right edge.
void CMarkChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t pitch = GetBasePitch();
    const std::int32_t left = context.x + GetBeginX();
    context.AddRect(this, left, pitch + 256, context.x + GetEndX() + GetAnchorOffset(context.staffSpacing),
                    pitch - 256, left);
}

// A handle hit accepts whatever the tool or mode; the last case needs both free flags together and
// tool 0.
bool CMarkChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect&) const
{
    if (extra & kHandleHit)
        return true;
    if ((modeFlags & kModeInsert) && (toolId == 0 || IsOwnTool(toolId)))
        return true;
    if (modeFlags & kModeAny)
        return true;
    return (modeFlags & kModeFreeA) && (modeFlags & kModeFreeB) && toolId == 0;
}
