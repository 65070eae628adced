// The playback console in the started program: opened and closed by the Console command, its rows built from the
// score's tracks, and what its controls change in the model, the undo history and what reaches the devices.
#include "tests/console/ConsoleFixture.h"

#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <fstream>

#include "console/ConsoleTrackRow.h"
#include "console/MidiConsole.h"
#include "console/TrPlDlg.h"
#include "console/XWButton.h"
#include "console/XWComboBox.h"
#include "console/XWScrollBar.h"
#include "playback/MidiPlayer.h"
#include "midi/MidiInstrument.h"
#include "platform/Controls.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "tests/support/SmallMidiFile.h"
#include "undo/OperationStack.h"

namespace {

using consoletest::ConsoleTest;

// One command for three cases: it opens the console when there is none, closes it when it shows
// the current document, and switches it when it shows another one.
constexpr unsigned kConsoleCommand = 32872;

// The tests share one console, reached through CMidiConsole::GetConsole(), which returns null
// while none is open. The helpers look it up on each call and keep no pointer, since both the
// console and its rows can be replaced during a test.
class PlaybackConsoleTest : public ConsoleTest {
protected:
    // The console goes before the base class tears down the rest. A test that has already closed
    // it leaves null here, and deleting null does nothing.
    void TearDown() override
    {
        // Deleted without closing: closing a MIDI file's console would ask to convert it.
        delete CMidiConsole::GetConsole();
        ConsoleTest::TearDown();
    }
    // Call it only while no console shows the document, because the same command would close an
    // open one. The result may be null and callers assert on it; an ASSERT cannot be used here, as
    // it returns no value.
    CMidiConsole* OpenConsole()
    {
        EXPECT_TRUE(Run(kConsoleCommand));
        QCoreApplication::processEvents();
        return CMidiConsole::GetConsole();
    }
    // Gives null when the console, its panel or the first row is missing. Ask again after anything
    // that rebuilds the rows, since a pointer from before may no longer be valid.
    CConsoleTrackRow* FirstRow() const
    {
        CMidiConsole* console = CMidiConsole::GetConsole();
        if (!console || !console->GetPanel() || console->GetPanel()->GetRowCount() == 0)
            return nullptr;
        return console->GetPanel()->GetRow(0);
    }
    // Opens a MIDI file of two tracks on channels 1 and 2 (programs 0 and 40), four notes each; it opens with the
    // console.
    void OpenTwoTracks()
    {
        // A failed ASSERT leaves only this helper and the calling test runs on, so the tests check
        // the row or the console themselves afterwards.
        ASSERT_TRUE(Start());
        CParlivento4Doc::GetNewDocumentHooks().newScore = nullptr;
        testsupport::SmallMidiFile file(120);
        const int first = file.AddTrack("One", 0, 0);
        const int second = file.AddTrack("Two", 1, 40);
        // Each note starts where the one before it ends, at 0, 120, 240 and 360. The first track
        // gets keys 60 to 63 and the second 72 to 75.
        for (int i = 0; i < 4; ++i) {
            file.AddNote(first, 60 + i, i * 120, 120);
            file.AddNote(second, 72 + i, i * 120, 120);
        }
        const auto path = folder / "two.mid";
        const std::vector<std::uint8_t> bytes = file.Bytes();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the document is opened from the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        document = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(path.string()));
        ASSERT_NE(document, nullptr);
        QCoreApplication::processEvents();
    }
    // Tests compare this with a count taken just before the action and do not rely on its absolute
    // value.
    std::size_t UndoCount() const { return document->GetUndoStack().GetUndoCount(); }
    // The undo list has its newest entry at the front. An empty stack gives an empty string, so a
    // missing step shows up as a name mismatch.
    std::string NewestStep() const
    {
        const std::vector<std::string> names = document->GetUndoStack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    // Clicks a skinned check box as the user does: the flag flips and the row hears of it.
    static void Click(QWidget* control)
    {
        // The press and release go to the centre of the control, and the events they post are
        // handled before the caller looks at the result.
        QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
        QCoreApplication::processEvents();
    }
};

TEST_F(PlaybackConsoleTest, TheConsoleCommandOpensItForTheScoreAndClosesItAgain)
{
    OpenQuarters(2);
    CMidiConsole* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetDocument(), document);
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->windowFlags() & Qt::FramelessWindowHint);
    // A score: the Default Tempo button in place of the tempo slider.
    EXPECT_FALSE(console->GetTempoSlider()->isVisible());
    auto* defaultTempo = platform::FindControl<QWidget>(console, CMidiConsole::kDefaultTempo);
    ASSERT_NE(defaultTempo, nullptr);
    EXPECT_TRUE(defaultTempo->isVisible());
    // One row per instrument the track's notes use: the quarters' one staff.
    ASSERT_NE(console->GetPanel(), nullptr);
    EXPECT_EQ(console->GetPanel()->GetRowCount(), 1);
    // Each row takes a block of kKinds control ids, so with one row the ids end one block after
    // kFirstId.
    EXPECT_EQ(console->GetPanel()->GetEndId(), CTrPlDlg::kFirstId + CTrPlDlg::kKinds);
    // One output port: no "All devices" entry.
    EXPECT_EQ(console->GetPortList()->GetCount(), 1);
    EXPECT_EQ(console->GetPortList()->GetFaceText(), "A");
    EXPECT_EQ(console->GetTranspositionList()->GetFaceText(), "0");
    EXPECT_EQ(console->GetText(CMidiConsole::kPositionText)->text(), "1:1");
    // The same command again closes it.
    EXPECT_TRUE(Run(kConsoleCommand));
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);
}

