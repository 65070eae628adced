#include "midi/MidiMeasure.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiNoteGroup.h"
#include "midi/MidiOrder.h"
#include "midi/MidiPart.h"
#include "midi/MidiPlayerLink.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "midi/StyleSwing.h"
#include "undo/MidiEventOps.h"
#include "undo/MidiStructureOps.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kRemoveMidiMeasure = 44177;

// Asks for the cache lines of an event (with the arena header in front of it) ahead of its use.
void PrefetchEvent(const CMidiTrackEvent* event)
{
    const char* bytes = reinterpret_cast<const char*>(event);
    for (int offset = -16; offset < 256; offset += 64)
        __builtin_prefetch(bytes + offset);
}

}  // namespace

CMidiMeasure::CMidiMeasure(std::int32_t id) : CMidiRangeSelectionObject(id) {}

void* CMidiMeasure::operator new(std::size_t size)
{
    return CObjectArena::Allocate(size);
}

void CMidiMeasure::operator delete(void* memory, std::size_t size) noexcept
{
    CObjectArena::Free(memory, size);
}

CMidiMeasure::~CMidiMeasure()
{
    if (m_track && m_track->GetPart())
        m_track->GetPart()->GetUpdateQueue().Remove(this);
    RemoveAllNoteGroups();
    if (CMidi* midi = m_track ? m_track->GetMidi() : nullptr; midi && midi->IsClosing()) {
        // The whole model goes: nothing is left to tell of each removal (player, instrument counts, neighbours
        // in other measures).
        FreeEventsWithModel();
        return;
    }
    // Events leave one by one: a deleted note takes its end marker along and a piece whose neighbour goes may
    // gain one, so the list is taken from the back (each in constant time) until it is empty.
    while (!m_events.empty()) {
        CMidiTrackEvent* event = m_events.back();
        if (!event->Detach(this, true)) {
            m_events.pop_back();
            delete event;
        }
    }
}

CMidiObject* CMidiMeasure::GetChild(int index) const
{
    return m_events[static_cast<std::size_t>(index)];
}

void CMidiMeasure::MarkRange(std::int32_t start, std::int32_t end, std::uint32_t channelMask)
{
    if (start >= GetLengthTicks()) {
        // Nothing of the measure lies there. Marking everything instead (an unbounded range) would make a
        // following cut delete the whole measure.
        SetRange(-1, -1);
        return;
    }
    SetRange(start, end);
    Mark();
    for (CMidiTrackEvent* event : m_events) {
        if (start >= 0 && event->GetStart() < start)
            continue;
        if (end >= 0 && event->GetStart() > end)
            break;
        const int channel = event->GetChannelNumber();
        if (channel >= 0 && !(channelMask & (1u << (channel & 15))))
            continue;
        event->Mark();
    }
}

void CMidiMeasure::SetTrackAndSystem(CMidiTrack* track, CMidiSystem* system)
{
    m_track = track;
    m_system = system;
}

CMidiMeasure* CMidiMeasure::GetPrevious() const
{
    return m_track ? m_track->GetPreviousMeasure(this) : nullptr;
}

CMidiMeasure* CMidiMeasure::GetNext() const
{
    return m_track ? m_track->GetNextMeasure(this) : nullptr;
}

std::int32_t CMidiMeasure::GetLengthTicks() const
{
    return m_system ? m_system->GetLengthTicks() : 0;
}

std::int32_t CMidiMeasure::GetTicksPerBeat() const
{
    return m_system ? m_system->GetTicksPerBeat() : 0;
}

std::int32_t CMidiMeasure::ScoreUnitsToTicks(std::int64_t units) const
{
    return m_system ? m_system->ScoreUnitsToTicks(units) : 0;
}

