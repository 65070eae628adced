// The generic properties dialog over the Program Preferences, the Document Preferences and a small set: pages,
// data exchange, the units and autosave rules, command buttons, swatches, and commits that refuse bad numbers.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "platform/Controls.h"

#include <QPushButton>

#include "core/SettingsOwners.h"
#include "dialogs/properties/DialogPropertiesManager.h"
#include "platform/CommandTarget.h"
#include "platform/ScriptedUi.h"
#include "tests/dialogs/ControlTestSupport.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

using settingstest::AppSettingsTest;
using settingstest::FreshProfileTest;

// These are rows of the category list, counted from 0. The tests pass them to setCurrentRow and
// compare them with CurrentCategory, so moving a category within the Program Preferences means
// changing them here.
constexpr int kUnitsCategory = 2;
constexpr int kAutosaveCategory = 5;

using dialogtest::Control;

// A test stores its starting options through app first and calls Open afterwards, because the
// dialog fills its controls from the option set as it is built. The dialog belongs to the fixture,
// so the reference Open returns stays good until the test ends or Open runs again.
class ProgramPreferencesDialog : public AppSettingsTest {
protected:
    CDialogPropertiesManager& Open()
    {
        // The set exchanges its values before the dialog is constructed on it; in the other order
        // the controls would open on whatever the set held before.
        app.GetOptionSet()->ExchangeAll(false);
        m_dialog = std::make_unique<CDialogPropertiesManager>(*app.GetOptionSet(), nullptr);
        return *m_dialog;
    }
    std::unique_ptr<CDialogPropertiesManager> m_dialog;
};

TEST_F(ProgramPreferencesDialog, ACategoryShowsOnlyItsOwnControlsAndGroupBoxesAndNamesItselfInTheTitle)
{
    CDialogPropertiesManager& dialog = Open();
    // Selecting the row is the only trigger: the page and the title must follow from the list's
    // own signal, as they do after a user's click.
    Control<QListWidget>(dialog, CDialogPropertiesManager::kCategoryList)->setCurrentRow(kUnitsCategory);
    EXPECT_EQ(dialog.CurrentCategory(), kUnitsCategory);
    EXPECT_EQ(dialog.TitleText(), "Units & zoom");
    // The dialog is never shown here, so isVisible() would be false for every control. isHidden()
    // tells the controls hidden on purpose from those merely waiting for their parent.
    EXPECT_FALSE(Control(dialog, 48)->isHidden());
    EXPECT_FALSE(Control(dialog, 49)->isHidden());
    EXPECT_TRUE(Control(dialog, 64)->isHidden()) << "a control of the first page";
    EXPECT_TRUE(Control(dialog, 116)->isHidden()) << "a control of the autosave page";
    // The count is needed beside the title check, which would also pass if no group box were shown
    // at all.
    int shownBoxes = 0;
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        if (!box->isHidden()) {
            ++shownBoxes;
            EXPECT_TRUE(box->title() == "Display units" || box->title() == "Zoom calibration") << box->title().toStdString();
        }
    }
    EXPECT_EQ(shownBoxes, 2);
    Control<QListWidget>(dialog, CDialogPropertiesManager::kCategoryList)->setCurrentRow(kAutosaveCategory);
    EXPECT_EQ(dialog.TitleText(), "Autosave");
    EXPECT_TRUE(Control(dialog, 48)->isHidden());
    EXPECT_FALSE(Control(dialog, 116)->isHidden());
    EXPECT_FALSE(Control(dialog, 117)->isHidden()) << "the spin goes with its edit";
}

TEST_F(ProgramPreferencesDialog, RestoreDefaultThenCancelKeepsWorkingValuesAndProfile)
{
    // Both values differ from their defaults (0 for 48, ticked for 64), so a restore that leaked
    // past Cancel would show in the checks below.
    app.SetOptionInt(48, 1);
    app.SetOptionBool(64, false);
    CDialogPropertiesManager& dialog = Open();
    EXPECT_EQ(Control<QComboBox>(dialog, 48)->currentIndex(), 1);
    dialog.RestoreDefaults();
    EXPECT_EQ(Control<QComboBox>(dialog, 48)->currentIndex(), 0) << "the controls show the defaults";
    EXPECT_TRUE(Control<QCheckBox>(dialog, 64)->isChecked());
    dialog.reject();
    EXPECT_EQ(app.GetOptionInt(48), 1);
    EXPECT_FALSE(app.GetOptionBool(64));
    // The profile key is the option's id in hexadecimal: 48 is 0x30, and in the same way 116 is
    // stored under "74".
    EXPECT_EQ(ReadRaw("Settings", "30").toInt(), 1) << "the profile keeps the unit";
}