TEST_F(PlaybackConsoleTest, AMutedRowPlaysNothingAndTheModelKeepsTheMute)
{
    OpenQuarters(1);
    ASSERT_NE(OpenConsole(), nullptr);
    CConsoleTrackRow* row = FirstRow();
    ASSERT_NE(row, nullptr);
    // The click has to reach both places: the instrument in the model and the check box in the
    // row.
    Click(row->GetCheck(CConsoleTrackRow::kMute));
    EXPECT_TRUE(row->GetInstrument()->IsMuted());
    EXPECT_EQ(row->GetCheck(CConsoleTrackRow::kMute)->GetChecked(), 1);
    // Empties the record of sent notes, so that the next call returns only what the playing below
    // adds.
    TakeNoteOns();
    ASSERT_TRUE(Run(32869));
    // At 120 beats a minute 1.2 seconds cover the quarters at 0, 0.5 and 1.0, so three notes would
    // be heard without the mute.
    Advance(1.2);
    EXPECT_TRUE(TakeNoteOns().empty()) << "a muted channel sounds nothing";
    ASSERT_TRUE(Run(32870));
    // Unmuted, it plays again.
    Click(row->GetCheck(CConsoleTrackRow::kMute));
    EXPECT_FALSE(row->GetInstrument()->IsMuted());
    ASSERT_TRUE(Run(32871));
    ASSERT_TRUE(Run(32869));
    Advance(1.2);
    // The same span of time now has to give notes, which shows that the silence above came from
    // the mute and not from the playing.
    EXPECT_FALSE(TakeNoteOns().empty());
    ASSERT_TRUE(Run(32870));
}

TEST_F(PlaybackConsoleTest, AStoppedVolumeStepIsOneUndoableControllerChange)
{
    OpenTwoTracks();
    CConsoleTrackRow* row = FirstRow();
    ASSERT_NE(row, nullptr);
    // The volume is read from the model, so the expectations hold whatever value the file gives
    // the channel.
    const int before = row->GetInstrument()->GetChannelVolume();
    const std::size_t steps = UndoCount();
    // The second argument is the scroll action: 1 steps up, 0 steps down, 5 is a drag in progress
    // and 4 is the drop. For a step the position is not used: 0 is passed and the volume still
    // becomes one more than before.
    row->OnItem(CConsoleTrackRow::kVolume, 1, 0, true);  // a click beside the thumb, after it
    EXPECT_EQ(row->GetInstrument()->GetChannelVolume(), before + 1);
    EXPECT_EQ(row->GetText(CConsoleTrackRow::kVolumeText)->text(), QString::number(before + 1));
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(NewestStep(), "Change controller value");
    // A drag shows the value and records nothing until the thumb is dropped.
    row->OnItem(CConsoleTrackRow::kVolume, 5, 40, true);
    EXPECT_EQ(row->GetText(CConsoleTrackRow::kVolumeText)->text(), "40");
    EXPECT_EQ(UndoCount(), steps + 1);
    // The drop at the same position 40 sets the model and adds the single step for the whole drag.
    row->OnItem(CConsoleTrackRow::kVolume, 4, 40, true);
    EXPECT_EQ(UndoCount(), steps + 2);
    EXPECT_EQ(row->GetInstrument()->GetChannelVolume(), 40);
}

