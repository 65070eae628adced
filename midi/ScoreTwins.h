#pragma once

#include <cstdint>

class CMidiTrackEvent;

// What the MIDI model asks of the score objects it is twinned with. The score tree implements these on its
// classes; the MIDI side finds them through the twin link (dynamic_cast of the partner), so a MIDI-only model
// needs no score at all.

// A measure column of the score (the twin of a MIDI system).
class IScoreColumnTwin {
public:
    virtual ~IScoreColumnTwin() = default;
    // The longest written length among the column's measures, in score time units (a quarter is 43008).
    virtual std::int64_t GetWrittenLength() const = 0;
};

// A part of the score (the twin of a MIDI part).
class IScorePartTwin {
public:
    virtual ~IScorePartTwin() = default;
    virtual bool HasSystemManager() const = 0;
    // The staves that have MIDI tracks (ossia staves have none).
    virtual int GetNonOssiaStaffCount() const = 0;
};

// A score object that drives several MIDI events of its own (a dynamics mark sends one volume controller per
// voice, a pedal mark several sustain controllers). Each event points to its source, and tells it when the event
// is destroyed, so that the source's list never keeps an event that is gone.
class IScoreEventSource {
public:
    virtual ~IScoreEventSource() = default;
    // The event is going away: the source takes it off its list (without deleting it).
    virtual void ForgetMidiEvent(const CMidiTrackEvent* event) = 0;
};
