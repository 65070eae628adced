// The small property dialogs of notation objects: the arpeggio's steps, the trill's examples and defaults, the key
// signature's entries and the time signature's texts.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "tests/dialogs/ControlTestSupport.h"

#include "dialogs/properties/ArpeggioPropDlg.h"
#include "dialogs/properties/BarlinePropertiesDlg.h"
#include "dialogs/properties/SignaturePropertiesDlg.h"
#include "dialogs/properties/StaffPropDlg.h"
#include "dialogs/properties/TrillPropDlg.h"
#include "dialogs/properties/TupletPropertiesDlg.h"
#include "platform/ScriptedUi.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

using dialogtest::RequiredControl;
using settingstest::AppSettingsTest;

// Both static conversions are checked without a dialog. The flag is a multiple of 32 and the
// slider position is that multiple, so 96 gives 96 / 32 = 3.
TEST(ArpeggioPropDlg, FlagsAndStepsOfTheSlider)
{
    // The last four flags are odd ones out: 1, 33 and 255 are no multiples of 32, and 160 would be
    // step 5, past the last step 4. They fall back to the middle step 2 instead of being rounded
    // or cut to the nearest end.
    const std::pair<int, int> cases[] = {{0, 0}, {32, 1}, {96, 3}, {128, 4}, {64, 2}, {1, 2}, {33, 2}, {255, 2}, {160, 2}};
    for (const auto& [flag, index] : cases)
        EXPECT_EQ(CArpeggioPropDlg::TypeIndexFromFlag(flag), index) << flag;
    // The way back needs no fallback, as steps 0 to 4 cover the whole slider: step 3 gives 96,
    // which the table above turns into 3 again.
    for (int index = 0; index <= 4; ++index)
        EXPECT_EQ(CArpeggioPropDlg::FlagFromTypeIndex(index), 32 * index);
}

// Fixture for the dialogs whose results depend on stored settings or options; those are read and
// written through its app member. Cases that need no settings use plain TEST instead.
class SmallPropertyDialogs : public AppSettingsTest {};

TEST_F(SmallPropertyDialogs, ArpeggioDefaultsComeFromAndGoToTheSettingAtOnce)
{
    // The stored default (128, step 4) differs from the flag the dialog opens with (64, step 2),
    // so the slider's position tells which of the two it came from.
    app.SetSettingInt(CArpeggioPropDlg::kDefaultSetting, 128);
    CArpeggioPropDlg dialog(64);
    auto& slider = RequiredControl<QSlider>(dialog, CArpeggioPropDlg::kSlider);
    EXPECT_EQ(slider.value(), 2);
    RequiredControl<QPushButton>(dialog, CArpeggioPropDlg::kBackToDefault).click();
    EXPECT_EQ(slider.value(), 4);
    EXPECT_EQ(dialog.GetFlag(), 128);
    // This button writes the built-in default 32 to the setting during the click, without waiting
    // for OK. That is why the reject below cannot take it back.
    RequiredControl<QPushButton>(dialog, CArpeggioPropDlg::kResetDefaults).click();
    EXPECT_EQ(app.GetSettingInt(CArpeggioPropDlg::kDefaultSetting), 32) << "stored at once";
    dialog.reject();
    EXPECT_EQ(app.GetSettingInt(CArpeggioPropDlg::kDefaultSetting), 32) << "even when cancelled";
}