TEST_F(PlaybackConsoleTest, APanStepWhilePlayingRecordsNoStepAndRefreshesThePan)
{
    OpenQuarters(2);
    ASSERT_NE(OpenConsole(), nullptr);
    CConsoleTrackRow* row = FirstRow();
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(Run(32869));
    Advance(0.3);
    // Counted after playing has begun, so that only the pan change can make a difference.
    const std::size_t steps = UndoCount();
    const int before = row->GetInstrument()->GetPan();
    row->OnItem(CConsoleTrackRow::kPan, 0, 0, true);
    EXPECT_EQ(row->GetInstrument()->GetPan(), before - 1);
    // The model holds the pan with 64 as its middle and the text shows the distance from it: a pan
    // of 64 stepped down becomes 63 and reads -1.
    EXPECT_EQ(row->GetText(CConsoleTrackRow::kPanText)->text(), QString::number(before - 1 - 64));
    // OnItem was called directly and the slider itself was never moved, so its new position proves
    // that the row refreshed it from the model.
    EXPECT_EQ(row->GetSlider(CConsoleTrackRow::kPan)->GetPos(), before - 1);
    EXPECT_EQ(UndoCount(), steps) << "while playing the change is sent, not recorded";
    ASSERT_TRUE(Run(32870));
}

TEST_F(PlaybackConsoleTest, AProgramChosenInARowIsTheStepChangeInstrument)
{
    // For a MIDI file's instrument and for the voice of a score's staff.
    for (const bool score : {false, true}) {
        if (score) {
            // The console left from the MIDI file is deleted first. OpenConsole then opens a new
            // one for the score, and no question about converting the file comes up.
            delete CMidiConsole::GetConsole();
            OpenQuarters(1);
            ASSERT_NE(OpenConsole(), nullptr);
        } else {
            OpenTwoTracks();
        }
        CConsoleTrackRow* row = FirstRow();
        ASSERT_NE(row, nullptr);
        CXWComboBox* programs = row->GetList(CConsoleTrackRow::kProgram);
        // The list holds the 128 programs in order, so the index picked below is the program
        // number itself.
        ASSERT_EQ(programs->GetCount(), 128);
        const std::size_t steps = UndoCount();
        programs->OnPicked(40);
        EXPECT_EQ(row->GetInstrument()->GetCurrentProgram(), 40) << score;
        EXPECT_EQ(UndoCount(), steps + 1) << score;
        // Both kinds of document have to record the change under the same name.
        EXPECT_EQ(NewestStep(), "Change instrument") << score;
        EXPECT_EQ(programs->GetCurSel(), 40) << score;
    }
}

