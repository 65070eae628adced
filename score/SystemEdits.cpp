// Edits of a whole measure column: split, clear, hand-over of signatures, merge, reordering of staves,
// completeness, unified key signatures, and the walkers that reach every measure of the column.

#include <algorithm>
#include <memory>
#include <vector>

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/DurationChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SystemOperations.h"

namespace {
// The mode in which ReorderStaves carries the same order on to the columns after this one; with
// another value it changes this column alone.
constexpr int kReorderFollowing = 8;
constexpr std::int32_t kDeleteSystemStep = 44003;

}  // namespace

// Cuts the column at x. The right-hand part goes into a new column placed straight after this one,
// slot by slot, and a missing measure on either side skips that slot. Returns null when the column
// has no manager or the insertion is refused; nothing has been split or resized by then.
CSystem* CSystem::SplitWithUndo(std::int32_t x, COperationTransaction& transaction)
{
    if (!m_manager)
        return nullptr;
    // The width is read before the column is narrowed, because both new widths come from it: with
    // w = 1000 and x = 400 this column keeps 400 and the new one gets 600.
    const std::int32_t w = GetLaidOutWidth();
    CSystem* made = m_manager->InsertSystemWithUndo(transaction, m_index + 1, true);
    if (!made)
        return nullptr;
    for (int s = 0; s < GetSlotCount() && s < made->GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        CMeasure* into = made->GetMeasure(s);
        if (!measure || !into)
            continue;
        // Visibility is only switched on here; for a hidden measure the new one keeps the state it
        // was made with.
        if (measure->IsVisible())
            into->ShowHideWithUndo(transaction, true);
        measure->SplitWithUndo(x, *into, transaction);
    }
    ResizeWithUndo(transaction, x);
    made->ResizeWithUndo(transaction, w - x);
    // The last argument leaves the new column's kSpaceAbove as it is; the other parameters and the
    // measure formats are copied.
    CopyParamsTo(made, transaction, true);
    return made;
}

// Empties the column but leaves it in place. The resize and the two barline steps set the values
// already there, so they put the present width and barline kinds into the transaction without
// altering them. A time signature that began in an earlier column is left alone, since other
// columns share it.
void CSystem::ClearWithUndo(COperationTransaction& transaction)
{
    transaction.Add(std::make_unique<COpSystemResize>(this, m_width));
    if (m_begin)
        m_begin->SetParamWithUndo(transaction, CBarlineChunk::kParamKind, m_begin->GetKind());
    if (m_end)
        m_end->SetParamWithUndo(transaction, CBarlineChunk::kParamKind, m_end->GetKind());
    if (TimeSignatureStartsHere())
        m_timeSignature->DeleteWithUndo(transaction);
    for (int s = 0; s < GetSlotCount(); ++s) {
        if (CMeasure* measure = GetMeasure(s))
            measure->ClearWithUndo(transaction, false);
    }
}

// Moves the time signature only if it starts here and the target starts none of its own; a target
// with its own signature keeps it. The move is a deletion followed by an insertion under a new id,
// so the chunk itself does not travel.
void CSystem::MoveTimeSignatureTo(CSystem* target, COperationTransaction& transaction)
{
    if (!target || !TimeSignatureStartsHere() || target->TimeSignatureStartsHere())
        return;
    CTimeSignatureChunk* time = m_timeSignature;
    // The values are copied out first, because the chunk must not be read once DeleteWithUndo has
    // run.
    const std::int32_t numerator = time->GetNumerator();
    const std::int32_t denominator = time->GetDenominator();
    const bool courtesy = time->HasCourtesy();
    time->DeleteWithUndo(transaction);
    if (CTimeSignatureChunk* made = CTimeSignatureChunk::InsertWithUndo(transaction, target, transaction.NewObjectId()))
        made->ChangeWithUndo(transaction, numerator, denominator, courtesy);
}

// Hands the time signature of the column and the start signatures of each measure to the target.
// Slots are paired by number up to the shorter of the two columns.
void CSystem::MoveSignaturesTo(CSystem* target, COperationTransaction& transaction)
{
    if (!target)
        return;
    MoveTimeSignatureTo(target, transaction);
    for (int s = 0; s < GetSlotCount() && s < target->GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        CMeasure* into = target->GetMeasure(s);
        if (measure && into)
            measure->MoveStartSignaturesTo(transaction, *into);
    }
}

