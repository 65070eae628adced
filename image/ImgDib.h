#pragma once

// Byte-level access to the fields of a DIB info header (BITMAPINFOHEADER, little-endian) and the row size of a
// DIB. Used by the image library and the BMP reader and writer, which never copy the header as a struct.

#include <bit>
#include <cstdint>
#include <cstring>

enum DibField : int {
    kDibSize = 0,
    kDibWidth = 4,
    kDibHeight = 8,
    kDibPlanes = 12,
    kDibBitCount = 14,
    kDibCompression = 16,
    kDibSizeImage = 20,
    kDibXPelsPerMeter = 24,
    kDibYPelsPerMeter = 28,
    kDibClrUsed = 32,
    kDibClrImportant = 36,
};

inline std::uint32_t DibGet32(const std::uint8_t* p, int offset)
{
    p += offset;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::uint16_t DibGet16(const std::uint8_t* p, int offset)
{
    p += offset;
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline void DibPut32(std::uint8_t* p, int offset, std::uint32_t value)
{
    p += offset;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void DibPut16(std::uint8_t* p, int offset, std::uint16_t value)
{
    p[offset] = static_cast<std::uint8_t>(value);
    p[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Bytes per row of a DIB: width × bits rounded up to whole 32-bit words, in 64 bits so that no width can wrap.
inline std::int64_t DibStride(std::int64_t width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// Colour-table entries behind a header: colours used, or 2 to the bits per pixel when 0 (none above 8 bits). The
// field is unsigned, and so is the count (a count of 2^31 or more stays a large count); callers check it against
// the depth.
std::int64_t DibColorCount(const std::uint8_t* header);

// Pixel x of a 1-bit row, most significant bit first.
inline bool DibBit(const std::uint8_t* row, int x)
{
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Set pixels of a 1-bit row from `from` up to, not including, `to`; whole bytes are counted eight at a time, the
// last few together (a page's ink is counted over millions of bytes, and without a popcount instruction in the
// target each count is a library call).
inline int DibCountSetBits(const std::uint8_t* row, int from, int to)
{
    int count = 0;
    while (from < to && (from & 7) != 0)
        count += DibBit(row, from++) ? 1 : 0;
    for (; from + 64 <= to; from += 64) {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, row + (from >> 3), sizeof bytes);
        count += std::popcount(bytes);
    }
    std::uint64_t last = 0;  // up to seven whole bytes
    for (; from + 8 <= to; from += 8)
        last = last << 8 | row[from >> 3];
    if (last != 0)
        count += std::popcount(last);
    while (from < to)
        count += DibBit(row, from++) ? 1 : 0;
    return count;
}

inline void DibSetBit(std::uint8_t* row, int x)
{
    row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
}
