#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// File access shared by the data-file libraries of the score dialogs (instrument templates, custom instrument
// names, the text-style library, drum patterns, system templates, expression texts). Factory copies of these files
// lie in the program folder; the files that the program rewrites are written into the user's data folder and
// read from there first.
namespace datafiles {

// The largest data file that is read: every one of them is a few kilobytes, so anything much larger is not one
// of ours and is refused rather than read into memory.
inline constexpr std::size_t kMaxDataFileSize = 16 * 1024 * 1024;

// Reads the whole file; false when it cannot be opened for reading, cannot be read or is larger than
// kMaxDataFileSize.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, creating the folder when it is
// missing, so that a failed write keeps the previous file. On failure answers false and, when `error` is given,
// a message that names the file.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// "<program folder>/<relative>" and "<user's data folder>/<relative>".
std::string ProgramFolderPath(const std::string& relativePath);
std::string UserFolderPath(const std::string& relativePath);

// The path from which a file that the program may rewrite is read: the user's copy when it exists, else the
// program folder's copy (which may not exist either).
std::string ReadablePath(const std::string& relativePath);

// Text of an 8-bit data file split into lines without their line ends ("\n", "\r\n" or a lone "\r").
std::string_view NextLine(std::string_view& text);

// Fixed text fields of the data records (names of instrument templates and text styles): Copies `bytes` into
// the field, at most size - 1 of them, and zeroes the rest, so the field is always terminated and a record
// written from it does not depend on what stood there before.
void CopyField(char* field, std::size_t size, std::string_view bytes);
// The bytes of a field up to its terminator (or the whole field when it has none).
std::string_view FieldText(const char* field, std::size_t size);

// The text without white space at both ends.
std::string_view Trimmed(std::string_view text);

}  // namespace datafiles