// Merges slot s of the other column into slot s of this one. The other column is not removed here;
// that is left to the caller.
void CSystem::MergeMeasuresFrom(CSystem* other, COperationTransaction& transaction, bool keepPositions)
{
    if (!other)
        return;
    for (int s = 0; s < GetSlotCount() && s < other->GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        CMeasure* from = other->GetMeasure(s);
        if (measure && from)
            measure->MergeWithUndo(*from, transaction, keepPositions);
    }
}

void CSystem::CopyParamsTo(CSystem* target, COperationTransaction& transaction, bool keepSpaceAbove) const
{
    if (!target)
        return;
    for (int s = 0; s < GetSlotCount() && s < target->GetSlotCount(); ++s) {
        const CMeasure* measure = GetMeasure(s);
        CMeasure* into = target->GetMeasure(s);
        if (measure && into)
            measure->CopyFormatWithUndo(*into, transaction, false);
    }
    // Walks the parameter constants by value, so kLineMargin to kNameOffset have to stay one
    // unbroken run. kSpaceAbove is handled apart because callers may want the target's own value
    // kept.
    for (int kind = kLineMargin; kind <= kNameOffset; ++kind)
        target->SetParamWithUndo(transaction, kind, GetParam(kind));
    if (!keepSpaceAbove)
        target->SetParamWithUndo(transaction, kSpaceAbove, GetParam(kSpaceAbove));
}

// Deletes the column as one step between Begin and End. The order matters: signatures are handed
// to the next column while they still exist, then measures and content go, and the column itself
// goes last. In the last column there is no receiver, so its signatures are deleted with it.
void CSystem::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteSystemStep);
    if (CSystem* next = GetNext())
        MoveSignaturesTo(next, transaction);
    // Setting the parameters to 0 matters only for the recorded steps, which hold what undo needs;
    // without recording the column goes anyway and the work is spared.
    if (transaction.RecordsUndo()) {
        for (int kind = kLineMargin; kind <= kSpaceAbove; ++kind)
            SetParamWithUndo(transaction, kind, 0);
    }
    for (int s = GetSlotCount() - 1; s >= 0; --s) {
        if (CMeasure* measure = GetMeasure(s))
            measure->DeleteWithUndo(transaction);
    }
    // The slots were emptied above, so this mainly deals with width, barline kinds and a time
    // signature that was not handed on.
    ClearWithUndo(transaction);
    transaction.Add(std::make_unique<COpSystemDel>(this, true));
    transaction.End();
}

