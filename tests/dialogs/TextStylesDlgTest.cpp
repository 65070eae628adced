// The Text Styles dialog, its library dialog and the command that turns the dialog's result into one undo step:
// restricted mode, removing and making styles, the library's questions and its file, and what the score's texts
// and styles look like after OK and after undo.

#include <cstdlib>
#include <deque>
#include <functional>
#include <filesystem>
#include <optional>

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "dialogs/textstyles/TextStylesCommand.h"
#include "dialogs/textstyles/TextStylesDlg.h"
#include "notation/TextChunk.h"
#include "platform/ScriptedUi.h"
#include "platform/Strings.h"
#include "render/QPainterDevice.h"
#include "score/Measure.h"
#include "score/System.h"
#include "tests/dialogs/ControlTestSupport.h"
#include "tests/dialogs/FileHelpers.h"
#include "tests/score/ScoreFixture.h"
#include "undo/OperationStack.h"

namespace {

namespace fs = std::filesystem;
using dialogtest::RequiredControl;

// Starts from a copy of the first built-in style, so whatever is not set here has a built-in
// style's value. Tests tell styles apart by name or by colour.
tagETextStyle OwnStyle(const char* name, std::uint32_t colour = 0x0000C000)
{
    tagETextStyle style = CETextStyleMgr().GetAt(0);
    style.SetName(name);
    style.font.height = -20;
    style.colour = colour;
    return style;
}

// A set of the five built-in styles and two of the score's own: "Chorus" (5) and "Verse" (6).
CETextStyleMgr SevenStyles()
{
    // A new manager already holds the built-in styles, and Add appends, so the order of the two
    // calls decides the indices 5 and 6 that the tests rely on.
    CETextStyleMgr styles;
    styles.Add(OwnStyle("Chorus"));
    styles.Add(OwnStyle("Verse", 0x000000C0));
    return styles;
}

// The dialog with its font chooser, name dialog and library dialog answered from scripts.
class ScriptedStylesDlg : public CTextStylesDlg {
public:
    using CTextStylesDlg::CTextStylesDlg;

    // Each call of the chooser uses up one entry. An empty queue also means cancelled, so a test
    // need only queue the answers it cares about.
    std::deque<std::optional<std::pair<TLogFont, std::uint32_t>>> fonts;  // nothing: cancelled
    std::deque<std::optional<QString>> names;                              // nothing: cancelled
    int namesAsked = 0;
    // Acts on the library dialog and answers its exec code.
    std::function<int(CTextStylesLibDialog&)> library;

protected:
    // A queued "nothing" is removed as it is used, so the next call gets the entry after it. On a
    // cancel, font and colour stay as the caller passed them.
    bool ChooseFont(TLogFont& font, std::uint32_t& colour) override
    {
        if (fonts.empty() || !fonts.front()) {
            if (!fonts.empty())
                fonts.pop_front();
            return false;
        }
        font = fonts.front()->first;
        colour = fonts.front()->second;
        fonts.pop_front();
        return true;
    }
    // New styles are asked for a name again after a refused one. An empty queue therefore has to
    // answer "cancelled", which ends the asking; repeating the last name would keep it going.
    std::optional<QString> AskNewName() override
    {
        ++namesAsked;
        if (names.empty())
            return std::nullopt;
        std::optional<QString> name = names.front();
        names.pop_front();
        return name;
    }
    // Without a script the dialog is left untouched and counts as cancelled.
    int RunLibraryDialog(CTextStylesLibDialog& dialog) override
    {
        return library ? library(dialog) : QDialog::Rejected;
    }
};

// Keeps a test away from the user's own files and from real message boxes, and gives the checks
// the list of messages that were shown.
class TextStylesDlgTest : public ::testing::Test {
protected:
    int Messages(unsigned id) const
    {
        // Texts with a name filled in are matched by their parts before and after the "%s".
        const std::string text = platform::LoadString(id);
        // Without a "%s" the head is the whole text and the tail is empty, so a message counts
        // when it begins with that text.
        const std::size_t field = text.find("%s");
        const std::string head = text.substr(0, field);
        const std::string tail = field == std::string::npos ? std::string() : text.substr(field + 2);
        int count = 0;
        for (const auto& request : ui.Requests()) {
            const std::string& shown = request.message.text;
            // The length is tested first: it keeps the subtraction for the tail from going below
            // zero, and it keeps head and tail from matching the same characters in a short
            // message.
            count += request.kind == platform::ScriptedUi::RequestKind::Message && shown.size() >= head.size() + tail.size() &&
                     shown.compare(0, head.size(), head) == 0 &&
                     shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0;
        }
        return count;
    }
    static bool Enabled(const QWidget& dialog, int id) { return RequiredControl<QWidget>(dialog, id).isEnabled(); }

