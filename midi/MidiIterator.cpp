/*
 * Walks the events of tracks in time order, forwards or backwards, either through the systems as
 * written or through a play sequence that may repeat and jump. A track iterator steps through the
 * events of one system's measure and then enters the next system, adding the system's base tick to
 * event offsets to get the time. The flat iterator keeps a list of such iterators sorted by time
 * and takes its position from the one at the end of the list that the direction selects. A seek
 * leaves the iterators in a reset state just short of the target, so Next must be called to reach
 * the first result. Tracks of one part share one play sequence, which the flat iterator holds, and
 * deletes if it owns it.
 */
#include "midi/MidiIterator.h"

#include <algorithm>
#include <limits>

#include "midi/Midi.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "midi/PlaySequence.h"

namespace {

// These limits serve as times for iterators that are reset or finished, so that such iterators
// sort to one end of the merge without special cases.
constexpr std::int32_t kLatest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kEarliest = std::numeric_limits<std::int32_t>::min();

}  // namespace

// ---- Position ----

void CMidiIteratorPos::Clear()
{
    m_measure = nullptr;
    m_event = nullptr;
    m_step = 1;
}

bool CMidiIteratorPos::SetMeasure(CMidiMeasure* measure, int step)
{
    m_event = nullptr;
    m_measure = measure;
    m_step = step;
    return measure != nullptr;
}

bool CMidiIteratorPos::Set(CMidiTrackEvent* event, CMidiMeasure* measure, int step)
{
    m_event = event;
    // The measure is kept only when the event does not already lead to it. That happens for a
    // repeated measure, whose events belong to an earlier one, and for a position without an
    // event.
    m_measure = !event || event->GetMeasure() != measure ? measure : nullptr;
    m_step = step;
    return event || measure;
}

CMidiMeasure* CMidiIteratorPos::GetMeasure() const
{
    if (m_measure)
        return m_measure;
    return m_event ? m_event->GetMeasure() : nullptr;
}

// With a stored measure the time comes from that measure's system, not from the event's own. An
// event at offset 120 borrowed by a measure whose system starts at 1920 gives 2040, wherever the
// event itself is stored. An empty position or an unplaced event gives 0.
std::int32_t CMidiIteratorPos::GetTime() const
{
    if (m_measure && m_measure->GetSystem())
        return m_measure->GetSystem()->GetStart() + (m_event ? m_event->GetStart() : 0);
    return m_event && m_event->IsPlaced() ? m_event->GetAbsoluteTime() : 0;
}

CMidiPart* CMidiIteratorPos::GetPart() const
{
    const CMidiMeasure* measure = GetMeasure();
    const CMidiTrack* track = measure ? measure->GetTrack() : nullptr;
    return track ? track->GetPart() : nullptr;
}

// ---- One track ----

CMidiTrackIterator::CMidiTrackIterator(int direction, CMidiTrack* track, CPlaySequence* sequence, bool ownsSequence)
    : m_track(track), m_sequence(sequence), m_ownsSequence(ownsSequence ? 1 : 0), m_direction(direction ? 1 : 0)
{
}

CMidiTrackIterator::~CMidiTrackIterator()
{
    if (m_ownsSequence)
        delete m_sequence;
}

// Finds the measure whose events sound in this system. A measure marked as repeating the last one
// is followed back to the nearest unmarked measure: if 2 and 3 both repeat and 1 does not, system
// 3 plays the events of measure 1. If no unmarked measure precedes it, the measure stands for
// itself.
CMidiMeasure* CMidiTrackIterator::PlayedMeasureOf(CMidiSystem* system) const
{
    if (!system || !m_track)
        return nullptr;
    CMidiMeasure* own = system->GetMeasureOfTrack(m_track);
    if (!own || !own->GetRepeatLast())
        return own;
    for (CMidiMeasure* earlier = m_track->GetPreviousMeasure(own); earlier; earlier = m_track->GetPreviousMeasure(earlier))
        if (!earlier->GetRepeatLast())
            return earlier;
    return own;
}

