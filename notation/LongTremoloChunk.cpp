/*
 * Shows one measure's share of a tremolo. The piece keeps no tremolo state of its own: bar count,
 * tips, total length and voice are read from the shared data object at each draw, and deletion is
 * handed to that object as well.
 */
#include "notation/LongTremoloChunk.h"

#include "notation/LongTremoloChunkData.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

namespace {
// The vertical extent of a tremolo piece's rectangle.
constexpr std::int32_t kRectBottom = 0x800F00;
constexpr std::int32_t kRectTop = 0x801000;
}  // namespace

CLongTremoloChunk::CLongTremoloChunk(std::uint32_t id, CLongTremoloChunkData* data)
    : CLongChunk(MakeTag("tre~"), id, data)
{
}

// The static cast holds because the constructor takes no other kind of data.
CLongTremoloChunkData* CLongTremoloChunk::GetTremolo() const
{
    return static_cast<CLongTremoloChunkData*>(GetData());
}

bool CLongTremoloChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    if (CLongTremoloChunkData* tremolo = GetTremolo())
        tremolo->DeleteWithUndo(transaction);
    return true;
}

void CLongTremoloChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t x = context.x + GetBeginX();
    context.AddRect(this, x, kRectBottom, context.x + GetEndX(), kRectTop, x);
}

void CLongTremoloChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CLongTremoloChunkData* tremolo = GetTremolo();
    if (!tremolo || !tremolo->IsInUse())
        return;
    painter.PushColour(OwnDrawState(flags), tremolo->GetVoice(), 0);
    // Each piece passes the whole tremolo's length and rise, with the x where the tremolo starts,
    // so the slope runs on across barlines. A piece at x1 = 5000 with 1200 before it passes 3800
    // as that start.
    painter.DrawTremoloBands(tremolo->GetBarCount(), tremolo->GetTotalLength(),
                             tremolo->GetEndTip() - tremolo->GetStartTip(), rect.x1 - GetLengthBefore(), rect.x1,
                             rect.x2, tremolo->GetStartTip(), tremolo->IsFirstStemDown());
    painter.PopAll(1);
}
