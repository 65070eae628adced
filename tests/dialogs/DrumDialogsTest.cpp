// The drum dialogs: the drum-set grid (links by dragging, cuts by a right click, the default table, the question
// on OK, sounding with Shift), the Automatic Drum Track dialog on a copy of the score's track, and the two editor
// routines that record their results as one undo step each.

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/drums/DrumSetDlg.h"
#include "dialogs/drums/SelectAutoDrumPtrn.h"
#include "editor/DrumDialogs.h"
#include "midi/Midi.h"
#include "platform/ScriptedUi.h"
#include "score/Part.h"
#include "tests/dialogs/ControlTestSupport.h"
#include "tests/dialogs/DocumentDialogTestSupport.h"
#include "tests/dialogs/FileHelpers.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/NullMidiRig.h"

namespace {

using dialogtest::RequiredControl;

// What the grid sounds through the program's own sounder, heard on the MIDI output of a timer over devices
// without hardware: the keys started (note-ons on the percussion channel) and the notes stopped (note-offs).
class HeardDrums {
public:
    // Sound is switched on only when the rig has loaded. A failure is kept in the loaded flag,
    // because a constructor cannot end a test with an assertion; the tests that listen check it
    // first.
    HeardDrums()
    {
        loaded = testsupport::LoadNullMidiRig(clock, devices);
        if (loaded)
            EnableSound(1);
    }
    // Playback is taken down before the ports and the timer library that it works with. Resetting
    // the player factory last leaves nothing of this rig for the next test.
    ~HeardDrums()
    {
        DeleteMidiPlayback();
        DeleteMidiPortManager();
        UnloadTimerLibrary();
        CMidi::SetPlayerFactory(nullptr);
    }
    // 0x99 is a note-on for the tenth MIDI channel, which is percussion. A note-on with velocity 0
    // means note-off in MIDI, so it is left out here and counted by Stops.
    std::vector<int> Started() const
    {
        std::vector<int> keys;
        for (const TSentMidiMessage& message : Sent())
            if (message.bytes[0] == 0x99 && message.bytes[2] > 0)
                keys.push_back(message.bytes[1]);
        return keys;
    }
    // Counts both ways of ending a note: a real note-off, 0x89, and a note-on with velocity 0.
    int Stops() const
    {
        int stops = 0;
        for (const TSentMidiMessage& message : Sent())
            stops += message.bytes[0] == 0x89 || (message.bytes[0] == 0x99 && message.bytes[2] == 0) ? 1 : 0;
        return stops;
    }

    bool loaded = false;

private:
    // Keeps three-byte messages only, so the callers can read the status, key and velocity without
    // checking sizes. If the rig did not load there are no devices, and the list is empty.
    std::vector<TSentMidiMessage> Sent() const
    {
        std::vector<TSentMidiMessage> notes;
        if (devices)
            for (const TSentMidiMessage& message : devices->GetSent())
                if (message.bytes.size() == 3)
                    notes.push_back(message);
        return notes;
    }

    // Both pointers are filled in by LoadNullMidiRig. This class does not delete them itself.
    CManualTimerClock* clock = nullptr;
    CNullMidiSystem* devices = nullptr;
};

// Runs the drum-set dialog on the default drum set without showing it. Mouse events are sent
// straight to the grid, and questions are answered from the scripted user interface.
class DrumSetGridTest : public ::testing::Test {
protected:
    // The table is set before OnInitDialog, so the dialog starts from it. OnDefault can later be
    // compared with this same state.
    DrumSetGridTest()
    {
        dialog.SetTable(CDrumSetDlg::TableOf(CDrumSet()));
        dialog.OnInitDialog();
    }
    CDrumStatic& grid() { return dialog.GetGrid(); }
    // Qt distinguishes the button that caused an event from the buttons held during it. A move has
    // no causing button but still holds one, and a release no longer holds the button it names. A
    // drag is recognised from these values, so they have to match real input.
    void Mouse(QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(point), grid().mapToGlobal(QPointF(point)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QCoreApplication::sendEvent(&grid(), &event);
    }
    // A single move is enough to carry the drag to its target; the release there makes the link.
    void Drag(QPoint from, QPoint to)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, to, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    }
    // The key has to lie between 35 and 81, because GetLabel returns null outside that range.
    QPoint Label(int key) { return grid().GetLabel(key)->rect.center(); }
    QPoint Position(int entry) { return grid().GetPosition(entry).rect.center(); }
    // The result is the key linked to position i, with 0 for a position that has no link.
    int Entry(int i) { return grid().GetTable()[static_cast<std::size_t>(i)]; }

