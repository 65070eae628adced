/*
 * Turns the model's events into timed records for the timer's output buffer and follows them as
 * the timer reports them played. In normal play Fill walks the iterator, and each message gets a
 * queue entry and a record carrying that entry's number; OnEventsTaken then takes entries off the
 * queue and applies their effects to positions, highlights, tempo and channels. When the buffer
 * fills, m_pending holds what is half put, and the next fill finishes it before walking on.
 * Shuttling puts records without queue entries, limited to the window between the old and the new
 * position.
 */
#include "playback/MidiPlayScheduler.h"

#include <algorithm>
#include <limits>

#include "midi/Midi.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiIterator.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/PlayHints.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"

namespace {

bool IsNoteOn(const CMidiTrackEvent* event)
{
    return event->GetStatusKind() == CMidiTrackEvent::kNoteOn && event->HasDuration();
}

bool IsNoteEnd(const CMidiTrackEvent* event)
{
    return dynamic_cast<const CMidiDurationEndEvent*>(event) != nullptr;
}

// The first piece stands for a whole chain of tied pieces. A note-on from piece 1 and the note end
// of piece 3 therefore lead to the same pointer, which is how m_sounding and the highlights match
// them.
CMidiDurationEvent* FirstPiece(CMidiDurationEvent* note)
{
    while (note && note->GetPreviousPiece())
        note = note->GetPreviousPiece();
    return note;
}

CMidiDurationEvent* LastPiece(CMidiDurationEvent* note)
{
    while (note && note->GetNextPiece())
        note = note->GetNextPiece();
    return note;
}

// The first piece of the note that a note-on or note-off belongs to.
CMidiDurationEvent* NoteOf(CMidiTrackEvent* event)
{
    // An end event has no pieces of its own, so the search starts from the note that owns it.
    if (auto* end = dynamic_cast<CMidiDurationEndEvent*>(event))
        return FirstPiece(end->GetOwnerEvent());
    return FirstPiece(dynamic_cast<CMidiDurationEvent*>(event));
}

bool IsTempo(const CMidiTrackEvent* event)
{
    return event->GetStatusKind() == CMidiTrackEvent::kMeta && event->GetSubKind() == CMidiTrackEvent::kMetaTempo;
}

}  // namespace

CMidiPlayScheduler::CMidiPlayScheduler(CMidiPlayer& player) : m_player(player)
{
    // Reset asks the player for its model, so the player must be able to answer GetMidi by the
    // time it builds its scheduler.
    Reset();
}

CMidiPlayScheduler::~CMidiPlayScheduler()
{
    if (m_output)
        FreeCircularBuffer(m_output);
}

CMidi* CMidiPlayScheduler::Midi() const
{
    return m_player.GetMidi();
}

void CMidiPlayScheduler::Reset()
{
    // The buffer is allocated once and afterwards only cleared, so its handle stays the same
    // across resets.
    if (m_output)
        ClearCircularBuffer(m_output);
    else
        m_output = AllocCircularBuffer(kBufferSize);
    m_queue.clear();
    m_pending = {};
    ResetSounding();
    ClearHighlights();
    m_iterator.reset();
    m_iteratorDone = false;
}

void CMidiPlayScheduler::ResetSounding()
{
    // One list per part; without a model there are none, and the range checks on the part index
    // then skip all tracking.
    m_sounding.assign(static_cast<std::size_t>(Midi() ? Midi()->GetPartCount() : 0), {});
}

void CMidiPlayScheduler::ClearHighlights()
{
    // The list is emptied before the hints go out, so a change to m_highlights made while a hint
    // is handled cannot disturb this loop.
    std::vector<CMidiTrackEvent*> highlights;
    highlights.swap(m_highlights);
    if (CMidi* midi = Midi())
        for (CMidiTrackEvent* event : highlights) {
            CPlayHighlight hint(event, 1, false);
            midi->SendHint(CHint::kPlayHighlight, &hint);
        }
}

