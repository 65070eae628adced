// The mini console in the main window: its fixed layout, its buttons working on the score of the active score
// view (and on nothing else), the play button checked while the score plays, and the Playback menus.
#include "tests/console/ConsoleFixture.h"

#include <QMenu>
#include <QToolBar>

#include "console/PVMiniConsole.h"
#include "editor/ToolBoxBtn.h"
#include "editor/ToolBoxSlider.h"
#include "shell/MenuResources.h"

namespace {

using consoletest::ConsoleTest;
using MiniConsoleTest = ConsoleTest;

TEST(MiniConsoleLayoutTest, FourButtonsInARowAndTheSliderUnderThem)
{
    CPVMiniConsole console;
    EXPECT_EQ(console.size(), QSize(124, 44));
    const struct {
        int command;
        QRect place;
    } expected[] = {{1171, {2, 2, 31, 24}}, {1172, {33, 2, 29, 24}}, {1173, {62, 2, 29, 24}}, {1174, {91, 2, 31, 24}}};
    for (const auto& button : expected) {
        ASSERT_NE(console.GetButton(button.command), nullptr) << button.command;
        EXPECT_EQ(console.GetButton(button.command)->geometry(), button.place) << button.command;
    }
    EXPECT_EQ(console.GetSlider()->geometry().left(), 2);
    EXPECT_EQ(console.GetSlider()->geometry().bottom() + 1, 42);
    // Every picture is drawn: a face in each state, the slider's groove and thumb.
    for (int id = 652; id <= 672; ++id)
        EXPECT_FALSE(CPVMiniConsole::DrawPicture(id).isNull()) << id;
    EXPECT_NE(CPVMiniConsole::DrawPicture(653).toImage(), CPVMiniConsole::DrawPicture(654).toImage())
        << "the disabled picture differs";
}

TEST_F(MiniConsoleTest, TheButtonsAreOffWithoutAScoreViewAndFollowTheFrameWithOne)
{
    ASSERT_TRUE(Start());
    CPVMiniConsole* console = Frame().GetMiniConsole();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->parentWidget(), Frame().GetBar(501));
    Frame().UpdateCommandUI();
    for (int command : {1171, 1172, 1173, 1174})
        EXPECT_FALSE(console->GetButton(command)->isEnabled()) << command;
    EXPECT_FALSE(console->GetSlider()->isEnabled());

    OpenQuarters(1);
    Frame().UpdateCommandUI();
    for (int command : {1171, 1172, 1173, 1174})
        EXPECT_TRUE(console->GetButton(command)->isEnabled()) << command;
    EXPECT_TRUE(console->GetSlider()->isEnabled());

    // The score's MIDI overview is active: nothing to play from here.
    ASSERT_TRUE(Run(33133));
    QCoreApplication::processEvents();
    ASSERT_EQ(Frame().GetActiveFrame()->GetViewKind(), 2);
    Frame().UpdateCommandUI();
    for (int command : {1171, 1172, 1173, 1174})
        EXPECT_FALSE(console->GetButton(command)->isEnabled()) << command;
    EXPECT_FALSE(Run(1173));
    Advance(0.2);
    EXPECT_FALSE(Midi().IsPlaying());
}

TEST_F(MiniConsoleTest, PlayIsCheckedWhileTheScorePlays)
{
    OpenQuarters(1);
    CPVMiniConsole* console = Frame().GetMiniConsole();
    Frame().UpdateCommandUI();
    ASSERT_TRUE(Run(1173));
    EXPECT_TRUE(Midi().IsPlaying());
    EXPECT_TRUE(console->GetButton(1173)->IsChecked());
    Advance(0.6);
    EXPECT_EQ(Keys(TakeNoteOns()), (std::vector<int>{60, 64}));
    ASSERT_TRUE(Run(1173));
    EXPECT_FALSE(console->GetButton(1173)->IsChecked()) << "paused";
    ASSERT_TRUE(Run(1173));
    EXPECT_TRUE(console->GetButton(1173)->IsChecked());
    // The piece ends by itself: the player's notice unchecks the button.
    Advance(2.0);
    EXPECT_FALSE(Midi().IsPlaying());
    EXPECT_FALSE(console->GetButton(1173)->IsChecked());
    // Played from the Playback menu, the mini console follows as well.
    ASSERT_TRUE(Run(32869));
    EXPECT_TRUE(console->GetButton(1173)->IsChecked());
    ASSERT_TRUE(Run(1172));
    EXPECT_FALSE(Midi().IsPlaying());
    EXPECT_FALSE(console->GetButton(1173)->IsChecked());
    ASSERT_TRUE(Run(1171));
    EXPECT_EQ(Midi().GetCurrentPosition(), -1);
}

TEST(PlaybackMenuTest, ScoresHavePlaybackAndMidiDocumentsRealtime)
{
    const struct {
        unsigned menu;
        const char* title;
    } menus[] = {{129, "&Playback"}, {20753, "Real&time"}};
    for (const auto& entry : menus) {
        const QList<QMenu*> built = BuildMenu(entry.menu, nullptr);
        QMenu* playback = nullptr;
        for (QMenu* menu : built)
            if (menu->title() == entry.title)
                playback = menu;
        ASSERT_NE(playback, nullptr) << entry.menu;
        for (unsigned command : {32869u, 32870u, 32871u, 32881u, 32872u, 32794u, 22474u, 22433u})
            EXPECT_EQ(FindMenuItemById(playback, command), playback) << entry.menu << ": " << command;
        qDeleteAll(built);
    }
}

}  // namespace