// Drops the place but leaves m_reset alone, and that flag decides what the state means: with it
// clear the walk is over, with it set the next step starts from the edge.
void CMidiTrackIterator::Finish()
{
    m_position.Clear();
    m_base = 0;
    m_system = nullptr;
    m_playedMeasure = nullptr;
    m_sequenceIndex = -1;
    m_jumpPending = 0;
}

bool CMidiTrackIterator::Deliver(int step)
{
    // The track's own measure in the current system is passed along, so that an event borrowed
    // from an earlier measure is still reported where it is played. m_node must be a valid index
    // here.
    CMidiMeasure* own = m_system ? m_system->GetMeasureOfTrack(m_track) : nullptr;
    const auto& events = m_playedMeasure->GetEvents();
    return m_position.Set(events[static_cast<std::size_t>(m_node)], own, step);
}

// Enters the following system and stands on its first event, passing over systems whose played
// measure is empty. A jump in the play sequence stops the loop even at an empty measure, because
// the boundary itself has to be delivered as a position without an event.
bool CMidiTrackIterator::StepToNextSystem()
{
    if (!m_system && !m_playedMeasure && !m_reset)
        return false;
    bool jump = false;
    do {
        CMidiSystem* previous = m_system;
        const bool starting = previous == nullptr;
        if (m_sequence) {
            m_sequenceIndex = starting ? 0 : m_sequenceIndex + 1;
            m_system = m_sequence->GetSystem(m_sequenceIndex);
            m_base = m_sequence->GetStartTicks(m_sequenceIndex);
            // A jump is a sequence entry that is not the written successor of the one before. In
            // the order 1, 2, 1, 2, 3 the step from the second to the third entry is one, since
            // system 2 is followed by 3 in the score. Entering after a seek does not count.
            jump = previous && m_system && previous->GetNext() != m_system && !m_enterBySeek;
        } else {
            CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
            m_system = starting ? (part ? part->GetFirstSystem() : nullptr) : previous->GetNext();
            // Without a sequence the base grows by the length of the system being left, so leaving
            // a system at 960 with length 960 gives 1920.
            if (m_system)
                m_base = starting ? m_system->GetStart() : m_base + previous->GetLengthTicks();
        }
        m_reset = 0;
        m_playedMeasure = PlayedMeasureOf(m_system);
        if (!m_system || !m_playedMeasure) {
            Finish();
            return false;
        }
        m_enterBySeek = 0;
    } while (!jump && m_playedMeasure->GetEventCount() == 0);
    m_node = 0;
    if (jump) {
        // The pending flag makes the next call deliver m_node as it stands instead of moving past
        // it, otherwise the first event after the jump would be lost.
        m_jumpPending = 1;
        return m_position.SetMeasure(m_system->GetMeasureOfTrack(m_track), 1);
    }
    return Deliver(1);
}

bool CMidiTrackIterator::StepToPreviousSystem()
{
    if (!m_system && !m_playedMeasure && !m_reset)
        return false;
    bool jump = false;
    do {
        CMidiSystem* old = m_system;
        const bool starting = old == nullptr;
        if (m_sequence) {
            m_sequenceIndex = starting ? m_sequence->GetCount() - 1 : m_sequenceIndex - 1;
            m_system = m_sequence->GetSystem(m_sequenceIndex);
            m_base = m_sequence->GetStartTicks(m_sequenceIndex);
            jump = old && m_system && old->GetPrevious() != m_system && !m_enterBySeek;
        } else {
            CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
            m_system = starting ? (part ? part->GetLastSystem() : nullptr) : old->GetPrevious();
            // Going back, the length to subtract is that of the system being entered, not of the
            // one being left: from base 1920 into a system of length 480 gives 1440.
            if (m_system)
                m_base = starting ? m_system->GetStart() : m_base - m_system->GetLengthTicks();
        }
        m_reset = 0;
        m_playedMeasure = PlayedMeasureOf(m_system);
        if (!m_system || !m_playedMeasure) {
            Finish();
            return false;
        }
        m_enterBySeek = 0;
    } while (!jump && m_playedMeasure->GetEventCount() == 0);
    // For an empty measure reached by a jump this is -1, which sends the following step on to the
    // system before.
    m_node = m_playedMeasure->GetEventCount() - 1;
    if (jump) {
        m_jumpPending = 1;
        return m_position.SetMeasure(m_system->GetMeasureOfTrack(m_track), 1);
    }
    return Deliver(1);
}

