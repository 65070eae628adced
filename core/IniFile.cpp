/*
 * Turns INI text into sections of key and value pairs, kept in file order, and back into text.
 * Parse replaces the whole content, while Set changes one entry; both reach a section through
 * SectionFor, which appends a missing one, whereas Get uses FindSection and adds nothing. Comment
 * lines and unrecognised lines are not stored, so Parse followed by Serialize drops them.
 */
#include "core/IniFile.h"

#include <algorithm>
#include <cctype>

#include <QString>
#include <QStringDecoder>

#include "core/DataFiles.h"
#include "platform/Codec1252.h"

namespace {

bool SameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts are needed since tolower is undefined for negative char values, which bytes above
    // 127 can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string AsUtf8(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!decoder.hasError())
        return std::string(bytes);
    return platform::FromWindows1252(bytes);
}

}  // namespace

void CIniFile::Parse(std::string_view bytes)
{
    m_sections.clear();
    // A byte order mark left in place would become part of the first line and hide a "[" there.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::string text = AsUtf8(bytes);
    std::string_view rest = text;
    Section* current = nullptr;
    while (!rest.empty()) {
        const std::string_view line = datafiles::Trimmed(datafiles::NextLine(rest));
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            // Adding a section may move the vector's elements, so `current` is set afresh from
            // each call. A section name that occurs twice continues the first section.
            current = &SectionFor(datafiles::Trimmed(line.substr(1, close - 1)));
            continue;
        }
        // Only the first "=" divides the line: "a=b=c" gives the key "a" and the value "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        if (!current)
            current = &SectionFor({});
        const std::string_view key = datafiles::Trimmed(line.substr(0, equals));
        const std::string_view value = datafiles::Trimmed(line.substr(equals + 1));
        // The first of two equal keys counts, as a reader that searches from the top finds it.
        const bool known = std::any_of(current->keys.begin(), current->keys.end(),
                                       [&](const auto& entry) { return SameName(entry.first, key); });
        if (!known)
            current->keys.emplace_back(std::string(key), std::string(value));
    }
}

std::string CIniFile::Serialize() const
{
    std::string text;
    for (const Section& section : m_sections) {
        if (!text.empty())
            text += '\n';
        // A section with an empty name is written as "[]", which Parse reads back as the same
        // empty name.
        text += '[' + section.name + "]\n";
        for (const auto& [key, value] : section.keys)
            text += key + '=' + value + '\n';
    }
    return text;
}

std::string CIniFile::Get(std::string_view section, std::string_view key, bool* found) const
{
    if (found)
        *found = false;
    const Section* s = FindSection(section);
    if (!s)
        return {};
    for (const auto& [name, value] : s->keys) {
        if (SameName(name, key)) {
            if (found)
                *found = true;
            return value;
        }
    }
    return {};
}

void CIniFile::Set(std::string_view section, std::string_view key, std::string_view value)
{
    std::string line(value);
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    Section& s = SectionFor(section);
    for (auto& [name, old] : s.keys) {
        if (SameName(name, key)) {
            old = std::move(line);
            return;
        }
    }
    s.keys.emplace_back(std::string(key), std::move(line));
}

const CIniFile::Section* CIniFile::FindSection(std::string_view name) const
{
    for (const Section& section : m_sections) {
        if (SameName(section.name, name))
            return &section;
    }
    return nullptr;
}

// The reference holds only until another section is added or Parse clears the list.
CIniFile::Section& CIniFile::SectionFor(std::string_view name)
{
    for (Section& section : m_sections) {
        if (SameName(section.name, name))
            return section;
    }
    m_sections.push_back(Section{std::string(name), {}});
    return m_sections.back();
}