// Rearranges the visible main measures of this column by swapping them between staves; the staves
// themselves stay where they are. The order needs one distinct main-staff index for each visible
// main measure, and a count that does not match leaves the column untouched.
void CSystem::ReorderStaves(const int* order, int count, COperationTransaction& transaction, int mode)
{
    if (!order || count != CountVisibleMainMeasures() || !m_manager)
        return;
    // Where each main staff's measure came from, by main-staff index; and the main staves of the visible main
    // measures, top to bottom.
    const int mainCount = m_manager->GetNonOssiaStaffCount();
    // The two tables are inverses: origin[p] tells whose measure now lies at staff p, place[m]
    // tells where the measure of staff m now lies. With order {2, 0, 1} and three visible staves,
    // the first swap exchanges staves 0 and 2, the second staves 1 and 0, and the third measure is
    // then already at 1, so two swaps do.
    std::vector<int> origin(static_cast<std::size_t>(mainCount));
    std::vector<int> place(static_cast<std::size_t>(mainCount));
    for (int i = 0; i < mainCount; ++i)
        origin[static_cast<std::size_t>(i)] = place[static_cast<std::size_t>(i)] = i;
    std::vector<int> shown;
    for (int s = 0; s < GetSlotCount(); ++s) {
        const CMeasure* measure = GetMeasure(s);
        if (measure && measure->IsVisible() && measure->GetStaff() && measure->GetStaff()->IsMainStaff())
            shown.push_back(m_manager->GetNonOssiaIndex(measure->GetStaff()));
    }
    // Visible measure j goes to main staff order[j]. One swap per measure that is not there yet; a measure put in
    // place is never moved again, since the targets differ.
    for (int j = 0; j < count && j < static_cast<int>(shown.size()); ++j) {
        const int target = order[j];
        const int from = shown[static_cast<std::size_t>(j)];
        if (target < 0 || target >= mainCount || from < 0 || from >= mainCount)
            continue;
        const int at = place[static_cast<std::size_t>(from)];
        if (at == target)
            continue;
        CStaff* a = m_manager->GetNonOssiaStaff(at);
        CStaff* b = m_manager->GetNonOssiaStaff(target);
        if (!a || !b)
            continue;
        transaction.Add(std::make_unique<COpSwapMeasures>(a, this, b, this));
        // The ossia staves of both exchange their measures alike, as far as both have them.
        for (int n = 0; n < a->CountOssiaAbove() && n < b->CountOssiaAbove(); ++n)
            transaction.Add(std::make_unique<COpSwapMeasures>(a->GetOssiaAbove(n), this, b->GetOssiaAbove(n), this));
        for (int n = 0; n < a->CountOssiaBelow() && n < b->CountOssiaBelow(); ++n)
            transaction.Add(std::make_unique<COpSwapMeasures>(a->GetOssiaBelow(n), this, b->GetOssiaBelow(n), this));
        // The measure pushed out of the target must be noted before origin is swapped, since its
        // new place is the spot the moved measure has just left.
        const int displaced = origin[static_cast<std::size_t>(target)];
        std::swap(origin[static_cast<std::size_t>(at)], origin[static_cast<std::size_t>(target)]);
        place[static_cast<std::size_t>(from)] = target;
        place[static_cast<std::size_t>(displaced)] = at;
    }
    // Mode 0 keeps each following column from starting a walk of its own. Each one checks the
    // count afresh, so a column with another number of visible main measures is passed over.
    if (mode == kReorderFollowing) {
        for (CSystem* next = GetNext(); next; next = next->GetNext())
            next->ReorderStaves(order, count, transaction, 0);
    }
}

// A column where a time signature starts is never complete, whatever its measures hold. An empty
// slot does not stand in the way.
bool CSystem::IsComplete() const
{
    if (TimeSignatureStartsHere())
        return false;
    return std::all_of(m_measures.begin(), m_measures.end(),
                       [](const auto& measure) { return !measure || measure->AllEventsComplete(); });
}

// Detaches the column only when it is complete. With bothWays, one whole side must be complete
// too, either all columns after it or all before it: a complete column between two incomplete ones
// stays. A first or last column passes at once, because the side without neighbours counts as
// complete.
void CSystem::DetachIfComplete(bool bothWays)
{
    if (!IsComplete() || !m_manager)
        return;
    if (bothWays) {
        bool after = true;
        for (const CSystem* next = GetNext(); next && after; next = next->GetNext())
            after = next->IsComplete();
        bool before = true;
        for (const CSystem* previous = GetPrevious(); previous && before; previous = previous->GetPrevious())
            before = previous->IsComplete();
        if (!after && !before)
            return;
    }
    Detach(true);
}

// Gives all measures of the column the key signature of one reference measure, the first visible
// one or else slot 0. If no key signature starts in the reference, those that start in the other
// measures are deleted.
void CSystem::UnifyKeySignatures(COperationTransaction& transaction)
{
    CMeasure* reference = GetFirstVisibleMeasure();
    if (!reference)
        reference = GetMeasure(0);
    if (!reference)
        return;
    const CKeySignatureChunk* key = reference->KeySignatureStartsHere() ? reference->GetKeySignature() : nullptr;
    const std::uint8_t count = key ? key->GetCount() : 0;
    const std::uint8_t mode = key ? key->GetMode() : 0;
    const std::uint8_t courtesy = key ? key->GetCourtesy() : 0;
    for (int s = 0; s < GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        if (!measure || measure == reference)
            continue;
        if (measure->KeySignatureStartsHere()) {
            if (key)
                measure->GetKeySignature()->ChangeWithUndo(transaction, count, mode, courtesy);
            else
                measure->GetKeySignature()->DeleteWithUndo(transaction);
        } else if (key) {
            // Insertion only takes an id and a measure, so the values have to be set by a second
            // step.
            if (CKeySignatureChunk* made =
                    CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), measure))
                made->ChangeWithUndo(transaction, count, mode, courtesy);
        }
    }
}

