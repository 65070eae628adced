// The player's positions, its repetition count past the last system, moving by systems, relocating, and the
// tempo.

#include "PlayerFixture.h"

#include "midi/MidiSystem.h"

using namespace playbacktest;

TEST_F(PlayerTest, SetTempoTakesBeatsPerMinuteAndRefusesNoRate)
{
    ASSERT_TRUE(Player()->SetTempo(120));
    EXPECT_EQ(Player()->GetTempo(), 500000);
    EXPECT_TRUE(Player()->IsTempoSetByHand());
    for (const int bpm : {0, -60}) {
        EXPECT_FALSE(Player()->SetTempo(bpm)) << bpm;
        EXPECT_EQ(Player()->GetTempo(), 500000) << bpm;
    }
    ASSERT_TRUE(Player()->SetTempo(90));
    EXPECT_EQ(Player()->GetTempo(), 666666);
}

TEST_F(PlayerTest, APartThatEndsEarlyShowsEndedWhileTheOthersPlayOn)
{
    CMidiPart* shortPart = doc->MakePart(1, 1);
    doc->AddNote(shortPart->GetTrack(1)->GetMeasureByIndex(0), 0, 120, 50);
    doc->AddNote(doc->M(3), 0, 120, 60);
    Player()->StartPlaying(false);
    AdvanceTicks(300);
    EXPECT_GE(Player()->GetPartPosition(1), 0);
    AdvanceTicks(300);
    EXPECT_TRUE(Window()->IsPlaying());
    EXPECT_EQ(Player()->GetPartPosition(1), -2);
    EXPECT_NEAR(Player()->GetPartPosition(0), 600, 10);
}

TEST_F(PlayerTest, NoPartEndsWhileRecording)
{
    auto recorder = std::make_unique<CFakeRecorder>();
    Player()->SetRecorder(std::move(recorder));
    CMidiPart* shortPart = doc->MakePart(1, 1);
    doc->AddNote(shortPart->GetTrack(1)->GetMeasureByIndex(0), 0, 120, 50);
    Player()->StartRecording(1);
    ASSERT_TRUE(Window()->IsRecording());
    AdvanceTicks(700);
    EXPECT_GE(Player()->GetPartPosition(1), 480);
    EXPECT_GE(Player()->GetPartPosition(0), 480);
}

TEST_F(PlayerTest, TheRepetitionIndexCountsWholeLengthsOfTheLastSystem)
{
    struct TCase {
        std::int32_t time;
        int repetition;
    };
    // Four systems of 480 ticks end at 1920.
    for (const TCase c : {TCase{100, 0}, TCase{1500, 0}, TCase{1920, 1}, TCase{2399, 1}, TCase{2400, 2},
                          TCase{3000, 3}}) {
        Player()->SetCurrentTime(c.time);
        EXPECT_EQ(Player()->GetRepetition(), c.repetition) << c.time;
        EXPECT_EQ(Player()->GetCurrentSystem(), doc->part->GetSystem(std::min<int>(c.time / 480, 3))) << c.time;
    }
}

TEST_F(PlayerTest, MovingBySystemsCountsRepetitionsOfTheLastSystem)
{
    CMidiPlayer* player = Player();
    player->MoveBySystems(2);
    EXPECT_EQ(player->GetCurrentTime(), 960);
    player->MoveBySystems(2);  // to the last system, then one repetition of it
    EXPECT_EQ(player->GetCurrentTime(), 1920);
    EXPECT_EQ(player->GetRepetition(), 1);
    player->MoveBySystems(-1);  // the repetition is used up first
    EXPECT_EQ(player->GetCurrentTime(), 1440);
    player->MoveBySystems(-10);
    EXPECT_EQ(player->GetCurrentTime(), 0);
    player->MoveBySystems(-1);
    EXPECT_EQ(player->GetCurrentTime(), 0);
}

TEST_F(PlayerTest, RelocatingWhilePlayingRestartsThereKeepingTheTempoSetByHand)
{
    doc->AddNote(doc->M(2), 0, 120, 60);
    Player()->SetTempo(100);
    Player()->StartPlaying(false);
    Player()->Relocate(960);
    EXPECT_TRUE(Window()->IsPlaying());
    EXPECT_EQ(Player()->GetCurrentTime(), 960);
    EXPECT_EQ(Player()->GetTempo(), 600000);
    EXPECT_TRUE(Player()->IsTempoSetByHand());
    AdvanceTicks(20 * 500000 / 600000);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().front().key, 60);
}

TEST_F(PlayerTest, RelocatingDuringStepTimeRecordingMovesWithoutStopping)
{
    auto recorder = std::make_unique<CFakeRecorder>();
    CFakeRecorder* fake = recorder.get();
    Player()->SetRecorder(std::move(recorder));
    GetMidiPortManager()->SetInputPortMask(0b10);
    Player()->StartRecording(2);
    ASSERT_TRUE(Window()->IsRecording());
    Player()->Relocate(960);
    EXPECT_TRUE(Window()->IsRecording());
    EXPECT_EQ(fake->ends, 0);
    EXPECT_EQ(Player()->GetCurrentTime(), 960);
}
