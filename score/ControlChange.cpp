/*
 * Ties a notation object to its MIDI events through a list here and a back pointer in each event.
 * Adding and removing change both sides; refreshing uses the stored value as an index into the
 * object's slots.
 */
#include "score/ControlChange.h"

#include <algorithm>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiTrackEvent.h"

IControlChange::~IControlChange()
{
    RemoveAllMidiEvents();
}

void IControlChange::AddMidiEvent(CMidiTrackEvent* event, int value)
{
    if (!event || GetMidiEventValue(event) >= 0)
        return;
    // The former source drops the event first, or it would later delete one that is now listed
    // here.
    if (IScoreEventSource* other = event->GetEventSource(); other && other != this)
        other->ForgetMidiEvent(event);
    m_events.push_back({event, value});
    event->SetEventSource(this);
}

void IControlChange::RemoveMidiEvent(CMidiTrackEvent* event)
{
    const auto at = std::find_if(m_events.begin(), m_events.end(), [event](const TListed& e) { return e.event == event; });
    if (at == m_events.end())
        return;
    // Entry and back pointer go before the event does, so its destruction has no source to call
    // back.
    m_events.erase(at);
    event->SetEventSource(nullptr);
    if (CMidiMeasure* measure = event->GetMeasure())
        measure->RemoveEvent(event, true);
    else
        delete event;  // an event in no measure has no other owner
}

void IControlChange::RemoveAllMidiEvents()
{
    while (!m_events.empty())
        RemoveMidiEvent(m_events.back().event);
}

void IControlChange::RefreshMidiEvents()
{
    for (const TListed& listed : m_events) {
        // The count may have shrunk since the event was added: with two left, index 2 is skipped.
        if (listed.value < 0 || listed.value >= GetEventCount())
            continue;
        // A controller's own value (SetValue of a controller event sets its controller number).
        if (auto* control = dynamic_cast<CMidiControlEvent*>(listed.event))
            control->SetControllerValue(GetEventValue(listed.value));
        else
            listed.event->SetValue(GetEventValue(listed.value));
    }
}

int IControlChange::GetMidiEventValue(const CMidiTrackEvent* event) const
{
    for (const TListed& listed : m_events) {
        if (listed.event == event)
            return listed.value;
    }
    return -1;
}

void IControlChange::ForgetMidiEvent(const CMidiTrackEvent* event)
{
    // Drops the entry only: the event lives on when AddMidiEvent moves it to another source.
    std::erase_if(m_events, [event](const TListed& e) { return e.event == event; });
}
