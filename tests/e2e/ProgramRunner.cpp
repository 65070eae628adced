/*
 * Launches the program or its test driver as a child process inside a throw-away home folder and
 * follows it through its error output. A ProgramHome prepares the folder and its settings first;
 * settings and variables added later reach only processes started after that. Both Start overloads
 * end in StartIn, which builds the child's environment and hands the caller the process. The free
 * functions build on this: they poll the log for a marker text, run the driver to its end, and
 * load a saved score back for checking.
 */
#include "tests/e2e/ProgramRunner.h"

#include <fstream>

#include <QElapsedTimer>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/TestFolders.h"

namespace e2e {

ProgramHome::ProgramHome(const std::string& name) : m_folder(testsupport::FreshOutputFolder("e2e/" + name))
{
    namespace fs = std::filesystem;
    for (const char* sub : {"config/Koranel", "data", "cache", "runtime"})
        fs::create_directories(m_folder / sub);
    // The XDG convention wants a runtime folder that only its owner can enter, so whatever mode
    // the umask gave is replaced.
    fs::permissions(m_folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // Run counter (0x92) past the first run, task window at start-up (0x43) off.
    std::ofstream(m_folder / "config/Koranel/Parlivento.ini") << "[Settings]\n92=5\n43=0\n";
}

void ProgramHome::AddSettings(const std::string& lines)
{
    // Appending keeps the lines under the [Settings] header the constructor wrote, so each must
    // bring its own newline, as in "212=0\n".
    std::ofstream(m_folder / "config/Koranel/Parlivento.ini", std::ios::app) << lines;
}

std::unique_ptr<QProcess> ProgramHome::Start(const QStringList& arguments, const std::filesystem::path& workingFolder)
{
    return StartIn(arguments, workingFolder, Options{});
}

std::unique_ptr<QProcess> ProgramHome::Start(const QStringList& arguments, const Options& options)
{
    return StartIn(arguments, {}, options);
}

std::unique_ptr<QProcess> ProgramHome::StartIn(const QStringList& arguments, const std::filesystem::path& workingFolder,
                                               const Options& options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(m_folder.string());
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_LOGGING_RULES", "parlivento.shell.info=true");
    // Drops a value inherited from the developer's shell; the two loops below can still set one.
    // They run in this order so that a start's own options override the home's variables.
    environment.remove("PARLIVENTO_DATA");
    for (const auto& [name, value] : m_environment)
        environment.insert(name, value);
    for (const auto& [name, value] : options.environment)
        environment.insert(name, value);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(QString::fromStdString((workingFolder.empty() ? m_folder : workingFolder).string()));
    if (options.inChild)
        process->setChildProcessModifier(options.inChild);
    process->start(options.program.isEmpty() ? QStringLiteral(PARLIVENTO_PROGRAM) : options.program, arguments);
    // The result is not checked: a program that fails to start is still returned, in the
    // NotRunning state, and WaitForLog then gives up early.
    process->waitForStarted(10000);
    return process;
}

// Text already in `log` counts, so a marker collected by an earlier call returns true at once
// without reading.
bool WaitForLog(QProcess& process, const QString& text, QString& log, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!log.contains(text)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        process.waitForReadyRead(200);
        log += QString::fromUtf8(process.readAllStandardError());
        if (process.state() == QProcess::NotRunning) {
            // Output may arrive between the read above and the exit, so the rest is drained before
            // the final verdict.
            log += QString::fromUtf8(process.readAllStandardError());
            return log.contains(text);
        }
    }
    return true;
}

bool RunDriverSteps(ProgramHome& home, const QStringList& arguments, const QString& steps, QString& log,
                    int timeoutMs, const QString& answers)
{
    ProgramHome::Options options;
    options.program = QStringLiteral(PARLIVENTO_DRIVER);
    options.environment = {{"PARLIVENTO_DRIVER_STEPS", steps}, {"PARLIVENTO_DRIVER_ANSWERS", answers}};
    auto program = home.Start(arguments, options);
    const bool done = WaitForLog(*program, "driver: done", log, timeoutMs);
    // The marker comes before the exit, so this wait lets the driver end by itself and the next
    // read collects its last lines.
    program->waitForFinished(timeoutMs);
    log += QString::fromUtf8(program->readAllStandardError());
    if (program->state() != QProcess::NotRunning) {
        program->kill();
        program->waitForFinished(timeoutMs);
    }
    return done;
}

QString DriveProgram(ProgramHome& home, const QStringList& files, const QString& answers, const QString& steps,
                     int timeoutMs)
{
    QString log;
    // A non-fatal check, so the caller still gets the log after a failure.
    EXPECT_TRUE(RunDriverSteps(home, files, steps, log, timeoutMs, answers)) << log.toStdString();
    return log;
}

std::unique_ptr<CParlivento4Doc> ReadSavedScore(const std::filesystem::path& path)
{
    auto document = std::make_unique<CParlivento4Doc>();
    document->SetScore(std::make_unique<CScore>());
    CEnfReader reader(path.string(), document.get());
    if (!reader.ReadFile() || !document->GetScore()->LoadEnf(document.get(), reader))
        return nullptr;
    return document;
}

}  // namespace e2e
