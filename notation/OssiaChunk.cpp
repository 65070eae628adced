/*
 * Supplies the hit area of an ossia piece, which takes clicks in select mode whatever the tool.
 */
#include "notation/OssiaChunk.h"

#include "notation/OssiaChunkData.h"
#include "core/TypeTags.h"

COssiaChunk::COssiaChunk(std::uint32_t id, COssiaChunkData* data) : CMarkChunk(MakeTag("oss~"), id, data) {}

bool COssiaChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t, std::int32_t extra, const CLayoutRect&) const
{
    return !(extra & kHandleHit) && (modeFlags & kModeSelect) != 0;
}

void COssiaChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t left = context.x + GetBeginX();
    // The strip reaches one step (256) to each side of the middle line: 0x8800300 to 0x8800500.
    context.AddRect(this, left, COssiaChunkData::kHandleWord + 256, context.x + GetEndX(),
                    COssiaChunkData::kHandleWord - 256, left);
}
