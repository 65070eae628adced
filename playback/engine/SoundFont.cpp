/*
 * Looks up one fixed file name in two places; the local path must be a regular file, so a folder
 * of that name does not end the search.
 */
#include "playback/engine/SoundFont.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/Folders.h"

std::string FindSoundFont()
{
    const QString name = QString::fromLatin1(kSoundFontName);
    const QString local = QDir(QString::fromStdString(platform::ProgramFolder())).filePath(name);
    if (QFileInfo(local).isFile())
        return local.toStdString();
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("sounds/sf2/") + name)
        .toStdString();
}
