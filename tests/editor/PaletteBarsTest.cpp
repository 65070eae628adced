#include <QContextMenuEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "editor/PaletteBar.h"
#include "editor/PaletteBars.h"
#include "editor/ToolBox.h"
#include "editor/ToolBoxBtn.h"
#include "platform/CommandTarget.h"

namespace {

struct CheckOne : platform::CommandTarget {
    unsigned checked = 0;
    bool OnUpdateCommand(unsigned id, platform::CmdUI& ui) override
    {
        ui.enabled = true;
        ui.checked = id == checked;
        return true;
    }
};

TEST(PaletteBars, PalettesAreHiddenBoxesThatTheModelMovesAndSelectsIn)
{
    CPaletteBars bars(nullptr);
    EXPECT_EQ(bars.Palette(CPaletteSet::kPaletteCount), nullptr);
    EXPECT_FALSE(bars.IsPaletteVisible(-1));
    CPVToolBox* notes = bars.Palette(0);
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(bars.IsPaletteVisible(0));
    // The first button of "Notes & Rests" is the flyout of the notes, its face "Note 1/4".
    ASSERT_FALSE(notes->Controls().empty());
    auto* owner = dynamic_cast<CPVToolBoxBtn*>(notes->Controls().front());
    ASSERT_TRUE(owner && owner->GetFlyout());
    EXPECT_EQ(owner->GetCommandId(), 16403);

    bars.FloatPalette(0, QPoint(300, 200));
    bars.SetPaletteShown(0, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notes));
    EXPECT_TRUE(bars.IsPaletteVisible(0));
    EXPECT_EQ(bars.PaletteFrame(0).topLeft(), QPoint(300, 200));
    EXPECT_TRUE(bars.WorkArea().isValid());

    bars.SelectToolButton(0, 16401);
    EXPECT_EQ(owner->GetCommandId(), 16401);
    EXPECT_EQ(owner->Bitmaps(), (std::array<int, 4>{41004, 41007, 41006, 41005}));

    CheckOne router;
    router.checked = 16401;
    bars.RefreshToolButtons();  // without a router nothing changes
    EXPECT_FALSE(owner->IsChecked());
    bars.SetRouter(&router);
    bars.RefreshToolButtons();
    EXPECT_TRUE(owner->IsChecked());
    bars.SetPaletteShown(0, false);
    EXPECT_FALSE(bars.IsPaletteVisible(0));
}

// Each palette carries its control id and caption; the palette windows are told from others by that id, on the
// window itself or on its top child.
TEST(PaletteBars, PalettesCarryTheirIdsAndCaptions)
{
    CPaletteBars bars(nullptr);
    const char* const captions[] = {"Notes & Rests", "Barlines & Repeats", "Clefs & Signatures", "Articulations",
                                    "Dynamics",      "Tempo",              "Text and Tools"};
    for (int index = 0; index < CPaletteSet::kPaletteCount; ++index) {
        const auto* palette = static_cast<const CPaletteBar*>(bars.Palette(index));
        EXPECT_EQ(palette->PaletteId(), 16384 + index);
        EXPECT_EQ(palette->windowTitle(), QString::fromUtf8(captions[index]));
        EXPECT_TRUE(CPaletteBars::IsPaletteWindow(palette));
    }
    EXPECT_FALSE(CPaletteBars::IsPaletteWindow(nullptr));
    QWidget holder;
    EXPECT_FALSE(CPaletteBars::IsPaletteWindow(&holder));
    auto* below = new QWidget(&holder);
    below->setProperty("ctrlId", 16384);
    auto* top = new QWidget(&holder);
    top->setProperty("ctrlId", 16391);  // the next id is no palette's
    EXPECT_FALSE(CPaletteBars::IsPaletteWindow(&holder));
    below->raise();
    EXPECT_TRUE(CPaletteBars::IsPaletteWindow(&holder));
}

// A right click on a palette's button reaches the palette menu with the palette's id; buttons post their commands
// to the sink; closing the flyouts hides an open one.
TEST(PaletteBars, ButtonsForwardTheirContextMenuAndCommands)
{
    CPaletteBars bars(nullptr);
    std::vector<std::pair<int, QPoint>> menus;
    std::vector<int> commands;
    bars.SetMenuHandler([&](int id, QPoint at) { menus.emplace_back(id, at); });
    bars.SetCommandSink([&](int id) { commands.push_back(id); });
    CPVToolBox* dynamics = bars.Palette(4);
    dynamics->SetButtonSize(QSize(23, 23));
    auto* owner = dynamics->AddButton(16508, 1, 2, 3, 4);
    CPVToolBox* flyout = owner->CreateFlyout(nullptr);
    flyout->AddButton(16509, 5, 6, 7, 8);
    dynamics->LayoutGrid();
    bars.SetPaletteShown(4, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dynamics));

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(405, 305));
    QCoreApplication::sendEvent(owner, &click);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].first, 16388);
    EXPECT_EQ(menus[0].second, QPoint(405, 305));

    QTest::mouseClick(owner, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(commands, std::vector<int>{16508});

    flyout->show();
    bars.CloseFlyouts();
    EXPECT_FALSE(flyout->isVisible());
    EXPECT_TRUE(dynamics->isVisible());
}

}  // namespace