    platform::ScriptedUi ui;
    // Declared after the script it refers to and therefore destroyed before it, so the override
    // does not outlive its target.
    platform::UiOverride uiOverride{ui};
    HeardDrums sounder;  // before the dialog: the grid's sounder goes first
    CDrumSetDlg dialog;
};

TEST_F(DrumSetGridTest, TheGridLaysFieldsAroundTheCentredStaffPicture)
{
    const QRect picture = grid().GetPictureRect();
    EXPECT_EQ(picture.left(), (CDrumStatic::kWidth - picture.width()) / 2);
    EXPECT_EQ(picture.top(), (CDrumStatic::kHeight - picture.height()) / 2);
    // QRect::bottom() is one less than top plus height, so the lower edge is computed here by
    // hand.
    const int bottom = picture.top() + picture.height();
    // Fields have a pitch of 15 pixels and are 14 high, since a QRect built from two points
    // includes both. Key 35 takes the lowest row and key 36 the one above it.
    EXPECT_EQ(grid().GetLabel(35)->rect, QRect(QPoint(358, bottom - 15), QPoint(458, bottom - 2)));
    EXPECT_EQ(grid().GetLabel(36)->rect.top(), bottom - 30);
    EXPECT_EQ(grid().GetLabel(60)->rect, QRect(QPoint(2, 351), QPoint(102, 364)));
    // Key 81 lies 21 rows above key 60 in the same column, so its top is 351 - 315 = 36.
    EXPECT_EQ(grid().GetLabel(81)->rect.top(), 351 - 21 * 15);
    EXPECT_EQ(grid().GetPosition(0).rect.left(), picture.left() + 46);
    EXPECT_EQ(grid().GetPosition(8).rect.left(), picture.left() + 6) << "the staff's own rows reach further left";
    EXPECT_EQ(grid().GetPosition(24).rect.top(), bottom - 15 - 24 * 15);
    EXPECT_EQ(grid().GetLabel(34), nullptr);
    EXPECT_EQ(grid().GetLabel(82), nullptr);
    // The staff picture has its five lines and the ledger lines drawn.
    const QImage staff = CDrumStatic::StaffPicture().toImage();
    int inkedRows = 0;
    for (int y = 0; y < staff.height(); ++y)
        inkedRows += qAlpha(staff.pixel(staff.width() / 3, y)) > 0 ? 1 : 0;
    EXPECT_EQ(inkedRows, 13) << "five lines and four ledger lines below and above";
}

TEST_F(DrumSetGridTest, DraggingALabelToAPositionMovesTheKeyThere)
{
    ASSERT_EQ(Entry(6), 38);
    // Position 6 held key 38 before. The key moves instead of being copied, so its old position is
    // left empty and the former key of position 10 is replaced.
    Drag(Label(38), Position(10));
    EXPECT_EQ(Entry(6), 0) << "one position per sound";
    EXPECT_EQ(Entry(10), 38);
    // From a position to a label works the same way.
    Drag(Position(3), Label(81));
    // The link is the same whichever end the drag starts from. Key 81 leaves position 24, just as
    // key 38 left position 6.
    EXPECT_EQ(Entry(3), 81);
    EXPECT_EQ(Entry(24), 0) << "position 24 held 81 before";
    EXPECT_FALSE(grid().IsDragging());
}

TEST_F(DrumSetGridTest, LabelOnLabelAndRightClicksOnLabelsChangeNothingARightClickOnAPositionCutsIt)
{
    // The three gestures that follow must leave the table equal to this copy: a label dragged to a
    // label, a position dragged to a position, and a right click on a label.
    const TDrumTable before = grid().GetTable();
    Drag(Label(38), Label(60));
    Drag(Position(2), Position(4));
    Mouse(QEvent::MouseButtonPress, Label(42), Qt::RightButton);
    EXPECT_EQ(grid().GetTable(), before);
    // On a position the right click acts on the press. The entry becomes 0, and one such gap is
    // enough to make the grid incomplete.
    Mouse(QEvent::MouseButtonPress, Position(5), Qt::RightButton);
    EXPECT_EQ(Entry(5), 0);
    EXPECT_FALSE(grid().IsComplete());
    // A right click during a drag only cancels the drag.
    Mouse(QEvent::MouseButtonPress, Label(38), Qt::LeftButton);
    Mouse(QEvent::MouseMove, Position(7), Qt::LeftButton);
    Mouse(QEvent::MouseButtonPress, Position(7), Qt::RightButton);
    EXPECT_FALSE(grid().IsDragging());
    // Position 7 keeps its key: the right click neither completed the link to 38 nor cut the
    // position under the pointer.
    EXPECT_EQ(Entry(7), 42);
    // The fixture started from the default table, so restoring the defaults brings back the state
    // copied at the start.
    dialog.OnDefault();
    EXPECT_EQ(grid().GetTable(), before);
}

TEST_F(DrumSetGridTest, OkWithAnUnlinkedPositionAsksAndYesHandsTheTableBack)
{
    Mouse(QEvent::MouseButtonPress, Position(5), Qt::RightButton);
    ui.QueueAnswer(platform::Answer::No);
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0) << "No keeps the dialog open";
    // The cut has so far happened in the grid alone. The dialog's own table still has key 37 at
    // position 5 and takes over the grid's version when OK goes through.
    EXPECT_EQ(dialog.GetTable()[5], 37) << "and the table unchanged";
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text, "Drum set is not completed.\nDo you want to finish assignment anyway?");
    EXPECT_EQ(ui.Requests()[0].message.buttons, platform::Buttons::YesNo);
    // The second OK finds the same gap and asks again, so it needs an answer of its own.
    ui.QueueAnswer(platform::Answer::Yes);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetTable()[5], 0);
}

