// In-place rotation of a DIB by three shears (horizontal, vertical, horizontal), keeping its size. Corners that
// leave the picture are cut; areas that enter from outside are filled with set bits for 1- and 4-bit pictures
// (paper in the image holder's polarity) and with zero bytes for deeper ones.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgOps.h"

namespace {

constexpr double kShearDegreesToRadians = 0.017453292519944444;

// Pixel access for the depths a DIB may have; a pixel value is up to 24 bits.
class PixelRows {
public:
    PixelRows(std::uint8_t* pixels, int width, int height, int bitsPerPixel)
        : m_pixels(pixels), m_width(width), m_height(height), m_bits(bitsPerPixel),
          m_stride(static_cast<std::size_t>(DibStride(width, bitsPerPixel)))
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Memory order: row 0 is the bottom row of the picture.
    std::uint8_t* Row(int i) const { return m_pixels + static_cast<std::size_t>(i) * m_stride; }
    std::uint32_t Fill() const { return m_bits == 1 ? 1u : m_bits == 4 ? 0xFu : 0u; }

    std::uint32_t Get(const std::uint8_t* row, int x) const
    {
        switch (m_bits) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
        case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu;
        case 8: return row[x];
        case 16: return row[2 * x] | std::uint32_t{row[2 * x + 1]} << 8;
        default: return row[3 * x] | std::uint32_t{row[3 * x + 1]} << 8 | std::uint32_t{row[3 * x + 2]} << 16;
        }
    }

    void Set(std::uint8_t* row, int x, std::uint32_t value) const
    {
        switch (m_bits) {
        case 1: {
            const auto mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<std::uint8_t>(value ? row[x >> 3] | mask : row[x >> 3] & ~mask);
            break;
        }
        case 4: {
            const int shift = (x & 1) ? 0 : 4;
            row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & ~(0xF << shift)) | (value & 0xF) << shift);
            break;
        }
        case 8: row[x] = static_cast<std::uint8_t>(value); break;
        case 16:
            row[2 * x] = static_cast<std::uint8_t>(value);
            row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
            break;
        default:
            for (int k = 0; k < 3; ++k)
                row[3 * x + k] = static_cast<std::uint8_t>(value >> (8 * k));
            break;
        }
    }

    // The unused bits at the end of every row: set for 1 and 4 bits per pixel, cleared for deeper pictures.
    void FillRowEnds() const
    {
        const std::int64_t usedBits = std::int64_t{m_width} * m_bits;
        for (int i = 0; i < m_height; ++i) {
            std::uint8_t* row = Row(i);
            for (std::int64_t bit = usedBits; bit < static_cast<std::int64_t>(m_stride) * 8; ++bit) {
                const auto mask = static_cast<std::uint8_t>(0x80 >> (bit & 7));
                std::uint8_t& byte = row[bit >> 3];
                byte = static_cast<std::uint8_t>(m_bits < 8 ? byte | mask : byte & ~mask);
            }
        }
    }

private:
    std::uint8_t* m_pixels;
    int m_width;
    int m_height;
    int m_bits;
    std::size_t m_stride;
};

int ShiftOf(double factor, int centre, int i)
{
    return static_cast<int>(std::trunc(factor * (centre - i) + 0.5));
}

// Row i (memory order) moves right by trunc(a × (h − i) + 0.5) pixels.
void ShearRows(const PixelRows& rows, double a)
{
    const int width = rows.Width();
    std::vector<std::uint32_t> line(static_cast<std::size_t>(width));
    rows.FillRowEnds();
    for (int i = 0; i < rows.Height(); ++i) {
        const int shift = ShiftOf(a, rows.Height() / 2, i);
        if (shift == 0)
            continue;
        std::uint8_t* row = rows.Row(i);
        for (int x = 0; x < width; ++x)
            line[static_cast<std::size_t>(x)] = rows.Get(row, x);
        for (int x = 0; x < width; ++x) {
            const int from = x - shift;
            rows.Set(row, x, from >= 0 && from < width ? line[static_cast<std::size_t>(from)] : rows.Fill());
        }
    }
    rows.FillRowEnds();
}

// Column i moves toward the top of the picture (up in memory order) by trunc(b × (w − i) + 0.5) rows.
void ShearColumns(const PixelRows& rows, double b)
{
    const int height = rows.Height();
    std::vector<std::uint32_t> column(static_cast<std::size_t>(height));
    for (int x = 0; x < rows.Width(); ++x) {
        const int shift = ShiftOf(b, rows.Width() / 2, x);
        if (shift == 0)
            continue;
        for (int r = 0; r < height; ++r)
            column[static_cast<std::size_t>(r)] = rows.Get(rows.Row(r), x);
        for (int r = 0; r < height; ++r) {
            const int from = r - shift;
            rows.Set(rows.Row(r), x, from >= 0 && from < height ? column[static_cast<std::size_t>(from)] : rows.Fill());
        }
    }
}

