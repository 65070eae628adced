// Finding a note of a chord: the outer notes an arpeggio covers, and the note recognition placed nearest to a
// point of the page image.

#include <algorithm>

#include "notation/ArpeggioChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"

bool CNoteChunk::IsInArpeggioRange() const
{
    const CVerticalEventChunk* event = GetOwnerEvent();
    const CArpeggioChunk* arpeggio = event ? event->GetArpeggio() : nullptr;
    return arpeggio && arpeggio->Covers(GetPosition());
}

CNoteChunk* CStemChunk::GetTopArpeggioNote() const
{
    for (int n = GetNoteCount() - 1; n >= 0; --n) {
        if (GetNote(n)->IsInArpeggioRange())
            return GetNote(n);
    }
    return nullptr;
}

CNoteChunk* CStemChunk::GetBottomArpeggioNote() const
{
    for (int n = 0; n < GetNoteCount(); ++n) {
        if (GetNote(n)->IsInArpeggioRange())
            return GetNote(n);
    }
    return nullptr;
}

CNoteChunk* CStemChunk::FindNoteNearSourcePoint(std::int32_t x, std::int32_t y, int side, int up,
                                                std::int64_t& best) const
{
    CNoteChunk* found = nullptr;
    for (int n = 0; n < GetNoteCount(); ++n) {
        CNoteChunk* note = GetNote(n);
        const CChunkRef& source = note->GetSourceRect();
        if (source.IsEmpty())
            continue;
        const std::int64_t w = std::int64_t{source.right} - source.left;
        const std::int64_t h = std::int64_t{source.bottom} - source.top;
        // The point may lie beside the head on the asked side, up to three head widths away.
        const bool besideOk = side == 0 ? x >= source.left && x <= source.right + 3 * w
                                        : x <= source.right && x >= source.left - 3 * w;
        const bool heightOk = up == 0 ? y >= source.top - h && y <= source.bottom + h / 2
                                      : y >= source.top - h / 2 && y <= source.bottom + h;
        if (!besideOk || !heightOk)
            continue;
        const std::int64_t dx = x - (std::int64_t{source.left} + source.right) / 2;
        const std::int64_t centreY = (std::int64_t{source.top} + source.bottom) / 2;
        std::int64_t dy = y - centreY;
        // A point on the side away from the stem direction weighs twice as far.
        if ((up == 0 && y < centreY) || (up != 0 && y > centreY))
            dy *= 2;
        const std::int64_t distance = dx * dx + dy * dy;
        if (distance < 25 * (w * w + h * h) && distance < best) {
            best = distance;
            found = note;
        }
    }
    return found;
}
