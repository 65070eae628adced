/*
 * Inserts, deletes and moves MIDI events in a way that can be undone. Insert and delete are each
 * other's inverse and carry the same id, time, status and kind, so an event that is deleted and
 * brought back is still found by operations recorded earlier. A move can put the event into
 * another measure, which makes the recorded path out of date; Execute therefore notes where the
 * event landed, and the inverse starts from there. For this reason the inverse of a move has to be
 * created after the move has run.
 */
#include "undo/MidiEventOps.h"

#include "midi/MidiEvent.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"

std::unique_ptr<CMidiTrackEvent> CreateMidiEvent(std::int32_t id, int status, int kind)
{
    return NewMidiEvent(id, status, kind);
}

bool CreateMidiEventInMeasure(CMidiMeasure* measure, std::int32_t id, std::int32_t time, int status, int kind)
{
    if (!measure)
        return false;
    std::unique_ptr<CMidiTrackEvent> event = CreateMidiEvent(id, status, kind);
    // No class serves the status, so the measure is left as it was.
    if (!event)
        return false;
    event->SetTimes(time, time);
    return measure->AddEvent(event.release());
}

// ---- Insert ----

COpMidiEventIns::COpMidiEventIns(CMidiMeasure* measure, std::int32_t id, std::int32_t time, int status, int kind)
    : m_time(time), m_status(status), m_kind(kind)
{
    SetPathFromMeasure(measure);
    SetPathId(CMidiPath::kEvent, static_cast<std::uint32_t>(id));
    // The look-up stops at the measure: the event's id is in the path, but the event does not
    // exist yet and looking for it would fail.
    SetDepth(kToMeasure);
}

std::unique_ptr<COperation> COpMidiEventIns::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiEventDel>(new COpMidiEventDel());
    CopyAddressTo(*inverse);
    // Set after CopyAddressTo, which copies the insert's depth: a delete has to find the event
    // itself.
    inverse->SetDepth(kToEvent);
    inverse->m_time = m_time;
    inverse->m_status = m_status;
    inverse->m_kind = m_kind;
    return inverse;
}

bool COpMidiEventIns::Execute()
{
    if (!Resolve())
        return false;
    auto* measure = Target<CMidiMeasure>(CMidiPath::kMeasure);
    const auto id = static_cast<std::int32_t>(GetPath().ids[CMidiPath::kEvent]);
    if (!measure || measure->FindEventById(id))
        return false;  // an event with this id is already there: ids stay unique
    return CreateMidiEventInMeasure(measure, id, m_time, m_status, m_kind);
}

// ---- Delete ----

COpMidiEventDel::COpMidiEventDel(CMidiTrackEvent* event)
    : m_time(event->GetStart()), m_status(event->GetStatusKind()), m_kind(event->GetSubKind())
{
    // The event's other values are not recorded here, so a step that wants them back on undo needs
    // operations of its own for them.
    SetPathFromMeasure(event->GetMeasure());
    SetPathId(CMidiPath::kEvent, static_cast<std::uint32_t>(event->GetId()));
    SetDepth(kToEvent);
}

std::unique_ptr<COperation> COpMidiEventDel::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiEventIns>(new COpMidiEventIns());
    CopyAddressTo(*inverse);
    // Back to the measure, since the event is gone when this insert runs.
    inverse->SetDepth(kToMeasure);
    inverse->m_time = m_time;
    inverse->m_status = m_status;
    inverse->m_kind = m_kind;
    return inverse;
}

bool COpMidiEventDel::Execute()
{
    if (!Resolve())
        return false;
    auto* measure = Target<CMidiMeasure>(CMidiPath::kMeasure);
    auto* event = Target<CMidiTrackEvent>(CMidiPath::kEvent);
    if (!measure || !event)
        return false;
    return event->Detach(measure, true);
}

// ---- Move ----

COpMidiEventTimeChg::COpMidiEventTimeChg(CMidiTrackEvent* event, std::int32_t time, bool atEnd)
    : m_newTime(time), m_oldTime(event->GetAbsoluteTime()), m_atEnd(atEnd ? 1 : 0)
{
    SetPathFromMeasure(event->GetMeasure());
    SetPathId(CMidiPath::kEvent, static_cast<std::uint32_t>(event->GetId()));
    SetDepth(kToEvent);
}

