/*
 * Draws one measure's piece of a pedal line and offers its handles and tool hits. The shape comes
 * from the line's data object, while the steps in m_steps are handed in by
 * CLongPedalChunkData::DistributeSteps and must be current before Draw or AddHandles runs.
 */
#include "notation/LongPedalChunk.h"

#include "notation/LongPedalChunkData.h"
#include "notation/LongPedalStepChunk.h"
#include "render/LayoutRect.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

CLongPedalChunk::CLongPedalChunk(std::uint32_t id, CLongPedalChunkData* data) : CMarkChunk(MakeTag("ped~"), id, data)
{
}

CLongPedalChunkData* CLongPedalChunk::GetLine() const
{
    // The cast holds because the constructor accepts no other data type; callers still test for
    // null.
    return static_cast<CLongPedalChunkData*>(GetData());
}

std::int32_t CLongPedalChunk::GetToolId() const
{
    return GetLine() && GetLine()->GetKind() == CLongPedalChunkData::kPlain ? kPlainTool : kNotchedTool;
}

bool CLongPedalChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                                  const CLayoutRect&) const
{
    if (extra & kHandleHit)
        return true;
    if ((modeFlags & kModeInsert) && (toolId == 0 || IsOwnTool(toolId)))
        return true;
    // This answer is final for the notched tool, so a line of another kind refuses it even when
    // 0x100 is set.
    if ((modeFlags & kModeFreeA) && toolId == kNotchedTool)
        return GetLine() && GetLine()->GetKind() == CLongPedalChunkData::kNotched;
    if (modeFlags & 0x100)
        return true;
    return (modeFlags & kModeFreeA) && (modeFlags & kModeFreeB) && toolId == 0;
}

void CLongPedalChunk::BuildLayout(const CLayoutContext& context)
{
    const CLongPedalChunkData* line = GetLine();
    if (!line)
        return;
    // With context.x 1000 and a piece from 200 to 900, the rectangle runs from 1200 to 1900.
    const std::int32_t left = context.x + GetBeginX();
    context.AddRect(this, left, line->GetBasePitch(), context.x + GetEndX(),
                    line->GetBasePitch() + line->GetMainValue(), left);
}

void CLongPedalChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    // Undoes the offset added in BuildLayout to get the measure's left edge back: 1200 - 200 =
    // 1000.
    const std::int32_t measureX = rect.x1 - GetBeginX();
    for (CLongPedalStepChunk* step : m_steps)
        step->AddStepHandles(pool, list, measureX);
}

void CLongPedalChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CLongPedalChunkData* line = GetLine();
    if (!line)
        return;
    const std::int32_t word = line->GetBasePitch();
    const std::int32_t top = word + line->GetMainValue();
    const std::int32_t origin = rect.x1 - GetLengthBefore();
    const std::int32_t end = rect.x2 + GetLengthAfter();
    // Pushed after the null check, so the early return leaves no colour on the painter's stack.
    painter.PushColour(flags | (IsSelected() ? 0x01u : 0u), -1, 0);
    if (line->GetKind() == CLongPedalChunkData::kPlain) {
        painter.DrawPedalHook(origin, rect.x1, rect.x2, end, word, top);
    } else {
        std::vector<std::int32_t> changes;
        for (const CLongPedalStepChunk* step : m_steps) {
            // The first and last steps are the line's ends, not changes. A middle step at 500 in a
            // piece beginning at 200 is passed as 300.
            if (!step->IsFirstStep() && !step->IsLastStep())
                changes.push_back(static_cast<std::int32_t>(step->GetX()) - GetBeginX());
        }
        painter.DrawPedalLine(origin, rect.x1, rect.x2, end, word, top, changes);
    }
    painter.PopAll(1);
}