TEST_F(PlaybackConsoleTest, SoloThenMuteElsewhereTurnsTheSoloIntoMutes)
{
    // A MIDI file of two tracks: two rows, in bands of two shades.
    OpenTwoTracks();
    // A MIDI file opens with the console.
    CMidiConsole* console = CMidiConsole::GetConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetDocument(), document);
    CTrPlDlg* panel = console->GetPanel();
    ASSERT_EQ(panel->GetRowCount(), 2);
    EXPECT_NE(panel->GetBand(0), panel->GetBand(1)) << "the next track takes the other shade";
    // Two parts or fewer: the track's index alone.
    EXPECT_EQ(panel->GetRow(0)->GetNumber()->text(),
              QString::number(panel->GetRow(0)->GetTrack()->GetPart()->GetTrackIndex(panel->GetRow(0)->GetTrack())));
    EXPECT_FALSE(panel->GetRow(0)->GetCheck(CConsoleTrackRow::kLock)->isVisible()) << "no lock without a score";

    CConsoleTrackRow* one = panel->GetRow(0);
    CConsoleTrackRow* two = panel->GetRow(1);
    // Solo on the first row mutes the second one in the model, and the second row's Mute box is
    // checked to show it although nobody clicked it.
    Click(one->GetCheck(CConsoleTrackRow::kSolo));
    EXPECT_TRUE(one->GetInstrument()->IsSolo());
    EXPECT_TRUE(two->GetInstrument()->IsMuted());
    EXPECT_EQ(two->GetCheck(CConsoleTrackRow::kMute)->GetChecked(), 1) << "rows show the solo's mutes";
    // Mute on the other row: the solo goes, the other channels are muted, and the row's own mute comes last.
    Click(two->GetCheck(CConsoleTrackRow::kMute));
    EXPECT_FALSE(one->GetInstrument()->IsSolo());
    // The solo is kept by the instrument list, one for all its instruments, so it has to be gone
    // there as well as on the row.
    EXPECT_EQ(one->GetInstrument()->GetList()->GetSolo(), nullptr);
    EXPECT_FALSE(one->GetInstrument()->IsMuted());
    EXPECT_FALSE(two->GetInstrument()->IsMuted()) << "the click itself unchecked the shown mute";
    EXPECT_EQ(one->GetCheck(CConsoleTrackRow::kSolo)->GetChecked(), 0);

    // A name changed and left records one step; leaving it unchanged records none.
    const std::size_t steps = UndoCount();
    CRowNameEdit* name = one->GetNameEdit();
    name->setText(QStringLiteral("Renamed"));
    // Leaving the field is what commits the name. The second call further down finds the text
    // equal to the track's name and must add no step.
    name->onFocusLost();
    EXPECT_EQ(one->GetTrack()->GetName(), "Renamed");
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(NewestStep(), "Change staff name");
    name->onFocusLost();
    EXPECT_EQ(UndoCount(), steps + 1);
    // Space in the name types; the panel does not take it.
    name->setFocus();
    // The cursor stands at the end after setText, so the space is appended. It is not committed,
    // as the field keeps the focus.
    QTest::keyClick(name, Qt::Key_Space);
    EXPECT_EQ(name->text(), "Renamed ");
    EXPECT_FALSE(document->GetMidi()->IsPlaying());
}

TEST_F(PlaybackConsoleTest, TheGeneralTranspositionShiftsWhatPlays)
{
    OpenQuarters(1);
    CMidiConsole* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    CXWComboBox* list = console->GetTranspositionList();
    ASSERT_EQ(list->GetCount(), 49);
    // Searched by the item's data, because the index in the list is not the transposition. The
    // value -1 remains if no entry holds -3, and the assertion after the loop stops the test then.
    int minusThree = -1;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetItemData(i) == -3)
            minusThree = i;
    ASSERT_GE(minusThree, 0);
    list->OnPicked(minusThree);
    EXPECT_EQ(Midi().GetTransposition(), -3);
    TakeNoteOns();
    ASSERT_TRUE(Run(32869));
    Advance(1.2);
    const std::vector<int> keys = Keys(TakeNoteOns());
    ASSERT_FALSE(keys.empty());
    // Only the first key is compared: the transposition is added to the key sent, and the score's
    // own pitches stay as they are.
    EXPECT_EQ(keys.front(), testsupport::kQuarterPitches[0] - 3);
    ASSERT_TRUE(Run(32870));
}

TEST_F(PlaybackConsoleTest, DefaultKeepsPlayingFromWhereItWasAndTheScoresTempo)
{
    OpenQuarters(2);
    CMidiConsole* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    auto* reset = platform::FindControl<QPushButton>(console, CMidiConsole::kDefault);
    ASSERT_NE(reset, nullptr);
    TakeNoteOns();
    ASSERT_TRUE(Run(32869));
    Advance(0.6);
    // Taking the notes also empties the record, so the list taken after the reset holds only what
    // sounds from there on.
    const std::vector<int> before = Keys(TakeNoteOns());
    ASSERT_EQ(before.size(), 2u) << "two quarters at 120 beats a minute";
    reset->click();
    EXPECT_TRUE(Midi().IsPlaying()) << "Default restarts what was playing";
    // This reaches 1.2 seconds of playing in all and takes in the quarter at 1.0. A restart from
    // the beginning would sound the first pitch again at once.
    Advance(0.6);
    const std::vector<int> after = Keys(TakeNoteOns());
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after.front(), testsupport::kQuarterPitches[0]) << "it goes on, not from the start";
    ASSERT_TRUE(Run(32870));
    // Stopped, Default leaves it stopped.
    reset->click();
    EXPECT_FALSE(Midi().IsPlaying());
}

