/*
 * Keeps the playback state of one model and turns timer ticks into play positions. Starting goes
 * through the shared playback object, which makes this player current and calls back into
 * BeginPlay or PrepareRecording before the timer runs. Then period messages advance the positions
 * and buffer requests pull more events from the scheduler until it runs dry, which stops and
 * rewinds. Rewind derives the range and start position from the model, and jumps during playback
 * are done by stopping, moving and starting again. Timer messages take effect only while this
 * player is the current one.
 */
#include "playback/MidiPlayer.h"

#include <algorithm>
#include <vector>

#include "midi/Hint.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiEvent.h"
#include "midi/MidiTrackEvent.h"
#include "midi/PlaySequence.h"
#include "playback/MidiPlayScheduler.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiRecorderLink.h"
#include "playback/PlayHints.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"

namespace {

// Shared by all players. While it is null EnsureRecorder makes nothing, and a request to record
// ends without effect.
CMidiPlayer::RecorderFactory g_recorderFactory = nullptr;

std::unique_ptr<IMidiPlayer> MakePlayer(CMidi& midi)
{
    return std::make_unique<CMidiPlayer>(midi);
}

}  // namespace

void CMidiPlayer::Install()
{
    CMidi::SetPlayerFactory(&MakePlayer);
}

void CMidiPlayer::SetRecorderFactory(RecorderFactory factory)
{
    g_recorderFactory = factory;
}

CMidiPlayer::CMidiPlayer(CMidi& midi) : m_midi(&midi), m_tempo(std::make_unique<CMidiTempo>(0))
{
    // Must exist before Rewind, which resets it.
    m_scheduler = std::make_unique<CMidiPlayScheduler>(*this);
    Rewind();
}

// Looks the playback object up without creating it. Stopping calls OnStopped on this player, so it
// has to happen while the members still exist; detaching then keeps the playback object from
// holding a dangling pointer.
CMidiPlayer::~CMidiPlayer()
{
    if (CMidiPlayback* playback = FindMidiPlayback(); playback && playback->GetPlayer() == this) {
        playback->StopPlaying();
        playback->SetPlayer(nullptr);
    }
}

int CMidiPlayer::PartCount() const
{
    return m_midi ? m_midi->GetPartCount() : 0;
}

// The playing flag belongs to the shared object, so it counts only for its current player; the
// players of other models report false.
bool CMidiPlayer::IsPlaying() const
{
    const CMidiPlayback* playback = FindMidiPlayback();
    return playback && playback->GetPlayer() == this && playback->IsPlaying();
}

bool CMidiPlayer::IsRecording() const
{
    const CMidiPlayback* playback = FindMidiPlayback();
    return playback && playback->GetPlayer() == this && playback->IsRecording();
}

void CMidiPlayer::StartPlaying(bool shuttle)
{
    if (!m_midi)
        return;
    CMidiPlayback* playback = GetMidiPlayback();
    // Both branches stop what is running: SetPlayer does so itself when the player changes.
    if (playback->GetPlayer() != this)
        playback->SetPlayer(this);
    else
        playback->StopPlaying();
    // Changed only after the stop, because the time hint sent while stopping still reports the
    // mode that was running.
    m_shuttle = shuttle;
    playback->StartPlaying();
}

void CMidiPlayer::StartRecording(int recordType)
{
    if (!m_midi)
        return;
    EnsureRecorder();
    CMidiPlayback* playback = GetMidiPlayback();
    if (playback->GetPlayer() != this)
        playback->SetPlayer(this);
    else
        playback->StopPlaying();
    m_shuttle = false;
    playback->StartRecording(recordType);
}

// Keeps an existing recorder, so a factory installed later affects only players that have none
// yet.
void CMidiPlayer::EnsureRecorder()
{
    if (!m_recorder && g_recorderFactory)
        m_recorder = g_recorderFactory(*this);
}

void CMidiPlayer::StopPlaying()
{
    if (CMidiPlayback* playback = FindMidiPlayback(); playback && playback->GetPlayer() == this)
        playback->StopPlaying();
}

// Adds an entry for every part, null ones included, so that the index in m_sequences stays the
// part's index.
void CMidiPlayer::BuildSequences()
{
    m_sequences.clear();
    for (int p = 0; p < PartCount(); ++p)
        m_sequences.push_back(BuildPlaySequence(*m_midi->GetPart(p)));
}

