// The player's positions, its repetition count past the last system, moving by systems, relocating, the tempo,
// what it tells the console, the console's "Default" and echo.

#include "PlayerFixture.h"

#include <algorithm>

#include <QSettings>

#include "midi/MidiSignatureEvents.h"
#include "midi/MidiSystem.h"
#include "playback/engine/PlaybackOptions.h"
#include "core/SettingsOwners.h"
#include "tests/support/TestFolders.h"

using namespace playbacktest;

// Drives the player over a document of four systems of 480 ticks and checks its state after each
// move. Tests add notes, tempo events or controllers to the document, start or relocate the
// player, and advance the clock by hand with AdvanceTicks, so positions and sent messages follow
// from the ticks advanced. The later tests also watch what leaves the player: codes to the console
// notifier and messages to the devices. The notifier and the application settings are global, so
// the tests that set them reset them at the end.
TEST_F(PlayerTest, SetTempoTakesBeatsPerMinuteAndRefusesNoRate)
{
    ASSERT_TRUE(Player()->SetTempo(120));
    // The tempo is kept in microseconds per quarter: 60000000 / 120 = 500000. At 90 the quotient
    // 666666.67 is cut to 666666, not rounded.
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
    // This note in the last system keeps part 0 playing after part 1 has run out.
    doc->AddNote(doc->M(3), 0, 120, 60);
    Player()->StartPlaying(false);
    AdvanceTicks(300);
    // At tick 300 the only note of part 1 is over, since it ended at 120, but the part itself has
    // not ended yet.
    EXPECT_GE(Player()->GetPartPosition(1), 0);
    AdvanceTicks(300);
    EXPECT_TRUE(Window()->IsPlaying());
    // -2 is the position reported for a part that has ended, so callers must not take it for a
    // tick.
    EXPECT_EQ(Player()->GetPartPosition(1), -2);
    EXPECT_NEAR(Player()->GetPartPosition(0), 600, 10);
}

TEST_F(PlayerTest, NoPartEndsWhileRecording)
{
    auto recorder = std::make_unique<CFakeRecorder>();
    GiveRecorder(*Player(), std::move(recorder));
    CMidiPart* shortPart = doc->MakePart(1, 1);
    doc->AddNote(shortPart->GetTrack(1)->GetMeasureByIndex(0), 0, 120, 50);
    Player()->StartRecording(1);
    ASSERT_TRUE(Window()->IsRecording());
    AdvanceTicks(700);
    // The same short part that reports -2 at tick 600 in playback still has a running position
    // here, because input may arrive past its end.
    EXPECT_GE(Player()->GetPartPosition(1), 480);
    EXPECT_GE(Player()->GetPartPosition(0), 480);
}

// Repetitions are counted from the start of the last system at 1440: time 2399 gives 959 / 480 =
// 1, and 2400 gives 960 / 480 = 2.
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
        // Past the end the current system stays the last one: 2400 / 480 = 5 is limited to index
        // 3.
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

// The stops are the distinct note starts 100, 480 and 1200 (960 + 240). A step count that runs
// past either end stops at the last or first note, so -2 from 480 gives 100, and stepping back
// does not return to tick 0.
TEST_F(PlayerTest, SteppingMovesTheStartToTheNextOrPreviousNote)
{
    CMidiPlayer* player = Player();
    const std::int32_t start = player->GetCurrentTime();
    player->StepPlayPosition(1);
    EXPECT_EQ(player->GetCurrentTime(), start) << "nothing to step to without notes";
    doc->AddNote(doc->M(0), 100, 120, 60);
    doc->AddNote(doc->M(0), 100, 120, 64);  // a chord: one step
    doc->AddNote(doc->M(1), 0, 120, 62);
    doc->AddNote(doc->M(2), 240, 120, 65);
    // Puts the start back before the first note, so that the first step finds 100.
    player->Relocate(0);
    struct Step {
        int count;
        std::int32_t time;
    };
    for (const Step step : {Step{1, 100}, Step{1, 480}, Step{1, 1200}, Step{1, 1200}, Step{-1, 480}, Step{-2, 100},
                            Step{-1, 100}, Step{2, 1200}, Step{-5, 100}}) {
        player->StepPlayPosition(step.count);
        EXPECT_EQ(player->GetCurrentTime(), step.time) << step.count;
    }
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
    // Integer arithmetic makes this 16, enough for the note at 960 to sound, so the first note
    // heard proves that playback resumed there.
    AdvanceTicks(20 * 500000 / 600000);
    ASSERT_FALSE(Notes().empty());
    EXPECT_EQ(Notes().front().key, 60);
}

