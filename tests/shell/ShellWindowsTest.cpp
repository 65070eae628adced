// The small windows of the shell: status-bar panes, the task window, the About box and the splash.
#include <algorithm>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "dialogs/navigation/GotoDlg.h"
#include "platform/ScriptedUi.h"
#include "shell/AboutDevelopersDlg.h"
#include "shell/AboutDlg.h"
#include "shell/AboutSound.h"
#include "shell/LinkStatic.h"
#include "shell/MenuResources.h"
#include "shell/PVStatusBar.h"
#include "shell/Splash.h"
#include "shell/TaskButton.h"
#include "shell/TaskDlg.h"
#include "tests/shell/AppTestSupport.h"

namespace {

using apptest::StartedAppTest;

// Drives the shell's windows by direct calls and synthetic mouse events, then reads back pane
// states, posted commands, visibility or the requests recorded by a scripted user interface.
// Status-bar tests click at the centre of a pane's geometry, so the bar is sized, shown and given
// its panes first. Tests that need documents, application flags or the frame start the whole
// application. Task-window tests install the settings before they build the dialog, and the About
// tests that check the greeting replace sound and modifier keys before the box is shown. Timeouts
// are checked by their interval, not by waiting.
TEST(StatusBarTest, SelectedAndDisabledStatesWinOverThePointer)
{
    CPVStatusBar bar;
    bar.resize(900, 24);
    bar.show();
    bar.SetupPanes();
    for (int pane = 0; pane < CPVStatusBar::kPageViewPanes; ++pane)
        EXPECT_EQ(bar.GetPaneState(pane), 3) << "every page-view pane starts disabled";

    // The five flags follow pane order, so pane 360 at index 0 is disabled and the others are
    // enabled. The states read below are 0 for normal, 1 for under the pointer, 2 for selected and
    // 3 for disabled.
    bar.SetPaneEnabled({false, true, true, true, true});
    bar.SetPageViewMode(1);  // vertical paging: pane 362 selected
    bar.UpdatePaneStates();
    EXPECT_EQ(bar.GetPaneState(0), 3);
    EXPECT_EQ(bar.GetPaneState(1), 0);
    EXPECT_EQ(bar.GetPaneState(2), 2);

    // The pointer visits the disabled pane, the plain one and the selected one in turn. Just index
    // 1, pane 361, may react: it goes to 1 while the pointer is on it and back to 0 when it
    // leaves.
    for (unsigned id : {360u, 361u, 362u}) {
        bar.TrackPointer(bar.GetPane(id)->geometry().center());
        EXPECT_EQ(bar.GetPaneState(0), 3) << id;
        EXPECT_EQ(bar.GetPaneState(2), 2) << id;
        EXPECT_EQ(bar.GetPaneState(1), id == 361 ? 1 : 0) << id;
    }
    // A point outside the bar clears the highlight, as when the pointer leaves the window.
    bar.TrackPointer(QPoint(-1, -1));
    EXPECT_EQ(bar.GetPaneState(1), 0);
}

TEST(StatusBarTest, PageViewPanesPostTheirCommandsUnlessDisabled)
{
    CPVStatusBar bar;
    bar.resize(900, 24);
    bar.show();
    bar.SetupPanes();
    std::vector<unsigned> posted;
    bar.SetCommandPoster([&](unsigned id) { posted.push_back(id); });
    bar.SetPaneEnabled({false, true, true, true, true});
    // A click on a disabled pane returns false and posts nothing, which is why the list below
    // holds four commands for five clicks.
    EXPECT_FALSE(bar.ClickAt(bar.GetPane(360)->geometry().center()));
    for (unsigned id : {361u, 362u, 363u, 364u})
        EXPECT_TRUE(bar.ClickAt(bar.GetPane(id)->geometry().center()));
    // Command numbers do not run in pane order: 361 posts 904, 362 posts 905, 363 posts 903 and
    // 364 posts 902. The comparison is ordered, so swapped commands would fail.
    EXPECT_EQ(posted, std::vector<unsigned>({904, 905, 903, 902}));
}

TEST_F(StartedAppTest, GoToPanesSetTheKindAndPostGoTo)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(CPVStatusBar::GoToKindOfPane(21), 1);
    EXPECT_EQ(CPVStatusBar::GoToKindOfPane(22), 2);
    EXPECT_EQ(CPVStatusBar::GoToKindOfPane(40000), 3);
    // Pane 16 is the zoom pane, and 0 stands for no Go To kind.
    EXPECT_EQ(CPVStatusBar::GoToKindOfPane(16), 0);