TEST_F(ProgramPreferencesDialog, TheSpinOfAOneToHundredFieldStaysInItsRange)
{
    CDialogPropertiesManager& dialog = Open();
    auto* edit = Control<QLineEdit>(dialog, 116);
    auto* spin = Control<QSpinBox>(dialog, 117);
    ASSERT_TRUE(edit && spin);
    // The spin works on the text of the edit beside it. At 100 a step up and at 1 a step down
    // leave the text alone; the last step, from 1 to 2, proves that the spin still moves and
    // starts from the text just set.
    edit->setText("100");
    spin->stepUp();
    EXPECT_EQ(edit->text(), "100");
    edit->setText("1");
    spin->stepDown();
    EXPECT_EQ(edit->text(), "1");
    spin->stepUp();
    EXPECT_EQ(edit->text(), "2");
}

TEST_F(ProgramPreferencesDialog, TheCalibrationLengthFollowsTheUnits)
{
    CDialogPropertiesManager& dialog = Open();
    auto* units = Control<QComboBox>(dialog, 48);
    auto* length = Control<QLineEdit>(dialog, 49);
    ASSERT_TRUE(units && length);
    ASSERT_EQ(units->currentIndex(), 0);
    // Index 0 is inches and index 1 centimetres: 4.3 x 2.54 = 10.922, written with two decimals as
    // 10.92. Going back, 10.92 / 2.54 = 4.299, which becomes 4.30 and not the 4.3 first typed.
    length->setText("4.3");
    units->setCurrentIndex(1);
    EXPECT_EQ(length->text(), "10.92");
    units->setCurrentIndex(0);
    EXPECT_EQ(length->text(), "4.30");
    EXPECT_EQ(CDPMExceptionalBehavior::ConvertLength("4.3", 0, 0), "4.3") << "the same unit leaves the text";
}

TEST_F(ProgramPreferencesDialog, TheAutosaveRuleEnablesItsFields)
{
    struct Case {
        int rule;
        bool minutes;
        bool actions;
    };
    CDialogPropertiesManager& dialog = Open();
    // Every case starts from the state the previous one left, so the order matters: both pairs of
    // fields are switched on and off again during the run. Rule 0 uses the minutes, 1 the actions,
    // 2 both and 3 neither.
    for (const Case& c : {Case{3, false, false}, Case{2, true, true}, Case{0, true, false}, Case{1, false, true},
                          Case{3, false, false}}) {
        // The radio buttons have consecutive ids from 112 to 115, so rule 2 is button 114. click()
        // also emits the signals of a user's click.
        Control<QRadioButton>(dialog, 112 + c.rule)->click();
        EXPECT_EQ(Control(dialog, 116)->isEnabled(), c.minutes) << "rule " << c.rule;
        EXPECT_EQ(Control(dialog, 117)->isEnabled(), c.minutes) << "rule " << c.rule;
        EXPECT_EQ(Control(dialog, 118)->isEnabled(), c.actions) << "rule " << c.rule;
        EXPECT_EQ(Control(dialog, 119)->isEnabled(), c.actions) << "rule " << c.rule;
    }
    dialog.accept();
    // The whole group is stored under the id of its first button, as the index of the ticked one:
    // button 115 gives 115 - 112 = 3.
    EXPECT_EQ(app.GetOptionInt(112), 3) << "the radio group's value is committed";
}

TEST_F(ProgramPreferencesDialog, TheDialogOpensWithTheFieldsOfTheStoredRule)
{
    app.SetOptionInt(112, 3);
    // No button is clicked in this test, so the enabling rule has to run while the dialog is being
    // set up, on the stored value 3.
    CDialogPropertiesManager& dialog = Open();
    EXPECT_TRUE(Control<QRadioButton>(dialog, 115)->isChecked());
    EXPECT_FALSE(Control(dialog, 116)->isEnabled());
    EXPECT_FALSE(Control(dialog, 118)->isEnabled());
}

TEST_F(ProgramPreferencesDialog, ANumberOutsideItsRangeIsRefusedAndNothingIsCommitted)
{
    platform::ScriptedUi ui;
    // From here on messages go to the scripted UI, which records them, so no real message box
    // waits for an answer. It is declared after ui and therefore removed before ui is destroyed.
    platform::UiOverride installed(ui);
    CDialogPropertiesManager& dialog = Open();
    int applied = 0;
    dialog.SetAppliedHandler([&applied] { ++applied; });
    // This valid change is pending while a later field is bad. It shows whether a refused commit
    // writes part of its values.
    Control<QComboBox>(dialog, 50)->setCurrentIndex(2);
    // The first two values lie one step outside the range 1 to 100 and the third is no integer.
    // Each is refused twice, by Apply and by OK, which makes six messages; number 4, counted from
    // 0, is the first one for "ten".
    for (const char* bad : {"0", "101", "ten"}) {
        Control<QLineEdit>(dialog, 116)->setText(bad);
        EXPECT_FALSE(dialog.Apply()) << bad;
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "OK keeps the dialog open";
    }
    ASSERT_EQ(ui.Requests().size(), 6u);
    EXPECT_EQ(ui.Requests()[0].message.text, "Please enter an integer between 1 and 100.");
    EXPECT_EQ(ui.Requests()[4].message.text, "Please enter an integer.");
    EXPECT_EQ(dialog.CurrentCategory(), kAutosaveCategory) << "the page of the bad field is shown";
    EXPECT_EQ(app.GetOptionInt(50), 0) << "the page type exchanged before the bad field is not committed";
    EXPECT_EQ(app.GetOptionInt(116), 10);
    EXPECT_EQ(applied, 0);

    Control<QLineEdit>(dialog, 116)->setText("100");
    // The page type chosen before the refusals is still in its combo box, so this one Apply
    // commits it together with the corrected number, and the handler runs once.
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(app.GetOptionInt(50), 2);
    EXPECT_EQ(app.GetOptionInt(116), 100);
    EXPECT_EQ(ReadRaw("Settings", "74").toInt(), 100) << "Apply saves to the profile";
    EXPECT_EQ(applied, 1);

    Control<QLineEdit>(dialog, 49)->setText("4,3x");
    EXPECT_FALSE(dialog.Apply()) << "a bad real number";
    EXPECT_EQ(ui.Requests().back().message.text, "Please enter a number.");
}

