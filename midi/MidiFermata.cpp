/*
 * Turns a fermata into tempo changes on the first track of its part: one event at the start of the
 * held span with a percentage of the current tempo, one at its end that restores the tempo. The
 * position, length and percentage come from the chunk, so SetChunk has to come first; without a
 * chunk there is no span. Render recomputes the span, then places or deletes the events. The group
 * remembers the events it made in two pointers, which deletions from outside clear through
 * OnEventDeleted.
 */
#include "midi/MidiFermata.h"

#include <algorithm>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiGroupBases.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTempoLookup.h"
#include "midi/MidiTrack.h"
#include "midi/PerformanceTwins.h"

namespace {

// Leads from a measure of some track to track 0 of the same part, where the tempo events are
// placed. Null comes back if a link is missing or the part has no tracks.
CMidiTrack* MasterOf(const CMidiMeasure* measure)
{
    const CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    CMidiPart* part = track ? track->GetPart() : nullptr;
    return part && part->GetTrackCount() > 0 ? part->GetTrack(0) : nullptr;
}

}  // namespace

CMidiFermata::CMidiFermata(std::int32_t id) : CMidiNoteGroup(id, kKind) {}

CMidiFermata::~CMidiFermata()
{
    // The tempo events go first. The chunk is then cleared before notes and measures are removed,
    // so that a call to MarkMeasures from there finds no chunk and marks nothing.
    DeleteEvents();
    m_chunk = nullptr;
    RemoveAllNotes();
    // The list is read afresh on each turn because RemoveMeasure changes it; the loop relies on
    // each call taking the front entry out.
    while (!GetRegisteredMeasures().empty())
        RemoveMeasure(GetRegisteredMeasures().front());
}

void CMidiFermata::SetChunk(IFermataSource* chunk)
{
    m_chunk = chunk;
    RegisterWithMeasures();
}

void CMidiFermata::GetMeasures(std::vector<CMidiMeasure*>& measures) const
{
    // An empty result means no chunk or no measure. Otherwise it holds the chunk's measure and, if
    // different, the first one of the same system, so no measure appears twice.
    measures.clear();
    CMidiMeasure* measure = m_chunk ? m_chunk->GetFermataMidiMeasure() : nullptr;
    if (!measure)
        return;
    measures.push_back(measure);
    CMidiSystem* system = measure->GetSystem();
    CMidiMeasure* first = system ? system->GetFirstMeasure() : nullptr;
    if (first && first != measure)
        measures.push_back(first);
}

void CMidiFermata::RegisterWithMeasures()
{
    // The notes are collected anew on each call, so notes the chunk no longer names drop out.
    // Unplaced notes are skipped.
    RemoveAllNotes();
    if (m_chunk) {
        for (CMidiNote* note : m_chunk->GetFermataNotes()) {
            if (note && note->IsPlaced())
                AddNote(note);
        }
    }
    CMidiNoteGroup::RegisterWithMeasures();
}

void CMidiFermata::OnEventDeleted(CMidiTrackEvent* event)
{
    // DeleteEvent clears the pointer itself before it deletes. For deletions from elsewhere,
    // clearing here keeps Render from using an event that is gone.
    if (m_deleting)
        return;
    if (event == m_startEvent)
        m_startEvent = nullptr;
    if (event == m_endEvent)
        m_endEvent = nullptr;
}

void CMidiFermata::MarkMeasures()
{
    if (CMidiMeasure* measure = m_chunk ? m_chunk->GetFermataMidiMeasure() : nullptr)
        measure->MarkForRebuild(false);
}

void CMidiFermata::OnMeasureChanged(CMidiMeasure* /*measure*/)
{
    // Whichever measure changed, the one marked is the fermata's own.
    MarkMeasures();
}

std::int32_t CMidiFermata::GetStartTime() const
{
    const CMidiMeasure* measure = m_chunk ? m_chunk->GetFermataMidiMeasure() : nullptr;
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    // Summed in 64 bits before clamping. Unlike in GetSpan, the offset is not limited to the
    // measure.
    return system ? ClampTicks(std::int64_t{system->GetStart()} + m_chunk->GetFermataOffsetTicks()) : 0;
}

bool CMidiFermata::GetSpan(std::int32_t& start, std::int32_t& end) const
{
    start = end = 0;
    if (!m_chunk || !m_chunk->HasFermata() || m_chunk->GetFermataPercentage() <= 0)
        return false;
    const CMidiMeasure* measure = m_chunk->GetFermataMidiMeasure();
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system)
        return false;
    // The span ends with the measure at the latest. In a measure of 1920 ticks starting at 3840,
    // offset 1440 and length 960 leave 480 ticks, so the span is 5280 to 5760. An offset of 1920
    // or more leaves nothing, and the result is false with both times 0.
    const std::int32_t length = measure->GetLengthTicks();
    std::int32_t offset = m_chunk->GetFermataOffsetTicks();
    std::int32_t ticks = m_chunk->GetFermataLengthTicks();
    if (offset >= length) {
        offset = length;
        ticks = 0;
    } else {
        ticks = std::min(ticks, length - offset);
    }
    if (ticks <= 0)
        return false;
    start = system->GetStart() + offset;
    end = start + ticks;
    return true;
}

