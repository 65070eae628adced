// The velocity and duration dialog's percentages, and the overview's scaling of the marked notes in one step.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>

#include "MidiViewFixture.h"
#include "dialogs/midi/ErrorBeep.h"
#include "dialogs/midi/MidiVelocityDurationDialog.h"
#include "midi/MidiEvent.h"
#include "platform/DialogControls.h"
#include "undo/OperationStack.h"

namespace {

using midiviewtest::CViewDocument;
using midiviewtest::MakeView;
using VelocityDurationDialog = CMidiVelocityDurationDialog;

// Walks the measures in index order and keeps the events that the dynamic_cast accepts as notes,
// so rests and other events drop out. The pointers are borrowed from the track, and the test below
// gathers them afresh after scaling and after undo instead of relying on the earlier ones.
std::vector<CMidiNote*> MidiNotesOf(const CMidiTrack* track)
{
    std::vector<CMidiNote*> notes;
    for (int m = 0; m < track->GetMeasureCount(); ++m)
        for (CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
            if (auto* note = dynamic_cast<CMidiNote*>(event))
                notes.push_back(note);
    return notes;
}

// At division 120 the four onsets lie a quarter apart, at 0, 120, 240 and 360, but each note lasts
// 60 ticks. That gap lets a duration be doubled without running past the next onset.
testsupport::SmallMidiFile FourQuarters()
{
    testsupport::SmallMidiFile file = midiviewtest::TwoTrackFile();
    for (int i = 0; i < 4; ++i)
        file.AddNote(0, 60 + i, i * 120, 60);
    // This note goes to the other instrument track, so the count of four taken from track 1 must
    // not include it.
    file.AddNote(1, 36, 0, 480);
    return file;
}

}  // namespace

TEST(MidiVelocityDurationDialog, PercentagesAreTypedOrScrolledWithinAWideningRange)
{
    VelocityDurationDialog dialog;
    auto* edit = qobject_cast<QLineEdit*>(platform::FindControl(&dialog, VelocityDurationDialog::kFirstEdit));
    auto* scroll = qobject_cast<QScrollBar*>(platform::FindControl(&dialog, VelocityDurationDialog::kFirstScroll));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(edit->text(), "100");
    EXPECT_EQ(scroll->minimum(), 0);
    EXPECT_EQ(scroll->maximum(), 200);

    // Only zeros, or a letter, are taken back with a beep; an empty text passes while typing.
    struct Typed {
        const char* text;
        const char* shown;
        int beeps;
    };
    const Typed cases[] = {{"0", "100", 1}, {"00", "100", 1}, {"1x", "100", 1}, {"", "", 0}, {"0120", "0120", 0}};
    for (const Typed& c : cases) {
        edit->setText(QStringLiteral("100"));
        // Counted after the reset to 100, so a beep caused by the reset itself would not be
        // charged to the case.
        const int before = ErrorBeepCount();
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown)) << c.text;
        EXPECT_EQ(ErrorBeepCount() - before, c.beeps) << c.text;
    }
    // Leaving "0120" shows 120; 500 widens the bar.
    dialog.accept();
    EXPECT_EQ(dialog.GetFirstPercentage(), 120);
    EXPECT_EQ(edit->text(), "120");
    // The bar ended at 200 until now; accepting a larger typed value has to move its maximum, or
    // the slider could not stand at 500.
    edit->setText(QStringLiteral("500"));
    dialog.accept();
    EXPECT_EQ(dialog.GetFirstPercentage(), 500);
    EXPECT_EQ(scroll->maximum(), 500);
    // The bar's far left is 0, which becomes 1; a line step to the right then gives 2.
    scroll->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(dialog.GetFirstPercentage(), 1);
    scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(dialog.GetFirstPercentage(), 2);
    // A page step is 10, so 2 becomes 12.
    scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dialog.GetFirstPercentage(), 12);
    // The second percentage has kept its starting value through all the changes to the first.
    EXPECT_EQ(dialog.GetSecondPercentage(), 100);
}

TEST(MidiVelocityDurationDialog, TheOverviewScalesMarkedNotesInOneStepAndNothingAt100)
{
    CViewDocument doc(FourQuarters(), "scale");
    ASSERT_TRUE(doc.loaded);
    auto view = MakeView(doc);
    CMidiTrack* track = doc.Part()->GetTrack(1);
    std::vector<CMidiNote*> notes = MidiNotesOf(track);
    ASSERT_EQ(notes.size(), 4u);
    // Gives the second note the velocity 1, the case where halving could otherwise reach 0.
    notes[1]->SetVelocities(1, 1, true);
    const int loud = notes[0]->GetWrittenVelocity();
    for (int i = 0; i < 2; ++i)
        notes[static_cast<std::size_t>(i)]->Mark();
    COperationStack& stack = doc.document.GetUndoStack();

    // 100 percent for both values is no change: the call reports false and must leave no empty
    // entry on the undo stack.
    EXPECT_FALSE(view->ScaleMarkedNotes(100, 100));
    EXPECT_EQ(stack.GetUndoCount(), 0u);

    ASSERT_TRUE(view->ScaleMarkedNotes(50, 200));
    // Two notes with two changed values each still make a single entry, so one undo takes
    // everything back.
    EXPECT_EQ(stack.FillListBox(57643), std::vector<std::string>{"Change velocities/durations"});
    notes = MidiNotesOf(track);
    // Halving rounds a half upwards: 81 would give 82 / 2 = 41, and 80 gives 40.
    EXPECT_EQ(notes[0]->GetWrittenVelocity(), (loud + 1) / 2);
    EXPECT_EQ(notes[1]->GetWrittenVelocity(), 1);  // half of 1 stays 1
    // 200 percent of 60 ticks; the first note now ends exactly where the second begins.
    EXPECT_EQ(notes[0]->GetTiedChainDuration(0), 120);
    EXPECT_EQ(notes[1]->GetTiedChainDuration(0), 120);
    // Unmarked notes keep theirs.
    EXPECT_EQ(notes[2]->GetTiedChainDuration(0), 60);
    EXPECT_EQ(notes[2]->GetWrittenVelocity(), loud);

    ASSERT_TRUE(stack.Undo());
    notes = MidiNotesOf(track);
    EXPECT_EQ(notes[0]->GetWrittenVelocity(), loud);
    EXPECT_EQ(notes[0]->GetTiedChainDuration(0), 60);
}
