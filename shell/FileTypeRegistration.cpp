/*
 * Registers the document type for the current user by writing a MIME package, a desktop entry and
 * two icons below the user's data directory. The type's extension and name come from a document
 * string of fields separated by line breaks. Each text is escaped for the format it goes into, and
 * a file is written only when its contents differ, so repeating the registration leaves matching
 * files untouched. RefreshUserMimeDatabase is a separate step that the registration does not take
 * itself.
 */
#include "shell/FileTypeRegistration.h"

#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include "platform/Strings.h"

namespace {

// Empty fields are kept, because the fields are known by position: "a\n\nb" gives "a", "" and "b".
// An empty text gives one empty field.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find('\n', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

std::string Field(const std::vector<std::string>& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

// Quotes are escaped as well as angle brackets and ampersands, since the result is also placed
// inside attribute values.
std::string XmlEscaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped().toStdString();
}

// A desktop-entry string value: backslashes, line breaks and tabs written as escapes.
std::string DesktopValue(const std::string& text)
{
    // A raw line break would end the entry's line and turn the rest of the value into a line of
    // its own.
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Writes the file only when its contents differ; answers whether it now holds them, and sets `changed`.
bool WriteWhenDifferent(const QString& path, const std::string& contents, bool& changed)
{
    const QByteArray wanted = QByteArray::fromStdString(contents);
    QFile existing(path);
    // A file that is missing or cannot be read counts as different and goes on to be written.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == wanted)
        return true;
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wanted) != wanted.size() || !file.commit())
        return false;
    changed = true;
    return true;
}

QString UserDataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// The bytes of a compiled-in resource file ("" when it is missing).
std::string ResourceBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}  // namespace

// Icon names cannot hold the slash of a MIME type: "application/x-enf" becomes
// "application-x-enf". The MIME package and the icon's file name both use this form, which is how
// the icon is found.
std::string IconNameOf(const std::string& mimeType)
{
    std::string name = mimeType;
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name;
}

std::string DesktopExecLine(const std::string& programPath)
{
    // Inside double quotes the characters '"', '`', '$' and '\' take a backslash.
    std::string quoted = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // A literal '%' in a desktop entry is written "%%".
    std::string exec;
    // Doubling comes after quoting and covers the path only: /opt/a$b/50% ends as "/opt/a\$b/50%%"
    // in its quotes.
    for (char c : quoted)
        exec += c == '%' ? std::string("%%") : std::string(1, c);
    // The field code stands outside the quotes and is added after the doubling, so it keeps its
    // single "%" and the desktop puts the opened file there.
    return exec + " %f";
}

TFileTypeRegistration RegisterDocumentFileType(unsigned documentStringId, const std::string& programPath)
{
    return RegisterDocumentFileTypeFromString(platform::LoadString(documentStringId), programPath);
}

TFileTypeRegistration RegisterDocumentFileTypeFromString(const std::string& documentString,
                                                         const std::string& programPath)
{
    TFileTypeRegistration result;
    const std::vector<std::string> fields = SplitFields(documentString);
    // Counted from 0, field 4 is the extension, field 5 the type id and field 6 the type's
    // readable name. Without a type id nothing is registered, and the result is returned as it was
    // constructed.
    const std::string typeId = Field(fields, 5);
    if (typeId.empty())
        return result;
    // The id stands in only when the seventh field is absent; one that is present but empty gives
    // an empty name.
    const std::string typeName = fields.size() > 6 ? fields[6] : typeId;
    std::string extension = Field(fields, 4);
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    // The extension becomes part of a MIME type, a glob pattern and file names, so separators,
    // wildcards and blanks are refused. ".enf" has already lost its dot here and passes as "enf".
    if (extension.empty() || extension.find_first_of("/\\*?[] \t") != std::string::npos)
        return result;
    const QString dataHome = UserDataHome();
    if (dataHome.isEmpty())
        return result;

    result.mimeType = "application/x-" + extension;
    const std::string mime =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"" + XmlEscaped(result.mimeType) + "\">\n"
        "    <comment>" + XmlEscaped(typeName) + "</comment>\n"
        "    <glob pattern=\"*." + XmlEscaped(extension) + "\"/>\n"
        "    <icon name=\"" + XmlEscaped(IconNameOf(result.mimeType)) + "\"/>\n"
        "  </mime-type>\n"
        "</mime-info>\n";
    // The Exec value is escaped twice, first for the command line and then as a string value, so
    // the "\$" from DesktopExecLine is written as "\\$".
    const std::string desktop = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Parlivento\n"
                                "Comment=" + DesktopValue(typeName) + "\n"
                                "Exec=" + DesktopValue(DesktopExecLine(programPath)) + "\n"
                                "Icon=parlivento\n"
                                "Terminal=false\n"
                                "Categories=AudioVideo;Audio;Music;\n"
                                "MimeType=" + result.mimeType + ";\n";

    // The package's name carries the extension, for example parlivento-enf.xml, so different
    // extensions get separate packages, while the desktop entry has one fixed name.
    const QString mimePath = dataHome + QStringLiteral("/mime/packages/parlivento-") +
                             QString::fromStdString(extension) + QStringLiteral(".xml");
    const QString desktopPath = dataHome + QStringLiteral("/applications/parlivento.desktop");
    // The icons go under the hicolor theme, which every icon theme falls back to.
    const QString icons = dataHome + QStringLiteral("/icons/hicolor/scalable/");
    const QString programIconPath = icons + QStringLiteral("apps/parlivento.svg");
    const QString documentIconPath =
        icons + QStringLiteral("mimetypes/") + QString::fromStdString(IconNameOf(result.mimeType)) + ".svg";
    const std::string programIcon = ResourceBytes(QStringLiteral(":/icons/parlivento.svg"));
    const std::string documentIcon = ResourceBytes(QStringLiteral(":/icons/parlivento-document.svg"));
    result.mimeFile = mimePath.toStdString();
    result.desktopFile = desktopPath.toStdString();
    result.programIconFile = programIconPath.toStdString();
    result.documentIconFile = documentIconPath.toStdString();
    // The chain stops at the first failure, and the files before it stay written. A missing icon
    // resource therefore fails the registration after the package and the desktop entry, and
    // `changed` can be true while `ok` is false.
    result.ok = WriteWhenDifferent(mimePath, mime, result.changed) &&
                WriteWhenDifferent(desktopPath, desktop, result.changed) && !programIcon.empty() &&
                !documentIcon.empty() && WriteWhenDifferent(programIconPath, programIcon, result.changed) &&
                WriteWhenDifferent(documentIconPath, documentIcon, result.changed);
    return result;
}

bool RefreshUserMimeDatabase()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (tool.isEmpty())
        return false;
    // The tool runs detached and is not waited for: true means that it was started, not that the
    // database is already up to date.
    return QProcess::startDetached(tool, {UserDataHome() + QStringLiteral("/mime")});
}
