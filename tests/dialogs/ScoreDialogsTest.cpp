// The small score dialogs: tempo with its live preview, Go To, Repeats, Add empty pages and Unify Score, each
// driven through its controls as the user would.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/PartNameDlg.h"
#include "dialogs/format/FirstPageDlg.h"
#include "dialogs/format/FormatScoreDlg.h"
#include "dialogs/navigation/AddEmptyPagesDlg.h"
#include "dialogs/navigation/AltEndRepDlg.h"
#include "dialogs/navigation/GotoDlg.h"
#include "dialogs/tempo/TempoCommands.h"
#include "dialogs/tempo/TempoCtrl.h"
#include "dialogs/tempo/TempoDlg.h"
#include "dialogs/unify/UnifyScoreDlg.h"
#include "editor/ScoreEditorHooks.h"
#include "platform/Controls.h"
#include "tests/dialogs/ControlTestSupport.h"

namespace {

using dialogtest::Control;

// ---- Tempo ----

struct BeatChange {
    // It becomes the last part of the test's name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    int index;  // eighth, quarter, dotted quarter, half
    int tempo;
};

class TempoBeatChange : public ::testing::TestWithParam<BeatChange> {};

// Every case starts at 120 quarters a minute and picks another beat, and the number changes so
// that the music keeps its speed. A half note is twice as long, giving 60; a dotted quarter is one
// and a half quarters, giving 120 / 1.5 = 80; an eighth would need 240 and stops at the upper
// limit of 200. The quarter is already selected, so nothing changes.
TEST_P(TempoBeatChange, KeepsTheSpeedWithinItsRange)
{
    CTempoDlg dialog;
    // The values go in before OnInitDialog, which puts them into the controls.
    dialog.SetTempo(4, 0, 120);
    dialog.OnInitDialog();
    Control<QComboBox>(dialog, CTempoDlg::kBaseNote)->setCurrentIndex(GetParam().index);
    EXPECT_EQ(Control<QLineEdit>(dialog, CTempoDlg::kTempoEdit)->text().toInt(), GetParam().tempo);
    dialog.accept();
    // OK reads the list and the edit again and must not convert the number a second time.
    EXPECT_EQ(dialog.GetTempo(), GetParam().tempo);
}

INSTANTIATE_TEST_SUITE_P(Beats, TempoBeatChange,
                         ::testing::Values(BeatChange{"Half", 3, 60}, BeatChange{"EighthClamped", 0, 200},
                                           BeatChange{"DottedQuarter", 2, 80}, BeatChange{"Quarter", 1, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TempoDialog, EditSliderAndTempoFollowEachOther)
{
    CTempoDlg dialog;
    dialog.OnInitDialog();
    auto* edit = Control<QLineEdit>(dialog, CTempoDlg::kTempoEdit);
    auto* slider = Control<QSlider>(dialog, CTempoDlg::kSlider);
    EXPECT_EQ(edit->text(), "120");
    EXPECT_EQ(slider->value(), 12);
    // A number outside 30 to 200 counts as the nearer limit for both the tempo and the slider. The
    // slider works in tens, so 30 is position 3 and 200 is position 20.
    edit->setText("25");
    EXPECT_EQ(dialog.GetTempo(), 30);
    EXPECT_EQ(slider->value(), 3);
    edit->setText("205");
    EXPECT_EQ(dialog.GetTempo(), 200);
    EXPECT_EQ(slider->value(), 20);
    // Now the other direction: position 12 writes 120 into the edit and sets the tempo.
    slider->setValue(12);
    EXPECT_EQ(edit->text(), "120");
    EXPECT_EQ(dialog.GetTempo(), 120);
    edit->setText("87");
    EXPECT_EQ(slider->value(), 9) << "tens, rounded";
}

TEST(TempoDialog, ABeatTheListLacksShowsQuarterButIsKeptUntilTheListChanges)
{
    CTempoDlg dialog;
    dialog.SetTempo(2, 0, 50);  // a whole note
    dialog.OnInitDialog();
    auto* list = Control<QComboBox>(dialog, CTempoDlg::kBaseNote);
    // Row 1, the quarter, is only what the list displays; the beat held by the dialog is still the
    // whole note, value 2.
    EXPECT_EQ(list->currentIndex(), 1);
    EXPECT_EQ(dialog.GetBeatValue(), 2);
    // The conversion starts from the whole note that was kept and not from the quarter on display:
    // 50 whole notes a minute are 100 half notes, whereas 50 quarters would be only 25.
    list->setCurrentIndex(3);  // half: twice as many beats
    EXPECT_EQ(dialog.GetBeatValue(), 3);
    EXPECT_EQ(dialog.GetTempo(), 100);
}

TEST(TempoDialog, OkReadsTheListAndClampsTheTypedTempo)
{
    CTempoDlg dialog;
    dialog.SetTempo(2, 0, 50);
    dialog.OnInitDialog();
    // The list is not touched, so no conversion takes place: the quarter simply replaces the whole
    // note, and 1000 is cut to 200.
    Control<QLineEdit>(dialog, CTempoDlg::kTempoEdit)->setText("1000");
    dialog.accept();
    EXPECT_EQ(dialog.GetBeatValue(), 4) << "the quarter shown is what OK takes";
    EXPECT_EQ(dialog.GetDots(), 0);
    EXPECT_EQ(dialog.GetTempo(), 200);
}

// Counts the pixel columns that contain any ink, a rough measure of how wide the drawing is that
// does not depend on exact glyph shapes. The top left pixel is taken as the paper colour, so the
// image must not be empty and nothing may be drawn in that corner.
int InkColumns(const QImage& image)
{
    const QRgb paper = image.pixel(0, 0);
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool ink = false;
        // A pixel is ink when it is more than 60 grey levels darker than the paper: on white, 255,
        // that means below 195, which leaves out faint smoothing at the edges. The loop stops at
        // the first such pixel, since one is enough for the column.
        for (int y = 0; y < image.height() && !ink; ++y)
            ink = qGray(image.pixel(x, y)) + 60 < qGray(paper);
        columns += ink ? 1 : 0;
    }
    return columns;
}

TEST(TempoDialog, ThePreviewDrawsTheNoteAndTheNumber)
{
    CTempoDlg dialog;
    dialog.SetTempo(4, 0, 120);
    dialog.OnInitDialog();
    const CTempoCtrl* preview = dialog.GetPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetTempo(), 120);
    // Both renderings use the same size, so their column counts can be compared and a difference
    // comes from the number drawn.
    const QImage wide = preview->Render(QSize(160, 48));
    const int inkWide = InkColumns(wide);
    EXPECT_GT(inkWide, 20) << "a note head and \" = 120\"";
    Control<QLineEdit>(dialog, CTempoDlg::kTempoEdit)->setText("60");
    EXPECT_EQ(preview->GetTempo(), 60);
    EXPECT_LT(InkColumns(preview->Render(QSize(160, 48))), inkWide) << "one digit fewer";
    EXPECT_NE(preview->Render(QSize(160, 48)), wide);
}

// ---- Go To ----

TGoToRequest Request(int kind)
{
    // The arrays are indexed by kind: 0 is the part, 1 the page and 2 the measure. The current
    // values 1, 4 and 7 and the upper ends 2, 12 and 40 all differ, so a test can tell from the
    // text which kind is shown.
    TGoToRequest request;
    request.kind = kind;
    request.lower = {1, 1, 1};
    request.current = {1, 4, 7};
    request.upper = {2, 12, 40};
    return request;
}

TEST(TempoDialog, OnlyANewMarkAsksWhetherItShowsAndTheAnswerIsRead)
{
    // The dialog of a new metronome mark: the box shows, ticked as given; the user clears it.
    TTempoMarkValues start;
    start.visible = true;
    bool boxShown = false;
    // AskTempo returns only after its dialog closes, so the user's part is queued beforehand and
    // runs inside the dialog's own event loop. Queued after the call, it would never get to close
    // the dialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* box = platform::FindControl<QCheckBox>(dialog, CTempoDlg::kVisibility);
        // Here the dialog really is on screen, so isVisible() is meaningful. The state is read
        // before the next line clears the box.
        boxShown = box->isVisible() && box->isChecked();
        box->setChecked(false);
        qobject_cast<QDialog*>(dialog)->accept();
    });
    // The third argument makes the dialog offer the box; the second call below leaves it out.
    const std::optional<TTempoMarkValues> chosen = AskTempo(start, nullptr, true);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(boxShown);
    EXPECT_FALSE(chosen->visible);

    // Elsewhere (default tempo, a mark's properties) there is no such choice: the box stays hidden and the
    // caller's flag comes back as it went in.
    bool boxHidden = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        boxHidden = platform::FindControl<QCheckBox>(dialog, CTempoDlg::kVisibility)->isHidden();
        qobject_cast<QDialog*>(dialog)->accept();
    });
    // start still says visible, and that is what must come back although no box was offered.
    const std::optional<TTempoMarkValues> kept = AskTempo(start, nullptr);
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(boxHidden);
    EXPECT_TRUE(kept->visible);
}

