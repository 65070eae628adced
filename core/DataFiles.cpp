/*
 * Reads and writes small data files whole, finds them in the user's or the program's folder, and
 * takes their text and fixed fields apart. A caller typically gets a path from ReadablePath, loads
 * it with ReadWholeFile and walks the bytes with NextLine. The text helpers answer views into the
 * caller's memory, which must outlive them.
 */
#include "core/DataFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/Folders.h"

namespace datafiles {

bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    if (path.empty())
        return false;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Refuses a large file before reading; the loop checks again, since a file can grow meanwhile
    // or report a size smaller than its content.
    if (file.size() > static_cast<qint64>(kMaxDataFileSize))
        return false;
    // In pieces, so that what is held grows with what the file holds (a read of the largest size allowed would
    // take that much memory for every small file), up to one piece past the limit.
    char piece[65536];
    for (;;) {
        const qint64 n = file.read(piece, static_cast<qint64>(sizeof piece));
        if (n == 0 && file.error() == QFileDevice::NoError)
            return true;
        if (n > 0)
            bytes.append(piece, static_cast<std::size_t>(n));
        if (n < 0 || file.error() != QFileDevice::NoError || bytes.size() > kMaxDataFileSize) {
            // A failure leaves `bytes` empty, so the caller never sees part of a file.
            bytes.clear();
            return false;
        }
    }
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error)
{
    const QString name = QString::fromStdString(path);
    auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Cannot write the file \"%1\": %2").arg(name, reason).toStdString();
        return false;
    };
    if (path.empty())
        return fail(QStringLiteral("no file name"));
    if (!QDir().mkpath(QFileInfo(name).absolutePath()))
        return fail(QStringLiteral("its folder cannot be created"));
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return fail(file.errorString());
    // Only the commit replaces the old file; any earlier return drops the temporary one.
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

std::string ProgramFolderPath(const std::string& relativePath)
{
    // An absolute argument would replace the folder, as `/` on paths does.
    return (std::filesystem::path(platform::ProgramFolder()) / relativePath).string();
}

std::string UserFolderPath(const std::string& relativePath)
{
    return (std::filesystem::path(platform::UserDataFolder()) / relativePath).string();
}

std::string ReadablePath(const std::string& relativePath)
{
    const std::string user = UserFolderPath(relativePath);
    std::error_code ignored;
    // With the error code a failed check answers false instead of throwing, and the program's copy
    // is used.
    if (std::filesystem::is_regular_file(user, ignored))
        return user;
    return ProgramFolderPath(relativePath);
}

// "a\r\n\r\nb" gives "a", "" and "b". An empty line is therefore not the end; the end is when
// `text` itself is empty.
std::string_view NextLine(std::string_view& text)
{
    const auto end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return line;
}

void CopyField(char* field, std::size_t size, std::string_view bytes)
{
    // `size` must be at least 1, or size - 1 wraps round. A field of 8 given 10 bytes keeps 7 and
    // a zero.
    std::memset(field, 0, size);
    if (!bytes.empty())
        std::memcpy(field, bytes.data(), std::min(bytes.size(), size - 1));
}

std::string_view FieldText(const char* field, std::size_t size)
{
    return std::string_view(field, strnlen(field, size));
}

std::string_view Trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace datafiles
