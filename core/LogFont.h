#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// A font description with the fields of the Windows LOGFONT record (ANSI form): what a font setting stores and
// what the stored forms hold. In memory the record is 60 bytes: five 32-bit integers least significant byte
// first, eight single bytes, and a face name of 32 Windows-1252 bytes ending in a zero. The bytes are always
// made and taken apart field by field, never by copying the structure.
struct TLogFont {
    static constexpr std::size_t kSize = 60;
    static constexpr std::size_t kFaceNameSize = 32;  // the stored face name keeps at most 31 characters
    // The largest font height a file may give a text style, either sign: 100 inches in pixels at 96 per inch, far
    // above any font a page shows, and small enough that the layout's scaled heights stay within 32 bits.
    static constexpr std::int32_t kMaxStyleHeight = 9600;

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;  // UTF-8; limited to what 31 Windows-1252 bytes hold

    bool operator==(const TLogFont&) const = default;

    // The 60-byte memory form.
    std::array<std::uint8_t, kSize> ToBytes() const;
    // Fills a record from the memory form: the first min(n, 60) bytes are taken, the rest count as zero.
    static TLogFont FromBytes(const std::uint8_t* bytes, std::size_t n);
    // A text style's font height as read from a file, held within ±kMaxStyleHeight.
    static std::int32_t LimitStyleHeight(std::int32_t height);
    // A face name cut as the stored forms cut it: at the first zero, and to at most 31 Windows-1252 bytes.
    static std::string LimitFaceName(const std::string& utf8);
};
