// The child windows of the main frame: one command for each key in the whole window, the Window menu's list of
// windows, and where new and cascaded windows go in the workspace.
#include <map>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "editor/PaletteBars.h"
#include "editor/PaletteSet.h"
#include "editor/ToolBox.h"
#include "shell/ChildFrame.h"
#include "shell/MenuResources.h"
#include "shell/PVStatusBar.h"
#include "shell/WindowPlacement.h"
#include "tests/shell/AppTestSupport.h"

namespace {

// A started application whose windows are looked at.
class WindowMenuTest : public apptest::StartedAppTest {};

// The actions of a menu and of its sub-menus.
void AddMenuActions(const QMenu& menu, QList<QAction*>& actions)
{
    for (QAction* action : menu.actions()) {
        actions.push_back(action);
        if (action->menu())
            AddMenuActions(*action->menu(), actions);
    }
}

// Every action whose keys the main window answers while its present child window is active: the accelerators,
// the menu bar's menus, the tool boxes, the palettes, and the active child window's own actions (its window menu
// and its views). The window menus of the other child windows answer no key until their window is active.
QList<QAction*> LiveActions(CMainFrame& frame)
{
    QList<QAction*> actions = frame.actions();
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu())
            AddMenuActions(*top->menu(), actions);
    for (const QToolBar* bar : frame.findChildren<QToolBar*>())
        actions += bar->actions();
    if (CPaletteBars* palettes = frame.GetPaletteBars())
        for (int index = 0; index < CPaletteSet::kPaletteCount; ++index)
            actions += palettes->Palette(index)->findChildren<QAction*>();
    if (QMdiSubWindow* active = frame.GetMdiArea()->activeSubWindow()) {
        actions += active->findChildren<QAction*>();
        if (active->systemMenu())
            AddMenuActions(*active->systemMenu(), actions);
    }
    return actions;
}

// Every key that a live action or a shortcut of the main window answers, with what answers it.
std::map<QString, QStringList> KeyOwners(CMainFrame& frame)
{
    std::map<QString, QStringList> owners;
    QList<QAction*> seen;
    for (QAction* action : LiveActions(frame)) {
        if (seen.contains(action))
            continue;
        seen.push_back(action);
        const QString owner = QStringLiteral("action '%1' (command %2)").arg(action->text()).arg(CommandIdOf(action));
        for (const QKeySequence& keys : action->shortcuts())
            owners[keys.toString()].push_back(owner);
    }
    for (const QShortcut* shortcut : frame.findChildren<QShortcut*>())
        for (const QKeySequence& keys : shortcut->keys())
            owners[keys.toString()].push_back(QStringLiteral("shortcut of %1").arg(shortcut->parent()->objectName()));
    return owners;
}

void ExpectEveryKeyOwnedOnce(CMainFrame& frame, const char* state)
{
    const auto check = [&](const QString& active) {
        const std::map<QString, QStringList> owners = KeyOwners(frame);
        EXPECT_FALSE(owners.empty());
        for (const auto& [keys, who] : owners)
            EXPECT_EQ(who.size(), 1) << state << ", " << active.toStdString() << " active: " << keys.toStdString()
                                     << " is taken by " << who.join(", ").toStdString();
    };
    QMdiArea& area = *frame.GetMdiArea();
    QMdiSubWindow* before = area.activeSubWindow();
    if (area.subWindowList().isEmpty())
        check(QStringLiteral("no window"));
    for (QMdiSubWindow* window : area.subWindowList()) {
        area.setActiveSubWindow(window);
        check(window->windowTitle());
    }
    if (before)
        area.setActiveSubWindow(before);
}

TEST_F(WindowMenuTest, NoKeyIsTakenTwiceInTheMainWindowWhateverWindowsAreOpen)
{
    ASSERT_TRUE(Start());
    ExpectEveryKeyOwnedOnce(Frame(), "no document");
    ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
    ExpectEveryKeyOwnedOnce(Frame(), "a score, maximised");
    ASSERT_NE(app->OpenDocumentFile(MakeFile("b.enf")), nullptr);
    ASSERT_NE(app->OpenDocumentFile(MakeFile("c.mid")), nullptr);
    ASSERT_NE(app->OpenDocumentFile(MakeFile("d.tif")), nullptr);
    ExpectEveryKeyOwnedOnce(Frame(), "scores, a MIDI file and an image");
    Frame().ExecuteCommand(57648);  // New Window
    ExpectEveryKeyOwnedOnce(Frame(), "a second window of a document");
}

TEST_F(WindowMenuTest, CtrlWInAScoreWindowOpensTheTaskWindow)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
    Frame().show();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    QWidget* view = Frame().GetActiveFrame()->GetActiveView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    // A key that two actions take is ambiguous and runs neither.
    QTest::keyClick(view, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(app->taskWindows, 1);
    EXPECT_EQ(Frame().GetMdiArea()->subWindowList().size(), 1) << "the score window stays open";
}

// The Window menu of the menu bar now in use.
QMenu* WindowMenu(CMainFrame& frame)
{
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && FindMenuItemById(top->menu(), 57648) == top->menu())
            return top->menu();
    return nullptr;
}