std::int64_t CMidiFermata::TempoAt(std::int32_t tick) const
{
    const CMidiMeasure* measure = m_chunk ? m_chunk->GetFermataMidiMeasure() : nullptr;
    const CMidiTrack* master = MasterOf(measure);
    if (!master)
        return CMidiTempo::kDefaultMicroseconds;
    // The predicate picks out tempo events owned by a fermata group, this one or another.
    const CMidiTempo* tempo = FindTempoAtOrBefore(*master, tick, [](const CMidiTempo& event) {
        return event.GetOwnerGroup() && event.GetOwnerGroup()->GetKind() == kKind;
    });
    return tempo ? tempo->GetMicroseconds() : DefaultTempoMicroseconds(*master->GetPart());
}

std::int32_t CMidiFermata::GetFermataBpm() const
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    if (!GetSpan(start, end))
        return 0;
    const double slowed = TempoBpm(TempoAt(start)) * m_chunk->GetFermataPercentage() * 0.01;
    // 120 at 50 percent gives 60. The lower limit of 1 matters to Render, which divides by the
    // result; 0 is returned only without a span.
    return std::max(NearestTick(slowed), 1);
}

void CMidiFermata::DeleteEvent(CMidiTempo*& event)
{
    CMidiTempo* gone = event;
    event = nullptr;
    if (!gone)
        return;
    // The flag is saved and put back rather than cleared, so a nested call does not end the outer
    // one's protection.
    const bool wasDeleting = m_deleting;
    m_deleting = true;
    if (CMidiMeasure* home = gone->GetMeasure())
        gone->Detach(home, true);
    else
        delete gone;
    m_deleting = wasDeleting;
}

void CMidiFermata::DeleteEvents()
{
    DeleteEvent(m_startEvent);
    DeleteEvent(m_endEvent);
}

CMidiTempo* CMidiFermata::PlaceTempo(std::int32_t tick, bool atEnd, CMidiTempo*& own)
{
    const CMidiMeasure* chunkMeasure = m_chunk ? m_chunk->GetFermataMidiMeasure() : nullptr;
    CMidiTrack* master = MasterOf(chunkMeasure);
    CMidiMeasure* measure = master ? master->GetMeasureAt(tick, atEnd) : nullptr;
    if (!measure)
        return nullptr;
    // Walk back over the tempo events at the tick, stopping at the group's own.
    CMidiTempo* earliest = nullptr;
    const auto& events = measure->GetEvents();
    // Later events are skipped and an earlier one ends the walk, so `earliest` is the first tempo
    // at the tick that stands after the group's own.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        auto* tempo = dynamic_cast<CMidiTempo*>(*it);
        if (!tempo || tempo->GetAbsoluteTime() > tick)
            continue;
        if (tempo == own || tempo->GetAbsoluteTime() != tick)
            break;
        earliest = tempo;
    }
    if (own && own->GetMeasure() == measure && own->GetAbsoluteTime() == tick)
        return own;
    // Another group's tempo at this tick is shared instead of doubled: the own event is deleted,
    // and the caller sets the tempo on the other. A tempo without an owner group is not taken
    // over.
    if (earliest && earliest->GetOwnerGroup() && earliest->GetOwnerGroup() != this) {
        DeleteEvent(own);
        return earliest;
    }
    if (!own) {
        CMidi* midi = master->GetMidi();
        own = new CMidiTempo(midi ? midi->NextObjectId() : 0);
        own->SetOwnerGroup(this);
        // Times are stored relative to the start of the system.
        own->SetTimes(tick - measure->GetSystem()->GetStart(), tick - measure->GetSystem()->GetStart());
        measure->AddEvent(own);
        return own;
    }
    own->SetOwnerGroup(this);
    master->PlaceEvent(own, tick, atEnd);
    return own;
}

void CMidiFermata::Render(CMidiMeasure& /*measure*/)
{
    std::int32_t start = 0;
    std::int32_t end = 0;
    if (!GetSpan(start, end)) {
        DeleteEvents();
        return;
    }
    // Both tempos are worked out before PlaceTempo adds or moves events on the same track.
    const std::int64_t after = TempoAt(end);
    const std::int32_t slowed = GetFermataBpm();

    // A slower fermata still holding at the end is restored instead of the tempo before both.
    std::int64_t restore = after;
    const CMidiTrack* master = MasterOf(m_chunk->GetFermataMidiMeasure());
    if (CMidiMeasure* endMeasure = master ? master->GetMeasureAt(end, true) : nullptr) {
        const CMidiFermata* holding = nullptr;
        std::int32_t holdingEnd = 0;
        for (CMidiNoteGroup* group : endMeasure->GetNoteGroups()) {
            auto* other = dynamic_cast<const CMidiFermata*>(group);
            std::int32_t s = 0;
            std::int32_t e = 0;
            if (!other || other == this || !other->GetSpan(s, e))
                continue;
            // Another fermata holds if it starts before this end and lasts beyond it; among
            // several the one that ends last counts.
            if (s < end && end < e && (!holding || e > holdingEnd)) {
                holding = other;
                holdingEnd = e;
            }
        }
        const std::int32_t g = holding ? holding->GetFermataBpm() : 0;
        // If 40 is still held where 120 would return, 1500000 microseconds are restored instead of
        // 500000. A held tempo that is not slower is ignored.
        if (g > 0 && g < TempoBpm(after))
            restore = 60000000 / g;
    }

    if (CMidiTempo* event = PlaceTempo(start, false, m_startEvent))
        SetTempoMicroseconds(*event, 60000000 / slowed);
    if (CMidiTempo* event = PlaceTempo(end, true, m_endEvent))
        SetTempoMicroseconds(*event, restore);
}
