// The note and rest properties dialog: what a rest, a half note and a whole note show, the percentages of the
// marks' tabs, their defaults, and the bytes that OK hands back.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>

#include <gtest/gtest.h>

#include "tests/dialogs/ControlTestSupport.h"

#include "dialogs/properties/StemPropDlg.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

using dialogtest::RequiredControl;
using settingstest::AppSettingsTest;

constexpr std::int32_t kMiddleLine = 32772;

// Returns the captions in bar order, so one comparison checks the number, order and wording of the
// tabs together.
QStringList TabTexts(const CStemPropDlg& dialog)
{
    QStringList texts;
    const auto& tabs = RequiredControl<QTabBar>(dialog, CStemPropDlg::kTabs);
    for (int i = 0; i < tabs.count(); ++i)
        texts << tabs.tabText(i);
    return texts;
}

TEST(StemPropDlg, AccidentalEntriesAndFlags)
{
    // Entries 0 and 4 both give flag 0, so flag 0 can't tell which entry it came from. The way
    // back is therefore checked for the non-zero flags alone.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 128}, {2, 32}, {3, 8}, {4, 0}};
    for (const auto& [index, flag] : cases) {
        EXPECT_EQ(CStemPropDlg::AccidentalIndexToFlag(index), flag) << index;
        if (flag != 0) {
            EXPECT_EQ(CStemPropDlg::AccidentalFlagToIndex(flag), index) << flag;
        }
    }
    // 64 is not a flag that any entry gives, and such a value falls back to entry 0.
    EXPECT_EQ(CStemPropDlg::AccidentalFlagToIndex(64), 0);
}

TEST(StemPropDlg, StoredBytesAndShownPercentages)
{
    // A stored byte holds the percentage in its low seven bits and "Don't use" in bit 0x80. Tenuto
    // and accent are stored as the part above 100: 30 shows as 130, and 0x80 | 25 shows as 125
    // with the box ticked. Staccato and fermata show the number as it is stored, so 50 stays 50
    // and 0x80 | 60 shows as 60.
    struct Case {
        CStemPropDlg::EMark mark;
        std::int32_t stored;
        int shown;
        bool dontUse;
    };
    for (const Case& c : {Case{CStemPropDlg::kTenuto, 30, 130, false}, Case{CStemPropDlg::kAccent, 0x80 | 25, 125, true},
                          Case{CStemPropDlg::kStaccato, 50, 50, false}, Case{CStemPropDlg::kFermata, 0x80 | 60, 60, true}}) {
        const CStemPropDlg::TMarkTab tab = CStemPropDlg::TabOf(c.mark, true, c.stored);
        EXPECT_EQ(tab.value, c.shown) << c.stored;
        EXPECT_EQ(tab.dontUse, c.dontUse) << c.stored;
        // ByteOf has to undo both steps of TabOf, taking the 100 off again for tenuto and accent
        // and putting bit 0x80 back. Otherwise, opening the dialog and pressing OK would change
        // marks nobody touched.
        EXPECT_EQ(CStemPropDlg::ByteOf(tab), c.stored) << "the byte comes back";
    }
}

// Supplies `app`, whose settings hold the defaults that the dialog reads and stores. The two tests
// above call static conversions only and need no settings.
class StemPropDialog : public AppSettingsTest {};

TEST_F(StemPropDialog, ARestShowsOnlyItsFermataAndNoNoteControls)
{
    // A rest has no note to go with it, so Fill gets a null note. The 4 comes out as the duration
    // "1/4" and the last 1 as one dot.
    CRestChunk rest(1, 4, 1);
    const CStemPropDlg::TValues values = CStemPropDlg::Fill(rest, nullptr);
    CStemPropDlg dialog(values);
    EXPECT_EQ(TabTexts(dialog), QStringList{"Fermata"});
    // The dialog is not shown here, so isVisible() would be false for every control. isHidden()
    // tells the ones that were hidden on purpose from the ones merely waiting for their window.
    EXPECT_TRUE(RequiredControl<QComboBox>(dialog, CStemPropDlg::kHeadType).isHidden());
    EXPECT_TRUE(RequiredControl<QComboBox>(dialog, CStemPropDlg::kHalfBeam).isHidden());
    EXPECT_TRUE(RequiredControl<QGroupBox>(dialog, CStemPropDlg::kOrnamentGroup).isHidden());
    EXPECT_EQ(RequiredControl<QComboBox>(dialog, CStemPropDlg::kDuration).currentText(), "1/4");
    EXPECT_EQ(RequiredControl<QComboBox>(dialog, CStemPropDlg::kDots).currentText(), "1");
    EXPECT_FALSE(RequiredControl<QSlider>(dialog, CStemPropDlg::kSlider).isEnabled()) << "the rest has no fermata";
}

