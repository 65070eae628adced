/*
 * Draws one measure's piece of a trill and passes edits on to the trill it belongs to. Pitch and
 * accidental are read from that trill at each draw, so the pieces keep no copy that could go
 * stale.
 */
#include "notation/TrillChunk.h"

#include "notation/TrillChunkData.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

CTrillChunk::CTrillChunk(std::uint32_t id, CTrillChunkData* data) : CMarkChunk(MakeTag("tri~"), id, data) {}

CTrillChunkData* CTrillChunk::GetTrill() const
{
    return static_cast<CTrillChunkData*>(GetData());
}

bool CTrillChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                              const CLayoutRect& rect) const
{
    // In this mode the accidental tools are accepted before the general rules for marks are asked.
    if ((modeFlags & kModeFreeA) && IsAccidentalTool(toolId))
        return true;
    return CMarkChunk::AcceptsTool(modeFlags, toolId, extra, rect);
}

void CTrillChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CTrillChunkData* trill = GetTrill();
    if (!trill)
        return;
    const std::int32_t spacing = rect.GetLineSpacing();
    painter.PushColour(flags | (IsSelected() ? 0x01u : 0u), GetVoice(), 0);
    // The outer two x values widen the piece's rectangle by its begin and end positions at this
    // line spacing.
    painter.DrawTrill(IsFirstSegment(), rect.x1 - GetBeginPosition(spacing), rect.x1, rect.x2,
                      rect.x2 + GetEndPosition(spacing), trill->GetBasePitch(), trill->GetAccidental());
    painter.PopAll(1);
}

void CTrillChunk::SetAccidentalWithUndo(COperationTransaction& transaction, std::uint8_t accidental)
{
    if (CTrillChunkData* trill = GetTrill())
        trill->SetAccidentalWithUndo(transaction, accidental);
}