    // The order of these members matters. `uiOverride` refers to `ui`, so it is made after it and
    // destroyed before it, and the user data folder outlasts both.
    dialogstest::ScopedUserDataFolder userData;
    platform::ScriptedUi ui;
    platform::UiOverride uiOverride{ui};
};

TEST_F(TextStylesDlgTest, RestrictedModeLeavesFontLibraryOkAndCancelAndGivesTheInitialStyleBack)
{
    CETextStyleMgr styles = SevenStyles();
    ScriptedStylesDlg dialog(styles, "sample");
    // The index and the restriction are set before OnInitDialog, which then sets up the list and
    // the buttons to suit them.
    dialog.SetCurrentIndex(5);
    dialog.SetRestricted(true);
    dialog.OnInitDialog();
    EXPECT_FALSE(Enabled(dialog, CTextStylesDlg::kList));
    EXPECT_FALSE(Enabled(dialog, CTextStylesDlg::kNewStyle));
    EXPECT_FALSE(Enabled(dialog, CTextStylesDlg::kRemove));
    for (int id : {CTextStylesDlg::kFont, CTextStylesDlg::kAddToLibrary, CTextStylesDlg::kImport})
        EXPECT_TRUE(Enabled(dialog, id)) << id;

    // Remove and New do nothing even when called; Font acts.
    dialog.OnRemove();
    // The direct calls get past the disabled buttons, so the handlers must check the restriction
    // themselves. Not even the notice that goes with removing a style (34001) may appear.
    dialog.OnNewStyle();
    EXPECT_EQ(dialog.GetWorkingCount(), 7);
    EXPECT_EQ(Messages(34001), 0);
    TLogFont font = styles.GetAt(5).font;
    font.height = -30;
    dialog.fonts.push_back(std::pair{font, 0x00FF0000u});
    dialog.OnFont();
    dialog.accept();
    EXPECT_EQ(dialog.GetChosenIndex(), 5);
    // Accept writes the changed font and colour into the caller's set under the same index, and
    // the set has neither gained nor lost a style.
    EXPECT_EQ(styles.GetSize(), 7);
    EXPECT_EQ(styles.GetAt(5).font.height, -30);
    EXPECT_EQ(styles.GetAt(5).colour, 0x00FF0000u);
}

TEST_F(TextStylesDlgTest, RemoveAndExportActFromTheFirstOwnStyleOnAndBuiltInStylesStay)
{
    CETextStyleMgr styles = SevenStyles();
    ScriptedStylesDlg dialog(styles, "sample");
    dialog.OnInitDialog();
    auto& list = RequiredControl<QListWidget>(dialog, CTextStylesDlg::kList);
    for (int row = 0; row < list.count(); ++row) {
        list.setCurrentRow(row);
        // The dialog is asked for the index of the selected style, as it is the index, from 5 on,
        // that makes a style the score's own.
        const bool own = dialog.GetCurrentIndex() >= 5;
        EXPECT_EQ(Enabled(dialog, CTextStylesDlg::kRemove), own) << row;
        EXPECT_EQ(Enabled(dialog, CTextStylesDlg::kAddToLibrary), own) << row;
    }
    // Called on a built-in style anyway, Remove says 34000 and keeps it.
    list.setCurrentRow(1);
    // The button is disabled on this row, so the handler is called directly. It must stop after
    // the one warning, without the notice 34001 that a real removal gives.
    dialog.OnRemove();
    EXPECT_EQ(Messages(34000), 1);
    EXPECT_EQ(dialog.GetWorkingCount(), 7);
    EXPECT_EQ(dialog.GetRemoved().size(), 0u);
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text, "You cannot delete standard 'Lyric' style!");
    EXPECT_EQ(ui.Requests()[0].message.icon, platform::Icon::Warning);
}

