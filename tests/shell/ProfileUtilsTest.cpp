/*
 * Exercises the settings helpers that reach a stored value through a string id: the id's text is
 * split at newlines into section, entry and default, and typed readers and writers then work on
 * that key. Raw access from the fixture checks the stored form separately from the helpers' own
 * readers. The later tests build on this, from stored rectangles through fitting a rectangle onto
 * a list of screens to saving and restoring real windows and toolbar layouts. The opening checks
 * of the fixture tests rely on an empty store.
 */
#include "core/ProfileUtils.h"

#include <QMainWindow>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/DesktopUtils.h"
#include "tests/shell/SettingsTestSupport.h"

namespace {

using settingstest::FreshProfileTest;

constexpr unsigned kWindowRect = 63511;  // "Settings\nWindowRect\n0"
constexpr unsigned kPalettes = 63513;    // "ControlBars\nPalettes\n0"
constexpr unsigned kToolBarState = 184;  // "ControlBars\DefaultToolBar"

TEST(ProfileKey, SplitsIntoSectionEntryAndDefault)
{
    std::string section, entry, fallback;
    ASSERT_TRUE(SplitProfileKey(kWindowRect, section, entry, fallback));
    EXPECT_EQ(section, "Settings");
    EXPECT_EQ(entry, "WindowRect");
    EXPECT_EQ(fallback, "0");
    // A text without a newline is still a valid key: all of it becomes the section, and the entry
    // and default left from the previous split are overwritten with empty strings.
    ASSERT_TRUE(SplitProfileKeyText("OnlySection", section, entry, fallback));
    EXPECT_EQ(section, "OnlySection");
    EXPECT_EQ(entry, "");
    EXPECT_EQ(fallback, "");
    EXPECT_FALSE(SplitProfileKey(9, section, entry, fallback));  // no such string
}

using ProfileById = FreshProfileTest;

TEST_F(ProfileById, IntegersFallBackToTheDefaultLine)
{
    // Nothing is stored yet, so the third part of the key supplies the result; a default that is
    // not a number, such as abc, counts as 0.
    EXPECT_EQ(GetProfileIntByKeyText("Settings\nZoomWndFlags\n65796"), 65796);
    EXPECT_EQ(GetProfileIntByKeyText("Settings\nNegative\n-12"), -12);
    EXPECT_EQ(GetProfileIntByKeyText("Settings\nJunk\nabc"), 0);
    EXPECT_EQ(GetProfileIntByKeyText("Settings"), 0);  // no entry name
    // A stored value that cannot be read as an integer is treated like a missing one, so the
    // default comes back until a real 17 replaces it.
    StoreRaw("Settings", "ZoomWndFlags", "not a number");
    EXPECT_EQ(GetProfileIntByKeyText("Settings\nZoomWndFlags\n65796"), 65796);
    StoreRaw("Settings", "ZoomWndFlags", 17);
    EXPECT_EQ(GetProfileIntByKeyText("Settings\nZoomWndFlags\n65796"), 17);

    EXPECT_EQ(GetProfileIntById(kPalettes), 0);
    EXPECT_TRUE(WriteProfileIntById(kPalettes, 3));
    EXPECT_EQ(GetProfileIntById(kPalettes), 3);
    EXPECT_FALSE(WriteProfileIntById(9, 3));
}

TEST_F(ProfileById, BinaryBlocksCopyAtMostTheBufferSize)
{
    char buffer[4] = {'-', '-', '-', '-'};
    EXPECT_FALSE(GetProfileBinaryById(kPalettes, buffer, sizeof buffer));
    ASSERT_TRUE(WriteProfileBinaryById(kPalettes, "abcdef", 6));
    // The size argument bounds the copy, not the stored length: 3 of the 6 bytes arrive, the call
    // still succeeds, and the dash in the fourth place shows that nothing was written past the
    // limit.
    ASSERT_TRUE(GetProfileBinaryById(kPalettes, buffer, 3));
    EXPECT_EQ(std::string(buffer, 4), "abc-");
    char wide[8] = {};
    ASSERT_TRUE(GetProfileBinaryById(kPalettes, wide, sizeof wide));
    EXPECT_EQ(std::string(wide, 7), std::string("abcdef\0", 7));
}

TEST_F(ProfileById, RectanglesAreEightLittleEndianBytes)
{
    // Right and bottom are stored as exclusive edges: -5 + 300 = 295 and 10 + 200 = 210.
    // QRect::right() would give 294, so it cannot be stored as it is.
    ASSERT_TRUE(WriteProfileRectById(kWindowRect, QRect(QPoint(-5, 10), QSize(300, 200))));
    const QByteArray raw = ReadRaw("Settings", "WindowRect").toByteArray();
    EXPECT_EQ(raw, QByteArray("\xFB\xFF\x0A\x00\x27\x01\xD2\x00", 8));  // -5, 10, 295, 210
    QRect back;
    ASSERT_TRUE(GetProfileRectById(kWindowRect, back));
    EXPECT_EQ(back, QRect(QPoint(-5, 10), QSize(300, 200)));

    StoreRaw("Settings", "WindowRect", QByteArray("\x01\x00\x02\x00", 4));
    EXPECT_FALSE(GetProfileRectById(kWindowRect, back));
    StoreRaw("Settings", "WindowRect", QByteArray("\x10\x00\x10\x00\x01\x00\x01\x00", 8));  // right before left
    EXPECT_FALSE(GetProfileRectById(kWindowRect, back));
}

struct PlacementCase {
    const char* name;
    QRect stored;
    QRect expected;
};

TEST(PlaceRectOnScreens, KeepsCutsOrMovesOntoTheNearestScreen)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1024)};
    // A rectangle that overlaps a screen is cut to it: the one at 1800 has 120 columns on the left
    // screen and 280 on the right, so the right part stays. One that overlaps no screen is moved
    // instead and keeps its size if it fits: 1920 + 1280 - 640 = 2560.
    const PlacementCase cases[] = {
        {"inside", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"partly outside is cut", QRect(-100, 900, 800, 600), QRect(0, 900, 700, 150)},
        {"over two screens keeps the larger part", QRect(1800, 100, 400, 300), QRect(1920, 100, 280, 300)},
        {"far right goes to the right screen", QRect(5000, 200, 640, 480), QRect(2560, 200, 640, 480)},
        {"far left goes to the left screen", QRect(-3000, -2000, 640, 480), QRect(0, 0, 640, 480)},
        {"below the right screen", QRect(2500, 3000, 200, 100), QRect(2500, 924, 200, 100)},
        {"too big is made to fit", QRect(10000, 0, 4000, 3000), QRect(1920, 0, 1280, 1024)},
    };
    for (const PlacementCase& c : cases)
        EXPECT_EQ(PlaceRectOnScreens(c.stored, screens), c.expected) << c.name;
    EXPECT_EQ(PlaceRectOnScreens(QRect(1, 2, 3, 4), {}), QRect(1, 2, 3, 4));
}

