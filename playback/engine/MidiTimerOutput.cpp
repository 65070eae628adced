// The output side of the MIDI timer: channel messages with the channel states applied, command words, the
// metronome and the ending of sounding notes.
#include <algorithm>

#include "playback/engine/MidiDeviceSystem.h"
#include "playback/engine/MidiTimer.h"
#include "playback/engine/TimerBuffer.h"
#include "playback/engine/TimerClock.h"

namespace {

constexpr int kAllNotesOff = 123;

std::size_t MessageSize(std::uint8_t status)
{
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
    // messages two. The status decides this, since the packed word has room for both data bytes in
    // any case.
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

// The 12-bit signed number in bits 0-11.
int Signed12(std::uint32_t value)
{
    const int v = static_cast<int>(value & 0xFFF);
    // Values from 0x800 up are negative: 0x7FF gives 2047, 0x800 gives -2048 and 0xFFF gives -1.
    return v >= 0x800 ? v - 0x1000 : v;
}

}  // namespace

bool CMidiTimer::IsPort(int port) const
{
    return port >= 0 && port < m_portCount;
}

IMidiOutputDevice* CMidiTimer::Output(int port)
{
    return IsPort(port) ? m_devices.OpenOutput(port) : nullptr;
}

void CMidiTimer::SendBytes(int port, const std::uint8_t* bytes, std::size_t count)
{
    // A port outside the range, or one whose device does not open, swallows the message without an
    // error.
    if (IMidiOutputDevice* device = Output(port))
        device->Send(bytes, count);
}

// Unpacks a channel word (status in bits 0-7, data in bits 8-14 and 16-22), applies the channel's
// state and sends it. With `played` set, the word comes from the music and obeys channel moves,
// mute and the user's volume and pan; otherwise those are skipped and only transposition applies.
// Callers hold the mutex where locking is needed, as none is taken here.
void CMidiTimer::SendChannel(int port, std::uint32_t word, bool played)
{
    std::uint8_t status = static_cast<std::uint8_t>(word & 0xFF);
    int data1 = static_cast<int>(word >> 8 & 0x7F);
    const int data2 = static_cast<int>(word >> 16 & 0x7F);
    if (status < 0x80)
        return;
    if (status >= 0xF0) {
        if (status >= 0xF8 && status != 0xFF)
            SendBytes(port, &status, 1);  // real-time messages only; system-common ones need more than a word
        return;
    }
    int channel = status & 0x0F;
    const int kind = status & 0xF0;
    if (played) {
        // Moves are keyed by port * 16 + channel, so port 1, channel 3 is 19. From here on the
        // state and the sounding keys are those of the target channel.
        auto moved = m_channelMoves.find(port * 16 + channel);
        if (moved != m_channelMoves.end()) {
            port = moved->second >> 4;
            channel = moved->second & 0x0F;
            status = static_cast<std::uint8_t>(kind | channel);
        }
    }
    if (!IsPort(port))
        return;
    const ChannelState& state = m_channels[static_cast<std::size_t>(port)][static_cast<std::size_t>(channel)];
    const bool noteOn = kind == 0x90 && data2 > 0;
    const bool noteOff = kind == 0x80 || (kind == 0x90 && data2 == 0);
    if (played) {
        // Only note-ons are held back. Note-offs still pass, so that notes begun before the muting
        // can end.
        if (noteOn && (state.flags & TimerCommand::kChannelMuted))
            return;
        // While the user holds pan (controller 10) or volume (controller 7), the values in the
        // music must not overwrite the user's.
        if (kind == 0xB0 && ((data1 == 10 && (state.flags & TimerCommand::kChannelPanByUser)) ||
                             (data1 == 7 && (state.flags & TimerCommand::kChannelVolumeByUser))))
            return;
    }
    auto& keys = m_sounding[static_cast<std::size_t>(port)][static_cast<std::size_t>(channel)];
    if (noteOn || noteOff || kind == 0xA0) {
        // The sum is limited to the MIDI range: key 125 with a transposition of 5 gives 127, not
        // 130.
        const int shifted = std::clamp(data1 + m_generalTransposition + state.transposition, 0, 127);
        const auto key = static_cast<std::size_t>(data1);
        if (noteOn) {
            // The key actually sent is stored plus one, so that 0 can mean "not sounding" while
            // key 0 stays usable. The index is the key before transposition, which is what the
            // later note-off will carry.
            keys[key] = static_cast<std::uint8_t>(shifted + 1);
            // The bit stays set after the note-off. It marks a channel that has had notes since
            // the last clearing, and AllNotesOff visits just those channels.
            m_soundingChannels[static_cast<std::size_t>(port)] |= static_cast<std::uint16_t>(1u << channel);
            data1 = shifted;
        } else if (noteOff) {
            // The note ends on the key it started on, whatever the transposition is now.
            data1 = keys[key] ? keys[key] - 1 : shifted;
            keys[key] = 0;
        } else {
            // Key pressure has to follow the note to the key it sounds on, just as the note-off
            // does.
            data1 = keys[key] ? keys[key] - 1 : shifted;
        }
    }
    // All Sound Off (120) and All Notes Off (123) silence the channel in the device, so its
    // entries are dropped here too and AllNotesOff will not end those notes again.
    if (kind == 0xB0 && (data1 == kAllNotesOff || data1 == 120)) {
        keys.fill(0);
        m_soundingChannels[static_cast<std::size_t>(port)] &= static_cast<std::uint16_t>(~(1u << channel));
    }
    const std::uint8_t bytes[3] = {status, static_cast<std::uint8_t>(data1), static_cast<std::uint8_t>(data2)};
    SendBytes(port, bytes, MessageSize(status));
}

// Ends the notes recorded by SendChannel. The stored keys are already transposed, so the bytes go
// straight to SendBytes; SendChannel would shift them a second time. Each channel that has been
// used also gets controller 123 after its single note-offs.
void CMidiTimer::AllNotesOff()
{
    for (int port = 0; port < kMaxOutputPorts; ++port) {
        const std::uint16_t channels = m_soundingChannels[static_cast<std::size_t>(port)];
        for (int channel = 0; channel < 16; ++channel) {
            if (!(channels >> channel & 1u))
                continue;
            auto& keys = m_sounding[static_cast<std::size_t>(port)][static_cast<std::size_t>(channel)];
            for (std::size_t key = 0; key < keys.size(); ++key) {
                if (keys[key]) {
                    const std::uint8_t off[3] = {static_cast<std::uint8_t>(0x80 | channel),
                                                 static_cast<std::uint8_t>(keys[key] - 1), 0};
                    SendBytes(port, off, 3);
                    keys[key] = 0;
                }
            }
            const std::uint8_t controller[3] = {static_cast<std::uint8_t>(0xB0 | channel), kAllNotesOff, 0};
            SendBytes(port, controller, 3);
        }
        m_soundingChannels[static_cast<std::size_t>(port)] = 0;
    }
}

// Puts back channel flags, transpositions, moves and the tempo factor (100/100, that is one). It
// does not touch the table of sounding keys, so kReset calls AllNotesOff itself.
void CMidiTimer::ResetChannels()
{
    for (auto& port : m_channels)
        port.fill(ChannelState{});
    m_generalTransposition = 0;
    m_channelMoves.clear();
    m_factorNumerator = 100;
    m_factorDenominator = 100;
}

// Entry for words sent directly rather than played from the music. The lock is held across the
// whole call because Command and SendChannel take none themselves. Returns 0 only when a channel
// word names an unknown or excluded port; a command gives 1 even when Command ignores it.
int CMidiTimer::MidiMessage(std::uint32_t word, std::uint32_t argument)
{
    std::lock_guard lock(m_mutex);
    if (IsChannelWord(word)) {
        const int port = static_cast<int>(word >> 24);
        // For channel words the argument is a port mask: 4 admits port 2 only. 0 and all ones
        // admit every port, and the test for 32 keeps the shift within the width of the mask.
        const bool allowed = argument == 0 || argument == 0xFFFFFFFFu || (port < 32 && (argument >> port & 1u));
        if (!IsPort(port) || !allowed)
            return 0;
        SendChannel(port, word, false);
        return 1;
    }
    Command(word, argument, false, CurrentTick(m_clock.NowMicroseconds()));
    return 1;
}

// Changes the tempo without moving the position. A tempo set by hand blocks those in the music
// until a direct tempo word arrives without the by-hand mark; a value of 0 is ignored.
void CMidiTimer::SetTempoWord(std::uint32_t value, bool byHand, bool played, std::int64_t at)
{
    if (value == 0 || (played && m_tempoByHand))
        return;
    if (!played)
        m_tempoByHand = byHand;
    const std::int64_t now = m_clock.NowMicroseconds();
    // The clock goes on from the tick where the tempo changes (the record's time, or the present).
    const std::int64_t since = played && m_state == Clock::Running ? MicrosecondsAt(at) : now;
    // Tick and time must be worked out before m_tempo changes, as the old tempo governs the
    // stretch up to here. A played change anchors at its own tick and time, so handling it a few
    // milliseconds late does not shift what follows.
    const std::int64_t tick = m_state == Clock::Running ? (played ? at : TickAt(now)) : m_standingTick;
    m_tempo = static_cast<std::int32_t>(value);
    if (m_state == Clock::Running)
        Anchor(tick, since);
}

// Carries out one command word: the code in bits 24-31, its value in bits 0-23. Where a port and
// channel are given, they lie in bits 16-22 and 12-15, so the value 0x023001 means port 2, channel
// 3 and a low part of 1. `at` is the tick at which the command takes effect. Unknown codes do
// nothing.
void CMidiTimer::Command(std::uint32_t word, std::uint32_t argument, bool played, std::int64_t at)
{
    using namespace TimerCommand;
    const std::uint8_t command = static_cast<std::uint8_t>(word >> 24);
    const std::uint32_t value = word & 0xFFFFFF;
    const std::uint32_t high = value >> 8;  // the 16-bit values of bits 8-23
    const int port = static_cast<int>(value >> 16 & 0x7F);
    const int channel = static_cast<int>(value >> 12 & 0x0F);
    switch (command) {
    case kChannelFlags:
        if (IsPort(port)) {
            ChannelState& state = m_channels[static_cast<std::size_t>(port)][static_cast<std::size_t>(channel)];
            // Only the step from unmuted to muted sends All Notes Off; repeating the flag sends
            // nothing.
            const bool mutedNow = (value & kChannelMuted) && !(state.flags & kChannelMuted);
            state.flags = value & 0xFFF;
            if (mutedNow) {
                const std::uint8_t off[3] = {static_cast<std::uint8_t>(0xB0 | channel), kAllNotesOff, 0};
                SendBytes(port, off, 3);
            }
        }
        break;
    case kTransposition:
        // Twelve set bits in place of port and channel address the general transposition: 0xFFFFFE
        // sets it to -2. It adds to the channel's own in SendChannel.
        if ((value & 0xFFF000) == 0xFFF000)
            m_generalTransposition = Signed12(value);
        else if (IsPort(port))
            m_channels[static_cast<std::size_t>(port)][static_cast<std::size_t>(channel)].transposition =
                Signed12(value);
        break;
    case kPortVolumeLeft:
    case kPortVolumeRight:
        break;  // the output level follows the larger of the two (0x85)
    case kPortVolume:
        if (IMidiOutputDevice* device = Output(port))
            device->SetLevel(static_cast<int>(std::min<std::uint32_t>(value & 0xFFFF, 100)));
        break;
    case kDivision:
        if ((value >> 10) > 0) {
            const std::int64_t now = m_clock.NowMicroseconds();
            // The position is read under the old division and anchored again after the change;
            // otherwise the time already elapsed would be counted in the new ticks.
            const std::int64_t tick = CurrentTick(now);
            m_division = static_cast<std::int32_t>(value >> 10);
            if (m_state == Clock::Running)
                Anchor(tick, now);
        }
        break;
    case kTempo:
        SetTempoWord(value, argument == 0xFFFFFFFFu, played, at);
        break;
    case kMetronomePort:
        // An unknown port falls back to port 0 instead of silencing the metronome.
        m_metronomePort = IsPort(static_cast<int>(high)) ? static_cast<int>(high) : 0;
        break;
    case kMetronomeChannel:
        m_metronomeChannel = static_cast<int>(high & 0x0F);
        break;
    case kMetronomeVelocity1:
    case kMetronomeVelocity2:
        // The index is the distance from the first code, so the code for the second voice must
        // directly follow that of the first. The same holds for the notes below.
        m_metronomeVelocity[command - kMetronomeVelocity1] = static_cast<int>(std::min<std::uint32_t>(high, 127));
        break;
    case kMetronomeNote1:
    case kMetronomeNote2:
        m_metronomeNote[command - kMetronomeNote1] = static_cast<int>(std::min<std::uint32_t>(high, 127));
        break;
    case kCountIn:
        m_countInMeasures = static_cast<int>(std::min<std::uint32_t>(high, 255));
        break;
    case kOptionMask:
        m_optionMask = high;
        break;
    case kOptionFlags:
        // The mask limits one flags word and is then opened again. Mask 2 followed by flags 0
        // clears bit 1 and leaves the other options alone.
        m_options = (m_options & ~m_optionMask) | (high & m_optionMask);
        m_optionMask = 0xFFFFFF;
        break;
    case kTimeSignature: {
        const std::uint32_t numerator = high >> 8;
        const std::uint32_t log2Denominator = high & 0xFF;
        if (numerator > 0 && log2Denominator <= 8) {
            // The denominator comes as a power of two. For 6/8 (6 and 3) at a division of 480, a
            // beat is 1920 >> 3 = 240 ticks and a measure 1440. Fine denominators with a small
            // division are kept at one tick or more.
            const std::int64_t beat = std::max<std::int64_t>(static_cast<std::int64_t>(m_division) * 4 >>
                                                                 log2Denominator, 1);
            SetGrid(at, beat, beat * numerator);
        }
        break;
    }
    case kJump: {
        const std::int64_t now = m_clock.NowMicroseconds();
        // The click's end is a tick of the old position, so it would come at the wrong time after
        // the jump; the click is ended first.
        EndClick();
        if (m_state == Clock::Running)
            Anchor(value, played ? MicrosecondsAt(at) : now);
        else
            m_standingTick = value;
        // Searching from one tick earlier lets a beat that lies exactly on the target still click.
        m_nextClick = NextClickAfter(static_cast<std::int64_t>(value) - 1);
        break;
    }
    case kRecordChannel:
        m_recordPort = port;
        m_recordChannel = channel;
        break;
    case kReset:
        EndClick();
        AllNotesOff();
        ResetChannels();
        break;
    case kMoveChannel: {
        const int from = static_cast<int>(value >> 12 & 0xFFF);
        const int to = static_cast<int>(value & 0xFFF);
        if (IsPort(from >> 4) && IsPort(to >> 4) && from != to) {
            // If the target had been moved away itself, that move ends. This also stops 1 to 2
            // followed by 2 to 1 from leaving channel 1 mapped to itself.
            m_channelMoves.erase(to);
            // SendChannel looks up one step only, so chains are flattened here: after 1 to 2 and 2
            // to 3, both 1 and 2 lead to 3.
            for (auto& move : m_channelMoves)
                if (move.second == from)
                    move.second = to;
            m_channelMoves[from] = to;
            auto& states = m_channels;
            // The target takes over flags and transposition, since SendChannel reads the state
            // after the move.
            states[static_cast<std::size_t>(to >> 4)][static_cast<std::size_t>(to & 0xF)] =
                states[static_cast<std::size_t>(from >> 4)][static_cast<std::size_t>(from & 0xF)];
        }
        break;
    }
    case kTempoFactor: {
        const int numerator = static_cast<int>(value >> 12 & 0xFFF);
        const int denominator = static_cast<int>(value & 0xFFF);
        if (numerator > 0 && denominator > 0) {
            const std::int64_t now = m_clock.NowMicroseconds();
            // As with the division, the tick has to be read before the factor changes.
            const std::int64_t tick = CurrentTick(now);
            m_factorNumerator = numerator;
            m_factorDenominator = denominator;
            if (m_state == Clock::Running)
                Anchor(tick, now);
        }
        break;
    }
    case kKeyboardNote:
        KeyboardNote(value, argument);
        break;
    default:
        break;
    }
}

// Sounds a note from the on-screen keyboard on the ports in the mask and, while recording, stores
// it as input. Unlike in MidiMessage, a mask of 0 means no port; the note is still recorded.
void CMidiTimer::KeyboardNote(std::uint32_t value, std::uint32_t portMask)
{
    const int kind = static_cast<int>(value & 0xF0);
    if (kind != 0x90 && kind != 0x80)
        return;
    // A record channel of 15 keeps the note's own channel. With record channel 4, the value
    // 0x403C92 becomes 0x403C94.
    const int channel = m_recordChannel != 0xF ? m_recordChannel : static_cast<int>(value & 0x0F);
    const std::uint32_t word = (value & 0xFFFFF0u) | static_cast<std::uint32_t>(channel);
    for (int port = 0; port < kMaxOutputPorts; ++port)
        if (portMask >> port & 1u && IsPort(port))
            SendChannel(port, word, false);
    // SendChannel worked on a copy, so the recorded key is the one pressed, without transposition.
    // The top byte is free for the device number because the value has 24 bits.
    if (m_recording)
        PutInputLocked(word | kKeyboardInputDevice << 24);
}

// ---- metronome ----

void CMidiTimer::SetGrid(std::int64_t anchor, std::int64_t beatTicks, std::int64_t measureTicks)
{
    m_gridAnchor = anchor;
    // At least one tick per beat, and a measure no shorter than a beat, keep the division and the
    // remainder taken later away from zero.
    m_beatTicks = std::max<std::int64_t>(beatTicks, 1);
    m_measureTicks = std::max<std::int64_t>(measureTicks, m_beatTicks);
    m_nextClick = NextClickAfter(anchor - 1);
}

// Gives the first beat strictly after `tick`, the grid's start if that is still ahead, or -1
// without a grid. With the start at 0 and beats of 480, tick 479 gives 480 and tick 480 gives 960.
std::int64_t CMidiTimer::NextClickAfter(std::int64_t tick) const
{
    if (m_beatTicks <= 0)
        return -1;
    const std::int64_t from = tick + 1 - m_gridAnchor;
    if (from <= 0)
        return m_gridAnchor;
    return m_gridAnchor + (from + m_beatTicks - 1) / m_beatTicks * m_beatTicks;
}

bool CMidiTimer::MetronomeActive() const
{
    // A negative m_recordEnd means an open end; otherwise a click exactly on the end still counts.
    return m_recording && m_kind == 1 && (m_state == Clock::Running || m_state == Clock::External) &&
           (m_recordEnd < 0 || m_nextClick <= m_recordEnd);
}

void CMidiTimer::Click(std::int64_t tick)
{
    // Ending the previous click first means at most one sounds, and leaves no end pending if this
    // one stays silent.
    EndClick();
    const bool downbeat = (tick - m_gridAnchor) % m_measureTicks == 0;
    const int voice = downbeat ? 0 : 1;
    const std::uint32_t voiceBit = downbeat ? TimerOption::kMetronomeVoice1 : TimerOption::kMetronomeVoice2;
    // The count-in always sounds, so that the player hears the tempo; afterwards the chosen voices only.
    const bool countIn = tick < m_countInEnd;
    if (!countIn && !(m_options & voiceBit))
        return;
    const std::uint8_t on[3] = {static_cast<std::uint8_t>(0x90 | m_metronomeChannel),
                                static_cast<std::uint8_t>(m_metronomeNote[static_cast<std::size_t>(voice)]),
                                static_cast<std::uint8_t>(m_metronomeVelocity[static_cast<std::size_t>(voice)])};
    // A note-on with velocity 0 is a note-off in MIDI, so there would be nothing to end later.
    if (on[2] == 0)
        return;
    // Sent past SendChannel: mute and transposition do not touch clicks, and AllNotesOff does not
    // know them, which is why kReset calls EndClick as well.
    SendBytes(m_metronomePort, on, 3);
    m_clickOffNote = on[1];
    // The click lasts half a beat, 240 ticks for a beat of 480, and never less than one.
    m_clickOffTick = tick + std::max<std::int64_t>(m_beatTicks / 2, 1);
}

void CMidiTimer::EndClick()
{
    // -1 marks that no click is sounding, so extra calls are harmless.
    if (m_clickOffTick < 0)
        return;
    const std::uint8_t off[3] = {static_cast<std::uint8_t>(0x80 | m_metronomeChannel),
                                 static_cast<std::uint8_t>(m_clickOffNote), 0};
    SendBytes(m_metronomePort, off, 3);
    m_clickOffTick = -1;
}