bool CMidiTrackIterator::Next()
{
    // Without a played measure the iterator is either finished, and stays so, or reset, and then
    // starts from the first or last system according to direction.
    if (!m_playedMeasure) {
        if (!m_reset)
            return false;
        return m_direction ? StepToNextSystem() : StepToPreviousSystem();
    }
    m_reset = 0;
    const int count = m_playedMeasure->GetEventCount();
    if (m_direction) {
        if (m_jumpPending)
            m_jumpPending = 0;  // the boundary was delivered: the first event comes now
        else
            m_node = std::min(m_node + 1, count);
        // The node may rest one place outside the measure, at count or at -1, after a seek or at
        // an edge. The clamps keep it from drifting further, and the range test then moves on to
        // the neighbouring system.
        if (m_node >= 0 && m_node < count)
            return Deliver(1);
        return StepToNextSystem();
    }
    if (m_jumpPending)
        m_jumpPending = 0;
    else
        m_node = std::max(m_node - 1, -1);
    if (m_node >= 0 && m_node < count)
        return Deliver(-1);
    return StepToPreviousSystem();
}

std::int32_t CMidiTrackIterator::GetTime(int kind) const
{
    // A reset iterator sorts as the next one to be stepped and a finished one as the last, in both
    // directions. This is what lets the merged walk start its tracks and leave exhausted ones
    // aside.
    if (m_reset)
        return m_direction ? kEarliest : kLatest;
    if (m_position.IsEmpty())
        return m_direction ? kLatest : kEarliest;
    const CMidiTrackEvent* event = m_position.GetEvent();
    // A jump boundary has no event and takes the edge through which the system is entered: its
    // start when walking forwards, its end when walking backwards.
    if (!event)
        return m_direction || !m_system ? m_base : m_base + m_system->GetLengthTicks();
    return m_base + event->GetStartOf(kind);
}

// Used when the sought system has events but none on the near side of the target. m_system must be
// set on entry.
void CMidiTrackIterator::MoveAgainstDirection()
{
    // One system against the walking direction, so that the next step enters the sought system from its edge.
    CMidiSystem* sought = m_system;
    if (m_sequence) {
        m_sequenceIndex += m_direction ? -1 : 1;
        m_system = m_sequence->GetSystem(m_sequenceIndex);
        m_base = m_sequence->GetStartTicks(m_sequenceIndex);
    } else {
        m_system = m_direction ? sought->GetPrevious() : sought->GetNext();
        // The plain start is enough here, since the next step adds or subtracts a length and so
        // arrives at the start of the sought system.
        if (m_system)
            m_base = m_system->GetStart();
    }
    m_playedMeasure = PlayedMeasureOf(m_system);
    if (!m_system || !m_playedMeasure) {
        // Nothing before (after) it: the next step starts at the beginning (end).
        m_system = nullptr;
        m_playedMeasure = nullptr;
        m_sequenceIndex = -1;
        m_base = 0;
        return;
    }
    // The node is set to the edge facing the sought system, so one step leaves this measure at
    // once and none of its events is delivered again.
    m_node = m_direction ? m_playedMeasure->GetEventCount() : 0;
    m_enterBySeek = 1;  // the step back into the sought system is no jump
}

// Stands on the event just short of the target, so that the next step delivers the wanted one.
// With events at 0, 240 and 480 and offset 300, a forward seek stands on 240 and then gives 480,
// while a backward one stands on 480 and then gives 240.
void CMidiTrackIterator::SeekInside(int kind, std::int32_t offset)
{
    m_playedMeasure = PlayedMeasureOf(m_system);
    if (!m_playedMeasure) {
        Finish();
        return;
    }
    const auto& events = m_playedMeasure->GetEvents();
    const CMidiTrackEvent* found = m_direction ? m_playedMeasure->FindLastEventBefore(offset, kind)
                                               : m_playedMeasure->FindFirstEventFrom(offset, kind);
    if (found) {
        m_node = m_playedMeasure->IndexOfEvent(found);
        Deliver(m_direction ? 1 : -1);
        return;
    }
    m_position.Clear();
    if (events.empty()) {
        // With no event to stand on, the node is placed so that the next step in either direction
        // leaves the empty measure.
        m_node = m_direction ? 0 : -1;
        return;
    }
    MoveAgainstDirection();
}