// Puts the iterator at a tick and drops any half-put event. An existing iterator is reused unless
// its sequence setting no longer fits, or normal play finds it walking backward after a shuttle.
void CMidiPlayScheduler::Reseat(bool shuttle, std::int32_t tick)
{
    ClearHighlights();
    m_pending = {};
    const bool sequences = !m_player.IsRecordingUnderWay() && !shuttle;
    if (m_iterator && (m_iteratorSequences != sequences || (!shuttle && m_iterator->GetDirection() == 0)))
        m_iterator.reset();
    if (!m_iterator && Midi()) {
        m_iterator = std::make_unique<CMidiFlatIterator>(1, Midi(), sequences);
        m_iteratorSequences = sequences;
    }
    if (m_iterator)
        m_iterator->Seek(0, std::max(tick, 0));
    m_iteratorDone = false;
}

void CMidiPlayScheduler::Start()
{
    Reseat(m_player.IsShuttleMode(), m_player.GetLinearTime());
    ResetSounding();
    if (m_player.IsShuttleMode()) {
        m_shuttlePosition = m_player.GetLinearTime();
        // The window starts out unlimited; the first ShuttleTo narrows it to the stretch it moves
        // over.
        m_shuttleStart = std::numeric_limits<std::int32_t>::min();
        m_shuttleEnd = std::numeric_limits<std::int32_t>::max();
    } else {
        // The start record has reference 0, so it has no queue entry and its report processes
        // none.
        Put(m_player.GetLinearTime(), 0, 0, 0, 0);
        // False here means that nothing can follow, so the player is told at once instead of
        // waiting for the timer to ask.
        if (!Fill())
            m_player.OnBufferRequest();
    }
    SetPending_WM_TAKENEVENT(m_output, 0);
}

bool CMidiPlayScheduler::FillMore()
{
    if (m_player.IsShuttleMode())
        return ShuttleFill();
    const bool filled = Fill();
    // Records still in the queue have not been reported played, so playing is not over even when
    // nothing is left to put.
    return filled || !m_queue.empty();
}

bool CMidiPlayScheduler::Put(std::int32_t time, std::uint32_t word, std::uint32_t reverse, std::uintptr_t reference,
                             std::uintptr_t reference2)
{
    TTimerEvent record;
    record.time = time;
    record.word = word;
    record.reverse = reverse;
    record.reference = reference;
    record.reference2 = reference2;
    // Kept for Fill, which places the loop's jump at the last record's time when the model ends
    // before the range does.
    m_lastRecordTime = time;
    return PutEvent(m_output, record) != 0;
}

std::uintptr_t CMidiPlayScheduler::Enqueue(CMidiTrackEvent* event, int index, int part, std::int32_t time)
{
    TEntry entry;
    entry.id = m_nextId++;
    entry.event = event;
    entry.index = index;
    entry.part = part;
    entry.time = time;
    // Entries stand in the order in which their records are put; OnEventsTaken relies on this when
    // it takes everything up to a number as played.
    m_queue.push_back(entry);
    return entry.id;
}

bool CMidiPlayScheduler::ShouldPut(CMidiTrackEvent* event, std::int32_t linearTime) const
{
    // A note starting exactly at the range end is left out, while a note end at the same tick
    // still passes and closes its note.
    if (IsNoteOn(event) && linearTime == m_player.GetLinearRangeEnd())
        return false;
    // Only the first track sets the tempo; tempo events on other tracks are ignored.
    if (IsTempo(event) && event->GetTrack() != Midi()->GetFirstTrack())
        return false;
    if (event->MessageCount() < 1 || event->IsEndOfTrack())
        return false;
    if (IsNoteOn(event)) {
        // A tie's continuation sounds again only after a jump: not when its previous piece was just played.
        if (const CMidiDurationEvent* previous = static_cast<CMidiDurationEvent*>(event)->GetPreviousPiece()) {
            if (previous->GetMeasure() == event->GetMeasure())
                return false;
            // Needs a live iterator, which holds because ShouldPut is called only from inside
            // Fill's walk.
            const CMidiTrackIterator* track = m_iterator->GetCurrentIterator();
            if (track && previous->GetSystem() == track->GetPreviousPlayedSystem())
                return false;
        }
    }
    return true;
}