TEST(GotoDialog, PartIsHiddenAndShownAsPageWithItsRange)
{
    // The request asks for kind 0, the part, but its button is hidden, so the dialog turns to the
    // page: current page 4 in a range of 1 to 12.
    CGotoDlg dialog(Request(0));
    dialog.OnInitDialog();
    EXPECT_TRUE(Control<QRadioButton>(dialog, CGotoDlg::kPartRadio)->isHidden());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CGotoDlg::kPageRadio)->isChecked());
    EXPECT_EQ(Control<QLabel>(dialog, CGotoDlg::kRangeText)->text(), "1 ... 12");
    EXPECT_EQ(Control<QLineEdit>(dialog, CGotoDlg::kNumberEdit)->text(), "4");
    EXPECT_TRUE(Control<QCheckBox>(dialog, CGotoDlg::kNewView)->isEnabled());
}

TEST(GotoDialog, ValuesOutsideTheRangeGoToItsEnds)
{
    struct Case {
        const char* typed;
        int value;
    };
    // The measures run from 1 to 40: 99 becomes 40, 0 and -5 become 1, and 17 is inside and stays.
    // A fresh dialog is used for each case, so no earlier value carries over.
    for (const Case& c : {Case{"99", 40}, Case{"0", 1}, Case{"-5", 1}, Case{"17", 17}}) {
        CGotoDlg dialog(Request(2));
        dialog.OnInitDialog();
        EXPECT_TRUE(Control<QRadioButton>(dialog, CGotoDlg::kMeasureRadio)->isChecked());
        Control<QLineEdit>(dialog, CGotoDlg::kNumberEdit)->setText(c.typed);
        dialog.accept();
        const TGoToChoice choice = dialog.GetChoice();
        EXPECT_EQ(choice.kind, 2);
        EXPECT_EQ(choice.value, c.value) << c.typed;
    }
}