TEST_F(TextStylesDlgTest, RemovingMovesTheSelectionAndKeepsTheSlotsOfTheSet)
{
    CETextStyleMgr styles = SevenStyles();
    ScriptedStylesDlg dialog(styles, "sample");
    dialog.SetCurrentIndex(6);
    dialog.OnInitDialog();
    // The last item goes: the selection moves to the one before it.
    dialog.OnRemove();
    // A removal only informs the user and expects no choice, so no answer has to be queued for it.
    EXPECT_EQ(Messages(34001), 1);
    EXPECT_EQ(ui.Requests().back().message.text,
              "All texts associated with 'Verse' style will be associated with default style.\n");
    EXPECT_EQ(dialog.GetWorkingCount(), 6);
    EXPECT_EQ(dialog.GetCurrentIndex(), 5);
    EXPECT_EQ(dialog.GetWorkingStyle(5).GetName(), "Chorus");
    // With both own styles gone, the selection lands on the last built-in one, index 4, which
    // cannot be removed.
    dialog.OnRemove();
    EXPECT_EQ(dialog.GetCurrentIndex(), 4);
    // Removed styles are listed by their index in the caller's set, in the order they were
    // removed, so the command can find the texts that use them.
    EXPECT_EQ(dialog.GetRemoved(), (std::vector<int>{6, 5}));
    dialog.accept();
    // The dialog is down to 5 styles, but the set keeps all 7. Closing the gaps would shift later
    // styles, and texts refer to a style by its index.
    EXPECT_EQ(styles.GetSize(), 7) << "removed styles keep their slots";
    EXPECT_EQ(styles.GetAt(5).GetName(), "Chorus");
    EXPECT_EQ(dialog.GetChosenIndex(), 4);
}

TEST_F(TextStylesDlgTest, ANewStyleNeedsANameNoStyleHasIgnoringCase)
{
    CETextStyleMgr styles = SevenStyles();
    ScriptedStylesDlg dialog(styles, "sample");
    dialog.SetCurrentIndex(5);
    dialog.OnInitDialog();
    TLogFont font = styles.GetAt(5).font;
    font.italic = 1;
    // "chorus" and "" are refused and the name dialog comes back; a long name is cut to 63 characters.
    const QString longName = QString(70, QChar('x'));
    // One font is queued against three names: a refused name brings back the name dialog alone. If
    // the font were asked for again, the empty queue would cancel the whole thing.
    dialog.fonts = {std::pair{font, 0x00123456u}};
    dialog.names = {QStringLiteral("chorus"), QString(), longName};
    dialog.OnNewStyle();
    EXPECT_EQ(dialog.namesAsked, 3);
    ASSERT_EQ(dialog.GetWorkingCount(), 8);
    EXPECT_EQ(dialog.GetCurrentIndex(), 7) << "the new style is selected";
    // The name of 70 characters is shortened without a message, and the style is made from it.
    EXPECT_EQ(dialog.GetWorkingStyle(7).GetName(), std::string(63, 'x'));
    EXPECT_EQ(dialog.GetWorkingStyle(7).font.italic, 1);
    EXPECT_EQ(dialog.GetWorkingStyle(7).colour, 0x00123456u);

    // A cancelled font dialog or name dialog makes nothing.
    dialog.fonts = {std::nullopt};
    // First the font is cancelled, then the font is given and the name is cancelled. Neither way
    // may leave a half-made style in the list.
    dialog.OnNewStyle();
    dialog.fonts = {std::pair{font, 0u}};
    dialog.names = {std::nullopt};
    dialog.OnNewStyle();
    EXPECT_EQ(dialog.GetWorkingCount(), 8);

    // A second new style, after removing "Verse": its index counts the one new style appended before it.
    dialog.fonts = {std::pair{font, 0u}};
    dialog.names = {QStringLiteral("Bridge")};
    dialog.OnNewStyle();
    ASSERT_EQ(dialog.GetWorkingCount(), 9);
    auto& list = RequiredControl<QListWidget>(dialog, CTextStylesDlg::kList);
    list.setCurrentRow(6);
    EXPECT_EQ(dialog.GetWorkingStyle(dialog.GetCurrentIndex()).GetName(), "Verse");
    dialog.OnRemove();
    // The new style stands last in the list, and its index in the dialog has moved down with the
    // removal, so it is looked up through the current index.
    list.setCurrentRow(list.count() - 1);
    EXPECT_EQ(dialog.GetWorkingStyle(dialog.GetCurrentIndex()).GetName(), "Bridge");
    dialog.accept();
    // Eight styles are left in the dialog, yet "Bridge" gets index 8 in the set: "Verse" still
    // holds slot 6 and the style with the long name takes 7.
    EXPECT_EQ(dialog.GetChosenIndex(), 8);
    ASSERT_EQ(styles.GetSize(), 9);
    EXPECT_EQ(styles.GetAt(6).GetName(), "Verse") << "a removed style keeps its slot";
    EXPECT_EQ(styles.GetAt(7).GetName(), std::string(63, 'x'));
    EXPECT_EQ(styles.GetAt(8).GetName(), "Bridge");
}