TEST_F(SmallPropertyDialogs, TrillExamplesFollowTheLevelAndDefaultsUseTheLowSixBits)
{
    // The five numbers fit four times the level, halved from one to the next and raised to an even
    // number. Level 5 runs 20, 10, 5, 2.5, 1.25 and so gives 20, 10, 6, 4, 2; level 1 reaches the
    // floor of 2 at the second number.
    EXPECT_EQ(CTrillPropDlg::Examples(5), (std::array<int, 5>{20, 10, 6, 4, 2}));
    EXPECT_EQ(CTrillPropDlg::Examples(1), (std::array<int, 5>{4, 2, 2, 2, 2}));
    EXPECT_EQ(CTrillPropDlg::Examples(32), (std::array<int, 5>{128, 64, 32, 16, 8}));
    CTrillPropDlg dialog(5);
    // The example fields have consecutive control ids starting at kFirstExample, so the index into
    // the array is also the offset of the id. Renumbering one of them breaks this lookup.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CTrillPropDlg::kFirstExample + i).text().toInt(),
                  CTrillPropDlg::Examples(5).at(static_cast<std::size_t>(i)));
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CTrillPropDlg::kLevelField).text(), "5");
    // Moving the slider alone must refresh both the level field and the examples. For level 9 the
    // third example is 36 / 4 = 9, raised to the even 10.
    RequiredControl<QSlider>(dialog, CTrillPropDlg::kSlider).setValue(9);
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CTrillPropDlg::kLevelField).text(), "9");
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CTrillPropDlg::kFirstExample + 2).text(), "10");

    // 0x40 | 12 is 76. Bit 6 lies outside the six-bit mask, so 76 & 0x3F leaves 12 as the level.
    app.SetSettingInt(CTrillPropDlg::kDefaultSetting, 0x40 | 12);
    RequiredControl<QPushButton>(dialog, CTrillPropDlg::kBackToDefault).click();
    EXPECT_EQ(dialog.GetLevel(), 12) << "the setting masked to six bits";
    // Resetting stores 5 but leaves the dialog's own level at 12. The accept below depends on
    // that: it stores 12 again, which could not happen if the reset had moved the level too.
    RequiredControl<QPushButton>(dialog, CTrillPropDlg::kResetDefaults).click();
    EXPECT_EQ(app.GetSettingInt(CTrillPropDlg::kDefaultSetting), 5);
    RequiredControl<QCheckBox>(dialog, CTrillPropDlg::kFuture).setChecked(true);
    dialog.accept();
    EXPECT_EQ(app.GetSettingInt(CTrillPropDlg::kDefaultSetting), 12) << "future files take the level";
}

TEST(KeySignaturePropertiesDlg, EntriesOfKeysAndKeysOfEntries)
{
    // An entry is found from the number of accidentals and a code: 32 counts down from the middle
    // entry 7, 128 counts up from it.
    struct Case {
        int count;
        std::uint8_t code;
        int index;
    };
    // With code 32 the index is 7 - count, so 3 gives 4 and 7 gives 0; with 128 it is 7 + count,
    // so 2 gives 9 and 7 gives 14. A count of 0 lands on entry 7 whether the code is 0 or 128.
    for (const Case& c : {Case{3, 32, 4}, Case{7, 32, 0}, Case{2, 128, 9}, Case{7, 128, 14}, Case{0, 128, 7},
                          Case{0, 0, 7}, Case{1, 32, 6}}) {
        EXPECT_EQ(CKeySignaturePropertiesDlg::IndexFromKey(c.count, c.code), c.index) << c.count << "/" << int(c.code);
    }
    struct Back {
        int index;
        int count;
        std::uint8_t code;
    };
    // Entry 7 comes back as count 0 with code 128, so a key stored with code 0 does not keep that
    // code over a round trip through the list.
    for (const Back& b : {Back{7, 0, 128}, Back{0, 7, 32}, Back{6, 1, 32}, Back{8, 1, 128}, Back{14, 7, 128}}) {
        // Neither start value is an expected result, so a conversion that left one of its output
        // arguments unwritten would show up.
        int count = -1;
        std::uint8_t code = 0;
        CKeySignaturePropertiesDlg::KeyFromIndex(b.index, count, code);
        EXPECT_EQ(count, b.count) << b.index;
        EXPECT_EQ(code, b.code) << b.index;
    }
    // The last argument is the courtesy flag, while the check box says the opposite: courtesy
    // false shows as a ticked box, and a ticked box is read back as false. Count 3 with code 32
    // selects entry 4, whose text is "3b".
    CKeySignaturePropertiesDlg dialog(3, 32, false);
    EXPECT_EQ(RequiredControl<QComboBox>(dialog, CKeySignaturePropertiesDlg::kType).currentText(), "3b");
    EXPECT_TRUE(RequiredControl<QCheckBox>(dialog, CKeySignaturePropertiesDlg::kNoCourtesy).isChecked());
    EXPECT_FALSE(dialog.GetCourtesy());
}

