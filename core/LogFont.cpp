/*
 * Turns a font description into its fixed 60-byte record and back, and holds face names and style
 * heights to their limits. Both directions use the same offsets: the five integers from 0, the
 * eight flags from 20, the face name from 28. Writing, reading and LimitFaceName all cut the name
 * through one helper, so they agree on where it ends.
 */
#include "core/LogFont.h"

#include <algorithm>

#include "platform/Codec1252.h"

namespace {

void PutLittleEndian(std::uint8_t* out, std::int32_t value)
{
    // Shifting the unsigned form keeps negative numbers exact: -2 goes out as FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

std::int32_t GetLittleEndian(const std::uint8_t* in)
{
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | in[i];
    return static_cast<std::int32_t>(bits);
}

std::string CutFaceBytes(std::string bytes)
{
    if (const auto zero = bytes.find('\0'); zero != std::string::npos)
        bytes.resize(zero);
    // Leaves one of the 32 bytes for the closing zero. The cut is made on Windows-1252 bytes, one
    // per character, so it cannot split a character.
    if (bytes.size() > TLogFont::kFaceNameSize - 1)
        bytes.resize(TLogFont::kFaceNameSize - 1);
    return bytes;
}

}  // namespace

std::array<std::uint8_t, TLogFont::kSize> TLogFont::ToBytes() const
{
    // Starts all zero, so the name's closing zero and unused tail need no writing.
    std::array<std::uint8_t, kSize> bytes{};
    const std::int32_t numbers[] = {height, width, escapement, orientation, weight};
    for (int i = 0; i < 5; ++i)
        PutLittleEndian(bytes.data() + 4 * i, numbers[i]);
    const std::uint8_t flags[] = {italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality,
                                  pitchAndFamily};
    std::copy(std::begin(flags), std::end(flags), bytes.begin() + 20);
    const std::string face = CutFaceBytes(platform::ToWindows1252(faceName));
    std::copy(face.begin(), face.end(), bytes.begin() + 28);
    return bytes;
}

TLogFont TLogFont::FromBytes(const std::uint8_t* bytes, std::size_t n)
{
    // A short or null input is padded with zeros here, so the fixed offsets below stay within
    // bounds.
    std::array<std::uint8_t, kSize> full{};
    if (bytes)
        std::copy_n(bytes, std::min(n, kSize), full.begin());
    TLogFont font;
    font.height = GetLittleEndian(full.data());
    font.width = GetLittleEndian(full.data() + 4);
    font.escapement = GetLittleEndian(full.data() + 8);
    font.orientation = GetLittleEndian(full.data() + 12);
    font.weight = GetLittleEndian(full.data() + 16);
    font.italic = full[20];
    font.underline = full[21];
    font.strikeOut = full[22];
    font.charSet = full[23];
    font.outPrecision = full[24];
    font.clipPrecision = full[25];
    font.quality = full[26];
    font.pitchAndFamily = full[27];
    font.faceName = platform::FromWindows1252(
        CutFaceBytes(std::string(reinterpret_cast<const char*>(full.data() + 28), kFaceNameSize)));
    return font;
}

std::int32_t TLogFont::LimitStyleHeight(std::int32_t height)
{
    return std::clamp(height, -kMaxStyleHeight, kMaxStyleHeight);
}

std::string TLogFont::LimitFaceName(const std::string& utf8)
{
    return platform::FromWindows1252(CutFaceBytes(platform::ToWindows1252(utf8)));
}
