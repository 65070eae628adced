/*
 * Moves the style library between memory and a file of an eight-byte header followed by fixed-size
 * records. The constructor loads it and keeps a copy in m_loaded; SaveIfChanged later compares the
 * live styles with that copy. The destructor makes the last such check and can only warn when it
 * fails.
 */
#include "core/textstyles/TextStyles.h"

#include <QFile>

#include "core/DataFiles.h"
#include "platform/Warnings.h"

namespace {

constexpr char kMagic[4] = {'P', 'T', 'S', 'L'};
constexpr char kVersion[4] = {0, 0, 0, 1};  // the value 0x01000000 stored little-endian

}  // namespace

CETextStyleLib::CETextStyleLib()
{
    // The base constructor has already put in the built-in styles; without this, Load would append
    // the file's styles behind them.
    RemoveAll();
    const std::string path = GetLibraryPath();
    if (!QFile::exists(QString::fromStdString(path)))
        m_mayWrite = true;
    else
        m_mayWrite = Load();
    m_loaded = m_styles;
}

CETextStyleLib::~CETextStyleLib()
{
    std::string error;
    if (!SaveIfChanged(&error))
        platform::Warn(error);
}

std::string CETextStyleLib::GetLibraryPath()
{
    return datafiles::ReadablePath(kFileName);
}

std::string CETextStyleLib::GetLibraryWritePath()
{
    return datafiles::UserFolderPath(kFileName);
}

bool CETextStyleLib::Load()
{
    std::string bytes;
    return datafiles::ReadWholeFile(GetLibraryPath(), bytes) && ReadLibraryBytes(bytes, *this);
}

bool CETextStyleLib::ReadLibraryBytes(std::string_view bytes, CETextStyleArray& styles)
{
    if (bytes.size() < 8 || bytes.compare(0, 4, kMagic, 4) != 0 || bytes.compare(4, 4, kVersion, 4) != 0)
        return false;
    // With 132-byte records, 272 bytes give two styles and end exactly at 272; 300 bytes give the
    // same two but answer false.
    std::size_t at = 8;
    for (; at + tagETextStyle::kLibraryRecordSize <= bytes.size(); at += tagETextStyle::kLibraryRecordSize)
        styles.Add(tagETextStyle::FromLibraryRecord(bytes.data() + at));
    return at == bytes.size();
}

bool CETextStyleLib::Save(std::string* error) const
{
    std::string bytes(kMagic, 4);
    bytes.append(kVersion, 4);
    for (const tagETextStyle& style : m_styles)
        bytes += style.ToLibraryRecord();
    return datafiles::WriteWholeFile(GetLibraryWritePath(), bytes, error);
}

bool CETextStyleLib::SaveIfChanged(std::string* error)
{
    if (!m_mayWrite || m_styles == m_loaded)
        return true;
    if (!Save(error))
        return false;
    // The new baseline keeps the destructor from writing the same styles again.
    m_loaded = m_styles;
    return true;
}