// Puts the pending event's messages from its index on; false when the buffer filled first (the index stays).
bool CMidiPlayScheduler::PutPending()
{
    CMidiTrackEvent* event = m_pending.event;
    if (m_pending.index == 1 && event->HasDuration() == false && !IsNoteEnd(event)) {
        // nothing to track for events without a note
    } else if (m_pending.index == 1 && m_pending.part >= 0 &&
               m_pending.part < static_cast<int>(m_sounding.size())) {
        auto& sounding = m_sounding[static_cast<std::size_t>(m_pending.part)];
        CMidiDurationEvent* note = NoteOf(event);
        if (IsNoteOn(event)) {
            // If the buffer was full before message 1, the index is still 1 and this runs again at
            // the next attempt; the search keeps the note from being listed twice.
            if (note && std::find(sounding.begin(), sounding.end(), note) == sounding.end())
                sounding.push_back(note);
        } else if (IsNoteEnd(event)) {
            sounding.erase(std::remove(sounding.begin(), sounding.end(), note), sounding.end());
        }
    }
    const int count = event->MessageCount();
    for (int k = m_pending.index; k <= count; ++k) {
        if (IsBufFull(m_output)) {
            // The index names the first message not yet put. With three messages and room for two,
            // 3 is kept and the next call puts only the third.
            m_pending.index = k;
            return false;
        }
        const std::uintptr_t id = Enqueue(event, k, m_pending.part, m_pending.time);
        Put(m_pending.recordTime, EventWord(*event, k), 0, id, 0);
    }
    m_pending = {};
    return true;
}

// Puts the note-off of every note still sounding in a part. Each note leaves the list once
// handled, so after a full buffer a second call goes on with the remaining ones. False means the
// buffer filled first.
bool CMidiPlayScheduler::QueueSoundingNoteEnds(std::int32_t recordTime, int part)
{
    if (part < 0 || part >= static_cast<int>(m_sounding.size()))
        return true;
    auto& sounding = m_sounding[static_cast<std::size_t>(part)];
    while (!sounding.empty()) {
        if (IsBufFull(m_output))
            return false;
        // A tied note ends with its last piece, so the end event is taken from there although the
        // list holds first pieces.
        CMidiDurationEvent* last = LastPiece(sounding.front());
        if (CMidiTrackEvent* end = last ? last->GetEndEvent() : nullptr) {
            const std::uintptr_t id = Enqueue(end, 1, part, recordTime);
            Put(recordTime, EventWord(*end, 1), EventWord(*end, -1), id, id);
        }
        sounding.erase(sounding.begin());
    }
    return true;
}

