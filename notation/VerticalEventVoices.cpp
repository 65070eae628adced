// Voice queries and edits of a vertical event that the editor's selection commands use: swapping two selected
// voices, re-linking ties after a move, collecting voices and finding a recognised note near a point.

#include <cstdint>
#include <vector>

#include "notation/DurationChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"

// Swaps the column orders of the first two selected voices in slot order; further selected voices
// are ignored and fewer than two change nothing. Orders 2 and 5 become 5 and 2.
void CVerticalEventChunk::SwapTwoSelectedVoices(COperationTransaction& transaction)
{
    std::vector<CDurationChunk*> selected;
    CollectSelectedVoices(selected);
    if (selected.size() < 2)
        return;
    CDurationChunk* first = selected[0];
    CDurationChunk* second = selected[1];
    // Both orders are read before either is written, so the second write still has the first
    // voice's old value.
    const std::int32_t firstOrder = first->GetColumnOrder();
    const std::int32_t secondOrder = second->GetColumnOrder();
    if (firstOrder != secondOrder) {
        first->SetParam1WithUndo(transaction, secondOrder);
        second->SetParam1WithUndo(transaction, firstOrder);
    } else {
        // With equal orders there is nothing to swap, so the voice with the smaller x offset gets
        // the order plus 4: two voices at 3 become 7 and 3. On equal offsets it is the first one.
        CDurationChunk* left = second->GetXOffset() < first->GetXOffset() ? second : first;
        left->SetParam1WithUndo(transaction, firstOrder + 4);
    }
    LayoutColumns();
}

void CVerticalEventChunk::RelinkTies(COperationTransaction& transaction)
{
    // The cast gives null both for an empty slot and for a voice that is not a stem, so both are
    // skipped.
    for (int slot = 0; slot < kVoiceSlots; ++slot)
        if (auto* stem = dynamic_cast<CStemChunk*>(GetVoiceChunk(slot)))
            stem->RepairTiesWithUndo(transaction);
}

// Appends in slot order without clearing the list first.
void CVerticalEventChunk::CollectVoices(std::vector<CDurationChunk*>& list) const
{
    for (int slot = 0; slot < kVoiceSlots; ++slot)
        if (CDurationChunk* chunk = GetVoiceChunk(slot))
            list.push_back(chunk);
}

void CVerticalEventChunk::CollectSelectedVoices(std::vector<CDurationChunk*>& list) const
{
    for (int slot = 0; slot < kVoiceSlots; ++slot)
        if (CDurationChunk* chunk = GetVoiceChunk(slot); chunk && chunk->IsSelected())
            list.push_back(chunk);
}

// The same best is handed by reference from stem to stem, and a later hit replaces an earlier one.
// The result is the nearest note only as long as a stem answers non-null just when it improves on
// best.
CNoteChunk* CVerticalEventChunk::FindNearestNote(std::int32_t x, std::int32_t y, int side, int up,
                                                 std::int64_t& best) const
{
    CNoteChunk* found = nullptr;
    for (int slot = 0; slot < kVoiceSlots; ++slot)
        if (const auto* stem = dynamic_cast<const CStemChunk*>(GetVoiceChunk(slot)))
            if (CNoteChunk* note = stem->FindNoteNearSourcePoint(x, y, side, up, best))
                found = note;
    return found;
}
