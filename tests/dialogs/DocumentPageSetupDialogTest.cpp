// The Document Page Setup dialog: the layouts it offers, what each shows, the library's entries and what OK takes.

#include <filesystem>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/PropertiesOwner.h"
#include "core/SettingsOwners.h"
#include "dialogs/pagesetup/DocumentPageSetupDialog.h"
#include "dialogs/pagesetup/PageTemplateSettings.h"
#include "platform/Controls.h"
#include "platform/ScriptedUi.h"
#include "tests/dialogs/FileHelpers.h"

namespace {

using PageSetupDialog = CDialogDocumentPageSetup;

// The paper (Letter) and orientation (portrait) preferences and the paper index the dialog remembers.
struct CPaperPreferences : IPropertiesOwner {
    // The object registers itself as the application's property owner as its last step, once the
    // options and the setting are in place. A dialog built afterwards finds Letter, portrait and a
    // remembered paper index of 0 unless a test passes other values.
    CPaperPreferences(int paper = CPageLayout::kLetter, int orientation = CPageLayout::kPortrait)
    {
        CreateOptionSet();
        AddInt(50, false, paper);
        AddInt(51, false, orientation);
        AddBool(48, false, false);
        CreateSettingSet();
        AddInt(1536, false, 0);
        SetAppProperties(this);
    }
    // Clears the registration, since the application would otherwise keep a pointer to an object
    // that ended with its test. Tests declare the preferences before the dialog, so the dialog is
    // destroyed first.
    ~CPaperPreferences() override { SetAppProperties(nullptr); }
};

// Finds a control by its numeric id. The type defaults to QComboBox because the layout, paper,
// orientation and page choosers are combos; lists, buttons and check boxes name their type. The
// dialog comes in as const, yet the control can be changed, which lets tests operate it.
template <class T = QComboBox>
T* PageSetupControl(const PageSetupDialog& dialog, int id)
{
    return platform::FindControl<T>(&dialog, id);
}

// Holds no recognised pages, so a dialog opened on it offers just the four fixed layouts. Tests
// that need another paper or mode change the returned copy.
CPageTemplates LetterTemplates()
{
    CPageTemplates templates(CPageLayout::kLetter, CPageLayout::kPortrait);
    templates.SetMode(CPageTemplates::kLooseLeaf);
    return templates;
}

TEST(DocumentPageSetupDialog, RecognisedLayoutsAddTheirEntriesAndTheSeparatorFallsBack)
{
    dialogstest::ScopedUserDataFolder user;
    CPaperPreferences preferences;
    PageSetupDialog plain;
    plain.SetTemplates(LetterTemplates());
    plain.Initialise();
    EXPECT_EQ(PageSetupControl(plain, 2038)->count(), 4);
    EXPECT_EQ(PageSetupControl(plain, 2038)->currentText(), "Loose Leaf");

    // A page together with the recognition mode brings the longer list: 4 layouts become 7
    // entries. Index 2 is the separator, so two entries stand before it and four after it.
    CPageTemplates recognised = LetterTemplates();
    recognised.AddPage(CPageLayout());
    recognised.SetMode(CPageTemplates::kFromRecognition);
    PageSetupDialog fromPages;
    fromPages.SetTemplates(recognised);
    fromPages.Initialise();
    QComboBox* layouts = PageSetupControl(fromPages, 2038);
    ASSERT_EQ(layouts->count(), 7);
    EXPECT_EQ(layouts->currentText(), "From Recognition");
    EXPECT_EQ(PageSetupControl(fromPages, 2036)->count(), 0) << "no paper for recognised pages";
    EXPECT_FALSE(PageSetupControl(fromPages, 2036)->isEnabled());
    // Selecting by index reaches the separator directly. The dialog has to answer with a real
    // entry, because a separator stands for no layout.
    layouts->setCurrentIndex(2);
    EXPECT_EQ(layouts->currentIndex(), 0) << "the separator falls back to the first entry";
}

TEST(DocumentPageSetupDialog, EachLayoutShowsItsPages)
{
    dialogstest::ScopedUserDataFolder user;
    CPaperPreferences preferences;
    // Page combos: centre 2049, front 2069, left 2070, right 2073.
    const struct {
        const char* layout;
        bool centre, front, left, right;
    } cases[] = {
        {"Loose Leaf", true, false, false, false},
        {"Loose Leaf with Header Page", true, true, false, false},
        {"Facing", false, false, true, true},
        {"Facing with Header Page", false, true, true, true},
    };
    // A fresh dialog for each row keeps the visibility left by one layout from hiding a mistake in
    // the next.
    for (const auto& c : cases) {
        PageSetupDialog dialog;
        dialog.SetTemplates(LetterTemplates());
        dialog.Initialise();
        PageSetupControl(dialog, 2038)->setCurrentText(c.layout);
        // The dialog is not shown here, so isVisible() would be false for its children whatever
        // the layout. isHidden() reports the explicit hide, which is what the layout choice
        // controls.
        EXPECT_EQ(!PageSetupControl(dialog, 2049)->isHidden(), c.centre) << c.layout;
        EXPECT_EQ(!PageSetupControl(dialog, 2069)->isHidden(), c.front) << c.layout;
        EXPECT_EQ(!PageSetupControl(dialog, 2070)->isHidden(), c.left) << c.layout;
        EXPECT_EQ(!PageSetupControl(dialog, 2073)->isHidden(), c.right) << c.layout;
    }
}

TEST(DocumentPageSetupDialog, LetterPortraitListsTheFourBuiltInsWhichStay)
{
    dialogstest::ScopedUserDataFolder user;
    CPaperPreferences preferences;
    PageSetupDialog dialog;
    CPageTemplates unset = LetterTemplates();
    // With neither paper nor orientation in the templates, the dialog has to take both from the
    // preferences, here Letter and portrait.
    unset.SetPaper(CPageLayout::kNoPaper, CPageLayout::kNoOrientation);
    dialog.SetTemplates(unset);
    dialog.Initialise();
    EXPECT_EQ(PageSetupControl(dialog, 2036)->currentText(), "Letter (8.5 x 11 in.)") << "the paper preference";
    EXPECT_EQ(PageSetupControl(dialog, 2055)->currentText(), "Portrait") << "the orientation preference";
    auto* list = PageSetupControl<QListWidget>(dialog, 2056);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), "Default Header Page (Letter, Portrait)");
    EXPECT_EQ(list->item(1)->text(), "Default Centered (Letter, Portrait)");
    EXPECT_EQ(list->item(2)->text(), "Default Left (Letter, Portrait)");
    EXPECT_EQ(list->item(3)->text(), "Default Right (Letter, Portrait)");
    // The remove button follows the list's current row, so a row has to be chosen before its state
    // says something about that layout.
    list->setCurrentRow(1);
    EXPECT_FALSE(PageSetupControl<QPushButton>(dialog, 2062)->isEnabled()) << "a built-in layout cannot be removed";
    EXPECT_EQ(PageSetupControl(dialog, 2049)->currentText(), "Default Centered (Letter, Portrait)");
}

