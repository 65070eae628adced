/*
 * Turns a set of live events into ids and start times when the operation is built, so that later
 * runs hold no pointers to them. Both the old and the new times are settled in the constructor;
 * Execute only looks the objects up and applies what was stored. CreateInverse touches no live
 * object either: it exchanges the two system ids and the two pairs of times.
 */
#include "undo/MidiSystemEventsMove.h"

#include <algorithm>

#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"

COpMidiSystemEventsMove::COpMidiSystemEventsMove(CMidiSystem* from, CMidiSystem* to,
                                                 const std::vector<CMidiTrackEvent*>& events)
    : m_to(to ? static_cast<std::uint32_t>(to->GetId()) : 0)
{
    SetPathFromSystem(from, true);
    SetDepth(kToSystem);
    const std::int32_t length = to ? to->GetLengthTicks() : 0;
    for (const CMidiTrackEvent* event : events) {
        const CMidiTrack* track = event ? event->GetTrack() : nullptr;
        if (!track)
            continue;
        Entry entry;
        entry.track = static_cast<std::uint32_t>(track->GetId());
        entry.event = static_cast<std::uint32_t>(event->GetId());
        entry.fromStart = event->GetStart();
        entry.fromWritten = event->GetWrittenStart();
        // An event with a length starts before the end; any other may stand on it.
        const std::int32_t last = event->HasDuration() ? std::max(length - 1, 0) : length;
        // The upper bound is never negative, as std::clamp needs its low bound not to exceed its
        // high one.
        entry.toStart = std::clamp(entry.fromStart, 0, last);
        // With a length of 480, an event without duration played at 500 and written at 490 lands
        // at 480 and 470; one with a duration lands at 479 and 469.
        entry.toWritten = entry.toStart + (entry.fromWritten - entry.fromStart);
        m_entries.push_back(entry);
    }
}

std::unique_ptr<COperation> COpMidiSystemEventsMove::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiSystemEventsMove>(new COpMidiSystemEventsMove());
    CopyAddressTo(*inverse);
    // The destination becomes the system that the inverse's path leads to, and the old source its
    // destination.
    inverse->SetPathId(CMidiPath::kSystem, m_to);
    inverse->m_to = GetPath().ids[CMidiPath::kSystem];
    for (Entry entry : m_entries) {
        std::swap(entry.fromStart, entry.toStart);
        std::swap(entry.fromWritten, entry.toWritten);
        inverse->m_entries.push_back(entry);
    }
    return inverse;
}

bool COpMidiSystemEventsMove::Execute()
{
    if (!Resolve())
        return false;
    auto* part = Target<CMidiPart>(CMidiPath::kPart);
    auto* from = Target<CMidiSystem>(CMidiPath::kSystem);
    CMidiSystem* to = part ? part->FindSystemById(static_cast<std::int32_t>(m_to)) : nullptr;
    // A missing part leaves `to` null, so this check also covers the use of `part` in the loop.
    if (!from || !to || to == from)
        return false;
    bool all = true;
    for (const Entry& entry : m_entries) {
        CMidiTrack* track = part->FindTrackById(static_cast<std::int32_t>(entry.track));
        CMidiMeasure* home = from->GetMeasureOfTrack(track);
        CMidiMeasure* target = to->GetMeasureOfTrack(track);
        CMidiTrackEvent* event = home ? home->FindEventById(static_cast<std::int32_t>(entry.event)) : nullptr;
        // The target measure is tested before Detach, so an event is not taken out of its measure
        // when there is none to receive it.
        if (!target || !event || !event->Detach(home, false)) {
            all = false;
            continue;
        }
        event->SetTimes(entry.toStart, entry.toWritten);
        target->AddEvent(event);
    }
    return all;
}