using SavedWindowPlacement = FreshProfileTest;

TEST_F(SavedWindowPlacement, SavesAndRestoresAWindowOntoTheScreen)
{
    QWidget window;
    EXPECT_FALSE(RestoreWindowRect(kWindowRect, &window));  // nothing stored yet
    const QRect area = GetDesktopWorkArea();
    ASSERT_FALSE(area.isEmpty());
    const QRect inside(area.x() + 10, area.y() + 20, area.width() / 2, area.height() / 2);
    window.setGeometry(inside);
    ASSERT_TRUE(SaveWindowRect(kWindowRect, &window));
    // Moving the window away first means that the geometry checked below can come only from the
    // restore.
    window.setGeometry(area.x(), area.y(), 50, 50);
    ASSERT_TRUE(RestoreWindowRect(kWindowRect, &window));
    EXPECT_EQ(window.geometry(), inside);

    // A rectangle left over from a screen that is gone comes back onto the screen.
    ASSERT_TRUE(WriteProfileRectById(kWindowRect, QRect(area.right() + 5000, area.y() + 10, 100, 80)));
    // The stored rectangle lies wholly beyond the right edge, so it is moved and not cut, which is
    // why its full size is expected below.
    ASSERT_TRUE(RestoreWindowRect(kWindowRect, &window));
    EXPECT_TRUE(area.contains(window.geometry())) << window.geometry().x();
    EXPECT_EQ(window.geometry().size(), QSize(100, 80));
}

TEST_F(SavedWindowPlacement, AMaximisedWindowIsNotSaved)
{
    QWidget window;
    window.setGeometry(10, 10, 200, 100);
    window.setWindowState(Qt::WindowMaximized);
    // The refusal must also leave the store untouched, or the read below would find a rectangle.
    EXPECT_FALSE(SaveWindowRect(kWindowRect, &window));
    QRect stored;
    EXPECT_FALSE(GetProfileRectById(kWindowRect, stored));
}

TEST_F(SavedWindowPlacement, BarStateGoesUnderTheSectionOfTheString)
{
    QMainWindow frame;
    auto* bar = frame.addToolBar("Tools");
    bar->setObjectName("Tools");
    EXPECT_FALSE(LoadBarStateById(kToolBarState, &frame));
    ASSERT_TRUE(SaveBarStateById(kToolBarState, &frame));
    // This id's string has no entry part, so the layout goes into an entry named State, under the
    // string's text as the section.
    EXPECT_TRUE(ReadRaw("ControlBars/DefaultToolBar", "State").isValid());
    EXPECT_TRUE(LoadBarStateById(kToolBarState, &frame));
}

}  // namespace
