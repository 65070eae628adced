#pragma once

// The fixture of the timer tests: the timer library loaded over recording devices and a manual clock, with a
// window that keeps the messages it receives. Nothing waits in real time: the tests move the clock.

#include <cstdint>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include "playback/engine/MidiTimer.h"
#include "playback/engine/NullMidiSystem.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerLibrary.h"
#include "playback/engine/TimerMessage.h"

namespace playbacktest {

struct TMessage {
    int id;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// A window that keeps the timer's messages.
class CMessageWindow : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != CTimerMessageEvent::EventType())
            return QObject::event(e);
        const auto* message = static_cast<CTimerMessageEvent*>(e);
        messages.push_back({message->GetId(), message->GetWParam(), message->GetLParam()});
        return true;
    }
    // The messages of one kind received so far (after delivering what is posted).
    std::vector<TMessage> Of(int id)
    {
        QCoreApplication::sendPostedEvents(this);
        std::vector<TMessage> found;
        for (const TMessage& message : messages)
            if (message.id == id)
                found.push_back(message);
        return found;
    }
    void Forget()
    {
        QCoreApplication::sendPostedEvents(this);
        messages.clear();
    }

    std::vector<TMessage> messages;
};

class TimerTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kMicrosecondsPerTick = 500000 / 120;  // the default tempo and division

    void SetUp() override
    {
        auto clock = std::make_unique<CManualTimerClock>();
        m_clock = clock.get();
        auto devices = std::make_unique<CNullMidiSystem>(
            *clock, std::vector<std::string>{"Synth", "Port A", "Port B"}, std::vector<std::string>{"In 0", "In 1"});
        m_devices = devices.get();
        ASSERT_TRUE(LoadTimerLibrary(&m_window, std::move(devices), std::move(clock), false));
        m_output = AllocCircularBuffer(4096);
        ASSERT_NE(m_output, 0u);
    }
    void TearDown() override { UnloadTimerLibrary(); }

    // Moves the clock by `microseconds` in steps, letting the timer play what is due after each.
    void Advance(std::int64_t microseconds, std::int64_t step = 250)
    {
        for (std::int64_t done = 0; done < microseconds; done += step) {
            m_clock->Advance(std::min(step, microseconds - done));
            ProcessTimerLibrary();
        }
    }
    void AdvanceTicks(std::int64_t ticks) { Advance(ticks * 500000 / 120); }

    static TTimerEvent Record(std::int32_t time, std::uint32_t word, std::uintptr_t reference = 0)
    {
        TTimerEvent record;
        record.time = time;
        record.word = word;
        record.reference = reference;
        return record;
    }
    void Put(std::int32_t time, std::uint32_t word, std::uintptr_t reference = 0)
    {
        ASSERT_EQ(PutEvent(m_output, Record(time, word, reference)), 1);
    }
    int Start(std::uint32_t portMask = 1, std::uint32_t options = 0, std::int32_t startTick = 0)
    {
        return StartTimer(1, 2000, 500, -1, startTick, &m_window, m_output, options, portMask);
    }
    // The note-ons that reached the devices, as (port, key).
    std::vector<std::pair<int, int>> NoteOns() const
    {
        std::vector<std::pair<int, int>> notes;
        for (const TSentMidiMessage& sent : m_devices->GetSent())
            if (sent.bytes.size() == 3 && (sent.bytes[0] & 0xF0) == 0x90 && sent.bytes[2] > 0)
                notes.emplace_back(sent.port, sent.bytes[1]);
        return notes;
    }

    CManualTimerClock* m_clock = nullptr;
    CNullMidiSystem* m_devices = nullptr;
    CMessageWindow m_window;
    TimerBufferHandle m_output = 0;
};

constexpr std::uint32_t NoteOn(int key, int velocity = 100, int channel = 0, int port = 0)
{
    return MakeChannelWord(port, 0x90 | channel, key, velocity);
}

}  // namespace playbacktest