TEST(GotoDialog, ChangingTheKindKeepsEachKindsValueAndShowsTheNewRange)
{
    CGotoDlg dialog(Request(1));
    dialog.OnInitDialog();
    auto* edit = Control<QLineEdit>(dialog, CGotoDlg::kNumberEdit);
    edit->setText("9");
    // One edit serves all kinds. The 9 typed for the page must be stored under kind 1 before the
    // edit is refilled with the current measure, 7; otherwise it would be lost on the way back.
    Control<QRadioButton>(dialog, CGotoDlg::kMeasureRadio)->click();
    EXPECT_EQ(Control<QLabel>(dialog, CGotoDlg::kRangeText)->text(), "1 ... 40");
    EXPECT_EQ(edit->text(), "7");
    EXPECT_EQ(dialog.GetValue(1), 9);
    Control<QRadioButton>(dialog, CGotoDlg::kPageRadio)->click();
    EXPECT_EQ(edit->text(), "9");
}

TEST(GotoDialog, NewViewIsOfferedOnlyWhenAllowed)
{
    CGotoDlg dialog(Request(1));
    // The permission is set before OnInitDialog, which applies it to the box.
    dialog.SetNewViewAllowed(false);
    dialog.OnInitDialog();
    EXPECT_FALSE(Control<QCheckBox>(dialog, CGotoDlg::kNewView)->isEnabled());
    Control<QCheckBox>(dialog, CGotoDlg::kNewView)->setChecked(false);
    dialog.accept();
    EXPECT_FALSE(dialog.GetChoice().newView);
}