TEST_F(DrumSetGridTest, ShiftSoundsTheFieldUnderThePointerAndLosingTheFocusStopsIt)
{
    ASSERT_TRUE(sounder.loaded);
    // Shift turns the press into sounding. A label plays its own key.
    Mouse(QEvent::MouseButtonPress, Label(38), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(sounder.Started(), std::vector<int>{38});
    EXPECT_EQ(grid().GetSoundingKey(), 38);
    // Over a position the linked key sounds; over the same key again nothing new starts.
    Mouse(QEvent::MouseMove, Position(0), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseMove, Position(0), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(sounder.Started(), (std::vector<int>{38, 36}));
    QFocusEvent focusOut(QEvent::FocusOut);
    // The event is sent directly, so the grid loses the focus without the test window having to
    // hold it. Sounding and dragging both end here, and a sounding key of 0 means silence.
    QCoreApplication::sendEvent(&grid(), &focusOut);
    EXPECT_EQ(sounder.Stops(), 2) << "36 replaced 38; losing the focus stopped 36";
    EXPECT_EQ(grid().GetSoundingKey(), 0);
    EXPECT_FALSE(grid().IsDragging());
    // Without Shift nothing sounds.
    Mouse(QEvent::MouseButtonPress, Label(40), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Label(40), Qt::LeftButton);
    EXPECT_EQ(sounder.Started().size(), 2u);
}

// The program's sounder plays the key on the percussion channel through the note preview, until it is stopped.
TEST(DrumSounder, TheProgramsSounderPlaysThePreviewOnThePercussionChannel)
{
    CManualTimerClock* clock = nullptr;
    CNullMidiSystem* devices = nullptr;
    ASSERT_TRUE(testsupport::LoadNullMidiRig(clock, devices));
    EnableSound(1);
    // The mask 0xE0 lets note-offs (0x8n) and note-ons (0x9n) through on all 16 channels. A note
    // sent on a channel other than percussion would therefore appear in the list and fail the
    // comparison.
    auto notes = [devices] {
        std::vector<std::vector<std::uint8_t>> sent;
        for (const TSentMidiMessage& message : devices->GetSent())
            if (message.bytes.size() == 3 && (message.bytes[0] & 0xE0) == 0x80)
                sent.push_back(message.bytes);
        return sent;
    };
    {
        CPreviewDrumSounder first;
        CPreviewDrumSounder second;  // the grids share one percussion instrument
        first.Start(38);
        EXPECT_NE(GetMidiPlayback()->GetPreviewNote(), nullptr);
        EXPECT_FALSE(GetMidiPlayback()->IsPreviewTimerActive()) << "held until stopped";
        // Starting 42 while 38 still sounds has to end 38 first, which is why the expected list
        // has a note-off between the two.
        first.Start(42);
        first.Stop();
        EXPECT_EQ(GetMidiPlayback()->GetPreviewNote(), nullptr);
        // The second sounder is left playing on purpose: its note-off for 36 has to come from the
        // destructor at the end of the block.
        second.Start(36);
    }  // going, the sounders stop what they sound
    const std::vector<std::vector<std::uint8_t>> expected{{0x99, 38, 100}, {0x89, 38, 100}, {0x99, 42, 100},
                                                          {0x89, 42, 100}, {0x99, 36, 100}, {0x89, 36, 100}};
    // The messages are compared before the teardown below, because the list is read from the
    // devices of the rig.
    EXPECT_EQ(notes(), expected);
    DeleteMidiPlayback();
    DeleteMidiPortManager();
    UnloadTimerLibrary();
    CMidi::SetPlayerFactory(nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Automatic Drum Track

class DrumTrackDlgTest : public ::testing::Test {
protected:
    // The user folder is a member and so already redirected when this body runs. The two patterns
    // saved there are sure to appear in the dialog's list, whatever else it finds.
    DrumTrackDlgTest()
    {
        for (const char* name : {"Rock", "Pop"}) {
            CDrumData pattern;
            pattern.SetName(name);
            pattern.AddEvent({0, 1, 0, 38, 500, 100});
            EXPECT_TRUE(pattern.Save());
        }
    }
    void Open(CSelectAutoDrumPtrn& dialog)
    {
        // The track has to be handed over before OnInitDialog, which fills the track list from it.
        // The dialog then edits a copy, and the score stays as it is.
        dialog.SetTrack(doc.Score().GetDrumPatterns());
        dialog.OnInitDialog();
    }
    // Opens on silence 1-4, Rock 5-9, Pop 10-12 and silence from 13.
    void OpenWithFourRanges(CSelectAutoDrumPtrn& dialog)
    {
        Open(dialog);
        // The insertions run from left to right, and each one splits the open last range. Rock
        // from 5 leaves silence on 1-4, Pop from 10 ends Rock at 9, and the silence from 13 ends
        // Pop at 12.
        InsertFrom(dialog, "Rock", 5);
        InsertFrom(dialog, "Pop", 10);
        InsertFrom(dialog, nullptr, 13);
    }
    // Looks the name up in the first column and expects exactly one match. A failed ASSERT leaves
    // this helper only and does not stop the calling test, but the failure is still recorded.
    void ChoosePattern(CSelectAutoDrumPtrn& dialog, const char* name)
    {
        auto& patterns = RequiredControl<QTreeWidget>(dialog, CSelectAutoDrumPtrn::kPatterns);
        const QList<QTreeWidgetItem*> rows = patterns.findItems(QString::fromLatin1(name), Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1) << name;
        patterns.setCurrentItem(rows.front());
    }
    // Types the first measure, counted from 1, and presses the matching button. A null name
    // inserts silence and needs no pattern to be chosen.
    void InsertFrom(CSelectAutoDrumPtrn& dialog, const char* name, int from)
    {
        RequiredControl<QLineEdit>(dialog, CSelectAutoDrumPtrn::kFrom).setText(QString::number(from));
        if (name) {
            ChoosePattern(dialog, name);
            RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kInsert).click();
        } else {
            RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kInsertSilence).click();
        }
    }
    // Changing the current row raises the list's signals, so the dialog reacts as it would to a
    // user's choice.
    static void SelectLine(CSelectAutoDrumPtrn& dialog, int line)
    {
        RequiredControl<QListWidget>(dialog, CSelectAutoDrumPtrn::kTrack).setCurrentRow(line);
    }
    static int SelectedLine(CSelectAutoDrumPtrn& dialog)
    {
        return RequiredControl<QListWidget>(dialog, CSelectAutoDrumPtrn::kTrack).currentRow();
    }

    dialogstest::ScopedUserDataFolder userData;
    scoretest::ScoreDocument doc{1, 4};
};

TEST_F(DrumTrackDlgTest, ATrackThatNeverWasShowsOneSilenceAndAPatternFromMeasureFiveSplitsIt)
{
    CSelectAutoDrumPtrn dialog(doc.Score());
    Open(dialog);
    // An empty track is shown as one silence from measure 1 to the open end. Silence has no name,
    // so nothing follows the tab.
    EXPECT_EQ(dialog.TrackLines(), QStringList{"  1 - ...\t"});
    const auto& patterns = RequiredControl<QTreeWidget>(dialog, CSelectAutoDrumPtrn::kPatterns);
    // At least the two patterns of the fixture are listed; the program's own patterns may add more
    // rows.
    ASSERT_GE(patterns.topLevelItemCount(), 2);
    EXPECT_EQ(patterns.headerItem()->text(0), "Drum pattern");
    EXPECT_EQ(patterns.headerItem()->text(3), "Measures");

    InsertFrom(dialog, "Rock", 5);
    EXPECT_EQ(dialog.TrackLines(), (QStringList{"  1 - 4  \t", "  5 - ...\tRock"}));
    EXPECT_EQ(doc.Score().GetDrumPatterns().GetCount(), 0) << "the score's own track is untouched";
    // A from-measure of 0 counts as 1; a pattern runs until the next pattern.
    InsertFrom(dialog, "Pop", 0);
    // Pop takes over the silence from measure 1 and stops at 4, because Rock begins at 5.
    // Inserting a pattern does not push the later ones along.
    EXPECT_EQ(dialog.TrackLines(), (QStringList{"  1 - 4  \tPop", "  5 - ...\tRock"}));
}

TEST_F(DrumTrackDlgTest, TheBeginSpinRunsBetweenTheNamedNeighbours)
{
    CSelectAutoDrumPtrn dialog(doc.Score());
    OpenWithFourRanges(dialog);
    ASSERT_EQ(dialog.TrackLines(), (QStringList{"  1 - 4  \t", "  5 - 9  \tRock", " 10 - 12 \tPop", " 13 - ...\t"}));
    const auto& beginSpin = RequiredControl<QSpinBox>(dialog, CSelectAutoDrumPtrn::kBeginSpin);
    const auto& endSpin = RequiredControl<QSpinBox>(dialog, CSelectAutoDrumPtrn::kEndSpin);
    SelectLine(dialog, 1);
    EXPECT_TRUE(beginSpin.isEnabled());
    // The spin's limits depend on the neighbours of the selected line, so they are checked again
    // after each selection. For Rock the maximum is 11, one measure short of Pop's last, 12.
    EXPECT_EQ(beginSpin.minimum(), 1) << "GetLowestBegin + 1";
    EXPECT_EQ(beginSpin.maximum(), 11) << "GetHighestBegin + 1: Pop's last - 1, shown from 1";
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CSelectAutoDrumPtrn::kBegin).text(), "5");
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CSelectAutoDrumPtrn::kEnd).text(), "9");
    // The End spin for Rock starts at 5, the range's first measure as shown.
    EXPECT_EQ(endSpin.minimum(), 5);
    SelectLine(dialog, 2);
    // Rock begins at 5, so Pop may begin at 6 at the earliest. That leaves Rock at least one
    // measure.
    EXPECT_EQ(beginSpin.minimum(), 6) << "after Rock's first";
    EXPECT_EQ(beginSpin.maximum(), 999) << "the silence after it runs to the end";
    SelectLine(dialog, 3);
    EXPECT_FALSE(beginSpin.isEnabled()) << "a silence has no range to move";
    EXPECT_FALSE(endSpin.isEnabled());

    // Moving Pop's begin to 11 leaves Rock's range alone and fills the gap with silence.
    SelectLine(dialog, 2);
    RequiredControl<QLineEdit>(dialog, CSelectAutoDrumPtrn::kBegin).setText("11");
    EXPECT_EQ(dialog.TrackLines(),
              (QStringList{"  1 - 4  \t", "  5 - 9  \tRock", " 10 - 10 \t", " 11 - 12 \tPop", " 13 - ...\t"}));
    EXPECT_EQ(SelectedLine(dialog), 3) << "the line that starts at the new begin";
}

