// Score documents in the real program: files named on the command line open by their extension, and failures and
// refusals are named while the program runs on; through the program's own body with a scripted user: a failed save
// keeps the old file and names it, and the work of a killed program is offered and retrieved at the next start.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "score/Score.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/FileBytes.h"

namespace {

namespace fs = std::filesystem;
constexpr int kScoreDocumentTimeoutMs = 30000;

void WriteScore(const fs::path& path, const std::string& missingImage = {})
{
    CScore score;
    score.SetTitle("Sonata");
    CPart* part = scoretest::AddGridPart(score, 2, 4);
    if (!missingImage.empty())
        part->SetPageImage(0, missingImage, 0);
    ASSERT_TRUE(score.SaveEnfFile(path.string()));
}

void WriteMidi(const fs::path& path, std::size_t cut = 0)
{
    static const unsigned char kMidi[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96,
                                          'M', 'T', 'r', 'k', 0, 0, 0, 8, 0, 0x90, 60, 100, 96, 0xFF, 0x2F, 0};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(kMidi),
                                                static_cast<std::streamsize>(sizeof kMidi - cut));
}

QString Canonical(const fs::path& path)
{
    return QString::fromStdString(fs::canonical(path).string());
}

// Stops a process that still runs (one that waits in a message box, or waits for the test).
void Stop(QProcess& process)
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kScoreDocumentTimeoutMs);
    }
}