// ---- Repeats ----

TEST(RepeatsDialog, BoxesShowTheLowEightBitsAndKeepTheOthers)
{
    struct Case {
        std::int32_t mask;
        std::int32_t after;
    };
    // Box n stands for bit n, counted from 0, and is labelled n + 1. Ticking the second box adds
    // 2: 5 becomes 7 and 0 becomes 2. In 0x105 the bit 0x100 has no box and must survive, giving
    // 0x107.
    for (const Case& c : {Case{5, 7}, Case{0x105, 0x107}, Case{0, 2}}) {
        CAltEndRepDlg dialog(c.mask);
        for (int n = 0; n < CAltEndRepDlg::kBoxes; ++n)
            EXPECT_EQ(dialog.Box(n)->isChecked(), ((c.mask >> n) & 1) != 0) << c.mask << " box " << n + 1;
        EXPECT_EQ(dialog.Box(0)->text(), "1");
        dialog.Box(1)->setChecked(true);
        EXPECT_EQ(dialog.GetMask(), c.after) << c.mask;
    }
}

// ---- Add empty pages ----

TEST(AddEmptyPagesDialog, TypedValuesAreHeldWithinTheSpinRanges)
{
    struct Case {
        const char* lines;
        const char* measures;
        int wantLines;
        int wantMeasures;
    };
    // Lines stop at 100 and measures stay within 1 to 10, so 0 becomes 1 and 12 becomes 10. Text
    // that is no number, "x" or nothing at all, leaves the values set before the dialog opened, 3
    // and 2.
    for (const Case& c : {Case{"1000000000", "0", 100, 1}, Case{"4", "12", 4, 10}, Case{"x", "", 3, 2}}) {
        CAddEmptyPagesDlg dialog;
        dialog.SetLines(3);
        dialog.SetMeasuresPerLine(2);
        dialog.OnInitDialog();
        EXPECT_EQ(Control<QLineEdit>(dialog, CAddEmptyPagesDlg::kLinesEdit)->text(), "3");
        Control<QLineEdit>(dialog, CAddEmptyPagesDlg::kLinesEdit)->setText(c.lines);
        Control<QLineEdit>(dialog, CAddEmptyPagesDlg::kMeasuresEdit)->setText(c.measures);
        dialog.accept();
        EXPECT_EQ(dialog.GetLines(), c.wantLines) << c.lines;
        EXPECT_EQ(dialog.GetMeasuresPerLine(), c.wantMeasures) << c.measures;
    }
}

// ---- Unify Score ----