TEST_F(PlaybackConsoleTest, TheConsoleOpensAgainWhereItWasMoved)
{
    OpenQuarters(1);
    CMidiConsole* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    // A window without a screen gives an empty rectangle, which the next line turns into a clear
    // failure.
    const QRect area = console->screen() ? console->screen()->availableGeometry() : QRect();
    ASSERT_FALSE(area.isEmpty());
    // A place the console fits at whole, so that holding it inside the work area moves nothing.
    const QPoint moved = area.topLeft() + QPoint(std::max(0, area.width() - console->width()) / 2, 23);
    console->move(moved);
    QCoreApplication::processEvents();
    // The command closes the console here, and its position has to be kept past its destruction,
    // because the next OpenConsole creates a new one.
    EXPECT_TRUE(Run(kConsoleCommand));
    ASSERT_EQ(CMidiConsole::GetConsole(), nullptr);
    console = OpenConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->pos(), moved);
}

TEST_F(PlaybackConsoleTest, HalfVolumeOnAPortStoresItAndSetsTheOutputLevel)
{
    OpenQuarters(1);
    CMidiConsole* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    // The first entry must stand for port 0, since the volume set below is read back from that
    // port.
    ASSERT_EQ(console->GetPortList()->GetItemData(0), 0);
    // Action 4 is the drop of the thumb, here at 50 percent.
    console->OnVolumeScroll(4, 50);
    // The model stores the level on a 16-bit scale: half of 65535 is 32767.5, cut to 32767. The
    // device and the text get the percentage itself.
    EXPECT_EQ(Midi().GetPortVolumeLeft(0), 32767);
    EXPECT_EQ(Midi().GetPortVolumeRight(0), 32767);
    EXPECT_EQ(m_devices->GetLevel(0), 50);
    EXPECT_EQ(console->GetText(CMidiConsole::kVolumeText)->text(), "50%");
    EXPECT_EQ(console->GetVolumeSlider()->GetPos(), 50);
    // A step below the least stays at 0.
    console->OnVolumeScroll(4, 0);
    // Action 0 steps down from 0, which must not wrap round to a large level or go negative.
    console->OnVolumeScroll(0, 0);
    EXPECT_EQ(Midi().GetPortVolumeLeft(0), 0);
}

TEST_F(PlaybackConsoleTest, ThePlayButtonFollowsThePlayState)
{
    OpenQuarters(2);
    CMidiConsole* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    CXWButton* play = console->GetTransportButton(CMidiConsole::kPlay);
    CXWButton* stop = console->GetTransportButton(CMidiConsole::kStop);
    ASSERT_NE(play, nullptr);
    EXPECT_FALSE(console->GetTransportButton(CMidiConsole::kRecord)->isEnabled());
    // Goes through the button and not through the command, so it checks the button's own
    // connection to the player.
    Click(play);
    EXPECT_TRUE(Midi().IsPlaying());
    // State 2 marks the play button while the music runs; after the stop it only has to be
    // something else.
    EXPECT_EQ(play->GetState(), 2);
    EXPECT_EQ(stop->GetState(), 1);
    Advance(0.6);
    Click(stop);
    EXPECT_FALSE(Midi().IsPlaying());
    EXPECT_NE(play->GetState(), 2);
}

