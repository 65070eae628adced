// The Transpose dialog and its stored choices: first use, stored values read and written bit by bit, the pages'
// presets with and without a selection, the key bar and its names, switching types, and what each type enables.
#include <QCheckBox>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "core/SettingsOwners.h"
#include "dialogs/transpose/ThumbKey.h"
#include "dialogs/transpose/TransposeDialog.h"
#include "dialogs/transpose/TransposeSettings.h"
#include "platform/Controls.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

// Finds a child control by its id and hands it back as T; the plain QWidget default is enough for
// checks that only ask isEnabled(). A failed lookup is recorded with the id, but the test goes on
// and the null pointer is returned, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
template <class T = QWidget>
T* On(QWidget& page, int id)
{
    T* control = platform::FindControl<T>(&page, id);
    EXPECT_NE(control, nullptr) << id;
    return control;
}

using TransposeSettingsTest = settingstest::AppSettingsTest;

TEST_F(TransposeSettingsTest, FirstUseStoredValuesAndSavingBitByBit)
{
    CTransposeSettings settings;
    settings.Load();
    EXPECT_EQ(settings.type, 1);
    EXPECT_EQ(settings.direction, 2);
    EXPECT_EQ(settings.strategy, 0);
    EXPECT_TRUE(settings.transposeSymbols);
    EXPECT_FALSE(settings.enharmonic || settings.adjustStems || settings.askNewChord || settings.moveRests);

    // 789 holds the strategy as a number and 784 the five check boxes as bits: 31 = 1 + 2 + 4 + 8
    // + 16 sets them all.
    AppProperties().SetSettingInt(789, 5);
    AppProperties().SetSettingInt(784, 31);
    settings.Load();
    EXPECT_EQ(settings.strategy, 1) << "any stored strategy above 0 is the second";
    EXPECT_TRUE(settings.enharmonic && settings.adjustStems && settings.transposeSymbols && settings.askNewChord &&
                settings.moveRests);

    settings.enharmonic = false;
    settings.askNewChord = false;
    // Both numbers lie outside their ranges on purpose. Clamp() must run before Save() here, so
    // that 5 octaves is stored as 2 and -20 semitones as -12.
    settings.octaves = 5;
    settings.semitones = -20;
    settings.Clamp();
    settings.Save();
    // 31 without the bits of the two cleared choices, 1 and 8, leaves 22. The check covers the two
    // bits together, not which choice owns which.
    EXPECT_EQ(AppProperties().GetSettingInt(784), 2 | 4 | 16);
    EXPECT_EQ(AppProperties().GetSettingInt(788), 2);
    EXPECT_EQ(AppProperties().GetSettingInt(787), -12);
}

class TransposeDialogTest : public TransposeSettingsTest {
protected:
    // A score of 12 measures and two staves. Measures 3 to 5 are filled in even when hasSelection
    // is false, so that case also shows that the dialog ignores them then.
    static TTransposeLimitsInput Limits(bool selection)
    {
        TTransposeLimitsInput input;
        input.measureCount = 12;
        input.hasSelection = selection;
        input.selectionFirst = 3;
        input.selectionLast = 5;
        input.staffNames = {"Right hand", "Left hand"};
        input.currentStaff = 1;
        return input;
    }
    // The Type page as the command opens it: the stored choices, in C major under the treble clef.
    static CTransposeTypePage& Opened(CTransposeDialog& dialog)
    {
        // The page belongs to the dialog, so the returned reference is good only as long as the
        // dialog lives. The stored choices go in first, then the starting key 0 and clef 1.
        CTransposeSettings settings;
        settings.Load();
        dialog.TypePage().ToPage(settings);
        dialog.TypePage().InitFromStart(0, 1);
        return dialog.TypePage();
    }
};

TEST_F(TransposeDialogTest, TheLimitsFollowTheSelection)
{
    for (bool selection : {true, false}) {
        CTransposeDialog dialog(Limits(selection));
        CTransposeRangePage& range = dialog.RangePage();
        EXPECT_EQ(range.GetRange(), selection ? CTransposeRangePage::kSelectedArea : CTransposeRangePage::kEntireScore);
        EXPECT_EQ(range.GetFirst(), selection ? 3 : 1);
        EXPECT_EQ(range.GetLast(), selection ? 5 : 12);
        // The two controls are opposites: the selection can be chosen only if there is one, and a
        // part only if there is none.
        EXPECT_EQ(On<QRadioButton>(range, CTransposeRangePage::kSelected)->isEnabled(), selection);
        EXPECT_EQ(On<QComboBox>(range, CTransposeRangePage::kPart)->isEnabled(), !selection);
    }
}

