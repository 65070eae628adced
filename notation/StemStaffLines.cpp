// The lines that lead the eye from a chord drawn on a neighbouring staff to the notes of its voice on its own.

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/PropertiesOwner.h"

namespace {
// Document option: staff-change lines are drawn thick.
constexpr std::int32_t kThickStaffLinesOption = 8248;
// The line stops two steps short of the object it leads to.
constexpr std::int32_t kLineGap = 512;

// The chunk's main rectangle on the staff row of `rect`; null when it has none there.
const CLayoutRect* MainRectOnRow(const CChunk& chunk, const CLayoutRect& rect)
{
    CLayoutRectPool* pool = chunk.GetLayoutRectPool();
    if (!pool)
        return nullptr;
    for (std::int32_t index : chunk.GetLayoutRects())
        if (index >= 0 && index < pool->Capacity() && (*pool)[index].staff == rect.staff && (*pool)[index].flags == 0)
            return &(*pool)[index];
    return nullptr;
}

// The stem or rest of the voice slot in the nearest event after (before) this one in the measure.
CDurationChunk* Neighbour(const CVerticalEventChunk* event, int slot, bool forward)
{
    auto step = [forward](const CVerticalEventChunk* from) {
        return forward ? from->GetNeighbour(true, false) : from->GetNeighbourEvent(true, false);
    };
    for (const CVerticalEventChunk* other = step(event); other; other = step(other))
        if (CDurationChunk* chunk = other->GetVoiceChunk(slot))
            return chunk;
    return nullptr;
}
}  // namespace

bool CStemChunk::IsWhollyOnStaff(std::int32_t staffPart) const
{
    for (const auto& note : m_notes)
        if (note->GetStaffPart() != staffPart)
            return false;
    return !m_notes.empty();
}

void CStemChunk::DrawStaffChangeLines(CScorePainter& painter, const CLayoutRect& rect, std::uint32_t flags)
{
    if (IsBeamed() || !(IsWhollyOnStaff(0x200000) || IsWhollyOnStaff(0x10000)))
        return;
    const CVerticalEventChunk* event = GetOwnerEvent();
    const CLayoutRect* own = MainRectOnRow(*this, rect);
    if (!event || !own || GetVoice() < 0)
        return;
    const CPart* part = event->GetMeasure() ? event->GetMeasure()->GetPart() : nullptr;
    const CScore* score = part ? part->GetScore() : nullptr;
    const IPropertiesOwner* settings = score ? score->GetDocumentSettings() : nullptr;
    const bool thick = settings && settings->GetOptionSet() && settings->GetOptionInt(kThickStaffLinesOption) != 0;
    for (const bool forward : {false, true}) {
        const CDurationChunk* other = Neighbour(event, GetVoice(), forward);
        const CLayoutRect* theirs = other && other->IsOnOwnStaff() ? MainRectOnRow(*other, rect) : nullptr;
        if (!theirs)
            continue;
        const CLayoutRect& earlier = forward ? *own : *theirs;
        const CLayoutRect& later = forward ? *theirs : *own;
        // At the lower object the line ends above its top, at the upper one below its bottom.
        const bool earlierLower = earlier.y2 < later.y2;
        const std::int32_t word1 = earlierLower ? earlier.y2 + kLineGap : earlier.y1 - kLineGap;
        const std::int32_t word2 = earlierLower ? later.y1 - kLineGap : later.y2 + kLineGap;
        painter.DrawStaffChangeLine(earlier.x2, word1, later.x1, word2, GetVoice(), flags, thick);
    }
}

bool CStemChunk::LiesOnStaffPart(std::int32_t part) const
{
    for (int n = 0; n < GetNoteCount(); ++n)
        if (GetNote(n)->GetStaffPart() != part)
            return false;
    return GetNoteCount() > 0;
}
