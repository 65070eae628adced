// The Expression dialog: the language follows the text handed in, the choice of language stays for the next
// opening, the definition follows the text, and a typed text comes back even without the list of expressions.

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "dialogs/expression/ExpressionDlg.h"
#include "tests/dialogs/ControlTestSupport.h"

namespace {

using dialogtest::RequiredControl;

// A line starting with @ sets the language of the entries after it. "Slowly" is both a German
// description and an English text, so a lookup that confused the two columns would show up.
CExpressionList Sample()
{
    CExpressionList list;
    list.Parse("@italian\n"
               "Allegro|Fast\n"
               "Lento|Slow\n"
               "@german\n"
               "Langsam|Slowly\n"
               "@french\n"
               "Vif|Lively\n"
               "@english\n"
               "Slowly|In a slow manner\n");
    return list;
}

QStringList ComboTexts(const CExpressionDlg& dialog)
{
    const auto& combo = RequiredControl<QComboBox>(dialog, CExpressionDlg::kText);
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i)
        texts.append(combo.itemText(i));
    return texts;
}

// Returns the number of the checked language, -1 when no button is checked and -2 when several
// are. The result stays at -2 after that, since only -1 can still turn into an index.
int CheckedLanguage(const CExpressionDlg& dialog)
{
    // The order must match the language numbers: 0 Italian, 1 German, 2 French, 3 English.
    const int ids[] = {CExpressionDlg::kItalian, CExpressionDlg::kGerman, CExpressionDlg::kFrench,
                       CExpressionDlg::kEnglish};
    int checked = -1;
    for (int i = 0; i < 4; ++i)
        if (RequiredControl<QRadioButton>(dialog, ids[i]).isChecked())
            checked = checked == -1 ? i : -2;
    return checked;
}

TEST(ExpressionDlg, TheTextHandedInChoosesItsLanguageOrItalian)
{
    const struct {
        const char* text;
        int language;
        const char* description;
    } cases[] = {
        {"langsam", 1, "Slowly"},  // only a German entry holds it, in other case
        {"Vif", 2, "Lively"},
        {"Nowhere", 0, ""},        // unknown: Italian
    };
    for (const auto& c : cases) {
        // The language is static and outlives each dialog. Starting from English, which no case
        // expects, proves that OnInitDialog sets it.
        CExpressionDlg::SetLanguage(3);
        CExpressionDlg dialog;
        // The text must be set before OnInitDialog, which looks up its language and fills the
        // controls.
        dialog.SetText(QString::fromLatin1(c.text));
        dialog.OnInitDialog(Sample());
        EXPECT_EQ(CExpressionDlg::GetLanguage(), c.language) << c.text;
        EXPECT_EQ(CheckedLanguage(dialog), c.language) << c.text;
        EXPECT_EQ(RequiredControl<QComboBox>(dialog, CExpressionDlg::kText).currentText(), QString::fromLatin1(c.text));
        EXPECT_EQ(dialog.GetDescription(), QString::fromLatin1(c.description)) << c.text;
    }
}

TEST(ExpressionDlg, TheLanguageChosenIsPreselectedNextTimeAndTheDefinitionFollowsTheText)
{
    {
        CExpressionDlg::SetLanguage(0);
        CExpressionDlg dialog;
        dialog.OnInitDialog(Sample());
        EXPECT_EQ(ComboTexts(dialog), (QStringList{"Allegro", "Lento"}));
        // click() emits clicked as a user's press would, whereas setChecked() emits only toggled.
        // The combo box must then be refilled with the English texts.
        RequiredControl<QRadioButton>(dialog, CExpressionDlg::kEnglish).click();
        EXPECT_EQ(ComboTexts(dialog), QStringList{"Slowly"});
        auto& combo = RequiredControl<QComboBox>(dialog, CExpressionDlg::kText);
        // An Italian text typed while English is chosen: the definition is looked up in the whole
        // list, not just in the texts on offer.
        combo.setEditText(QStringLiteral("lento"));
        EXPECT_EQ(dialog.GetDescription(), "Slow") << "found in any language, ignoring case";
        // Cancelling drops the text but not the language, which the next dialog has to show.
        dialog.reject();
    }
    // No text is set this time, because a text would choose the language itself and hide the
    // remembered one.
    CExpressionDlg dialog;
    dialog.OnInitDialog(Sample());
    EXPECT_EQ(CheckedLanguage(dialog), 3);
    EXPECT_EQ(ComboTexts(dialog), QStringList{"Slowly"});
}

TEST(ExpressionDlg, WithoutTheListATypedTextStillComesBack)
{
    CExpressionDlg dialog;
    CExpressionList missing;
    EXPECT_FALSE(missing.ReadExpressionFile("/nonexistent/expressions.dat"));
    // An empty list is valid input: the combo box offers nothing but can still be typed into, and
    // the description is empty.
    dialog.OnInitDialog(missing);
    EXPECT_TRUE(ComboTexts(dialog).isEmpty());
    RequiredControl<QComboBox>(dialog, CExpressionDlg::kText).setEditText(QStringLiteral("con brio"));
    EXPECT_EQ(dialog.GetDescription(), "");
    dialog.accept();
    EXPECT_EQ(dialog.GetText(), "con brio");
}

}  // namespace
