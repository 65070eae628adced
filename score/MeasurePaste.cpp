// The paste of one measure of a copied fragment into a measure of the score.

#include <algorithm>

#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/PasteAssociations.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SignatureOperations.h"

namespace {
constexpr std::int32_t kWidth = CMeasureChunk::kMeasureWidth;

// The signature, clef and parameter steps run without options, or when the fifth option byte is set, or when the
// second and the fourth are both set.
bool PastesFormat(const std::uint8_t* options)
{
    return !options || options[4] || (options[1] && options[3]);
}

CKeySignatureChunk* FirstKeyAfter(const CMeasure& measure)
{
    for (const CMeasure* next = measure.GetNextMeasure(); next; next = next->GetNextMeasure()) {
        if (next->KeySignatureStartsHere())
            return next->GetKeySignature();
    }
    return nullptr;
}

CClefChunk* FirstClefAfter(const CMeasure& measure)
{
    for (const CMeasure* next = measure.GetNextMeasure(); next; next = next->GetNextMeasure()) {
        if (CMeasureChunk* clef = next->FindFirstChunkOfType(MakeTag("clef")))
            return static_cast<CClefChunk*>(clef);
    }
    return nullptr;
}
}  // namespace

void CMeasure::PasteInto(CMeasure* target, COperationTransaction& transaction, CPasteAssociationsMap& map,
                         const std::uint8_t* options, std::int32_t offset)
{
    while (target && offset >= kWidth) {
        target = target->GetNextMeasure();
        offset -= kWidth;
    }
    if (!target)
        return;
    if (m_staff)
        map.AddStaff(m_staff->GetId(), target->GetStaff());
    transaction.Add(std::make_unique<COpHideMeasure>(target, !m_visible));
    if (offset == 0)
        target->SetRepeatLastWithUndo(transaction, m_repeatLast);

    // Each chunk lands where its shifted position falls: past the end of the target it goes on into the next
    // measures; before the start (a clef or a marker left of the fragment's first event) it stays at the start.
    const std::vector<CMeasureChunk*> chunks = m_chunks;
    for (CMeasureChunk* chunk : chunks) {
        CMeasure* into = target;
        std::int64_t position = std::int64_t{chunk->GetPosition()} + offset;
        while (position > kWidth && into->GetNextMeasure()) {
            into = into->GetNextMeasure();
            position -= kWidth;
        }
        position = std::clamp<std::int64_t>(position, 0, kWidth);
        const CPasteOptions pasteOptions{options, static_cast<std::int32_t>(position - chunk->GetPosition())};
        chunk->PasteCopy(into, transaction, map.Ids(), pasteOptions);
    }

    if (PastesFormat(options)) {
        if (KeySignatureStartsHere()) {
            m_keySignature->PasteCopy(target, transaction, map.Ids());
        } else if (!target->GetKeySignature()) {
            // No key is in force at the target: the first key further on is offered to it.
            if (CKeySignatureChunk* later = FirstKeyAfter(*target))
                later->PasteCopy(target, transaction, map.Ids());
        }
        if (!target->GetPrevMeasure() && !target->HasChunkWithTag(MakeTag("clef"))) {
            if (CClefChunk* found = FirstClefAfter(*target)) {
                const std::uint8_t type = found->GetType();
                if (CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, target, 0, transaction.NewObjectId()))
                    clef->ChangeTypeWithUndo(transaction, type);
                found->DeleteWithUndo(transaction);
            }
        }
        for (int kind = kSpaceAbove; kind <= kLyricsPosition; ++kind)
            target->SetParamWithUndo(transaction, kind, GetParam(kind));
    }
    target->RefreshVerticalEvents(transaction, false, false);
    map.AddMeasure(this, target, 0);
    if (offset > 0) {
        if (CMeasure* next = target->GetNextMeasure())
            map.AddMeasure(this, next, kWidth - offset);
    }
}