TEST_F(StemPropDialog, AHalfNoteShowsItsHeadTypeAndAWholeNoteDoesNot)
{
    // Code 3 is the half note and 2 the whole note. Code 5 is the first one tried that also offers
    // the half beam, so for it both boxes must be there, while 3 has the head type alone.
    for (const auto& [code, shown] : {std::pair{3, true}, std::pair{2, false}, std::pair{5, true}}) {
        CStemChunk stem(1, code, 0);
        CNoteChunk* note = stem.AddNote(2, kMiddleLine);
        CStemPropDlg dialog(CStemPropDlg::Fill(stem, note));
        EXPECT_EQ(!RequiredControl<QComboBox>(dialog, CStemPropDlg::kHeadType).isHidden(), shown) << code;
        EXPECT_EQ(!RequiredControl<QComboBox>(dialog, CStemPropDlg::kHalfBeam).isHidden(), code >= 5) << code;
        EXPECT_EQ(TabTexts(dialog), (QStringList{"Staccato", "Tenuto", "Accents", "Fermata"}));
    }
}

TEST_F(StemPropDialog, TabsShowTheirPercentagesAndTheFermataRunsReversed)
{
    CStemChunk stem(1, 4, 0);
    CNoteChunk* note = stem.AddNote(2, kMiddleLine);
    // The percentages and the marks are set separately: a parameter only says how strong a mark
    // is, and the articulation bytes below say whether it is there at all.
    stem.SetParam(CStemChunk::kParamTenutoOption, 30);
    stem.SetParam(CStemChunk::kParamAccentOption, 0x80 | 40);
    // `marks` is a copy, so the bytes changed below reach the stem only through SetArticulations.
    CStemArticulations marks = stem.GetArticulations();
    marks.bytes[4] = -1;  // tenuto above
    marks.bytes[1] = 1;   // accent below
    stem.SetArticulations(marks);
    stem.SetFermata(1);
    CStemPropDlg dialog(CStemPropDlg::Fill(stem, note));
    // The controls are shared by all tabs, so these references stay good while the current tab
    // changes; field, slider and box then show the values of the tab just chosen.
    auto& tabs = RequiredControl<QTabBar>(dialog, CStemPropDlg::kTabs);
    auto& field = RequiredControl<QLineEdit>(dialog, CStemPropDlg::kValueField);
    auto& slider = RequiredControl<QSlider>(dialog, CStemPropDlg::kSlider);
    auto& dontUse = RequiredControl<QCheckBox>(dialog, CStemPropDlg::kDontUse);
    EXPECT_EQ(tabs.currentIndex(), 1) << "the first tab whose mark is there";
    EXPECT_EQ(field.text(), "130");
    EXPECT_TRUE(slider.isEnabled());
    // The accent was stored as 0x80 | 40, so its tab shows 100 + 40 = 140 with the box ticked.
    tabs.setCurrentIndex(2);
    EXPECT_EQ(field.text(), "140");
    EXPECT_TRUE(dontUse.isChecked());
    EXPECT_FALSE(slider.isEnabled()) << "Don't use holds the slider";
    tabs.setCurrentIndex(3);
    // The fermata's percentages run from 25 to 90, with the slider's top end giving 25 and its
    // bottom end 90. The slider is left at the bottom, so 90 is the value that OK hands back.
    slider.setValue(slider.maximum());
    EXPECT_EQ(field.text(), "25") << "the fermata's slider runs reversed";
    slider.setValue(slider.minimum());
    EXPECT_EQ(field.text(), "90");
    // Tenuto is set to 120, which is stored as 20. The box for future files is ticked while this
    // tab is the current one, after the fermata has been changed as well.
    tabs.setCurrentIndex(1);
    slider.setValue(120);
    RequiredControl<QCheckBox>(dialog, CStemPropDlg::kFuture).setChecked(true);
    dialog.accept();
    EXPECT_EQ(CStemPropDlg::ByteOf(*dialog.FindTab(CStemPropDlg::kTenuto)), 20);
    // The accent was looked at but not edited, so its byte must come back whole, with bit 0x80
    // still in it.
    EXPECT_EQ(CStemPropDlg::ByteOf(*dialog.FindTab(CStemPropDlg::kAccent)), 0x80 | 40);
    EXPECT_EQ(CStemPropDlg::ByteOf(*dialog.FindTab(CStemPropDlg::kFermata)), 90);
    EXPECT_EQ(app.GetSettingInt(1064), 20) << "tenuto kept for future files";
    // The fermata's own byte is now 90, yet its setting still reads 50, so keeping a value for
    // future files concerns the tenuto tab and not each tab that was changed.
    EXPECT_EQ(app.GetSettingInt(1066), 50) << "the fermata was not";
}

