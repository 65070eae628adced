#pragma once

#include <cstdint>

// The records, handles, messages and command words of the MIDI timer layer.
//
// A word is 32 bits. When bits 24-31 are below 0x80 it is a MIDI channel message: bits 0-7 status and channel,
// 8-15 data 1, 16-23 data 2, 24-31 the output port number. Otherwise bits 24-31 are a command byte and bits 0-23
// its value (see TimerCommand).

// One record of a circular buffer. Output records carry the word to send going forward and the reverse word to
// send when the buffer runs backward (0: nothing), and two references to the program's queue entry that the
// timer hands back when the record has been played (0: none). Input records carry the time and the input word
// (bits 24-31 the input device number).
struct TTimerEvent {
    std::int32_t time = 0;
    std::uint32_t word = 0;
    std::uint32_t reverse = 0;
    std::uintptr_t reference = 0;
    std::uintptr_t reference2 = 0;
};

// A circular buffer as the layer hands it out: 0 is no buffer.
using TimerBufferHandle = std::uint32_t;

// The messages the timer posts to its window.
enum TimerMessageId : int {
    kTimerPeriod = 0x506,         // lParam: the timer's tick; re-armed by SetPending_WM_PERIOD
    kTimerTakenEvent = 0x507,     // wParam: tick, lParam: reference of the last record played; SetPending_WM_TAKENEVENT
    kTimerBufferRequest = 0x508,  // the output buffer wants more records; no pending flag
    kTimerInputEvent = 0x509,     // input records are waiting; SetPending_WM_INPUTEVENT
    kTimerSwallowed = 0x50B,      // handled and swallowed by the window
};

// The pending flags of a buffer: a message is posted once, then not again until its flag is re-armed.
enum class TimerPending { Period, TakenEvent, InputEvent };

// Command bytes (bits 24-31 of a word at or above 0x80).
namespace TimerCommand {
// Port in 16-22, channel in 12-15, flags in 0-11: kChannelMuted drops the channel's note-ons, kChannelPanByUser
// and kChannelVolumeByUser drop the pan (controller 10) and volume (controller 7) of played records, so the
// user's setting holds.
constexpr std::uint8_t kChannelFlags = 0x81;
constexpr std::uint32_t kChannelMuted = 0x80;
constexpr std::uint32_t kChannelPanByUser = 0x04;
constexpr std::uint32_t kChannelVolumeByUser = 0x02;
// Port in 16-22, channel in 12-15 (bits 12-23 all set: the general transposition of every channel), a signed
// 12-bit number of semitones in 0-11. A note sounds at its key + the general + its channel's transposition.
constexpr std::uint8_t kTransposition = 0x82;
// Port volumes: port in 16-22, left (0x83) or right (0x84) volume 0-65535 in 0-15; 0x85 the larger of the two
// as a percentage in 0-15, which sets the port's output level (the built-in synthesizer's gain).
constexpr std::uint8_t kPortVolumeLeft = 0x83;
constexpr std::uint8_t kPortVolumeRight = 0x84;
constexpr std::uint8_t kPortVolume = 0x85;
constexpr std::uint8_t kDivision = 0x88;  // ticks per quarter note in 10-23
// Microseconds per quarter note in 0-23. Sent with the argument -1 the tempo is set by hand: tempo records
// of the output buffer are then ignored until a tempo word comes with another argument. A tempo record takes
// effect at its own tick.
constexpr std::uint8_t kTempo = 0x89;
// Metronome values in 8-23: port, channel, voice 1 and 2 velocity, voice 1 and 2 note (notes and velocities
// are taken as 0-127). 0x90: count-in measures. During a timed recording the metronome clicks on every beat
// counted from the recording's start tick: voice 1 on the first beat of a measure, voice 2 on the others; the
// count-in measures always click, afterwards only the voices whose option bits are set.
constexpr std::uint8_t kMetronomePort = 0x8A;
constexpr std::uint8_t kMetronomeChannel = 0x8B;
constexpr std::uint8_t kMetronomeVelocity1 = 0x8C;
constexpr std::uint8_t kMetronomeVelocity2 = 0x8D;
constexpr std::uint8_t kMetronomeNote1 = 0x8E;
constexpr std::uint8_t kMetronomeNote2 = 0x8F;
constexpr std::uint8_t kCountIn = 0x90;
// 0x91 sets the mask of the option flags that the next 0x92 changes; 0x92 the flags in 8-23.
constexpr std::uint8_t kOptionMask = 0x91;
constexpr std::uint8_t kOptionFlags = 0x92;
constexpr std::uint8_t kTimeSignature = 0x93;  // numerator * 256 + log2(denominator) in 8-23
// The loop jump: a record with this word moves the clock, at the record's tick, to the tick in 0-23; the
// records after it carry times from there on.
constexpr std::uint8_t kJump = 0x96;
// Port in 16-22, channel in 12-15 (0x7F and 0xF: none): the PC keyboard's notes (0x9E) sound there.
constexpr std::uint8_t kRecordChannel = 0x97;
// Ends every sounding note and resets the channel states, the channel moves and the tempo factor.
constexpr std::uint8_t kReset = 0x98;
// Old port * 16 + channel in 12-23, new in 0-11: records already in the buffer for the old channel play on the
// new one (with its channel state) until the next reset.
constexpr std::uint8_t kMoveChannel = 0x9C;
// The tempo factor of the mini console's slider: numerator in 12-23, denominator in 0-11; the clock runs
// numerator / denominator times as fast. A zero in either is ignored.
constexpr std::uint8_t kTempoFactor = 0x9D;
// A PC key's note-on or note-off (status, key, velocity), sounded on the ports of the argument; while a
// recording runs it is also recorded, with input device kKeyboardInputDevice.
constexpr std::uint8_t kKeyboardNote = 0x9E;
}  // namespace TimerCommand

// Option flags (StartTimer, SetTimerData, word 0x92).
// With synchro start (StartRecord) a timed recording's clock waits at the start tick for the first message of a
// recorded input device, which is recorded at that tick.
namespace TimerOption {
// A recording's clock follows MIDI clock input (0xF8, 24 per quarter note) of a recorded device instead of
// running by itself; the pulses are not recorded.
constexpr std::uint32_t kExternalTimer = 0x1;
constexpr std::uint32_t kMetronomeVoice1 = 0x2;
constexpr std::uint32_t kMetronomeVoice2 = 0x4;
}  // namespace TimerOption

// The input device number that input words carry for the notes of the PC keyboard (no input device has it).
constexpr std::uint32_t kKeyboardInputDevice = 0xFF;
// Input devices 0-30 exist for the layer: device n is bit n + 1 of a 32-bit port mask.
constexpr int kMaxInputDevices = 31;
// Output ports 0-31: bit n of a port mask.
constexpr int kMaxOutputPorts = 32;

constexpr std::uint32_t MakeTimerWord(std::uint8_t command, std::uint32_t value)
{
    return static_cast<std::uint32_t>(command) << 24 | (value & 0xFFFFFFu);
}

constexpr std::uint32_t MakeChannelWord(int port, int status, int data1, int data2)
{
    return (static_cast<std::uint32_t>(port) & 0x7Fu) << 24 | (static_cast<std::uint32_t>(status) & 0xFFu) |
           (static_cast<std::uint32_t>(data1) & 0x7Fu) << 8 | (static_cast<std::uint32_t>(data2) & 0x7Fu) << 16;
}

constexpr bool IsChannelWord(std::uint32_t word)
{
    return (word >> 24) < 0x80;
}