TEST_F(TransposeDialogTest, TheKeyBarNamesItsEndsAndTypesKeepTheirChoices)
{
    CTransposeDialog dialog(Limits(false));
    CTransposeTypePage& page = Opened(dialog);
    auto* bar = On<QScrollBar>(page, CTransposeTypePage::kBar);
    EXPECT_EQ(On<QLabel>(page, CTransposeTypePage::kMajorName)->text().toStdString(), "C Major");
    // The bar runs against the key: its value is the negated count of sharps, so the minimum -7 is
    // key 7 (C# major) and the maximum 7 is seven flats (Cb major).
    bar->setValue(bar->minimum());
    EXPECT_EQ(page.GetKey(), 7);
    EXPECT_EQ(On<QLabel>(page, CTransposeTypePage::kMajorName)->text().toStdString(), "C# Major");
    EXPECT_EQ(On<QLabel>(page, CTransposeTypePage::kMinorName)->text().toStdString(), "A# Minor");
    bar->setValue(bar->maximum());
    EXPECT_EQ(page.GetMajorName().toStdString(), "Cb Major");
    EXPECT_EQ(page.GetMinorName().toStdString(), "Ab Minor");

    // Paging goes to the middle first, then to the end.
    page.PageBar(true);
    // The bar stood at its maximum, 7, so the first page up stops at 0 and only the second reaches
    // -7.
    EXPECT_EQ(bar->value(), 0);
    page.PageBar(true);
    EXPECT_EQ(bar->value(), -7);
    page.PageBar(false);
    EXPECT_EQ(bar->value(), 0);
    page.PageBar(false);
    EXPECT_EQ(bar->value(), 7);

    // D major, then Clef and back: D major again.
    bar->setValue(-2);
    EXPECT_EQ(page.GetKey(), 2);
    // Checking the radio button is enough to switch the type. The bar then counts clefs from 1
    // instead of keys from -7.
    On<QRadioButton>(page, CTransposeTypePage::kClefRadio)->setChecked(true);
    EXPECT_EQ(page.GetType(), 0);
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(page.GetKey(), 0) << "a clef change shows the key it started from";
    // Entry 0 of the part list means every part, so the staff with index 1 is entry 2.
    EXPECT_EQ(dialog.RangePage().GetPartChoice(), 2) << "the current staff for a clef change";
    On<QRadioButton>(page, CTransposeTypePage::kKeyRadio)->setChecked(true);
    EXPECT_EQ(page.GetKey(), 2);
    EXPECT_EQ(dialog.RangePage().GetPartChoice(), 0) << "every part for a key change";
}

TEST_F(TransposeDialogTest, EachTypeEnablesItsOwnControls)
{
    CTransposeDialog dialog(Limits(false));
    CTransposeTypePage& page = Opened(dialog);
    // The expected enabled state of each control once the radio button is checked. The semitones
    // flag also stands for the Enharmonic box, which follows the same rule.
    struct Case {
        int radio;
        bool bar, octaves, moveNotes, semitones;
    };
    const Case cases[] = {
        {CTransposeTypePage::kClefRadio, true, true, false, false},
        {CTransposeTypePage::kKeyRadio, true, false, true, false},
        {CTransposeTypePage::kPitchRadio, false, false, false, true},
    };
    // The order of the cases matters: the loop ends on the pitch change, and the first voice check
    // below relies on that type still being set.
    for (const Case& c : cases) {
        On<QRadioButton>(page, c.radio)->setChecked(true);
        EXPECT_EQ(On(page, CTransposeTypePage::kBar)->isEnabled(), c.bar) << c.radio;
        EXPECT_EQ(On(page, CTransposeTypePage::kOctaves)->isEnabled(), c.octaves) << c.radio;
        EXPECT_EQ(On(page, CTransposeTypePage::kMoveNotes)->isEnabled(), c.moveNotes) << c.radio;
        EXPECT_EQ(On(page, CTransposeTypePage::kSemitones)->isEnabled(), c.semitones) << c.radio;
        EXPECT_EQ(On(page, CTransposeTypePage::kEnharmonic)->isEnabled(), c.semitones) << c.radio;
    }
    // The voice only for one staff and a pitch change.
    CTransposeRangePage& range = dialog.RangePage();
    auto* voice = On<QComboBox>(range, CTransposeRangePage::kVoice);
    range.SetPartChoice(1);
    EXPECT_TRUE(voice->isEnabled());
    On<QRadioButton>(page, CTransposeTypePage::kKeyRadio)->setChecked(true);
    // Switching to a key change puts the part choice back to every part. Choosing the single staff
    // again makes sure that it is the type, not the part, that disables the voice.
    range.SetPartChoice(1);
    EXPECT_FALSE(voice->isEnabled());
    EXPECT_EQ(voice->currentIndex(), 0);

    // The direction: none without "Move notes", Closest when none is checked.
    On<QCheckBox>(page, CTransposeTypePage::kMoveNotes)->setChecked(false);
    EXPECT_EQ(page.GetDirectionChoice(), 0);
    On<QCheckBox>(page, CTransposeTypePage::kMoveNotes)->setChecked(true);
    On<QRadioButton>(page, CTransposeTypePage::kDown)->setChecked(true);
    EXPECT_EQ(page.GetDirectionChoice(), -1);
}

// The staff picture: what the type changes is drawn in ink, the rest in grey; a pitch change draws nothing.
TEST(ThumbKey, TheChangedSignIsInkTheRestGrey)
{
    CThumbKey thumb;
    thumb.resize(160, 90);
    // Counts the pixels darker than grey level 100, so black ink counts and the lighter grey signs
    // do not. grab() renders the widget without a window on the screen.
    auto ink = [&](int type, int clef, int key) {
        thumb.SetContent(type, clef, key);
        const QImage picture = thumb.grab().toImage();
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    EXPECT_EQ(ink(1, 1, 0), 0) << "a key change in C draws only grey";
    // Ink is compared between pictures, not with a fixed count, since the exact number of dark
    // pixels depends on how the signs are rendered.
    const int twoSharps = ink(1, 1, 2);
    EXPECT_GT(twoSharps, 0);
    EXPECT_GT(ink(1, 1, 5), twoSharps) << "more sharps, more ink";
    EXPECT_GT(ink(0, 2, 0), 0) << "a clef change draws its clef in ink";
    // Key 3 is passed so that there would be sharps to draw if the type did not suppress them.
    EXPECT_EQ(ink(2, 1, 3), 0) << "a pitch change shows an empty face";
}

}  // namespace
