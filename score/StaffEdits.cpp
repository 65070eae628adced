// Staff-wide edits: deleting and clearing a staff with its ossia staves, showing and hiding its measures, the
// chains of clefs and key signatures through its measures, and moving or dismantling its content.

#include <algorithm>
#include <memory>
#include <vector>

#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkData.h"
#include "notation/DurationChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/StaffConnectionList.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/StaffOperations.h"

namespace {
constexpr std::int32_t kDeleteStaffStep = 44004;
constexpr std::uint32_t kClefTag = MakeTag("clef");
constexpr std::uint32_t kOssiaPieceTag = MakeTag("oss~");
constexpr std::uint8_t kNoKeyMode = 128;

bool InManager(const CSystemManager* manager, const CStaff* staff)
{
    return manager && manager->IndexOfStaff(staff) != CSystemManager::kAbsent;
}

// Deletes every chunk of the measure for which `which` answers true, with undo, walking a copy of the list and
// skipping a chunk an earlier delete already took out.
template <class Which>
void DeleteChunksWithUndo(CMeasure& measure, COperationTransaction& transaction, Which which)
{
    const std::vector<CMeasureChunk*> chunks = measure.GetChunks();
    for (CMeasureChunk* chunk : chunks) {
        const auto& now = measure.GetChunks();
        // The search comes first so that `which` is not called on a chunk that has left the
        // measure.
        if (std::find(now.begin(), now.end(), chunk) == now.end() || !which(chunk))
            continue;
        chunk->DeleteWithUndo(transaction);
    }
}
}  // namespace

// ---- deleting and clearing ----

void CStaff::DeleteSpanningWithUndo(COperationTransaction& transaction)
{
    // A snapshot of the list: each delete takes its object out; one that stays listed is taken out here, so the
    // walk always ends.
    std::vector<CLongChunkData*> snapshot;
    for (const auto& data : m_spanning)
        snapshot.push_back(data.get());
    for (CLongChunkData* data : snapshot) {
        if (!FindLongChunkById(data->GetId()))
            continue;
        data->DeleteWithUndo(transaction);
        if (std::unique_ptr<CLongChunkData> left = RemoveSpanning(data))
            left.release()->Delete(nullptr);  // no longer listed: it deletes itself
    }
    // The layout runs once after the whole walk, not after each object, and also when there was
    // nothing to delete.
    if (CPart* part = GetPart())
        part->LayoutSystems();
}

// Works from the outside in: neighbouring ossia staves, spanning objects, measures, then the staff
// itself, all inside one step. The recursive calls open their steps within this one.
void CStaff::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteStaffStep);
    // Held in a local so that the connection update after the staff's removal does not depend on
    // m_manager.
    CSystemManager* manager = m_manager;
    if (IsMainStaff() && manager) {
        // The ossia staves next to this one go first; each deletion moves this staff up by one. A staff that
        // could not be deleted stops the walk.
        for (CStaff* above = GetPrevStaff(); above && above->GetOssiaKind() == kOssiaAbove; above = GetPrevStaff()) {
            above->DeleteWithUndo(transaction);
            if (InManager(manager, above))
                break;
        }
        for (CStaff* below = GetNextStaff(); below && below->GetOssiaKind() == kOssiaBelow; below = GetNextStaff()) {
            below->DeleteWithUndo(transaction);
            if (InManager(manager, below))
                break;
        }
    }
    DeleteSpanningWithUndo(transaction);
    // Counting down keeps the remaining indices valid when a deleted measure leaves the staff.
    for (int i = GetMeasureCount() - 1; i >= 0; --i) {
        if (CMeasure* measure = GetMeasure(i))
            measure->DeleteWithUndo(transaction);
    }
    // The connection flags are recorded while the staff is still in place; its removal follows as
    // a separate operation.
    transaction.Add(std::make_unique<COpStaffBracketing>(this, m_connections));
    transaction.Add(std::make_unique<COpStaffDel>(this));
    // If the removed staff carried the start or end of a bracket, brace or barline group, the
    // remaining members lack that edge, so the connections are normalised last and within the same
    // step.
    if (manager && manager->GetPart())
        manager->GetPart()->NormalizeConnections(transaction);
    transaction.End();
}