TEST_F(DrumTrackDlgTest, TheUpArrowsMoveARangeTowardItsStart)
{
    CSelectAutoDrumPtrn dialog(doc.Score());
    OpenWithFourRanges(dialog);
    auto& beginSpin = RequiredControl<QSpinBox>(dialog, CSelectAutoDrumPtrn::kBeginSpin);
    auto& endSpin = RequiredControl<QSpinBox>(dialog, CSelectAutoDrumPtrn::kEndSpin);
    const auto& begin = RequiredControl<QLineEdit>(dialog, CSelectAutoDrumPtrn::kBegin);
    const auto& end = RequiredControl<QLineEdit>(dialog, CSelectAutoDrumPtrn::kEnd);
    SelectLine(dialog, 1);
    ASSERT_EQ(begin.text(), "5");

    // In a plain spin box stepping up raises the number. Here the arrow moves the range's edge
    // toward the start of the track, so 5 becomes 4 and the silence before Rock shrinks to 1-3.
    beginSpin.stepUp();
    EXPECT_EQ(begin.text(), "4") << "up runs toward the lowest begin";
    EXPECT_EQ(dialog.TrackLines(), (QStringList{"  1 - 3  \t", "  4 - 9  \tRock", " 10 - 12 \tPop", " 13 - ...\t"}));
    beginSpin.stepDown();
    EXPECT_EQ(begin.text(), "5") << "down runs toward the highest";

    ASSERT_EQ(end.text(), "9");
    // The same direction applies to the end of the range: up shortens Rock from 9 to 8.
    endSpin.stepUp();
    EXPECT_EQ(end.text(), "8") << "the End spin's up arrow runs toward first + 1 as well";

    // At the low end the up arrow stays there.
    SelectLine(dialog, 1);
    // The minimum is read after the line is selected, since it belongs to the selected range.
    const int low = beginSpin.minimum();
    beginSpin.setValue(low);
    ASSERT_EQ(begin.text(), QString::number(low));
    // Already at the lowest begin, a further step must neither wrap to the other end nor move the
    // range.
    beginSpin.stepUp();
    EXPECT_EQ(begin.text(), QString::number(low));
}