TEST_F(PlaybackConsoleTest, ADraggedPositionMovesOnlyTheTextUntilTheThumbIsDropped)
{
    OpenQuarters(4);
    CMidiConsole* console = OpenConsole();
    ASSERT_NE(console, nullptr);
    CLScroll* slider = console->GetPositionSlider();
    int min = -1, max = -1;
    // The start values of -1 are outside the expected range, so a GetRange that wrote nothing
    // would be noticed.
    slider->GetRange(min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, Midi().GetPlayRangeEnd());
    // The thumb stands at the start: pressed there and dragged to the middle of the track.
    const QPoint start(slider->GetThumbEdge() + 4, slider->height() / 2);
    const QPoint middle(slider->width() / 2, start.y());
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand to carry the held left button: a move changes no button, hence NoButton, while
    // the set of pressed buttons contains LeftButton.
    QMouseEvent move(QEvent::MouseMove, middle, slider->mapToGlobal(middle), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
    EXPECT_TRUE(console->IsDraggingPosition());
    const QString dragged = console->GetText(CMidiConsole::kPositionText)->text();
    EXPECT_NE(dragged, "1:1") << "the text follows the drag";
    // There may be no player yet, as nothing has been played; null is accepted here because a
    // player that does not exist has not moved.
    auto* before = dynamic_cast<CMidiPlayer*>(Midi().GetPlayer());
    EXPECT_TRUE(before == nullptr || before->GetCurrentTime() <= 0) << "the player moves only when the thumb is dropped";
    console->RefreshPosition();  // an update while dragging changes nothing
    EXPECT_EQ(console->GetText(CMidiConsole::kPositionText)->text(), dragged);
    // The release at the same point is the drop, and only now is the position handed to the
    // player.
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, middle);
    // Fetched again, since the drop may have created the player.
    auto* player = dynamic_cast<CMidiPlayer*>(Midi().GetPlayer());
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(console->IsDraggingPosition());
    EXPECT_GT(slider->GetPos(), 0);
    // The slider counts in the player's own time unit, so the two can be compared without
    // conversion.
    EXPECT_EQ(player->GetCurrentTime(), slider->GetPos());
    EXPECT_EQ(console->GetText(CMidiConsole::kPositionText)->text(), dragged);
}

// The Console command of another document moves the open console to it; Escape in the console closes it.
TEST_F(PlaybackConsoleTest, AnotherDocumentsCommandSwitchesItAndEscapeClosesIt)
{
    OpenQuarters(2);
    // Kept to make sure that opening the second file gives a document of its own and not the first
    // one again.
    CParlivento4Doc* first = document;
    ASSERT_NE(OpenConsole(), nullptr);
    const auto path = folder / "other.enf";
    testsupport::WriteQuarterScore(path, 3);
    auto* second = dynamic_cast<CParlivento4Doc*>(app->OpenDocumentFile(path.string()));
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    QCoreApplication::processEvents();

    // The newly opened document is the current one, so the command goes to it while the console
    // still shows the first.
    EXPECT_TRUE(Run(kConsoleCommand));
    QCoreApplication::processEvents();
    CMidiConsole* console = CMidiConsole::GetConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetDocument(), second);
    EXPECT_TRUE(console->isVisible());

    // Escape hides the console at once, but the object is still there for the check on the next
    // line. After processEvents it is gone and the pointer must not be used any more.
    QTest::keyClick(console, Qt::Key_Escape);
    EXPECT_FALSE(console->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(CMidiConsole::GetConsole(), nullptr);
}

// What each model hint refreshes: a value changed behind the console's back shows only after the hint that covers
// its items; the others keep showing what they showed.
TEST_F(PlaybackConsoleTest, EachRefreshHintRereadsOnlyItsItems)
{
    // The flags name the items that the hint must refresh; the items marked false have to keep
    // their old display.
    struct Case {
        int hint;
        bool volume, pan, transposition, channel;
    };
    const Case cases[] = {
        {15, true, false, false, false},
        {16, false, true, false, false},
        {17, false, false, true, false},
        {18, false, false, false, true},
    };
    OpenTwoTracks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        CConsoleTrackRow* row = FirstRow();
        ASSERT_NE(row, nullptr);
        CMidiInstrument* instrument = row->GetInstrument();
        // Each new value differs from the current one and stays in its range: a volume of 127
        // becomes 134 % 128 = 6, and channel 14 becomes 17 % 16 = 1. The transposition is 2, or -2
        // where it was 2 already.
        const int volume = (instrument->GetChannelVolume() + 7) % 128;
        const int pan = (instrument->GetPan() + 5) % 128;
        const int transposition = instrument->GetTransposition() == 2 ? -2 : 2;
        const int channel = (instrument->GetChannel() + 3) % 16;
        // What the controls show is read before the model changes, as it is the expected display
        // for the items the hint does not cover.
        const int shownVolume = row->GetSlider(CConsoleTrackRow::kVolume)->GetPos();
        const int shownPan = row->GetSlider(CConsoleTrackRow::kPan)->GetPos();
        const QString shownTransposition = row->GetList(CConsoleTrackRow::kTransposition)->GetFaceText();
        const int shownChannel = row->GetList(CConsoleTrackRow::kChannel)->GetCurSel();
        // All four values change in the model for each hint, so a hint that refreshed too much
        // would be caught as well as one that refreshed too little.
        instrument->SetChannelVolume(volume);
        instrument->SetPan(pan);
        instrument->SetTransposition(transposition);
        instrument->SetChannel(channel);

        MidiConsoleNotify(document, c.hint);
        EXPECT_EQ(row->GetSlider(CConsoleTrackRow::kVolume)->GetPos(), c.volume ? volume : shownVolume);
        EXPECT_EQ(row->GetText(CConsoleTrackRow::kVolumeText)->text(),
                  QString::number(c.volume ? volume : shownVolume));
        EXPECT_EQ(row->GetSlider(CConsoleTrackRow::kPan)->GetPos(), c.pan ? pan : shownPan);
        // The transposition is compared by its text, and the channel by its index in the list,
        // which equals the channel number.
        EXPECT_EQ(row->GetList(CConsoleTrackRow::kTransposition)->GetFaceText(),
                  c.transposition ? QString::number(transposition) : shownTransposition);
        EXPECT_EQ(row->GetList(CConsoleTrackRow::kChannel)->GetCurSel(), c.channel ? channel : shownChannel);
        // Everything shown again, for the next case.
        MidiConsoleNotify(document, 0);
    }
}

