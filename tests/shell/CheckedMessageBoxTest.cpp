/*
 * Checks the message box with a check box on three levels. Some tests arm a box with a request and
 * call InitDialog, which fills and lays it out without showing it, then read or click its
 * controls. Others run it modally through its Show functions, with a callback queued beforehand to
 * act on the visible box, since such a call returns after the box has closed. The last tests call
 * the program-wide functions, which go through whichever platform UI is installed: a scripted one
 * that records requests, or the Qt one that shows a real box.
 */
#include "platform/CheckedMessageBox.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/QtUi.h"
#include "platform/ScriptedUi.h"
#include "tests/shell/DialogDriver.h"

namespace {

using platform::CheckedRequest;
using platform::Icon;

// These are text numbers, which the box resolves itself: the tests below see 57344 come back as
// the caption "Parlivento" and 30 as the check box text.
constexpr unsigned kAppTitle = 57344;
constexpr unsigned kDoNotDisplay = 30;
constexpr unsigned kFileVersion = 35;  // "Incorrect file version"

// Buttons are counted from 1, as in the box's own default button argument; a number outside 1 to 3
// would read past the table.
QPushButton* ButtonOf(const CCheckedMessageBox& box, int button)
{
    static constexpr int ids[] = {CCheckedMessageBox::kButton1, CCheckedMessageBox::kButton2,
                                  CCheckedMessageBox::kButton3};
    return platform::FindControl<QPushButton>(&box, ids[button - 1]);
}

// The texts of the buttons that the laid-out box shows, in order.
std::vector<std::string> ShownButtons(const CCheckedMessageBox& box)
{
    std::vector<std::string> texts;
    // isHidden tells whether a button was hidden explicitly. isVisible would be false for all
    // three here, because the box itself has not been shown.
    for (int b = 1; b <= 3; ++b)
        if (!ButtonOf(box, b)->isHidden())
            texts.push_back(ButtonOf(box, b)->text().toStdString());
    return texts;
}

// The codes that clicking each shown button answers.
std::vector<int> ButtonCodes(CCheckedMessageBox& box, const CheckedRequest& request)
{
    std::vector<int> codes;
    for (int b = 1; b <= 3; ++b) {
        // A click finishes the dialog and leaves its code in result(), so the box is armed and
        // laid out afresh before each button is tried.
        box.Arm(request);
        box.InitDialog();
        if (ButtonOf(box, b)->isHidden())
            continue;
        ButtonOf(box, b)->click();
        codes.push_back(box.result());
    }
    return codes;
}

TEST(CheckedMessageBox, TheSixButtonSetsShowTheirTextsAndAnswerTheirCodes)
{
    struct Case {
        unsigned set;
        std::vector<std::string> texts;
        std::vector<int> codes;
    };
    // A code belongs to the button's meaning, not its place: Cancel answers 2 as second button of
    // set 1 and as third of set 3, and Retry answers 4 in sets 2 and 5.
    const Case cases[] = {
        {0, {"OK"}, {1}},
        {1, {"OK", "Cancel"}, {1, 2}},
        {2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}},
        {3, {"Yes", "No", "Cancel"}, {6, 7, 2}},
        {4, {"Yes", "No"}, {6, 7}},
        {5, {"Retry", "Cancel"}, {4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        CCheckedMessageBox box;
        // The icon bits 0x30 are added so that the set has to be picked out of the low bits of the
        // type.
        const CheckedRequest request = CheckedRequestIds(kAppTitle, kFileVersion, kDoNotDisplay, c.set | 0x30, false);
        box.Arm(request);
        box.InitDialog();
        EXPECT_EQ(ShownButtons(box), c.texts);
        EXPECT_EQ(ButtonCodes(box, request), c.codes);
        EXPECT_EQ(box.windowTitle(), "Parlivento");
    }
}

TEST(CheckedMessageBox, CustomButtonsKeepTheCodesOfTheirSet)
{
    CCheckedMessageBox box;
    const CheckedRequest byIds = CheckedRequestButtonIds(kAppTitle, kFileVersion, kDoNotDisplay, {24601, 24602, 0},
                                                         0x20, false, -1);
    // Two button texts and a 0 for the third select set 4, which joins the icon bits: 0x20 | 4 =
    // 0x24. That is why the codes below are 6 and 7.
    EXPECT_EQ(byIds.type, 0x24u);
    box.Arm(byIds);
    box.InitDialog();
    EXPECT_EQ(ShownButtons(box), (std::vector<std::string>{"Yes", "No"}));
    EXPECT_EQ(ButtonCodes(box, byIds), (std::vector<int>{6, 7}));
    EXPECT_EQ(CCheckedMessageBox::IconOf(byIds.type), Icon::Question);

    // The number of texts given picks the set whose codes are answered: one text answers as set 0,
    // two as set 4, three as set 3.
    const struct {
        std::array<std::string, 3> texts;
        std::vector<std::string> shown;
        std::vector<int> codes;
    } byTexts[] = {
        {{"Keep", "", ""}, {"Keep"}, {1}},
        {{"Save", "Discard", ""}, {"Save", "Discard"}, {6, 7}},
        {{"Save", "Discard", "Back"}, {"Save", "Discard", "Back"}, {6, 7, 2}},
    };
    // The same box is armed again with one, two and then three buttons, so laying it out must also
    // bring back buttons that an earlier request hid.
    for (const auto& c : byTexts) {
        const CheckedRequest request = CheckedRequestButtonTexts(kAppTitle, kFileVersion, kDoNotDisplay, c.texts, true);
        box.Arm(request);
        box.InitDialog();
        EXPECT_EQ(ShownButtons(box), c.shown);
        EXPECT_EQ(ButtonCodes(box, request), c.codes);
    }
}

TEST(CheckedMessageBox, TheIconBitsChooseTheIcon)
{
    // The icon bits are compared as one value, not tested singly: 0x50 contains both 0x10 and
    // 0x40, yet gives the warning icon, as does any other value in this table that is not exactly
    // error, question or information.
    const std::pair<unsigned, Icon> cases[] = {
        {0x10, Icon::Error},   {0x20, Icon::Question}, {0x40, Icon::Information}, {0x30, Icon::Warning},
        {0x00, Icon::Warning}, {0x50, Icon::Warning},  {0xF4, Icon::Warning},
    };
    for (const auto& [type, icon] : cases)
        EXPECT_EQ(CCheckedMessageBox::IconOf(type), icon) << std::hex << type;

    CCheckedMessageBox box;
    box.Arm(CheckedRequestTexts("Title", "Question?", "", 0x24, false));
    box.InitDialog();
    // The expected picture is drawn at the style's own message box icon size, and both are
    // compared as images, which compares their pixels.
    const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    const QPixmap shown = platform::FindControl<QLabel>(&box, CCheckedMessageBox::kIcon)->pixmap();
    EXPECT_EQ(shown.toImage(), box.style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, &box)
                                   .pixmap(size, size)
                                   .toImage());
}

TEST(CheckedMessageBox, EveryLineBreakCountsALine)
{
    // A carriage return and a line feed count separately, so "a\r\nb" has two breaks and three
    // lines. An empty text still takes one line.
    const std::pair<std::string, int> cases[] = {{"", 1}, {"one", 1}, {"a\nb", 2}, {"a\rb", 2}, {"a\r\nb", 3}};
    for (const auto& [text, lines] : cases)
        EXPECT_EQ(CCheckedMessageBox::CountLines(text), lines) << text;

    CCheckedMessageBox box;
    box.Arm(CheckedRequestTexts("Title", "a\r\nb", "Do not ask", 1, false));
    box.InitDialog();
    const auto* text = platform::FindControl<QLabel>(&box, CCheckedMessageBox::kText);
    EXPECT_EQ(text->height(), 3 * QFontMetrics(box.font()).height());
    // The carriage return becomes a line feed of its own, so the label draws the same three lines
    // that its height was reckoned for.
    EXPECT_EQ(text->text(), "a\n\nb");
}

TEST(CheckedMessageBox, ButtonsGrowWithTheLineBreaksOfTheirTexts)
{
    // Each line break adds three quarters of the plain height: from 20, one break gives 20 + 15 =
    // 35 and two give 20 + 30 = 50. A break in the third text counts as much as one in the first.
    EXPECT_EQ(CCheckedMessageBox::GrownButtonHeight(20, {"Save", "No", ""}), 20);
    EXPECT_EQ(CCheckedMessageBox::GrownButtonHeight(20, {"Save\nnow", "No", ""}), 35);
    EXPECT_EQ(CCheckedMessageBox::GrownButtonHeight(20, {"Save", "No", "a\nb\nc"}), 50);

    CCheckedMessageBox plain;
    plain.Arm(CheckedRequestButtonTexts(kAppTitle, kFileVersion, kDoNotDisplay, {"Save", "Later", ""}, false));
    plain.InitDialog();
    CCheckedMessageBox grown;
    grown.Arm(CheckedRequestButtonTexts(kAppTitle, kFileVersion, kDoNotDisplay, {"Save\nnow", "Later", ""}, false));
    grown.InitDialog();
    const int height = ButtonOf(plain, 1)->height();
    // Both buttons grow although "Later" has no break, so the row stays even. The + 2 rounds the
    // three quarters to the nearest pixel: a height of 22 grows by 68 / 4 = 17.
    for (int b = 1; b <= 2; ++b)
        EXPECT_EQ(ButtonOf(grown, b)->height(), height + (height * 3 + 2) / 4);
    // The box grows by exactly what its buttons gained, which leaves the rest of the layout its
    // room.
    EXPECT_EQ(grown.height() - plain.height(), ButtonOf(grown, 1)->height() - height);
}

TEST(CheckedMessageBox, ABoxWithoutCheckBoxHidesItAndIsLower)
{
    CCheckedMessageBox with;
    with.Arm(CheckedRequestTexts("Title", "Text", "Do not ask", 4, false));
    with.InitDialog();
    // The request keeps its check box text and differs from the first in the flag alone, so the
    // difference in height comes from the check box row.
    platform::CheckedRequest request = CheckedRequestTexts("Title", "Text", "Do not ask", 4, false);
    request.withCheckBox = false;
    CCheckedMessageBox without;
    without.Arm(request);
    without.InitDialog();
    EXPECT_FALSE(platform::FindControl(&with, CCheckedMessageBox::kCheckBox)->isHidden());
    EXPECT_TRUE(platform::FindControl(&without, CCheckedMessageBox::kCheckBox)->isHidden());
    EXPECT_LT(without.height(), with.height());
}

TEST(CheckedMessageBox, AnUnarmedBoxAnswersMinusOneAndShowsNothing)
{
    CCheckedMessageBox box;
    // The counter has to watch the box before DoModal runs, or a brief showing would be missed.
    testsupport::ShowCounter shows(&box);
    EXPECT_FALSE(box.IsArmed());
    EXPECT_EQ(box.DoModal(), -1);
    EXPECT_EQ(shows.Count(), 0);
}

TEST(CheckedMessageBox, TheDefaultButtonTwoOrThreeTakesTheFocus)
{
    // A default button that is hidden, or -1 for none, falls back to button 1.
    const struct {
        std::array<unsigned, 3> buttons;
        int defaultButton;
        int expected;  // the button that is default when the box shows
    } cases[] = {
        {{24601, 24602, 24603}, 2, 2},
        {{24601, 24602, 24603}, 3, 3},
        {{24601, 24602, 0}, 3, 1},  // button 3 is hidden
        {{24601, 24602, 0}, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultButton);
        CCheckedMessageBox box;
        // Collects the default buttons as decimal digits, so that two at once show up: buttons 2
        // and 3 would give 23, and none gives 0.
        int defaults = 0;
        QWidget* focused = nullptr;
        // Queued before the box is shown, because ShowButtonIds does not return until the click on
        // button 1 ends it with code 6.
        testsupport::WhenReady([&] { return box.isVisible(); },
                               [&] {
                                   for (int b = 1; b <= 3; ++b)
                                       if (ButtonOf(box, b)->isDefault())
                                           defaults = defaults * 10 + b;
                                   // Focus is read while the box is still up; the pointer stays
                                   // valid for the check below because the box outlives its modal
                                   // run.
                                   focused = box.focusWidget();
                                   ButtonOf(box, 1)->click();
                               });
        EXPECT_EQ(box.ShowButtonIds(kAppTitle, kFileVersion, kDoNotDisplay, c.buttons[0], c.buttons[1], c.buttons[2],
                                    0x20, 0, c.defaultButton),
                  6);
        EXPECT_EQ(defaults, c.expected);
        if (c.expected != 1) {
            EXPECT_EQ(focused, ButtonOf(box, c.expected));
        }
    }
}

TEST(CheckedMessageBox, EscapeAndTheCloseBoxActAsButtonTwo)
{
    // The answer is the code of the second button, even where the set has a Cancel: type 3 answers
    // 7 for No, not 2. For type 2 it is 4, Retry.
    const struct {
        unsigned type;
        bool escape;  // else the close box
        int expected;
    } cases[] = {
        {1, true, 2}, {2, false, 4}, {3, true, 7}, {4, false, 7}, {5, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CCheckedMessageBox box;
        testsupport::WhenReady([&] { return box.isVisible(); },
                               [&] {
                                   auto* check = platform::FindControl<QCheckBox>(&box, CCheckedMessageBox::kCheckBox);
                               // Ticked before the box is dismissed, so the state read afterwards
                               // shows that leaving without a button click also keeps the tick.
                               check->setChecked(true);
                                   if (c.escape)
                                       testsupport::PressKey(&box, Qt::Key_Escape);
                                   else
                                       box.close();
                               });
        EXPECT_EQ(box.ShowTexts("Title", "Text", "Do not ask", c.type, 0), c.expected);
        EXPECT_EQ(box.GetCheckState(), 1) << "the check box is read on closing";
    }
}

TEST(CheckedMessageBox, ABoxWithOnlyOkIgnoresEscapeAndTheCloseBox)
{
    // With the OK set there is no second button for Escape or the close box to stand for, so both
    // must leave the box open.
    CCheckedMessageBox box;
    bool stayed = false;
    testsupport::WhenReady([&] { return box.isVisible(); },
                           [&] {
                               testsupport::PressKey(&box, Qt::Key_Escape);
                               box.close();
                               stayed = box.isVisible();
                               // Ends the modal run; without this click ShowIds would never
                               // return, since the two attempts above are ignored.
                               ButtonOf(box, 1)->click();
                           });
    EXPECT_EQ(box.ShowIds(kAppTitle, kFileVersion, kDoNotDisplay, 0x40, 1), 1);
    EXPECT_TRUE(stayed);
}

TEST(CheckedMessageBox, TheCheckStateComesBackAndTheBoxDisarms)
{
    CCheckedMessageBox box;
    // Starts as the opposite of what is expected, so the check fails if the callback never ran.
    bool startedTicked = true;
    testsupport::WhenReady([&] { return box.isVisible(); },
                           [&] {
                               auto* check = platform::FindControl<QCheckBox>(&box, CCheckedMessageBox::kCheckBox);
                               startedTicked = check->isChecked();
                               check->setChecked(true);
                               ButtonOf(box, 2)->click();
                           });
    // Two texts answer with the codes of set 4, so the second button, "Skip", gives 7.
    EXPECT_EQ(box.ShowButtonTexts(kAppTitle, kFileVersion, kDoNotDisplay, "Export", "Skip", "", 0), 7);
    EXPECT_FALSE(startedTicked);
    EXPECT_EQ(box.GetCheckState(), 1);
    EXPECT_FALSE(box.IsArmed());
    EXPECT_EQ(box.DoModal(), -1) << "a box runs once per show function";
}

TEST(CheckedMessageBox, ProgramWideQuestionsGoThroughTheUi)
{
    platform::ScriptedUi ui;
    // While this object lives, the program-wide functions ask the scripted UI, which takes the
    // queued answers in order and shows no window.
    platform::UiOverride use(ui);
    ui.QueueChecked(6, false);
    EXPECT_EQ(CheckedMessageBoxIds(kAppTitle, kFileVersion, kDoNotDisplay, 0x24, nullptr), 6);
    bool state = false;
    ui.QueueChecked(7, true);
    EXPECT_EQ(CheckedMessageBoxFull(kAppTitle, kFileVersion, kDoNotDisplay, 24601, 24602, 0, 0x20, &state, 2), 7);
    EXPECT_TRUE(state) << "the check state comes back";
    // Nothing is queued for this third call. Three texts select set 3, whose second button answers
    // 7, and the state keeps the true left by the call before.
    EXPECT_EQ(CheckedMessageBoxTexts(kAppTitle, kFileVersion, kDoNotDisplay, "Save", "Discard", "Back", &state), 7)
        << "unanswered, the box answers as its button 2";
    EXPECT_TRUE(state);

    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].checked.checked) << "without a state pointer the check box starts ticked";
    EXPECT_EQ(requests[0].checked.caption, "Parlivento");
    EXPECT_EQ(requests[0].checked.text, "Incorrect file version");
    EXPECT_EQ(requests[0].checked.checkText, "Do not display this dialog box in the future");
    EXPECT_EQ(requests[0].checked.type, 0x24u);
    // The second request carries the caller's state as it was before the answer, which is false.
    EXPECT_FALSE(requests[1].checked.checked);
    EXPECT_EQ(requests[1].checked.defaultButton, 2);
    EXPECT_EQ(requests[1].checked.buttonTexts, (std::array<std::string, 3>{"Yes", "No", ""}));
    EXPECT_TRUE(requests[2].checked.customButtons);
    EXPECT_EQ(requests[2].checked.type, 3u);
    // Counts the third question alone, as the first two had queued answers.
    EXPECT_EQ(ui.UnscriptedCount(), 1);
}

TEST(CheckedMessageBox, TheQtUiShowsTheBox)
{
    platform::QtUi ui;
    platform::UiOverride use(ui);
    // The box is created inside the UI, so the test has no pointer to it and finds it as the
    // active modal widget; the cast gives null until it is up.
    testsupport::WhenReady([] { return qobject_cast<CCheckedMessageBox*>(QApplication::activeModalWidget()); },
                           [] {
                               auto* box = qobject_cast<CCheckedMessageBox*>(QApplication::activeModalWidget());
                               platform::FindControl<QCheckBox>(box, CCheckedMessageBox::kCheckBox)->setChecked(false);
                               ButtonOf(*box, 1)->click();
                           });
    // Starts ticked and is unticked in the callback, so a false afterwards proves that the state
    // was written back.
    bool state = true;
    EXPECT_EQ(CheckedMessageBoxIds(kAppTitle, kFileVersion, kDoNotDisplay, 1, &state), 1);
    EXPECT_FALSE(state);
}

}  // namespace