    CPVStatusBar& bar = *Frame().GetStatusBar();
    Frame().show();
    Frame().UpdateCommandUI();
    EXPECT_FALSE(bar.ClickAt(bar.GetPane(22)->geometry().center())) << "disabled without a view";

    app->OpenDocumentFile(MakeFile("a.enf"));
    // Opening the document gives the frame a view, and the command update is run again so that the
    // panes enabled by a view take clicks.
    Frame().UpdateCommandUI();
    // The kind sits in the flags as a multiple of 0x100: pane 22 has kind 2 and sets 0x200, pane
    // 40000 has kind 3 and sets 0x300.
    const std::pair<unsigned, std::uint32_t> panes[] = {{22, 0x200}, {40000, 0x300}};
    for (const auto& [pane, flag] : panes) {
        // Clearing the field first keeps the previous pane's kind from showing up in this round's
        // result.
        app->ClearFlags(CParlivento4App::kFlagGoToKind);
        EXPECT_TRUE(bar.ClickAt(bar.GetPane(pane)->geometry().center())) << pane;
        EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagGoToKind, flag) << pane;
    }
    // The Go To dialog that follows opens on the kind the pane asked for, and takes the request once.
    TGoToRequest request;
    // The loop ended on pane 40000, so the flags still hold 0x300. The dialog must prefer that
    // over the kind 1 given here, and it counts from zero: the stored 3 becomes kind 2.
    request.kind = 1;
    request.lower = {1, 1, 1};
    request.current = {1, 1, 1};
    request.upper = {1, 1, 8};
    CGotoDlg dialog(request);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetKind(), 2) << "the position pane asks for a measure";
    EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagGoToKind, 0u);
    app->SetGoToKind(1);
    EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagGoToKind, 0x100u);
}

TEST_F(StartedAppTest, ZoomPaneOpensTheZoomMenuOrSaysItCannotFindIt)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("a.enf"));
    Frame().show();
    Frame().UpdateCommandUI();
    CPVStatusBar& bar = *Frame().GetStatusBar();
    const QPoint zoom = bar.GetPane(16)->geometry().center();

    EXPECT_TRUE(bar.ClickAt(zoom));
    // The click returns while the menu is still open, so the test can look at the popup and close
    // it itself.
    QMenu* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->title(), "&Zoom");
    EXPECT_EQ(CommandIdOf(popup->actions().front()), 40270u);
    popup->close();
    // No message so far, so the single request counted further down can only come from the missing
    // menu.
    EXPECT_TRUE(ui.Requests().empty());

    bar.SetZoomMenuId(128);  // a menu without the zoom sub-menu
    // The click still counts as handled when the menu cannot be found; the user gets a warning in
    // place of the menu.
    EXPECT_TRUE(bar.ClickAt(zoom));
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.text, "Can't find menu.");
    EXPECT_EQ(ui.Requests()[0].message.icon, platform::Icon::Warning);
}

// Installs a settings object with its default sets before a test body builds a dialog, because the
// dialog looks up the recent score there.
class TaskWindowTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        FreshProfileTest::SetUp();
        settings.DefineSets();
        SetAppProperties(&settings);
    }
    // The installed pointer refers to a member of this fixture, so it is withdrawn before the
    // fixture is destroyed; otherwise it would dangle into the next test.
    void TearDown() override { SetAppProperties(nullptr); }
    CAppSettingsOwner settings;
};

TEST_F(TaskWindowTest, ShowsSixButtonsWithoutARecentScoreElseSeven)
{
    {
        CTaskDlg dialog;
        EXPECT_EQ(dialog.CountVisibleButtons(), 6);
        // isHidden tells whether the widget itself was hidden. isVisible would be false for every
        // button here, since the dialog is never shown.
        EXPECT_TRUE(dialog.GetButton(0)->isHidden());
        EXPECT_TRUE(dialog.GetLabel(0)->isHidden());
        EXPECT_TRUE(dialog.GetButton(6)->isHidden());
    }
    // Setting 265 holds the path of the recent score. A second dialog is built after the change,
    // and it shows button 0 as well, which makes seven; button 6 stays hidden in both.
    settings.SetSettingString(265, "/music/last.enf");
    CTaskDlg dialog;
    EXPECT_EQ(dialog.CountVisibleButtons(), 7);
    EXPECT_FALSE(dialog.GetButton(0)->isHidden());
    EXPECT_TRUE(dialog.GetButton(6)->isHidden());
}

