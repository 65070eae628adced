#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <QPointer>

#include "playback/engine/TimerTypes.h"

class CTimerBuffer;
class IMidiDeviceSystem;
class IMidiOutputDevice;
class ITimerClock;
class QObject;

// What StartTimer and SetTimerData are told: the kind (1 play or record, 0 step recording), the lengths of a
// measure and a beat in milliseconds at the current tempo (the metronome's grid until a time-signature record
// comes), the tick to start from, the window for the messages, the output buffer, the option flags and the
// output ports to play on.
struct TTimerStart {
    int kind = 1;
    int measureMs = 0;
    int beatMs = 0;
    std::int32_t startTick = 0;
    QObject* window = nullptr;
    TimerBufferHandle output = 0;
    std::uint32_t options = 0;
    std::uint32_t portMask = 1;
};

// What StartRecord is told: kind (1 timed, 0 step recording: the clock stands), the window, both buffers, the
// ticks where recording starts and ends (-1: no end), the synchro-start flag and the input devices (bit n =
// device n).
struct TRecordStart {
    int kind = 1;
    QObject* window = nullptr;
    TimerBufferHandle output = 0;
    TimerBufferHandle input = 0;
    std::int32_t startTick = 0;
    std::int32_t endTick = -1;
    bool synchro = false;
    std::uint32_t deviceMask = 0;
};

// The MIDI timer: a clock in ticks that plays the records of an output buffer on the MIDI output ports when
// their time comes, records MIDI input into an input buffer, echoes input to outputs, sounds the metronome and
// the count-in during recording, and posts its messages (TimerMessageId) to a window.
//
// The clock runs at the tempo of words 0x88 (division) and 0x89 (microseconds per quarter), scaled by the
// tempo factor of word 0x9D. It advances when Process runs: a clock thread calls it every millisecond
// (StartClockThread), or the owner calls it after moving a manual clock (tests, rendering into a file).
//
// States: stopped; prepared (SetTimerData: the position stands; GoToTime sweeps the output buffer up to a
// tick, which is how the shuttle plays); running (StartTimer, or StartRecord of kind 1: the position follows
// the clock, or with the external-timer option the MIDI clock input; with synchro start it waits for the first
// input message).
class CMidiTimer {
public:
    static constexpr int kPeriodMicroseconds = 20000;  // the interval of message 0x506

    CMidiTimer(IMidiDeviceSystem& devices, const ITimerClock& clock);
    ~CMidiTimer();
    CMidiTimer(const CMidiTimer&) = delete;
    CMidiTimer& operator=(const CMidiTimer&) = delete;

    void StartClockThread();
    void StopClockThread();
    // Plays everything that is due by the clock's present time and posts the messages that are due.
    void Process();

    // The window that gets the messages until a start names another; 1.
    int Initialize(QObject* window);
    // Stops everything and closes the devices.
    void Shutdown();

    TimerBufferHandle AllocBuffer(int capacity);
    void FreeBuffer(TimerBufferHandle handle);
    void ClearBuffer(TimerBufferHandle handle);
    // Unknown handles read as full, so that nothing is put into them.
    bool IsBufferFull(TimerBufferHandle handle) const;
    std::int32_t GetLastPutTime(TimerBufferHandle handle) const;
    bool PutEvent(TimerBufferHandle handle, const TTimerEvent& record);
    bool GetEvent(TimerBufferHandle handle, TTimerEvent& record);
    void SetDirection(TimerBufferHandle handle, int direction);
    void SetPending(TimerBufferHandle handle, TimerPending which);
    std::shared_ptr<CTimerBuffer> FindBuffer(TimerBufferHandle handle) const;

    // Non-zero when accepted: the output buffer exists, at least one of the ports exists, the start tick is not
    // negative and the kind is 0 or 1; with a metronome voice on, measure and beat last at least 1 ms.
    int SetTimerData(const TTimerStart& start);
    int StartTimer(const TTimerStart& start);
    // The clock stops; every sounding note is ended.
    void StopTimer();
    void EnableSound(std::uint32_t portMask);
    void DisableSound();
    // Sends a word now: a channel word to its own port when the mask holds that port (0 or all bits: any port),
    // a command with its argument. 1 when the word was taken.
    int MidiMessage(std::uint32_t word, std::uint32_t argument);
    // Moves the position to the tick. A running clock drops every record of the output buffer that lies before
    // the tick (their references count as taken) and ends the sounding notes; a standing one plays the records
    // up to the tick in the buffer's direction. 0 when the timer is stopped or the buffer is unknown.
    int GoToTime(std::int32_t tick, QObject* window, TimerBufferHandle output);
    // Non-zero when accepted: the timer is prepared or running, both buffers exist, the kind is 0 or 1, the end
    // is -1 or not before the start, and a non-zero device mask names at least one device that opened.
    int StartRecord(const TRecordStart& record);
    void StopRecord();
    // Echo of the input devices of an input port mask (bit n + 1 = device n) to the output ports of a mask;
    // false when no device of the mask opened or no output port exists.
    bool StartEcho(std::uint32_t inputPortMask, std::uint32_t outputPortMask);
    bool StopEcho();

    // Input from a device (any thread).
    void OnInput(int device, const std::uint8_t* bytes, std::size_t count);