// Empties the staff but keeps it in the manager. Unlike DeleteWithUndo it opens no step of its
// own, so the changes are recorded in whatever the caller has open.
void CStaff::ClearWithUndo(COperationTransaction& transaction)
{
    if (IsMainStaff()) {
        // The cleared staves stay in place, so the walk moves on from the neighbour itself; asking
        // this staff again, as DeleteWithUndo does, would return the same ossia staff forever.
        for (CStaff* above = GetPrevStaff(); above && above->GetOssiaKind() == kOssiaAbove;
             above = above->GetPrevStaff())
            above->ClearWithUndo(transaction);
        for (CStaff* below = GetNextStaff(); below && below->GetOssiaKind() == kOssiaBelow;
             below = below->GetNextStaff())
            below->ClearWithUndo(transaction);
    }
    DeleteSpanningWithUndo(transaction);
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->ClearWithUndo(transaction, true);
    }
}

// ---- showing, hiding and formatting measures ----

void CStaff::HideAllMeasuresWithUndo(COperationTransaction& transaction)
{
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->ShowHideWithUndo(transaction, false);
    }
}

void CStaff::ShowAllMeasuresWithUndo(COperationTransaction& transaction)
{
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->ShowHideWithUndo(transaction, true);
    }
}

// The range is inclusive and cut to the measures that exist: first = -2 and last = 99 on a staff
// of ten measures visits 0 to 9. Nothing happens when last is below first.
void CStaff::ShowMeasuresWithUndo(COperationTransaction& transaction, int first, int last, bool withRest)
{
    for (int i = std::max(first, 0); i <= last && i < GetMeasureCount(); ++i) {
        CMeasure* measure = GetMeasure(i);
        // Measures already visible are passed over entirely, so they do not receive a default rest
        // on top of their content.
        if (!measure || measure->IsVisible())
            continue;
        measure->ShowHideWithUndo(transaction, true);
        if (withRest)
            measure->InsertDefaultRest(transaction);
    }
}

// Sets the spacing on hidden and visible measures alike, with the same inclusive, clipped range as
// ShowMeasuresWithUndo.
void CStaff::SetMeasureParamWithUndo(COperationTransaction& transaction, std::int32_t value, int first, int last)
{
    for (int i = std::max(first, 0); i <= last && i < GetMeasureCount(); ++i) {
        if (CMeasure* measure = GetMeasure(i))
            measure->SetParamWithUndo(transaction, CMeasure::kStaffSpacing, value);
    }
}

void CStaff::SwapMeasuresOp(COperationTransaction& transaction, CStaff* staffA, CSystem* systemA, CStaff* staffB,
                            CSystem* systemB)
{
    transaction.Add(std::make_unique<COpSwapMeasures>(staffA, systemA, staffB, systemB));
}

// Brings the visibility of an ossia staff's measures in line with their content. The result is
// true when no measure holds an ossia piece.
bool CStaff::UpdateOssiaMeasures(COperationTransaction& transaction)
{
    // A main staff is left untouched and also answers true, so the result alone does not tell that
    // an ossia staff is empty.
    if (IsMainStaff())
        return true;
    bool empty = true;
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        if (measure->HasChunkWithTag(kOssiaPieceTag)) {
            empty = false;
            if (!measure->IsVisible())
                measure->ShowHideWithUndo(transaction, true);
        } else if (measure->IsVisible()) {
            // Content goes before the measure is hidden, but clefs stay, so a clef change in this
            // measure is not lost to the measures after it. A measure that is already hidden keeps
            // what it has.
            DeleteChunksWithUndo(*measure, transaction,
                                 [](const CMeasureChunk* chunk) { return chunk->GetTag() != kClefTag; });
            measure->ShowHideWithUndo(transaction, false);
        }
    }
    return empty;
}

