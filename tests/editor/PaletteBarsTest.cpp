#include <QTest>

#include <gtest/gtest.h>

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

TEST(PaletteBars, PalettesAreEmptyHiddenBoxesThatTheModelMovesAndSelectsIn)
{
    CPaletteBars bars(nullptr);
    EXPECT_EQ(bars.Palette(CPaletteSet::kPaletteCount), nullptr);
    EXPECT_FALSE(bars.IsPaletteVisible(-1));
    CPVToolBox* notes = bars.Palette(0);
    ASSERT_NE(notes, nullptr);
    EXPECT_TRUE(notes->Controls().empty());
    EXPECT_FALSE(bars.IsPaletteVisible(0));

    notes->SetButtonSize(QSize(23, 23));
    auto* owner = notes->AddButton(16400, 1, 2, 3, 4);
    CPVToolBox* flyout = owner->CreateFlyout(nullptr);
    flyout->AddButton(16401, 5, 6, 7, 8);
    notes->LayoutGrid();

    bars.FloatPalette(0, QPoint(300, 200));
    bars.SetPaletteShown(0, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(notes));
    EXPECT_TRUE(bars.IsPaletteVisible(0));
    EXPECT_EQ(bars.PaletteFrame(0).topLeft(), QPoint(300, 200));
    EXPECT_TRUE(bars.WorkArea().isValid());

    bars.SelectToolButton(0, 16401);
    EXPECT_EQ(owner->GetCommandId(), 16401);
    EXPECT_EQ(owner->Bitmaps(), (std::array<int, 4>{5, 6, 7, 8}));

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

}  // namespace