// 1-bit pictures, a byte at a time. Row i (memory order) moves right by its shift; bits that enter are set, and
// so are the padding bits, which therefore shift in as fill on a move to the left.
void ShearRowsBilevel(const PixelRows& rows, double a, std::size_t stride)
{
    std::vector<std::uint8_t> line(stride);
    rows.FillRowEnds();
    const auto byteAt = [&](std::int64_t j) { return j >= 0 && j < static_cast<std::int64_t>(stride) ? line[j] : 0xFF; };
    for (int i = 0; i < rows.Height(); ++i) {
        const int shift = ShiftOf(a, rows.Height() / 2, i);
        if (shift == 0)
            continue;
        std::uint8_t* row = rows.Row(i);
        std::memcpy(line.data(), row, stride);
        const int whole = (shift >= 0 ? shift : -shift) / 8;
        const int bits = (shift >= 0 ? shift : -shift) % 8;
        for (std::int64_t j = 0; j < static_cast<std::int64_t>(stride); ++j) {
            unsigned value;
            if (shift > 0) {
                value = bits == 0 ? byteAt(j - whole)
                                  : (byteAt(j - whole) >> bits) | (byteAt(j - whole - 1) << (8 - bits));
            } else {
                value = bits == 0 ? byteAt(j + whole)
                                  : (byteAt(j + whole) << bits) | (byteAt(j + whole + 1) >> (8 - bits));
            }
            row[j] = static_cast<std::uint8_t>(value);
        }
    }
    rows.FillRowEnds();
}

// 1-bit pictures: neighbouring columns with the same shift move together, a masked byte range per row.
void ShearColumnsBilevel(const PixelRows& rows, double b)
{
    const int width = rows.Width();
    const int height = rows.Height();
    int x0 = 0;
    while (x0 < width) {
        const int shift = ShiftOf(b, width / 2, x0);
        int x1 = x0 + 1;
        while (x1 < width && ShiftOf(b, width / 2, x1) == shift)
            ++x1;
        if (shift != 0) {
            const int firstByte = x0 / 8;
            const int lastByte = (x1 - 1) / 8;
            const auto maskOf = [&](int byte) {
                const int from = std::max(x0, byte * 8) - byte * 8;
                const int to = std::min(x1, byte * 8 + 8) - byte * 8;  // exclusive
                return static_cast<std::uint8_t>((0xFF >> from) & (0xFF << (8 - to)));
            };
            const auto moveRow = [&](int r) {
                std::uint8_t* target = rows.Row(r);
                const int from = r - shift;
                const std::uint8_t* source = from >= 0 && from < height ? rows.Row(from) : nullptr;
                for (int byte = firstByte; byte <= lastByte; ++byte) {
                    const std::uint8_t mask = maskOf(byte);
                    const std::uint8_t value = source ? source[byte] : 0xFF;
                    target[byte] = static_cast<std::uint8_t>((target[byte] & ~mask) | (value & mask));
                }
            };
            // In place: read each source row before it is overwritten.
            if (shift > 0) {
                for (int r = height - 1; r >= 0; --r)
                    moveRow(r);
            } else {
                for (int r = 0; r < height; ++r)
                    moveRow(r);
            }
        }
        x0 = x1;
    }
}

}  // namespace

int ShearRotateDib(std::uint8_t* header, double degrees, int enable, std::uint8_t* pixels)
{
    if (!enable || !header)
        return 0;
    const int bitsPerPixel = DibGet16(header, kDibBitCount);
    const auto width = static_cast<std::int32_t>(DibGet32(header, kDibWidth));
    const auto height = static_cast<std::int32_t>(DibGet32(header, kDibHeight));
    if (width < 1 || height < 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24))
        return 0;
    if (!pixels)
        pixels = header + DibGet32(header, kDibSize) + 4 * static_cast<std::size_t>(DibColorCount(header));
    const double theta = degrees * kShearDegreesToRadians;
    const double a = -std::tan(theta / 2);
    const double b = std::sin(theta);
    const PixelRows rows(pixels, width, height, bitsPerPixel);
    if (bitsPerPixel == 1) {
        const auto stride = static_cast<std::size_t>(DibStride(width, 1));
        ShearRowsBilevel(rows, a, stride);
        ShearColumnsBilevel(rows, b);
        ShearRowsBilevel(rows, a, stride);
        return 1;
    }
    ShearRows(rows, a);
    ShearColumns(rows, b);
    ShearRows(rows, a);
    return 1;
}

int ImgShearRotate(ImgBitmap* image, double degrees, int enable)
{
    if (!image || !image->dib)
        return 0;
    return ShearRotateDib(image->dib.get(), degrees, enable, image->bits);
}
