#pragma once

#include <cstdint>
#include <vector>

#include "midi/ScoreTwins.h"

class CMidiSystem;
class CMidiTrackEvent;
class COperationTransaction;

// The second base of the notation objects that drive a MIDI controller (dynamics marks set the channel volume,
// pedal marks and pedal steps the sustain pedal, controller events in measures any controller). The slots say
// which events the object wants: how many, in which voice, for which controller, with which value, at which time;
// the MIDI rendering of the score reads them and makes the events, which the object then keeps in its list.
//
// The MIDI measures own the events; the list only points to them, each with the value it was added with. An
// event that is destroyed elsewhere takes itself off the list; when the object goes away it deletes the events
// still listed. A class that derives from this calls RemoveAllMidiEvents in its own destructor, while it is whole.
class IControlChange : public IScoreEventSource {
public:
    IControlChange() = default;
    IControlChange(const IControlChange&) = delete;
    IControlChange& operator=(const IControlChange&) = delete;
    ~IControlChange() override;

    // The number of controller events the object sends.
    virtual int GetEventCount() const = 0;
    // The voice (0..3) whose channel event `index` goes to.
    virtual int GetEventVoice(int index) const = 0;
    virtual int GetController() const = 0;
    // The value of event `index`, on the 14-bit scale of a coarse controller where the controller has one.
    virtual int GetEventValue(int index) const = 0;
    // Sets the object's value from an edited controller value, with undo; objects without a value do nothing.
    virtual void SetValueWithUndo(COperationTransaction& transaction, int value) = 0;
    // The musical time of event `index`.
    virtual std::int32_t GetEventTime(int index) const = 0;
    // Moves the object to the time of a moved event in a MIDI system, with undo.
    virtual void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) = 0;

    // Lists the event with `value` and makes this object its source; an event already listed is left as it is.
    void AddMidiEvent(CMidiTrackEvent* event, int value);
    // Takes the event off the list and deletes it (out of its MIDI measure when it is in one); an event that is
    // not listed is left alone.
    void RemoveMidiEvent(CMidiTrackEvent* event);
    // Deletes every listed event.
    void RemoveAllMidiEvents();
    // Gives every listed event the value the slots now answer for the index it was added with (the events of a
    // controller with a fine part keep 14 bits).
    void RefreshMidiEvents();

    int GetMidiEventCount() const { return static_cast<int>(m_events.size()); }
    CMidiTrackEvent* GetMidiEvent(int index) const { return m_events[static_cast<std::size_t>(index)].event; }
    // The value the event was added with; -1 for an event that is not listed.
    int GetMidiEventValue(const CMidiTrackEvent* event) const;

    void ForgetMidiEvent(const CMidiTrackEvent* event) override;

private:
    struct TListed {
        CMidiTrackEvent* event;  // not owned: its MIDI measure owns it
        int value;
    };
    std::vector<TListed> m_events;
};
