// The commands of a staff on its selected stems and rests: beaming, unbeaming, flipping, splitting into voices
// and resetting voices. Each walks the stems and rests of the staff in time order.

#include <vector>

#include "notation/BeamChunkData.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "undo/LongChunkAttachOperations.h"
#include "undo/OperationTransaction.h"

namespace {
// Eighth notes and shorter carry beams.
constexpr std::int32_t kLongestBeamedCode = 4;

// The selected stems and rests of the staff in time order: measure by measure, event by event, slot by slot.
std::vector<CDurationChunk*> SelectedDurations(const CStaff& staff)
{
    std::vector<CDurationChunk*> selected;
    for (int i = 0; i < staff.GetMeasureCount(); ++i) {
        const CMeasure* measure = staff.GetMeasure(i);
        if (!measure)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            // Chunks of other types in the measure are passed over here.
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            if (!event)
                continue;
            // Slots are read in rising order, which settles the order of members that share an
            // event. An empty slot is null.
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                CDurationChunk* member = event->GetVoiceChunk(slot);
                if (member && member->IsSelected())
                    selected.push_back(member);
            }
        }
    }
    return selected;
}

std::vector<CStemChunk*> SelectedStems(const CStaff& staff)
{
    return staff.CollectSelectedStems();
}
}  // namespace

// Rests drop out at the cast, and the time order of the stems is kept.
std::vector<CStemChunk*> CStaff::CollectSelectedStems() const
{
    std::vector<CStemChunk*> stems;
    for (CDurationChunk* member : SelectedDurations(*this)) {
        if (auto* stem = dynamic_cast<CStemChunk*>(member))
            stems.push_back(stem);
    }
    return stems;
}

// The beam is made first, since each stem is attached to it, and it is fitted once after the last
// one has joined.
void CStaff::BeamSelectedStems(COperationTransaction& transaction, int voice, bool grace)
{
    CBeamChunkData* beam = CreateBeamDataWithUndo(transaction, this);
    if (!beam)
        return;
    for (CStemChunk* stem : SelectedStems(*this)) {
        // The comparison is strict: code 4 stays out and code 5 is the lowest that joins. Voice
        // and grace state must match as well.
        if (stem->GetDurationCode() > kLongestBeamedCode && stem->GetVoice() == voice && stem->IsGrace() == grace)
            beam->AssociateWithUndo(transaction, stem);
    }
    beam->FitStems(transaction);
}

// Detaches each selected stem that has a beam, whatever the result. True means that there was at
// least one stem and that all shared one beam: beams A, A give true, while A, B or A and an
// unbeamed stem give false.
bool CStaff::UnbeamSelectedStems(COperationTransaction& transaction)
{
    bool allBeamed = true;
    const CBeamChunkData* shared = nullptr;
    bool same = true;
    for (CStemChunk* stem : SelectedStems(*this)) {
        CBeamChunkData* beam = stem->GetBeam();
        if (!beam) {
            allBeamed = false;
            continue;
        }
        // Each beam is compared with the one before it, and same is not set back, so A, B, B still
        // ends as false.
        if (shared && beam != shared)
            same = false;
        shared = beam;
        transaction.Add(std::make_unique<COpLongChunkDeassociate>(beam, stem));
    }
    return allBeamed && same && shared;
}

// A beam counts as single when it holds fewer than two stems in total, selected or not.
void CStaff::RemoveSingleStemBeams(COperationTransaction& transaction)
{
    for (CStemChunk* stem : SelectedStems(*this)) {
        CBeamChunkData* beam = stem->GetBeam();
        if (beam && beam->GetStemCount() < 2)
            transaction.Add(std::make_unique<COpLongChunkDeassociate>(beam, stem));
    }
}

// The refresh runs once after all flips and starts from the staff's first measure. With no stem
// selected there is no refresh and the result is false.
bool CStaff::FlipSelectedStems(COperationTransaction& transaction)
{
    bool flipped = false;
    for (CStemChunk* stem : SelectedStems(*this)) {
        stem->FlipWithUndo(transaction, false);
        flipped = true;
    }
    if (flipped) {
        if (CMeasure* first = GetMeasure(0))
            first->RefreshVerticalEvents(transaction, false, false);
    }
    return flipped;
}

// The stems are gathered in full before the first split, so changes to the events do not disturb
// the walk.
void CStaff::SplitSelectedStems(COperationTransaction& transaction)
{
    for (CStemChunk* stem : SelectedStems(*this))
        stem->SplitVoicesWithUndo(transaction);
}

// Takes the selected durations and not just the stems, so rests are reset too.
void CStaff::ResetSelectedVoices(COperationTransaction& transaction)
{
    for (CDurationChunk* member : SelectedDurations(*this))
        member->SetPermanentVoiceWithUndo(transaction, -1);
}
