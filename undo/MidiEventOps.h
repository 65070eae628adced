#pragma once

#include <cstdint>
#include <memory>

#include "undo/MidiAtomOperation.h"

class CMidiMeasure;
class CMidiTrackEvent;

// Creates the event class for a status and, for meta events, a meta type; null for a status no class serves.
std::unique_ptr<CMidiTrackEvent> CreateMidiEvent(std::int32_t id, int status, int kind);
// The direct form of COpMidiEventIns, used by transactions that record no undo: creates the event at `time` and
// adds it to the measure; false when no class serves the status.
bool CreateMidiEventInMeasure(CMidiMeasure* measure, std::int32_t id, std::int32_t time, int status, int kind);

// Inserts a new event (its values are set by further operations of the same step).
class COpMidiEventIns : public CMidiAtomOperation {
public:
    COpMidiEventIns(CMidiMeasure* measure, std::int32_t id, std::int32_t time, int status, int kind);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiEventIns() = default;
    friend class COpMidiEventDel;
    std::int32_t m_time = 0;
    int m_status = 0;
    int m_kind = 0;
};

// Deletes an event; undo re-creates it with its id, offset, status and kind.
class COpMidiEventDel : public CMidiAtomOperation {
public:
    explicit COpMidiEventDel(CMidiTrackEvent* event);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

private:
    COpMidiEventDel() = default;
    friend class COpMidiEventIns;
    std::int32_t m_time = 0;
    int m_status = 0;
    int m_kind = 0;
};

// Moves an event to an absolute tick on its track; it remembers the measure and system where the event landed,
// so that its inverse finds the event there.
class COpMidiEventTimeChg : public CMidiAtomOperation {
public:
    COpMidiEventTimeChg(CMidiTrackEvent* event, std::int32_t time, bool atEnd);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

    std::uint32_t GetLandingMeasureId() const { return m_landingMeasure; }
    std::uint32_t GetLandingSystemId() const { return m_landingSystem; }

private:
    COpMidiEventTimeChg() = default;
    std::uint32_t m_landingMeasure = 0;
    std::uint32_t m_landingSystem = 0;
    std::uint32_t m_homeMeasure = 0;  // an inverse's: the measure the event was moved out of
    std::int32_t m_newTime = 0;
    std::int32_t m_oldTime = 0;
    std::uint8_t m_atEnd = 0;
};

class CMidiNote;

// Moves a note to an absolute tick with a new duration of its whole tie chain; like COpMidiEventTimeChg it
// remembers where the note landed, so that its inverse finds it there and moves it back with its old duration.
class COpMidiEventTimeDurationChg : public CMidiAtomOperation {
public:
    COpMidiEventTimeDurationChg(CMidiNote* note, std::int32_t time, std::int32_t duration);
    std::unique_ptr<COperation> CreateInverse() const override;
    bool Execute() override;

    std::uint32_t GetLandingMeasureId() const { return m_landingMeasure; }
    std::uint32_t GetLandingSystemId() const { return m_landingSystem; }

private:
    COpMidiEventTimeDurationChg() = default;
    std::uint32_t m_landingMeasure = 0;
    std::uint32_t m_landingSystem = 0;
    std::int32_t m_newTime = 0;
    std::int32_t m_oldTime = 0;
    std::int32_t m_newDuration = 0;
    std::int32_t m_oldDuration = 0;
};
