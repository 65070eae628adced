/*
 * Stores and fetches single values in a per-user INI file. A call builds its own settings object
 * and turns section and entry into one slash-separated key; readers then judge the type of the
 * variant they get back before converting it, and fall back when it does not fit. Writers set the
 * value and pass through one closing step that forces it to disk, so their result speaks for the
 * file and not just for memory.
 */
#include "platform/Profile.h"

#include <memory>

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace platform {

namespace {

// Opens the profile. The path follows QSettings' user scope for INI files (the XDG configuration folder, or
// the folder a test set with QSettings::setPath).
std::unique_ptr<QSettings> OpenProfile()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Koranel"),
                                       QStringLiteral("Parlivento"));
}

// Section "View\Columns" with entry "Width" gives "View/Columns/Width". Readers and writers share
// this function, so a change here would orphan values that are already stored.
QString Key(const std::string& section, const std::string& entry)
{
    // An empty section names the INI file's general section. A "\" in a section separates sub-sections, as "/".
    if (section.empty())
        return QString::fromStdString(entry);
    QString path = QString::fromStdString(section);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path + QLatin1Char('/') + QString::fromStdString(entry);
}

// A block written as QByteArray keeps that type in the INI file, which is how it is told apart
// from text and numbers.
bool IsBinary(const QVariant& value)
{
    return value.typeId() == QMetaType::QByteArray;
}

// Without the explicit sync the write would wait for the destructor, when the status can no longer
// be read.
bool Finish(QSettings& settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

std::optional<std::int64_t> ReadProfileInteger(const std::string& section, const std::string& entry,
                                               std::int64_t low, std::int64_t high)
{
    const QVariant value = OpenProfile()->value(Key(section, entry));
    // A list means the stored text held commas, as in 1,2, so it is not one whole number.
    if (!value.isValid() || IsBinary(value) || value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    bool ok = false;
    // Going through text accepts a value held as a number or as its digits: " 42 " gives 42, while
    // "4.5" and "0x1F" fail, as does a number too large for 64 bits.
    const qlonglong number = value.toString().trimmed().toLongLong(&ok, 10);
    if (!ok || number < low || number > high)
        return std::nullopt;
    return number;
}

int GetProfileInt(const std::string& section, const std::string& entry, int fallback)
{
    if (const auto number = ReadProfileInteger(section, entry))
        return static_cast<int>(*number);
    return fallback;
}

bool WriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    const auto settings = OpenProfile();
    settings->setValue(Key(section, entry), value);
    return Finish(*settings);
}

std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& fallback)
{
    const QVariant value = OpenProfile()->value(Key(section, entry));
    if (!value.isValid() || IsBinary(value))
        return fallback;
    // INI files keep a text holding commas as a list; join it back.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    // A stored number also comes back here, as its decimal text.
    return value.toString().toStdString();
}

bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    const auto settings = OpenProfile();
    settings->setValue(Key(section, entry), QString::fromStdString(value));
    return Finish(*settings);
}

std::optional<std::vector<std::uint8_t>> GetProfileBinary(const std::string& section, const std::string& entry)
{
    // A missing value gives an invalid variant, which is not a QByteArray, so one test covers both
    // cases.
    const QVariant value = OpenProfile()->value(Key(section, entry));
    if (!IsBinary(value))
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data, std::size_t length)
{
    const auto settings = OpenProfile();
    // The bytes are copied with an explicit length, so zero bytes inside the block are kept.
    settings->setValue(Key(section, entry),
                      QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(length)));
    return Finish(*settings);
}

bool HasProfileValue(const std::string& section, const std::string& entry)
{
    return OpenProfile()->contains(Key(section, entry));
}

std::string ProfileFilePath()
{
    return OpenProfile()->fileName().toStdString();
}

}  // namespace platform