// Gives the measures before the first visible one the same three spacing values as that measure.
// Later measures are not touched.
void CStaff::CopyFirstVisibleParamsWithUndo(COperationTransaction& transaction)
{
    const auto first = std::find_if(m_measures.begin(), m_measures.end(),
                                     [](const CMeasure* measure) { return measure && measure->IsVisible(); });
    // A model with a staff spacing of -1 is not copied, nor is anything done when no measure is
    // visible.
    if (first == m_measures.end() || (*first)->GetParam(CMeasure::kStaffSpacing) == -1)
        return;
    const CMeasure& model = **first;
    for (auto it = m_measures.begin(); it != first; ++it) {
        if (*it)
            (*it)->SetParamsWithUndo(transaction, model.GetParam(CMeasure::kSpaceAbove),
                                     model.GetParam(CMeasure::kSpaceBelow), model.GetParam(CMeasure::kStaffSpacing));
    }
}

// ---- clef chain ----

void CStaff::ClearClefLinks()
{
    // Leaves the measures without clef links until the chains are rebuilt, so callers follow it
    // with PropagateClefs.
    for (CMeasure* measure : m_measures) {
        if (measure) {
            measure->SetStartClefLink(nullptr);
            measure->SetEndClefLink(nullptr);
        }
    }
}

// Does nothing while m_clefLinking is off, which lets a bulk edit hold back the rebuilding of the
// chains.
void CStaff::PropagateClefs()
{
    if (m_clefLinking)
        UpdateClefChains();
}

void CStaff::RelinkClefs()
{
    if (!m_clefLinking)
        return;
    // Old links are dropped first so that none to a removed or moved clef survives. With linking
    // off, the early return above keeps them as they are.
    ClearClefLinks();
    PropagateClefs();
}

void CStaff::EnableClefLinking()
{
    // The flag must be set before PropagateClefs, which would otherwise return without building
    // anything.
    m_clefLinking = true;
    ClearClefLinks();
    PropagateClefs();
}

// Deletes each clef that repeats the one in effect. Types 1, 1, 2, 1 become 1, 2, 1: the second
// goes, but the last stays because the bass clef came between.
void CStaff::RemoveUselessClefs(COperationTransaction& transaction)
{
    // With linking off, calls to PropagateClefs or RelinkClefs during the deletions change
    // nothing; the chains are built once at the end.
    m_clefLinking = false;
    // The clef in effect before each clef: the previous clef of the staff in measure order.
    const CClefChunk* inEffect = nullptr;
    for (CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        // Walks a copy, since deleting a clef changes the measure's own list.
        const std::vector<CMeasureChunk*> chunks = measure->GetChunks();
        for (CMeasureChunk* chunk : chunks) {
            if (chunk->GetTag() != kClefTag)
                continue;
            auto* clef = static_cast<CClefChunk*>(chunk);
            // After a deletion inEffect still points to the earlier, kept clef, so a whole run of
            // equal clefs shrinks to its first. The staff's first clef has nothing to repeat and
            // stays.
            if (inEffect && inEffect->GetType() == clef->GetType())
                clef->DeleteWithUndo(transaction);
            else
                inEffect = clef;
        }
    }
    // Linking ends up on whatever its state was on entry.
    m_clefLinking = true;
    ClearClefLinks();
    PropagateClefs();
}

void CStaff::RemoveClefsWithUndo(COperationTransaction& transaction, bool flag)
{
    (void)flag;  // the measures delete every clef alike; the flag only names the caller's intent
    for (CMeasure* measure : m_measures) {
        if (measure)
            DeleteChunksWithUndo(*measure, transaction,
                                 [](const CMeasureChunk* chunk) { return chunk->GetTag() == kClefTag; });
    }
}

// Replaces all clefs of the staff with a single one in its first measure, of the type that the
// first visible measure starts with, or treble when there is none.
void CStaff::ResetClefWithUndo(COperationTransaction& transaction, bool flag)
{
    // Checked before anything is deleted, so a staff without a first measure keeps its clefs.
    CMeasure* first = GetMeasure(0);
    if (!first)
        return;
    const auto visible = std::find_if(m_measures.begin(), m_measures.end(),
                                      [](const CMeasure* measure) { return measure && measure->IsVisible(); });
    const CClefChunk* start = visible != m_measures.end() ? (*visible)->GetStartClef() : nullptr;
    // The type is copied out now because the next call deletes the clef it comes from.
    const std::uint8_t type = start ? start->GetType() : static_cast<std::uint8_t>(CClefChunk::kTreble);
    RemoveClefsWithUndo(transaction, flag);
    if (CClefChunk* clef = CClefChunk::InsertWithUndo(transaction, first, 0, transaction.NewObjectId()))
        clef->ChangeTypeWithUndo(transaction, type);
}

