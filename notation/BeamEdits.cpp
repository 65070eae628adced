// Edits of beams with undo: creating, merging, splitting, deleting and re-homing a beam, and the beaming commands
// of a chord that join it with its neighbours in the voice.
#include <algorithm>

#include "notation/BeamChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "core/TypeTags.h"
#include "undo/BeamOperations.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"

CBeamChunkData* CreateBeamDataWithUndo(COperationTransaction& transaction, CStaff* staff)
{
    return dynamic_cast<CBeamChunkData*>(CreateLongChunkDataWithUndo(transaction, staff, MakeTag("bea-"), 0));
}

void CBeamChunkData::MergeWithUndo(COperationTransaction& transaction, CBeamChunkData* other)
{
    if (!other || other == this)
        return;
    while (CStemChunk* stem = other->GetFirstStem()) {
        other->DeassociateWithUndo(transaction, stem);
        if (other->GetFirstStem() == stem)
            return;  // the stem would not leave: stop rather than loop
        AssociateWithUndo(transaction, stem);
    }
    other->DeleteWithUndo(transaction);
}

void CBeamChunkData::SplitAfterStemWithUndo(COperationTransaction& transaction, CStemChunk* stem)
{
    const auto at = std::find(m_stems.begin(), m_stems.end(), stem);
    if (at == m_stems.end() || at + 1 == m_stems.end())
        return;
    const std::vector<CStemChunk*> moved(at + 1, m_stems.end());
    CBeamChunkData* beam = CreateBeamDataWithUndo(transaction, stem->GetMeasure() ? stem->GetMeasure()->GetStaff() : GetStaff());
    if (!beam)
        return;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        DeassociateWithUndo(transaction, *it);
        beam->AssociateWithUndo(transaction, *it);
    }
    beam->FitStems(transaction);
    FitStems(transaction);
}

void CBeamChunkData::SplitBeforeStemWithUndo(COperationTransaction& transaction, CStemChunk* stem)
{
    const auto at = std::find(m_stems.begin(), m_stems.end(), stem);
    if (at == m_stems.end() || at == m_stems.begin())
        return;
    const std::vector<CStemChunk*> moved(m_stems.begin(), at);
    CBeamChunkData* beam = CreateBeamDataWithUndo(transaction, stem->GetMeasure() ? stem->GetMeasure()->GetStaff() : GetStaff());
    if (!beam)
        return;
    for (CStemChunk* member : moved) {
        DeassociateWithUndo(transaction, member);
        beam->AssociateWithUndo(transaction, member);
    }
    beam->FitStems(transaction);
    FitStems(transaction);
}

void CBeamChunkData::SetStemsVoiceWithUndo(COperationTransaction& transaction, int voice)
{
    const std::vector<CStemChunk*> stems = m_stems;
    for (CStemChunk* stem : stems)
        stem->SetVoiceWithUndo(transaction, voice);
}

void CBeamChunkData::SetStemsPermanentVoiceWithUndo(COperationTransaction& transaction, int voice)
{
    const std::vector<CStemChunk*> stems = m_stems;
    for (CStemChunk* stem : stems)
        stem->SetPermanentVoiceWithUndo(transaction, voice);
}

void CBeamChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    SetStartPositionWithUndo(transaction, m_start);
    SetEndPositionWithUndo(transaction, m_end);
}

void CBeamChunkData::RecordStateAfterMarkers(COperationTransaction& transaction)
{
    const std::vector<CStemChunk*> stems = m_stems;
    for (CStemChunk* stem : stems)
        transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, stem));
}

void CBeamChunkData::MoveToStaffWithUndo(COperationTransaction& transaction)
{
    CStaff* home = nullptr;
    for (const CStemChunk* stem : m_stems) {
        CStaff* staff = stem->GetMeasure() ? stem->GetMeasure()->GetStaff() : nullptr;
        if (home && staff != home) {
            DeleteWithUndo(transaction);
            return;
        }
        home = staff;
    }
    if (home && home != GetStaff())
        transaction.Add(std::make_unique<COpLongChunkChangeStaff>(this, home));
}

namespace {
// A note's position word without its staff flags, in 1/256 steps.
std::int32_t StepWord(const CStemChunk& stem)
{
    return (stem.GetNote(0)->GetPosition() & ~0x2F0000) << 8;
}
}  // namespace

