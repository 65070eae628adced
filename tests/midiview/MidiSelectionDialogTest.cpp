// The MIDI selection dialog: its rules between time range, tracks and channels, what OK marks, and the edits'
// refusals and limits.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "MidiViewFixture.h"
#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/midi/MidiSelectionDialog.h"
#include "midi/MidiEvent.h"
#include "platform/DialogControls.h"

namespace {

using midiviewtest::CViewDocument;
using midiviewtest::Control;
using SelectionDialog = CMidiSelectionDialog;

// Two measures of 4/4 at 120 ticks a quarter: quarters on track 1 (channel 1), a whole note per measure on
// track 2 (channel 2).
testsupport::SmallMidiFile TwoMeasures()
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    for (int i = 0; i < 8; ++i)
        file.AddNote(0, 60 + i, i * 120, 120);
    file.AddNote(1, 36, 0, 480);
    file.AddNote(1, 38, 480, 480);
    return file;
}

// The starts of the marked notes of a track.
std::vector<std::int32_t> MarkedStarts(const CMidiTrack* track)
{
    std::vector<std::int32_t> starts;
    for (int m = 0; m < track->GetMeasureCount(); ++m)
        for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
            if (dynamic_cast<const CMidiNote*>(event) && event->IsMarked())
                starts.push_back(event->GetAbsoluteTime());
    return starts;
}

}  // namespace

TEST(MidiSelectionChoice, TracksAndRangeKeepEachOtherConsistent)
{
    CViewDocument doc(TwoMeasures(), "choice-rules");
    ASSERT_TRUE(doc.loaded);
    CMidiSelectionChoice choice;
    choice.Open(*doc.Midi());
    ASSERT_EQ(choice.tracks.size(), 3u);  // the master track, then the two instrument tracks
    EXPECT_EQ(choice.minimum, 0);
    EXPECT_EQ(choice.maximum, doc.Midi()->GetEndTicks());
    EXPECT_EQ(choice.chosenChannels.size(), 16u);
    EXPECT_TRUE(choice.allChannels);

    // A track chosen while the range is empty takes the whole piece.
    choice.chosenTracks[1] = true;
    choice.OnTracksChanged();
    EXPECT_EQ(choice.from, choice.minimum);
    EXPECT_EQ(choice.to, choice.maximum);
    EXPECT_TRUE(choice.wholeTime);
    EXPECT_FALSE(choice.allTracks);
    // No track: the range closes on its start.
    choice.from = 120;
    choice.chosenTracks[1] = false;
    choice.OnTracksChanged();
    EXPECT_EQ(choice.to, 120);
    // All tracks, then whole time off: an empty range at the start chooses no track.
    choice.OnAllTracks(true);
    EXPECT_TRUE(choice.allTracks);
    choice.OnWholeTime(false);
    EXPECT_EQ(choice.from, choice.minimum);
    EXPECT_EQ(choice.to, choice.minimum);
    EXPECT_EQ(std::count(choice.chosenTracks.begin(), choice.chosenTracks.end(), true), 0);

    // Channels: none chosen counts as all.
    choice.OnAllChannels(false);
    EXPECT_EQ(choice.ChannelMask(), 1u);
    choice.chosenChannels[0] = false;
    choice.OnChannelsChanged();
    EXPECT_TRUE(choice.allChannels);
    EXPECT_EQ(choice.ChannelMask(), 0xFFFFFFFFu);
}