// ---- key signatures ----

void CStaff::DeleteKeySignaturesWithUndo(COperationTransaction& transaction)
{
    for (CMeasure* measure : m_measures) {
        // A measure can refer to a key signature that began earlier. Deleting only where one
        // starts keeps the same object from being deleted once for every measure it covers.
        if (measure && measure->KeySignatureStartsHere())
            measure->GetKeySignature()->DeleteWithUndo(transaction);
    }
}

// Deletes each key signature whose count and mode equal those of the last one kept. With one mode
// throughout, counts 2, 2, 3, 2 become 2, 3, 2.
void CStaff::RemoveUselessKeySignatures(COperationTransaction& transaction)
{
    const CKeySignatureChunk* kept = nullptr;
    std::uint8_t keptCount = 0;
    std::uint8_t keptMode = 0;
    for (CMeasure* measure : m_measures) {
        CKeySignatureChunk* key = measure && measure->KeySignatureStartsHere() ? measure->GetKeySignature() : nullptr;
        // Without the test against `kept`, a signature met a second time would match its own
        // values and be deleted.
        if (!key || key == kept)
            continue;
        if (kept && key->GetMode() == keptMode && key->GetCount() == keptCount) {
            key->DeleteWithUndo(transaction);
        } else {
            kept = key;
            keptCount = key->GetCount();
            keptMode = key->GetMode();
        }
    }
    // Relinking comes after the walk, once the surviving signatures are settled.
    LinkKeySignatures();
}

// Leaves one key signature, placed in the first measure, with the count and mode in effect at the
// first visible measure. Without one there, the count is 0 and the mode kNoKeyMode.
void CStaff::ResetKeySignatureWithUndo(COperationTransaction& transaction)
{
    CMeasure* first = GetMeasure(0);
    if (!first)
        return;
    const auto visible = std::find_if(m_measures.begin(), m_measures.end(),
                                      [](const CMeasure* measure) { return measure && measure->IsVisible(); });
    const CKeySignatureChunk* key = visible != m_measures.end() ? (*visible)->GetKeySignature() : nullptr;
    // Count and mode are copied before the deletion below removes the signature they belong to.
    const std::uint8_t count = key ? key->GetCount() : 0;
    const std::uint8_t mode = key ? key->GetMode() : kNoKeyMode;
    DeleteKeySignaturesWithUndo(transaction);
    // The new signature gets its values in a separate change. The last argument is the courtesy
    // value, which is set to 1 and not taken from the old signature.
    if (CKeySignatureChunk* made = CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), first))
        made->ChangeWithUndo(transaction, count, mode, 1);
}

// Acts only when the first measure is hidden. It then gathers the clef and key signature from the
// run of hidden measures after it into the first measure, provided the first has none of its own.
void CStaff::MoveLeadingSignaturesWithUndo(COperationTransaction& transaction)
{
    CMeasure* first = GetMeasure(0);
    if (!first || first->IsVisible())
        return;
    transaction.Begin(0);
    if (!first->GetStartClef()) {
        for (int i = 1; i < GetMeasureCount(); ++i) {
            CMeasure* measure = GetMeasure(i);
            // The search ends at the first visible or absent measure, so signatures from there on
            // stay where they are.
            if (!measure || measure->IsVisible())
                break;
            if (!measure->GetStartClef())
                continue;
            if (CClefChunk* clef = measure->FindClefAtStart())
                clef->ChangeMeasureWithUndo(transaction, first);
            // Only the first measure found with a start clef is considered, whether or not a clef
            // could be moved from it.
            break;
        }
    }
    if (!first->GetKeySignature()) {
        // Unlike the clef search, this loop does not stop at its first find: every key signature
        // that starts in the hidden run is handled in turn.
        for (int i = 1; i < GetMeasureCount(); ++i) {
            CMeasure* measure = GetMeasure(i);
            if (!measure || measure->IsVisible())
                break;
            if (!measure->KeySignatureStartsHere())
                continue;
            CKeySignatureChunk* old = measure->GetKeySignature();
            // The values are read before the insertion, which may already affect the old
            // signature.
            const std::uint8_t count = old->GetCount();
            const std::uint8_t mode = old->GetMode();
            const std::uint8_t courtesy = old->GetCourtesy();
            if (CKeySignatureChunk* made =
                    CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), first))
                made->ChangeWithUndo(transaction, count, mode, courtesy);
            // The old signature is deleted only if the measure still refers to it and it still
            // starts there, since the insertion may have replaced it.
            if (measure->GetKeySignature() == old && old->StartsIn(measure))
                old->DeleteWithUndo(transaction);
        }
    }
    // Links are rebuilt before the step closes, because both signatures may now start in a
    // different measure.
    RelinkClefs();
    LinkKeySignatures();
    transaction.End();
}