void CMidiTrackIterator::Seek(int kind, std::int32_t tick)
{
    // The flag stays set after a successful seek, even with an event in the position. GetTime then
    // returns a limit instead of that event's time until Next has been called.
    m_reset = 1;
    m_jumpPending = 0;
    m_enterBySeek = 0;
    m_position.Clear();
    CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (tick < 0 || !part) {
        Finish();
        return;
    }
    if (m_sequence) {
        // A backward walk wants what lies before the tick, so the lookup uses the tick before it.
        // At a border on 960 it searches for 959 and finds the earlier system. With a sequence,
        // the tick counts in played time.
        m_sequenceIndex = m_sequence->FindEntryAtTime(m_direction ? tick : tick - 1);
        m_system = m_sequence->GetSystem(m_sequenceIndex);
        m_base = m_sequence->GetStartTicks(m_sequenceIndex);
    } else {
        m_system = part->FindSystemAt(m_direction ? tick : tick - 1, false);
        m_base = m_system ? m_system->GetStart() : 0;
    }
    if (!m_system) {
        Finish();
        if (!m_direction) {
            // Past the end: the backward walk starts with the last system.
            return;
        }
        m_reset = 0;  // nothing at or after the tick
        return;
    }
    SeekInside(kind, tick - m_base);
}

// Takes a tick of the written score, also when a sequence is used, and picks the occurrence of
// that system near the current place in the sequence. If no system is found at the tick, it falls
// back to Seek.
void CMidiTrackIterator::SeekNear(int kind, std::int32_t tick)
{
    m_reset = 1;
    m_jumpPending = 0;
    m_enterBySeek = 0;
    m_position.Clear();
    CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    CMidiSystem* system = tick >= 0 && part ? part->FindSystemAt(tick, false) : nullptr;
    if (!system) {
        Seek(kind, tick);
        return;
    }
    m_system = system;
    m_base = system->GetStart();
    if (m_sequence) {
        // The old index is still needed here as the starting point of the search, so it must not
        // be cleared earlier. An iterator without a place counts as standing at entry 0.
        const int near = std::max(m_sequenceIndex, 0);
        m_sequenceIndex = m_sequence->FindSystemNear(system, near, m_direction != 0);
        if (m_sequenceIndex < 0) {
            Finish();
            return;
        }
        m_base = m_sequence->GetStartTicks(m_sequenceIndex);
    }
    // The offset is taken from the written start, while m_base already holds the played one. Tick
    // 1000 in a system written at 960 and played at 2880 gives offset 40 and times counted from
    // 2880.
    SeekInside(kind, tick - system->GetStart());
}

void CMidiTrackIterator::SeekInDirection(int direction, int kind, std::int32_t tick)
{
    m_direction = direction ? 1 : 0;
    Seek(kind, tick);
}

void CMidiTrackIterator::SeekNearInDirection(int direction, int kind, std::int32_t tick)
{
    // The direction has to be stored first, because the seek reads it to choose which side of the
    // tick to stand on.
    m_direction = direction ? 1 : 0;
    SeekNear(kind, tick);
}

void CMidiTrackIterator::SetDirection(int direction)
{
    direction = direction ? 1 : 0;
    if (direction == m_direction)
        return;
    m_direction = static_cast<std::uint8_t>(direction);
    // Turning round swaps the two outer states: what had not started is now finished, and what was
    // finished can start again from that edge. An iterator in the middle keeps its node and steps
    // back from there.
    if (m_reset) {
        Finish();
        m_reset = 0;
    } else if (IsAtEnd()) {
        Finish();
        m_reset = 1;
    }
}

CMidiSystem* CMidiTrackIterator::GetPreviousPlayedSystem() const
{
    if (m_sequence)
        return m_sequence->GetSystem(m_direction ? m_sequenceIndex - 1 : m_sequenceIndex + 1);
    if (!m_system)
        return nullptr;
    return m_direction ? m_system->GetPrevious() : m_system->GetNext();
}