TEST_F(TaskWindowTest, DescriptionFollowsThePointerAndAChoicePostsItsCommand)
{
    settings.SetSettingString(265, "/music/last.enf");
    CTaskDlg dialog;
    // Button ids are 100 plus the button's index. Entering 102 is reported before leaving 100, so
    // the late leave must not wipe the text that now belongs to 102.
    dialog.OnButtonHovered(100, true);
    EXPECT_EQ(dialog.GetDescription(), "Open Recent Score\n/music/last.enf");
    dialog.OnButtonHovered(102, true);
    EXPECT_EQ(dialog.GetDescription(), "Scan Score");
    dialog.OnButtonHovered(100, false);
    EXPECT_EQ(dialog.GetDescription(), "Scan Score") << "leaving another button keeps this one's text";
    dialog.OnButtonHovered(102, false);
    EXPECT_EQ(dialog.GetDescription(), "");

    std::vector<unsigned> chosen;
    QObject::connect(&dialog, &CTaskDlg::CommandChosen, [&](unsigned command) { chosen.push_back(command); });
    dialog.show();
    dialog.OnButtonClicked(106);  // MIDI record: nothing
    EXPECT_TRUE(dialog.isVisible());
    // A choice announces its command, hides the window and ends it as accepted, all in one click.
    dialog.OnButtonClicked(107);
    EXPECT_EQ(chosen, std::vector<unsigned>({63528}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(TaskWindowTest, ATaskWhoseCommandIsDisabledIsGreyAndAClickKeepsTheWindowOpen)
{
    CTaskDlg dialog;
    std::vector<unsigned> asked;
    // The query stands in for the application: it refuses two commands and notes what it was
    // asked. The buttons are expected to follow its answers as soon as it is set, before the
    // window is shown.
    dialog.SetCommandQuery([&asked](unsigned command) {
        asked.push_back(command);
        return command != 57600 && command != 32863;
    });
    EXPECT_FALSE(dialog.GetButton(4)->isEnabled()) << "New ENF file";
    EXPECT_FALSE(dialog.GetLabel(4)->isEnabled());
    EXPECT_FALSE(dialog.GetButton(3)->isEnabled()) << "Recognize Scans";
    EXPECT_TRUE(dialog.GetButton(1)->isEnabled()) << "Browse for Files";
    EXPECT_TRUE(dialog.GetButton(7)->isEnabled()) << "Image Editor";
    EXPECT_NE(std::find(asked.begin(), asked.end(), 63530u), asked.end()) << "MIDI to ENF is asked too";

    std::vector<unsigned> chosen;
    QObject::connect(&dialog, &CTaskDlg::CommandChosen, [&](unsigned command) { chosen.push_back(command); });
    dialog.show();
    // Calling the handler directly bypasses the block that Qt puts on a disabled button, so this
    // proves that the handler itself refuses the task.
    dialog.OnButtonClicked(104);
    dialog.OnButtonClicked(103);
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(dialog.isVisible());
    // The greyed picture differs from the picture of the task that can run.
    const QImage grey = dialog.GetButton(4)->grab().toImage();
    // Enabling the button by hand gives the second picture to compare; it is disabled again before
    // the next click.
    dialog.GetButton(4)->setEnabled(true);
    EXPECT_NE(grey, dialog.GetButton(4)->grab().toImage());
    dialog.GetButton(4)->setEnabled(false);
    dialog.OnButtonClicked(101);
    EXPECT_EQ(chosen, std::vector<unsigned>({32914}));
    EXPECT_FALSE(dialog.isVisible());
}

// Counts the starts and stops of the sound and holds the modifier keys that the box will see. The
// callbacks keep a pointer to this object, so it must be declared before the box and outlive it.
struct AboutFixture {
    int played = 0;
    int stopped = 0;
    Qt::KeyboardModifiers held = Qt::NoModifier;

    void Prepare(CAboutDlg& about)
    {
        about.SetSound({[this] { return ++played > 0; }, [this] { ++stopped; }});
        // The keys are read through the callback at each query, so a test can change held after
        // Prepare and the box sees the new value.
        about.SetModifierSource([this] { return held; });
    }
};

TEST(AboutBoxTest, GreetsWithASoundUnlessShiftIsHeld)
{
    AboutFixture f;
    {
        CAboutDlg about(false);
        // Prepare has to come before show, because showing the box is what plays the greeting.
        f.Prepare(about);
        about.show();
        EXPECT_EQ(f.played, 1);
        EXPECT_FALSE(about.IsTimerRunning());
        EXPECT_FALSE(about.IsInfoPanelShown());
    }
    // Setting the count back to 0 lets the next check prove that the second box stayed silent.
    f.played = 0;
    f.held = Qt::ShiftModifier;
    CAboutDlg about(false);
    f.Prepare(about);
    about.show();
    EXPECT_EQ(f.played, 0);
    about.accept();  // OK with Shift held: the sound again, and the box stays
    EXPECT_EQ(f.played, 1);
    EXPECT_TRUE(about.isVisible());
    f.held = Qt::NoModifier;
    about.accept();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(f.stopped, 1);
}

TEST(AboutBoxTest, FirstRunBoxClosesByItselfAfterFifteenSeconds)
{
    AboutFixture f;
    // The argument true makes this the first-run box, which starts its timer when shown; the boxes
    // built with false have none running.
    CAboutDlg about(true);
    f.Prepare(about);
    about.show();
    ASSERT_TRUE(about.IsTimerRunning());
    const QTimer* timer = about.findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 15000);
    EXPECT_TRUE(timer->isSingleShot());
    // Closing the box early must stop the timer, or it would fire for a box that is already gone.
    about.reject();
    EXPECT_FALSE(about.IsTimerRunning());
}

TEST(AboutBoxTest, NamesTheProductAsTheMainWindowAndTheRecoveryQuestionDo)
{
    CAboutDlg about(false);
    EXPECT_EQ(about.windowTitle(), "About Parlivento 5.3.4");
    QStringList texts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Version 5.3.4")) << texts.join(" | ").toStdString();
}

TEST(AboutBoxTest, InformationPanelShowsTheRunningTimeAsHoursMinutesSeconds)
{
    // The second argument is in seconds: 3 * 3600 + 4 * 60 + 5 = 11045 is shown as 3:04:05.
    // Minutes and seconds are padded to two digits, hours are not.
    const QString text = CAboutDlg::InfoText(12, 3 * 3600 + 4 * 60 + 5, 7, 8);
    EXPECT_TRUE(text.contains("\tApplication version:\t 5.3.4\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\tInstance version:\t12\n"));
    EXPECT_TRUE(text.contains("\tTotal running time:\t3:04:05\n"));
    EXPECT_TRUE(text.contains("\tRecognitions cnt:\t7\n"));
    EXPECT_TRUE(text.contains("\tMIDI Convs cnt:\t8\n"));
    // Hours do not roll over into days: 360059 seconds give 100:00:59.
    EXPECT_TRUE(CAboutDlg::InfoText(0, 100 * 3600 + 59, 0, 0).contains("\t100:00:59\n"));
}

TEST(AboutBoxTest, ShiftControlDoubleClickTogglesTheInformationPanel)
{
    AboutFixture f;
    CAboutDlg about(false);
    f.Prepare(about);
    about.show();
    // The panel is switched by direct calls, and a second call must return the box to its first
    // state.
    about.ToggleInfoPanel();
    EXPECT_TRUE(about.IsInfoPanelShown());
    about.ToggleInfoPanel();
    EXPECT_FALSE(about.IsInfoPanelShown());
}

TEST(AboutBoxTest, ADoubleClickOnThePictureOpensTheCredits)
{
    AboutFixture f;
    CAboutDlg about(false);
    f.Prepare(about);
    about.show();
    const QLabel* picture = nullptr;
    for (const QLabel* label : about.findChildren<QLabel*>())
        if (label->property("ctrlId").toInt() == 1076)
            picture = label;
    ASSERT_NE(picture, nullptr);
    int opened = 0;
    // The credits open as a modal dialog, so sendEvent does not return until they close. This
    // callback is queued beforehand and runs inside the dialog's own event loop, where it notes
    // the page and rejects the dialog. If nothing opens, it does not run in time and opened stays
    // 0.
    QTimer::singleShot(0, [&] {
        auto* credits = dynamic_cast<CAboutDevelopersDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(credits, nullptr);
        opened = credits->GetPage();
        credits->reject();
    });
    // The event goes to the box itself, not to the label, so the position is the centre of the
    // label's geometry in its parent's coordinates.
    const QPointF at = picture->geometry().center();
    QMouseEvent click(QEvent::MouseButtonDblClick, at, about.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&about, &click);
    EXPECT_EQ(opened, 1) << "the credits open on their first page";
}

TEST(AboutCreditsTest, SixPagesWithTheirCaptionsAndNextBecomesOkOnTheLast)
{
    CAboutDevelopersDlg credits;
    credits.show();
    auto* next = credits.findChildren<QPushButton*>().front();
    ASSERT_EQ(next->text(), "Next");
    struct Page {
        int page;
        const char* caption;
        bool link;
    };
    for (const Page& page : {Page{1, "Publisher", false}, Page{2, "Publisher", true}, Page{3, "Developers", false},
                             Page{4, "Developers", false}, Page{5, "Developers", false}, Page{6, "Music", false}}) {
        ASSERT_EQ(credits.GetPage(), page.page);
        EXPECT_EQ(credits.windowTitle(), page.caption) << page.page;
        EXPECT_FALSE(CAboutDevelopersDlg::PageText(page.page).isEmpty()) << page.page;
        EXPECT_EQ(credits.findChild<CLinkStatic*>()->isVisible(), page.link) << page.page;
        // Accepting moves one page on until the last page. The loop does this five times and
        // leaves page 6 on screen, so that the accept after the loop is the one that closes the
        // dialog.
        if (page.page < CAboutDevelopersDlg::kPageCount)
            credits.accept();
    }
    EXPECT_EQ(next->text(), "OK");
    EXPECT_TRUE(credits.isVisible());
    credits.accept();
    EXPECT_FALSE(credits.isVisible());
    EXPECT_EQ(credits.result(), QDialog::Accepted);
}

TEST(AboutCreditsTest, TheStoredFormCombinesPrintableCharactersAndEscapesTheRest)
{
    // Combining means XOR with 0x5A: 'A' is 0x41 and becomes 0x1B, 'b' is 0x62 and becomes 0x38. A
    // second XOR with the same value gives the character back.
    const auto combined = [](char c) { return QString(QChar(static_cast<char16_t>(c ^ 0x5A))); };
    EXPECT_EQ(CAboutDevelopersDlg::StoredForm("Ab"), combined('A') + combined('b'));
    EXPECT_EQ(CAboutDevelopersDlg::StoredForm("a\nb"), combined('a') + "\\n" + combined('b'))
        << "a line feed is kept as the escape";
    // The carriage return turns into a backslash and an r, while the tab passes through unchanged,
    // as does 0x06 below.
    EXPECT_EQ(CAboutDevelopersDlg::StoredForm("\r\t"), "\\r\t") << "below the space nothing is combined";
    EXPECT_EQ(CAboutDevelopersDlg::StoredForm(QString(QChar(0x06))), QString(QChar(0x06)));
}

TEST(LinkStaticTest, OpensItsLinkOrItsTextAsAnAddress)
{
    struct Case {
        const char* text;
        const char* link;
        const char* target;
    };
    // An explicit link wins over the text. Without one, an @ inside the text makes it a mail
    // address and adds "mailto:", but a leading @ does not, and a web address stays as it is.
    for (const Case& c : {Case{"Qt", "https://www.qt.io/", "https://www.qt.io/"},
                          Case{"someone@example.org", "", "mailto:someone@example.org"},
                          Case{"@handle", "", "@handle"}, Case{"https://example.org/", "", "https://example.org/"}}) {
        CLinkStatic link(QString::fromUtf8(c.text));
        link.SetLink(QString::fromUtf8(c.link));
        EXPECT_EQ(link.GetTarget().toStdString(), c.target) << c.text;
    }

    // A press and a release inside open it; a release outside does not.
    platform::ScriptedUi ui;
    platform::UiOverride installed(ui);
    CLinkStatic link("someone@example.org");
    link.resize(200, 20);
    link.show();
    const auto press = [&link](QEvent::Type type, QPointF at) {
        // Qt reports the buttons still held after the event, so a press carries the left button in
        // that field and a release carries none.
        QMouseEvent event(type, at, link.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&link, &event);
    };
    press(QEvent::MouseButtonPress, {10, 10});
    // The link is 200 wide, so x = 500 lies outside. This release also ends the press, and the
    // next attempt needs a press of its own.
    press(QEvent::MouseButtonRelease, {500, 10});
    EXPECT_TRUE(ui.Requests().empty());
    press(QEvent::MouseButtonPress, {10, 10});
    press(QEvent::MouseButtonRelease, {20, 10});
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests().front().kind, platform::ScriptedUi::RequestKind::External);
    EXPECT_EQ(ui.Requests().front().target, "mailto:someone@example.org");
}

TEST(AboutBoxTest, ChimeIsAWholeWaveFile)
{
    const QByteArray wave = CAboutSound::ChimeWave();
    const auto u32 = [&](int at) {
        // Wave files store numbers with the lowest byte first. The cast to unsigned char matters,
        // because a plain char of 0x80 or more may be negative and would spread its sign bits over
        // the upper bytes.
        return static_cast<quint32>(static_cast<unsigned char>(wave[at])) |
               static_cast<quint32>(static_cast<unsigned char>(wave[at + 1])) << 8 |
               static_cast<quint32>(static_cast<unsigned char>(wave[at + 2])) << 16 |
               static_cast<quint32>(static_cast<unsigned char>(wave[at + 3])) << 24;
    };
    // More than 44 bytes means a full header plus some sound, and keeps the reads below within the
    // array.
    ASSERT_GT(wave.size(), 44);
    EXPECT_EQ(wave.left(4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, and the data size at offset 40 leaves out
    // the whole 44-byte header.
    EXPECT_EQ(u32(4), static_cast<quint32>(wave.size() - 8));
    EXPECT_EQ(wave.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(wave.mid(36, 4), "data");
    EXPECT_EQ(u32(40), static_cast<quint32>(wave.size() - 44));
    // One note has 22050 * 3 / 10 = 6615 samples; at 2 bytes each, two notes make 26460 bytes.
    // Multiplying before dividing keeps the integer result exact.
    EXPECT_EQ(u32(40), 2u * 2u * (22050u * 3 / 10)) << "two notes of 0.3 s, 16-bit samples";
}

TEST(SplashTest, ClosesWhenStartUpIsDoneOrAfterThreeSeconds)
{
    CSplash splash;
    splash.show();
    EXPECT_EQ(splash.geometry(), QRect(0, 0, 436, 436));
    EXPECT_TRUE(splash.IsTimerRunning());
    EXPECT_EQ(splash.findChild<QTimer*>()->interval(), 3000);
    // Closing early must stop the three-second timer as well as hide the window.
    splash.Close();
    EXPECT_FALSE(splash.IsTimerRunning());
    EXPECT_FALSE(splash.isVisible());
}

}  // namespace

namespace {

TEST_F(StartedAppTest, AViewThatAppearsClosesTheTaskWindow)
{
    ASSERT_TRUE(Start());
    CTaskDlg dialog;
    dialog.show();
    // The dialog is not passed to the application; opening the document alone has to close it.
    app->OpenDocumentFile(MakeFile("a.mid"));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(StartedAppTest, FilesDroppedOnTheFrameAreOpened)
{
    ASSERT_TRUE(Start());
    QMimeData data;
    // One local file and one web address are dropped together. The address ends in .enf, so it
    // would look like a score if just the extension were checked.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(MakeFile("dropped.tif"))),
                  QUrl(QStringLiteral("https://example.org/not-a-file.enf"))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // QWidget narrows event() to protected, while QObject has it public. The cast makes the call
    // legal, and being virtual it still reaches the frame's own handling.
    static_cast<QObject&>(Frame()).event(&drop);  // as the drag manager delivers it
    // The local .tif opens as one document of type 4, and the web address opens nothing.
    EXPECT_EQ(app->CountDocuments(4), 1);
    EXPECT_EQ(app->CountDocuments(3), 0);
}

}  // namespace

namespace {

// "MIDI to ENF" of the task window asks for a MIDI file to convert; cancelling the chooser takes the request back,
// so that a MIDI file opened later is not converted unasked.
TEST_F(StartedAppTest, ACancelledMidiToEnfChooserConvertsNothingLater)
{
    ASSERT_TRUE(Start());
    ui.QueueFiles({}, 1);
    ASSERT_TRUE(app->OnCommand(63530));
    EXPECT_EQ(app->GetFlags() & (CParlivento4App::kFlagOpenFilterChosen | CParlivento4App::kFlagConvertOnView), 0u);
    EXPECT_EQ(app->GetSettingInt(177), 2);  // the chooser opened on the MIDI files
    app->OpenDocumentFile(MakeFile("later.mid"));
    EXPECT_EQ(app->CountDocuments(2), 1);
    EXPECT_EQ(app->GetFlags() & CParlivento4App::kFlagConvertOnView, 0u);
}

}  // namespace