TEST(DocumentPageSetupDialog, RemoveTakesEveryEqualCopyAfterTheQuestion)
{
    dialogstest::ScopedUserDataFolder user;
    CPaperPreferences preferences;
    CPageLayout mine;
    // Width and height stay at the defaults of CPageLayout. A custom layout is listed by its size
    // and not by a paper name, which is where 8.5 x 11.0 in. comes from.
    mine.paperType = CPageLayout::kCustom;
    mine.orientation = CPageLayout::kPortrait;
    mine.name = "Mine";
    CPageLayoutLibrary library;
    // Two identical entries go in, so a removal that stopped at the first match would leave one
    // row in the list.
    library.Add(mine);
    library.Add(mine);
    ASSERT_TRUE(library.Save());

    CPageTemplates custom = LetterTemplates();
    // The list shows layouts that match the paper and orientation on display. With custom paper
    // the two saved copies appear and the built-in Letter layouts do not.
    custom.SetPaper(CPageLayout::kCustom, CPageLayout::kPortrait);
    PageSetupDialog dialog;
    dialog.SetTemplates(custom);
    dialog.Initialise();
    auto* list = PageSetupControl<QListWidget>(dialog, 2056);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Mine (8.5 x 11.0 in., Portrait)");
    list->setCurrentRow(0);
    ASSERT_TRUE(PageSetupControl<QPushButton>(dialog, 2062)->isEnabled());
    platform::ScriptedUi ui;
    platform::UiOverride use(ui);
    // The answer has to be queued before OnRemove, which asks its question and reads the reply
    // within the call.
    ui.QueueAnswer(platform::Answer::Ok);
    dialog.OnRemove();
    EXPECT_EQ(list->count(), 0);
    // One request for two removed rows: the question is put once per removal and not once per
    // copy.
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_NE(ui.Requests()[0].message.text.find("remove the Mine (8.5 x 11.0 in., Portrait) template"),
              std::string::npos);
    dialog.reject();
    // A second library reads the file from disk, apart from the dialog's edited copy. Both saved
    // layouts are still there beside the 24 built-in ones: 24 + 2 = 26.
    CPageLayoutLibrary reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetCount(), 26) << "Cancel writes nothing";
}

