#pragma once

#include <string>
#include <string_view>

namespace platform {

// The one converter between the program's UTF-8 text and the Windows-1252 bytes that ENF files and the other
// 8-bit data files hold.

// Windows-1252 bytes to UTF-8. The five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become the C1 control characters of the same value, so every byte survives a round trip.
std::string FromWindows1252(std::string_view bytes);

// UTF-8 to Windows-1252 bytes. A character outside the code page, and any malformed UTF-8 sequence, becomes "?".
std::string ToWindows1252(std::string_view utf8);

// Whether the code page holds the character (a character outside it would be saved as "?").
bool IsWindows1252(char32_t c);

// The value DecodeUtf8 answers for a malformed sequence: above every code point.
inline constexpr char32_t kInvalidCodePoint = 0x110000;

// Decodes one UTF-8 sequence of `text` at `pos` (which must lie inside it) and advances `pos` past it. A
// malformed sequence (bad lead or continuation byte, overlong form, surrogate, beyond U+10FFFF) answers
// kInvalidCodePoint after `pos` has passed the bytes read so far, at least one, so a loop always progresses.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

// Appends code point `c` (at most U+10FFFF, no surrogate) to `out` in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform
