/*
 * Links the players to the MIDI timer through one shared object. A start request lets the current
 * player set up its state, then opens the outputs and starts the timer; from then on the timer
 * drives everything, its queued messages arriving in event() and passing through
 * HandleTimerMessage to the player. Stopping runs the other way: timer and sound go down first,
 * and the player hears of it last. The playing flag ties these paths together, since stopping and
 * jumping do nothing while it is clear. Note previews run beside this with a timer of their own
 * and end when playback starts.
 */
#include "playback/MidiPlayback.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "midi/Midi.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrackEvent.h"
#include "playback/MidiPlayScheduler.h"
#include "playback/MidiPlayer.h"
#include "playback/MidiRecorderLink.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/PlaybackOptions.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerMessage.h"

namespace {

// Returns the pointer by reference so that creating, looking up and deleting work on the same
// static, which is built on the first call.
std::unique_ptr<CMidiPlayback>& Instance()
{
    static std::unique_ptr<CMidiPlayback> instance;
    return instance;
}

// Metronome beats are clicked by the timer; without a model the preview times notes at 120 ticks per quarter
// and 120 quarters per minute.
constexpr std::int64_t kDefaultDivision = 120;
constexpr std::int64_t kDefaultTempo = 500000;

}  // namespace

// The undo message of a negative index must reach the same port as the message it undoes, so for
// channel words bits 24-30 come from the status of the forward index: -2 takes its low 24 bits
// from message -2 and its port from message 2. Other words pass unchanged.
std::uint32_t EventWord(const CMidiTrackEvent& event, int index)
{
    const std::uint32_t packed = event.PackMessage(index);
    if (!IsChannelWord(packed))
        return packed;
    const int forward = index < 0 ? -index : index;
    return (packed & 0xFFFFFFu) | (event.GetStatus(forward) & 0x7F000000u);
}

CMidiPlayback* GetMidiPlayback()
{
    if (!Instance())
        Instance() = std::make_unique<CMidiPlayback>();
    return Instance().get();
}

CMidiPlayback* FindMidiPlayback()
{
    return Instance().get();
}

// reset() empties the pointer before it destroys the object, so FindMidiPlayback already gives
// null while the destructor runs. A later GetMidiPlayback makes a new object.
void DeleteMidiPlayback()
{
    Instance().reset();
}

CMidiPlayback::CMidiPlayback()
{
    setObjectName(QStringLiteral("MidiPlaybackWnd"));
    // Each preview ends once; a repeating timer would keep firing after the note is gone.
    m_previewTimer.setSingleShot(true);
    QObject::connect(&m_previewTimer, &QTimer::timeout, this, [this] { OnPreviewTimer(); });
}

// Playback stops while m_player is still set, so the player gets its OnStopped. A sounding preview
// still gets its end messages, only the handler is dropped.
CMidiPlayback::~CMidiPlayback()
{
    StopPlaying();
    m_previewEnded = nullptr;  // the services it calls may be gone at exit
    if (m_previewNote)
        EndNotePreview(m_previewNote);
    m_player = nullptr;
}

bool CMidiPlayback::LoadMidiTimerLibrary()
{
    return LoadTimerLibrary(this);
}

bool CMidiPlayback::IsMidiAvailable()
{
    return IsTimerLibraryLoaded();
}

std::uint32_t CMidiPlayback::GetMidiInputPortMask() const
{
    return GetMidiPortManager()->GetInputPortMask();
}

bool CMidiPlayback::StopEcho()
{
    // The :: is needed: the unqualified name would find this method and recurse.
    return ::StopEcho() != 0;
}

bool StartEchoIfEnabled()
{
    if (!GetEchoOption())
        return true;
    const CMidiPortManager* ports = GetMidiPortManager();
    return ::StartEcho(ports->GetInputPortMask(), ports->GetOutputPortMask()) != 0;
}

bool SwitchEcho(bool on)
{
    // Stored before anything starts, because StartEchoIfEnabled reads the option back.
    SetEchoOption(on);
    return on ? StartEchoIfEnabled() : ::StopEcho() != 0;
}

std::uint32_t CMidiPlayback::OutputMask() const
{
    return GetMidiPortManager()->GetOutputPortMask();
}

// Stopping comes before the switch so that OnStopped reaches the player that was running. Null
// detaches the current player, and no set-up is sent then.
void CMidiPlayback::SetPlayer(CMidiPlayer* player)
{
    if (m_playing)
        StopPlaying();
    m_player = player;
    if (m_player)
        m_player->SendSessionSetup();
}

void CMidiPlayback::StartPlaying()
{
    if (!m_player || !m_player->GetScheduler())
        return;
    if (m_previewNote)
        EndNotePreview(m_previewNote);
    // Set ahead of BeginPlay so that whoever receives the hints it sends already finds the player
    // playing.
    m_playing = true;
    m_player->BeginPlay();
    // The timer starts one tick early but not below 0: linear time 480 gives 479, and 0 stays 0.
    const std::int32_t start = std::max<std::int32_t>(m_player->GetLinearTime() - 1, 0);
    if (!StartTimerPlay(start, m_player->IsShuttleMode())) {
        // StartTimerPlay has already cleared m_playing, so StopPlaying would return at once; the
        // player is therefore told directly and rewound.
        m_player->OnStopped();
        m_player->Rewind();
    }
}

// Needs a recorder as well as a scheduler, otherwise nothing changes. The option, metronome and
// channel words go out after the player is prepared and before the timer starts.
void CMidiPlayback::StartRecording(int recordType)
{
    if (!m_player || !m_player->GetRecorder() || !m_player->GetScheduler())
        return;
    IMidiRecorder* recorder = m_player->GetRecorder();
    m_recording = m_playing = true;
    m_player->PrepareRecording(recordType);
    SendMetronomeSettings();
    MidiMessage(MakeTimerWord(TimerCommand::kOptionMask, 1u << 8), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kOptionFlags, (GetTimerOptionFlags() & 0xFFFFu) << 8), 0);
    const auto port = static_cast<std::uint32_t>(recorder->GetRecordPort()) & 0x7Fu;
    const auto channel = static_cast<std::uint32_t>(recorder->GetRecordChannel()) & 0xFu;
    // Port and channel share one value: port 3 and channel 9 give 3 << 16 | 9 << 12 = 0x39000.
    MidiMessage(MakeTimerWord(TimerCommand::kRecordChannel, port << 16 | channel << 12), 0);
    const std::int32_t start = std::max<std::int32_t>(m_player->GetLinearTime() - 1, 0);
    // Without a range end the recording runs on (the timer refuses an end before the start).
    const std::int32_t end = m_player->GetRangeEnd() >= 0 ? m_player->GetRangeEnd()
                                                          : std::numeric_limits<std::int32_t>::max();
    if (!StartTimerRecord(start, end, GetSynchroStartOption(), recordType)) {
        m_player->OnStopped();
        m_player->Rewind();
    }
}

// A second call returns at once, so OnStopped runs once per stop. Both flags here are clear by
// then, which is why the player relies on its own recording flag to know that a recorder must be
// closed.
void CMidiPlayback::StopPlaying()
{
    if (!m_playing)
        return;
    StopRecord();
    m_recording = false;
    StopTimer();
    DisableSound();
    m_playing = false;
    if (m_player)
        m_player->OnStopped();
}

void CMidiPlayback::GoTo(std::int32_t tick)
{
    if (m_playing && m_player && m_player->GetScheduler())
        GoToTime(tick, this, m_player->GetScheduler()->GetOutputBuffer(), 0);
}

void CMidiPlayback::SendWord(std::uint32_t word)
{
    MidiMessage(word, OutputMask());
}

void CMidiPlayback::SendEventMessages(const CMidiTrackEvent* event, int step, int first, int count)
{
    if (!event)
        return;
    if (count < 1)
        count = event->MessageCount();
    // Forward example with three messages, step 1 and first 0: first becomes 1, n starts at 3, and
    // indexes 1, 2, 3 are sent. With step -1 they are -1, -2, -3. Starting at 2 leaves 3 - 2 + 1 =
    // 2 messages.
    if (first == 0)
        first = step;
    if (step == 0)
        return;
    for (int n = count - std::abs(first) + 1; n > 0; --n, first += step)
        MidiMessage(EventWord(*event, first), OutputMask());
}

