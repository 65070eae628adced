// A page whose recognition once ended the whole program (the rest recogniser read a row below the page through a
// null row record, a segmentation fault on a worker thread, which no guard of the batch can catch) recognised in the
// real program beside a score the user was editing: the score opened first and edited, the page in its image
// window, File > Recognize... on it; the program is still running afterwards, the edited score still open with its
// change, and saving it writes the change to its file.
#include <filesystem>
#include <memory>
#include <string>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/TestFolders.h"

namespace {

namespace fs = std::filesystem;
constexpr int kHostilePageTimeoutMs = 180000;

TEST(HostilePageRecognitionProgram, AHostilePageIsRecognisedBesideAnEditedScoreThatCanStillBeSaved)
{
    e2e::ProgramHome home("recognition-hostile-page");
    const fs::path kept = home.Folder() / "kept.enf";
    {
        CScore score;
        score.SetTitle("Kept");
        scoretest::AddGridPart(score, 2, 4);
        ASSERT_TRUE(score.SaveEnfFile(kept.string()));
    }
    const fs::path page = home.Folder() / "page.tif";
    fs::copy_file(testsupport::TestDataFile("hostile/recognition-rest-ink-null-row.tif"), page);
    fs::permissions(page, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path recognised = home.Folder() / "recognised.enf";
    // The score's tempo changed once (to 61); the options (20783) and the System Report (281) accepted when they
    // come; File > Recognize... (32863) in the page's window, the last opened; the score's state; its window, the
    // first listed (0xFF00), brought forward and saved; its state again.
    const QString steps = QStringLiteral(
        "edit=1;dialog=20783@1;dialog=281@1;menu=32863;state;command=65280;save;state");
    const QString answers = QStringLiteral("file=%1=0").arg(QString::fromStdString(recognised.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(kept.string()), QString::fromStdString(page.string())},
                                    steps, log, kHostilePageTimeoutMs, answers))
        << "the program ended before its steps were done\n"
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32863 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 20783")) << log.toStdString();
    const QString keptPath = QRegularExpression::escape(QString::fromStdString(kept.string()));
    EXPECT_TRUE(log.contains(QRegularExpression("driver: state path='" + keptPath + "' modified=1 retrieved=\\d tempo=61")))
        << "the edited score is still open after the recognition\n"
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("driver: state path='" + keptPath + "' modified=0 retrieved=\\d tempo=61")))
        << "and saved\n"
        << log.toStdString();
    const std::unique_ptr<CParlivento4Doc> saved = e2e::ReadSavedScore(kept);
    ASSERT_NE(saved, nullptr);
    int beat = 0, dots = 0, rate = 0;
    saved->GetScore()->GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(rate, 61) << "the change reached the file";
}

}  // namespace