CPlaySequence* CMidiPlayer::GetPlaySequence(int part) const
{
    return part >= 0 && part < static_cast<int>(m_sequences.size()) ? m_sequences[static_cast<std::size_t>(part)].get()
                                                                   : nullptr;
}

// Returns 0 without a model and 1 otherwise. The sequences are rebuilt first, since the mapping
// between part and linear time depends on them.
int CMidiPlayer::Rewind()
{
    if (!m_midi)
        return 0;
    BuildSequences();
    const std::int32_t start = m_midi->GetPlayRangeStart();
    // A start of 0 counts as no start and is stored as -1, as is the end when the whole model
    // plays.
    m_rangeStart = start > 0 ? start : -1;
    m_rangeEnd = m_midi->GetPlayRangeEnd();
    if (m_midi->GetPlayAll()) {
        m_rangeEnd = m_linearRangeEnd = -1;
    } else {
        m_linearRangeEnd = m_rangeEnd >= 0 ? MapFromPart(0, m_rangeEnd) : -1;
    }
    // A flagged measure can only move the start later: with a range start of 480, a flag at 960
    // gives 960 and a flag at 240 changes nothing.
    const std::int32_t flagged = FirstFlaggedTime();
    if (flagged >= 0 && m_rangeStart < flagged)
        m_rangeStart = flagged;
    SetPositions(MapFromPart(0, std::max(m_rangeStart, 0)), true);
    m_scheduler->Reset();
    if (m_recorder)
        m_recorder->ClearInput();
    m_currentSystem = nullptr;
    // The first part that has a system supplies it; the playback object takes the measure and beat
    // lengths for the timer from there.
    for (int p = 0; p < PartCount() && !m_currentSystem; ++p)
        m_currentSystem = m_midi->GetPart(p)->GetFirstSystem();
    m_repetition = 0;
    m_atStart = true;
    SendStateHints();
    return 1;
}

void CMidiPlayer::SendStateHints()
{
    if (!m_midi)
        return;
    m_midi->SendHint(CHint::kPlayerRewound, nullptr);
    CMidiPortManager::NotifyConsole(CMidiPortManager::kNotifyPlayState);
}

void CMidiPlayer::SendTimeHint(bool running)
{
    if (!m_midi)
        return;
    const bool forward = m_scheduler->GetDirection();
    // The hint lives on the stack, so receivers must not keep its address after SendHint returns.
    CPlayTimeHint hint(m_midi, m_positions, m_linearTime, running, m_shuttle, forward);
    m_midi->SendHint(CHint::kPlayTime, &hint);
}

// Used for playback and, through PrepareRecording, for recording. The recording flag decides two
// things here: a recording does not loop, and it keeps the count-in offset that plain playback
// resets to 0.
void CMidiPlayer::BeginPlay()
{
    if (!m_midi)
        return;
    SendSessionSetup();
    m_atStart = false;
    m_loop = m_midi->GetLoop() && !m_recording;
    if (!m_recording)
        m_timeOffset = 0;
    SetPositions(std::max(m_linearTime, 0), true);
    m_scheduler->Start();
    m_midi->SendHint(0, nullptr);
    SendStateHints();
}

void CMidiPlayer::PrepareRecording(int recordType)
{
    if (!m_midi || !m_recorder)
        return;
    Rewind();
    m_timeOffset = m_recorder->GetCountInOffset(recordType);
    // Has to be set before BeginPlay, which would otherwise clear the offset just stored and might
    // turn looping on.
    m_recording = true;
    SetPositions(m_timeOffset, false);
    // Linear time starts at 0 although the positions were placed at the offset; OnPeriod adds the
    // offset to each tick.
    m_linearTime = 0;
    std::fill(m_ends.begin(), m_ends.end(), -1);
    // Type 2 skips BeginPlay, which is why looping is switched off separately below.
    if (recordType != 2)
        BeginPlay();
    m_loop = false;
    m_recorder->Begin(recordType);
}

// Called by the playback object after its flags are cleared, and also when a start fails. The
// recorder is closed while the recording flag still tells that there was one; without a model only
// this internal state is reset.
void CMidiPlayer::OnStopped()
{
    m_scheduler->Reset();
    if (m_recording && m_recorder)
        m_recorder->End();
    m_recording = false;
    if (!m_midi)
        return;
    GetMidiPortManager()->ReleaseAll(*m_midi);
    SendTimeHint(false);
    SendStateHints();
}