TEST(ScoreDocumentProgram, FilesOnTheCommandLineOpenByTheirExtension)
{
    e2e::ProgramHome home("open-by-extension");
    const fs::path files = home.Folder() / "files.d";
    fs::create_directories(files);
    WriteScore(files / "score.enf");
    WriteMidi(files / "TUNE.MID");
    auto program = home.Start({QString::fromStdString((files / "score.enf").string()),
                               QString::fromStdString((files / "TUNE.MID").string())});
    QString log;
    EXPECT_TRUE(e2e::WaitForLog(*program, "open: " + Canonical(files / "TUNE.MID"), log, kScoreDocumentTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("open: " + Canonical(files / "score.enf"))) << log.toStdString();
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    Stop(*program);
}

// A file named on the command line that is refused: the program says which file and why, and runs on without it
// (the driver answers the message as a user would, then ends the program normally).
struct RefusalCase {
    const char* name;
    std::function<void(const fs::path& file)> write;
    QString why;
};

TEST(ScoreDocumentProgram, ARefusedFileOnTheCommandLineIsSaidAndTheProgramRunsOn)
{
    const std::vector<RefusalCase> cases = {
        {"score", [](const fs::path& f) { WriteScore(f); }, "its name has no extension"},
        {"notes.txt", [](const fs::path& f) { std::ofstream(f) << "text"; }, "unknown file type: .txt"},
        {"header.enf", [](const fs::path& f) { std::ofstream(f) << "RIFF and more"; }, "not an ENF score file"},
        {"folder.enf", [](const fs::path& f) { fs::create_directories(f); }, "The path is a folder."},
        {"cut.mid", [](const fs::path& f) { WriteMidi(f, 5); }, " at position "},
    };
    for (const RefusalCase& c : cases) {
        e2e::ProgramHome home(std::string("refused-") + c.name);
        const fs::path file = home.Folder() / "dotted.folder" / c.name;
        fs::create_directories(file.parent_path());
        c.write(file);
        e2e::ProgramHome::Options options;
        options.program = QStringLiteral(PARLIVENTO_DRIVER);
        options.environment = {{"PARLIVENTO_DRIVER_STEPS", "state"}};
        auto driver = home.Start({QString::fromStdString(file.string())}, options);
        QString log;
        EXPECT_TRUE(e2e::WaitForLog(*driver, "driver: done", log, kScoreDocumentTimeoutMs))
            << c.name << log.toStdString();
        // A program that ended while its log was read is finished already; waitForFinished answers false then.
        ASSERT_TRUE(driver->state() == QProcess::NotRunning || driver->waitForFinished(kScoreDocumentTimeoutMs))
            << c.name;
        log += QString::fromUtf8(driver->readAllStandardError());
        EXPECT_EQ(driver->exitCode(), 0) << c.name << log.toStdString();
        EXPECT_TRUE(log.contains("driver: state none")) << c.name << log.toStdString();
        const auto message = QRegularExpression(QStringLiteral("message: [^\\n]*\\Q%1\\E").arg(c.name)).match(log);
        EXPECT_TRUE(message.hasMatch()) << c.name << log.toStdString();
        EXPECT_TRUE(log.contains(c.why)) << c.name << ": " << c.why.toStdString() << "\n" << log.toStdString();
    }
}

struct FailureCase {
    const char* name;
    std::function<void(const fs::path& file)> write;
    std::vector<QString> expected;  // pieces of the message, in the log
};

TEST(ScoreDocumentProgram, FilesThatCannotBeShownAreNamedInAMessage)
{
    const std::vector<FailureCase> cases = {
        {"cut.mid", [](const fs::path& f) { WriteMidi(f, 5); }, {"message: ", "cut.mid", " at position "}},
        {"import.nif",
         [](const fs::path& f) { std::ofstream(f) << "RIFX"; },
         {"message: ", "import.nif", "is not a valid NIFF file"}},
        {"scanned.enf",
         [](const fs::path& f) { WriteScore(f, (f.parent_path() / "gone.tif").string()); },
         {"message: Invalid image associations."}},
    };
    for (const FailureCase& c : cases) {
        e2e::ProgramHome home(std::string("named-") + c.name);
        const fs::path file = home.Folder() / c.name;
        c.write(file);
        auto program = home.Start({QString::fromStdString(file.string())});
        QString log;
        EXPECT_TRUE(e2e::WaitForLog(*program, c.expected.front(), log, kScoreDocumentTimeoutMs))
            << c.name << log.toStdString();
        // The message box waits for the user; what it says is in the log already.
        program->waitForReadyRead(500);
        log += QString::fromUtf8(program->readAllStandardError());
        for (const QString& piece : c.expected)
            EXPECT_TRUE(log.contains(piece)) << c.name << ": " << piece.toStdString() << "\n" << log.toStdString();
        Stop(*program);
    }
}

// Drops, for the child, the powers that let root write into a folder that is not writable; false when that
// cannot be done here.
bool DropFolderOverrides()
{
    if (::geteuid() != 0)
        return true;
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            return false;
    return true;
}

// Whether a child without those powers is refused a file in a folder of mode 0500.
bool ReadOnlyFoldersHold(const fs::path& folder)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!DropFolderOverrides())
            ::_exit(2);
        // The dropped powers take effect at the next program, as for the driver.
        const std::string probe = (folder / "probe").string();
        ::execl("/usr/bin/touch", "touch", probe.c_str(), static_cast<char*>(nullptr));
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // touch fails (status 1) when the folder holds.
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(ScoreDocumentProgram, AFileThatCannotBeReadIsSaidAsPermissionDenied)
{
    e2e::ProgramHome home("refused-unreadable");
    const fs::path folder = home.Folder() / "locked";
    fs::create_directories(folder);
    // The same powers that let root write into a read-only folder let it read an unreadable file.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    const bool holds = ReadOnlyFoldersHold(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    if (!holds)
        GTEST_SKIP() << "this machine lets the test read unreadable files";
    const fs::path score = home.Folder() / "secret.enf";
    WriteScore(score);
    fs::permissions(score, fs::perms::none, fs::perm_options::replace);
    e2e::ProgramHome::Options options;
    options.program = QStringLiteral(PARLIVENTO_DRIVER);
    options.environment = {{"PARLIVENTO_DRIVER_STEPS", "state"}};
    options.inChild = [] { DropFolderOverrides(); };
    auto driver = home.Start({QString::fromStdString(score.string())}, options);
    QString log;
    EXPECT_TRUE(e2e::WaitForLog(*driver, "driver: done", log, kScoreDocumentTimeoutMs)) << log.toStdString();
    fs::permissions(score, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    EXPECT_TRUE(log.contains("secret.enf")) << log.toStdString();
    EXPECT_TRUE(log.contains("Permission denied.")) << log.toStdString();
    Stop(*driver);
}

class FailedSaveTest : public ::testing::Test {
protected:
    // Opens the score, edits it and saves it through the driver, started with `inChild`; answers the log.
    QString EditAndSave(e2e::ProgramHome& home, const fs::path& score, std::function<void()> inChild)
    {
        e2e::ProgramHome::Options options;
        options.program = QStringLiteral(PARLIVENTO_DRIVER);
        options.environment = {{"PARLIVENTO_DRIVER_STEPS", "edit=2;save;state"}};
        options.inChild = std::move(inChild);
        auto driver = home.Start({QString::fromStdString(score.string())}, options);
        QString log;
        EXPECT_TRUE(e2e::WaitForLog(*driver, "driver: done", log, kScoreDocumentTimeoutMs)) << log.toStdString();
        Stop(*driver);
        return log;
    }
};

TEST_F(FailedSaveTest, AReadOnlyFolderKeepsTheOldFileAndNamesIt)
{
    e2e::ProgramHome home("save-read-only");
    const fs::path folder = home.Folder() / "locked";
    fs::create_directories(folder);
    const fs::path score = folder / "tune.enf";
    WriteScore(score);
    const std::string before = testsupport::FileText(score);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    if (!ReadOnlyFoldersHold(folder)) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        GTEST_SKIP() << "this machine lets the test write into read-only folders";
    }
    const QString log = EditAndSave(home, score, [] { DropFolderOverrides(); });
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_TRUE(log.contains("message: The file \"tune.enf\" could not be saved")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=1")) << log.toStdString();
    EXPECT_EQ(testsupport::FileText(score), before);
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "tune.enf") << "no temporary file is left";
}