TEST(MidiSelectionChoice, StepsTypingAndLeavingLimitTheTimes)
{
    CViewDocument doc(TwoMeasures(), "choice-times");
    ASSERT_TRUE(doc.loaded);
    CMidiSelectionChoice choice;
    choice.Open(*doc.Midi());
    choice.from = 0;
    choice.to = 0;
    struct Case {
        bool toEnd;
        bool up;
        std::int32_t step;
        std::int32_t from, to;
    };
    // Each step moves one end; the other follows when the range would turn over; never below 0 or past the end.
    const Case cases[] = {
        {true, true, 120, 0, 120},  {true, true, 120, 0, 240}, {false, true, 120, 120, 240},
        {false, true, 240, 360, 360}, {false, false, 480, 0, 360}, {true, true, 10000, 0, choice.maximum},
    };
    for (const Case& c : cases) {
        choice.Step(c.toEnd, c.up, c.step, {});
        EXPECT_EQ(choice.from, c.from);
        EXPECT_EQ(choice.to, c.to);
    }
    // A snapping view sees the old value as reference.
    std::int32_t reference = -1;
    choice.Step(false, true, 100, [&reference](std::int32_t t, std::int32_t ref) {
        reference = ref;
        return t / 120 * 120;
    });
    EXPECT_EQ(reference, 0);
    EXPECT_EQ(choice.from, 0);

    // A time past the end is taken while typing, limited when the edit is left.
    const std::string late = doc.Midi()->FormatTime(choice.maximum + 960);
    ASSERT_TRUE(choice.Type(false, late));
    EXPECT_EQ(choice.from, choice.maximum + 960);
    ASSERT_TRUE(choice.Leave(false, late, {}));
    EXPECT_EQ(choice.from, choice.maximum);
    EXPECT_EQ(choice.to, choice.maximum);
    EXPECT_FALSE(choice.Type(true, "abc"));
    EXPECT_EQ(choice.to, choice.maximum);
}

// A left edit's time snaps to the view's grid (60 ticks here) unless that would empty a range that was not empty:
// a range inside half a grid step keeps its typed end, and the tracks chosen for it stay chosen.
TEST(MidiSelectionChoice, LeavingKeepsARangeShorterThanTheGridFromEmptying)
{
    CViewDocument doc(TwoMeasures(), "choice-short");
    ASSERT_TRUE(doc.loaded);
    const auto grid = [](std::int32_t t, std::int32_t) { return (t + 30) / 60 * 60; };
    struct Case {
        const char* name;
        std::int32_t from, to;  // before the edit is left
        bool toEnd;
        std::int32_t typed;
        std::int32_t wantFrom, wantTo;
    };
    const Case cases[] = {
        {"end inside half a step after the start", 120, 120, true, 140, 120, 140},
        {"end snapped onto the next line", 120, 120, true, 160, 120, 180},
        {"start inside half a step before the end", 175, 175, false, 170, 170, 175},
        {"start snapped down, range still open", 100, 200, false, 130, 120, 200},
        {"an empty range typed stays empty", 120, 120, true, 120, 120, 120},
        {"end before the start: the start follows", 240, 300, true, 170, 180, 180},
    };
    for (const Case& c : cases) {
        CMidiSelectionChoice choice;
        choice.Open(*doc.Midi());
        choice.from = c.from;
        choice.to = c.to;
        ASSERT_TRUE(choice.Leave(c.toEnd, doc.Midi()->FormatTime(c.typed), grid)) << c.name;
        EXPECT_EQ(choice.from, c.wantFrom) << c.name;
        EXPECT_EQ(choice.to, c.wantTo) << c.name;
    }

    // Through the dialog: track 1 chosen, 2:1:0000 to 2:1:0010 (a twelfth of a quarter) on an eighth grid; OK marks
    // the one note that starts there.
    doc.Midi()->SetSnapCommand(CMidi::kSnapEighth);
    const std::unique_ptr<CMidiOverView> view = midiviewtest::MakeView(doc);
    ASSERT_EQ(view->GetSnapGrid(), 60);
    SelectionDialog dialog(*doc.Midi(), view.get());
    Control<QListWidget>(dialog, CMidiSelectionDialog::kTrackList)->item(1)->setSelected(true);
    Control<QLineEdit>(dialog, CMidiSelectionDialog::kFromEdit)->setText(QStringLiteral("2:1:0000"));
    Control<QLineEdit>(dialog, CMidiSelectionDialog::kToEdit)->setText(QStringLiteral("2:1:0010"));
    dialog.accept();
    EXPECT_EQ(MarkedStarts(doc.Midi()->GetPart(0)->GetTrack(1)), (std::vector<std::int32_t>{480}));
    EXPECT_TRUE(doc.Midi()->GetPart(0)->HasSelection());
}