TEST_F(WindowMenuTest, WindowMenuListsTheOpenWindowsChecksTheActiveOneAndActivatesTheChosen)
{
    ASSERT_TRUE(Start());
    ASSERT_NE(app->OpenDocumentFile(MakeFile("first.enf")), nullptr);
    ASSERT_NE(app->OpenDocumentFile(MakeFile("second.enf")), nullptr);
    QMenu* menu = WindowMenu(Frame());
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QStringList entries;
    QList<QAction*> listed;
    for (QAction* action : menu->actions())
        if (CommandIdOf(action) >= 0xFF00) {
            entries << action->text() + (action->isChecked() ? " *" : "");
            listed << action;
        }
    EXPECT_EQ(entries, QStringList({"&1 first.enf", "&2 second.enf *"}));

    // Shown twice, the list is not doubled.
    Q_EMIT menu->aboutToShow();
    int count = 0;
    for (QAction* action : menu->actions())
        count += CommandIdOf(action) >= 0xFF00 ? 1 : 0;
    EXPECT_EQ(count, 2);

    ASSERT_EQ(listed.size(), 2);
    Frame().ExecuteCommand(CommandIdOf(listed[0]));
    ASSERT_NE(Frame().GetActiveFrame(), nullptr);
    EXPECT_EQ(Frame().GetActiveFrame()->windowTitle(), "first.enf");
    EXPECT_TRUE(Frame().QueryCommand(0xFF00).checked);
    EXPECT_FALSE(Frame().QueryCommand(0xFF01).checked);
    EXPECT_FALSE(Frame().QueryCommand(0xFF02).enabled) << "no third window";
}

TEST_F(WindowMenuTest, NewAndCascadedWindowsUseMostOfTheWorkspaceAndStayInsideIt)
{
    ASSERT_TRUE(Start());
    Frame().show();
    QMdiArea& area = *Frame().GetMdiArea();
    const QRect workspace(QPoint(0, 0), area.viewport()->size());
    ASSERT_GT(workspace.width(), 300);
    for (const char* name : {"a.mid", "b.mid", "c.mid", "d.mid", "e.mid", "f.mid", "g.mid", "h.mid"})
        ASSERT_NE(app->OpenDocumentFile(MakeFile(name)), nullptr) << name;
    const auto check = [&](const char* when) {
        for (QMdiSubWindow* window : area.subWindowList()) {
            const QRect place = window->geometry();
            EXPECT_TRUE(workspace.contains(place)) << when << ": " << window->windowTitle().toStdString();
            EXPECT_GE(place.width() * 3, workspace.width() * 2) << when;
            EXPECT_GE(place.height() * 3, workspace.height() * 2) << when;
        }
    };
    check("new windows");
    const QList<QMdiSubWindow*> windows = area.subWindowList();
    EXPECT_NE(windows[0]->geometry().topLeft(), windows[1]->geometry().topLeft()) << "a new window steps on";
    Frame().ExecuteCommand(57650);  // Cascade
    check("cascaded");
}

TEST_F(WindowMenuTest, AWindowWithoutReadOutsDoesNotKeepThoseOfTheScoreBefore)
{
    ASSERT_TRUE(Start());
    Frame().show();
    ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
    CPVStatusBar& bar = *Frame().GetStatusBar();
    // What a score view writes when it is active.
    bar.SetPaneText(22, "Page 1 / 1");
    bar.SetPaneText(16, "100%");
    bar.SetPaneEnabled({true, true, true, true, true});
    for (const char* name : {"b.tif", "c.mid"}) {
        ASSERT_NE(app->OpenDocumentFile(MakeFile(name)), nullptr);
        for (unsigned pane : {22u, 40000u, 18u, 16u})
            EXPECT_EQ(bar.GetPane(pane)->text(), QString()) << name << " pane " << pane;
        for (int pane = 0; pane < CPVStatusBar::kPageViewPanes; ++pane)
            EXPECT_EQ(bar.GetPaneState(pane), 3) << name << " page-view pane " << pane << " is disabled";
        bar.SetPaneText(22, "Page 1 / 1");
    }
}

// Windows on the stair of a workspace: the index, the count and what the place must be.
struct StairCase {
    int index;
    int count;
    QRect place;
};

TEST(WindowPlacementTest, CascadedWindowsShrinkToTwoThirdsAtMostAndStartOverAtTheEdge)
{
    const QSize workspace(900, 600);
    const StairCase cases[] = {
        {0, 1, QRect(0, 0, 900, 600)},    // one window fills the workspace
        {0, 3, QRect(0, 0, 860, 560)},    // three windows: two steps of 20
        {2, 3, QRect(40, 40, 860, 560)},
        {0, 40, QRect(0, 0, 600, 400)},   // many windows: two thirds, the stair starts over
        {10, 40, QRect(200, 200, 600, 400)},
        {11, 40, QRect(0, 0, 600, 400)},  // 200 / 20 = 10 steps fit below
    };
    for (const StairCase& c : cases)
        EXPECT_EQ(WindowPlacement::Cascaded(c.index, c.count, workspace, 20), c.place) << c.index << "/" << c.count;
    EXPECT_EQ(WindowPlacement::ForNewWindow(0, workspace, 20), QRect(0, 0, 600, 400));
    EXPECT_EQ(WindowPlacement::ForNewWindow(3, workspace, 20), QRect(60, 60, 600, 400));
    EXPECT_EQ(WindowPlacement::ForNewWindow(11, workspace, 20), QRect(0, 0, 600, 400));
    // A workspace too small for a step, and no step at all, keep every window at the corner.
    EXPECT_EQ(WindowPlacement::ForNewWindow(5, QSize(2, 2), 20), QRect(0, 0, 2, 2));
    EXPECT_EQ(WindowPlacement::Cascaded(5, 6, workspace, 0), QRect(0, 0, 900, 600));
}

}  // namespace