// Positions before the range start are raised to it: with a start of 960, a request for 480 goes
// to 960.
void CMidiPlayer::Locate(std::int32_t partTime)
{
    Relocate(MapFromPart(0, std::max(partTime, m_rangeStart)));
}

void CMidiPlayer::Relocate(std::int32_t linearTime)
{
    if (!m_midi)
        return;
    linearTime = std::max(linearTime, 0);
    // A type 2 recording is moved in place, without the stop and restart that other running
    // playback goes through.
    const bool stepTime = m_recording && m_recorder && m_recorder->GetRecordType() == 2;
    const bool wasPlaying = IsPlaying() && !stepTime;
    // Noted before the stop, because OnStopped clears the flag and the choice between
    // StartRecording and StartPlaying below would be lost.
    const bool wasRecording = m_recording;
    const int recordType = m_recorder ? m_recorder->GetRecordType() : 0;
    const bool byHand = m_tempoByHand;
    const std::int32_t tempo = GetTempo();
    if (wasPlaying) {
        GetMidiPlayback()->StopPlaying();
        Rewind();
    }
    SetPositions(linearTime, false);
    SetCurrentTime(m_currentTime);
    if (wasPlaying) {
        // A tempo set by hand is put back with its flag before the restart, so that it outlasts
        // the jump.
        if (byHand) {
            m_tempo->SetMicroseconds(tempo);
            m_tempoByHand = true;
        }
        if (wasRecording)
            GetMidiPlayback()->StartRecording(recordType);
        else
            GetMidiPlayback()->StartPlaying();
    }
}

void CMidiPlayer::MoveBySystems(int count)
{
    if (!m_midi || PartCount() == 0 || count == 0)
        return;
    CMidiPart* part = m_midi->GetPart(0);
    // With a play sequence the move counts entries of the unrolled order and stops at either end:
    // from entry 2 of 5, four steps on reach entry 4. An unchanged entry causes no relocation.
    if (CPlaySequence* sequence = GetPlaySequence(0)) {
        int entry = sequence->FindEntryAtTime(m_linearTime);
        // No entry at the current time means counting from the last one.
        if (entry < 0)
            entry = sequence->GetCount() - 1;
        const int target = std::clamp(entry + count, 0, sequence->GetCount() - 1);
        if (target != entry)
            Relocate(sequence->GetStartTicks(target));
        return;
    }
    CMidiSystem* system = part->FindSystemAt(std::max(m_currentTime, 0), false);
    if (!system)
        return;
    int index = part->GetSystemIndex(system);
    const int last = part->GetSystemCount() - 1;
    // Without a sequence, moving on past the last system counts repetitions of it. With last index
    // 3, start 5760 and length 1920, three steps from index 2 give index 3, then repetitions 1 and
    // 2, so the target is 5760 + 2 * 1920 = 9600. Moving back uses up the repetitions first.
    int repetition = index == last ? m_repetition : 0;
    int moved = 0;
    for (int step = 0; step < (count < 0 ? -count : count); ++step) {
        if (count > 0) {
            // A last system of length 0 ends the walk, since repeating it would not change the
            // time.
            if (index < last)
                ++index;
            else if (part->GetSystem(last)->GetLengthTicks() > 0)
                ++repetition;
            else
                break;
        } else if (index == last && repetition > 0) {
            --repetition;
        } else if (index > 0) {
            --index;
        } else {
            break;
        }
        ++moved;
    }
    if (moved == 0)
        return;
    const CMidiSystem* reached = part->GetSystem(index);
    Relocate(reached->GetStart() + repetition * reached->GetLengthTicks());
}

void CMidiPlayer::StepPlayPosition(int count)
{
    if (!m_midi || PartCount() == 0 || count == 0)
        return;
    std::vector<std::int32_t> starts;
    const CMidiPart* part = m_midi->GetPart(0);
    for (int t = 0; t < part->GetTrackCount(); ++t) {
        const CMidiTrack* track = part->GetTrack(t);
        for (int m = 0; m < track->GetMeasureCount(); ++m)
            for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
                if (dynamic_cast<const CMidiDurationEvent*>(event))
                    starts.push_back(event->GetAbsoluteTime());
    }
    if (starts.empty())
        return;
    std::sort(starts.begin(), starts.end());
    // Notes that start together, in a chord or on several tracks, count as one step.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    const std::int32_t now = m_currentTime;
    // The index of the note start that `count` steps reach: the first after now is one step on, the last before
    // now one step back; the walk stops at either end.
    const auto after = std::upper_bound(starts.begin(), starts.end(), now) - starts.begin();
    const auto before = std::lower_bound(starts.begin(), starts.end(), now) - starts.begin() - 1;
    const auto last = static_cast<std::ptrdiff_t>(starts.size()) - 1;
    if ((count > 0 && after > last) || (count < 0 && before < 0))
        return;
    // Example with starts 0, 480, 960 and now at 480: after is 2 and before is 0, so one step on
    // gives 960 and one back gives 0. From 500 one step back gives 480.
    const std::ptrdiff_t target =
        count > 0 ? std::min<std::ptrdiff_t>(after + count - 1, last) : std::max<std::ptrdiff_t>(before + count + 1, 0);
    Locate(starts[static_cast<std::size_t>(target)]);
}