// The hints of a changed track list build the rows again from the model: a name typed over in a row and not
// committed shows the track's name again; an unknown hint changes nothing.
TEST_F(PlaybackConsoleTest, TrackListHintsRebuildTheRows)
{
    OpenTwoTracks();
    CMidiConsole* console = CMidiConsole::GetConsole();
    ASSERT_NE(console, nullptr);
    // Every hint starts from a fresh uncommitted text, because the rebuild at the end of each
    // round has restored the name.
    for (const int hint : {5, 6, 8, 9, 19}) {
        SCOPED_TRACE(hint);
        ASSERT_NE(FirstRow(), nullptr);
        const QString name = QString::fromStdString(FirstRow()->GetTrack()->GetName());
        // setText alone does not commit, so the track keeps its name and only the row is out of
        // date.
        FirstRow()->GetNameEdit()->setText("stale");
        // Shows that the stale text really lasts until a matching hint comes, so its disappearance
        // below is the work of that hint.
        MidiConsoleNotify(nullptr, 0x7FFF);
        EXPECT_EQ(FirstRow()->GetNameEdit()->text(), "stale");
        MidiConsoleNotify(document, hint);
        ASSERT_EQ(console->GetPanel()->GetRowCount(), 2);
        // The row is looked up again through FirstRow, since the hint has built new rows and the
        // earlier ones must not be touched.
        ASSERT_NE(FirstRow(), nullptr);
        EXPECT_EQ(FirstRow()->GetNameEdit()->text(), name);
    }
}

TEST(PlaybackConsolePlace, KeepsTheWindowInsideTheWorkAreaAndNeverBelowTheHeader)
{
    const QRect area(0, 0, 1000, 700);
    // The least size of the console: its height of 90 wins over a lower work area, as the last
    // case shows.
    const QSize minimum(790, 90);
    // Rectangles are x, y, width, height. A window at 500 with height 400 would end at 900, so it
    // moves up to 300 to end at 700. One at x 400 with width 790 would end at 1190 and moves left
    // to 210. A height of 900 is cut to the area's 700, but in an area 60 high it is cut only to
    // the minimum of 90.
    const struct {
        const char* name;
        QRect area;
        QRect window;
        QRect placed;
    } cases[] = {
        {"inside stays", area, {100, 100, 790, 400}, {100, 100, 790, 400}},
        {"below is moved up", area, {100, 500, 790, 400}, {100, 300, 790, 400}},
        {"above is moved down", area, {100, -20, 790, 400}, {100, 0, 790, 400}},
        {"too tall is shortened", area, {100, -50, 790, 900}, {100, 0, 790, 700}},
        {"right edge beyond", area, {400, 100, 790, 400}, {210, 100, 790, 400}},
        {"never below the header", {0, 0, 1000, 60}, {100, 10, 790, 400}, {100, 0, 790, 90}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMidiConsole::ClampToWorkArea(c.window, c.area, minimum), c.placed) << c.name;
}

}  // namespace