// False means there is nothing more to put: no model, or the end reached without a loop. True also
// covers a full buffer and the call in which the walk has just run out; the call after that
// decides between looping and stopping.
bool CMidiPlayScheduler::Fill()
{
    CMidi* midi = Midi();
    if (!midi || !m_iterator)
        return false;
    if (m_iteratorDone && !m_pending.event && !m_pending.marker)
        return LoopBack(m_lastRecordTime);
    if (IsBufFull(m_output))
        return true;
    if (m_pending.marker) {
        // Note ends left over from the last attempt go first, so that the part's marker still
        // follows all of them.
        if (!QueueSoundingNoteEnds(m_pending.recordTime, m_pending.part))
            return true;
        const std::uintptr_t id = Enqueue(nullptr, 0, m_pending.part, m_pending.time);
        Put(m_pending.recordTime, 0, 0, id, 0);
        m_pending = {};
        if (IsBufFull(m_output))
            return true;
    } else if (m_pending.event && !PutPending()) {
        return true;
    }
    const std::int32_t offset = m_player.GetTimeOffset();
    while (m_iterator->Next()) {
        const CMidiIteratorPos& position = m_iterator->GetPosition();
        const std::int32_t t = m_iterator->GetTime(0);
        const std::int32_t d = t - offset;
        const std::int32_t rangeEnd = m_player.GetLinearRangeEnd();
        // A negative range end means no limit. With an end of 960 an event at 960 is still looked
        // at, and one at 961 ends the walk.
        if (rangeEnd >= 0 && rangeEnd < t) {
            m_iteratorDone = true;
            return LoopBack(rangeEnd);
        }
        const int part = midi->IndexOfPart(position.GetPart());
        CMidiTrackEvent* event = position.GetEvent();
        // A position without an event is a part marker, handled below the block.
        if (event) {
            if (!ShouldPut(event, t))
                continue;
            m_pending = {event, 1, part, event->GetAbsoluteTime(), d, false};
            if (!PutPending())
                return true;
            continue;
        }
        // Noted as pending before the note ends are put, so that a buffer filling midway leaves
        // the marker to be resumed.
        m_pending = {nullptr, 0, part, t, d, true};
        if (!QueueSoundingNoteEnds(d, part))
            return true;
        const std::uintptr_t id = Enqueue(nullptr, 0, part, m_player.MapToPart(std::max(part, 0), t));
        Put(d, 0, 0, id, 0);
        m_pending = {};
        if (IsBufFull(m_output))
            return true;
    }
    // Set without looping yet; the next call finds nothing pending and goes to LoopBack.
    m_iteratorDone = true;
    return true;
}

bool CMidiPlayScheduler::LoopBack(std::int32_t tick)
{
    if (!m_player.GetLoop())
        return false;
    const std::int32_t start = m_player.MapFromPart(0, std::max(m_player.GetRangeStart(), 0));
    // A loop of no length would put jumps for ever without playing anything.
    if (tick <= start)
        return false;
    // The player moves first, because both the jump word and the reseat below read its new linear
    // time.
    m_player.SetPositions(start, false);
    const std::uint32_t jump = MakeTimerWord(TimerCommand::kJump, static_cast<std::uint32_t>(m_player.GetLinearTime()));
    Put(tick, jump, jump, 0, 0);
    ResetSounding();
    // This also clears m_iteratorDone, so the fill goes on from the loop's start.
    Reseat(false, m_player.GetLinearTime());
    return true;
}

void CMidiPlayScheduler::OnEventsTaken(std::uintptr_t reference)
{
    // Start, jump and shuttle records carry reference 0 and have no entry to process.
    if (reference != 0) {
        const auto found = std::find_if(m_queue.begin(), m_queue.end(),
                                        [reference](const TEntry& entry) { return entry.id == reference; });
        if (found != m_queue.end()) {
            // Counts the found entry too: with 5, 6, 7 and 8 queued, a report for 7 takes three
            // entries and leaves 8.
            const auto count = static_cast<std::size_t>(found - m_queue.begin()) + 1;
            for (std::size_t i = 0; i < count && !m_queue.empty(); ++i) {
                const TEntry entry = m_queue.front();
                // The entry is copied and removed before it is processed, since the hints sent
                // there may lead back here and shorten the queue; the empty test in the loop
                // covers that case.
                m_queue.pop_front();
                ProcessPlayedEntry(entry);
            }
        }
    }
    SetPending_WM_TAKENEVENT(m_output, 0);
}