TEST(TimeSignaturePropertiesDlg, TypedTextsGiveSignaturesOrKeepTheValues)
{
    // The two numbers are what the caller's variables must hold after the call; taken is the
    // returned verdict.
    struct Case {
        const char* text;
        std::int32_t numerator;
        std::int32_t denominator;
        bool taken;
    };
    // A lone number serves as both parts, so "8" becomes 8/8, while "7" is refused as the
    // denominator 6 is in "5/6". The letters ignore case and surrounding blanks and give
    // denominator 0: C is 4/0 and C| is 2/0. The row "-3/4" loses its sign and equals the start
    // values, so its verdict true is what sets it apart from a refusal.
    const Case cases[] = {
        {"6/8", 6, 8, true},   {"5/6", 3, 4, false}, {"7", 3, 4, false},  {"8", 8, 8, true},
        {"/4", 3, 4, false},   {" C ", 4, 0, true},  {"c", 4, 0, true},   {"C|", 2, 0, true},
        {"c|", 2, 0, true},    {"0/4", 3, 4, false}, {"-3/4", 3, 4, true}, {"12/8", 12, 8, true},
        {"3/256", 3, 4, false}, {"", 3, 4, false},   {"x/4", 3, 4, false}, {"2/1", 2, 1, true},
    };
    for (const Case& c : cases) {
        // Every text starts from 3/4 again, since a refused text has to leave the caller's values
        // as they were.
        std::int32_t numerator = 3;
        std::int32_t denominator = 4;
        EXPECT_EQ(CTimeSignaturePropertiesDlg::ParseSignature(c.text, numerator, denominator), c.taken) << c.text;
        EXPECT_EQ(numerator, c.numerator) << c.text;
        EXPECT_EQ(denominator, c.denominator) << c.text;
    }
    // The reverse direction: denominator 0 selects the letter form, and the numerator then decides
    // between C| for 2 and C for 4.
    EXPECT_EQ(CTimeSignaturePropertiesDlg::SignatureText(6, 8), "6/8");
    EXPECT_EQ(CTimeSignaturePropertiesDlg::SignatureText(2, 0), "C|");
    EXPECT_EQ(CTimeSignaturePropertiesDlg::SignatureText(4, 0), "C");

    CTimeSignaturePropertiesDlg dialog(2, 0, true);
    auto& type = RequiredControl<QComboBox>(dialog, CTimeSignaturePropertiesDlg::kType);
    EXPECT_EQ(type.currentText(), "C|");
    // The dialog opens on the letter form 2/0 and changes to a numeric one, so both members must
    // be replaced; a leftover denominator 0 would still mean a letter.
    type.setCurrentText("9/8");
    dialog.accept();
    EXPECT_EQ(dialog.GetNumerator(), 9);
    EXPECT_EQ(dialog.GetDenominator(), 8);
    EXPECT_TRUE(dialog.GetCourtesy());
}

TEST(BarlinePropertiesDlg, EnablingRulesAndTheValuesHandedBack)
{
    // Of the kinds 0 to 9, just 4, 6, 7 and 8 let the repeat count be edited.
    for (int kind = 0; kind <= 9; ++kind)
        EXPECT_EQ(CBarlinePropertiesDlg::RepeatEnabled(kind), kind == 4 || kind == 6 || kind == 7 || kind == 8) << kind;
    // Either of the bits 0x4 and 0x8 forbids the split, and other bits have no say: 0x20 and 0x40
    // leave it enabled, while 0x2C is 0x20 | 0x8 | 0x4 and disables it.
    const std::pair<std::uint32_t, bool> splits[] = {{0, true}, {0x4, false}, {0x8, false}, {0x20, true}, {0x2C, false}, {0x40, true}};
    for (const auto& [flags, enabled] : splits)
        EXPECT_EQ(CBarlinePropertiesDlg::SplitEnabled(flags), enabled) << flags;
    EXPECT_FALSE(CBarlinePropertiesDlg::PlaybackEnabled(1));
    EXPECT_TRUE(CBarlinePropertiesDlg::PlaybackEnabled(0));

    // The three enabling flags are passed in with the values. Playback and repeat get non-default
    // numbers to show that a disabled control still displays what it was given.
    CBarlinePropertiesDlg::TValues values;
    values.playback = 1;
    values.repeat = 1;
    values.playbackEnabled = false;
    values.repeatEnabled = false;
    values.splitEnabled = false;
    CBarlinePropertiesDlg dialog(values);
    EXPECT_FALSE(RequiredControl<QComboBox>(dialog, CBarlinePropertiesDlg::kPlayback).isEnabled());
    EXPECT_EQ(RequiredControl<QComboBox>(dialog, CBarlinePropertiesDlg::kPlayback).currentIndex(), 1);
    EXPECT_FALSE(RequiredControl<QComboBox>(dialog, CBarlinePropertiesDlg::kRepeat).isEnabled());
    // The repeat value is an index into the list, not the count itself: index 1 is the entry with
    // the text "3".
    EXPECT_EQ(RequiredControl<QComboBox>(dialog, CBarlinePropertiesDlg::kRepeat).currentText(), "3");
    // Qt lets code tick a box even when it is disabled, so the tick gets in here. The result must
    // follow splitEnabled and drop it, whereas page layout and invisibility have no such gate and
    // come back as set.
    RequiredControl<QCheckBox>(dialog, CBarlinePropertiesDlg::kSplit).setChecked(true);
    RequiredControl<QComboBox>(dialog, CBarlinePropertiesDlg::kPageLayout).setCurrentIndex(2);
    RequiredControl<QCheckBox>(dialog, CBarlinePropertiesDlg::kInvisible).setChecked(true);
    dialog.accept();
    EXPECT_FALSE(dialog.GetValues().split) << "a barline at a row's edge splits nothing";
    EXPECT_EQ(dialog.GetValues().pageLayout, 2);
    EXPECT_TRUE(dialog.GetValues().invisible);
}

