#pragma once

#include <cstdint>

#include "notation/Alterations.h"
#include "score/Chunk.h"

class CClefChunk;
class CVisitingVe;

// Staff part codes: the staff on which notes of an event are drawn.
enum EStaffPart : std::int32_t { kStaffPartBelow = 0x10000, kStaffPartOwn = 0x80000, kStaffPartAbove = 0x200000 };

// The common base of the two kinds of vertical event (the real event and its representative on a neighbouring
// staff): the clef that governs its notes and the accidental state before and after it. The measure owns it
// through its chunk list; the governing clef is not owned, and the event leaves the clef's event list when it goes.
class CVeBaseChunk : public CMeasureChunk {
public:
    CVeBaseChunk(std::uint32_t tag, std::uint32_t id);
    ~CVeBaseChunk() override;

    CVeBaseChunk* AsVeBase() override { return this; }

    // The governing clef when set, else the measure's start clef, else a treble clef shared by the program.
    const CClefChunk* GetClef() const;
    CClefChunk* GetGoverningClef() const { return m_clef; }
    // Leaves the old clef's event list, stores the clef and joins its list.
    void SetClef(CClefChunk* clef);
    // Clears the governing clef when it is `clef`, without telling it (the clef is going away).
    void ForgetClef(const CClefChunk* clef);

    const TAlterations& GetAccidentalsBefore() const { return m_accidentals.Before(); }
    const TAlterations& GetAccidentalsAfter() const { return m_accidentals.After(); }
    // Takes the incoming state as the state before the event, applies the event's own accidentals to it in place
    // and keeps the result as the state after; the measure threads one state through its events.
    virtual void UpdateAccidentals(TAlterations& state);
    // Takes `state` as the state before the event and keeps the state after as it was.
    void SetAccidentalsBefore(const TAlterations& state);
    virtual void DrawLedgerLines(CScorePainter&, int) {}

    // The representative on the staff above or below (staff part code); null for the own staff. With `create` a
    // missing one is made in the measure of the neighbouring staff in the same column, when there is one.
    virtual CVisitingVe* GetVisitingEvent(std::int32_t part, bool create);
    // Clears the link to a visiting event that is going away.
    virtual void ForgetVisitingEvent(const CVisitingVe*) {}
    // The clef and the accidental state on a staff part: the visiting event's for the staves above and below.
    const CClefChunk* GetClefForPart(std::int32_t part);
    const TAlterations& GetAccidentalsForPart(std::int32_t part);

protected:
    void SetAccidentals(const TAlterations& before, const TAlterations& after) { m_accidentals.Set(before, after); }

private:
    CClefChunk* m_clef = nullptr;  // not owned
    CSharedAccidentalStates m_accidentals;
};
