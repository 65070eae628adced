/*
 * Gives one measure's piece of an octave line its tool number and its drawing, taking kind and
 * height from the line it belongs to and the horizontal span from its own rectangle.
 */
#include "notation/All8Chunk.h"

#include "notation/All8ChunkData.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

CAll8Chunk::CAll8Chunk(std::uint32_t id, CAll8ChunkData* data) : CMarkChunk(MakeTag("al8~"), id, data) {}

CAll8ChunkData* CAll8Chunk::GetLine() const
{
    return static_cast<CAll8ChunkData*>(GetData());
}

std::int32_t CAll8Chunk::GetToolId() const
{
    // With no line, or a line that is not an alta, the answer is the bassa tool.
    return GetLine() && GetLine()->IsAlta() ? kAltaTool : kBassaTool;
}

void CAll8Chunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CAll8ChunkData* line = GetLine();
    if (!line)
        return;
    const std::int32_t spacing = rect.GetLineSpacing();
    painter.PushColour(flags | (IsSelected() ? 0x01u : 0u), GetVoice(), 0);
    painter.DrawOctaveLine(IsFirstSegment(), rect.x1 - GetBeginPosition(spacing), rect.x1, rect.x2,
                           rect.x2 + GetEndPosition(spacing), line->GetBasePitch(), line->IsAlta());
    painter.PopAll(1);
}