TEST_F(TextStylesDlgTest, ThePreviewShowsTheSampleInTheStyleColourOnWhite)
{
    CETextStyleMgr styles = SevenStyles();
    // One round draws a given sample text, the other has no sample; a new dialog is made for each.
    for (auto [index, sample] : {std::pair{5, QStringLiteral("Let's make music!")}, std::pair{6, QString()}}) {
        ScriptedStylesDlg dialog(styles, sample);
        dialog.SetCurrentIndex(index);
        dialog.OnInitDialog();
        const QImage picture = dialog.GetPreview().toImage();
        ASSERT_EQ(picture.width(), CTextStylesDlg::kPreviewWidth);
        const QColor ink = ToQColor(styles.GetAt(index).colour);
        // Pixels of the ink's colour, give or take the edge smoothing.
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // Adds up the differences of the three channels. Both inks have one channel at 192
                // and two at 0, so white is 63 + 255 + 255 = 573 away and the background can't be
                // counted as ink.
                inked += std::abs(pixel.red() - ink.red()) + std::abs(pixel.green() - ink.green()) +
                                 std::abs(pixel.blue() - ink.blue()) < 60
                             ? 1
                             : 0;
            }
        EXPECT_GT(inked, 20) << index << " (an empty sample shows the style's name)";
        // The text does not reach the bottom right corner, so the pixel there shows the
        // background.
        EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), QColor(Qt::white));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The library

class TextStylesLibraryTest : public TextStylesDlgTest {
protected:
    static fs::path LibraryPath() { return CETextStyleLib::GetLibraryWritePath(); }
    // Makes a new library object on each call, so the names come from the file and not from
    // anything a dialog still holds in memory.
    static std::vector<std::string> LibraryNames()
    {
        CETextStyleLib library;
        std::vector<std::string> names;
        for (int i = 0; i < library.GetSize(); ++i)
            names.push_back(library.GetAt(i).GetName());
        return names;
    }
    // Empties the library first, so the file ends up with just the given styles in the given
    // order. There is no save call: the file is up to date once the local object is gone.
    static void WriteLibrary(const std::vector<tagETextStyle>& styles)
    {
        CETextStyleLib library;
        library.RemoveAll();
        for (const tagETextStyle& style : styles)
            library.Add(style);
    }
};

