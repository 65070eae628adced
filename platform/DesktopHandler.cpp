/*
 * Finds the MIME type of a path and runs xdg-mime to ask for its default program, blocking the
 * caller for a few seconds at most unless the killed process is slow to end.
 */
#include "platform/DesktopHandler.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace platform {

namespace {

constexpr int kStartMs = 2000;
constexpr int kAnswerMs = 3000;

}  // namespace

bool DesktopOpensFilesLike(const std::string& path)
{
    const QString mime = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path)).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    if (!query.waitForStarted(kStartMs))
        return true;
    if (!query.waitForFinished(kAnswerMs)) {
        query.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        query.waitForFinished();
        return true;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return true;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

}  // namespace platform
