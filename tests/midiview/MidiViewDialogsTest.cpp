// The MIDI view chooser and the "MIDI To ENF" options dialog.

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "MidiViewFixture.h"
#include "midiview/Midi2ScoreDialog.h"
#include "midiview/MidiNewView.h"
#include "platform/Controls.h"

namespace {

using midiviewtest::CViewDocument;

// Copies the texts in row order, so that a whole list can be compared with an expected one or just
// counted.
QStringList Entries(const QListWidget& list)
{
    QStringList entries;
    for (int i = 0; i < list.count(); ++i)
        entries << list.item(i)->text();
    return entries;
}

TEST(MidiNewView, ListsByKindAndOffersOnlyTheOverview)
{
    CViewDocument doc(midiviewtest::TwoTrackFile(), "chooser");
    ASSERT_TRUE(doc.loaded);
    ASSERT_EQ(doc.Midi()->GetFileFormat(), 1);
    CMidiPart* empty = doc.Midi()->AddPart(1);
    // The new part comes with a track at index 0. Taking it out and dropping it leaves a part
    // without tracks, which the chooser has to pass over in the lists below.
    empty->TakeTrack(empty->GetTrack(0));
    ASSERT_EQ(empty->GetTrackCount(), 0);
    CMidiNewView chooser(doc.document);
    auto* ok = platform::FindControl<QPushButton>(&chooser, 1);
    ASSERT_NE(ok, nullptr);

    // The overview lists the parts that have tracks, each standing for by its first track.
    EXPECT_EQ(Entries(*chooser.GetList()), QStringList{QString::fromStdString(doc.Part()->GetDisplayName(false))});
    EXPECT_EQ(chooser.GetChosenItem(), doc.Part()->GetTrack(0));
    EXPECT_TRUE(ok->isEnabled());

    // Piano roll of a format-1 file: no master track.
    chooser.SetKind(CMidiNewView::kPianoRoll);
    // The two instrument tracks; the master track at index 0 is left out, so the preselected item
    // is track 1.
    EXPECT_EQ(Entries(*chooser.GetList()).size(), 2);
    EXPECT_EQ(chooser.GetChosenItem(), doc.Part()->GetTrack(1));
    // The button depends on the kind as well as on the list: a track is chosen here, yet this kind
    // cannot be confirmed.
    EXPECT_FALSE(ok->isEnabled());

    // Event list: the master track of the first part only.
    chooser.SetKind(CMidiNewView::kEventList);
    // Master track plus two instrument tracks. The part without tracks adds no entry.
    EXPECT_EQ(Entries(*chooser.GetList()).size(), 3);
    EXPECT_EQ(chooser.GetChosenItem(), doc.Part()->GetTrack(0));

    chooser.SetKind(CMidiNewView::kKaraoke);
    EXPECT_FALSE(chooser.GetList()->isEnabled());
    // Going back to the overview must undo both effects of the other kinds, the disabled list and
    // the disabled button.
    chooser.SetKind(CMidiNewView::kOverview);
    EXPECT_TRUE(chooser.GetList()->isEnabled());
    EXPECT_TRUE(ok->isEnabled());
}

TEST(MidiNewView, TrackEntriesNameThePartWhenThereAreSeveral)
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    CViewDocument doc(file, "chooser-names");
    ASSERT_TRUE(doc.loaded);
    // With a single part the entry is just the track number and name, since a part number would
    // tell nothing apart.
    CMidiNewView single(doc.document, CMidiNewView::kPianoRoll);
    EXPECT_EQ(Entries(*single.GetList()).front(), QStringLiteral("1: Scale"));
    // GetPart(1) in the argument finds the part that AddPart(1) creates in the same statement,
    // because C++17 evaluates the object expression before the arguments. With the two swapped the
    // track would be built for a part that is not there yet.
    doc.Midi()->AddPart(1)->AppendTrack(std::make_unique<CMidiTrack>(doc.Midi()->NextObjectId(), doc.Midi()->GetPart(1), false));
    // A second chooser is built because the first was set up while the document had one part.
    CMidiNewView several(doc.document, CMidiNewView::kPianoRoll);
    EXPECT_EQ(Entries(*several.GetList()).front(), QStringLiteral("Part  1, Track  1: Scale"));
}

// The fields are combo box indices, not note values: a duration index chosen first, a note-on
// index chosen second, and the pair the dialog must settle on.
struct CGridCase {
    int durationFirst;
    int noteOn;
    int expectedNoteOn;
    int expectedDuration;
};

TEST(Midi2ScoreDialog, GridsStayConsistent)
{
    CMidi midi;
    const CGridCase cases[] = {
        {6, 9, 9, 7},  // 1/16 then note-on 1/32 Triplet: duration 1/16 Triplet
        {3, 5, 4, 4},  // 1/4 then note-on 1/8 Triplet: both 1/8
        {6, 4, 4, 4},  // note-on coarser: the duration follows
    };
    for (const CGridCase& c : cases) {
        // A new dialog for each case, so that every case starts from the default grids and not
        // from the previous result.
        CMidi2ScoreDialog dialog(midi);
        auto* noteOn = platform::FindControl<QComboBox>(&dialog, 1136);
        auto* duration = platform::FindControl<QComboBox>(&dialog, 1137);
        ASSERT_TRUE(noteOn && duration);
        // The order matters: each change of index may adjust the other box, and the later choice
        // is the note-on grid. In the second case duration 3 followed by note-on 5 ends with both
        // at 4, so even the box just changed can be corrected.
        duration->setCurrentIndex(c.durationFirst);
        noteOn->setCurrentIndex(c.noteOn);
        EXPECT_EQ(dialog.GetNoteOnGrid(), c.expectedNoteOn) << c.noteOn;
        EXPECT_EQ(dialog.GetDurationGrid(), c.expectedDuration) << c.noteOn;
        // The boxes must show the corrected pair too, or the user would see a grid that the
        // conversion does not use.
        EXPECT_EQ(noteOn->currentIndex(), c.expectedNoteOn);
        EXPECT_EQ(duration->currentIndex(), c.expectedDuration);
        // Of the expected durations 7, 4 and 4, the first is the triplet grid, so tuplets are on
        // in that case and off in the other two.
        EXPECT_EQ(dialog.IsTuplets(), c.expectedDuration == 7);
    }
    // A finer duration grid pulls the note-on grid along.
    CMidi2ScoreDialog dialog(midi);
    // Starting from the default 6, the note-on grid must move to 8 without being touched itself.
    platform::FindControl<QComboBox>(&dialog, 1137)->setCurrentIndex(8);
    EXPECT_EQ(dialog.GetNoteOnGrid(), 8);
    EXPECT_EQ(dialog.GetDurationGrid(), 8);
}

