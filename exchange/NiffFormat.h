#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Constants of the NIFF file layout (a RIFF form with big-endian sizes, "RIFX") and of its FFIN variant for
// Finale: four-character codes, the chunk-length table that heads every file, and the big-endian writing of
// numbers that every chunk shares.
namespace niff {

// A four-character code as a 32-bit value whose most significant byte is the first character, so that writing it
// big-endian gives the characters in reading order.
constexpr std::uint32_t FourCC(const char (&text)[5])
{
    return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16)
        | (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

// One entry of the chunk-length table: a chunk id and the length of its fixed part in the short and in the long
// forms (-1 for a chunk without a fixed part).
struct ChunkLength {
    std::uint32_t id;
    std::int32_t shortForm;
    std::int32_t longForm;
};

inline constexpr std::size_t kChunkLengthCount = 41;

// The chunk-length table in file order.
inline constexpr std::array<ChunkLength, kChunkLengthCount> kChunkLengths = { {
    { FourCC("acdl"), 1, 1 },
    { FourCC("altg"), 3, 5 },
    { FourCC("arpg"), 1, 1 },
    { FourCC("artc"), 2, 2 },
    { FourCC("augd"), 0, 0 },
    { FourCC("barl"), 4, 4 },
    { FourCC("beam"), 2, 2 },
    { FourCC("chrd"), 2, 4 },
    { FourCC("clef"), 3, 3 },
    { FourCC("clt "), -1, -1 },
    { FourCC("dynm"), 1, 1 },
    { FourCC("fing"), 1, 1 },
    { FourCC("fntd"), 9, 11 },
    { FourCC("glis"), 0, 0 },
    { FourCC("gtgr"), 4, 6 },
    { FourCC("hrpn"), 1, 1 },
    { FourCC("keys"), 1, 1 },
    { FourCC("lyrc"), 3, 5 },
    { FourCC("nnfo"), 14, 14 },
    { FourCC("note"), 6, 6 },
    { FourCC("octv"), 5, 7 },
    { FourCC("ornm"), 2, 2 },
    { FourCC("part"), 10, 14 },
    { FourCC("pghd"), 0, 0 },
    { FourCC("pren"), 1, 1 },
    { FourCC("pdlp"), 1, 1 },
    { FourCC("rept"), 3, 3 },
    { FourCC("rest"), 6, 6 },
    { FourCC("slur"), 0, 0 },
    { FourCC("stbl"), -1, -1 },
    { FourCC("stem"), 0, 0 },
    { FourCC("sthd"), 0, 0 },
    { FourCC("stfg"), 5, 5 },
    { FourCC("syhd"), 0, 0 },
    { FourCC("text"), 2, 4 },
    { FourCC("tie "), 0, 0 },
    { FourCC("time"), 2, 2 },
    { FourCC("tmlo"), 2, 2 },
    { FourCC("tmpo"), 8, 10 },
    { FourCC("tmsl"), 5, 5 },
    { FourCC("tupl"), 0, 0 },
} };

// The fixed length of chunk `id` in the short or long forms, as the table states it; -2 when the table has no
// such chunk.
constexpr std::int32_t FixedLength(std::uint32_t id, bool longForms)
{
    for (const ChunkLength& entry : kChunkLengths) {
        if (entry.id == id)
            return longForms ? entry.longForm : entry.shortForm;
    }
    return -2;
}

// Content bytes of the chunk-length table: 41 entries of an id and a length.
inline constexpr std::int32_t kChunkLengthTableSize = static_cast<std::int32_t>(kChunkLengthCount * 8);

// Texts of the RIFF information chunks "IENG" and "ISFT".
inline constexpr std::string_view kEngineerText = "Vantric Analytics";
inline constexpr std::string_view kSoftwareText = "KORANEL's PARLIVENTO";

// The STROFFSET value that means no text.
inline constexpr std::int32_t kNoText = -1;

// Big-endian appends onto the bytes of a file being written.
inline void PutByte(std::string& out, std::uint8_t value)
{
    out += static_cast<char>(value);
}

inline void PutShort(std::string& out, std::uint16_t value)
{
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

inline void PutLong(std::string& out, std::uint32_t value)
{
    PutShort(out, static_cast<std::uint16_t>(value >> 16));
    PutShort(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

// Ids of the tags that follow a chunk's fixed part, as the readers of the format look for them.
namespace tags {
inline constexpr std::uint8_t kTagAbsPlace = 1;
inline constexpr std::uint8_t kTagAlterEnd = 2;
inline constexpr std::uint8_t kTagAnchorOvr = 3;
inline constexpr std::uint8_t kTagGraceNote = 14;
inline constexpr std::uint8_t kTagHeight = 17;
inline constexpr std::uint8_t kTagId = 18;
inline constexpr std::uint8_t kTagInvisible = 19;
inline constexpr std::uint8_t kTagLogPlace = 22;
inline constexpr std::uint8_t kTagNumFlags = 27;
inline constexpr std::uint8_t kTagNumNodes = 28;
inline constexpr std::uint8_t kTagRestCount = 35;
inline constexpr std::uint8_t kTagTieDir = 44;
inline constexpr std::uint8_t kTagTupletDes = 45;
inline constexpr std::uint8_t kTagVoiceId = 47;
inline constexpr std::uint8_t kTagWidth = 48;
}  // namespace tags

} // namespace niff