TEST(TupletPropertiesDlg, TextsNumbersAndTheirRange)
{
    // The flag cuts the text down to its first number. ShowsDivisionOnly goes the other way and
    // recognises that short form from the text, so the two have to agree on the notation.
    EXPECT_EQ(CTupletPropertiesDlg::TupletText(3, 2, false), "3:2");
    EXPECT_EQ(CTupletPropertiesDlg::TupletText(3, 2, true), "3");
    EXPECT_TRUE(CTupletPropertiesDlg::ShowsDivisionOnly("5"));
    EXPECT_FALSE(CTupletPropertiesDlg::ShowsDivisionOnly("5:4"));

    CTupletPropertiesDlg::TValues values;
    values.first = 5;
    values.second = 4;
    values.divisionOnly = false;
    CTupletPropertiesDlg dialog(values);
    auto& first = RequiredControl<QLineEdit>(dialog, CTupletPropertiesDlg::kFirst);
    auto& spin = RequiredControl<QSpinBox>(dialog, CTupletPropertiesDlg::kFirstSpin);
    EXPECT_EQ(first.text(), "5");
    EXPECT_FALSE(RequiredControl<QCheckBox>(dialog, CTupletPropertiesDlg::kDivisionOnly).isChecked());
    // The typed 100 has to reach the spin box for this to hold: a spin still at 5 would step to 6
    // and overwrite the text. At its maximum the step does nothing.
    first.setText("100");
    spin.stepUp();
    EXPECT_EQ(first.text(), "100") << "the spin stays within 1..100";
    // setText bypasses any validator, so out-of-range numbers do get into the fields. They are
    // brought into 1..100 when the values are handed back: 0 becomes 1 and 250 becomes 100.
    first.setText("0");
    RequiredControl<QLineEdit>(dialog, CTupletPropertiesDlg::kSecond).setText("250");
    // Entry 1 of this list sets symbolToFollowing alone; numbersToAll must stay false.
    RequiredControl<QComboBox>(dialog, CTupletPropertiesDlg::kSymbolApplyTo).setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(dialog.GetValues().first, 1) << "numbers below 1 become 1";
    EXPECT_EQ(dialog.GetValues().second, 100);
    EXPECT_TRUE(dialog.GetValues().symbolToFollowing);
    EXPECT_FALSE(dialog.GetValues().numbersToAll);
}