TEST(UnifyScoreDialog, TheBasisFollowsKeysAndParsingFollowsClefs)
{
    CUnifyScoreDlg dialog;
    dialog.OnInitDialog();
    auto* keys = Control<QCheckBox>(dialog, CUnifyScoreDlg::kKeys);
    auto* clefs = Control<QCheckBox>(dialog, CUnifyScoreDlg::kClefs);
    EXPECT_TRUE(keys->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CUnifyScoreDlg::kTopmostStaff)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(dialog, CUnifyScoreDlg::kFirstMeasure)->isEnabled());
    // Parsing depends on the clefs box, which starts clear.
    EXPECT_FALSE(Control<QCheckBox>(dialog, CUnifyScoreDlg::kParse)->isEnabled());
    // Clearing the keys switches off the choice of basis: the staff and the measure buttons go
    // together.
    keys->click();
    EXPECT_FALSE(Control<QRadioButton>(dialog, CUnifyScoreDlg::kTopmostStaff)->isEnabled());
    EXPECT_FALSE(Control<QRadioButton>(dialog, CUnifyScoreDlg::kFirstMeasure)->isEnabled());
    clefs->click();
    EXPECT_TRUE(Control<QCheckBox>(dialog, CUnifyScoreDlg::kParse)->isEnabled());
    // The box is ticked only after the clefs have enabled it, the order a user would have to
    // follow.
    Control<QCheckBox>(dialog, CUnifyScoreDlg::kParse)->setChecked(true);
    dialog.accept();
    EXPECT_FALSE(dialog.GetOptions().keySignatures);
    EXPECT_TRUE(dialog.GetOptions().clefs);
    EXPECT_TRUE(dialog.GetOptions().parseForChanges);
}

TEST(UnifyScoreDialog, CancelStillTakesTheLaunchChoice)
{
    CUnifyScoreDlg dialog;
    dialog.SetDoNotLaunch(false);
    dialog.OnInitDialog();
    Control<QCheckBox>(dialog, CUnifyScoreDlg::kNoLaunch)->setChecked(true);
    // Cancel drops the dialog's other choices, but the launch box is read on this way out too.
    dialog.reject();
    EXPECT_TRUE(dialog.GetDoNotLaunch());
}

// ---- Format Score ----

TEST(FormatScoreDialog, LengthsInTheDisplayUnitToThreeDecimals)
{
    struct Case {
        std::int32_t units;
        bool metric;
        double shown;
    };
    // One centimetre is 3600 units and one inch 9144, which is 2.54 times as many. So 4572 units
    // are half an inch and 2286 units are 0.635 cm. The last two cases test the rounding: 1 / 3600
    // = 0.00028 shows as 0, and 2 / 3600 = 0.00056 shows as 0.001.
    for (const Case& c : {Case{3600, true, 1.0}, Case{9144, false, 1.0}, Case{4572, false, 0.5},
                          Case{2286, true, 0.635}, Case{1, true, 0.0}, Case{2, true, 0.001}}) {
        EXPECT_DOUBLE_EQ(CFormatScoreDlg::ToShown(c.units, c.metric), c.shown) << c.units;
        // Small lengths are not converted back, because three decimals are too coarse for them:
        // 0.001 cm already stands for 3.6 units, while the case began with 2.
        if (c.shown > 0.5) {
            EXPECT_NEAR(CFormatScoreDlg::FromShown(c.shown, c.metric), c.units, 1) << c.units;
        }
    }
    EXPECT_EQ(CFormatScoreDlg::FromShown(1.5, true), 5400);
}

