#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// The text of string-table entry `id` as UTF-8, or an empty text when the table has no such entry.
// The table is resources/strings.tsv, compiled into the program and parsed once on first use.
std::string LoadString(unsigned id);

// Parses string-table text: one entry per line, the decimal id, a tab, then the text in which "\n", "\t" and
// "\\" stand for a line break, a tab and a backslash. Blank lines, lines starting with '#' and lines without a
// valid id are skipped; a later entry with the same id replaces an earlier one.
std::unordered_map<unsigned, std::string> ParseStringTable(std::string_view table);

}  // namespace platform
