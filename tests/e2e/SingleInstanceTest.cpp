// The real program started twice: the second start hands its files to the first and ends, an empty second
// start only raises the first, a handed-over file that is refused leaves the first running, and a socket left by
// a killed instance does not stop the next start.
#include <csignal>
#include <fstream>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "score/Score.h"
#include "tests/e2e/ProgramRunner.h"

namespace {

constexpr int kSingleInstanceTimeoutMs = 30000;

class SingleInstanceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (first && first->state() != QProcess::NotRunning) {
            first->kill();
            first->waitForFinished(kSingleInstanceTimeoutMs);
        }
    }

    // Starts the first instance and waits until it listens.
    void StartFirst(e2e::ProgramHome& home)
    {
        first = home.Start({});
        ASSERT_TRUE(e2e::WaitForLog(*first, "listening", firstLog, kSingleInstanceTimeoutMs)) << firstLog.toStdString();
    }

    std::unique_ptr<QProcess> first;
    QString firstLog;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsFilesToTheFirstAsAbsolutePathsAndEnds)
{
    e2e::ProgramHome home("handoff");
    StartFirst(home);
    const auto files = home.Folder() / "files";
    std::filesystem::create_directories(files);
    // A path longer than 255 characters with quotes and blanks in it reaches the first instance as it is.
    const std::string longName = std::string(200, 'n') + " \"quoted\"/" + std::string(60, 'm') + " x.enf";
    std::filesystem::create_directories((files / longName).parent_path());
    // Files that really open: the first instance reads what it is handed.
    static const unsigned char kMidi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96,
                                          'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    std::ofstream(files / "tune.mid", std::ios::binary).write(reinterpret_cast<const char*>(kMidi), sizeof kMidi);
    ASSERT_TRUE(CScore().SaveEnfFile((files / longName).string()));
    ASSERT_TRUE(std::filesystem::exists(files / longName));

    auto second = home.Start({"tune.mid", QString::fromStdString(longName)}, files);
    ASSERT_TRUE(second->waitForFinished(kSingleInstanceTimeoutMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    const QString secondLog = QString::fromUtf8(second->readAllStandardError());
    EXPECT_TRUE(secondLog.contains("handed over to the running instance")) << secondLog.toStdString();

    const QString midi = QFileInfo(QString::fromStdString((files / "tune.mid").string())).canonicalFilePath();
    const QString score = QFileInfo(QString::fromStdString((files / longName).string())).canonicalFilePath();
    EXPECT_TRUE(e2e::WaitForLog(*first, "open: " + midi, firstLog, kSingleInstanceTimeoutMs)) << firstLog.toStdString();
    EXPECT_TRUE(e2e::WaitForLog(*first, "open: " + score, firstLog, kSingleInstanceTimeoutMs))
        << firstLog.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, RefusedHandOversLeaveTheFirstRunningAndTheNextFileOpens)
{
    e2e::ProgramHome home("refused");
    // The first instance answers its message boxes as a modal box does: events run while it is up, among them the
    // second instance hanging up.
    e2e::ProgramHome::Options driver{PARLIVENTO_DRIVER,
                                     {{"PARLIVENTO_DRIVER_STEPS", "wait"}, {"PARLIVENTO_DRIVER_MODAL_MS", "1000"}},
                                     {}};
    first = home.Start({}, driver);
    ASSERT_TRUE(e2e::WaitForLog(*first, "listening", firstLog, kSingleInstanceTimeoutMs)) << firstLog.toStdString();

    const auto files = home.Folder() / "files";
    std::filesystem::create_directories(files / "folder.enf");
    std::ofstream(files / "bad.enf") << "this is not a score";
    std::ofstream(files / "notes.txt") << "text";
    ASSERT_TRUE(CScore().SaveEnfFile((files / "good.enf").string()));

    // Until the first instance has said `count` messages.
    const auto waitForMessages = [&](qsizetype count) {
        QElapsedTimer clock;
        clock.start();
        while (firstLog.count(QStringLiteral("message: ")) < count && clock.elapsed() < kSingleInstanceTimeoutMs &&
               first->state() == QProcess::Running) {
            first->waitForReadyRead(200);
            firstLog += QString::fromUtf8(first->readAllStandardError());
        }
        return firstLog.count(QStringLiteral("message: ")) >= count;
    };
    // One after the other, each while the refusal of the one before may still be on the screen.
    for (const char* refused : {"folder.enf", "bad.enf", "notes.txt"}) {
        auto second = home.Start({refused}, files);
        ASSERT_TRUE(second->waitForFinished(kSingleInstanceTimeoutMs));
        EXPECT_EQ(second->exitCode(), 0) << refused;
    }
    EXPECT_TRUE(waitForMessages(3)) << firstLog.toStdString();
    auto second = home.Start({"good.enf"}, files);
    ASSERT_TRUE(second->waitForFinished(kSingleInstanceTimeoutMs));
    const QString good = QFileInfo(QString::fromStdString((files / "good.enf").string())).canonicalFilePath();
    EXPECT_TRUE(e2e::WaitForLog(*first, "open: " + good, firstLog, kSingleInstanceTimeoutMs)) << firstLog.toStdString();
    EXPECT_EQ(first->state(), QProcess::Running) << firstLog.toStdString();
    // Each refusal was said, naming its file.
    for (const char* refused : {"folder.enf", "bad.enf", "notes.txt"})
        EXPECT_TRUE(firstLog.contains(QRegularExpression(QStringLiteral("message: [^\\n]*%1").arg(refused))))
            << refused << "\n" << firstLog.toStdString();
}

TEST_F(SingleInstanceTest, EmptySecondStartOnlyRaisesTheFirst)
{
    e2e::ProgramHome home("raise");
    StartFirst(home);
    auto second = home.Start({});
    ASSERT_TRUE(second->waitForFinished(kSingleInstanceTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(e2e::WaitForLog(*first, "handed over:", firstLog, kSingleInstanceTimeoutMs)) << firstLog.toStdString();
    EXPECT_FALSE(firstLog.contains("open: "));
}

TEST_F(SingleInstanceTest, ASocketLeftByAKilledInstanceDoesNotStopTheNextStart)
{
    e2e::ProgramHome home("stale");
    StartFirst(home);
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(kSingleInstanceTimeoutMs));
    ASSERT_TRUE(std::filesystem::exists(home.RuntimeFolder() / "parlivento-instance"));

    firstLog.clear();
    StartFirst(home);
    EXPECT_EQ(first->state(), QProcess::Running);
    const auto permissions = std::filesystem::status(home.RuntimeFolder() / "parlivento-instance").permissions();
    EXPECT_EQ(permissions & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none)
        << "only the user may reach the socket";
}

}  // namespace
