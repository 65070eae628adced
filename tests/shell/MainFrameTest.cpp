// The main frame: its bars, menu, accelerators and status panes, the bar layouts of the frame modes as views
// come and go, and its placement on the desktop.
#include <QAction>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>

#include <gtest/gtest.h>

#include "shell/ChildFrame.h"
#include "core/DesktopUtils.h"
#include "shell/MenuResources.h"
#include "shell/PVStatusBar.h"
#include "tests/shell/AppTestSupport.h"

namespace {

using apptest::StartedAppTest;

// The bars shown, in the order of CMainFrame::kBarIds (500, 501, 502, 504, 505, 506, 507).
std::vector<bool> ShownBars(const CMainFrame& frame)
{
    std::vector<bool> shown;
    // isHidden() tells whether a bar itself was hidden, so the answer holds even while the frame
    // is not on the screen; isVisible() would be false for every bar then.
    for (unsigned id : CMainFrame::kBarIds)
        shown.push_back(!frame.GetBar(id)->isHidden());
    return shown;
}

// Read by position against the ids above: without a view, bars 500, 501, 502 and 505 are shown. A
// score adds 506, an image shows 500, 504 and 505, and the preview leaves 507 alone.
const std::vector<bool> kNoViewLayout{true, true, true, false, true, false, false};
const std::vector<bool> kScoreLayout{true, true, true, false, true, true, false};
const std::vector<bool> kImageLayout{true, false, false, true, true, false, false};
const std::vector<bool> kPreviewLayout{false, false, false, false, false, false, true};

TEST_F(StartedAppTest, FrameHasItsBarsMenuAcceleratorsAndStatusPanes)
{
    ASSERT_TRUE(Start());
    for (unsigned id : CMainFrame::kBarIds) {
        ASSERT_NE(Frame().GetBar(id), nullptr) << id;
        EXPECT_EQ(Frame().GetBar(id)->property("ctrlId").toUInt(), id);
    }
    EXPECT_EQ(Frame().GetBar(500)->windowTitle(), "Main");
    EXPECT_EQ(Frame().GetBar(505)->windowTitle(), "Navigator");

    EXPECT_EQ(Frame().GetMenuId(), 128u);
    QStringList titles;
    for (QAction* menu : Frame().menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles, QStringList({"&File", "&View", "&Options", "&Help"}));

    // Pairs of a key and the command it must carry. The key text is looked up as written here, so
    // "," stands for the bare comma key.
    const std::pair<const char*, unsigned> keys[] = {{"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"F1", 32928},
                                                     {",", 32871},      {"Shift+Del", 57635}, {"Ctrl+W", 32899}};
    for (const auto& [key, command] : keys) {
        const QAction* accelerator = Frame().FindAccelerator(QString::fromLatin1(key));
        ASSERT_NE(accelerator, nullptr) << key;
        EXPECT_EQ(CommandIdOf(accelerator), command) << key;
    }

    std::vector<unsigned> panes;
    // Walks the ids in the order of kPaneIds and skips those without a pane, so the expected list
    // fixes both which panes exist and their order.
    for (unsigned id : CPVStatusBar::kPaneIds)
        if (Frame().GetStatusBar()->GetPane(id))
            panes.push_back(id);
    EXPECT_EQ(panes, std::vector<unsigned>({0, 22, 40000, 18, 360, 361, 362, 363, 364, 16}));
}

TEST_F(StartedAppTest, CommandsWithoutTheirWorkAreDisabled)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().QueryCommand(57600).enabled) << "New has the new-score dialog";
    EXPECT_TRUE(Frame().QueryCommand(32863).enabled) << "Recognize has the recognition";
    EXPECT_TRUE(Frame().QueryCommand(57601).enabled);
    EXPECT_TRUE(Frame().QueryCommand(57664).enabled);
    // The flag is cleared by hand so that the result does not depend on whether the machine
    // running the test has a scanner library. The command must then be refused when executed too,
    // not just shown as disabled.
    app->ClearFlags(CParlivento4App::kFlagTwain);
    EXPECT_FALSE(Frame().QueryCommand(32867).enabled) << "Acquire needs the scanner library";
    EXPECT_FALSE(Frame().ExecuteCommand(32867));
}

TEST_F(StartedAppTest, FrameStartsAtTheWorkAreaLessItsLeftMarginAtFullHeight)
{
    ASSERT_TRUE(Start());
    const QRect work = GetDesktopWorkArea();
    ASSERT_FALSE(work.isEmpty());
    // The left edge moves in by 54 pixels and the width shrinks by the same amount, so the right
    // edge stays on that of the work area. With a work area 1920 wide starting at 0, the frame
    // starts at 54 and is 1866 wide.
    EXPECT_EQ(Frame().geometry(), QRect(work.left() + 54, work.top(), work.width() - 54, work.height()));
}