TEST_F(TextStylesLibraryTest, ExportingAnExistingNameAsksAndYesReplaces)
{
    CETextStyleMgr styles = SevenStyles();
    ScriptedStylesDlg dialog(styles, "sample");
    dialog.SetCurrentIndex(5);
    dialog.OnInitDialog();
    // The library does not have the name yet, so no question is asked and the style goes straight
    // in.
    dialog.OnAddToLibrary();
    EXPECT_EQ(Messages(63063), 1) << "added";
    EXPECT_EQ(LibraryNames(), std::vector<std::string>{"Chorus"});
    // Remembered so that a rewrite of the file can be noticed even if its content came out the
    // same.
    const auto written = fs::last_write_time(LibraryPath());

    // The same name again: No ends without a word and leaves the file alone.
    ui.QueueAnswer(platform::Answer::No);
    dialog.OnAddToLibrary();
    const platform::MessageRequest asked = ui.Requests().back().message;
    EXPECT_EQ(asked.text, "Text style named Chorus already exists in library. Do you want to overwrite the old style "
                          "with the new one?");
    EXPECT_EQ(asked.caption, "Text style exists");
    EXPECT_EQ(asked.buttons, platform::Buttons::YesNo);
    EXPECT_EQ(Messages(63063), 1);
    EXPECT_EQ(fs::last_write_time(LibraryPath()), written) << "an unchanged library is not written";

    // Yes replaces the library's style with the changed one, and 63063 follows.
    TLogFont font = styles.GetAt(5).font;
    font.height = -44;
    dialog.fonts.push_back(std::pair{font, 0x00ABCDEFu});
    dialog.OnFont();
    ui.QueueAnswer(platform::Answer::Yes);
    // The dialog has not been accepted at this point, so the export must take the style as it has
    // just been edited there.
    dialog.OnAddToLibrary();
    EXPECT_EQ(Messages(63063), 2);
    CETextStyleLib library;
    // The style is replaced in its place: one entry with the new height and colour, not a second
    // "Chorus" behind the old one.
    ASSERT_EQ(library.GetSize(), 1);
    EXPECT_EQ(library.GetAt(0).font.height, -44);
    EXPECT_EQ(library.GetAt(0).colour, 0x00ABCDEFu);
}

TEST_F(TextStylesLibraryTest, ImportSkipsStylesTheSetHoldsAndKeepsTheSelection)
{
    tagETextStyle refrain = OwnStyle("Refrain", 0x00112233);
    WriteLibrary({OwnStyle("Chorus"), refrain});
    CETextStyleMgr styles = SevenStyles();
    ScriptedStylesDlg dialog(styles, "sample");
    dialog.SetCurrentIndex(2);
    dialog.OnInitDialog();
    // The script stands in for the dialog's exec, so besides choosing the styles it must call
    // accept() and return the matching code itself.
    dialog.library = [](CTextStylesLibDialog& library) {
        library.SelectLibraryIndices({0, 1});
        library.accept();
        return int(QDialog::Accepted);
    };
    dialog.OnImport();
    ASSERT_EQ(dialog.GetWorkingCount(), 8) << "Chorus is there already";
    // Of the two chosen styles only "Refrain" is new, and it is appended at 7 behind the seven
    // already there.
    EXPECT_TRUE(dialog.GetWorkingStyle(7).IsEqualStyle(refrain));
    // Importing leaves the selection where it was, unlike making a new style, which selects it.
    EXPECT_EQ(dialog.GetCurrentIndex(), 2);
    // A cancelled library dialog imports nothing.
    dialog.library = [](CTextStylesLibDialog& library) {
        library.SelectLibraryIndices({1});
        library.reject();
        return int(QDialog::Rejected);
    };
    dialog.OnImport();
    EXPECT_EQ(dialog.GetWorkingCount(), 8);
}