void CMidiMeasure::GetTimeSignature(int& numerator, int& denominator, int& clocks, int& thirtySeconds) const
{
    numerator = m_system ? m_system->GetNumerator() : 4;
    denominator = m_system ? m_system->GetDenominator() : 4;
    clocks = m_system ? m_system->GetClocksPerClick() : 120;
    thirtySeconds = m_system ? m_system->GetThirtySecondsPerQuarter() : 8;
}

int CMidiMeasure::IndexOfEvent(const CMidiTrackEvent* event) const
{
    const auto found = std::find(m_events.begin(), m_events.end(), event);
    return found == m_events.end() ? -1 : static_cast<int>(found - m_events.begin());
}

CMidiTrackEvent* CMidiMeasure::GetNextEvent(const CMidiTrackEvent* after) const
{
    if (!after)
        return m_events.empty() ? nullptr : m_events.front();
    const int index = IndexOfEvent(after);
    if (index < 0 || index + 1 >= GetEventCount())
        return nullptr;
    return m_events[static_cast<std::size_t>(index + 1)];
}

CMidiTrackEvent* CMidiMeasure::GetPreviousEvent(const CMidiTrackEvent* before) const
{
    if (!before)
        return m_events.empty() ? nullptr : m_events.back();
    const int index = IndexOfEvent(before);
    if (index <= 0)
        return nullptr;
    return m_events[static_cast<std::size_t>(index - 1)];
}

namespace {

bool Matches(const CMidiTrackEvent* event, int status, int key)
{
    return event->GetStatusKind() == status && event->GetSubKind() == key;
}


}  // namespace

bool CMidiMeasure::CannotHold(int status, int key) const
{
    return status == CMidiTrackEvent::kMeta &&
           (m_metaEvents == 0 || (key == CMidiTrackEvent::kMetaKeySignature && m_keyEvents == 0));
}

