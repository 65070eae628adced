/*
 * Links an event to the clef that governs it and keeps the accidental state on both sides of it.
 * Event and clef know each other, so SetClef updates both ends, while ForgetClef clears only the
 * event's. Questions about a neighbouring staff go to the visiting event there, and fall back to
 * this event's own values.
 */
#include "notation/VeBaseChunk.h"

#include "notation/ClefChunk.h"
#include "notation/VisitingVe.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"

CVeBaseChunk::CVeBaseChunk(std::uint32_t tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

CVeBaseChunk::~CVeBaseChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    if (m_clef)
        m_clef->RemoveEvent(this);
}

const CClefChunk* CVeBaseChunk::GetClef() const
{
    if (m_clef)
        return m_clef;
    if (const CMeasure* measure = GetMeasure(); measure && measure->GetStartClef())
        return measure->GetStartClef();
    static const CClefChunk kDefaultClef(0, CClefChunk::kTreble);
    return &kDefaultClef;
}

void CVeBaseChunk::SetClef(CClefChunk* clef)
{
    if (m_clef == clef)
        return;
    // Leaving the old list first keeps the event in at most one clef's list through this link.
    if (m_clef)
        m_clef->RemoveEvent(this);
    m_clef = clef;
    if (clef)
        clef->AddEvent(this);
}

void CVeBaseChunk::ForgetClef(const CClefChunk* clef)
{
    if (m_clef == clef)
        m_clef = nullptr;
}

void CVeBaseChunk::UpdateAccidentals(TAlterations& state)
{
    // Without accidentals of its own, the event passes the state on unchanged.
    m_accidentals.Set(state, state);
}

void CVeBaseChunk::SetAccidentalsBefore(const TAlterations& state)
{
    const TAlterations after = m_accidentals.After();  // a copy: the pair held now may be released
    m_accidentals.Set(state, after);
}

CVisitingVe* CVeBaseChunk::GetVisitingEvent(std::int32_t, bool)
{
    return nullptr;
}

const CClefChunk* CVeBaseChunk::GetClefForPart(std::int32_t part)
{
    if (part == kStaffPartAbove || part == kStaffPartBelow) {
        // Passing true means that a mere question can create the visiting event.
        if (CVisitingVe* visiting = GetVisitingEvent(part, true))
            return visiting->GetClef();
    }
    return GetClef();
}

const TAlterations& CVeBaseChunk::GetAccidentalsForPart(std::int32_t part)
{
    if (part == kStaffPartAbove || part == kStaffPartBelow) {
        if (CVisitingVe* visiting = GetVisitingEvent(part, true))
            return visiting->GetAccidentalsAfter();
    }
    return m_accidentals.After();
}
