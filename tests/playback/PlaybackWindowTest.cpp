// The playback window: the timer's messages reach the current player, starting and stopping the timer and a
// recording, and the note preview.

#include "PlayerFixture.h"

#include "midi/Hint.h"
#include "playback/PlayHints.h"

using namespace playbacktest;

// Runs the whole path once: the clock moves, the timer plays from its buffer and posts messages,
// and the window hands them to its player, which moves the position and highlights notes.
TEST_F(PlayerTest, PlayingFromTheStartBeginsAtTickZeroAndRoutesTheTimerMessages)
{
    doc->AddNote(doc->M(0), 0, 120, 60);
    doc->AddNote(doc->M(1), 0, 120, 62);
    Player()->StartPlaying(false);
    ASSERT_TRUE(Window()->IsPlaying());
    EXPECT_EQ(Window()->GetPlayer(), Player());
    EXPECT_EQ(GetLoadedTimer()->GetPosition(), 0) << "linear time 0 starts the timer at 0, not -1";

    // Starting may send hints; from here on the list holds those of the played stretch.
    doc->hints.clear();
    // 240 ticks are one second at the default tempo; the second note at 480 is still ahead.
    AdvanceTicks(240);
    EXPECT_EQ(Notes(), (std::vector<TNote>{{0, 0x90, 60}, {120, 0x80, 60}}));
    // 0x506 moved the player; 0x507 lit and unlit the note through the document's views.
    EXPECT_NEAR(Player()->GetLinearTime(), 240, 10);
    EXPECT_NEAR(Player()->GetCurrentTime(), 240, 10);
    std::vector<std::uint32_t> codes;
    for (const miditest::CSeenHint& hint : doc->hints)
        if (hint.code == CHint::kPlayHighlight)
            codes.push_back(hint.code);
    EXPECT_EQ(codes.size(), 2u) << "one highlight on, one off";
    EXPECT_EQ(Player()->GetScheduler()->GetHighlightCount(), 0u);
}

TEST_F(PlayerTest, BufferRequestWithoutAPlayerStopsTheTimerAndClearsBothFlags)
{
    doc->AddNote(doc->M(0), 0, 120, 60);
    Player()->StartPlaying(false);
    ASSERT_TRUE(Window()->IsPlaying());
    // The timer runs on with its window marked as playing, so the request for more records finds
    // no one to fill the buffer.
    CMidiPlaybackTestAccess::ForgetPlayer(*Window());
    EXPECT_TRUE(Window()->HandleTimerMessage(0x508, 0, 0));
    EXPECT_FALSE(Window()->IsPlaying());
    EXPECT_FALSE(Window()->IsRecording());
    EXPECT_FALSE(GetLoadedTimer()->IsRunning());
    EXPECT_FALSE(Window()->HandleTimerMessage(0x50A, 0, 0)) << "not a timer message";
    EXPECT_TRUE(Window()->HandleTimerMessage(0x50B, 0, 0)) << "swallowed";
}

TEST_F(PlayerTest, RecordingMidiInputNeedsAnInputDeviceTheDrumKeyboardDoesNot)
{
    auto recorder = std::make_unique<CFakeRecorder>();
    // The plain pointer stays good after the move because the player then owns the recorder and
    // outlives these checks.
    CFakeRecorder* fake = recorder.get();
    GiveRecorder(*Player(), std::move(recorder));

    // Recording type 0 fails with an empty input mask and with one bit set alike; type 1 below
    // starts although the mask is 0 again.
    for (const std::uint32_t mask : {0u, 1u}) {
        GetMidiPortManager()->SetInputPortMask(mask);
        Player()->StartRecording(0);
        EXPECT_FALSE(Window()->IsPlaying()) << "input mask " << mask;
        EXPECT_FALSE(Window()->IsRecording());
        EXPECT_FALSE(Player()->IsRecordingUnderWay());
        EXPECT_TRUE(Player()->IsAtStart()) << "stopped and rewound";
    }
    EXPECT_EQ(fake->ends, 2) << "each failed start ended its recording";

    GetMidiPortManager()->SetInputPortMask(0);
    Player()->StartRecording(1);
    EXPECT_TRUE(Window()->IsPlaying());
    EXPECT_TRUE(Window()->IsRecording());
    EXPECT_TRUE(GetLoadedTimer()->IsRecording());
    EXPECT_EQ(fake->type, 1);

    AdvanceTicks(10);
    EXPECT_TRUE(Window()->HandleTimerMessage(0x509, 0, 0));
    EXPECT_EQ(fake->reads, 1);
    Window()->StopPlaying();
    EXPECT_FALSE(Window()->IsRecording());
    // Two ends from the failed starts and one from this stop.
    EXPECT_EQ(fake->ends, 3);
    Window()->HandleTimerMessage(0x509, 0, 0);
    EXPECT_EQ(fake->reads, 1) << "no input is read once stopped";
}

TEST_F(PlayerTest, ASecondPreviewEndsTheFirstNoteBeforeTheNewOneSounds)
{
    EnableSound(1);
    auto* first = doc->AddNote(doc->M(0), 0, 240, 60);
    auto* second = doc->AddNote(doc->M(0), 0, 240, 64);
    Window()->BeginNotePreview(first, false);
    EXPECT_TRUE(Window()->IsPreviewTimerActive());
    Window()->BeginNotePreview(second, false);
    EXPECT_EQ(Window()->GetPreviewNote(), second);
    // Called by hand in place of the timer running out. The clock does not move in this test, so
    // all four messages carry tick 0 and their order alone shows that 60 ended before 64 began.
    Window()->OnPreviewTimer();
    EXPECT_EQ(Window()->GetPreviewNote(), nullptr);
    EXPECT_EQ(Notes(), (std::vector<TNote>{{0, 0x90, 60}, {0, 0x80, 60}, {0, 0x90, 64}, {0, 0x80, 64}}));

    Window()->BeginNotePreview(first, true);
    EXPECT_FALSE(Window()->IsPreviewTimerActive()) << "a held note waits for its end";
    Window()->EndNotePreview(first);
    EXPECT_EQ(Notes().back(), (TNote{0, 0x80, 60}));
}

TEST_F(PlayerTest, TheModelGoingAwayStopsItsPlayerAndUnsetsIt)
{
    doc->AddNote(doc->M(0), 0, 120, 60);
    Player()->StartPlaying(false);
    ASSERT_TRUE(Window()->IsPlaying());
    // The player goes with its model, so the timer must be stopped and the window's pointer unset
    // by the time this returns.
    doc.reset();
    EXPECT_EQ(Window()->GetPlayer(), nullptr);
    EXPECT_FALSE(Window()->IsPlaying());
    EXPECT_FALSE(GetLoadedTimer()->IsRunning());
    AdvanceTicks(50);  // messages still queued for the gone player reach no one
}
