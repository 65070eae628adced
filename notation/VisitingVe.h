#pragma once

#include "notation/VeBaseChunk.h"

// The representative of a vertical event on the staff above or below, where some of its notes are drawn. It
// lives, unsaved, in the measure of the neighbouring staff at its host's position and keeps the clef and the
// accidental state of that staff for the host's notes. That measure owns it; the host is not owned, and each side
// clears the other's link when it goes.
class CVisitingVe : public CVeBaseChunk {
public:
    CVisitingVe(std::uint32_t id, CVeBaseChunk* host, std::int32_t staffPart);
    ~CVisitingVe() override;

    CVeBaseChunk* GetHost() const { return m_host; }
    void ForgetHost() { m_host = nullptr; }
    std::int32_t GetStaffPart() const { return m_staffPart; }

    // Writes nothing: a visiting event is rebuilt, never stored.
    bool SaveRecord(CEnfWriter&, int) const override { return true; }
    // Only leaves its measure.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    // Moves without undo and lets the measure sort its chunks and update its clef chain.
    void MoveWithUndo(COperationTransaction& transaction, std::int32_t position) override;
    CVisitingVe* GetVisitingEvent(std::int32_t, bool) override { return nullptr; }
    // The host's notes on this staff apply their accidentals to the state of this staff.
    void UpdateAccidentals(TAlterations& state) override;

private:
    CVeBaseChunk* m_host;  // not owned
    std::int32_t m_staffPart;
};
