// The player's positions, its two time scales, the tempo and the session set-up, and what it does when the model
// changes under it.

#include <algorithm>
#include <array>
#include <map>

#include "midi/Midi.h"
#include "midi/MidiEventWalk.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiTrackEvent.h"
#include "midi/PlaySequence.h"
#include "playback/MidiInstrumentChannel.h"
#include "playback/MidiKeyboardMap.h"
#include "playback/MidiPlayScheduler.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/MidiRecorderLink.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"

namespace {

// Every instrument takes the program, volume (controller 7) and pan (controller 10) of the latest of its events
// that starts at or before the tick (part time); an instrument without such an event keeps what it has.
void TakeInstrumentStateAt(const CMidi& midi, std::int32_t tick)
{
    enum { kProgram, kVolume, kPan, kKinds };
    // A time of -1 marks a kind with no event found so far, so the first event at tick 0 or later
    // replaces it, and the loop after the walk can tell "nothing found" from a real value of 0.
    struct TLatest {
        std::int32_t time = -1;
        int value = 0;
    };
    std::map<CMidiInstrument*, std::array<TLatest, kKinds>> latest;
    ForEachMidiEvent(midi, [&](const CMidiTrackEvent* event) {
        CMidiInstrument* instrument = event->GetChannelInstrument();
        const std::int32_t time = event->GetAbsoluteTime();
        if (!instrument || time > tick)
            return;
        int kind = -1;
        int value = 0;
        if (event->GetStatusKind() == CMidiTrackEvent::kProgramChange) {
            kind = kProgram;
            value = event->GetValue();
        } else if (event->GetStatusKind() == CMidiTrackEvent::kController &&
                   (event->GetSubKind() == 7 || event->GetSubKind() == 10)) {
            kind = event->GetSubKind() == 7 ? kVolume : kPan;
            // A volume stored as 100 * 128 + 5 = 12805 gives 100 here.
            value = event->GetValue() >> 7 & 0x7F;  // the upper 7 bits of the 14-bit value
        }
        if (kind < 0)
            return;
        TLatest& slot = latest[instrument][static_cast<std::size_t>(kind)];
        // The comparison includes equality, so of two events of one kind on the same tick the one
        // that the walk visits later wins.
        if (time >= slot.time)
            slot = {time, value};
    });
    for (const auto& [instrument, values] : latest) {
        if (values[kProgram].time >= 0)
            instrument->SetChasedProgram(values[kProgram].value);
        if (values[kVolume].time >= 0)
            instrument->TakeChannelVolume(values[kVolume].value);
        if (values[kPan].time >= 0)
            instrument->TakePan(values[kPan].value);
    }
}

}  // namespace

// Takes the new time in the scale of part 0, finds the system it falls in, marks the parts that
// have run out and sends the time hint. The range check comes last, because it may stop playback
// and rewind.
void CMidiPlayer::SetCurrentTime(std::int32_t partTime)
{
    m_currentTime = partTime;
    if (m_midi && PartCount() > 0) {
        CMidiPart* part = m_midi->GetPart(0);
        // The search starts from the system already held, if that belongs to part 0; otherwise the
        // whole part is searched. Negative times, as in a count-in, are looked up as tick 0.
        CMidiSystem* system = m_currentSystem && m_currentSystem->GetPart() == part
                                  ? part->FindSystemNear(m_currentSystem, std::max(partTime, 0), false)
                                  : part->FindSystemAt(std::max(partTime, 0), false);
        m_currentSystem = system;
        m_repetition = 0;
        if (system && !system->GetNext() && partTime >= system->GetEndTick()) {
            // A last system of no length has no repetitions to count.
            const std::int32_t length = system->GetLengthTicks();
            // Time past the end of the last system is counted in further passes of that system.
            // With a length of 1920 and an end at 7680, time 7680 gives 0 / 1920 + 1 = 1 and time
            // 9600 gives 2.
            if (length > 0)
                m_repetition = (partTime - system->GetEndTick()) / length + 1;
        }
    }
    // Ends are kept in linear time, one tick past the part's end, and -1 means no end is known.
    // For a part that ends at 7680 the stored end is 7681, so its position becomes the finished
    // mark -2 from linear time 7682 on. Shuttle and recording leave the positions alone, so there
    // a part can run past its end.
    if (!m_shuttle && !m_recording)
        for (std::size_t p = 0; p < m_positions.size() && p < m_ends.size(); ++p)
            if (m_ends[p] >= 0 && m_ends[p] < m_linearTime)
                m_positions[p] = -2;
    SendTimeHint(true);
    // A negative range end means that no range is set. The end tick itself still belongs to the
    // range, since the stop comes only with a later time.
    if (m_rangeEnd >= 0 && partTime > m_rangeEnd && IsPlaying()) {
        m_atStart = true;
        StopPlaying();
        Rewind();
    }
}

// Places every part at the linear time given. The ends are worked out anew only on request;
// without that they stay as they are, unless the number of parts has changed, in which case all
// become -1 and no part is marked as finished.
void CMidiPlayer::SetPositions(std::int32_t linearTime, bool withEnds)
{
    const int parts = PartCount();
    m_positions.assign(static_cast<std::size_t>(parts), -1);
    if (withEnds || m_ends.size() != static_cast<std::size_t>(parts)) {
        m_ends.assign(static_cast<std::size_t>(parts), -1);
        if (withEnds)
            for (int p = 0; p < parts; ++p)
                m_ends[static_cast<std::size_t>(p)] = PartEndTime(p) + 1;
    }
    for (int p = 0; p < parts; ++p)
        m_positions[static_cast<std::size_t>(p)] = MapToPart(p, linearTime);
    // The current time is the position of the first part, not the linear time; the two differ as
    // soon as the sequence repeats or skips a system. Without parts it keeps its old value.
    if (parts > 0)
        m_currentTime = m_positions.front();
    m_linearTime = linearTime;
}

// Linear time runs on through the played sequence, while part time is a place in the part. If the
// sequence plays a first system of 1920 ticks twice, entry 1 starts at linear 1920 but at part
// tick 0, so linear 2400 gives 0 + (2400 - 1920) = 480.
std::int32_t CMidiPlayer::MapToPart(int part, std::int32_t linearTime) const
{
    const CPlaySequence* sequence = GetPlaySequence(part);
    // During shuttle and recording the two scales are the same, and so they are without a
    // sequence. MapFromPart makes the same choice, and the two must agree.
    if (m_shuttle || m_recording || !sequence || sequence->GetCount() == 0)
        return linearTime;
    int entry = sequence->FindEntryAtTime(linearTime);
    // A time before the first entry is measured back from that entry: with a start of 0, linear
    // -960 gives 960 ticks before its system. Other times without an entry are measured on from
    // the last one, past its end.
    if (entry < 0)
        entry = linearTime < sequence->GetStartTicks(0) ? 0 : sequence->GetCount() - 1;
    return sequence->GetSystem(entry)->GetStart() + (linearTime - sequence->GetStartTicks(entry));
}

// Goes the other way from MapToPart. Since a repeated system has several linear times, the result
// is just one of them, and mapping there and back need not return the same linear time. Negative
// part times become 0.
std::int32_t CMidiPlayer::MapFromPart(int part, std::int32_t partTime) const
{
    if (partTime < 0)
        return 0;
    const CPlaySequence* sequence = GetPlaySequence(part);
    if (m_shuttle || m_recording || !sequence || sequence->GetCount() == 0 || !m_midi)
        return partTime;
    CMidiSystem* system = m_midi->GetPart(part)->FindSystemAt(partTime, false);
    // A system the sequence does not play maps to the nearest played one after it, else before it.
    for (CMidiSystem* s = system; s; s = s->GetNext())
        if (const int entry = sequence->FindSystemNear(s, 0, true); entry >= 0)
            return sequence->GetStartTicks(entry) + (s == system ? partTime - s->GetStart() : 0);
    // Reached when neither the system at this time nor one after it is played. The result is then
    // the end of the nearest played system before it, not its start.
    for (CMidiSystem* s = system ? system->GetPrevious() : nullptr; s; s = s->GetPrevious())
        if (const int entry = sequence->FindSystemNear(s, 0, true); entry >= 0)
            return sequence->GetStartTicks(entry) + s->GetLengthTicks();
    return partTime;
}

// Gives the end in linear time, repeats included: a last entry that starts at 5760 with a system
// of 1920 ticks ends at 7680. Without a sequence the part's own end serves, and an index outside
// the parts gives 0.
std::int32_t CMidiPlayer::PartEndTime(int part) const
{
    if (const CPlaySequence* sequence = GetPlaySequence(part); sequence && sequence->GetCount() > 0) {
        const int last = sequence->GetCount() - 1;
        return sequence->GetStartTicks(last) + sequence->GetSystem(last)->GetLengthTicks();
    }
    return m_midi && part >= 0 && part < PartCount() ? m_midi->GetPart(part)->GetEndTicks() : 0;
}

std::int32_t CMidiPlayer::FirstFlaggedTime() const
{
    // The flag is the score measure's highlight: the measures that the score editor's measure selection lists
    // (CSelection sets it on every measure of the selected block). Playback then starts no earlier than the
    // first of them. A model without a score has no such measures.
    if (!m_midi || !m_midi->GetScore())
        return -1;
    std::int32_t first = -1;
    for (int p = 0; p < PartCount(); ++p) {
        const CMidiPart* part = m_midi->GetPart(p);
        // Parts and tracks without a partner of the score type are passed over, so they have no
        // say in the start.
        if (!dynamic_cast<const CPart*>(part->GetScorePartner()))
            continue;
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            if (!dynamic_cast<const CStaff*>(track->GetScorePartner()))
                continue;
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                const CMidiMeasure* measure = track->GetMeasureByIndex(m);
                const auto* scoreMeasure = dynamic_cast<const CMeasure*>(measure->GetScorePartner());
                if (!scoreMeasure || !scoreMeasure->IsHighlighted() || !measure->GetSystem())
                    continue;
                const std::int32_t start = measure->GetSystem()->GetStart();
                if (first < 0 || start < first)
                    first = start;
                // The first highlighted measure of a track is enough, provided that measures are
                // in time order. Other tracks are still searched, since their selection may begin
                // earlier.
                break;
            }
        }
    }
    return first;
}

// The result may also be -2, the mark SetCurrentTime gives a finished part; -1 stands for no
// position or an index out of range.
std::int32_t CMidiPlayer::GetPartPosition(int part) const
{
    return part >= 0 && part < static_cast<int>(m_positions.size()) ? m_positions[static_cast<std::size_t>(part)]
                                                                    : -1;
}

void CMidiPlayer::SetPartPosition(int part, std::int32_t time)
{
    if (part >= 0 && part < static_cast<int>(m_positions.size()))
        m_positions[static_cast<std::size_t>(part)] = time;
}

std::int32_t CMidiPlayer::GetTempo() const
{
    return m_tempo->GetMicroseconds();
}

void CMidiPlayer::SendSessionSetup()
{
    if (!m_midi)
        return;
    const std::uint32_t mask = GetMidiPortManager()->GetOutputPortMask();
    MidiMessage(MakeTimerWord(TimerCommand::kReset, 0), 0);
    // The division is cut to 14 bits and moved up by 10 within the argument: 480 becomes 480 *
    // 1024 = 491520.
    const auto division = static_cast<std::uint32_t>(m_midi->GetDivision()) & 0x3FFFu;
    MidiMessage(MakeTimerWord(TimerCommand::kDivision, division << 10), mask);
    // A tempo set by hand outlives the session set-up; otherwise the model's tempo at the current
    // time is looked up again before it is sent.
    if (!m_tempoByHand)
        ResetTempo();
    SendTempo();
    // The transposition goes out as a 12-bit two's complement number below twelve set bits: -2
    // becomes 0xFFE and the whole argument 0xFFFFFE. Without the mask the sign bits would spill
    // over the upper fields.
    const auto semitones = static_cast<std::uint32_t>(m_midi->GetTransposition()) & 0xFFFu;
    MidiMessage(MakeTimerWord(TimerCommand::kTransposition, 0xFFFu << 12 | semitones), 0);
    GetMidiPortManager()->RegisterAll(*m_midi);
    SendStaffVoiceMutes(*m_midi);
}