// The picture of a tool-box button, to see which one it shows.
QImage ButtonPicture(const CMainFrame& frame, unsigned command)
{
    // Pictures are taken at one fixed size so that two of them can be compared pixel by pixel. A
    // command without a button gives a null image, which the caller has to rule out first, as two
    // null images would compare equal.
    for (QAction* action : frame.GetBar(502)->actions())
        if (action->property("commandId").toUInt() == command)
            return action->icon().pixmap(24, 24).toImage();
    return {};
}

TEST_F(StartedAppTest, TheVoiceButtonsShowTheVoiceAndItsColouring)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().GetVoiceButtonVoice(), 1);
    EXPECT_TRUE(Frame().IsVoiceVisibilityColoured());
    const QImage voiceOne = ButtonPicture(Frame(), 32839);
    const QImage coloured = ButtonPicture(Frame(), 33189);
    ASSERT_FALSE(voiceOne.isNull());

    // Voice and colouring are separate: going from voice 1 to 3 with colouring left on must change
    // the picture of button 32839 and leave that of 33189 alone.
    Frame().SetModeButtonImages(3, true);
    EXPECT_EQ(Frame().GetVoiceButtonVoice(), 3);
    const QImage voiceThree = ButtonPicture(Frame(), 32839);
    EXPECT_NE(voiceThree, voiceOne);
    EXPECT_EQ(ButtonPicture(Frame(), 33189), coloured);

    // A voice beyond the four buttons' pictures leaves the voice button as it was.
    Frame().SetModeButtonImages(5, true);
    EXPECT_EQ(Frame().GetVoiceButtonVoice(), 3);
    EXPECT_EQ(ButtonPicture(Frame(), 32839), voiceThree);
    EXPECT_EQ(ButtonPicture(Frame(), 33189), coloured);

    // Now the colouring is switched off, and this time the picture of button 33189 has to differ
    // from the one taken at the start.
    Frame().SetModeButtonImages(2, false);
    EXPECT_FALSE(Frame().IsVoiceVisibilityColoured());
    EXPECT_NE(ButtonPicture(Frame(), 33189), coloured);
}

TEST_F(StartedAppTest, TheVoiceButtonHasNoPlaceWhileTheEnfBarIsHidden)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
    const QRect shown = Frame().GetVoiceButtonRect();
    EXPECT_FALSE(shown.isEmpty());
    ASSERT_NE(app->OpenDocumentFile(MakeFile("b.tif")), nullptr);
    // Makes sure that the bar holding the voice button is really hidden, so that the empty
    // rectangle below has this cause.
    ASSERT_TRUE(Frame().GetBar(502)->isHidden());
    EXPECT_TRUE(Frame().GetVoiceButtonRect().isEmpty());
}

TEST_F(StartedAppTest, BarsFollowTheKindOfTheActiveViewAndReturnToTheNoViewLayout)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame().GetMode(), 0);
    EXPECT_EQ(ShownBars(Frame()), kNoViewLayout);
    EXPECT_FALSE(Frame().AreMiniConsoleButtonsEnabled());

    ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
    EXPECT_EQ(Frame().GetMode(), 1);
    EXPECT_EQ(ShownBars(Frame()), kScoreLayout);
    EXPECT_TRUE(Frame().AreMiniConsoleButtonsEnabled());
    EXPECT_EQ(Frame().GetMenuId(), 129u);

    ASSERT_NE(app->OpenDocumentFile(MakeFile("b.tif")), nullptr);
    EXPECT_EQ(Frame().GetMode(), 3);
    EXPECT_EQ(ShownBars(Frame()), kImageLayout);
    EXPECT_EQ(Frame().GetMenuId(), 130u);

    Frame().GetMdiArea()->closeAllSubWindows();
    // Closing may leave objects waiting for deleteLater(). No event loop runs in the test, so
    // their deferred deletions are sent explicitly after the ordinary events; otherwise the checks
    // below could still meet the old views and documents.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Frame().GetMode(), 0);
    EXPECT_EQ(ShownBars(Frame()), kNoViewLayout);
    EXPECT_EQ(Frame().GetMenuId(), 128u);
    EXPECT_EQ(app->CountDocuments(7), 0);
}

TEST_F(StartedAppTest, AChangedScoreLayoutReturnsAfterAnImageView)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("a.enf"));
    Frame().ExecuteCommand(32912);  // hide the navigator in score mode
    std::vector<bool> changed = kScoreLayout;
    // Position 4 is bar 505, the navigator, which the command has just hidden.
    changed[4] = false;
    EXPECT_EQ(ShownBars(Frame()), changed);

    app->OpenDocumentFile(MakeFile("b.bmp"));
    EXPECT_EQ(ShownBars(Frame()), kImageLayout);
    // Goes back from the image to the score. The bars must come back as the user left them,
    // without the navigator, and not in the standard score layout.
    Frame().GetMdiArea()->activatePreviousSubWindow();
    EXPECT_EQ(Frame().GetMode(), 1);
    EXPECT_EQ(ShownBars(Frame()), changed);
}

