/*
 * Lays out and draws one measure's piece of a glissando. Each piece works out both ends of the
 * whole line from its own rectangle and the lengths before and after it, so the pieces join up as
 * one line.
 */
#include "notation/GlissChunk.h"

#include "notation/GlissChunkData.h"
#include "notation/NoteChunk.h"
#include "render/LayoutRect.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

namespace {
// A note's position word: its staff-step word times 256, one step lower (the line runs below the heads' centres).
std::int32_t LineWord(const CNoteChunk& note)
{
    // Position 4 gives 4 * 256 - 256 = 768, the word of position 3.
    return note.GetPosition() * 256 - 256;
}
}  // namespace

CGlissChunk::CGlissChunk(std::uint32_t id, CGlissChunkData* data) : CLongChunk(MakeTag("gli~"), id, data) {}

CGlissChunkData* CGlissChunk::GetGlissando() const
{
    return static_cast<CGlissChunkData*>(GetData());
}

void CGlissChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t left = context.x + GetBeginX();
    context.AddRect(this, left, kRectTop, context.x + GetEndX(), kRectBottom, left);
}

void CGlissChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t, std::int32_t)
{
    const CGlissChunkData* gliss = GetGlissando();
    if (!gliss || !gliss->IsInUse())
        return;
    const double spacing = rect.GetLineSpacing();
    // With x1 at 500, a length of 300 before the piece, a spacing of 20 and a factor of 0.3, the
    // line starts at 6 + 500 - 300 = 206.
    const std::int32_t startX =
        static_cast<std::int32_t>(spacing * gliss->GetLeftFactor()) + rect.x1 - GetLengthBefore();
    const std::int32_t endX =
        GetLengthAfter() + rect.x2 - static_cast<std::int32_t>(spacing * gliss->GetRightFactor());
    painter.DrawGlissando(startX, LineWord(*gliss->GetFirstNote()), endX, LineWord(*gliss->GetSecondNote()), rect.x1,
                          rect.x2);
}
