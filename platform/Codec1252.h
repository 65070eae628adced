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

}  // namespace platform
