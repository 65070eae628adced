/*
 * Checks where palettes are placed by default, how a placement is saved and loaded, and how it is
 * applied to the windows. Each palette has one word: x in the low 12 bits, y in the next 12, and a
 * flag for being shown. CaptureOrApplyPlacement(true) packs the windows' frames into these words
 * and false moves the windows back to them; LoadOrSavePlacement passes the words through the
 * profile. The fixture's windows object supplies the screen areas and frames and records what
 * ShowPalette and the apply step did to them.
 */
#include "PaletteTestSupport.h"
#include "core/ProfileUtils.h"

namespace {

// Has to be the id that LoadOrSavePlacement reads, or the damaged value written below would not be
// the one it finds.
constexpr unsigned kPlacementKey = 63513;

using Words = CPaletteSet::Placement;
constexpr std::uint32_t kShown = CPaletteSet::kPlacementVisible;

// The offset (10, 20) is part of every word: palette 4 has its default at (101, 136) and so is
// expected at (111, 156).
TEST_F(PaletteFixture, DefaultPlacementAddsTheWorkAreaOffset)
{
    windows.workArea = QRect(10, 20, 800, 600);
    palette.LoadDefaultPlacement();
    EXPECT_EQ(palette.GetPlacement(),
              (Words {kShown | (20u << 12) | 10u, kShown | (244u << 12) | 10u, kShown | (160u << 12) | 10u,
                      kShown | (450u << 12) | 10u, (156u << 12) | 111u, (156u << 12) | 166u,
                      (156u << 12) | 243u}));

    // Each field keeps 12 bits.
    windows.workArea = QRect(4090, 0, 800, 600);
    // 4090 + 101 = 4191 does not fit in 12 bits and wraps to 4191 - 4096 = 95. The y field above
    // it stays at 136, so the overflow does not spill over.
    palette.LoadDefaultPlacement();
    EXPECT_EQ(CPaletteSet::PlacementPoint(palette.GetPlacement()[4]), QPoint(95, 136));
}

// The default placement in a known workspace: the palettes in rows beside the score's title and first line (right
// of them, else left, else below), never over them, with 8 pixels from the workspace's edges and each other.
TEST_F(PaletteFixture, DefaultPlacementGoesBesideTheFirstLine)
{
    struct Case {
        const char* name;
        QRect keepClear;
        QPoint firstCorner;  // palette 0's top-left corner
    };
    windows.workspace = QRect(100, 50, 1000, 700);
    // The workspace covers x 100 to 1099 and y 50 to 749, so its first free corner is (108, 58). A
    // line ending before x 700 puts the palettes at 700 + 8 = 708, level with its top at 80. When
    // it fills the width, they start below it, at 340 + 8 = 348. A line outside the workspace
    // counts as none.
    const Case cases[] = {
        {"nothing to keep clear", QRect(), QPoint(108, 58)},
        {"room on the right", QRect(100, 80, 600, 200), QPoint(708, 80)},
        {"room on the left only", QRect(500, 80, 600, 200), QPoint(108, 80)},
        {"the page fills the width", QRect(120, 40, 980, 300), QPoint(108, 348)},
        {"the line lies outside the workspace", QRect(2000, 80, 300, 100), QPoint(108, 58)},
    };
    for (const Case& c : cases) {
        windows.keepClear = c.keepClear;
        palette.LoadDefaultPlacement();
        EXPECT_EQ(CPaletteSet::PlacementPoint(palette.GetPlacement()[0]), c.firstCorner) << c.name;
        for (int index = 0; index < CPaletteSet::kPaletteCount; ++index) {
            // Hidden palettes are checked as well, since they take these places once they are
            // shown.
            const QRect frame(CPaletteSet::PlacementPoint(palette.GetPlacement()[static_cast<std::size_t>(index)]),
                              windows.frames[static_cast<std::size_t>(index)].size());
            EXPECT_FALSE(frame.intersects(c.keepClear)) << c.name << " palette " << index;
            EXPECT_GE(frame.left(), windows.workspace.left() + 8) << c.name << " palette " << index;
            // QRect::right() is the last pixel inside, so a frame may end at 1099 - 8 = 1091,
            // which leaves 8 pixels free.
            EXPECT_LE(frame.right(), windows.workspace.right() - 8) << c.name << " palette " << index;
            for (int other = 0; other < index; ++other) {
                const QRect before(
                    CPaletteSet::PlacementPoint(palette.GetPlacement()[static_cast<std::size_t>(other)]),
                    windows.frames[static_cast<std::size_t>(other)].size());
                EXPECT_FALSE(frame.intersects(before)) << c.name << " palettes " << other << " and " << index;
            }
        }
        EXPECT_TRUE(palette.GetPlacement()[0] & CPaletteSet::kPlacementVisible) << c.name;
        EXPECT_FALSE(palette.GetPlacement()[4] & CPaletteSet::kPlacementVisible) << c.name;
    }
}

TEST_F(PaletteFixture, PlacementIsSavedAndLoadedThroughTheProfile)
{
    windows.frames[2].moveTopLeft(QPoint(300, 400));
    // Covers both ends of the range: -20 is clamped to 0, while 4000 still fits below the 12-bit
    // limit of 4095.
    windows.frames[5].moveTopLeft(QPoint(-20, 4000));
    windows.visible = {2, 5};
    palette.CaptureOrApplyPlacement(true);
    EXPECT_EQ(palette.GetPlacement()[2], kShown | (400u << 12) | 300u);
    EXPECT_EQ(palette.GetPlacement()[5], kShown | (4000u << 12)) << "a negative coordinate becomes 0";
    EXPECT_EQ(palette.GetPlacement()[0], 0u);
    ASSERT_TRUE(palette.LoadOrSavePlacement(true));

    // Shares nothing with the first set but the keys and the profile, so equal words must have
    // come through the profile.
    CPaletteSet loaded {keys};
    ASSERT_TRUE(loaded.LoadOrSavePlacement(false));
    EXPECT_EQ(loaded.GetPlacement(), palette.GetPlacement());
}

TEST_F(PaletteFixture, DamagedPlacementValueLeavesTheDefault)
{
    // Six bytes cannot hold the seven words of a placement, so the load has to refuse the value as
    // a whole.
    ASSERT_TRUE(WriteProfileBinaryById(kPlacementKey, "abcdef", 6));
    EXPECT_FALSE(palette.LoadOrSavePlacement(false));
    CPaletteSet defaults {keys};
    defaults.LoadDefaultPlacement();
    EXPECT_EQ(palette.GetPlacement(), defaults.GetPlacement());
}

TEST_F(PaletteFixture, AppliedPlacementStaysInTheWorkArea)
{
    windows.workArea = QRect(0, 0, 800, 600);
    windows.frames[3] = QRect(0, 0, 69, 200);
    palette.LoadDefaultPlacement();
    palette.CaptureOrApplyPlacement(true);
    // Place every palette far outside the smaller screen, then apply.
    windows.frames[0].moveTopLeft(QPoint(1200, 900));
    windows.frames[3].moveTopLeft(QPoint(790, 590));
    windows.frames[6].moveTopLeft(QPoint(100, 100));
    windows.visible = {0, 3};
    palette.CaptureOrApplyPlacement(true);
    // Cleared so that the check below proves that applying shows the palettes again.
    windows.visible.clear();
    palette.CaptureOrApplyPlacement(false);
    // The full width has to fit, but only the upper half of the height. For palette 3, 69 by 200
    // pixels, that gives x = 800 - 69 = 731 and y = 600 - 100 = 500. Palette 6 already lies inside
    // and keeps its place.
    EXPECT_EQ(windows.frames[0].topLeft(), QPoint(750, 600 - 73 / 2));
    EXPECT_EQ(windows.frames[3].topLeft(), QPoint(800 - 69, 500));
    EXPECT_EQ(windows.frames[6].topLeft(), QPoint(100, 100));
    EXPECT_EQ(windows.visible, (std::set<int> {0, 3}));
    for (const QRect& frame : windows.frames) {
        EXPECT_GE(frame.left(), 0);
        EXPECT_LE(frame.x() + frame.width(), 800);
        EXPECT_LE(frame.y() + frame.height() / 2, 600);
    }
}

TEST_F(PaletteFixture, ShownPaletteMovesOffCoincidingCorners)
{
    windows.visible = {0, 1};
    windows.frames[1].moveTopLeft(QPoint(16, 16));
    // Ids count from 16384, so 16388 is palette 4. Its corner (0, 0) coincides with palette 0's,
    // and one step of 16 lands on palette 1's at (16, 16), so it takes a second step to (32, 32).
    palette.ShowPalette(16388, 16504);
    EXPECT_EQ(windows.frames[4].topLeft(), QPoint(32, 32));
    EXPECT_EQ(windows.visible, (std::set<int> {0, 1, 4}));
    EXPECT_EQ(palette.GetLastShownPalette(), 0);

    palette.ShowPalette(16388, 16504);
    EXPECT_EQ(windows.visible, (std::set<int> {0, 1})) << "a visible palette is hidden";
}

TEST_F(PaletteFixture, RecycledPaletteTakesTheRememberedPlace)
{
    palette.SetRecyclePalettes(true);
    windows.visible = {0, 1};
    windows.frames[1].moveTopLeft(QPoint(300, 200));
    // Names palette 1, whose corner the new palette takes over and which is hidden in exchange.
    palette.SetLastShownPalette(16385);
    palette.ShowPalette(16388, 16504);
    EXPECT_EQ(windows.frames[4].topLeft(), QPoint(300, 200));
    EXPECT_EQ(windows.visible, (std::set<int> {0, 4}));

    // Without a remembered palette the last visible one (from the seventh down) is taken.
    palette.ShowPalette(16390, 16536);
    // Counting down from index 6, palette 4 is met before palette 0, so its corner is inherited
    // and palette 0 stays.
    EXPECT_EQ(windows.frames[6].topLeft(), QPoint(300, 200));
    EXPECT_EQ(windows.visible, (std::set<int> {0, 6}));
}

TEST_F(PaletteFixture, ShiftAndCtrlForgetTheRememberedPalette)
{
    palette.SetRecyclePalettes(true);
    windows.visible = {1};
    windows.frames[1].moveTopLeft(QPoint(300, 200));
    palette.SetLastShownPalette(16385);
    // With both keys down, recycling is skipped for this call: there is a beep, palette 1 stays
    // visible, and palette 4 opens at its own corner.
    keys.shift = keys.ctrl = true;
    palette.ShowPalette(16388, 16504);
    EXPECT_EQ(windows.beeps, 1);
    EXPECT_EQ(windows.frames[4].topLeft(), QPoint(0, 0));
    EXPECT_EQ(windows.visible, (std::set<int> {1, 4}));
}

} // namespace
