/*
 * Looks up texts by number in a table embedded as a Qt resource. The first LoadString call reads
 * and parses the resource into a map that lives until the program ends; later calls only search
 * it.
 */
#include "platform/Strings.h"

#include <charconv>

#include <QFile>

namespace platform {

namespace {

std::string Unescape(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash before another character, or at the very end, is kept as it stands: "a\qb"
        // stays unchanged.
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            const char next = raw[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                text += next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                ++i;
                continue;
            }
        }
        text += raw[i];
    }
    return text;
}

const std::unordered_map<unsigned, std::string>& StringTable()
{
    // Initialising a function-local static is thread-safe in C++, so concurrent first calls parse
    // once. If the resource cannot be opened, the empty map is kept and lookups give empty texts.
    static const std::unordered_map<unsigned, std::string> table = [] {
        QFile file(QStringLiteral(":/strings.tsv"));
        if (!file.open(QIODevice::ReadOnly))
            return std::unordered_map<unsigned, std::string>();
        return ParseStringTable(file.readAll().toStdString());
    }();
    return table;
}

}  // namespace

std::unordered_map<unsigned, std::string> ParseStringTable(std::string_view table)
{
    std::unordered_map<unsigned, std::string> entries;
    while (!table.empty()) {
        const auto eol = table.find('\n');
        // Without a line break eol is npos, and substr then takes the rest, so a last line needs
        // no ending.
        std::string_view line = table.substr(0, eol);
        table = eol == std::string_view::npos ? std::string_view() : table.substr(eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const auto tab = line.find('\t');
        if (line.empty() || line.front() == '#' || tab == std::string_view::npos)
            continue;
        unsigned id = 0;
        const char* idEnd = line.data() + tab;
        const auto [end, error] = std::from_chars(line.data(), idEnd, id);
        // The number must fill everything before the tab: "12x" stops early, an empty id has no
        // digits, and an oversized one reports an error.
        if (error != std::errc() || end != idEnd)
            continue;
        entries.insert_or_assign(id, Unescape(line.substr(tab + 1)));
    }
    return entries;
}

std::string LoadString(unsigned id)
{
    const auto& table = StringTable();
    const auto found = table.find(id);
    return found == table.end() ? std::string() : found->second;
}

}  // namespace platform