TEST(Midi2ScoreDialog, InterpretTupletsIsOffByDefaultAndTheUsersChoiceBesideAnyGrid)
{
    CMidi midi;
    CMidi2ScoreDialog dialog(midi);
    auto* tuplets = platform::FindControl<QCheckBox>(&dialog, 1041);
    ASSERT_TRUE(tuplets);
    EXPECT_FALSE(tuplets->isChecked());
    EXPECT_FALSE(dialog.GetOptions().interpretTuplets);
    // Ticked beside the default sixteenth grid: the options carry it, the grid stays straight.
    EXPECT_TRUE(tuplets->isEnabled());
    tuplets->setChecked(true);
    EXPECT_TRUE(dialog.GetOptions().interpretTuplets);
    EXPECT_EQ(dialog.GetOptions().noteOnGrid, 6);
    // Cleared again so that the tick checked further down can come from the grid alone.
    tuplets->setChecked(false);
    EXPECT_FALSE(dialog.GetOptions().interpretTuplets);
    // A triplet grid ticks it.
    platform::FindControl<QComboBox>(&dialog, 1136)->setCurrentIndex(5);
    EXPECT_TRUE(tuplets->isChecked());
    EXPECT_TRUE(dialog.GetOptions().interpretTuplets);
}

TEST(Midi2ScoreDialog, TheFinestNoteOnGridMeansNoQuantization)
{
    CMidi midi;
    CMidi2ScoreDialog dialog(midi);
    platform::FindControl<QComboBox>(&dialog, 1136)->setCurrentIndex(0);
    EXPECT_TRUE(dialog.IsNoQuantization());
    EXPECT_TRUE(platform::FindControl<QCheckBox>(&dialog, 1040)->isChecked());
    EXPECT_EQ(platform::FindControl<QComboBox>(&dialog, 1136)->currentText(), QStringLiteral("1/128"));
    EXPECT_EQ(platform::FindControl<QComboBox>(&dialog, 1137)->currentText(), QStringLiteral("1/128"));
    // While quantization is off the boxes are locked, so the way back leads through the check box
    // 1040.
    EXPECT_FALSE(platform::FindControl<QComboBox>(&dialog, 1136)->isEnabled());
    EXPECT_FALSE(platform::FindControl<QComboBox>(&dialog, 1137)->isEnabled());
    // Off again: both grids back at 1/16 and enabled.
    platform::FindControl<QCheckBox>(&dialog, 1040)->setChecked(false);
    EXPECT_EQ(dialog.GetNoteOnGrid(), 6);
    EXPECT_TRUE(platform::FindControl<QComboBox>(&dialog, 1137)->isEnabled());
}

TEST(Midi2ScoreDialog, ByChannelOnlyForFormat0AndToleranceFromTheSmallerGrid)
{
    CMidi midi;
    // The tolerance is worked out from ticks, so the division has to be known before the checks
    // that follow.
    ASSERT_TRUE(midi.SetDivision(120));
    midi.SetFileFormat(1);
    CMidi2ScoreDialog format1(midi);
    EXPECT_FALSE(platform::FindControl<QCheckBox>(&format1, 1042)->isChecked());
    // Splitting by channel is not merely off for format 1: the box is disabled, so it cannot be
    // ticked by hand.
    EXPECT_FALSE(platform::FindControl<QCheckBox>(&format1, 1042)->isEnabled());
    EXPECT_FALSE(format1.GetOptions().byChannel);
    // 1/16 at division 120 is 30 ticks: a tolerance of 10.
    EXPECT_EQ(format1.GetTolerance(), 10);
    // The duration grid was left alone here, yet the tolerance drops: 480 / 128 gives 3 whole
    // ticks, and a third of that is 1.
    platform::FindControl<QComboBox>(&format1, 1136)->setCurrentIndex(0);
    EXPECT_EQ(format1.GetTolerance(), 1);  // 1/128 is 3 ticks: a third of it, never below 1

    midi.SetFileFormat(0);
    // The same model with another format needs a new dialog, because the check is about the state
    // a dialog opens with.
    CMidi2ScoreDialog format0(midi);
    EXPECT_TRUE(platform::FindControl<QCheckBox>(&format0, 1042)->isChecked());
    EXPECT_TRUE(format0.GetOptions().byChannel);
    const CMidiToScoreOptions options = format0.GetOptions();
    // The remaining lines pin the values a user gets by accepting the dialog untouched.
    EXPECT_EQ(options.noteOnGrid, 6);
    EXPECT_EQ(options.lengthMode, 2);
    EXPECT_EQ(options.measuresPerSystem, 4);
    EXPECT_EQ(options.maxVoiceIndex, 0);
}

}  // namespace
