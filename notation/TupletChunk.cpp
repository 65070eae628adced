/*
 * Lays out, draws and edits one measure's piece of a tuplet bracket. The numbers, style, text and
 * two bracket heights live in the shared tuplet, so a height changed through one piece shows in
 * all of them. Layout, drawing and handles take the end height from GetEffectiveEndWord rather
 * than from the stored parameter, which keeps them in agreement.
 */
#include "notation/TupletChunk.h"

#include <algorithm>

#include <QString>

#include "notation/TupletChunkData.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

namespace {
// Tool ids of the common groups (actual, normal, tool).
constexpr std::int32_t kTools[][3] = {{2, 3, 16498}, {3, 2, 16499}, {4, 3, 16500},
                                      {5, 4, 16501}, {6, 4, 16502}, {7, 2, 16561}};
// The rectangle reaches this far beyond the bracket words (two staff steps).
constexpr std::int32_t kMargin = 512;
}  // namespace

CTupletChunk::CTupletChunk(std::uint32_t id, CTupletChunkData* data) : CMarkChunk(MakeTag("tup~"), id, data) {}

CTupletChunkData* CTupletChunk::GetTuplet() const
{
    return static_cast<CTupletChunkData*>(GetData());
}

std::int32_t CTupletChunk::GetToolId() const
{
    if (const CTupletChunkData* tuplet = GetTuplet()) {
        // Both numbers must match as they stand, without reducing: 6:4 is found as its own entry,
        // not as 3:2. A pair such as 5:3 falls through to the custom tool, as does a piece without
        // a tuplet.
        for (const auto& entry : kTools) {
            if (entry[0] == tuplet->GetActual() && entry[1] == tuplet->GetNormal())
                return entry[2];
        }
    }
    return kCustomTool;
}

void CTupletChunk::BuildLayout(const CLayoutContext& context)
{
    const CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet)
        return;
    const std::int32_t begin = tuplet->GetParam(0);
    const std::int32_t end = tuplet->GetEffectiveEndWord();
    const std::int32_t left = context.x + GetBeginX();
    // A bracket may slope either way, so the smaller word gives one edge and the larger the other.
    // Words 1024 and 2048 give 512 to 2560.
    context.AddRect(this, left, std::min(begin, end) - kMargin,
                    context.x + GetEndX() + GetAnchorOffset(context.staffSpacing), std::max(begin, end) + kMargin,
                    left);
}

void CTupletChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet)
        return;
    const std::int32_t spacing = rect.GetLineSpacing();
    painter.PushColour(flags | (IsSelected() ? 0x01u : 0u), GetVoice(), 0);
    painter.DrawTupletBracket(rect.x1 - GetBeginPosition(spacing), tuplet->GetParam(0), rect.x1, rect.x2,
                              rect.x2 + GetEndPosition(spacing), tuplet->GetEffectiveEndWord(),
                              QString::fromStdString(tuplet->GetText()), tuplet->GetStyle());
    painter.PopAll(1);
}

// A tuplet within a single measure has one piece that is both first and last, so it gets both
// handles.
void CTupletChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet)
        return;
    const std::int32_t spacing = rect.GetLineSpacing();
    if (IsFirstSegment())
        AddAnchorHandle(pool, list, rect.x1, tuplet->GetParam(0), kMovesBegin, GetBeginAnchorOffset(spacing));
    if (IsLastSegment())
        AddAnchorHandle(pool, list, rect.x2, tuplet->GetEffectiveEndWord(), kMovesEnd, GetAnchorOffset(spacing));
}

void CTupletChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction)
{
    CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet || !transaction)
        return;
    const CTupletChunkData::EStyle style = tuplet->GetStyle();
    // With one drawn height, dragging either end sets both words to y. Otherwise the two ends
    // would differ as soon as the style changed to a sloping one.
    const bool oneWord = style == CTupletChunkData::kFlat || style == CTupletChunkData::kNone;
    if ((handle.subIndex & kMovesBegin) || oneWord)
        tuplet->SetParamWithUndo(*transaction, 0, y);
    if ((handle.subIndex & kMovesEnd) || oneWord)
        tuplet->SetParamWithUndo(*transaction, 1, y);
    // The heights are set above; the base class handles the rest of the drag. Without a
    // transaction nothing is changed at all.
    CLongChunk::MoveHandle(handle, x, y, transaction);
}
