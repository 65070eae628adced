#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The user's profile: the program's persistent values, one INI file per user (QSettings in INI format under
// the organisation "Koranel" and the application "Parlivento", in the user's configuration folder). Values
// live under a section and an entry name. Every call opens the file anew, so a value written is at once seen
// by every later read, and nothing is kept open between calls.

// The integer stored under section/entry when there is one that reads as a whole decimal number from `low` to
// `high`; nothing when the value is missing, of another type (text, a binary block) or out of that range.
std::optional<std::int64_t> ReadProfileInteger(const std::string& section, const std::string& entry,
                                               std::int64_t low = INT32_MIN, std::int64_t high = INT32_MAX);

// The stored signed 32-bit integer, or `fallback` when none is stored or the stored value is not one.
int GetProfileInt(const std::string& section, const std::string& entry, int fallback);
bool WriteProfileInt(const std::string& section, const std::string& entry, int value);

// The stored text, or `fallback` when nothing is stored or the stored value is a binary block.
std::string GetProfileString(const std::string& section, const std::string& entry, const std::string& fallback);
bool WriteProfileString(const std::string& section, const std::string& entry, const std::string& value);

// The stored binary block, or nothing when there is none (a value stored as text or number is none).
std::optional<std::vector<std::uint8_t>> GetProfileBinary(const std::string& section, const std::string& entry);
bool WriteProfileBinary(const std::string& section, const std::string& entry, const void* data, std::size_t length);

// Whether anything is stored under section/entry.
bool HasProfileValue(const std::string& section, const std::string& entry);

// The path of the profile file (for messages and tests).
std::string ProfileFilePath();

}  // namespace platform