void StepPlayPosition(int count)
{
    if (CMidiPlayback* playback = FindMidiPlayback())
        if (CMidiPlayer* player = playback->GetPlayer())
            player->StepPlayPosition(count);
}

// Ignored outside running shuttle playback. The scheduler moves first and the timer follows to the
// same time.
void CMidiPlayer::ShuttleTo(std::int32_t time)
{
    if (!m_shuttle || !IsPlaying())
        return;
    time = std::max(time, 0);
    m_scheduler->ShuttleTo(time);
    GetMidiPlayback()->GoTo(time);
}

void CMidiPlayer::OnPeriod(std::int32_t tick)
{
    const CMidiPlayback* playback = FindMidiPlayback();
    if (m_midi && playback && playback->GetPlayer() == this && playback->IsPlaying()) {
        const std::int32_t now = tick + m_timeOffset;
        // In shuttle mode the time can jump either way, so positions are set to the new time
        // outright; parts that have ended (-2) stay ended.
        if (m_shuttle) {
            for (std::int32_t& position : m_positions)
                if (position >= -1)
                    position = now;
            m_currentTime = now;
        } else {
            // Otherwise positions shift by the time passed, which keeps each part at its own
            // place. From linear time 480, a tick of 600 with offset 0 gives 120, so a part at 100
            // moves to 220. A position of -1 moves only while recording.
            const std::int32_t delta = now - m_linearTime;
            for (std::int32_t& position : m_positions)
                if (position >= 0 || (m_recording && position >= -1))
                    position += delta;
            m_currentTime += delta;
        }
        m_linearTime = now;
        SetCurrentTime(m_currentTime);
    }
    // Asked for again even when the message was ignored, otherwise no further period message would
    // be requested.
    SetPending_WM_PERIOD(m_scheduler->GetOutputBuffer(), 0);
}

void CMidiPlayer::OnTakenEvents(std::int32_t tick, std::uintptr_t reference)
{
    const CMidiPlayback* playback = FindMidiPlayback();
    if (!m_midi || !playback || playback->GetPlayer() != this || !playback->IsPlaying() || reference == 0 ||
        tick < 0) {
        // Re-armed in every case: a report that is dropped must not silence the following ones.
        SetPending_WM_TAKENEVENT(m_scheduler->GetOutputBuffer(), 0);
        return;
    }
    // Set before the scheduler handles the reference, so the player already shows the time of the
    // taken events.
    m_linearTime = tick + m_timeOffset;
    m_scheduler->OnEventsTaken(reference);
}

// Input is read only for the current, running player, but the next message is requested in any
// case, with handle 0 when there is no recorder.
void CMidiPlayer::OnInputEvents()
{
    const CMidiPlayback* playback = FindMidiPlayback();
    if (m_recorder && playback && playback->GetPlayer() == this && playback->IsPlaying())
        m_recorder->ReadInput();
    SetPending_WM_INPUTEVENT(m_recorder ? m_recorder->GetInputBuffer() : 0, 0);
}

// When no more events come, plain playback stops and rewinds. A recording runs on without output,
// and shuttle playback stays open so that the position can still be moved.
void CMidiPlayer::OnBufferRequest()
{
    CMidiPlayback* playback = FindMidiPlayback();
    if (!m_midi || !playback || playback->GetPlayer() != this || !playback->IsPlaying())
        return;
    const bool more = m_scheduler->FillMore();
    if (!more && !m_recording) {
        if (!m_shuttle) {
            // Set ahead of the stop so that the hints sent while stopping already find the player
            // at its start.
            m_atStart = true;
            playback->StopPlaying();
            Rewind();
        }
    } else if (more && m_shuttle) {
        playback->GoTo(m_scheduler->GetShuttlePosition());
    }
}
