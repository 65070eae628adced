// The pictures of the program's buttons: every button of the tool boxes, the navigator and the task window has one
// (from the icon theme, the music font or a drawing of our own, never a letter tile), music pictures tell tools
// apart, the disabled look differs, Breeze stands in when the desktop has no theme, and the ink follows the
// palette.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QToolBar>

#include <gtest/gtest.h>

#include "editor/MusicGlyphPicture.h"
#include "shell/CommandPictures.h"
#include "shell/MenuResources.h"
#include "shell/ShellArtwork.h"
#include "shell/TaskDlg.h"
#include "tests/shell/AppTestSupport.h"

namespace {

using apptest::StartedAppTest;

// Pixels with some ink (not fully transparent).
int InkedPixels(const QImage& image)
{
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qAlpha(image.pixel(x, y)) > 40 ? 1 : 0;
    return inked;
}

// The mean lightness (0-255) of the inked pixels.
int InkLightness(const QImage& image)
{
    long sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 200) {
                sum += QColor(image.pixel(x, y)).lightness();
                ++count;
            }
    return count ? static_cast<int>(sum / count) : -1;
}

QImage Picture(const QIcon& icon, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(24, 24, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(StartedAppTest, EveryToolBoxNavigatorAndTaskButtonHasAPicture)
{
    ASSERT_TRUE(Start());
    int buttons = 0;
    for (unsigned bar : CMainFrame::kBarIds)
        for (QAction* action : Frame().GetBar(bar)->actions()) {
            const unsigned command = CommandIdOf(action);
            if (command == 0)
                continue;
            ++buttons;
            EXPECT_NE(CommandPictureKind(command), ECommandPicture::kNone) << "bar " << bar << " command " << command;
            ASSERT_FALSE(action->icon().isNull()) << "bar " << bar << " command " << command;
            EXPECT_GT(InkedPixels(Picture(action->icon())), 20) << "bar " << bar << " command " << command;
        }
    EXPECT_GT(buttons, 50);
    for (int task = 0; task < CTaskDlg::kTaskCount; ++task) {
        const unsigned command = CTaskDlg::PictureCommand(task);
        EXPECT_NE(CommandPictureKind(command), ECommandPicture::kNone) << "task " << task;
        EXPECT_GT(InkedPixels(CommandIcon(command, 40).pixmap(40, 40).toImage()), 50) << "task " << task;
        // The button's three looks differ: normal, pressed, under the pointer.
        const QImage normal = TaskButtonPicture(command, 0).toImage();
        EXPECT_NE(normal, TaskButtonPicture(command, 1).toImage()) << "task " << task;
        EXPECT_NE(normal, TaskButtonPicture(command, 2).toImage()) << "task " << task;
    }
}

TEST_F(StartedAppTest, MusicPicturesComeFromTheMusicFontAndTellToolsApart)
{
    ASSERT_TRUE(Start());
    const QColor ink(Qt::black);
    const QImage quarter = MusicGlyphPicture({{QStringLiteral("noteQuarterUp"), 0xE1D5}}, 24, ink).toImage();
    const QImage eighth = MusicGlyphPicture({{QStringLiteral("note8thUp"), 0xE1D7}}, 24, ink).toImage();
    ASSERT_FALSE(quarter.isNull());
    ASSERT_FALSE(eighth.isNull());
    EXPECT_GT(InkedPixels(quarter), 20);
    EXPECT_NE(quarter, eighth);
    // A glyph the font does not have gives no picture rather than an empty square.
    EXPECT_TRUE(MusicGlyphPicture({{QStringLiteral("noSuchGlyph"), 0xE000}}, 24, ink).isNull());

    const unsigned musicCommands[] = {32834, 32851, 63505, 63506, 33174, 32988, 32989, 32853};
    std::vector<QImage> seen;
    for (unsigned command : musicCommands) {
        EXPECT_EQ(CommandPictureKind(command), ECommandPicture::kMusic) << command;
        const QImage image = Picture(CommandIcon(command, 24));
        EXPECT_GT(InkedPixels(image), 20) << command;
        for (const QImage& other : seen)
            EXPECT_NE(image, other) << command;
        seen.push_back(image);
    }
}

TEST_F(StartedAppTest, TheDisabledPictureDiffersFromTheNormalOne)
{
    ASSERT_TRUE(Start());
    for (unsigned command : {57601u, 32851u, 32863u}) {  // from the theme, the music font, our own drawing
        const QIcon icon = CommandIcon(command, 24);
        EXPECT_NE(Picture(icon, QIcon::Normal), Picture(icon, QIcon::Disabled)) << command;
    }
}

TEST_F(StartedAppTest, WithNoDesktopThemeTheBreezePicturesShow)
{
    ASSERT_TRUE(Start());
    const QString before = QIcon::themeName();
    const QStringList paths = QIcon::themeSearchPaths();
    // As a start under a bare window manager, or with no display: no theme name, and Qt's own search paths.
    QIcon::setThemeName(QString());
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    UseFallbackIconTheme();
    EXPECT_EQ(QIcon::fallbackThemeName(), "breeze");
    for (unsigned command : {57600u, 57601u, 57603u, 1173u, 33207u}) {
        const QIcon icon = CommandIcon(command, 24);
        EXPECT_FALSE(icon.isNull()) << command;
        EXPECT_GT(InkedPixels(Picture(icon)), 20) << command;
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(before);
}

TEST_F(StartedAppTest, MusicAndDrawnPicturesAreDarkOnLightAndLightOnDark)
{
    ASSERT_TRUE(Start());
    const QPalette before = QApplication::palette();
    QPalette light = before;
    light.setColor(QPalette::ButtonText, QColor(0x20, 0x20, 0x20));
    QPalette dark = before;
    dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
    for (unsigned command : {32851u, 34103u}) {
        QApplication::setPalette(light);
        EXPECT_LT(InkLightness(Picture(CommandIcon(command, 24))), 100) << command;
        QApplication::setPalette(dark);
        EXPECT_GT(InkLightness(Picture(CommandIcon(command, 24))), 160) << command;
    }
    QApplication::setPalette(before);
}

TEST(ProgramIcons, TheProgramAndItsDocumentsHaveIconsOfTheirOwn)
{
    const QImage program = ProgramIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage document = DocumentIcon().pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(InkedPixels(program), 500);
    EXPECT_GT(InkedPixels(document), 500);
    EXPECT_NE(program, document);
}

}  // namespace
