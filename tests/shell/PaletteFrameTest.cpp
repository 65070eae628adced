// The notation palettes in the main frame: created hidden with the frame, shown and hidden by the Palettes menu,
// placed when a score opens, their placement saved on closing and reset, their context menu and their buttons'
// commands and states through the command router.
#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "editor/PaletteBars.h"
#include "editor/PaletteSet.h"
#include "editor/ToolBox.h"
#include "editor/ToolBoxBtn.h"
#include "shell/MenuResources.h"
#include "tests/shell/AppTestSupport.h"

namespace {

using apptest::StartedAppTest;

std::vector<bool> ShownPalettes(const CMainFrame& frame)
{
    std::vector<bool> shown;
    for (int index = 0; index < CPaletteSet::kPaletteCount; ++index)
        shown.push_back(frame.GetPaletteBars()->IsPaletteVisible(index));
    return shown;
}

std::vector<unsigned> CommandIds(const QMenu& menu)
{
    std::vector<unsigned> ids;
    for (const QAction* action : menu.actions())
        ids.push_back(CommandIdOf(action));
    return ids;
}

const std::vector<bool> kNoPalettes(CPaletteSet::kPaletteCount, false);
const std::vector<bool> kDefaultPalettes{true, true, true, true, false, false, false};
const std::vector<unsigned> kPalettesMenu{16384, 16385, 16386, 16387, 16388, 16389, 16390, 0,
                                          32897, 32898, 0,     99,    32877};

TEST_F(StartedAppTest, PalettesStartHiddenAndTheScoreMenuShowsAndHidesThem)
{
    ASSERT_TRUE(Start());
    CPaletteBars* bars = Frame().GetPaletteBars();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(ShownPalettes(Frame()), kNoPalettes);
    EXPECT_EQ(bars->Palette(0)->parentWidget(), &Frame());

    // Opening a score places the palettes: the first placement shows the first four.
    ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
    EXPECT_EQ(ShownPalettes(Frame()), kDefaultPalettes);
    EXPECT_EQ(bars->PaletteFrame(0).topLeft(), bars->Workspace().topLeft() + QPoint(8, 8));

    QMenu* palettesMenu = nullptr;
    for (QAction* top : Frame().menuBar()->actions())
        if (!palettesMenu)
            palettesMenu = FindMenuItemById(top->menu(), 16384);
    ASSERT_NE(palettesMenu, nullptr);
    EXPECT_EQ(CommandIds(*palettesMenu), kPalettesMenu);

    EXPECT_TRUE(Frame().QueryCommand(16385).checked);
    EXPECT_TRUE(Frame().ExecuteCommand(16385));
    EXPECT_FALSE(bars->IsPaletteVisible(1));
    EXPECT_FALSE(Frame().QueryCommand(16385).checked);
    EXPECT_TRUE(Frame().QueryCommand(16385).enabled);

    Frame().ExecuteCommand(32897);
    EXPECT_EQ(ShownPalettes(Frame()), std::vector<bool>(CPaletteSet::kPaletteCount, true));
    Frame().ExecuteCommand(32898);
    EXPECT_EQ(ShownPalettes(Frame()), kNoPalettes);

    // The menu's items show each palette's state when the menu opens.
    Frame().ExecuteCommand(16390);
    Frame().UpdateCommandUI(palettesMenu->actions());
    EXPECT_TRUE(palettesMenu->actions()[6]->isChecked());
    EXPECT_FALSE(palettesMenu->actions()[0]->isChecked());
}

TEST_F(StartedAppTest, PlacementIsSavedOnClosingAndComesBackAtTheNextStart)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("a.enf"));
    CPaletteBars* bars = Frame().GetPaletteBars();
    const QPoint moved = bars->WorkArea().topLeft() + QPoint(300, 120);
    // Recycle is on by default: "Dynamics" takes the place of the last visible palette, "Articulations".
    Frame().ExecuteCommand(16388);
    EXPECT_FALSE(bars->IsPaletteVisible(3));
    bars->FloatPalette(4, moved);
    Frame().ExecuteCommand(16384);  // hide "Notes & Rests"
    Frame().close();
    app->ExitInstance();
    app.reset();

    ASSERT_TRUE(Start());
    const CPaletteSet::Placement& placement = CPaletteSet::Global().GetPlacement();
    EXPECT_EQ(placement[4], CPaletteSet::PlacementWord(moved, true));
    EXPECT_EQ(placement[0] & CPaletteSet::kPlacementVisible, 0u);
    EXPECT_EQ(ShownPalettes(Frame()), kNoPalettes);
    app->OpenDocumentFile(MakeFile("a.enf"));
    EXPECT_EQ(ShownPalettes(Frame()), (std::vector<bool>{false, true, true, false, true, false, false}));
    EXPECT_EQ(Frame().GetPaletteBars()->PaletteFrame(4).topLeft(), moved);
}

TEST_F(StartedAppTest, ResetPalettesPlacesThemOnlyWhileAScoreIsOpen)
{
    ASSERT_TRUE(Start());
    CPaletteBars* bars = Frame().GetPaletteBars();
    const QPoint away = bars->WorkArea().topLeft() + QPoint(200, 200);
    Frame().ExecuteCommand(16389);
    bars->FloatPalette(5, away);
    Frame().ExecuteCommand(32877);
    EXPECT_EQ(ShownPalettes(Frame()), (std::vector<bool>{false, false, false, false, false, true, false}));
    EXPECT_EQ(bars->PaletteFrame(5).topLeft(), away);

    app->OpenDocumentFile(MakeFile("a.enf"));
    bars->Palette(0)->move(away);
    Frame().ExecuteCommand(32877);
    EXPECT_EQ(ShownPalettes(Frame()), kDefaultPalettes);
    EXPECT_EQ(bars->PaletteFrame(0).topLeft(), bars->Workspace().topLeft() + QPoint(8, 8));
}