std::uint32_t CBeamChunkData::PasteCopy(CStaff* target, COperationTransaction& transaction, CPasteMap& map,
                                        const CPasteMeasureFinder&, std::int32_t)
{
    CBeamChunkData* beam = CreateBeamDataWithUndo(transaction, target);
    if (!beam)
        return 0;
    map[GetId()] = beam->GetId();
    for (const CStemChunk* stem : m_stems) {
        const auto found = map.find(stem->GetId());
        if (CStemChunk* copy = found == map.end() ? nullptr : CStemChunk::FindInStaff(target, found->second))
            beam->AssociateWithUndo(transaction, copy);
    }
    // The line moves with the first chord: by the distance between the first notes of the two first stems.
    const CStemChunk* first = GetFirstStem();
    const CStemChunk* copied = beam->GetFirstStem();
    if (first && copied && first->GetNoteCount() > 0 && copied->GetNoteCount() > 0) {
        const std::int32_t d = StepWord(*copied) - StepWord(*first);
        beam->SetStartPositionWithUndo(transaction, m_start + d);
        beam->SetEndPositionWithUndo(transaction, m_end + d);
    }
    return beam->GetId();
}

// ---- the beaming commands of a chord ----

namespace {
// The next (previous) stem or rest in the chord's voice slot inside its measure, when it is a beamed stem of the
// same grace state: its beam; else null.
CBeamChunkData* NeighbourBeam(const CStemChunk& stem, bool next)
{
    const CVerticalEventChunk* event = stem.GetOwnerEvent();
    const int slot = stem.GetVoice();
    if (!event || slot < 0)
        return nullptr;
    for (const CVerticalEventChunk* other = next ? event->GetNeighbour(true, false) : event->GetNeighbourEvent(true, false);
         other; other = next ? other->GetNeighbour(true, false) : other->GetNeighbourEvent(true, false)) {
        if (const CDurationChunk* chunk = other->GetVoiceChunk(slot)) {
            const auto* found = dynamic_cast<const CStemChunk*>(chunk);
            return found && found->GetBeam() && found->IsGrace() == stem.IsGrace() ? found->GetBeam() : nullptr;
        }
    }
    return nullptr;
}

CStaff* StaffOf(const CStemChunk& stem)
{
    return stem.GetMeasure() ? stem.GetMeasure()->GetStaff() : nullptr;
}
}  // namespace

void CStemChunk::JoinWithUndo(COperationTransaction& transaction, CBeamChunkData* beam)
{
    if (m_beam == beam)
        return;  // a member already: an association now would be undone as a removal
    // Leaving the old beam is recorded apart, so that undo gives the stem back to it.
    if (m_beam)
        m_beam->DeassociateWithUndo(transaction, this);
    beam->AssociateWithUndo(transaction, this);
}

void CStemChunk::JoinBeamWithNext(COperationTransaction& transaction)
{
    JoinBeamOnOneSide(transaction, true);
}

void CStemChunk::JoinBeamWithPrevious(COperationTransaction& transaction)
{
    JoinBeamOnOneSide(transaction, false);
}

void CStemChunk::JoinBeamOnOneSide(COperationTransaction& transaction, bool next)
{
    CBeamChunkData* beam = NeighbourBeam(*this, next);
    if (!beam)
        beam = CreateBeamDataWithUndo(transaction, StaffOf(*this));
    if (!beam)
        return;
    JoinWithUndo(transaction, beam);
    // This stem starts the beam when joined with the next, and ends it when joined with the previous.
    if (next)
        beam->SplitBeforeStemWithUndo(transaction, this);
    else
        beam->SplitAfterStemWithUndo(transaction, this);
    beam->FitStems(transaction);
}

void CStemChunk::JoinBeamWithNeighbours(COperationTransaction& transaction)
{
    CBeamChunkData* previous = NeighbourBeam(*this, false);
    CBeamChunkData* next = NeighbourBeam(*this, true);
    CBeamChunkData* beam = next ? next : previous;
    if (previous && next)
        next->MergeWithUndo(transaction, previous);
    if (!beam)
        beam = CreateBeamDataWithUndo(transaction, StaffOf(*this));
    if (!beam)
        return;
    JoinWithUndo(transaction, beam);
    beam->FitStems(transaction);
}