TEST(DocumentPageSetupDialog, OkTakesPaperOrientationAndPagesAndWritesTheLibrary)
{
    dialogstest::ScopedUserDataFolder user;
    CPaperPreferences preferences;
    PageSetupDialog dialog;
    dialog.SetTemplates(LetterTemplates());
    // The part count is set before Initialise, where the check box 1158 gets its visibility.
    dialog.SetPartCount(2);
    dialog.Initialise();
    EXPECT_FALSE(PageSetupControl<QCheckBox>(dialog, 1158)->isHidden()) << "two parts";
    PageSetupControl(dialog, 2036)->setCurrentIndex(0);  // A4
    PageSetupControl(dialog, 2055)->setCurrentIndex(1);  // landscape
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CPageTemplates& templates = dialog.GetTemplates();
    EXPECT_EQ(templates.GetPaperType(), CPageLayout::kA4);
    EXPECT_EQ(templates.GetOrientation(), CPageLayout::kLandscape);
    const CPageLayout& centre = templates.GetFixedLayout(CPageTemplates::kCentre);
    // Landscape swaps the sides of A4. The values agree with 360 units per millimetre: 297 x 360 =
    // 106920 wide and 210 x 360 = 75600 high.
    EXPECT_EQ(centre.width, 106920);
    EXPECT_EQ(centre.height, 75600);
    EXPECT_EQ(centre.name, "Default Centered");
    // The comparison skips the first two characters of the file and takes the seven after them.
    // That the text is there at all shows that OK wrote the library.
    EXPECT_EQ(dialogstest::FileText(CPageLayoutLibrary::UserPath()).substr(2, 7), "VER 007");
}

TEST(DocumentPageSetupDialog, AddAppendsANewLayoutOfThePaperShownThatEditChanges)
{
    dialogstest::ScopedUserDataFolder user;
    CPaperPreferences preferences;
    PageSetupDialog dialog;
    dialog.SetTemplates(LetterTemplates());
    dialog.Initialise();
    PageSetupControl(dialog, 2036)->setCurrentIndex(0);  // A4
    // The editor opens on "New Layout" and is accepted as it stands.
    QTimer::singleShot(0, [] {
        auto* editor = dynamic_cast<CPageTemplateSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->accept();
    });
    dialog.OnAdd();
    // The 24 built-in layouts plus the new one. It is appended, so back() finds it.
    ASSERT_EQ(dialog.GetLibrary().GetCount(), 25);
    const CPageLayout& added = dialog.GetLibrary().GetLayouts().back();
    EXPECT_EQ(added.name, "New Layout");
    EXPECT_EQ(added.paperType, CPageLayout::kA4);
    EXPECT_EQ(added.orientation, CPageLayout::kPortrait);
    EXPECT_EQ(added.width, 75600);
    EXPECT_EQ(added.leftMargin, 4572);
    auto* list = PageSetupControl<QListWidget>(dialog, 2056);
    // The four built-in layouts for A4 portrait come first, which puts the new layout in row 4.
    ASSERT_EQ(list->count(), 5);
    list->setCurrentRow(4);
    ASSERT_TRUE(PageSetupControl<QPushButton>(dialog, 2061)->isEnabled());
    QTimer::singleShot(0, [] {
        auto* editor = dynamic_cast<CPageTemplateSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        platform::FindControl<QLineEdit>(editor, 1185)->setText("Wide margins");
        editor->accept();
    });
    dialog.OnEdit();
    // The entry is fetched again after the edit, since the earlier reference need not outlive a
    // change to the library.
    EXPECT_EQ(dialog.GetLibrary().GetLayouts().back().name, "Wide margins");
    list->setCurrentRow(1);
    EXPECT_FALSE(PageSetupControl<QPushButton>(dialog, 2061)->isEnabled()) << "a built-in layout is not edited";
}

}  // namespace
