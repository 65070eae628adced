#include "platform/Document.h"

#include <QFile>
#include <QFileInfo>

#include "platform/Strings.h"
#include "platform/Ui.h"

namespace platform {

namespace {

constexpr unsigned kFailedToOpenDocument = 61697;  // "Failed to open document \"%1\"."

}  // namespace

void Document::SetPathName(const std::string& path)
{
    m_pathName = path;
    m_title = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

bool Document::OnOpenDocument(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly))
        return true;
    std::string text = LoadString(kFailedToOpenDocument);
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    MessageBox(text, Buttons::Ok, Icon::Error);
    return false;
}

}  // namespace platform