TEST(StaffPropDlg, EnablingRulesOfTheChoices)
{
    // The first four members are the dialog's state, the last five the enabling expected for it.
    struct Case {
        bool visibility;
        int applyTo;
        bool setMeasures;
        bool spacingEnabled;
        bool hide, show, measures, spacing, forceShow;
    };
    // The rows add up to these rules: show follows visibility; hide needs visibility and any scope
    // but all staves of all systems; forceShow needs visibility and just that scope; measures
    // follows setMeasures; spacing follows its own flag. The last row shows that forceShow stays
    // off without visibility.
    const Case cases[] = {
        {false, CStaffPropDlg::kCurrentLine, false, true, false, false, false, true, false},
        {true, CStaffPropDlg::kCurrentLine, false, true, true, true, false, true, false},
        {true, CStaffPropDlg::kEntirePart, true, false, true, true, true, false, false},
        {true, CStaffPropDlg::kSystemAndAfter, false, true, true, true, false, true, false},
        {true, CStaffPropDlg::kAllStavesAllSystems, false, true, false, true, false, true, true},
        {false, CStaffPropDlg::kAllStavesAllSystems, true, true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        CStaffPropDlg::TValues values;
        values.visibility = c.visibility;
        values.applyTo = c.applyTo;
        values.setMeasures = c.setMeasures;
        values.lineSpacingEnabled = c.spacingEnabled;
        const CStaffPropDlg::TEnabling enabling = CStaffPropDlg::Enabling(values);
        const std::string label = std::to_string(c.visibility) + "/" + std::to_string(c.applyTo);
        EXPECT_EQ(enabling.hide, c.hide) << label;
        EXPECT_EQ(enabling.show, c.show) << label;
        EXPECT_EQ(enabling.measures, c.measures) << label;
        EXPECT_EQ(enabling.lineSpacing, c.spacing) << label;
        EXPECT_EQ(enabling.forceShow, c.forceShow) << label;
    }
}

TEST_F(SmallPropertyDialogs, StaffDialogStartsOnTheClickedLineAndFollowsItsControls)
{
    // Just the part name and the spacing flag are set. The scope on the current line and the 4
    // measures checked below come from defaults.
    CStaffPropDlg::TValues values;
    values.partName = "Violin";
    values.lineSpacingEnabled = false;
    CStaffPropDlg dialog(values);
    EXPECT_EQ(RequiredControl<QLabel>(dialog, CStaffPropDlg::kPartName).text(), "Violin");
    auto& applyTo = RequiredControl<QComboBox>(dialog, CStaffPropDlg::kApplyTo);
    EXPECT_EQ(applyTo.currentIndex(), CStaffPropDlg::kCurrentLine);
    EXPECT_EQ(applyTo.currentText(), "Current staffline or system");
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CStaffPropDlg::kMeasures).text(), "4");
    EXPECT_FALSE(RequiredControl<QCheckBox>(dialog, CStaffPropDlg::kLineSpacing).isEnabled());
    auto& hide = RequiredControl<QRadioButton>(dialog, CStaffPropDlg::kHide);
    auto& show = RequiredControl<QRadioButton>(dialog, CStaffPropDlg::kShow);
    EXPECT_FALSE(hide.isEnabled());
    RequiredControl<QCheckBox>(dialog, CStaffPropDlg::kVisibility).click();
    EXPECT_TRUE(hide.isEnabled());
    // Hide is chosen before the scope changes, so the switch to all staves of all systems must
    // both disable this button and move the choice to Show. Disabling alone would leave a
    // forbidden Hide selected.
    hide.setChecked(true);
    applyTo.setCurrentIndex(CStaffPropDlg::kAllStavesAllSystems);
    EXPECT_FALSE(hide.isEnabled());
    EXPECT_TRUE(show.isChecked()) << "every staff of every system can only be shown";
    EXPECT_FALSE(RequiredControl<QLineEdit>(dialog, CStaffPropDlg::kMeasures).isEnabled());
    RequiredControl<QCheckBox>(dialog, CStaffPropDlg::kSetMeasures).click();
    auto& measures = RequiredControl<QLineEdit>(dialog, CStaffPropDlg::kMeasures);
    EXPECT_TRUE(measures.isEnabled());
    // The typed number is cut to kMostMeasures on accept. Show is selected by now, so no hide
    // question comes in between.
    measures.setText("35");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetValues().measures, CStaffPropDlg::kMostMeasures);
    EXPECT_TRUE(dialog.GetValues().show);
    EXPECT_FALSE(dialog.GetValues().lineSpacing) << "no row of the staff in the line: no spacing to apply";
}

TEST_F(SmallPropertyDialogs, HidingAStaffAsksFirstWhileTheWarningIsOn)
{
    // Questions go to this script instead of the screen. It is declared before the override, so
    // the override is undone first and never refers to a destroyed script.
    platform::ScriptedUi ui;
    platform::UiOverride scope(ui);
    CStaffPropDlg::TValues values;
    // Visibility on with show off is the combination that asks; the scope is one where hiding is
    // allowed.
    values.visibility = true;
    values.show = false;
    values.applyTo = CStaffPropDlg::kEntirePart;
    ASSERT_TRUE(app.GetOptionBool(CStaffPropDlg::kHideWarningOption));

    CStaffPropDlg dialog(values);
    // The answers are the usual message box codes, 7 for No and 6 for Yes, and the second argument
    // is the state of the tick box. No without a tick must leave both the dialog and the option as
    // they were.
    ui.QueueChecked(7, false);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << "No keeps the dialog open";
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].checked.text.find("loss of notation information"), std::string::npos);
    EXPECT_TRUE(app.GetOptionBool(CStaffPropDlg::kHideWarningOption));

    ui.QueueChecked(6, true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.GetValues().show);
    EXPECT_FALSE(app.GetOptionBool(CStaffPropDlg::kHideWarningOption)) << "the tick turns the warning off";

    // No answer is queued for this dialog: with the option off, accept has to succeed without
    // asking, and the request count stays at 2.
    CStaffPropDlg again(values);
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_EQ(ui.Requests().size(), 2u) << "no question once turned off";
}

}  // namespace
