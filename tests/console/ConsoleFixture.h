#pragma once

// The started program with a score of quarters open and its MIDI timer over devices without hardware on a clock
// the test moves: what the score plays is read from the messages the devices received.
#include <cstdint>
#include <memory>
#include <vector>

#include <QCoreApplication>

#include "console/MidiStateNotice.h"
#include "midi/Midi.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/NullMidiSystem.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerLibrary.h"
#include "tests/support/NullMidiRig.h"
#include "shell/ChildFrame.h"
#include "shell/Parlivento4Doc.h"
#include "tests/shell/AppTestSupport.h"
#include "tests/support/QuarterScore.h"

namespace consoletest {

// A note-on that reached the devices: when (seconds on the test's clock) and which key.
struct TNoteOn {
    double seconds;
    int key;
};

class ConsoleTest : public apptest::StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        ASSERT_TRUE(testsupport::LoadNullMidiRig(m_clock, m_devices));
        m_listener = MidiStateNotice::AddListener([this](CParlivento4Doc* document) { stateHints.push_back(document); });
    }
    void TearDown() override
    {
        MidiStateNotice::RemoveListener(m_listener);
        StartedAppTest::TearDown();
        DeleteMidiPlayback();
        DeleteMidiPortManager();
        UnloadTimerLibrary();
        CMidi::SetPlayerFactory(nullptr);
    }

    // Starts the program (unless started) with a score of `measures` measures of quarters open in its score view.
    void OpenQuarters(int measures)
    {
        if (!app) {
            ASSERT_TRUE(Start());
        }
        const auto path = folder / "quarters.enf";
        testsupport::WriteQuarterScore(path, measures);
        document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(path.string()));
        ASSERT_NE(document, nullptr);
        ASSERT_NE(document->GetMidi(), nullptr);
        QCoreApplication::processEvents();
        ASSERT_NE(Frame().GetActiveFrame(), nullptr);
        ASSERT_EQ(Frame().GetActiveFrame()->GetViewKind(), 1);
        document->SetMidiViewsListener([this](void*, std::uint32_t code, CHint*) { viewHints.push_back(code); });
    }
    CMidi& Midi() const { return *document->GetMidi(); }
    bool Run(unsigned command) { return Frame().ExecuteCommand(command); }

    // Moves the clock by `seconds`, letting the timer play and the playback window take its messages.
    void Advance(double seconds)
    {
        const std::int64_t microseconds = static_cast<std::int64_t>(seconds * 1e6);
        for (std::int64_t done = 0; done < microseconds; done += 1000) {
            m_clock->Advance(std::min<std::int64_t>(1000, microseconds - done));
            ProcessTimerLibrary();
            QCoreApplication::sendPostedEvents(GetMidiPlayback());
        }
    }
    double Now() const { return static_cast<double>(m_clock->NowMicroseconds()) / 1e6; }
    // The note-ons that reached the devices since the last call.
    std::vector<TNoteOn> TakeNoteOns()
    {
        std::vector<TNoteOn> notes;
        for (const TSentMidiMessage& sent : m_devices->GetSent())
            if (sent.bytes.size() == 3 && (sent.bytes[0] & 0xF0) == 0x90 && sent.bytes[2] != 0)
                notes.push_back({static_cast<double>(sent.microseconds) / 1e6, sent.bytes[1]});
        m_devices->Forget();
        return notes;
    }
    static std::vector<int> Keys(const std::vector<TNoteOn>& notes)
    {
        std::vector<int> keys;
        for (const TNoteOn& note : notes)
            keys.push_back(note.key);
        return keys;
    }

    CParlivento4Doc* document = nullptr;
    std::vector<CParlivento4Doc*> stateHints;
    std::vector<std::uint32_t> viewHints;
    CManualTimerClock* m_clock = nullptr;
    CNullMidiSystem* m_devices = nullptr;
    int m_listener = 0;
};

}  // namespace consoletest