TEST(MidiSelectionDialog, OkUnmarksFirstThenMarksTheChosenRangeAndChannels)
{
    CViewDocument doc(TwoMeasures(), "dialog-ok");
    ASSERT_TRUE(doc.loaded);
    CMidiPart* part = doc.Part();
    part->GetTrack(2)->MarkAll(true);
    SelectionDialog dialog(*doc.Midi(), nullptr);
    auto* tracks = Control<QListWidget>(dialog, SelectionDialog::kTrackList);
    ASSERT_NE(tracks, nullptr);
    // The marked track opens chosen.
    EXPECT_TRUE(tracks->item(2)->isSelected());
    EXPECT_FALSE(tracks->item(1)->isSelected());
    ASSERT_TRUE(Control<QCheckBox>(dialog, SelectionDialog::kAllChannels)->isChecked());
    EXPECT_TRUE(Control<QListWidget>(dialog, SelectionDialog::kChannelList)->isHidden());
    EXPECT_EQ(Control<QListWidget>(dialog, SelectionDialog::kChannelList)->count(), 16);

    // Track 1 only, the second beat to the end of the third (inclusive).
    tracks->setCurrentRow(1);
    EXPECT_FALSE(tracks->item(2)->isSelected());
    Control<QLineEdit>(dialog, SelectionDialog::kFromEdit)
        ->setText(QString::fromStdString(doc.Midi()->FormatTime(120)));
    Control<QLineEdit>(dialog, SelectionDialog::kToEdit)->setText(QString::fromStdString(doc.Midi()->FormatTime(240)));
    dialog.accept();
    EXPECT_EQ(MarkedStarts(part->GetTrack(1)), (std::vector<std::int32_t>{120, 240}));
    EXPECT_TRUE(MarkedStarts(part->GetTrack(2)).empty());

    // Channel 2 only, over both tracks: the notes of track 2.
    SelectionDialog second(*doc.Midi(), nullptr);
    Control<QCheckBox>(second, SelectionDialog::kAllChannels)->click();
    auto* channels = Control<QListWidget>(second, SelectionDialog::kChannelList);
    ASSERT_TRUE(channels->item(0)->isSelected());
    channels->item(1)->setSelected(true);
    channels->item(0)->setSelected(false);
    // All tracks on an empty range takes the whole piece.
    Control<QCheckBox>(second, SelectionDialog::kAllTracks)->click();
    ASSERT_TRUE(Control<QCheckBox>(second, SelectionDialog::kWholeTime)->isChecked());
    EXPECT_EQ(second.Choice().ChannelMask(), 2u);
    second.accept();
    // Whole time marks whole tracks, channels aside.
    EXPECT_EQ(MarkedStarts(part->GetTrack(2)), (std::vector<std::int32_t>{0, 480}));
}

TEST(MidiSelectionDialog, SelectAllButtonMarksEverythingAndBadTimesBeep)
{
    CViewDocument doc(TwoMeasures(), "dialog-all");
    ASSERT_TRUE(doc.loaded);
    SelectionDialog dialog(*doc.Midi(), nullptr);
    auto* from = Control<QLineEdit>(dialog, SelectionDialog::kFromEdit);
    from->setText(QString::fromStdString(doc.Midi()->FormatTime(120)));
    const QString kept = from->text();
    const int beeps = ErrorBeepCount();
    from->setText(QStringLiteral("x1"));
    EXPECT_EQ(ErrorBeepCount(), beeps + 1);
    EXPECT_EQ(from->text(), kept);

    Control<QPushButton>(dialog, SelectionDialog::kSelectAll)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(MarkedStarts(doc.Part()->GetTrack(1)).size(), 8u);
    EXPECT_EQ(MarkedStarts(doc.Part()->GetTrack(2)).size(), 2u);
    EXPECT_TRUE(doc.Part()->GetTrack(0)->IsMarked());
}