// The argument is the linear time at which the tempo holds, with negative times sent as 0. A tempo
// set by hand sends all bits set instead of a time.
void CMidiPlayer::SendTempo()
{
    const std::uint32_t argument =
        m_tempoByHand ? 0xFFFFFFFFu : static_cast<std::uint32_t>(std::max(m_linearTime, 0));
    MidiMessage(m_tempo->PackMessage(1), argument);
    CMidiPortManager::NotifyConsole(CMidiPortManager::kNotifyTempo);
}

// Converts beats per minute to microseconds per beat in whole numbers: 120 gives 500000 and 130
// gives 461538. From here on TakeTempo ignores incoming tempos until ResetTempo clears the flag. A
// value of 0 or less is refused and changes nothing.
bool CMidiPlayer::SetTempo(int beatsPerMinute)
{
    if (beatsPerMinute <= 0)
        return false;
    m_tempo->SetMicroseconds(60000000 / beatsPerMinute);
    m_tempoByHand = true;
    if (IsPlaying())
        SendTempo();
    return true;
}

// Goes back to the model's tempo at the current time, or to the default if there is no model or no
// tempo event. The flag must be cleared before SendTempo, which would otherwise send the argument
// for a tempo set by hand.
void CMidiPlayer::ResetTempo()
{
    std::int32_t microseconds = CMidiTempo::kDefaultMicroseconds;
    if (m_midi)
        if (const CMidiTrackEvent* event = m_midi->FindTempoEvent(std::max(m_currentTime, 0) + 1))
            microseconds = event->GetValue();
    m_tempo->SetMicroseconds(microseconds);
    m_tempoByHand = false;
    if (IsPlaying())
        SendTempo();
}

// ResetTempo comes first, so a tempo set by hand is gone before the session set-up reads the flag.
// The instruments take their state at the current time before their channels are set up, and
// channels whose instrument has no events are not sent.
void CMidiPlayer::ResetToDocument()
{
    if (!m_midi)
        return;
    ResetTempo();
    TakeInstrumentStateAt(*m_midi, std::max(m_currentTime, 0));
    SendSessionSetup();
    const CMidiInstrumentList& list = m_midi->GetInstrumentList();
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i)->GetEventUses() > 0)
            list.GetAt(i)->SendChannelSetup();
    GetMidiPortManager()->ResendPortVolumes();
}

// A tempo set by hand wins over the one given here. No tempo message is sent, unlike in SetTempo;
// just the stored value changes and the console is told.
void CMidiPlayer::TakeTempo(std::int32_t microseconds)
{
    if (m_tempoByHand || microseconds <= 0)
        return;
    m_tempo->SetMicroseconds(microseconds);
    CMidiPortManager::NotifyConsole(CMidiPortManager::kNotifyTempo);
}

void CMidiPlayer::OnTrackInserted(CMidiTrack* track)
{
    m_scheduler->OnTrackInserted(track);
}

// The recorder is optional, but the scheduler is expected to exist. Both must hear of the removal,
// as the recorder keeps track pointers of its own.
void CMidiPlayer::OnTrackRemoved(CMidiTrack* track)
{
    m_scheduler->OnTrackRemoved(track);
    if (m_recorder)
        m_recorder->OnTrackRemoved(track);
}

void CMidiPlayer::OnEventRemoved(CMidiTrackEvent* event)
{
    m_scheduler->OnEventRemoved(event);
}

// Does nothing for a model other than the one held. OnMidiDestroyed and the scheduler are told
// while m_midi is still set; the pointer is cleared before the playback stops, so that the stop
// finds no model. ForgetAll therefore has to use the parameter.
void CMidiPlayer::DetachDocument(CMidi* midi)
{
    if (!midi || midi != m_midi)
        return;
    OnMidiDestroyed(midi);
    m_scheduler->Detach(midi);
    CMidiPlayback* playback = FindMidiPlayback();
    const bool current = playback && playback->GetPlayer() == this;
    m_midi = nullptr;
    if (current) {
        playback->StopPlaying();
        playback->SetPlayer(nullptr);
    }
    // The stop above no longer reaches the model, and a play begun without the playback window (a scheduler
    // driven directly) has no stop at all: the port manager must not keep the instruments that go with it.
    if (CMidiPortManager* ports = FindMidiPortManager())
        ports->ForgetAll(*midi);
}