TEST_F(TextStylesLibraryTest, TheLibraryDialogTellsStylesByTheirIndexAndCancelPutsRemovedOnesBackAtTheEnd)
{
    // Two styles of one name in different case, and two of the same name: each item is its own style.
    tagETextStyle upper = OwnStyle("Coda", 1), lower = OwnStyle("coda", 2), twinA = OwnStyle("Twin", 3),
                  twinB = OwnStyle("Twin", 4);
    // A new manager comes with the built-in styles. They are taken out so that the indices in the
    // dialog start with the styles added here.
    CETextStyleMgr library;
    library.RemoveAll();
    // The order gives the colours 1, 3, 2, 4 at the indices 0 to 3, so the choice of 2 and 3 below
    // has to return the colours 2 and 4.
    for (const tagETextStyle& style : {upper, twinA, lower, twinB})
        library.Add(style);
    {
        CTextStylesLibDialog dialog(library);
        dialog.SelectLibraryIndices({2, 3});
        dialog.accept();
        ASSERT_EQ(dialog.GetChosen().size(), 2u);
        EXPECT_EQ(dialog.GetChosen()[0].colour, 2u);
        EXPECT_EQ(dialog.GetChosen()[1].colour, 4u);
    }
    {
        CTextStylesLibDialog dialog(library);
        dialog.SelectLibraryIndices({0, 3});
        // The styles leave the library at once, not on OK. With 0 and 3 removed the colours 3 and
        // 2 remain, which is why a cancel has something to put back.
        dialog.OnRemove();
        ASSERT_EQ(library.GetSize(), 2);
        EXPECT_EQ(library.GetAt(0).colour, 3u);
        EXPECT_EQ(library.GetAt(1).colour, 2u);
        EXPECT_EQ(RequiredControl<QListWidget>(dialog, CTextStylesLibDialog::kList).count(), 2);
        dialog.reject();
        // Cancel restores the styles but not their places: the order is now 3, 2, 1, 4 where it
        // was 1, 3, 2, 4.
        ASSERT_EQ(library.GetSize(), 4);
        EXPECT_EQ(library.GetAt(2).colour, 1u) << "back at the end, in their order";
        EXPECT_EQ(library.GetAt(3).colour, 4u);
    }
}

TEST_F(TextStylesLibraryTest, CancelOfTheLibraryDialogWritesTheRemovedStylesBackAtTheEndOfTheFile)
{
    WriteLibrary({OwnStyle("A"), OwnStyle("B"), OwnStyle("C")});
    CETextStyleMgr styles = SevenStyles();
    ScriptedStylesDlg dialog(styles, "sample");
    dialog.OnInitDialog();
    // Removes "A" and cancels. The library dialog changes the library it was given, and the names
    // below are read from the file, so the restored order has to have been written as well.
    dialog.library = [](CTextStylesLibDialog& library) {
        library.SelectLibraryIndices({0});
        library.OnRemove();
        library.reject();
        return int(QDialog::Rejected);
    };
    dialog.OnImport();
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"B", "C", "A"}));
    // Removed and confirmed with OK, a style leaves the file.
    dialog.library = [](CTextStylesLibDialog& library) {
        // After the cancelled round the file holds B, C, A, so index 1 is now "C".
        library.SelectLibraryIndices({1});
        library.OnRemove();
        library.accept();
        return int(QDialog::Accepted);
    };
    dialog.OnImport();
    EXPECT_EQ(LibraryNames(), (std::vector<std::string>{"B", "A"}));
}

// ---------------------------------------------------------------------------------------------------------------
// The command

class TextStylesCommandTest : public TextStylesDlgTest {
protected:
    // Puts four texts into one measure, at the positions 2000 to 5000, with the styles 5, 6, 1 and
    // 5: three uses of the score's own styles and one of a built-in style. The styles are put in
    // first, so each index a text names exists.
    TextStylesCommandTest()
    {
        doc.Score().GetTextStyles() = SevenStyles();
        int position = 1000;
        for (int style : {5, 6, 1, 5}) {
            // fetch_add returns the counter's old value, so adding 1 gives the id that the counter
            // now stands at, and each text gets its own.
            auto* text = new CTextChunk(doc.Score().GetIdCounter().fetch_add(1) + 1);
            text->SetPosition(position += 1000);
            text->SetLines(CTextLines("words", style));
            doc.Grid().GetSystem(1)->GetMeasure(0)->AddChunk(text);
            texts.push_back(text);
        }
    }
    // Reads the texts through the pointers kept since the constructor, so undo and redo are
    // expected to work on these same objects.
    std::vector<int> Styles() const
    {
        std::vector<int> out;
        for (const CTextChunk* text : texts)
            out.push_back(text->Lines().style);
        return out;
    }

    scoretest::ScoreDocument doc{1, 3};
    // Bare pointers for looking at the texts; the fixture does not delete them.
    std::vector<CTextChunk*> texts;
};

