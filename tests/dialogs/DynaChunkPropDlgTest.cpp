// The two-value property dialog: its values stay in order as the sliders move, "Back to default" and "Reset
// Defaults" work on the defaults, and "None" holds the second slider.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "dialogs/properties/DynaChunkPropDlg.h"
#include "platform/Controls.h"

namespace {

// The values as a crescendo hairpin fills them: 10 to 127, factory 50 and 105.
CDynaChunkPropValues Hairpin(bool endNotBelowStart, int start, int end)
{
    // Neither None nor the name field is set here, so a test that needs them fills them in after
    // the call.
    CDynaChunkPropValues values;
    values.minimum = 10;
    values.maximum = 127;
    values.endNotBelowStart = endNotBelowStart;
    // Just one of the two order rules is on, so the bool alone picks a crescendo (end not below
    // start) or a decrescendo (end not above start).
    values.endNotAboveStart = !endNotBelowStart;
    values.value1 = start;
    values.value2 = end;
    // The defaults differ from the factory pair and from the starting values the tests pass, so a
    // check can tell which pair a button copied.
    values.default1 = 40;
    values.default2 = 110;
    values.factory1 = 50;
    values.factory2 = 105;
    return values;
}

TEST(DynaChunkPropValues, TheOrderOfTheValuesPullsTheOtherSliderAlong)
{
    struct Case {
        bool endNotBelowStart;
        int slider;  // 1 or 2
        int position;
        int value1;
        int value2;
    };
    // Start at 60 and 90 (crescendo) or 90 and 60 (decrescendo).
    const Case cases[] = {
        {true, 2, 40, 40, 40},    // the end pulled below the start takes the start along
        {true, 1, 100, 100, 100}, // the start pushed above the end takes the end
        {true, 2, 70, 60, 70},    // within the order nothing follows
        {true, 1, 5, 10, 90},     // positions stay in the range
        {false, 2, 100, 100, 100},
        {false, 1, 40, 40, 40},
        {false, 2, 70, 90, 70},
        {false, 2, 200, 127, 127},
    };
    // Each case gets fresh values that already obey their order, so no result leans on the case
    // before. Range and order work together: with {false, 2, 200} the end is cut to 127, and the
    // start of 90, now below it, rises to 127.
    for (const Case& c : cases) {
        CDynaChunkPropValues values = c.endNotBelowStart ? Hairpin(true, 60, 90) : Hairpin(false, 90, 60);
        if (c.slider == 1)
            values.MoveSlider1(c.position);
        else
            values.MoveSlider2(c.position);
        EXPECT_EQ(values.value1, c.value1) << c.endNotBelowStart << " slider " << c.slider << " to " << c.position;
        EXPECT_EQ(values.value2, c.value2) << c.endNotBelowStart << " slider " << c.slider << " to " << c.position;
    }
}

TEST(DynaChunkPropValues, BackToDefaultAndResetDefaults)
{
    CDynaChunkPropValues values = Hairpin(true, 60, 90);
    values.noneHidden = false;
    values.defaultNone = false;
    values.factoryNone = true;
    // None starts opposite to its default, so BackToDefault has to change it and not merely leave
    // it alone.
    values.none = true;
    values.BackToDefault();
    EXPECT_EQ(values.value1, 40);
    EXPECT_EQ(values.value2, 110);
    EXPECT_FALSE(values.none) << "the default None";
    EXPECT_FALSE(values.resetPressed);

    // ResetDefaults copies the factory set over the defaults only, so it takes a second
    // BackToDefault to bring 50 and 105 into the shown values.
    values.ResetDefaults();
    EXPECT_TRUE(values.resetPressed);
    EXPECT_EQ(values.default1, 50);
    EXPECT_EQ(values.default2, 105);
    EXPECT_TRUE(values.defaultNone);
    EXPECT_EQ(values.value1, 40) << "the shown values stay until Back to default";
    values.BackToDefault();
    EXPECT_EQ(values.value1, 50);
    EXPECT_EQ(values.value2, 105);
    EXPECT_TRUE(values.none);

    // noneHidden keeps its initial value here. None starts on while its default is off, so a
    // BackToDefault that copied the default would show up as a cleared None.
    CDynaChunkPropValues hidden = Hairpin(true, 60, 90);
    hidden.none = true;
    hidden.factoryNone = true;
    hidden.ResetDefaults();
    hidden.BackToDefault();
    EXPECT_FALSE(hidden.defaultNone) << "a hidden None keeps its default";
    EXPECT_TRUE(hidden.none);
}

TEST(DynaChunkPropDlg, TheDialogShowsTheRulesAndHandsBackItsState)
{
    CDynaChunkPropValues values = Hairpin(true, 60, 90);
    values.noneHidden = false;
    values.showName = true;
    values.uncommonName = "ff";
    // The dialog works on the caller's values: resetPressed can be read in them right after the
    // click, before accept(). They must therefore outlive the dialog.
    CDynaChunkPropDlg dialog(values);
    auto* slider1 = platform::FindControl<QSlider>(&dialog, CDynaChunkPropDlg::kSlider1);
    auto* slider2 = platform::FindControl<QSlider>(&dialog, CDynaChunkPropDlg::kSlider2);
    auto* number1 = platform::FindControl<QLineEdit>(&dialog, CDynaChunkPropDlg::kNumber1);
    auto* none = platform::FindControl<QCheckBox>(&dialog, CDynaChunkPropDlg::kNone);
    ASSERT_TRUE(slider1 && slider2 && number1 && none);
    // Setting the slider in code emits the same change signal as a drag. The end drops to 30,
    // below the start of 60, so slider 1 and its number field follow.
    slider2->setValue(30);
    EXPECT_EQ(slider1->value(), 30);
    EXPECT_EQ(number1->text(), "30");
    none->setChecked(true);
    EXPECT_FALSE(slider2->isEnabled()) << "None holds the second slider";
    // None is off by default, so this button also unticks it, and that frees the second slider
    // again.
    platform::FindControl<QPushButton>(&dialog, CDynaChunkPropDlg::kBackToDefault)->click();
    EXPECT_EQ(slider1->value(), 40);
    EXPECT_EQ(slider2->value(), 110);
    EXPECT_FALSE(none->isChecked());
    EXPECT_TRUE(slider2->isEnabled());
    platform::FindControl<QPushButton>(&dialog, CDynaChunkPropDlg::kResetDefaults)->click();
    EXPECT_TRUE(values.resetPressed);
    EXPECT_EQ(slider1->value(), 40) << "Reset Defaults stores nothing and changes nothing shown";
    // The blanks around the name are there to be trimmed by the time accept() hands it back.
    platform::FindControl<QLineEdit>(&dialog, CDynaChunkPropDlg::kName)->setText("  sfz ");
    platform::FindControl<QCheckBox>(&dialog, CDynaChunkPropDlg::kFuture)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(values.uncommonName, "sfz");
    EXPECT_TRUE(values.future);
    EXPECT_EQ(values.value1, 40);
    EXPECT_EQ(values.value2, 110);
}

}  // namespace