// ---- Merged walk ----

namespace {

// Whether iterator a goes before b in the merge at time kind `kind`.
bool MidiTrackIteratorLess(const CMidiTrackIterator& a, const CMidiTrackIterator& b, int kind)
{
    const std::int32_t ta = a.GetTime(kind);
    const std::int32_t tb = b.GetTime(kind);
    if (ta != tb)
        return ta < tb;
    const CMidiPart* partA = a.GetTrack() ? a.GetTrack()->GetPart() : nullptr;
    const CMidiPart* partB = b.GetTrack() ? b.GetTrack()->GetPart() : nullptr;
    // Equal times within one part can come from the end of one system and the start of the next,
    // so the earlier place in the sequence or score goes first. At the same place a jump boundary
    // precedes events, so that it is met before them.
    if (partA && partA == partB && a.HasMore() && b.HasMore()) {
        if (a.GetPlaySequence()) {
            const int ib = b.GetPlaySequence() ? b.GetSequenceIndex() : -1;
            if (a.GetSequenceIndex() != ib)
                return a.GetSequenceIndex() < ib;
        } else if (a.GetSystem() && b.GetSystem() && a.GetSystem()->GetIndex() != b.GetSystem()->GetIndex()) {
            return a.GetSystem()->GetIndex() < b.GetSystem()->GetIndex();
        }
        const bool boundaryA = !a.GetPosition().GetEvent();
        const bool boundaryB = !b.GetPosition().GetEvent();
        if (boundaryA != boundaryB)
            return boundaryA;
    }
    // The track number settles the remaining ties and keeps the order stable from one run to the
    // next.
    const int na = a.GetTrack() ? a.GetTrack()->GetGlobalNumber() : 0;
    const int nb = b.GetTrack() ? b.GetTrack()->GetGlobalNumber() : 0;
    return na < nb;
}

}  // namespace

CMidiFlatIterator::CMidiFlatIterator(int direction, CMidi* midi, bool usePlaySequences)
    : m_useSequences(usePlaySequences ? 1 : 0), m_ownsSequences(1), m_direction(direction ? 1 : 0)
{
    if (!midi)
        return;
    for (int p = 0; p < midi->GetPartCount(); ++p) {
        CMidiPart* part = midi->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            AddIterator(part->GetTrack(t));
    }
}

CMidiFlatIterator::CMidiFlatIterator(int direction, CMidiPart* part, CPlaySequence* sequence, bool ownsSequence)
    : m_useSequences(1), m_ownsSequences(ownsSequence ? 1 : 0), m_direction(direction ? 1 : 0)
{
    if (!part)
        return;
    // The vector is indexed by part number, so a part with index 2 needs three slots, of which the
    // first two stay null.
    m_sequences.resize(static_cast<std::size_t>(part->GetIndex() + 1), nullptr);
    m_sequences[static_cast<std::size_t>(part->GetIndex())] = sequence;
    for (int t = 0; t < part->GetTrackCount(); ++t)
        m_iterators.push_back(std::make_unique<CMidiTrackIterator>(m_direction, part->GetTrack(t), sequence, false));
}

CMidiFlatIterator::CMidiFlatIterator(int direction, const std::vector<CMidiTrack*>& tracks, bool usePlaySequences)
    : m_useSequences(usePlaySequences ? 1 : 0), m_ownsSequences(1), m_direction(direction ? 1 : 0)
{
    for (CMidiTrack* track : tracks)
        AddIterator(track);
}

CMidiFlatIterator::~CMidiFlatIterator()
{
    // The track iterators hold plain pointers into the sequences, so they are destroyed before the
    // sequences are.
    m_iterators.clear();
    if (m_ownsSequences)
        for (CPlaySequence* sequence : m_sequences)
            delete sequence;
}