TEST_F(DrumTrackDlgTest, TheTrackListGainingTheFocusSelectsItsLineOnly)
{
    CSelectAutoDrumPtrn dialog(doc.Score());
    OpenWithFourRanges(dialog);
    SelectLine(dialog, 1);
    ASSERT_EQ(dialog.GetTrack().GetSelectionIndex(), 1);
    const auto& begin = RequiredControl<QLineEdit>(dialog, CSelectAutoDrumPtrn::kBegin);
    ASSERT_EQ(begin.text(), "5");

    // The list's line moves without telling the dialog; the focus arriving brings the track's selection along.
    auto& list = RequiredControl<QListWidget>(dialog, CSelectAutoDrumPtrn::kTrack);
    {
        const QSignalBlocker quiet(&list);
        list.setCurrentRow(2);
    }
    ASSERT_EQ(dialog.GetTrack().GetSelectionIndex(), 1);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // sendEvent delivers the focus event at once and needs no visible window, so the result can be
    // checked straight afterwards.
    QApplication::sendEvent(&list, &focusIn);
    EXPECT_EQ(dialog.GetTrack().GetSelectionIndex(), 2);
    EXPECT_EQ(begin.text(), "5") << "the controls are not updated";

    // X now acts on the line the list shows.
    RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kClear).click();
    const QStringList lines = dialog.TrackLines();
    EXPECT_TRUE(lines.filter("Pop").isEmpty()) << lines.join('|').toStdString();
    EXPECT_EQ(lines.filter("Rock").size(), 1) << lines.join('|').toStdString();

    // Losing the focus changes nothing.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    const int selected = dialog.GetTrack().GetSelectionIndex();
    QApplication::sendEvent(&list, &focusOut);
    EXPECT_EQ(dialog.GetTrack().GetSelectionIndex(), selected);
}