// The ornament's accidentals: "Up" is the accidental drawn above the sign (byte 13), "Down" the one drawn below
// (byte 14). The sign without a stroke (byte 5) has only the one above, the sign with a stroke (byte 6) only the
// one below, a turn (byte 3) both.
TEST_F(StemPropDialog, OrnamentAccidentalsShowTheSideTheyAreDrawnOn)
{
    struct Case {
        const char* what;
        std::size_t byte;
        const char* caption;
        bool upShown;
        bool downShown;
    };
    for (const Case& c : {Case{"turn", 3, "Turn accidentals:", true, true},
                          Case{"sign without a stroke", 5, "Mordent accidental:", true, false},
                          Case{"sign with a stroke", 6, "Mordent accidental:", false, true}}) {
        CStemChunk stem(1, 4, 0);
        CNoteChunk* note = stem.AddNote(2, kMiddleLine);
        CStemArticulations marks = stem.GetArticulations();
        // Both accidentals are set in each case, so only the sign's own byte can decide which box
        // is shown. The texts checked at the end hold for the hidden box too, as both are filled
        // either way.
        marks.bytes[c.byte] = -1;
        marks.bytes[13] = static_cast<std::int8_t>(CNoteChunk::kFlat);
        marks.bytes[14] = static_cast<std::int8_t>(CNoteChunk::kSharp);
        stem.SetArticulations(marks);
        CStemPropDlg dialog(CStemPropDlg::Fill(stem, note));
        const auto& group = RequiredControl<QGroupBox>(dialog, CStemPropDlg::kOrnamentGroup);
        const auto& up = RequiredControl<QComboBox>(dialog, CStemPropDlg::kUp);
        const auto& down = RequiredControl<QComboBox>(dialog, CStemPropDlg::kDown);
        EXPECT_FALSE(group.isHidden()) << c.what;
        EXPECT_EQ(group.title(), c.caption) << c.what;
        EXPECT_EQ(!up.isHidden(), c.upShown) << c.what;
        EXPECT_EQ(!down.isHidden(), c.downShown) << c.what;
        EXPECT_EQ(up.currentText(), "Flat") << c.what;
        EXPECT_EQ(down.currentText(), "Sharp") << c.what;
    }
}

TEST_F(StemPropDialog, AccentDefaultsComeFromTheSettingAndResetStoresAtOnce)
{
    // The default carries both parts of the byte: 60 for the percentage, shown as 160 on the
    // accents tab, and bit 0x80 for "Don't use".
    app.SetSettingInt(1065, 0x80 | 60);
    CStemChunk stem(1, 4, 0);
    CNoteChunk* note = stem.AddNote(2, kMiddleLine);
    CStemArticulations marks = stem.GetArticulations();
    marks.bytes[2] = 1;  // soft accent
    stem.SetArticulations(marks);
    CStemPropDlg dialog(CStemPropDlg::Fill(stem, note));
    RequiredControl<QTabBar>(dialog, CStemPropDlg::kTabs).setCurrentIndex(2);
    // click() does nothing on a disabled button, so the changed field also shows that the button
    // can be used on this tab.
    RequiredControl<QPushButton>(dialog, CStemPropDlg::kBackToDefault).click();
    EXPECT_EQ(RequiredControl<QLineEdit>(dialog, CStemPropDlg::kValueField).text(), "160");
    EXPECT_TRUE(RequiredControl<QCheckBox>(dialog, CStemPropDlg::kDontUse).isChecked());
    // Going back to the default above reads the setting, whereas this button overwrites it: 0x80 |
    // 60 becomes a plain 25, without the "Don't use" bit. The reject() that follows must not bring
    // the old value back.
    RequiredControl<QPushButton>(dialog, CStemPropDlg::kResetDefaults).click();
    dialog.reject();
    EXPECT_EQ(app.GetSettingInt(1065), 25) << "even when cancelled";
}

}  // namespace