// The first placement at the size of a real screen: every palette inside the workspace, below the menu and the
// bars, clear of the navigator and of each other, and wide enough for its title.
TEST_F(StartedAppTest, FirstPalettesStandSideBySideInTheWorkspaceWithRoomForTheirTitles)
{
    ASSERT_TRUE(Start());
    Frame().setGeometry(54, 0, 1600 - 54, 1000);
    QCoreApplication::processEvents();
    ASSERT_NE(app->OpenDocumentFile(MakeFile("a.enf")), nullptr);
    CPaletteBars* bars = Frame().GetPaletteBars();
    const QRect workspace = bars->Workspace();
    ASSERT_FALSE(workspace.isEmpty());
    const auto global = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    const QRect menu = global(Frame().menuBar());
    const QRect navigator = global(Frame().GetBar(505));
    for (int index = 0; index < CPaletteSet::kPaletteCount; ++index) {
        const QRect frame = bars->PaletteFrame(index);
        EXPECT_TRUE(workspace.contains(frame)) << index;
        EXPECT_FALSE(frame.intersects(menu)) << index;
        EXPECT_FALSE(frame.intersects(navigator)) << index;
        for (int other = 0; other < index; ++other)
            EXPECT_FALSE(frame.intersects(bars->PaletteFrame(other))) << index << " and " << other;
        const CPVToolBox* palette = bars->Palette(index);
        EXPECT_GE(palette->width(), palette->fontMetrics().horizontalAdvance(palette->windowTitle()) + 40) << index;
    }
}

// A right click on a palette opens the Palettes menu of the score menu; a second one does not open over it; with
// Recycle on (the default), a palette chosen there takes the clicked palette's place, with it off the clicked one
// stays.
TEST_F(StartedAppTest, PaletteContextMenuIsThePalettesMenu)
{
    ASSERT_TRUE(Start());
    app->OpenDocumentFile(MakeFile("a.enf"));
    CPaletteBars* bars = Frame().GetPaletteBars();
    int tracked = 0;
    std::vector<unsigned> items;
    std::vector<bool> checks;
    unsigned choose = 16390;
    Frame().SetPopupTracker([&](QMenu& popup, QPoint at) -> QAction* {
        ++tracked;
        EXPECT_EQ(at, QPoint(40, 50));
        items = CommandIds(popup);
        checks.clear();
        for (const QAction* action : popup.actions())
            checks.push_back(action->isChecked());
        Frame().ShowPaletteMenu(16384, at);  // re-entry: ignored
        for (QAction* action : popup.actions())
            if (CommandIdOf(action) == choose)
                return action;
        return nullptr;
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(3, 3), QPoint(40, 50));
    const QPoint place = bars->PaletteFrame(1).topLeft();
    QCoreApplication::sendEvent(bars->Palette(1), &click);
    EXPECT_EQ(tracked, 1);
    EXPECT_EQ(items, kPalettesMenu);
    EXPECT_EQ(checks, (std::vector<bool>{true, true, true, true, false, false, false, false, false, false, false,
                                         true, false}));
    EXPECT_TRUE(bars->IsPaletteVisible(6));
    EXPECT_FALSE(bars->IsPaletteVisible(1));
    EXPECT_EQ(bars->PaletteFrame(6).topLeft(), place);
    EXPECT_EQ(CPaletteSet::Global().GetLastShownPalette(), 0);

    Frame().ExecuteCommand(99);  // Recycle off
    choose = 16388;
    QCoreApplication::sendEvent(bars->Palette(2), &click);
    EXPECT_EQ(tracked, 2);
    EXPECT_EQ(checks[11], false);
    EXPECT_TRUE(bars->IsPaletteVisible(4));
    EXPECT_TRUE(bars->IsPaletteVisible(2));

    // Nothing chosen: nothing changes.
    choose = 0;
    const std::vector<bool> before = ShownPalettes(Frame());
    QCoreApplication::sendEvent(bars->Palette(0), &click);
    EXPECT_EQ(ShownPalettes(Frame()), before);
}

// Palette buttons take their state from the command router and send their commands through the frame.
TEST_F(StartedAppTest, PaletteButtonsFollowTheCommandRouter)
{
    ASSERT_TRUE(Start());
    CPaletteBars* bars = Frame().GetPaletteBars();
    CPVToolBox* notes = bars->Palette(0);
    notes->SetButtonSize(QSize(23, 23));
    CPVToolBoxBtn* toggle = notes->AddButton(16385, 1, 2, 3, 4);
    CPVToolBoxBtn* unknown = notes->AddButton(16400, 1, 2, 3, 4);  // no target answers tools yet
    notes->LayoutGrid();
    Frame().ExecuteCommand(16384);
    Frame().UpdateCommandUI();
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->IsChecked());
    EXPECT_FALSE(unknown->isEnabled());

    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(bars->IsPaletteVisible(1));
    Frame().UpdateCommandUI();
    EXPECT_TRUE(toggle->IsChecked());
}

}  // namespace
