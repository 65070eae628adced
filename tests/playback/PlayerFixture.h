#pragma once

// The fixture of the player tests: the timer loaded over recording devices and a manual clock with the playback
// window as its window, and a MIDI-only document whose model gets a CMidiPlayer. Moving the clock lets the timer
// play and delivers its messages to the playback window, which hands them to the player.

#include <cstdint>
#include <memory>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "../midi/MidiFixture.h"
#include "midi/MidiInstrument.h"
#include "playback/MidiPlayScheduler.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/MidiRecorderLink.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/MidiTimer.h"
#include "playback/engine/NullMidiSystem.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerLibrary.h"
#include "tests/support/NullMidiRig.h"

// Reaches the playback window's flags where a test needs a state the public calls cannot make.
class CMidiPlaybackTestAccess {
public:
    static void ForgetPlayer(CMidiPlayback& playback) { playback.m_player = nullptr; }
};

namespace playbacktest {

// The player takes `recorder` as the program's players take theirs: from the recorder factory, when it asks for
// one (the player must have none yet).
inline void GiveRecorder(CMidiPlayer& player, std::unique_ptr<IMidiRecorder> recorder)
{
    static std::unique_ptr<IMidiRecorder> next;
    next = std::move(recorder);
    CMidiPlayer::SetRecorderFactory([](CMidiPlayer&) { return std::move(next); });
    player.EnsureRecorder();
    CMidiPlayer::SetRecorderFactory(nullptr);
}

// A recorder that says what the player asked of it.
class CFakeRecorder : public IMidiRecorder {
public:
    CFakeRecorder() : m_input(AllocCircularBuffer(4096)) {}
    ~CFakeRecorder() override { FreeCircularBuffer(m_input); }
    void Begin(int recordType) override
    {
        type = recordType;
        ++begins;
    }
    void End() override { ++ends; }
    int GetRecordType() const override { return type; }
    std::int32_t GetCountInOffset(int) const override { return countIn; }
    std::uint32_t GetInputBuffer() const override { return m_input; }
    void ClearInput() override { ClearCircularBuffer(m_input); }
    void ReadInput() override { ++reads; }
    int GetRecordPort() const override { return 0x7F; }
    int GetRecordChannel() const override { return 0xF; }
    void OnTrackRemoved(CMidiTrack*) override {}

    int type = -1;
    int begins = 0;
    int ends = 0;
    int reads = 0;
    std::int32_t countIn = 0;

private:
    TimerBufferHandle m_input;
};

// A controller (or, with another status, a program change) on an instrument, with a 14-bit controller value.
class CControllerEvent : public CMidiTrackEvent {
public:
    CControllerEvent(std::int32_t id, std::int32_t start, int controller, int value, CMidiInstrument* instrument,
                     int status = kController)
        : CMidiTrackEvent(id), m_controller(controller), m_value(value), m_instrument(instrument)
    {
        SetStatusKind(status);
        SetTimes(start, start);
    }
    int GetSubKind() const override { return m_controller; }
    int GetValue() const override { return m_value; }
    CMidiInstrument* GetChannelInstrument() const override { return m_instrument; }
    std::uint32_t PackMessage(int) const override
    {
        if (GetStatusKind() == kProgramChange)
            return 0xC0u | static_cast<std::uint32_t>(m_value) << 8;
        return 0xB0u | static_cast<std::uint32_t>(m_controller) << 8 | static_cast<std::uint32_t>(m_value >> 7) << 16;
    }
    bool Write(CMidiByteBuffer&, int) const override { return false; }

private:
    int m_controller;
    int m_value;
    CMidiInstrument* m_instrument;
};

// A note message that reached the devices: the tick it sounded at (default tempo), note-on 0x90 or off 0x80, key.
struct TNote {
    std::int64_t tick;
    int status;
    int key;
    bool operator==(const TNote&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TNote& note)
{
    return out << note.tick << ":" << std::hex << note.status << std::dec << "/" << note.key;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::LoadNullMidiRig(m_clock, m_devices));
        doc = std::make_unique<miditest::CTrackDoc>(2, 4);
    }
    void TearDown() override
    {
        doc.reset();
        DeleteMidiPlayback();
        DeleteMidiPortManager();
        UnloadTimerLibrary();
        CMidi::SetPlayerFactory(nullptr);
    }

    CMidi* Midi() const { return doc->midi; }
    CMidiPlayer* Player() const { return static_cast<CMidiPlayer*>(Midi()->EnsurePlayer(false)); }
    CMidiPlayback* Window() const { return GetMidiPlayback(); }

    // Moves the clock by `ticks` at the default tempo, letting the timer play and the window take its messages.
    void AdvanceTicks(std::int64_t ticks, std::int64_t step = 1000)
    {
        const std::int64_t microseconds = ticks * 500000 / 120;
        for (std::int64_t done = 0; done < microseconds; done += step) {
            m_clock->Advance(std::min(step, microseconds - done));
            ProcessTimerLibrary();
            QCoreApplication::sendPostedEvents(Window());
        }
    }
    // The records waiting in a buffer (taking them out).
    static std::vector<TTimerEvent> Drain(TimerBufferHandle buffer)
    {
        std::vector<TTimerEvent> records;
        TTimerEvent record;
        while (GetEvent(buffer, record))
            records.push_back(record);
        return records;
    }
    // The note messages that reached the devices, as (tick at the default tempo, status, key).
    std::vector<TNote> Notes() const
    {
        std::vector<TNote> notes;
        for (const TSentMidiMessage& sent : m_devices->GetSent())
            if (sent.bytes.size() == 3 && (sent.bytes[0] & 0xE0) == 0x80) {
                const bool off = (sent.bytes[0] & 0xF0) == 0x80 || sent.bytes[2] == 0;
                notes.push_back({sent.microseconds * 120 / 500000, off ? 0x80 : 0x90, sent.bytes[1]});
            }
        return notes;
    }

    CManualTimerClock* m_clock = nullptr;
    CNullMidiSystem* m_devices = nullptr;
    std::unique_ptr<miditest::CTrackDoc> doc;
};

}  // namespace playbacktest