// The command with its dialog driven by a function instead of the user.
class ScriptedCommand : public CTextStylesCommand {
public:
    using CTextStylesCommand::CTextStylesCommand;
    std::function<int(CTextStylesDlg&)> script;

protected:
    // Initialises the dialog before the script runs, so the list and the buttons are ready for it.
    // What the script returns is taken as the dialog's exec code, so it must agree with the
    // accept() or reject() it called.
    int RunDialog(CTextStylesDlg& dialog) override
    {
        dialog.OnInitDialog();
        return script(dialog);
    }
};

TEST_F(TextStylesCommandTest, RemovedStylesGiveTheirTextsTheDefaultStyleInOneStepThatUndoTakesBack)
{
    // A copy, so that the whole set can be compared after undo, not just its size.
    const CETextStyleMgr before = doc.Score().GetTextStyles();
    ScriptedCommand command(doc.Score(), doc.Transaction());
    command.script = [](CTextStylesDlg& dialog) {
        auto& list = RequiredControl<QListWidget>(dialog, CTextStylesDlg::kList);
        list.setCurrentRow(5);
        RequiredControl<QPushButton>(dialog, CTextStylesDlg::kRemove).click();
        list.setCurrentRow(5);  // "Verse", now in the fifth row
        // The first removal went through the button and the second calls the handler; both must
        // have the same effect.
        dialog.OnRemove();
        dialog.accept();
        return int(QDialog::Accepted);
    };
    // The selection has moved up to the last built-in style, so 4 is the chosen one. No text is
    // selected, so the choice is returned without being given to any.
    EXPECT_EQ(command.Run(0, false), 4);
    EXPECT_EQ(Messages(34001), 2);
    // The three texts with style 5 or 6 fall back to style 0, and the one with the built-in style
    // 1 keeps it.
    EXPECT_EQ(Styles(), (std::vector<int>{0, 0, 1, 0}));
    EXPECT_EQ(doc.Score().GetTextStyles().GetSize(), 7) << "the set keeps its slots";
    // The removed styles and the three changed texts share one step, so a single Undo brings all
    // of it back.
    ASSERT_EQ(doc.Stack().GetUndoCount(), 1u);
    EXPECT_EQ(doc.Stack().FillListBox(57643).front(), "Change text styles");

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Styles(), (std::vector<int>{5, 6, 1, 5}));
    EXPECT_TRUE(doc.Score().GetTextStyles() == before);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(Styles(), (std::vector<int>{0, 0, 1, 0}));
}

TEST_F(TextStylesCommandTest, SelectedTextsTakeTheChosenStyleAndCancelChangesNothing)
{
    // These two texts have the styles 1 and 5; the first two stay unselected and must keep theirs.
    texts[2]->Select();
    texts[3]->Select();
    ScriptedCommand command(doc.Score(), doc.Transaction());
    command.script = [](CTextStylesDlg& dialog) {
        RequiredControl<QListWidget>(dialog, CTextStylesDlg::kList).setCurrentRow(6);
        dialog.reject();
        return int(QDialog::Rejected);
    };
    // A cancelled dialog gives -1, which can't be taken for a style index, and leaves no empty
    // step on the undo stack.
    EXPECT_EQ(command.Run(0, false), -1);
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
    EXPECT_EQ(Styles(), (std::vector<int>{5, 6, 1, 5}));

    command.script = [](CTextStylesDlg& dialog) {
        RequiredControl<QListWidget>(dialog, CTextStylesDlg::kList).setCurrentRow(6);
        dialog.accept();
        return int(QDialog::Accepted);
    };
    // The same command object runs again after the cancel, and nothing of the first run may carry
    // over.
    EXPECT_EQ(command.Run(0, false), 6);
    // Only the selected texts change, from 1 and 5 to 6. The first text keeps style 5, so the
    // choice applies to the selection and not to each text in the score.
    EXPECT_EQ(Styles(), (std::vector<int>{5, 6, 6, 6}));
    // Two texts changed, but as one step; the single Undo below gives each its own former style
    // back.
    EXPECT_EQ(doc.Stack().GetUndoCount(), 1u);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Styles(), (std::vector<int>{5, 6, 1, 5}));
}

}  // namespace
