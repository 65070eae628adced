/*
 * Keeps a visiting event in step with its measure and its host. Removing or moving it works on the
 * measure directly and records nothing in the transaction, while the accidental pass borrows the
 * host's stems.
 */
#include "notation/VisitingVe.h"

#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "core/TypeTags.h"

CVisitingVe::CVisitingVe(std::uint32_t id, CVeBaseChunk* host, std::int32_t staffPart)
    : CVeBaseChunk(MakeTag("~vis"), id), m_host(host), m_staffPart(staffPart)
{
}

CVisitingVe::~CVisitingVe()
{
    // The host may already be freed here, so m_host must not be followed.
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    if (m_host)
        m_host->ForgetVisitingEvent(this);
}

bool CVisitingVe::DeleteWithUndo(COperationTransaction&)
{
    if (CMeasure* measure = GetMeasure())
        DetachFromMeasure(measure, true, nullptr);
    return true;
}

void CVisitingVe::MoveWithUndo(COperationTransaction&, std::int32_t position)
{
    SetPosition(position);
    if (CMeasure* measure = GetMeasure()) {
        // Sorting comes after the new position is set and before the clef chain is updated, which
        // then sees the chunks in their new order.
        measure->SortChunks();
        measure->UpdateClefChain();
    }
}

void CVisitingVe::UpdateAccidentals(TAlterations& state)
{
    // The stems change state in place, so the incoming state is copied first; without a vertical
    // event as host both states stored below are equal.
    const TAlterations before = state;
    if (auto* host = dynamic_cast<CVerticalEventChunk*>(m_host)) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            if (auto* stem = dynamic_cast<CStemChunk*>(host->GetVoiceChunk(slot)))
                stem->ApplyAccidentals(state, m_staffPart);
        }
    }
    SetAccidentals(before, state);
}