TEST_F(ProgramPreferencesDialog, AColourSwatchShowsTheEditCopy)
{
    app.SetOptionColor(1552, ColorRef(255, 0, 0));
    CDialogPropertiesManager& dialog = Open();
    // A swatch has no option of its own; its control id is the id of the item it shows plus
    // kSwatchIdOffset.
    auto* swatch = Control<QLabel>(dialog, 1552 + kSwatchIdOffset);
    ASSERT_NE(swatch, nullptr);
    EXPECT_TRUE(swatch->styleSheet().contains("#ff0000")) << swatch->styleSheet().toStdString();
    auto* bar = Control<QLabel>(dialog, 49 + kSwatchIdOffset);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->styleSheet().contains("#000000")) << "the fixed colour of the calibration bar";
    // The swatch must be redrawn from the edit copy at once, before anything is committed.
    dialog.RestoreDefaults();
    EXPECT_TRUE(swatch->styleSheet().contains("#000000")) << "the default, black";
}

// Records the commands it is sent.
class CommandRecorder final : public platform::CommandTarget {
public:
    bool OnCommand(unsigned id) override
    {
        commands.push_back(id);
        return true;
    }
    std::vector<unsigned> commands;
};

class DocumentPreferencesDialog : public FreshProfileTest {};

TEST_F(DocumentPreferencesDialog, TheTextStylesButtonSendsItsCommandToTheWindowThatOpenedTheDialog)
{
    CDocumentSettingsOwner document;
    document.GetOptionSet()->ExchangeAll(false);
    CommandRecorder view;
    CDialogPropertiesManager dialog(*document.GetOptionSet(), &view);
    auto* button = Control<QPushButton>(dialog, 8292);
    ASSERT_NE(button, nullptr);
    button->click();
    // Comparing the whole vector also proves that one click sends the command just once.
    EXPECT_EQ(view.commands, std::vector<unsigned>{33212});
}

TEST_F(DocumentPreferencesDialog, ComboBoxesOfNamesAndIndexesExchangeTheirValues)
{
    CDocumentSettingsOwner document;
    document.GetOptionSet()->ExchangeAll(false);
    CDialogPropertiesManager dialog(*document.GetOptionSet(), nullptr);
    EXPECT_EQ(Control<QComboBox>(dialog, 8240)->currentIndex(), 1);
    EXPECT_EQ(Control<QLineEdit>(dialog, 8260)->text(), "175") << "a font size with its spin";
    Control<QComboBox>(dialog, 8240)->setCurrentIndex(3);
    Control<QCheckBox>(dialog, 8241)->setChecked(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(document.GetOptionInt(8240), 3);
    EXPECT_FALSE(document.GetOptionBool(8241));
    EXPECT_EQ(document.GetOptionString(8256), "Times New Roman") << "a face the combo box does not list stays";
}

// A set with a font item shown by a button and a swatch.
class FontOwner : public IPropertiesOwner {
public:
    // The option set has to exist before anything is added, and the order of the calls ties the
    // controls to the font: neither the button nor the static text names item 300, yet the swatch
    // is found under 300 + kSwatchIdOffset. An item added in between would change what they show.
    FontOwner()
    {
        CreateOptionSet();
        AddCategory(50000);
        AddGroup(51000, {0, 0, 300, 60});
        TLogFont font;
        font.faceName = "Liberation Serif";
        AddFont(300, false, font);
        AddPushButton(52004, {0, 0, 80, 20}, kBindBound);
        AddStaticString("", {90, 0, 250, 20}, kBindSwatch);
    }
};

TEST_F(DocumentPreferencesDialog, AFontSwatchShowsTheFaceNameOfTheEditCopy)
{
    FontOwner owner;
    owner.GetOptionSet()->ExchangeAll(false);
    CDialogPropertiesManager dialog(*owner.GetOptionSet(), nullptr);
    auto* swatch = Control<QLabel>(dialog, 300 + kSwatchIdOffset);
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(swatch->text(), "Liberation Serif");
}

}  // namespace
