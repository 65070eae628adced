// The transport commands of a score document through the main window's command route: Play-Pause plays, pauses
// where it stands and goes on from there; Stop goes back to the start of the range; Rewind forgets the position
// and tells the MIDI views; every change tells the consoles (hint 13); Swing switches the twin's style.
#include "tests/console/ConsoleFixture.h"

#include "console/DocumentTransport.h"
#include "midi/Hint.h"
#include "midi/StyleSwing.h"

namespace {

using consoletest::ConsoleTest;
using consoletest::TNoteOn;

constexpr unsigned kPlayPause = 32869;
constexpr unsigned kSpace = 32922;
constexpr unsigned kStop = 32870;
constexpr unsigned kRewind = 32871;
constexpr unsigned kSwing = 32794;

using TransportTest = ConsoleTest;

TEST_F(TransportTest, PlayPausePausesWhereItStandsAndGoesOnFromThere)
{
    OpenQuarters(2);
    ASSERT_TRUE(Run(kPlayPause));
    const double start = Now();
    EXPECT_TRUE(Midi().IsPlaying());
    Advance(1.25);
    std::vector<TNoteOn> notes = TakeNoteOns();
    ASSERT_EQ(Keys(notes), (std::vector<int>{60, 64, 67}));
    for (std::size_t i = 0; i < notes.size(); ++i)
        EXPECT_NEAR(notes[i].seconds - start, 0.5 * static_cast<double>(i), 0.01);

    ASSERT_TRUE(Run(kPlayPause));
    EXPECT_FALSE(Midi().IsPlaying());
    Advance(1.0);
    EXPECT_TRUE(TakeNoteOns().empty()) << "nothing plays while paused";

    // Space goes on where the pause left: the fourth note a quarter after the resume, not the first again.
    ASSERT_TRUE(Run(kSpace));
    const double resumed = Now();
    Advance(0.3);
    notes = TakeNoteOns();
    ASSERT_EQ(Keys(notes), std::vector<int>{72});
    EXPECT_NEAR(notes[0].seconds - resumed, 0.25, 0.02);
    EXPECT_EQ(std::count(stateHints.begin(), stateHints.end(), document), 3) << "each command told the consoles";
}

TEST_F(TransportTest, StopGoesBackToTheStartAndRewindForgetsThePosition)
{
    OpenQuarters(2);
    ASSERT_TRUE(Run(kPlayPause));
    Advance(1.25);
    TakeNoteOns();
    ASSERT_TRUE(Run(kStop));
    EXPECT_FALSE(Midi().IsPlaying());
    ASSERT_TRUE(Run(kPlayPause));
    Advance(0.1);
    EXPECT_EQ(Keys(TakeNoteOns()), std::vector<int>{60}) << "after Stop the piece starts again";

    Midi().SetCurrentPosition(200);
    viewHints.clear();
    ASSERT_TRUE(Run(kRewind));
    EXPECT_FALSE(Midi().IsPlaying());
    EXPECT_EQ(Midi().GetCurrentPosition(), -1);
    EXPECT_NE(std::find(viewHints.begin(), viewHints.end(), CHint::kRewound), viewHints.end());
    EXPECT_EQ(std::count(stateHints.begin(), stateHints.end(), document), 4);
}

TEST_F(TransportTest, FromAMidiViewPlayStartsAtThePositionSetThere)
{
    OpenQuarters(2);
    ASSERT_TRUE(Run(33133));
    QCoreApplication::processEvents();
    ASSERT_EQ(Frame().GetActiveFrame()->GetViewKind(), 2);
    // The third beat of the first measure.
    Midi().SetCurrentPosition(2 * Midi().GetDivision());
    ASSERT_TRUE(Run(kPlayPause));
    const double start = Now();
    Advance(0.7);
    const std::vector<TNoteOn> notes = TakeNoteOns();
    ASSERT_EQ(Keys(notes), (std::vector<int>{67, 72}));
    EXPECT_NEAR(notes[0].seconds - start, 0.0, 0.01);
}

TEST_F(TransportTest, TheCommandsAreOffWithoutAMidiModelAndOnWithOne)
{
    ASSERT_TRUE(Start());
    for (unsigned command : {kPlayPause, kSpace, kStop, kRewind, 32881u, kSwing})
        EXPECT_FALSE(Frame().QueryCommand(command).enabled) << command << " with no document";
    OpenQuarters(1);
    for (unsigned command : {kPlayPause, kSpace, kStop, kRewind, 32881u, kSwing, 22474u})
        EXPECT_TRUE(Frame().QueryCommand(command).enabled) << command;
    // Without the MIDI timer (nothing to play on) Play, Stop and Rewind are grey; the play range stays the score's.
    UnloadTimerLibrary();
    for (unsigned command : {kPlayPause, kSpace, kStop, kRewind})
        EXPECT_FALSE(Frame().QueryCommand(command).enabled) << command << " without MIDI";
    EXPECT_TRUE(Frame().QueryCommand(32881u).enabled);
}

TEST_F(TransportTest, SwingIsCheckedWhileTheTwinPlaysASwingStyle)
{
    OpenQuarters(1);
    EXPECT_FALSE(Frame().QueryCommand(kSwing).checked);
    ASSERT_TRUE(Run(kSwing));
    ASSERT_NE(Midi().GetSwing(), nullptr);
    EXPECT_EQ(Midi().GetSwing()->GetKind(), 18);
    EXPECT_TRUE(Frame().QueryCommand(kSwing).checked);
    ASSERT_TRUE(Run(kSwing));
    EXPECT_EQ(Midi().GetSwing(), nullptr);
    EXPECT_FALSE(Frame().QueryCommand(kSwing).checked);
}

TEST_F(TransportTest, PausePlaybackKeepsThePlaceAndStopsNothingThatDoesNotPlay)
{
    OpenQuarters(1);
    DocumentTransport::PausePlayback(*document);
    EXPECT_FALSE(Midi().IsPlaying());
    DocumentTransport::PlayPause(*document);
    Advance(0.6);
    TakeNoteOns();
    DocumentTransport::PausePlayback(*document);
    EXPECT_FALSE(Midi().IsPlaying());
    auto* player = dynamic_cast<CMidiPlayer*>(Midi().GetPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_GT(player->GetLinearTime(), 0) << "the place is kept";
}

}  // namespace