void CMidiPlayScheduler::ProcessPlayedEntry(const TEntry& entry)
{
    CMidi* midi = Midi();
    if (!midi)
        return;
    if (entry.part >= 0) {
        m_player.SetPartPosition(entry.part, entry.time);
        // The player's current time follows part 0, or whichever part is played while part 0 has
        // no position yet.
        if (entry.part == 0 || m_player.GetPartPosition(0) < 0)
            m_player.SetCurrentTimeField(entry.time);
    }
    CMidiTrackEvent* event = entry.event;
    // An event of several messages has several entries but acts once, when its first message has
    // been played.
    if (!event || entry.index != 1)
        return;
    if (IsNoteOn(event)) {
        CPlayHighlight hint(event, entry.index, true);
        midi->SendHint(CHint::kPlayHighlight, &hint);
        m_highlights.push_back(event);
    } else if (IsNoteEnd(event)) {
        CMidiDurationEvent* note = NoteOf(event);
        // The end may come from a later tied piece than the one highlighted, so both are traced to
        // their first piece. If no highlight is found, the hint names the note itself.
        const auto lit = std::find_if(m_highlights.begin(), m_highlights.end(),
                                      [note](CMidiTrackEvent* on) { return NoteOf(on) == note; });
        CPlayHighlight hint(lit != m_highlights.end() ? *lit : note, entry.index, false);
        midi->SendHint(CHint::kPlayHighlight, &hint);
        if (lit != m_highlights.end())
            m_highlights.erase(lit);
    } else if (event->GetStatusKind() == CMidiTrackEvent::kProgramChange) {
        GetMidiPortManager()->SetChannelProgram(event->GetValue(), event->GetChannelInstrument());
    } else if (IsTempo(event)) {
        m_player.TakeTempo(event->GetValue());
    } else if (event->GetStatusKind() == CMidiTrackEvent::kController) {
        CMidiInstrument* instrument = event->GetChannelInstrument();
        // The controller's value lies above the low seven bits: 8199, which is 64 * 128 + 7, gives
        // 64.
        const int value = event->GetValue() >> 7 & 0x7F;
        // A pan or volume the user has set is kept against the controllers in the model.
        if (event->GetSubKind() == 10 && !(instrument && instrument->IsPanSet()))
            GetMidiPortManager()->SetChannelPan(value, instrument);
        else if (event->GetSubKind() == 7 && !(instrument && instrument->IsVolumeSet()))
            GetMidiPortManager()->SetChannelVolume(value, instrument);
    }
}

bool CMidiPlayScheduler::GetDirection() const
{
    // Without an iterator the direction counts as forward.
    return !m_iterator || m_iterator->GetDirection() != 0;
}

void CMidiPlayScheduler::OnTrackInserted(CMidiTrack* track)
{
    if (m_iterator)
        m_iterator->AddTrack(track);
}

void CMidiPlayScheduler::OnTrackRemoved(CMidiTrack* track)
{
    const auto onTrack = [track](const CMidiTrackEvent* event) { return event && event->GetTrack() == track; };
    std::erase_if(m_highlights, onTrack);
    // If the timer later reports a removed entry, nothing is found, and the entries before it wait
    // for the next report that matches.
    std::erase_if(m_queue, [&](const TEntry& entry) { return onTrack(entry.event); });
    for (auto& sounding : m_sounding)
        std::erase_if(sounding, [&](const CMidiDurationEvent* note) { return onTrack(note); });
    if (onTrack(m_pending.event))
        m_pending = {};
    if (m_iterator)
        m_iterator->RemoveTrack(track);
}

// Drops the pointers held to one event: in the highlights, the queue, the sounding notes and the
// pending slot. The iterator is told as well, so that it does not stay on the event.
void CMidiPlayScheduler::OnEventRemoved(CMidiTrackEvent* event)
{
    if (const auto lit = std::find(m_highlights.begin(), m_highlights.end(), event); lit != m_highlights.end())
        m_highlights.erase(lit);
    std::erase_if(m_queue, [event](const TEntry& entry) { return entry.event == event; });
    for (auto& sounding : m_sounding)
        std::erase(sounding, event);
    if (m_pending.event == event)
        m_pending = {};
    if (m_iterator)
        m_iterator->ForgetEvent(event);
}