void CMidiPlayback::SendMetronomeSettings()
{
    MidiMessage(MakeTimerWord(TimerCommand::kOptionMask, 6u << 8), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kOptionFlags, (GetTimerOptionFlags() & 0xFFFFu) << 8), 0);
    // Puts the low 16 bits of a setting in bits 8-23, so 76 (0x4C) becomes 0x4C00 and a negative
    // number cannot spill into the bits above.
    const auto value = [](int v) { return (static_cast<std::uint32_t>(v) & 0xFFFFu) << 8; };
    MidiMessage(MakeTimerWord(TimerCommand::kMetronomePort, value(GetMetronomePort())), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kMetronomeChannel, value(GetMetronomeChannel())), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kMetronomeVelocity1, value(GetMetronomeVoice1Velocity())), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kMetronomeVelocity2, value(GetMetronomeVoice2Velocity())), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kMetronomeNote1, value(GetMetronomeVoice1Note())), 0);
    MidiMessage(MakeTimerWord(TimerCommand::kMetronomeNote2, value(GetMetronomeVoice2Note())), 0);
    const int countIn = m_player && m_player->GetRecorder() ? GetCountInMeasures(m_player->GetRecorder()->GetRecordType())
                                                            : GetCountInMeasures(0);
    MidiMessage(MakeTimerWord(TimerCommand::kCountIn, value(countIn)), 0);
}

// Enables sound before anything starts, so a caller whose start fails has to disable it again.
// Measure and beat lengths stay 0 without a model or a current system.
bool CMidiPlayback::PrepareTimer(int& measureMs, int& beatMs) const
{
    EnableSound(OutputMask());
    GetMidiPortManager()->ResendPortVolumes();
    measureMs = beatMs = 0;
    CMidi* midi = m_player ? m_player->GetMidi() : nullptr;
    CMidiSystem* system = m_player ? m_player->GetCurrentSystem() : nullptr;
    if (midi && system) {
        const std::int64_t tempo = m_player->GetTempo();
        measureMs = static_cast<int>(CMidi::TicksToMillisecondsAt(midi->GetDivision(), system->GetLengthTicks(), tempo));
        beatMs = static_cast<int>(CMidi::TicksToMillisecondsAt(midi->GetDivision(), system->GetTicksPerBeat(), tempo));
    }
    return true;
}

// Callers must have checked the player and its scheduler. The metronome voices are masked out for
// plain playback. Shuttle mode hands the timer its data through SetTimerData instead of
// StartTimer, and the position then moves through GoTo.
bool CMidiPlayback::StartTimerPlay(std::int32_t start, bool shuttle)
{
    int measureMs = 0;
    int beatMs = 0;
    PrepareTimer(measureMs, beatMs);
    const std::uint32_t options = GetTimerOptionFlags() & ~(TimerOption::kMetronomeVoice1 | TimerOption::kMetronomeVoice2);
    const TimerBufferHandle output = m_player->GetScheduler()->GetOutputBuffer();
    const int started = shuttle ? SetTimerData(1, measureMs, beatMs, -1, start, this, output, options, OutputMask())
                                : StartTimer(1, measureMs, beatMs, -1, start, this, output, options, OutputMask());
    m_playing = started != 0;
    if (!m_playing) {
        StopTimer();
        DisableSound();
    }
    return m_playing;
}

// Type 2 runs with kind 0 and no metronome voices; type 1 records without any input port; other
// types need one.
bool CMidiPlayback::StartTimerRecord(std::int32_t start, std::int32_t end, bool synchro, int type)
{
    int measureMs = 0;
    int beatMs = 0;
    PrepareTimer(measureMs, beatMs);
    const int kind = type != 2 ? 1 : 0;
    std::uint32_t options = GetTimerOptionFlags();
    if (type == 2)
        options &= ~(TimerOption::kMetronomeVoice1 | TimerOption::kMetronomeVoice2);
    const TimerBufferHandle output = m_player->GetScheduler()->GetOutputBuffer();
    SetTimerData(kind, measureMs, beatMs, -1, start, this, output, options, OutputMask());
    const std::uint32_t inputMask = GetMidiInputPortMask();
    // Bit 0 does not count as an input. A mask of 1 is refused here, while 6 passes and reaches
    // StartRecord as 6 >> 1 = 3.
    if (type != 1 && (inputMask & ~1u) == 0) {
        m_playing = m_recording = false;
        return false;
    }
    const int started = StartRecord(kind, this, output, m_player->GetRecorder()->GetInputBuffer(), start, end,
                                    synchro ? 1 : 0, type == 1 ? 0 : inputMask >> 1);
    m_playing = m_recording = started != 0;
    if (!m_playing) {
        StopRecord();
        StopTimer();
        DisableSound();
    }
    return m_playing;
}

