#pragma once

// Runs the real program, headless, in a home of its own: profile, data and runtime folders in a fresh folder of
// the build tree, the shell's log switched on, and a profile that says the program has run before and opens no
// task window, so that no dialog waits at start-up.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QProcess>
#include <QStringList>

class CParlivento4Doc;

namespace e2e {

class ProgramHome {
public:
    explicit ProgramHome(const std::string& name);

    const std::filesystem::path& Folder() const { return m_folder; }
    // Adds lines ("id=value", ids in hexadecimal) to the profile's settings.
    void AddSettings(const std::string& lines);
    // Sets a variable of the environment of every later start (a start's own options still win).
    void SetEnvironment(const QString& name, const QString& value) { m_environment[name] = value; }
    std::filesystem::path RuntimeFolder() const { return m_folder / "runtime"; }

    // Starts the program with `arguments` in working folder `workingFolder` (the home when empty).
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const std::filesystem::path& workingFolder = {});

    // What else a start may ask: another program (the driver), more environment, and a function that runs in
    // the child just before the program does (limits, capabilities).
    struct Options {
        QString program;
        std::map<QString, QString> environment;
        std::function<void()> inChild;
    };
    std::unique_ptr<QProcess> Start(const QStringList& arguments, const Options& options);

private:
    std::unique_ptr<QProcess> StartIn(const QStringList& arguments, const std::filesystem::path& workingFolder,
                                      const Options& options);

    std::filesystem::path m_folder;
    std::map<QString, QString> m_environment;
};

// Waits until `text` appears in what the process wrote to its error output (where the log goes), collecting it
// into `log`; false after `timeoutMs`.
bool WaitForLog(QProcess& process, const QString& text, QString& log, int timeoutMs = 20000);

// Runs the program's driver with `arguments` and the steps `steps` (see ProgramDriver.cpp), answering the program's
// questions with `answers`, until it is done and has ended, collecting its log into `log`; false when it did not
// finish its steps within `timeoutMs`.
bool RunDriverSteps(ProgramHome& home, const QStringList& arguments, const QString& steps, QString& log,
                    int timeoutMs = 60000, const QString& answers = QString());

// Runs the driver on `files` as RunDriverSteps does and answers its log; a driver that did not finish its steps
// within `timeoutMs` fails the running test.
QString DriveProgram(ProgramHome& home, const QStringList& files, const QString& answers, const QString& steps,
                     int timeoutMs);

// A score file the program saved, read back into a document of its own; null when it cannot be read.
std::unique_ptr<CParlivento4Doc> ReadSavedScore(const std::filesystem::path& path);

}  // namespace e2e