TEST_F(DrumTrackDlgTest, ClearDeleteAllAndTheSwapsMoveTheSelection)
{
    CSelectAutoDrumPtrn dialog(doc.Score());
    OpenWithFourRanges(dialog);
    auto& swapNext = RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kSwapNext);
    auto& swapPrev = RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kSwapPrev);
    SelectLine(dialog, 1);
    EXPECT_TRUE(swapPrev.isEnabled());
    // A swap exchanges the patterns and leaves the ranges where they are: Pop now plays 5-9 and
    // Rock 10-12. The selection moves with the pattern, so swapping back restores both.
    swapNext.click();
    EXPECT_EQ(dialog.TrackLines(), (QStringList{"  1 - 4  \t", "  5 - 9  \tPop", " 10 - 12 \tRock", " 13 - ...\t"}));
    EXPECT_EQ(SelectedLine(dialog), 2) << "the selection follows Rock";
    swapPrev.click();
    EXPECT_EQ(dialog.TrackLines(), (QStringList{"  1 - 4  \t", "  5 - 9  \tRock", " 10 - 12 \tPop", " 13 - ...\t"}));
    EXPECT_EQ(SelectedLine(dialog), 1);

    // X turns Rock into silence, which joins the silence before it; the selection stays on its line.
    RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kClear).click();
    EXPECT_EQ(dialog.TrackLines(), (QStringList{"  1 - 9  \t", " 10 - 12 \tPop", " 13 - ...\t"}));
    EXPECT_EQ(SelectedLine(dialog), 1);
    // X on the final silence gives its measures to Pop.
    SelectLine(dialog, 2);
    RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kClear).click();
    EXPECT_EQ(dialog.TrackLines(), (QStringList{"  1 - 9  \t", " 10 - ...\tPop"}));
    EXPECT_EQ(SelectedLine(dialog), 1) << "the remembered line, held to the last";
    // The track does not become empty: one silence over the whole length remains and is selected.
    RequiredControl<QPushButton>(dialog, CSelectAutoDrumPtrn::kDeleteAll).click();
    EXPECT_EQ(dialog.TrackLines(), QStringList{"  1 - ...\t"});
    EXPECT_EQ(SelectedLine(dialog), 0);
}