TEST_F(PlayerTest, RelocatingDuringStepTimeRecordingMovesWithoutStopping)
{
    auto recorder = std::make_unique<CFakeRecorder>();
    // The player takes over the recorder, so a plain pointer is kept for reading its counter
    // afterwards.
    CFakeRecorder* fake = recorder.get();
    GiveRecorder(*Player(), std::move(recorder));
    // Bit 1 stands for input device 0; bit 0 is not used for a device.
    GetMidiPortManager()->SetInputPortMask(0b10);
    Player()->StartRecording(2);
    ASSERT_TRUE(Window()->IsRecording());
    Player()->Relocate(960);
    EXPECT_TRUE(Window()->IsRecording());
    EXPECT_EQ(fake->ends, 0);
    EXPECT_EQ(Player()->GetCurrentTime(), 960);
}

namespace {

// The notifier is a plain function and cannot capture test state, so the codes are collected here.
// The test clears the list before each action it checks.
std::vector<int> g_consoleCodes;

void KeepPlayerCodes(int code, CMidiInstrument*)
{
    // Other codes are dropped so that the test can compare the whole list exactly.
    if (code == CMidiPortManager::kNotifyPlayState || code == CMidiPortManager::kNotifyTempo)
        g_consoleCodes.push_back(code);
}

}  // namespace

TEST_F(PlayerTest, TheConsoleHearsOfPlayStateChangesAndOfEveryTempoSent)
{
    auto* tempo = new CMidiTempo(Midi()->NextObjectId());
    // Ten ticks in, so the event is still ahead when playback starts and is passed by the advance
    // of 20 ticks.
    tempo->SetTimes(10, 10);
    tempo->SetMicroseconds(600000);
    doc->part->GetTrack(0)->GetMeasureByIndex(0)->AddEvent(tempo);
    doc->AddNote(doc->M(0), 0, 120, 60);
    g_consoleCodes.clear();
    CMidiPortManager::SetConsoleNotifier(&KeepPlayerCodes);
    const auto count = [](int code) { return std::count(g_consoleCodes.begin(), g_consoleCodes.end(), code); };

    Player()->StartPlaying(false);
    // Code 13 reports the play state and 14 the tempo. Starting may send either more than once,
    // hence the lower bound.
    EXPECT_GE(count(13), 1) << "playing started";
    EXPECT_GE(count(14), 1) << "the tempo went to the timer";
    g_consoleCodes.clear();
    AdvanceTicks(20);
    EXPECT_EQ(g_consoleCodes, std::vector<int>{14}) << "the played tempo event";
    EXPECT_EQ(Player()->GetTempo(), 600000);

    g_consoleCodes.clear();
    ASSERT_TRUE(Player()->SetTempo(100));
    EXPECT_EQ(g_consoleCodes, std::vector<int>{14}) << "a tempo set by hand is sent while playing";
    g_consoleCodes.clear();
    Player()->StopPlaying();
    EXPECT_EQ(g_consoleCodes, std::vector<int>{13});
    g_consoleCodes.clear();
    Player()->SetTempo(80);
    EXPECT_TRUE(g_consoleCodes.empty()) << "nothing is sent while stopped";
    Player()->Rewind();
    EXPECT_EQ(g_consoleCodes, std::vector<int>{13});
    // The notifier outlives the fixture, so without this later tests would still call into the
    // list.
    CMidiPortManager::SetConsoleNotifier(nullptr);
}

