/*
 * Reads expression texts with their descriptions from a text file and looks them up by language or
 * by text. Parse keeps a current language, which an "@" line switches, and stamps it on the
 * entries that follow. Entries are appended, so reading a second file adds to the first.
 * FindLanguage and FindDescription both rest on Find, where the earliest match wins.
 */
#include "core/textstyles/ExpressionTexts.h"

#include <QString>

#include "core/DataFiles.h"
#include "platform/Codec1252.h"

namespace {

// The index is the language number stored in the entries; the words must be in lower case because
// Parse lowers the line before comparing.
constexpr std::string_view kLanguageLines[CExpressionList::kLanguageCount] = {"@italian", "@german", "@french",
                                                                              "@english"};

}  // namespace

bool CExpressionList::ReadExpressionFile(const std::string& path)
{
    std::string bytes;
    if (!datafiles::ReadWholeFile(path, bytes))
        return false;
    Parse(bytes);
    return true;
}

bool CExpressionList::ReadDefaultFile()
{
    return ReadExpressionFile(datafiles::ProgramFolderPath(kFileName));
}

void CExpressionList::Parse(std::string_view bytes)
{
    int language = 0;
    while (!bytes.empty()) {
        // The cut is made on Windows-1252 bytes, one per character, so it can't split a UTF-8
        // sequence.
        const std::string line =
            platform::FromWindows1252(datafiles::Trimmed(datafiles::NextLine(bytes).substr(0, kMaxLineLength)));
        if (QString::fromStdString(line).size() <= 3)
            continue;
        if (line.front() == '@') {
            const std::string lower = QString::fromStdString(line).toLower().toStdString();
            for (int i = 0; i < kLanguageCount; ++i) {
                if (lower == kLanguageLines[i])
                    language = i;
            }
            // An "@" line that matches no language is dropped too and leaves the current one in
            // force.
            continue;
        }
        // Only the first bar divides: "p|soft" gives text "p" and description "soft". Without a
        // bar the text stays empty.
        const auto bar = line.find('|');
        TExpressionEntry entry;
        entry.language = language;
        if (bar == std::string::npos) {
            entry.description = line;
        } else {
            entry.text = line.substr(0, bar);
            entry.description = line.substr(bar + 1);
        }
        m_entries.push_back(std::move(entry));
    }
}

std::vector<std::string> CExpressionList::GetTexts(int language) const
{
    std::vector<std::string> texts;
    for (const TExpressionEntry& entry : m_entries) {
        if (entry.language == language)
            texts.push_back(entry.text);
    }
    return texts;
}

const TExpressionEntry* CExpressionList::Find(std::string_view text) const
{
    const QString wanted = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const TExpressionEntry& entry : m_entries) {
        if (QString::fromStdString(entry.text).compare(wanted, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

int CExpressionList::FindLanguage(std::string_view text) const
{
    const TExpressionEntry* entry = Find(text);
    // 0 is also the number of the first language, so the result alone doesn't tell whether the
    // text was found.
    return entry ? entry->language : 0;
}

std::string CExpressionList::FindDescription(std::string_view text) const
{
    const TExpressionEntry* entry = Find(text);
    return entry ? entry->description : std::string();
}