void CMidiPlayScheduler::Detach(CMidi* midi)
{
    if (midi != Midi())
        return;
    m_iterator.reset();
    // Still sends hints to the model, so Detach has to be called while the model is alive and the
    // player still holds it.
    ClearHighlights();
}

void CMidiPlayScheduler::ShuttleTo(std::int32_t tick)
{
    tick = std::max(tick, 0);
    if (!Midi() || !m_iterator) {
        // With nothing to walk, only the position is remembered, for a later move to start from.
        m_shuttlePosition = tick;
        return;
    }
    // The iterator walks forward with direction 1 and backward with 0; the buffer takes +1 and -1.
    const bool forward = tick >= m_shuttlePosition;
    // On a change of direction the records put for the old direction are thrown away and playback
    // is set back to the old position. A tick equal to the position turns nothing round.
    if (tick != m_shuttlePosition && forward != GetDirection()) {
        ClearCircularBuffer(m_output);
        if (CMidiPlayback* playback = FindMidiPlayback())
            playback->GoTo(m_shuttlePosition);
        CBufSetDir(m_output, forward ? 1 : -1);
        // Walk on from the old position the other way (backward: what lies at or before it).
        m_iterator->SeekInDirection(forward ? 1 : 0, 0, forward ? m_shuttlePosition : m_shuttlePosition + 1);
        m_pending = {};
    }
    // Ordered whichever way the move goes: from 480 to 240 the window is 240 to 480.
    m_shuttleStart = std::min(m_shuttlePosition, tick);
    m_shuttleEnd = std::max(m_shuttlePosition, tick);
    m_shuttlePosition = tick;
    ShuttleFill();
}

// Puts the events inside the shuttle window and answers whether anything was put or the buffer is
// full. Events beyond the window wait for the next ShuttleTo.
bool CMidiPlayScheduler::ShuttleFill()
{
    if (!Midi() || !m_iterator || m_iteratorDone)
        return false;
    if (IsBufFull(m_output))
        return true;
    bool put = false;
    const auto putMessages = [&]() {
        CMidiTrackEvent* event = m_pending.event;
        for (int k = m_pending.index; k <= event->MessageCount(); ++k) {
            if (IsBufFull(m_output)) {
                m_pending.index = k;
                return false;
            }
            // Each record also carries the word for the opposite direction. With reference 0, its
            // report changes no positions or highlights.
            Put(m_pending.recordTime, EventWord(*event, k), EventWord(*event, -k), 0, 0);
            put = true;
        }
        m_pending = {};
        return true;
    };
    if (m_pending.event && !putMessages())
        return true;
    const bool forward = GetDirection();
    while (m_iterator->Next()) {
        CMidiTrackEvent* event = m_iterator->GetPosition().GetEvent();
        if (!event)
            continue;
        const std::int32_t t = m_iterator->GetTime(0);
        if ((forward && t > m_shuttleEnd) || (!forward && t < m_shuttleStart)) {
            // Beyond the window: back one step, so that the next sweep meets this event again.
            m_iterator->SeekInDirection(forward ? 1 : 0, 0, forward ? t : t + 1);
            break;
        }
        // Meta events, tempo changes among them, are not sent while shuttling.
        if (event->GetStatusKind() == CMidiTrackEvent::kMeta || event->MessageCount() < 1)
            continue;
        // A tied continuation is skipped so that the note is not struck again in the middle.
        if (IsNoteOn(event) && static_cast<CMidiDurationEvent*>(event)->GetPreviousPiece())
            continue;
        // No part is given, since shuttle records are not tracked per part.
        m_pending = {event, 1, -1, t, t, false};
        if (!putMessages())
            return true;
    }
    return put;
}
