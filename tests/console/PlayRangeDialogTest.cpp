// The play range: what the dialog offers and refuses, and through Playback > Set Play Range a range of measures
// that plays alone, once or in a loop.
#include "tests/console/ConsoleFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "console/MidiPlayRangeDialog.h"
#include "platform/Controls.h"
#include "tests/shell/DialogDriver.h"

namespace {

using consoletest::ConsoleTest;

// Run() with this command returns only after the dialog has closed, so a test must register its
// WhenReady answer before sending it.
constexpr unsigned kSetPlayRange = 32881;

// The two current values go into Open; the other three are what it should return.
struct OpenCase {
    int currentFrom;
    int currentTo;
    bool playAll;
    int from;
    int to;
};

TEST(PlayRangeTest, NoStoredRangeOffersTheWholePiece)
{
    // Open takes the first and last measure, then the stored range. In the second row the stored
    // end 5 is dropped along with the start 0, so the result is 1..9 and not 1..5.
    const OpenCase cases[] = {
        {-1, 9, true, 1, 9},   // play all: the full measure range
        {0, 5, true, 1, 9},    // a start below the first measure counts as none
        {2, 3, false, 2, 3},
        {9, 9, false, 9, 9},
    };
    for (const OpenCase& c : cases) {
        const CMidiPlayRange range = CMidiPlayRange::Open(1, 9, c.currentFrom, c.currentTo);
        EXPECT_EQ(range.playAll, c.playAll) << c.currentFrom;
        EXPECT_EQ(range.from, c.from) << c.currentFrom;
        EXPECT_EQ(range.to, c.to) << c.currentFrom;
    }
}

TEST(PlayRangeTest, FromMustLieInThePieceAndToBetweenFromAndTheEnd)
{
    // An empty message means that the range is accepted.
    struct CheckCase {
        int from;
        int to;
        const char* message;
    };
    // The start is checked first, against 1..9, and the end then against start..9. So 10..10 is
    // reported with the limits of the start, while 4..3 has a good start and gets 4 as its lower
    // limit.
    const CheckCase cases[] = {
        {1, 9, ""},
        {3, 3, ""},
        {0, 4, "Please enter an integer between 1 and 9."},
        {10, 10, "Please enter an integer between 1 and 9."},
        {4, 3, "Please enter an integer between 4 and 9."},
        {4, 10, "Please enter an integer between 4 and 9."},
    };
    for (const CheckCase& c : cases) {
        CMidiPlayRange range = CMidiPlayRange::Open(1, 9, c.from, c.to);
        // Both ends are written over what Open made of them. Open turns a start of 0 into the
        // whole piece, so without this the row 0..4 would be checked as 1..9 and pass.
        range.from = c.from;
        range.to = c.to;
        EXPECT_EQ(range.Check(), c.message) << c.from << ".." << c.to;
    }
}

TEST(PlayRangeTest, TheRangeControlsFollowTheChoiceAndTheEndButtonsFillTheEnds)
{
    CMidiPlayRangeDialog dialog(CMidiPlayRange::Open(1, 9, -1, 9));
    auto* from = platform::FindControl<QSpinBox>(&dialog, 1152);
    auto* to = platform::FindControl<QSpinBox>(&dialog, 1153);
    ASSERT_TRUE(from && to);
    EXPECT_TRUE(platform::FindControl<QRadioButton>(&dialog, 1057)->isChecked());
    // The two spin boxes and the two end buttons are off as long as the whole piece is chosen.
    for (int id : {1152, 1153, 1024, 1025})
        EXPECT_FALSE(platform::FindControl(&dialog, id)->isEnabled()) << id;
    EXPECT_EQ(from->value(), 1);
    EXPECT_EQ(to->value(), 9);
    // A click emits the radio button's clicked signal as a user's click would, which setChecked
    // does not.
    platform::FindControl<QRadioButton>(&dialog, 1056)->click();
    for (int id : {1152, 1153, 1024, 1025})
        EXPECT_TRUE(platform::FindControl(&dialog, id)->isEnabled()) << id;
    // Both values are moved off the ends first; 1 and 9 stood there already, and the end buttons
    // would have had nothing to change.
    from->setValue(5);
    to->setValue(6);
    platform::FindControl<QPushButton>(&dialog, 1024)->click();
    platform::FindControl<QPushButton>(&dialog, 1025)->click();
    EXPECT_EQ(dialog.GetRange().from, 1);
    EXPECT_EQ(dialog.GetRange().to, 9);
}

TEST(PlayRangeTest, AnEndBeforeTheStartIsRefusedAndTheDialogStays)
{
    platform::ScriptedUi ui;
    // Declared after the scripted answers, so it is destroyed before them and never outlives the
    // object it refers to.
    platform::UiOverride install(ui);
    // Queued before accept(), because the refusal message is asked and answered while accept()
    // runs.
    ui.QueueAnswer(platform::Answer::Ok);
    CMidiPlayRangeDialog dialog(CMidiPlayRange::Open(1, 9, 4, 6));
    // The dialog has to be shown, or the visibility check below would fail whatever accept() did.
    dialog.show();
    // The start stays at 4 and the end goes from 6 to 3, so the expected message names 4 as the
    // least end.
    platform::FindControl<QSpinBox>(&dialog, 1153)->setValue(3);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text, "Please enter an integer between 4 and 9.");
}