std::unique_ptr<COperation> COpMidiEventTimeChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiEventTimeChg>(new COpMidiEventTimeChg());
    CopyAddressTo(*inverse);
    // The track stays the same, but system and measure are replaced by the landing place. For a
    // move from measure 7 in system 3 to measure 9 in system 4, the inverse looks in 4 and 9 and
    // has 3 and 7 as its expected landing. Before Execute the landing ids are 0, and an event id
    // without a measure cannot be resolved.
    inverse->SetPathId(CMidiPath::kSystem, m_landingSystem);
    inverse->SetPathId(CMidiPath::kMeasure, m_landingMeasure);
    inverse->m_landingSystem = GetPath().ids[CMidiPath::kSystem];
    inverse->m_landingMeasure = GetPath().ids[CMidiPath::kMeasure];
    inverse->m_newTime = m_oldTime;
    inverse->m_oldTime = m_newTime;
    inverse->m_atEnd = m_atEnd;
    // An inverse made from this inverse gets a home in the same way, so a redo also returns the
    // event to the measure it was in before the undo.
    inverse->m_homeMeasure = GetPath().ids[CMidiPath::kMeasure];
    return inverse;
}

bool COpMidiEventTimeChg::Execute()
{
    if (!Resolve())
        return false;
    auto* track = Target<CMidiTrack>(CMidiPath::kTrack);
    auto* event = Target<CMidiTrackEvent>(CMidiPath::kEvent);
    if (!track || !event)
        return false;
    if (!track->MoveEventToTime(event, m_newTime, m_atEnd != 0))
        return false;
    // A tick on a barline belongs to two measures: going back, the event returns to the one it came from, where
    // the operations recorded before the move look for it.
    const auto homeId = static_cast<std::int32_t>(m_homeMeasure);
    // A first move has home id 0 and skips this, as do events with a duration and events already
    // in the right measure.
    if (homeId && !event->HasDuration() && event->GetMeasure()->GetId() != homeId) {
        CMidiMeasure* home = track->FindMeasureById(homeId);
        const CMidiSystem* system = home ? home->GetSystem() : nullptr;
        if (system && system->Contains(m_newTime, true)) {
            // False here, where deletion passes true: the event is used again below and has to
            // outlive the detaching.
            event->Detach(event->GetMeasure(), false);
            // Event times count from the start of the system: tick 1920 is offset 1920 in a system
            // that starts at 0, but offset 0 in one that starts at 1920.
            const std::int32_t offset = m_newTime - system->GetStart();
            event->SetTimes(offset, offset);
            home->AddEvent(event);
        }
    }
    // Read only after the possible return to the home measure, or the next inverse would look in
    // the wrong one.
    m_landingMeasure = static_cast<std::uint32_t>(event->GetMeasure()->GetId());
    m_landingSystem = event->GetSystem() ? static_cast<std::uint32_t>(event->GetSystem()->GetId()) : 0;
    return true;
}

// ---- time and duration ----

COpMidiEventTimeDurationChg::COpMidiEventTimeDurationChg(CMidiNote* note, std::int32_t time, std::int32_t duration)
    : m_newTime(time),
      m_oldTime(note->GetAbsoluteTime()),
      m_newDuration(duration),
      m_oldDuration(note->GetTiedChainDuration(0))
{
    SetPathFromMeasure(note->GetMeasure());
    SetPathId(CMidiPath::kEvent, static_cast<std::uint32_t>(note->GetId()));
    SetDepth(kToEvent);
}

// Like the inverse of a move, this needs the landing ids that Execute fills in. The old duration
// is that of the whole tie chain, because PlaceNote is given one duration for the note with all
// its pieces.
std::unique_ptr<COperation> COpMidiEventTimeDurationChg::CreateInverse() const
{
    auto inverse = std::unique_ptr<COpMidiEventTimeDurationChg>(new COpMidiEventTimeDurationChg());
    CopyAddressTo(*inverse);
    inverse->SetPathId(CMidiPath::kSystem, m_landingSystem);
    inverse->SetPathId(CMidiPath::kMeasure, m_landingMeasure);
    inverse->m_landingSystem = GetPath().ids[CMidiPath::kSystem];
    inverse->m_landingMeasure = GetPath().ids[CMidiPath::kMeasure];
    inverse->m_newTime = m_oldTime;
    inverse->m_oldTime = m_newTime;
    inverse->m_newDuration = m_oldDuration;
    inverse->m_oldDuration = m_newDuration;
    return inverse;
}

bool COpMidiEventTimeDurationChg::Execute()
{
    if (!Resolve())
        return false;
    auto* track = Target<CMidiTrack>(CMidiPath::kTrack);
    // An event of another class under this id gives null, and the test below then fails before
    // anything is moved.
    auto* note = dynamic_cast<CMidiNote*>(Target<CMidiTrackEvent>(CMidiPath::kEvent));
    if (!track || !note || !track->PlaceNote(note, m_newTime, m_newDuration))
        return false;
    // Asked of the note again, since placing it may have changed its measure and system.
    m_landingMeasure = static_cast<std::uint32_t>(note->GetMeasure()->GetId());
    m_landingSystem = note->GetSystem() ? static_cast<std::uint32_t>(note->GetSystem()->GetId()) : 0;
    return true;
}
