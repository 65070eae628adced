// The new-score dialog: the remembered system type, the custom set-up and its ranges, what OK hands over, the
// insert-part mode and types whose template is missing.

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "dialogs/newscore/NewZivDlg.h"
#include "dialogs/tempo/TempoDlg.h"
#include "platform/Controls.h"
#include "platform/ScriptedUi.h"
#include "score/Score.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TestFolders.h"

namespace {

// The dialog's settings with their factory values, published as the program's while the object lives.
struct CDialogSettings : IPropertiesOwner {
    // The settings are filled in before the object publishes itself, so the dialog finds a
    // complete set. Id 224 is the remembered type; 225, 226 and 230 are staves, systems and
    // measures; 227, 228 and 229 are staff, system and line spacing.
    explicit CDialogSettings(int lastType = 0)
    {
        CreateSettingSet();
        AddInt(224, false, lastType);
        for (const auto& [id, value] : {std::pair{225, 2}, {226, 3}, {230, 4}, {227, 317}, {228, 400}, {229, 50}})
            AddInt(id, false, value);
        SetAppProperties(this);
    }
    // Tests declare the settings before the dialog. Locals are destroyed in reverse order, so the
    // dialog is gone before the program's settings pointer is cleared.
    ~CDialogSettings() override { SetAppProperties(nullptr); }
};

QLineEdit* Edit(const CNewZivDlg& dialog, int id)
{
    return platform::FindControl<QLineEdit>(&dialog, id);
}
QComboBox* Types(const CNewZivDlg& dialog)
{
    return platform::FindControl<QComboBox>(&dialog, 1136);
}
// The six value edits in the dialog's order: staves, systems, measures, staff, system and line spacing.
constexpr int kValueIds[] = {1152, 1153, 1157, 1154, 1155, 1156};

std::vector<QString> Values(const CNewZivDlg& dialog)
{
    std::vector<QString> values;
    for (int id : kValueIds)
        values.push_back(Edit(dialog, id)->text());
    return values;
}

// True only if the six edits and the check box are all enabled; false means that at least one of
// them is disabled.
bool CustomFieldsEnabled(const CNewZivDlg& dialog)
{
    bool all = true;
    for (int id : kValueIds)
        all = all && Edit(dialog, id)->isEnabled();
    return all && platform::FindControl<QCheckBox>(&dialog, 1040)->isEnabled();
}

TEST(NewZivDlg, OpensOnTheRememberedTypeWithItsValues)
{
    {
        // Type 1 has a template, so the fields show its 2 staves and 6 systems, not the 3 systems
        // held in the settings.
        CDialogSettings settings(1);
        CNewZivDlg dialog;
        dialog.Prepare(false);
        EXPECT_EQ(Types(dialog)->currentIndex(), 1);
        EXPECT_EQ(Types(dialog)->currentText(), "Piano") << "the prefix is stripped";
        EXPECT_EQ(Values(dialog), (std::vector<QString>{"2", "6", "4", "317", "400", "50"})) << "the piano template";
        EXPECT_FALSE(CustomFieldsEnabled(dialog));
    }
    {
        // Type 4 takes its values from the settings. Only staves and line spacing are changed
        // here, so the other four fields show the factory values.
        CDialogSettings settings(4);
        settings.SetSettingInt(225, 3);
        settings.SetSettingInt(229, 60);
        CNewZivDlg dialog;
        dialog.Prepare(false);
        EXPECT_EQ(Types(dialog)->currentText(), "Custom");
        EXPECT_EQ(Values(dialog), (std::vector<QString>{"3", "3", "4", "317", "400", "60"})) << "the custom values";
        EXPECT_TRUE(CustomFieldsEnabled(dialog));
    }
    {
        // The list has 15 entries with indices 0 to 14, so 15 is the first value out of range, and
        // the dialog falls back to index 0.
        CDialogSettings settings(15);
        CNewZivDlg dialog;
        dialog.Prepare(false);
        EXPECT_EQ(Types(dialog)->currentIndex(), 0) << "a remembered type past the list";
        EXPECT_EQ(Types(dialog)->count(), 15);
    }
}

TEST(NewZivDlg, ChoosingATypeRemembersItAndEnablesTheCustomValuesOnlyForTheCustomSetUp)
{
    CDialogSettings settings(0);
    settings.SetSettingInt(226, 7);
    CNewZivDlg dialog;
    dialog.Prepare(false);
    // The choice is stored at once, without waiting for OK. Type 4 brings up the 7 systems from
    // the settings, and type 9 then replaces all six fields with its template's values.
    Types(dialog)->setCurrentIndex(4);
    EXPECT_EQ(settings.GetSettingInt(224), 4);
    EXPECT_TRUE(CustomFieldsEnabled(dialog));
    EXPECT_EQ(Edit(dialog, 1153)->text(), "7");
    Types(dialog)->setCurrentIndex(9);
    EXPECT_EQ(settings.GetSettingInt(224), 9);
    EXPECT_FALSE(CustomFieldsEnabled(dialog));
    EXPECT_EQ(Values(dialog), (std::vector<QString>{"3", "4", "4", "317", "400", "50"})) << "the organ template";
}

TEST(NewZivDlg, AValueOutsideItsRangeKeepsTheDialogOpenWithAMessage)
{
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // Each number lies exactly one step outside its range, such as staff spacing 71 where 72 is
    // the least. The last case is not a number and gets a different message.
    const Case cases[] = {
        {1152, "0", "between 1 and 32"},    {1153, "33", "between 1 and 32"},   {1157, "17", "between 1 and 16"},
        {1154, "71", "between 72 and 720"}, {1155, "1201", "between 120 and 1200"}, {1156, "17", "between 18 and 180"},
        {1156, "x", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        CDialogSettings settings(4);
        // The scripted interface records the message request, so the test can read its text and no
        // real box waits for a click.
        platform::ScriptedUi ui;
        platform::UiOverride use(ui);
        CNewZivDlg dialog;
        dialog.Prepare(false);
        Edit(dialog, c.id)->setText(QString::fromUtf8(c.text));
        // Sets a known result first, so that an accept that refuses to close can be told from one
        // that ended with Accepted.
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.id << " " << c.text;
        const auto requests = ui.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.id;
        EXPECT_NE(requests[0].message.text.find(c.message), std::string::npos) << requests[0].message.text;
        EXPECT_EQ(settings.GetSettingInt(225), 2) << "nothing was stored";
    }
}

TEST(NewZivDlg, OkRaisesTheSystemSpacingAndStoresTheCustomSetUp)
{
    CDialogSettings settings(4);
    CNewZivDlg dialog;
    dialog.Prepare(false);
    platform::FindControl<QLineEdit>(&dialog, 1162)->setText("Sonatina");
    Edit(dialog, 1152)->setText("3");
    Edit(dialog, 1154)->setText("500");
    // A system spacing of 300 is less than the staff spacing of 500. Instead of refusing, accept
    // lifts it to 500, and that raised value goes into both the record and setting 228.
    Edit(dialog, 1155)->setText("300");
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CNewScoreRecord record = dialog.MakeRecord();
    EXPECT_EQ(record.choice, 4);
    EXPECT_EQ(record.header.m_title, "Sonatina");
    EXPECT_EQ(record.header.m_systemSpacing, 500) << "raised to the staff spacing";
    ASSERT_EQ(record.system.staffCount, 3);
    // Staves are numbered from 0, and each of the three, including the last, gets the staff
    // spacing below it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(record.system.staves[i].staffNumber, i);
        EXPECT_EQ(record.system.staves[i].spaceBelow, 500);
    }
    EXPECT_EQ(settings.GetSettingInt(225), 3);
    EXPECT_EQ(settings.GetSettingInt(227), 500);
    EXPECT_EQ(settings.GetSettingInt(228), 500);
}

TEST(NewZivDlg, TheTempoButtonSetsTheNewScoresTempoUnlessCancelled)
{
    CDialogSettings settings(0);
    CNewZivDlg dialog;
    dialog.Prepare(false);
    auto* button = platform::FindControl<QPushButton>(&dialog, 1025);
    ASSERT_TRUE(button->isEnabled());
    // A half note as the beat: the tempo dialog converts 120 quarters to 60 halves.
    QTimer::singleShot(0, [] {
        auto* tempo = dynamic_cast<CTempoDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(tempo, nullptr);
        platform::FindControl<QComboBox>(tempo, CTempoDlg::kBaseNote)->setCurrentIndex(3);
        tempo->accept();
    });
    button->click();
    // The second visit types 90 but rejects, so the record must still hold the 60 halves from the
    // first.
    QTimer::singleShot(0, [] {
        auto* tempo = dynamic_cast<CTempoDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(tempo, nullptr);
        EXPECT_EQ(tempo->GetTempo(), 60) << "opens on the header's tempo";
        platform::FindControl<QLineEdit>(tempo, CTempoDlg::kTempoEdit)->setText("90");
        tempo->reject();
    });
    button->click();
    dialog.accept();
    const CNewScoreRecord record = dialog.MakeRecord();
    EXPECT_EQ(record.header.m_tempoBeat, 3);
    EXPECT_EQ(record.header.m_tempoDots, 0);
    EXPECT_EQ(record.header.m_tempoRate, 60);
}

TEST(NewZivDlg, InsertingAPartOffersThePartTypesAndTheScoresNamesReadOnly)
{
    CDialogSettings settings(9);
    CScore score;
    score.SetTitle("Trio");
    score.SetComposer("Anon.");
    CNewZivDlg dialog;
    dialog.Prepare(true, &score);
    QComboBox* types = Types(dialog);
    ASSERT_EQ(types->count(), 2);
    EXPECT_EQ(types->itemText(0), "Solo / Part");
    EXPECT_EQ(types->itemText(1), "Piano");
    EXPECT_EQ(dialog.windowTitle(), "New Part Settings");
    auto* title = platform::FindControl<QLineEdit>(&dialog, 1162);
    EXPECT_EQ(title->text(), "Trio");
    EXPECT_FALSE(title->isEnabled());
    EXPECT_FALSE(platform::FindControl<QLineEdit>(&dialog, 1163)->isEnabled());
    EXPECT_FALSE(platform::FindControl<QPushButton>(&dialog, 1025)->isEnabled());
    // Index 1 is Piano in this short list as in the full one, so the header gets system type 1 and
    // the record two staves.
    types->setCurrentIndex(1);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetHeader().m_systemType, 1);
    EXPECT_EQ(dialog.MakeRecord().system.staffCount, 2);
}

TEST(NewZivDlg, TypesWithoutTheirTemplateAreGreyed)
{
    const auto folder = testsupport::FreshOutputFolder("newziv-short-templates");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the dialog looks for it. It describes types 0 and 1 only.
    std::ofstream(folder / "SysTempl.dat") << "2\nType00 SoloPart 10 11 1 4\n 50 50 0 400 400 000007 1 0\n"
                                              "Type01 Piano 6 6 2 4\n 50 50 0 317 317 000303 1 0\n"
                                              " 50 50 1 400 400 000505 2 0\n";
    // The variable must be set before the dialog is prepared, so that the templates come from this
    // folder.
    testsupport::ScopedEnvironment data("PARLIVENTO_DATA", folder.string());
    CDialogSettings settings(0);
    CNewZivDlg dialog;
    dialog.Prepare(false);
    auto* model = qobject_cast<QStandardItemModel*>(Types(dialog)->model());
    ASSERT_NE(model, nullptr);
    // Types 0 and 1 have their templates in the file, and type 4, the custom set-up, needs none.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(model->item(i)->isEnabled(), i < 2 || i == 4) << i;
}

}  // namespace