void CStaff::RepairKeySignaturesWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(0);
    MoveLeadingSignaturesWithUndo(transaction);
    // The relinking is added to the transaction as an operation, after the move, so it belongs to
    // the same step as the changes it follows.
    transaction.Add(std::make_unique<COpStaffRelinkKeys>(this));
    transaction.End();
}

// ---- content ----

void CStaff::MoveContentTo(CStaff& target)
{
    // The move takes no transaction and records no undo. The list is copied first, since changing
    // an object's staff may change m_spanning during the walk.
    std::vector<CLongChunkData*> spanning;
    for (const auto& data : m_spanning)
        spanning.push_back(data.get());
    for (CLongChunkData* data : spanning)
        data->SetStaff(&target);
    // Measures are paired by index; where either staff lacks one, the content stays behind.
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CMeasure* own = GetMeasure(i);
        CMeasure* into = target.GetMeasure(i);
        if (!own || !into)
            continue;
        const std::vector<CMeasureChunk*> chunks = own->GetChunks();
        for (CMeasureChunk* chunk : chunks) {
            // A chunk is added to the target only after its old measure has given it up, so it is
            // not listed in both.
            if (own->TakeChunk(chunk))
                into->AddChunk(chunk);
        }
    }
    target.RelinkClefs();
    target.LinkKeySignatures();
    RelinkClefs();
}

// Stops at the first event that has a chunk in this voice slot. A voice outside the slots gives
// false, not an error.
bool CStaff::HasVoice(int voice) const
{
    if (voice < 0 || voice >= CVerticalEventChunk::kVoiceSlots)
        return false;
    for (const CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (event && event->GetVoiceChunk(voice))
                return true;
        }
    }
    return false;
}

bool CStaff::IsPercussion() const
{
    // Only the clef at the start of the first measure counts; a percussion clef later in the staff
    // does not. Without a measure or start clef the answer is false.
    const CMeasure* first = GetMeasure(0);
    return first && first->GetStartClef() && first->GetStartClef()->IsPercussion();
}

void CStaff::DeleteVoice(COperationTransaction& transaction, CMeasure* from, CMeasure* to, int voice)
{
    // A null `from` means the first measure and a null `to` the last, both inclusive. On an empty
    // staff `last` becomes -1 and the method returns.
    const int first = from ? IndexOfMeasure(from) : 0;
    const int last = to ? IndexOfMeasure(to) : GetMeasureCount() - 1;
    if (first < 0 || last < 0)
        return;
    for (int i = first; i <= last; ++i) {
        CMeasure* measure = GetMeasure(i);
        if (!measure)
            continue;
        const std::vector<CMeasureChunk*> chunks = measure->GetChunks();
        for (CMeasureChunk* chunk : chunks) {
            // Deleting one voice may take other chunks out of the measure too, so each pointer in
            // the copy is looked up again before it is used.
            if (std::find(measure->GetChunks().begin(), measure->GetChunks().end(), chunk) == measure->GetChunks().end())
                continue;
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            if (!event)
                continue;
            if (voice >= 0 && voice < CVerticalEventChunk::kVoiceSlots) {
                // Only this voice's chunk is deleted through the event; the other voices of the
                // same event are not addressed here.
                if (CDurationChunk* member = event->GetVoiceChunk(voice))
                    member->DeleteWithUndo(transaction);
            }
        }
    }
}