    std::int32_t GetPosition() const;
    bool IsRunning() const;
    bool IsRecording() const;
    std::uint32_t GetOptionFlags() const;

private:
    struct ChannelState {
        std::uint32_t flags = 0;
        int transposition = 0;
    };
    enum class Clock { Stopped, Standing, Running, External, WaitingForInput };

    bool Prepare(const TTimerStart& start);
    std::int64_t CurrentTick(std::int64_t now) const;
    std::int64_t EffectiveTempo() const;
    std::int64_t TickAt(std::int64_t microseconds) const;
    std::int64_t MicrosecondsAt(std::int64_t tick) const;
    void Anchor(std::int64_t tick, std::int64_t microseconds);
    void PlayDueLocked(std::int64_t now);
    void PlayRecord(const TTimerEvent& record);
    void TakeRecord(const TTimerEvent& record);
    void PostLocked(int id, std::uintptr_t wParam, std::intptr_t lParam);
    void PostPendingLocked(std::int64_t now, bool periodDue);
    void StartClockAt(std::int64_t tick, std::int64_t now);

    // Output (MidiTimerOutput.cpp).
    IMidiOutputDevice* Output(int port);
    bool IsPort(int port) const;
    void SendChannel(int port, std::uint32_t word, bool played);
    void SendBytes(int port, const std::uint8_t* bytes, std::size_t count);
    void Command(std::uint32_t word, std::uint32_t argument, bool played, std::int64_t at);
    void SetTempoWord(std::uint32_t value, bool byHand, bool played, std::int64_t at);
    void AllNotesOff();
    void ResetChannels();
    void KeyboardNote(std::uint32_t word, std::uint32_t portMask);
    void PutInputLocked(std::uint32_t word);
    void SetGrid(std::int64_t anchor, std::int64_t beatTicks, std::int64_t measureTicks);
    std::int64_t NextClickAfter(std::int64_t tick) const;
    void Click(std::int64_t tick);
    void EndClick();
    bool MetronomeActive() const;
    void OpenInputs(std::uint32_t deviceMask, std::uint32_t& opened);

    IMidiDeviceSystem& m_devices;
    const ITimerClock& m_clock;
    const int m_portCount;   // output ports the timer uses (the devices' list, at most 32)
    const int m_inputCount;  // input devices the timer uses (at most 31)
    mutable std::mutex m_mutex;

    std::map<TimerBufferHandle, std::shared_ptr<CTimerBuffer>> m_buffers;
    TimerBufferHandle m_nextHandle = 1;
    QPointer<QObject> m_window;
    std::shared_ptr<CTimerBuffer> m_output;
    std::shared_ptr<CTimerBuffer> m_input;

    // Clock and position.
    Clock m_state = Clock::Stopped;
    int m_kind = 1;
    std::int64_t m_anchorTick = 0;
    std::int64_t m_anchorMicroseconds = 0;
    std::int64_t m_standingTick = 0;
    int m_externalRemainder = 0;
    std::int32_t m_division = 120;
    std::int32_t m_tempo = 500000;
    bool m_tempoByHand = false;
    int m_factorNumerator = 100;
    int m_factorDenominator = 100;
    std::uint32_t m_options = 0;
    std::uint32_t m_optionMask = 0xFFFFFF;
    std::int64_t m_nextPeriod = 0;
    bool m_requestWaiting = false;  // the buffer was above half full since the last 0x508
    bool m_hasTaken = false;        // a record with a reference was taken and not yet reported
    std::uintptr_t m_takenReference = 0;
    std::int32_t m_takenTick = 0;

    // Outputs.
    std::uint32_t m_playMask = 0;
    std::array<std::array<ChannelState, 16>, kMaxOutputPorts> m_channels{};
    int m_generalTransposition = 0;
    // The key that sounds for each (port, channel, played key), + 1; 0 when the key is not sounding.
    std::array<std::array<std::array<std::uint8_t, 128>, 16>, kMaxOutputPorts> m_sounding{};
    std::array<std::uint16_t, kMaxOutputPorts> m_soundingChannels{};
    std::map<int, int> m_channelMoves;  // old port * 16 + channel -> new

    // Metronome and recording.
    int m_metronomePort = 0;
    int m_metronomeChannel = 9;
    std::array<int, 2> m_metronomeVelocity{120, 90};
    std::array<int, 2> m_metronomeNote{42, 42};
    int m_countInMeasures = 0;
    std::int64_t m_gridAnchor = 0;
    std::int64_t m_beatTicks = 0;
    std::int64_t m_measureTicks = 0;
    std::int64_t m_nextClick = -1;
    std::int64_t m_clickOffTick = -1;
    int m_clickOffNote = -1;
    std::int64_t m_countInEnd = 0;
    bool m_recording = false;
    std::int32_t m_recordEnd = -1;
    std::uint32_t m_recordDevices = 0;  // bit n = device n
    int m_recordPort = 0x7F;
    int m_recordChannel = 0xF;
    bool m_echo = false;
    std::uint32_t m_echoDevices = 0;  // bit n = device n
    std::uint32_t m_echoPorts = 0;
    // Bit n = device n. Closing an input waits for its delivery thread, which may wait for the timer's lock:
    // inputs are closed after the lock is released.
    std::uint32_t m_openInputs = 0;

    std::thread m_thread;
    std::condition_variable m_wake;
    bool m_stopThread = false;
};