TEST_F(DrumTrackDlgTest, OnePartHidesThePartComboTwoPartsChooseTheDrumPart)
{
    {
        // This dialog ends with its block, before the second part is added, since the part list is
        // built when a dialog opens.
        CSelectAutoDrumPtrn dialog(doc.Score());
        Open(dialog);
        EXPECT_TRUE(RequiredControl<QComboBox>(dialog, CSelectAutoDrumPtrn::kPart).isHidden());
        EXPECT_TRUE(RequiredControl<QWidget>(dialog, CSelectAutoDrumPtrn::kPartLabel).isHidden());
        // With a single part there is nothing to choose, and that part is the drum part.
        EXPECT_EQ(dialog.GetDrumPart(), doc.part);
    }
    CPart* second = doc.AddPart(1, 2);
    second->SetName("Drums");
    CSelectAutoDrumPtrn dialog(doc.Score());
    Open(dialog);
    auto& combo = RequiredControl<QComboBox>(dialog, CSelectAutoDrumPtrn::kPart);
    EXPECT_FALSE(combo.isHidden());
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), "2: Drums");
    // An entry is the part's number, followed by a colon and the name if the part has one. The
    // expected text covers both cases, because the fixture's part may or may not be named.
    EXPECT_EQ(combo.itemText(0), doc.part->GetName().empty() ? QString("1") : "1: " + QString::fromStdString(doc.part->GetName()));
    combo.setCurrentIndex(1);
    EXPECT_EQ(dialog.GetDrumPart(), second);
}