CPlaySequence* CMidiFlatIterator::SequenceFor(CMidiPart* part)
{
    if (!m_useSequences || !part || part->GetIndex() < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(part->GetIndex());
    if (m_sequences.size() <= index)
        m_sequences.resize(index + 1, nullptr);
    // A sequence is built once per part, on first need, and then shared by its tracks. An iterator
    // that does not own its sequences builds none, so tracks of a part without an entry walk in
    // written order.
    if (!m_sequences[index] && m_ownsSequences)
        m_sequences[index] = BuildPlaySequence(*part).release();
    return m_sequences[index];
}

CPlaySequence* CMidiFlatIterator::GetPlaySequence(int partIndex) const
{
    return partIndex >= 0 && partIndex < static_cast<int>(m_sequences.size())
               ? m_sequences[static_cast<std::size_t>(partIndex)]
               : nullptr;
}

void CMidiFlatIterator::AddIterator(CMidiTrack* track)
{
    if (!track)
        return;
    // The iterator is told that it does not own the sequence, since other tracks of the part use
    // the same one and a second delete would follow. It is appended unsorted.
    m_iterators.push_back(
        std::make_unique<CMidiTrackIterator>(m_direction, track, SequenceFor(track->GetPart()), false));
}

CMidiTrackIterator* CMidiFlatIterator::GetCurrentIterator() const
{
    if (m_iterators.empty())
        return nullptr;
    // The list is in ascending time order for both directions, so the current iterator is the
    // first when walking forwards and the last when walking backwards.
    return m_direction ? m_iterators.front().get() : m_iterators.back().get();
}

void CMidiFlatIterator::Sort(bool allButFront)
{
    auto less = [this](const auto& a, const auto& b) { return MidiTrackIteratorLess(*a, *b, m_kind); };
    if (m_iterators.size() < 2)
        return;
    if (!allButFront)
        std::stable_sort(m_iterators.begin(), m_iterators.end(), less);
    else if (m_direction)
        std::stable_sort(m_iterators.begin() + 1, m_iterators.end(), less);
    else
        std::stable_sort(m_iterators.begin(), m_iterators.end() - 1, less);
}

void CMidiFlatIterator::CopyFront()
{
    const CMidiTrackIterator* front = GetCurrentIterator();
    if (front)
        m_position = front->GetPosition();
    else
        m_position.Clear();
}

void CMidiFlatIterator::StepFront()
{
    // Step the front and move it to its place (one rotation).
    auto less = [this](const auto& a, const auto& b) { return MidiTrackIteratorLess(*a, *b, m_kind); };
    if (m_direction) {
        m_iterators.front()->Next();
        // The rest of the list must already be sorted. With times 10, 20, 30 and the first
        // stepping to 25, the search finds 30 and the rotation leaves 20, 25, 30. Upper bound here
        // and lower bound in the backward branch both put the stepped iterator behind its equals
        // in walking order.
        auto place = std::upper_bound(m_iterators.begin() + 1, m_iterators.end(), m_iterators.front(), less);
        std::rotate(m_iterators.begin(), m_iterators.begin() + 1, place);
    } else {
        m_iterators.back()->Next();
        auto place = std::lower_bound(m_iterators.begin(), m_iterators.end() - 1, m_iterators.back(), less);
        std::rotate(place, m_iterators.end() - 1, m_iterators.end());
    }
}

bool CMidiFlatIterator::Next()
{
    if (m_iterators.empty())
        return false;
    // After a seek the reset iterators gather at the current end, so this loop steps them one
    // after another. Only when none of them is current can the true next event be known.
    do
        StepFront();
    while (GetCurrentIterator()->IsReset());
    CopyFront();
    CMidiTrackIterator* front = GetCurrentIterator();
    if (!m_position.GetEvent() && !front->IsAtEnd()) {
        // A jump boundary: the other tracks of the part pass theirs.
        const CMidiPart* part = front->GetTrack()->GetPart();
        // Each track of the part meets the same jump, and passing it here makes the merged walk
        // report it once. The current iterator is left on its boundary, and Sort(true) keeps it in
        // place because m_position was copied from it.
        for (auto& iterator : m_iterators)
            if (iterator.get() != front && iterator->GetTrack()->GetPart() == part)
                iterator->Next();
        Sort(true);
    }
    return !front->IsAtEnd();
}

void CMidiFlatIterator::Seek(int kind, std::int32_t tick)
{
    // The kind is kept because later sorting has to compare the same start time that the seek
    // used.
    m_kind = kind;
    for (auto& iterator : m_iterators)
        iterator->Seek(kind, tick);
    Sort(false);
    CopyFront();
}

void CMidiFlatIterator::SeekNear(int kind, std::int32_t tick)
{
    m_kind = kind;
    for (auto& iterator : m_iterators)
        iterator->SeekNear(kind, tick);
    Sort(false);
    CopyFront();
}

void CMidiFlatIterator::SeekInDirection(int direction, int kind, std::int32_t tick)
{
    m_kind = kind;
    for (auto& iterator : m_iterators)
        iterator->SeekInDirection(direction, kind, tick);
    // This must precede CopyFront, which reads the direction to decide which end of the list is
    // current.
    m_direction = direction ? 1 : 0;
    Sort(false);
    CopyFront();
}

void CMidiFlatIterator::SetDirection(int direction)
{
    direction = direction ? 1 : 0;
    if (direction == m_direction)
        return;
    // Fetched before the direction changes, since afterwards the other end of the list would be
    // taken as current.
    CMidiTrackIterator* front = GetCurrentIterator();
    for (auto& iterator : m_iterators) {
        iterator->SetDirection(direction);
        // The other tracks stand on events still to come, so each steps back once. With the
        // current track at 100 and another waiting at 150 after an event at 50, turning backwards
        // moves the other to 50 and leaves 100 current.
        if (iterator.get() != front)
            iterator->Next();
    }
    m_direction = static_cast<std::uint8_t>(direction);
    // Reversing first carries the current iterator to the end that the new direction reads, and
    // the stable sort then keeps it there among equal times.
    std::reverse(m_iterators.begin(), m_iterators.end());
    std::stable_sort(m_iterators.begin(), m_iterators.end(),
                     [](const auto& a, const auto& b) { return a->GetTime(0) < b->GetTime(0); });
    CopyFront();
}

void CMidiFlatIterator::AddTrack(CMidiTrack* track)
{
    if (!track)
        return;
    // The time is read before the new iterator is appended, because in a backward walk the last
    // element is the current one and would answer for itself.
    const std::int32_t now = GetTime(m_kind);
    AddIterator(track);
    m_iterators.back()->Seek(m_kind, now);
    Sort(false);
    if (!GetCurrentIterator()->HasMore())
        Next();
}

void CMidiFlatIterator::RemoveTrack(CMidiTrack* track)
{
    const auto found = std::find_if(m_iterators.begin(), m_iterators.end(),
                                    [track](const auto& iterator) { return iterator->GetTrack() == track; });
    if (found == m_iterators.end())
        return;
    // Removing one element leaves the others in order, so no sort is needed. The part's sequence
    // stays in m_sequences, where its other tracks may still use it.
    m_iterators.erase(found);
    if (!m_iterators.empty() && !GetCurrentIterator()->HasMore())
        Next();
    CopyFront();
}

void CMidiFlatIterator::ForgetEvent(const CMidiTrackEvent* event)
{
    // More than one iterator may have to move, and not only the current one, so the whole list is
    // sorted again. CopyFront then replaces the merged position, which could still hold the event.
    for (auto& iterator : m_iterators)
        if (iterator->GetPosition().GetEvent() == event)
            iterator->Next();
    Sort(false);
    if (!m_iterators.empty() && !GetCurrentIterator()->HasMore())
        Next();
    CopyFront();
}

CMidiSystem* CMidiFlatIterator::GetSystem() const
{
    const CMidiTrackIterator* front = GetCurrentIterator();
    return front ? front->GetSystem() : nullptr;
}

std::int32_t CMidiFlatIterator::GetTime(int kind) const
{
    const CMidiTrackIterator* front = GetCurrentIterator();
    // An empty list answers like a finished track, with the limit that lies furthest along the
    // walking direction.
    if (!front)
        return m_direction ? kLatest : kEarliest;
    return front->GetTime(kind);
}

bool CMidiFlatIterator::IsReset() const
{
    const CMidiTrackIterator* front = GetCurrentIterator();
    return front && front->IsReset();
}

bool CMidiFlatIterator::IsAtEnd() const
{
    const CMidiTrackIterator* front = GetCurrentIterator();
    return !front || front->IsAtEnd();
}