TEST_F(FailedSaveTest, AFullDiskKeepsTheOldFileAndNamesIt)
{
    e2e::ProgramHome home("save-full-disk");
    const fs::path score = home.Folder() / "tune.enf";
    WriteScore(score);
    const std::string before = testsupport::FileText(score);
    const rlim_t limit = before.size() / 2;
    // The disk is full for the program once its file passes half the old size; the signal of a file grown past
    // the limit is ignored, so the write fails as on a full disk.
    const QString log = EditAndSave(home, score, [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
    });
    EXPECT_TRUE(log.contains("message: The file \"tune.enf\" could not be saved")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=1")) << log.toStdString();
    EXPECT_EQ(testsupport::FileText(score), before);
}

TEST(ScoreDocumentProgram, TheWorkOfAKilledProgramIsOfferedAndRetrieved)
{
    e2e::ProgramHome home("recovery");
    // Save after every three operations; nothing by the minute.
    home.AddSettings("70=1\n76=3\n");
    const fs::path score = home.Folder() / "tune.enf";
    WriteScore(score);
    const fs::path temp = home.Folder() / "tmp";
    fs::create_directories(temp);
    const fs::path recoveryFolder = home.Folder() / "cache" / "Koranel" / "Parlivento" / "Autosave";

    e2e::ProgramHome::Options first;
    first.program = QStringLiteral(PARLIVENTO_DRIVER);
    first.environment = {{"PARLIVENTO_DRIVER_STEPS", "edit=7;state;wait"},
                         {"TMPDIR", QString::fromStdString(temp.string())},
                         {"TEMP", QString::fromStdString(temp.string())}};
    auto killed = home.Start({QString::fromStdString(score.string())}, first);
    QString log;
    ASSERT_TRUE(e2e::WaitForLog(*killed, "driver: waiting", log, kScoreDocumentTimeoutMs)) << log.toStdString();
    ASSERT_TRUE(log.contains("tempo=67")) << log.toStdString();
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(kScoreDocumentTimeoutMs));

    // The sixth edit was the last one saved.
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(recoveryFolder))
        if (entry.path().extension() == ".enf")
            left.push_back(entry.path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(fs::status(recoveryFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    const std::string autosaved = testsupport::FileText(left.front());
    for (const auto& entry : fs::recursive_directory_iterator(home.Folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("recover", 0) == 0) {
            EXPECT_EQ(entry.path().parent_path(), recoveryFolder) << entry.path();
        }
    }

    const fs::path saved = home.Folder() / "retrieved.enf";
    e2e::ProgramHome::Options second = first;
    second.environment["PARLIVENTO_DRIVER_STEPS"] = "state;save;state";
    second.environment["PARLIVENTO_DRIVER_ANSWERS"] = QString::fromStdString("yes,file=" + saved.string() + "=0");
    auto restarted = home.Start({}, second);
    log.clear();
    ASSERT_TRUE(e2e::WaitForLog(*restarted, "driver: done", log, kScoreDocumentTimeoutMs)) << log.toStdString();
    Stop(*restarted);
    EXPECT_TRUE(log.contains("message: Parlivento 5.3.4 ended abnormally.")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: state path='' modified=1 retrieved=1 tempo=66")) << log.toStdString();
    EXPECT_TRUE(log.contains("state path='" + QString::fromStdString(saved.string()) + "' modified=0"))
        << "Save asked for a name\n" << log.toStdString();
    EXPECT_TRUE(log.contains("unscripted 0")) << log.toStdString();
    EXPECT_EQ(testsupport::FileText(saved), autosaved) << "the retrieved work is the last autosave";
    EXPECT_FALSE(fs::exists(left.front())) << "an offered file is gone";
}

// Two scores open when the program is killed, each saved for recovery after its edit: the next start asks one
// question that names both, and opens each once under its own title, modified and without a path.
TEST(ScoreDocumentProgram, TheWorkOfSeveralScoresIsOfferedInOneQuestionUnderTheirTitles)
{
    e2e::ProgramHome home("recovery-several");
    // Save after every operation; nothing by the minute.
    home.AddSettings("70=1\n76=1\n");
    const fs::path tune = home.Folder() / "tune.enf";
    const fs::path song = home.Folder() / "song.enf";
    WriteScore(tune);
    WriteScore(song);
    const fs::path temp = home.Folder() / "tmp";
    fs::create_directories(temp);
    const fs::path recoveryFolder = home.Folder() / "cache" / "Koranel" / "Parlivento" / "Autosave";

    // The first score's tempo edited; a quarter note clicked into the second (the window in front).
    e2e::ProgramHome::Options first;
    first.program = QStringLiteral(PARLIVENTO_DRIVER);
    first.environment = {{"PARLIVENTO_DRIVER_STEPS", "edit=1;keys=3;click=left:1,1,16000,32772;documents;wait"},
                         {"TMPDIR", QString::fromStdString(temp.string())},
                         {"TEMP", QString::fromStdString(temp.string())}};
    auto killed = home.Start({QString::fromStdString(tune.string()), QString::fromStdString(song.string())}, first);
    QString log;
    ASSERT_TRUE(e2e::WaitForLog(*killed, "driver: waiting", log, kScoreDocumentTimeoutMs)) << log.toStdString();
    ASSERT_TRUE(log.contains("driver: documents tune.enf:1 song.enf:1")) << log.toStdString();
    ::kill(static_cast<pid_t>(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(kScoreDocumentTimeoutMs));
    int left = 0;
    for (const auto& entry : fs::directory_iterator(recoveryFolder))
        left += entry.path().extension() == ".enf" ? 1 : 0;
    ASSERT_EQ(left, 2);

    e2e::ProgramHome::Options second = first;
    second.environment["PARLIVENTO_DRIVER_STEPS"] = "titles";
    second.environment["PARLIVENTO_DRIVER_ANSWERS"] = "yes";
    auto restarted = home.Start({}, second);
    log.clear();
    ASSERT_TRUE(e2e::WaitForLog(*restarted, "driver: done", log, kScoreDocumentTimeoutMs)) << log.toStdString();
    Stop(*restarted);
    EXPECT_EQ(log.count("message: Parlivento"), 1) << "one question\n" << log.toStdString();
    const auto question = QRegularExpression("message: Parlivento [^\\n]* ended abnormally\\.\\n[^\\n]*\\n\\n"
                                             "([^\\n]*)\\n([^\\n]*)\\n")
                              .match(log);
    ASSERT_TRUE(question.hasMatch()) << log.toStdString();
    QStringList named = {question.captured(1), question.captured(2)};
    named.sort();
    EXPECT_EQ(named, (QStringList{"song.enf", "tune.enf"})) << log.toStdString();
    const auto titles = QRegularExpression("driver: titles ([^\\n]*)").match(log);
    ASSERT_TRUE(titles.hasMatch()) << log.toStdString();
    QStringList opened = titles.captured(1).split('|');
    opened.sort();
    EXPECT_EQ(opened, (QStringList{"song.enf:1", "tune.enf:1"})) << log.toStdString();
}

}  // namespace