TEST_F(StartedAppTest, PreviewSurvivesAScoreActivationUnlessForced)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("a.enf"));
    // Mode 4 is the preview, entered here without force. The plain request for mode 1 that follows
    // must change neither the mode nor the bars; it takes the call with true to leave the preview.
    app->ShowFrameBars(4, false);
    EXPECT_EQ(ShownBars(Frame()), kPreviewLayout);
    app->SetFrameMode(1);
    EXPECT_EQ(Frame().GetMode(), 4);
    EXPECT_EQ(ShownBars(Frame()), kPreviewLayout);
    app->ShowFrameBars(1, true);
    EXPECT_EQ(Frame().GetMode(), 1);
    EXPECT_EQ(ShownBars(Frame()), kScoreLayout);
}

TEST_F(StartedAppTest, ResetToolsAndPalettesForgetsEveryLayout)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("a.enf"));
    // Both things the reset has to undo are set up first: the navigator is hidden and the frame is
    // moved off its starting place.
    Frame().ExecuteCommand(32912);
    Frame().move(300, 200);
    EXPECT_TRUE(Frame().FindAccelerator("F1"));
    // F1 carries command 32928, so the reset is started through its accelerator as a user would
    // start it.
    Frame().FindAccelerator("F1")->trigger();
    EXPECT_EQ(ShownBars(Frame()), kScoreLayout);
    // After the reset the layout of mode 1, the mode in force, is the one on record; the other
    // modes must hold none, so they start from their standard bars again.
    for (int mode = 0; mode < CMainFrame::kModeCount; ++mode)
        EXPECT_EQ(Frame().HasSavedLayout(mode), mode == 1) << mode;
    EXPECT_EQ(Frame().geometry().left(), GetDesktopWorkArea().left() + 54);
}

TEST_F(StartedAppTest, BarTogglesAreCheckedWhileTheBarIsShown)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Frame().QueryCommand(59392).checked);
    // The same command that shows a bar also hides it, and the check mark must follow. Command
    // 59393 does this for the status bar, which is not among the bars of kBarIds.
    Frame().ExecuteCommand(59392);
    EXPECT_TRUE(Frame().GetBar(500)->isHidden());
    EXPECT_FALSE(Frame().QueryCommand(59392).checked);
    Frame().ExecuteCommand(59393);
    EXPECT_TRUE(Frame().GetStatusBar()->isHidden());
}

// Pictures of the main window without a view and with a score for a person to look at (under the build tree's
// test output); the test checks that they were written and show the whole window.
TEST_F(StartedAppTest, GrabsTheMainWindowInTheNoViewAndScoreModes)
{
    ASSERT_TRUE(Start());
    Frame().show();
    const auto screens = testsupport::FreshOutputFolder("screens");
    const auto grab = [&](const char* name) {
        // Lets pending layout and paint work finish before the picture is taken.
        QCoreApplication::processEvents();
        const QPixmap picture = Frame().grab();
        const QString path = QString::fromStdString((screens / name).string());
        EXPECT_TRUE(picture.save(path)) << name;
        // The picture is loaded again from the disk, so a file that was written but cannot be read
        // fails the size check.
        const QImage saved(path);
        EXPECT_EQ(saved.size(), Frame().size()) << name;
    };
    grab("mainframe-mode0.png");
    app->OpenDocumentFile(MakeFile("Sonata.enf"));
    EXPECT_EQ(Frame().GetMode(), 1);
    grab("mainframe-mode1.png");
}

TEST(MenuResourcesTest, FindMenuItemByIdSearchesSubMenusDepthFirst)
{
    // Built without a parent, so the menus belong to the test and are deleted at its end.
    const QList<QMenu*> menus = BuildMenu(130, nullptr);
    QMenu* found = nullptr;
    // The top-level menus are searched one after another and the loop ends at the first hit,
    // leaving found null when none of them holds the item.
    for (QMenu* menu : menus)
        if ((found = FindMenuItemById(menu, 40270)) != nullptr)
            break;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->title(), "&Zoom");
    // The search stays within the menu it is given. A null menu and one without entries also give
    // null, and an unknown menu id builds an empty list.
    EXPECT_EQ(FindMenuItemById(menus.front(), 40270), nullptr) << "the File menu holds no zoom";
    EXPECT_EQ(FindMenuItemById(nullptr, 40270), nullptr);
    QMenu empty;
    EXPECT_EQ(FindMenuItemById(&empty, 40270), nullptr);
    EXPECT_TRUE(BuildMenu(999, nullptr).isEmpty());
    qDeleteAll(menus);
}

}  // namespace