// Known ids return true even without a player, so event() consumes them. The period message
// carries its tick in lParam, the taken-event message in wParam with the reference in lParam.
bool CMidiPlayback::HandleTimerMessage(int id, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (id) {
    case kTimerPeriod:
        if (m_player)
            m_player->OnPeriod(static_cast<std::int32_t>(lParam));
        return true;
    case kTimerTakenEvent:
        if (m_player)
            m_player->OnTakenEvents(static_cast<std::int32_t>(wParam), static_cast<std::uintptr_t>(lParam));
        return true;
    case kTimerBufferRequest:
        if (m_player) {
            m_player->OnBufferRequest();
        } else if (m_playing) {
            // With no player there is nobody to fill the buffer, so the timer is shut down instead
            // of asking on.
            StopRecord();
            StopTimer();
            DisableSound();
            m_playing = m_recording = false;
        }
        return true;
    case kTimerInputEvent:
        if (m_player)
            m_player->OnInputEvents();
        return true;
    case kTimerSwallowed:
        return true;
    default:
        return false;
    }
}

bool CMidiPlayback::event(QEvent* e)
{
    if (e->type() == CTimerMessageEvent::EventType()) {
        const auto* message = static_cast<CTimerMessageEvent*>(e);
        if (HandleTimerMessage(message->GetId(), message->GetWParam(), message->GetLParam()))
            return true;
    }
    return QObject::event(e);
}

// Only one note is previewed at a time. The old one ends even when the new note is null, so a null
// call just silences the preview.
void CMidiPlayback::BeginNotePreview(CMidiDurationEvent* note, bool hold)
{
    if (m_previewNote)
        EndNotePreview(m_previewNote);
    if (!note)
        return;
    m_previewNote = note;
    if (!hold) {
        // Worked in 64 bits, as the product with the default tempo passes 32 bits from 4295 ticks
        // on. At the defaults 240 ticks last 240 * 500000 / 120 / 1000 = 1000 ms.
        std::int64_t ms = 0;
        CMidi* midi = m_player ? m_player->GetMidi() : nullptr;
        if (midi)
            ms = CMidi::TicksToMillisecondsAt(midi->GetDivision(), note->GetLength(), m_player->GetTempo());
        else
            ms = static_cast<std::int64_t>(note->GetLength()) * kDefaultTempo / kDefaultDivision / 1000;
        m_previewTimer.start(static_cast<int>(std::max<std::int64_t>(ms, 0)));
    }
    SendEventMessages(note, 1, 1, 0);
}

// Sends the messages of the note's end event if it has one, otherwise the note's own undo
// messages. A null note only stops the timer.
void CMidiPlayback::EndNotePreview(CMidiDurationEvent* note)
{
    m_previewTimer.stop();
    if (!note)
        return;
    if (const CMidiTrackEvent* end = note->GetEndEvent())
        SendEventMessages(end, 1, 1, 0);
    else
        SendEventMessages(note, -1, -1, 0);
    // Cleared before the handler runs, so a handler that begins another preview does not end this
    // note a second time.
    if (note == m_previewNote)
        m_previewNote = nullptr;
    if (m_previewEnded)
        m_previewEnded(note);
}

// Does nothing when no preview is running, so it can also be called by hand.
void CMidiPlayback::OnPreviewTimer()
{
    CMidiDurationEvent* note = m_previewNote;
    m_previewNote = nullptr;
    if (note)
        EndNotePreview(note);
}