// ---------------------------------------------------------------------------------------------------------------
// The editor routines

class ScriptedDrumDialogs : public IDrumDialogs {
public:
    // Stands in for the real dialog: records the set it was given and returns the prepared answer.
    // An empty optional means that the user cancelled, which is the state before a test fills it
    // in.
    std::optional<CDrumSet> EditDrumSet(const CDrumSet& shown, QWidget*) override
    {
        shownSet = shown;
        return set;
    }
    std::optional<TDrumTrackChoice> EditDrumTrack(CScore& score, QWidget*) override
    {
        shownTrackCount = score.GetDrumPatterns().GetCount();
        return track;
    }
    std::optional<CDrumSet> set;
    std::optional<TDrumTrackChoice> track;
    CDrumSet shownSet;
    // Starts at -1 so that a dialog that was not opened can be told from one opened on an empty
    // track, which gives 0.
    int shownTrackCount = -1;
};

class DrumCommandsTest : public dialogtest::DocumentDialogTest {
protected:
    DrumCommandsTest() { ScoreDrums::SetDrumDialogs(&dialogs); }
    // The destructor's body runs before the members are destroyed, so the editor routines let go
    // of the scripted dialogs while they still exist.
    ~DrumCommandsTest() override { ScoreDrums::SetDrumDialogs(nullptr); }
    ScriptedDrumDialogs dialogs;
};

TEST_F(DrumCommandsTest, TheDrumSetIsOneStepAndCancelRecordsNothing)
{
    const CDrumSet before = Score().GetDrumSet();
    // No answer has been prepared yet, so this call is the cancel: it returns false and leaves the
    // undo stack empty.
    EXPECT_FALSE(ScoreDrums::EditDrumSet(*editor, nullptr));
    EXPECT_EQ(UndoCount(), 0u);
    CDrumSet changed = before;
    // One emptied entry is enough to make the set differ from the score's, so the second call has
    // a change to record.
    changed.SetEntry(5, 0);
    dialogs.set = changed;
    EXPECT_TRUE(ScoreDrums::EditDrumSet(*editor, nullptr));
    EXPECT_TRUE(Score().GetDrumSet() == changed);
    EXPECT_EQ(LastStepName(), "Change Drum Set");
    // A single undo has to bring back the whole set, which shows that the change was recorded as
    // one step.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_TRUE(Score().GetDrumSet() == before);
}

TEST_F(DrumCommandsTest, TheDrumTrackAndItsPartAreOneStep)
{
    TDrumTrackChoice choice;
    // Reset gives the track its one silence, and adding Rock further on splits it. That makes the
    // two entries expected in the score, with Rock as the second.
    choice.track.Reset();
    choice.track.AddFrom("Rock", 2);
    choice.part = &Part(1);
    dialogs.track = choice;
    EXPECT_TRUE(ScoreDrums::EditDrumTrack(*editor, nullptr));
    // The dialog was given the score's own track, which had no entries before the change.
    EXPECT_EQ(dialogs.shownTrackCount, 0);
    EXPECT_EQ(LastStepName(), "Change automatic drum track pattern");
    ASSERT_EQ(Score().GetDrumPatterns().GetCount(), 2);
    EXPECT_EQ(Score().GetDrumPatterns().GetEntry(1).GetName(), "Rock");
    EXPECT_EQ(Score().GetDrumPart(), &Part(1));
    // The track and the drum part are undone together by one call. If they were two steps, one of
    // the two checks below would fail.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Score().GetDrumPatterns().GetCount(), 0);
    EXPECT_EQ(Score().GetDrumPart(), nullptr);
}

}  // namespace