// Adds to the counts already in the map rather than starting from zero, so several columns can be
// summed. Hidden measures are left out.
void CSystem::CountChunkTags(std::map<std::uint32_t, int>& counts) const
{
    for (const auto& measure : m_measures) {
        if (measure && measure->IsVisible())
            measure->CountChunksByTag(counts);
    }
    // The time signature belongs to the column and not to a measure, so it counts once however
    // many staves there are.
    if (TimeSignatureStartsHere())
        ++counts[MakeTag("tmsg")];
}

// Sets the courtesy value to 1 on the key signatures that start here and passes their count and
// mode back unchanged. Keys carried over from earlier columns are not touched.
void CSystem::SetKeySignatureDisplayWithUndo(COperationTransaction& transaction)
{
    for (int s = 0; s < GetSlotCount(); ++s) {
        CMeasure* measure = GetMeasure(s);
        if (measure && measure->KeySignatureStartsHere()) {
            CKeySignatureChunk* key = measure->GetKeySignature();
            key->ChangeWithUndo(transaction, key->GetCount(), key->GetMode(), 1);
        }
    }
}

void CSystem::SetTimeSignatureDisplayWithUndo(COperationTransaction& transaction)
{
    if (!TimeSignatureStartsHere())
        return;
    const std::int32_t numerator = m_timeSignature->GetNumerator();
    const std::int32_t denominator = m_timeSignature->GetDenominator();
    // A denominator of 0 is replaced by the numerator, so 4 and 0 are written as 4 and 4; other
    // values pass unchanged. The final argument turns the courtesy on.
    m_timeSignature->ChangeWithUndo(transaction, numerator, denominator != 0 ? denominator : numerator, true);
}

bool CSystem::HasWholeSelectedMeasure() const
{
    return std::any_of(m_measures.begin(), m_measures.end(),
                       [](const auto& measure) { return measure && measure->IsWholeSelected(); });
}

// ---- per-measure walkers ----

void CSystem::ShowMainMeasuresWithUndo(COperationTransaction& transaction)
{
    for (const auto& measure : m_measures) {
        if (measure && measure->GetStaff() && measure->GetStaff()->IsMainStaff())
            measure->ShowHideWithUndo(transaction, true);
    }
}

void CSystem::RefreshVerticalEvents(COperationTransaction& transaction, bool graceOnly)
{
    for (const auto& measure : m_measures) {
        if (measure)
            measure->RefreshVerticalEvents(transaction, graceOnly, false);
    }
}

void CSystem::DeselectAll()
{
    for (const auto& measure : m_measures) {
        if (!measure)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks())
            chunk->Deselect();
        // The key signature is asked for separately from the chunks, and it may be one that is in
        // force from an earlier column.
        if (CKeySignatureChunk* key = measure->GetKeySignature())
            key->Deselect();
        measure->ClearWholeSelected();
    }
    // This can be a signature that started further left. It is one object for all its columns, so
    // it loses its selection for them too.
    if (m_timeSignature)
        m_timeSignature->Deselect();
}

void CSystem::ClearWholeSelection()
{
    for (const auto& measure : m_measures) {
        if (measure)
            measure->ClearWholeSelected();
    }
}

// Adds the offset to the page of each measure that has an image reference, so page 3 with offset 2
// becomes 5. Empty references stay empty, and the sum has to fit 16 bits. No undo step is
// recorded.
void CSystem::ShiftImageReferences(int offset)
{
    for (const auto& measure : m_measures) {
        if (!measure || measure->GetChunkRef().IsEmpty())
            continue;
        CChunkRef ref = measure->GetChunkRef();
        ref.page = static_cast<std::int16_t>(ref.page + offset);
        measure->SetChunkRef(ref);
    }
}

// Counts events, not voices: an event with two selected voice chunks adds 1, as does one that is
// selected itself. Hidden measures are counted as well.
int CSystem::CountSelectedEvents() const
{
    int count = 0;
    for (const auto& measure : m_measures) {
        if (!measure)
            continue;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (!event)
                continue;
            bool selected = event->IsSelected();
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots && !selected; ++slot)
                selected = event->GetVoiceChunk(slot) && event->GetVoiceChunk(slot)->IsSelected();
            count += selected ? 1 : 0;
        }
    }
    return count;
}
