#pragma once

#include <cstdint>
#include <vector>

#include "undo/MidiAtomOperation.h"

class CMidiSystem;
class CMidiTrackEvent;

// Moves given events of a MIDI system into another system of the same part: each event leaves its system's
// measure of its track for the other system's measure of that track, at a given offset. Systems and tracks are
// found by id and the measures through them, so the operation finds its way after the systems' measures were made
// anew (a score column deleted and brought back by undo gives its twin fresh unlinked measures). The inverse moves
// the same events back to their old offsets.
class COpMidiSystemEventsMove : public CMidiAtomOperation {
public:
    struct Entry {
        std::uint32_t track = 0;
        std::uint32_t event = 0;
        std::int32_t fromStart = 0;
        std::int32_t fromWritten = 0;
        std::int32_t toStart = 0;
        std::int32_t toWritten = 0;
    };

    // Every event must lie in a measure of `from`; each keeps the distance between its played and written start
    // and lands at its offset clamped into the target system (an event with a length ends up inside it).
    COpMidiSystemEventsMove(CMidiSystem* from, CMidiSystem* to, const std::vector<CMidiTrackEvent*>& events);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

    const std::vector<Entry>& GetEntries() const { return m_entries; }

private:
    COpMidiSystemEventsMove() = default;
    std::uint32_t m_to = 0;
    std::vector<Entry> m_entries;
};
