// The program's pictures in the real program: with a score open, every tool-box and navigator button shows a
// picture with ink, and the whole main window is kept as a PNG file under the build tree for a person to look at.
#include <filesystem>
#include <iostream>

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "score/Score.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
TEST(ProgramPictures, EveryButtonShowsAPictureInTheMainWindowWithAScoreOpen)
{
    e2e::ProgramHome home("program-pictures");
    const fs::path score = home.Folder() / "pictures.enf";
    {
        CScore made;
        made.SetTitle("Pictures");
        scoretest::AddGridPart(made, 2, 8);
        ASSERT_TRUE(made.SaveEnfFile(score.string()));
    }
    const fs::path window = home.Folder() / "main-window.png";
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())},
                                    "grabwindow=" + QString::fromStdString(window.string()), log))
        << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();

    const QRegularExpression button(QStringLiteral("driver: button (\\d+) bar=(\\d+) inked=(\\d+)"));
    int buttons = 0;
    for (auto match = button.globalMatch(log); match.hasNext();) {
        const auto found = match.next();
        ++buttons;
        EXPECT_GT(found.captured(3).toInt(), 20)
            << "command " << found.captured(1).toStdString() << " on bar " << found.captured(2).toStdString();
    }
    EXPECT_GT(buttons, 50) << log.toStdString();

    ASSERT_TRUE(log.contains("driver: grabbed window")) << log.toStdString();
    EXPECT_TRUE(log.contains("saved=1")) << log.toStdString();
    const QImage image(QString::fromStdString(window.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 600);
    EXPECT_GT(image.height(), 400);
    std::cout << "The main window with a score open: " << window.string() << "\n";
}

}  // namespace