TEST(FormatScoreDialog, EachBoxEnablesItsFieldsAndOkTakesThem)
{
    CFormatScoreDlg dialog;
    TFormatScoreValues values;
    values.measuresPerLine = 3;
    values.firstIndent = 1;
    // Values and unit text are handed over before OnInitDialog, which writes them into the fields
    // and labels.
    dialog.SetValues(values);
    dialog.SetUnitText(QStringLiteral("cm"));
    dialog.OnInitDialog();
    EXPECT_EQ(Control<QLabel>(dialog, CFormatScoreDlg::kFirstUnitLabel)->text(), "cm");
    EXPECT_EQ(Control<QLineEdit>(dialog, CFormatScoreDlg::kIndentEdit)->text(), "1");
    // All three boxes start clear, so one field of each is checked as disabled. The fields still
    // show their values, such as the indent of 1.
    EXPECT_FALSE(Control<QLineEdit>(dialog, CFormatScoreDlg::kMeasuresEdit)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(dialog, CFormatScoreDlg::kIndentEdit)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(dialog, CFormatScoreDlg::kOverEdit)->isEnabled());
    // Two of the three boxes are ticked; the indent box stays clear to show that a box affects
    // only its own fields.
    Control<QCheckBox>(dialog, CFormatScoreDlg::kSetMeasures)->click();
    Control<QCheckBox>(dialog, CFormatScoreDlg::kSpacing)->click();
    EXPECT_TRUE(Control<QLineEdit>(dialog, CFormatScoreDlg::kMeasuresEdit)->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(dialog, CFormatScoreDlg::kBetweenEdit)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(dialog, CFormatScoreDlg::kIndentEdit)->isEnabled());
    Control<QLineEdit>(dialog, CFormatScoreDlg::kMeasuresEdit)->setText("5");
    Control<QLineEdit>(dialog, CFormatScoreDlg::kOverEdit)->setText("0.75");
    dialog.accept();
    EXPECT_TRUE(dialog.GetValues().setMeasures);
    EXPECT_EQ(dialog.GetValues().measuresPerLine, 5);
    EXPECT_TRUE(dialog.GetValues().spacing);
    // The flags come back one by one, so the caller can tell which groups of values to use.
    EXPECT_FALSE(dialog.GetValues().indents);
    EXPECT_DOUBLE_EQ(dialog.GetValues().overStaff, 0.75);
}

// ---- Header ----

TEST(HeaderDialog, TheFirstLetterTicksItsBoxAndClearingKeepsIt)
{
    CFirstPageDlg dialog;
    dialog.OnInitDialog();
    auto* composer = Control<QLineEdit>(dialog, CFirstPageDlg::kComposerEdit);
    auto* shown = Control<QCheckBox>(dialog, CFirstPageDlg::kShowComposer);
    EXPECT_FALSE(shown->isChecked());
    // The box is ticked when the text goes from empty to a single character. Clearing the field
    // afterwards does not take the tick away.
    composer->setText("B");
    EXPECT_TRUE(shown->isChecked());
    composer->clear();
    EXPECT_TRUE(shown->isChecked());
    // Six characters arrive in one step, so the text is never one character long and the box stays
    // clear. The title itself is still returned by OK.
    Control<QLineEdit>(dialog, CFirstPageDlg::kTitleEdit)->setText("Menuet");
    EXPECT_FALSE(Control<QCheckBox>(dialog, CFirstPageDlg::kShowTitle)->isChecked()) << "pasted whole, not typed";
    dialog.accept();
    EXPECT_EQ(dialog.GetValues().title, "Menuet");
    EXPECT_TRUE(dialog.GetValues().showComposer);
}

// ---- Part name ----

TEST(PartNameDialog, KeepsAtMostSixtyFourCharacters)
{
    CPartNameDlg dialog;
    // The edit is filled without OnInitDialog, and 80 characters are cut to 64.
    dialog.SetName(QString(80, 'a'));
    auto* edit = Control<QLineEdit>(dialog, CPartNameDlg::kNameEdit);
    EXPECT_EQ(edit->text().size(), 64);
    edit->setText(QStringLiteral("Violino I"));
    dialog.accept();
    EXPECT_EQ(dialog.GetName(), "Violino I");
    // Nine characters are already there, so only 55 of the 100 fit: 9 + 55 = 64. Unlike setText,
    // insert adds at the cursor, as typing does.
    edit->insert(QString(100, 'b'));
    dialog.accept();
    EXPECT_EQ(dialog.GetName().size(), 64) << "typing stops at the limit";
}

}  // namespace
