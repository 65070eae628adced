/*
 * Derives a document's title from its path, tests whether a file can be opened, and words the
 * message when it cannot. The reason is worked out afresh from the file's state after the failure,
 * not taken from the failed open.
 */
#include "platform/Document.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Strings.h"
#include "platform/Ui.h"

namespace platform {

namespace {

constexpr unsigned kFailedToOpenDocument = 61697;  // "Failed to open document \"%1\"."
constexpr unsigned kIsAFolder = 64133;
constexpr unsigned kPermissionDenied = 64134;
constexpr unsigned kDoesNotExist = 64135;
constexpr unsigned kCannotBeRead = 64136;

}  // namespace

std::string OpenFailureText(const std::string& path)
{
    std::string text = LoadString(kFailedToOpenDocument);
    // Only the first placeholder is replaced; a string without one leaves the path out of the
    // message.
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    const QFileInfo info(QString::fromStdString(path));
    unsigned reason = kCannotBeRead;
    // A folder exists and may be readable, so it is tested first; what passes all three tests
    // keeps the general reason.
    if (info.isDir())
        reason = kIsAFolder;
    else if (!info.exists())
        reason = kDoesNotExist;
    else if (!info.isReadable())
        reason = kPermissionDenied;
    return text + "\n" + LoadString(reason);
}

void Document::SetPathName(const std::string& path)
{
    m_pathName = path;
    m_title = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

bool Document::OnOpenDocument(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    // The file is opened only as a test and closes on return. Path and title are not set here.
    if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly))
        return true;
    MessageBox(OpenFailureText(path), Buttons::Ok, Icon::Error);
    return false;
}

}  // namespace platform