CMidiTrackEvent* CMidiMeasure::FindEvent(const CMidiTrackEvent* after, int status, int key) const
{
    if (CannotHold(status, key))
        return nullptr;
    int from = 0;
    if (after) {
        from = IndexOfEvent(after);
        if (from < 0)
            return nullptr;
        ++from;
    }
    for (std::size_t i = static_cast<std::size_t>(from); i < m_events.size(); ++i) {
        if (Matches(m_events[i], status, key))
            return m_events[i];
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindEventBackward(const CMidiTrackEvent* before, int status, int key) const
{
    if (CannotHold(status, key))
        return nullptr;
    int from = GetEventCount() - 1;
    if (before) {
        from = IndexOfEvent(before);
        if (from < 0)
            return nullptr;
        --from;
    }
    for (int i = from; i >= 0; --i) {
        if (Matches(m_events[static_cast<std::size_t>(i)], status, key))
            return m_events[static_cast<std::size_t>(i)];
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindControlEvent(std::int32_t time, int status, int key) const
{
    if (CannotHold(status, key))
        return nullptr;
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetStart() >= time && Matches(event, status, key))
            return event;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindLastControlEventBefore(std::int32_t time, int status, int key) const
{
    if (CannotHold(status, key))
        return nullptr;
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        if ((*it)->GetStart() < time && Matches(*it, status, key))
            return *it;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindFirstEventFrom(std::int32_t time, int kind) const
{
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetStartOf(kind) >= time)
            return event;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindLastEventBefore(std::int32_t time, int kind) const
{
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        if ((*it)->GetStartOf(kind) < time)
            return *it;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindEventById(std::int32_t id) const
{
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetId() == id)
            return event;
    }
    return nullptr;
}

CMidiTrackEvent* CMidiMeasure::FindNoteAt(std::int32_t start, int key) const
{
    for (CMidiTrackEvent* event : m_events) {
        if (event->GetStatusKind() == CMidiTrackEvent::kNoteOn && event->GetStart() == start && event->GetKey() == key)
            return event;
    }
    return nullptr;
}

void CMidiMeasure::UpdateKeyRange()
{
    m_lowestKey = m_highestKey = -1;
    bool first = true;
    for (const CMidiTrackEvent* event : m_events) {
        if (event->GetStatusKind() != CMidiTrackEvent::kNoteOn)
            continue;
        const int key = event->GetKey();
        if (first) {
            m_lowestKey = m_highestKey = key;
            first = false;
            continue;
        }
        if (event->HasDuration() && static_cast<const CMidiDurationEvent*>(event)->GetLength() <= 0)
            break;
        m_lowestKey = std::min(m_lowestKey, key);
        m_highestKey = std::max(m_highestKey, key);
    }
}

void CMidiMeasure::AccumulateNoteKeys(std::int64_t& sum, int& count) const
{
    for (const CMidiTrackEvent* event : m_events) {
        if (event->GetStatusKind() == CMidiTrackEvent::kNoteOn) {
            sum += event->GetKey();
            ++count;
        }
    }
}

void CMidiMeasure::RefreshVoiceUsage()
{
    std::fill(std::begin(m_voiceUsage), std::end(m_voiceUsage), 0);
    for (const CMidiTrackEvent* event : m_events) {
        const int voice = event->GetVoice();
        if (event->GetStatusKind() == CMidiTrackEvent::kNoteOn && voice >= 0 && voice < 16)
            m_voiceUsage[voice] = 1;
    }
}

bool CMidiMeasure::AddEvent(CMidiTrackEvent* event)
{
    if (!event)
        return false;
    if (event->GetMeasure() != this) {
        // An event is listed only by the measure it names, so the one arriving here is not listed yet: the call
        // back need not search the list for it.
        CMidiTrackEvent* const outer = m_arriving;
        m_arriving = event;
        const bool attached = event->AttachToMeasure(this);  // records this measure as the owner and calls back
        m_arriving = outer;
        return attached;
    }
    const bool arriving = event == m_arriving;
    if (arriving)
        m_arriving = nullptr;  // listed from here on
    if (!arriving && IndexOfEvent(event) >= 0) {
        SortEvents();
        return true;
    }
    if (ListEvent(event, event == m_anchored ? m_anchor : nullptr))
        m_placedBehindAnchor = true;
    return true;
}

bool CMidiMeasure::AddNewEvent(CMidiTrackEvent* event, const CMidiTrackEvent* anchor)
{
    if (!event || event->GetMeasure() || event->HasGroups())
        return AddEventBehind(event, anchor);
    // What AttachToMeasure does for such an event, without the call back through AddEvent.
    event->SetMeasureField(this);
    return ListEvent(event, anchor);
}

bool CMidiMeasure::ListEvent(CMidiTrackEvent* event, const CMidiTrackEvent* anchor)
{
    if (m_events.capacity() == 0 && m_track && m_system) {
        // A track's measures mostly hold alike numbers of events: the first event of a measure makes room for
        // as many as the measure before holds and a quarter more, so that the list does not grow step by step up
        // to that, nor once more for a measure holding a few more (a file being read fills the measures of a
        // track one after the other, each complete when the next gets its first event). Only where the measure
        // stands at its system's index (no search for it).
        const int index = m_system->GetIndex();
        if (index > 0 && m_track->GetMeasureByIndex(index) == this) {
            const int before = m_track->GetMeasureByIndex(index - 1)->GetEventCount();
            if (before > 0)
                ReserveEvents(before + before / 4 + 1);
        }
    }
    bool placed = false;
    const auto anchorAt = anchor ? std::find(m_events.rbegin(), m_events.rend(), anchor) : m_events.rend();
    if (anchorAt != m_events.rend()) {
        // Behind the anchor and the events after it that come before the event (InsertEventSorted's place).
        auto at = anchorAt.base();
        while (at != m_events.end() && EventBefore(*at, event))
            ++at;
        if (at == m_events.end())
            m_events.push_back(event);  // behind the last (a note's end marker as a file is read)
        else
            m_events.insert(at, event);
        placed = true;
    } else if (m_events.empty() || !EventBefore(event, m_events.back())) {
        // The list is in order: the event goes behind every event it does not come before, where a stable sort
        // of the list with the event appended would put it, found by binary search (at the end, in file order,
        // at once).
        m_events.push_back(event);
    } else {
        m_events.insert(std::upper_bound(m_events.begin(), m_events.end(), event, EventBefore), event);
    }
    ++m_revision;
    CountEvent(event, true);
    if (event->GetStatusKind() == CMidiTrackEvent::kMeta && m_track) {
        if (auto* end = dynamic_cast<CMidiMetaEOT*>(event))
            m_track->AdoptEndOfTrack(end);
    }
    return placed;
}

bool CMidiMeasure::AddEventBehind(CMidiTrackEvent* event, const CMidiTrackEvent* anchor)
{
    if (!event || event->GetMeasure() || !anchor) {
        AddEvent(event);
        return false;
    }
    m_anchored = event;
    m_anchor = anchor;
    m_placedBehindAnchor = false;
    AddEvent(event);
    m_anchored = nullptr;
    m_anchor = nullptr;
    const bool placed = m_placedBehindAnchor;
    m_placedBehindAnchor = false;
    return placed;
}

bool CMidiMeasure::RemoveEvent(CMidiTrackEvent* event, bool del)
{
    if (!event)
        return false;
    if (event->GetMeasure() == this)
        return event->Detach(this, del);  // clears the owner and calls back
    // The last event (a measure emptied from the back) is found at once.
    const auto found = !m_events.empty() && m_events.back() == event
                           ? m_events.end() - 1
                           : std::find(m_events.begin(), m_events.end(), event);
    if (found == m_events.end())
        return true;
    if (CMidi* midi = m_track ? m_track->GetMidi() : nullptr; midi && midi->GetPlayer())
        midi->GetPlayer()->OnEventRemoved(event);
    m_events.erase(found);
    ++m_revision;
    CountEvent(event, false);
    if (del)
        delete event;
    return true;
}

void CMidiMeasure::InsertEventSorted(CMidiTrackEvent* event, CMidiTrackEvent* anchor)
{
    const auto found = std::find(m_events.begin(), m_events.end(), event);
    if (found == m_events.end())
        return;  // only events of this list are re-placed
    ++m_revision;
    m_events.erase(found);
    const int anchorIndex = anchor ? IndexOfEvent(anchor) : -1;
    if ((anchor && anchorIndex < 0) || m_events.empty()) {
        m_events.push_back(event);
    } else {
        auto at = m_events.begin() + (anchorIndex + 1);
        while (at != m_events.end() && EventBefore(*at, event))
            ++at;
        m_events.insert(at, event);
    }
    // A note's end marker follows its note.
    if (event->HasDuration()) {
        auto* end = static_cast<CMidiDurationEvent*>(event)->GetEndEvent();
        if (end && end->GetMeasure() == this)
            InsertEventSorted(end, event);
    }
}

void CMidiMeasure::ReplaceEventInOrder(CMidiTrackEvent* event)
{
    const auto found = std::find(m_events.begin(), m_events.end(), event);
    if (found == m_events.end())
        return;
    const bool afterPrevious = found == m_events.begin() || !EventBefore(event, *(found - 1));
    const bool beforeNext = found + 1 == m_events.end() || !EventBefore(*(found + 1), event);
    if (afterPrevious && beforeNext)
        return;
    ++m_revision;
    m_events.erase(found);
    m_events.insert(std::upper_bound(m_events.begin(), m_events.end(), event, EventBefore), event);
    if (event->HasDuration()) {
        auto* end = static_cast<CMidiDurationEvent*>(event)->GetEndEvent();
        if (end && end->GetMeasure() == this)
            InsertEventSorted(end, event);
    }
}

void CMidiMeasure::SortEvents()
{
    ++m_revision;
    StableMergeSort(m_events, EventBefore);
}

void CMidiMeasure::SortEventsByWritten()
{
    ++m_revision;
    StableMergeSort(m_events, EventBeforeByWrittenStart);
}

void CMidiMeasure::SortEventsBy(int kind)
{
    if (kind == 1)
        SortEventsByWritten();
    else
        SortEvents();
}

void CMidiMeasure::RemoveAllEvents(bool del)
{
    ++m_revision;
    RemoveAllNoteGroups();
    while (!m_events.empty()) {
        CMidiTrackEvent* event = m_events.back();
        if (!event->Detach(this, del)) {
            m_events.pop_back();
            CountEvent(event, false);
            if (del)
                delete event;
        }
    }
}

void CMidiMeasure::FreeEventsWithModel()
{
    // In the order they were made, which walks their memory forwards.
    CMidiEventList events;
    events.swap(m_events);
    ++m_revision;
    m_metaEvents = 0;
    m_keyEvents = 0;
    // The events of one measure lie apart in memory (tracks read interleaved in time): the ones a few places
    // ahead are fetched while the current one is freed.
    constexpr std::size_t kAhead = 4;
    for (std::size_t i = 0; i < std::min(kAhead, events.size()); ++i)
        PrefetchEvent(events[i]);
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i + kAhead < events.size())
            PrefetchEvent(events[i + kAhead]);
        events[i]->DeleteWithModel();
    }
}

bool CMidiMeasure::AddNoteGroup(CMidiNoteGroup* group)
{
    if (!group || std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end())
        return false;
    // In front, so that a new group goes before those that compare equal to it.
    m_groups.insert(m_groups.begin(), group);
    StableMergeSort(m_groups, GroupBefore);
    group->AddMeasure(this);
    return true;
}

bool CMidiMeasure::RemoveNoteGroup(CMidiNoteGroup* group)
{
    const auto found = std::find(m_groups.begin(), m_groups.end(), group);
    if (found == m_groups.end())
        return false;
    m_groups.erase(found);
    group->RemoveMeasure(this);
    return true;
}

void CMidiMeasure::RemoveAllNoteGroups()
{
    while (!m_groups.empty())
        RemoveNoteGroup(m_groups.front());
}

void CMidiMeasure::MarkForRebuild(bool tellGroups)
{
    if (m_track && m_track->GetPart()) {
        m_rebuildPending = true;
        m_track->GetPart()->GetUpdateQueue().Add(this);
    }
    if (!tellGroups)
        return;
    if (CStyleSwing* swing = m_track ? m_track->GetSwing() : nullptr)
        swing->OnMeasureChanged(this);
    const std::vector<CMidiNoteGroup*> groups = m_groups;
    for (CMidiNoteGroup* group : groups)
        group->OnMeasureChanged(this);
}

void CMidiMeasure::CountEvent(CMidiTrackEvent* event, bool add)
{
    if (event->GetStatusKind() == CMidiTrackEvent::kMeta) {
        m_metaEvents += add ? 1 : -1;
        if (event->GetSubKind() == CMidiTrackEvent::kMetaKeySignature)
            m_keyEvents += add ? 1 : -1;
    }
    CountInstrument(event, add);
}

void CMidiMeasure::CountInstrument(CMidiTrackEvent* event, bool add)
{
    CMidiInstrument* instrument = event->GetChannelInstrument();
    if (!m_track || !instrument)
        return;
    const bool noteOn = event->GetStatusKind() == CMidiTrackEvent::kNoteOn;
    if (add) {
        if (noteOn)
            m_track->AddNoteChannelRecordRef(instrument);
        else
            m_track->AddChannelRecordRef(instrument);
    } else {
        if (noteOn)
            m_track->ReleaseNoteChannelRecordRef(instrument);
        else
            m_track->ReleaseChannelRecordRef(instrument);
    }
}

void CMidiMeasure::RegisterChannelRecords()
{
    if (m_track)
        m_track->SuspendAutomaticProgramChanges(true);
    for (CMidiTrackEvent* event : m_events)
        CountInstrument(event, true);
    if (m_track)
        m_track->SuspendAutomaticProgramChanges(false);
}

void CMidiMeasure::ReleaseChannelRecords()
{
    if (m_track)
        m_track->SuspendAutomaticProgramChanges(true);
    for (CMidiTrackEvent* event : m_events)
        CountInstrument(event, false);
    if (m_track)
        m_track->SuspendAutomaticProgramChanges(false);
}

void CMidiMeasure::MoveEventsToChannelTracks(const std::vector<CMidiTrack*>& tracksByChannel,
                                             CMidiTrack* defaultTrack, const CMidiTrack* only)
{
    constexpr int kInstrumentName = 0x04;
    std::vector<CMidiTrackEvent*> events;
    for (CMidiTrackEvent* event : m_events) {
        if (!event->AsDurationEnd())
            events.push_back(event);
    }
    CMidiTrack* master = m_track && m_track->GetPart() ? m_track->GetPart()->GetFirstTrack() : nullptr;
    for (CMidiTrackEvent* event : events) {
        const int channel = event->GetChannelNumber();
        const bool meta = event->GetStatusKind() == CMidiTrackEvent::kMeta;
        CMidiTrack* target = defaultTrack;
        if (event->IsEndOfTrack()) {
            target = m_track;
        } else if (meta && (event->GetSubKind() == CMidiTrackEvent::kMetaTempo ||
                            event->GetSubKind() == CMidiTrackEvent::kMetaTimeSignature)) {
            target = master;
        } else if (channel >= 0 && (!meta || event->GetSubKind() == kInstrumentName)) {
            target = channel < static_cast<int>(tracksByChannel.size())
                         ? tracksByChannel[static_cast<std::size_t>(channel)]
                         : defaultTrack;
        }
        if (!target || target == m_track || !m_system || (only && target != only))
            continue;
        CMidiMeasure* destination = m_system->GetMeasureOfTrack(target);
        if (!destination || destination == this)
            continue;
        if (event->Detach(this, false))
            destination->AddEvent(event);
    }
}

bool CMidiMeasure::IsMarkedDeep() const
{
    return IsMarked() || std::any_of(m_events.begin(), m_events.end(), [](auto* e) { return e->IsMarked(); });
}

bool CMidiMeasure::HasEventWithState() const
{
    return std::any_of(m_events.begin(), m_events.end(), [](auto* e) { return e->GetState() != 0; });
}

void CMidiMeasure::UnlinkEvents()
{
    for (CMidiTrackEvent* event : m_events)
        event->LinkScorePartner(nullptr);
}

void CMidiMeasure::ClearEventsOp(COperationTransaction& transaction)
{
    const bool keepEnd = m_track && m_track->GetScorePartner();
    for (;;) {
        // End markers go with their notes; a staff-linked track keeps its end of track.
        CMidiTrackEvent* next = nullptr;
        for (CMidiTrackEvent* event : m_events) {
            if (event->AsDurationEnd() || (keepEnd && event->IsEndOfTrack()))
                continue;
            next = event;
            break;
        }
        if (!next)
            return;
        if (next->GetOwnerGroup()) {
            next->Detach(this, true);
            continue;
        }
        if (!transaction.Add(std::make_unique<COpMidiEventDel>(next)))
            return;  // the deletion was refused: stop rather than try the same event again
    }
}

void CMidiMeasure::RemoveMeasureOp(COperationTransaction& transaction)
{
    CMidiTrack* track = m_track;
    transaction.Begin(kRemoveMidiMeasure);
    ClearEventsOp(transaction);
    transaction.Add(std::make_unique<COpMidiMeasureDel>(this));  // deletes this measure
    if (track)
        track->UpdateEndOfTrack(transaction, false);
    transaction.End();
}