TEST_F(PlayerTest, ResetToDocumentTakesTempoAndChannelStateFromTheEventsAtTheCurrentTime)
{
    for (const auto& [time, microseconds] : {std::pair{0, 600000}, std::pair{960, 400000}}) {
        auto* tempo = new CMidiTempo(Midi()->NextObjectId());
        tempo->SetTimes(time % 480, time % 480);
        tempo->SetMicroseconds(microseconds);
        // An absolute time is split into measure and offset: 960 becomes measure 2, offset 0.
        doc->part->GetTrack(0)->GetMeasureByIndex(time / 480)->AddEvent(tempo);
    }
    CMidiInstrument* piano = Midi()->GetInstrumentList().CreateInstrument();
    piano->SetPort(0);
    piano->SetChannel(3);
    piano->AddUse(true);
    doc->M(0)->AddEvent(new CControllerEvent(Midi()->NextObjectId(), 0, 0, 5, piano, CMidiTrackEvent::kProgramChange));
    // Controller values have 14 bits with the usual seven in the upper half: 90 << 7 = 11520 is
    // read back as volume 90.
    doc->M(0)->AddEvent(new CControllerEvent(Midi()->NextObjectId(), 0, 7, 90 << 7, piano));
    doc->M(0)->AddEvent(new CControllerEvent(Midi()->NextObjectId(), 100, 10, 20 << 7, piano));
    doc->M(1)->AddEvent(new CControllerEvent(Midi()->NextObjectId(), 120, 7, 30 << 7, piano));  // 600: later

    Player()->Relocate(480);
    // The tempo by hand and the volume 100 are deliberately different from the document, so the
    // reset has something to undo.
    ASSERT_TRUE(Player()->SetTempo(150));
    piano->SetChannelVolume(100);
    // Drops the messages sent so far; a program change found below must come from the reset.
    m_devices->Forget();
    Player()->ResetToDocument();
    EXPECT_FALSE(Player()->IsTempoSetByHand());
    EXPECT_EQ(Player()->GetTempo(), 600000) << "the tempo in force at 480";
    EXPECT_EQ(piano->GetCurrentProgram(), 5);
    EXPECT_EQ(piano->GetChannelVolume(), 90) << "the volume event at 600 lies after the current time";
    EXPECT_EQ(piano->GetPan(), 20);
    bool programSent = false;
    // 0xC3 is a program change on channel 3. The whole list is searched, so the order of the
    // set-up messages is left open.
    for (const TSentMidiMessage& sent : m_devices->GetSent())
        programSent = programSent || sent.bytes == std::vector<std::uint8_t>{0xC3, 5};
    EXPECT_TRUE(programSent) << "the channel set-up went out again";
}

TEST_F(PlayerTest, EchoFollowsItsOptionAndThePortManagersMasks)
{
    // The option lives in the program's settings: a fresh store of this test's own.
    const auto folder = testsupport::FreshOutputFolder("profile/echo");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
    CAppSettingsOwner settings;
    settings.DefineSets();
    SetAppProperties(&settings);
    GetMidiPortManager()->SetInputPortMask(0b10);
    SetEchoOption(false);
    // True means that nothing failed, not that echo is running: no input is opened here.
    EXPECT_TRUE(StartEchoIfEnabled()) << "nothing to start when the option is off";
    EXPECT_FALSE(m_devices->IsInputOpen(0));

    EXPECT_TRUE(SwitchEcho(true));
    EXPECT_TRUE(GetEchoOption());
    EXPECT_TRUE(m_devices->InjectInput(0, {0x90, 61, 100}));
    const std::vector<TSentMidiMessage> sent = m_devices->GetSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes, (std::vector<std::uint8_t>{0x90, 61, 100})) << "the input reached port 0";

    EXPECT_TRUE(SwitchEcho(false));
    EXPECT_FALSE(GetEchoOption());
    EXPECT_FALSE(m_devices->IsInputOpen(0));

    GetMidiPortManager()->SetInputPortMask(0);
    SetEchoOption(true);
    EXPECT_FALSE(StartEchoIfEnabled()) << "no input device chosen";
    // The settings object is local, so the global pointer to it must be cleared before it goes out
    // of scope.
    SetAppProperties(nullptr);
}