using PlayRangeCommandTest = ConsoleTest;

// Serves the next play-range dialog: Play Range from..to, Loop as given, OK.
void ChooseRange(int from, int to, bool loop, bool* sawWholePiece)
{
    // The condition holds once a play-range dialog is the active modal widget; the action then
    // runs inside that dialog's event loop.
    testsupport::WhenReady([] { return dynamic_cast<CMidiPlayRangeDialog*>(QApplication::activeModalWidget()); },
                           [=] {
                               // This runs after ChooseRange has returned, so its arguments are
                               // captured by copy. The bool behind sawWholePiece belongs to the
                               // caller and must live until the dialog has closed.
                               auto* dialog = dynamic_cast<CMidiPlayRangeDialog*>(QApplication::activeModalWidget());
                               // Read before any control is touched, so it is the range the dialog
                               // opened with.
                               const CMidiPlayRange shown = dialog->GetRange();
                               *sawWholePiece = shown.playAll && shown.from == 1 && shown.to == shown.last;
                               // The range has to be chosen first, as that is what enables the two
                               // spin boxes.
                               platform::FindControl<QRadioButton>(dialog, 1056)->click();
                               platform::FindControl<QSpinBox>(dialog, 1152)->setValue(from);
                               platform::FindControl<QSpinBox>(dialog, 1153)->setValue(to);
                               platform::FindControl<QCheckBox>(dialog, 1040)->setChecked(loop);
                               dialog->accept();
                           });
}

TEST_F(PlayRangeCommandTest, MeasuresTwoToThreePlayAloneAndALoopGoesBack)
{
    OpenQuarters(4);
    bool sawWholePiece = false;
    ChooseRange(2, 3, false, &sawWholePiece);
    ASSERT_TRUE(Run(kSetPlayRange));
    EXPECT_TRUE(sawWholePiece) << "the dialog opened on the whole piece";
    EXPECT_FALSE(Midi().GetPlayAll());
    ASSERT_TRUE(Run(32869));
    const double start = Now();
    // Two measures of four quarters take 4 seconds at 120 beats a minute, so 4.5 seconds run past
    // the end of the range.
    Advance(4.5);
    std::vector<consoletest::TNoteOn> notes = TakeNoteOns();
    EXPECT_EQ(Keys(notes), (std::vector<int>{60, 64, 67, 72, 60, 64, 67, 72}));
    ASSERT_FALSE(notes.empty());
    // Starting from measure 1 would put the first note of measure 2 two seconds later.
    EXPECT_NEAR(notes.front().seconds - start, 0.0, 0.01) << "the range's first measure plays at once";
    EXPECT_FALSE(Midi().IsPlaying()) << "the range ended";

    // Opened again, the dialog shows the stored range; Loop now.
    bool again = true;
    testsupport::WhenReady([] { return dynamic_cast<CMidiPlayRangeDialog*>(QApplication::activeModalWidget()); },
                           [&again] {
                               auto* dialog = dynamic_cast<CMidiPlayRangeDialog*>(QApplication::activeModalWidget());
                               const CMidiPlayRange shown = dialog->GetRange();
                               again = !shown.playAll && shown.from == 2 && shown.to == 3 && !shown.loop;
                               // Only Loop is changed; the stored ends 2 and 3 are accepted as
                               // shown.
                               platform::FindControl<QCheckBox>(dialog, 1040)->setChecked(true);
                               dialog->accept();
                           });
    ASSERT_TRUE(Run(kSetPlayRange));
    EXPECT_TRUE(again);
    EXPECT_TRUE(Midi().GetLoop());
    ASSERT_TRUE(Run(32869));
    const double looped = Now();
    // The eight quarters fill 4 seconds, the ninth note falls at 4.0 and a tenth would come at
    // 4.5, so 4.3 seconds catch exactly one note of the second pass.
    Advance(4.3);
    notes = TakeNoteOns();
    EXPECT_EQ(Keys(notes), (std::vector<int>{60, 64, 67, 72, 60, 64, 67, 72, 60}));
    // Must stop the test on a wrong count, because the next line reads the ninth note.
    ASSERT_EQ(notes.size(), 9u);
    EXPECT_NEAR(notes[8].seconds - looped, 4.0, 0.02) << "the loop went back to measure 2 without a gap";
    EXPECT_TRUE(Midi().IsPlaying());
}

TEST_F(PlayRangeCommandTest, CancelChangesNothing)
{
    OpenQuarters(4);
    testsupport::WhenReady([] { return dynamic_cast<CMidiPlayRangeDialog*>(QApplication::activeModalWidget()); },
                           [] {
                               auto* dialog = dynamic_cast<CMidiPlayRangeDialog*>(QApplication::activeModalWidget());
                               // Both settings are changed so that reject() has something to
                               // discard.
                               platform::FindControl<QRadioButton>(dialog, 1056)->click();
                               platform::FindControl<QCheckBox>(dialog, 1040)->setChecked(true);
                               dialog->reject();
                           });
    ASSERT_TRUE(Run(kSetPlayRange));
    // The document started out playing everything and without a loop, and must still do so.
    EXPECT_TRUE(Midi().GetPlayAll());
    EXPECT_FALSE(Midi().GetLoop());
}

}  // namespace
