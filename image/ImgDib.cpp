// Device-independent bitmaps in memory: building page images from a DIB header and rows or from a packed DIB
// (the clipboard's form), and the packed form of a page image.
#include "image/ImgDib.h"

#include <cmath>
#include <cstring>

#include "image/ImgBitmap.h"
#include "image/ImgOps.h"

std::int64_t DibColorCount(const std::uint8_t* header)
{
    const std::uint32_t used = DibGet32(header, kDibClrUsed);
    if (used != 0)
        return used;
    switch (DibGet16(header, kDibBitCount)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

namespace {

int KindOfDepth(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: return IMG_KIND_BILEVEL;
    case 4: return IMG_KIND_GREY16;
    case 8: return IMG_KIND_PALETTE;
    case 24: return IMG_KIND_RGB;
    default: return -1;
    }
}

// True when colour entry 0 of the table is darker than entry 1 (a smaller sum of blue, green and red).
bool FirstEntryDarker(const std::uint8_t* table)
{
    return table[0] + table[1] + table[2] < table[4] + table[5] + table[6];
}

// Builds `image` from a checked header and enough pixel bytes. The colour table (may be null) is only looked at
// for the inversion test (8-bit images only when `invert8Bit` is set).
int BuildFromDib(ImgBitmap* image, const std::uint8_t* header, const std::uint8_t* table,
                 std::span<const std::uint8_t> pixels, bool invert8Bit)
{
    const int bitCount = DibGet16(header, kDibBitCount);
    const int kind = KindOfDepth(bitCount);
    const auto width = static_cast<std::int32_t>(DibGet32(header, kDibWidth));
    const auto height = static_cast<std::int32_t>(DibGet32(header, kDibHeight));
    if (kind < 0 || width < 1 || height < 1 || width > kImgMaxSide || height > kImgMaxSide)
        return IMG_ERR_MEMORY;
    const std::int64_t needed = DibStride(width, bitCount) * height;
    if (needed > static_cast<std::int64_t>(pixels.size()))
        return IMG_ERR_MEMORY;
    ImgBitmap made;
    const int code = ImgAlloc(&made, height, width, kind);
    if (code != IMG_OK)
        return code;
    std::memcpy(made.bits, pixels.data(), static_cast<std::size_t>(needed));
    if (table && bitCount <= 8 && (bitCount != 8 || invert8Bit) && FirstEntryDarker(table))
        Invert(&made);
    *image = std::move(made);
    return IMG_OK;
}

}  // namespace

ImgBitmap* ImgFromDib(std::span<const std::uint8_t> headerAndTable, std::span<const std::uint8_t> pixels)
{
    if (headerAndTable.size() < kImgInfoHeaderSize)
        return nullptr;
    const std::uint8_t* header = headerAndTable.data();
    const std::uint8_t* table =
        headerAndTable.size() >= kImgInfoHeaderSize + 8 ? header + kImgInfoHeaderSize : nullptr;
    ImgBitmapPtr image(ImgNewEmpty());
    if (!image || BuildFromDib(image.get(), header, table, pixels, true) != IMG_OK)
        return nullptr;
    ImgSetXPelsPerMeter(image.get(), static_cast<std::int32_t>(DibGet32(header, kDibXPelsPerMeter)));
    ImgSetYPelsPerMeter(image.get(), static_cast<std::int32_t>(DibGet32(header, kDibYPelsPerMeter)));
    return image.release();
}

int ImgFromPackedDib(std::span<const std::uint8_t> packed, ImgBitmap* destination)
{
    if (!destination || packed.size() < kImgInfoHeaderSize)
        return IMG_ERR_MEMORY;
    const std::uint8_t* header = packed.data();
    const std::uint32_t headerSize = DibGet32(header, kDibSize);
    const int bitCount = DibGet16(header, kDibBitCount);
    if (headerSize < kImgInfoHeaderSize || headerSize > packed.size() || KindOfDepth(bitCount) < 0 ||
        DibGet32(header, kDibCompression) != 0)
        return IMG_ERR_MEMORY;
    // A colour count beyond what the depth can index is refused (it would place the pixels past the table).
    const std::int64_t entries = bitCount == 24 ? 0 : DibColorCount(header);
    if (entries < 0 || (bitCount != 24 && entries > (std::int64_t{1} << bitCount)))
        return IMG_ERR_MEMORY;
    const std::int64_t pixelStart = std::int64_t{headerSize} + 4 * entries;
    if (pixelStart > static_cast<std::int64_t>(packed.size()))
        return IMG_ERR_MEMORY;
    const std::uint8_t* table = entries >= 2 ? header + headerSize : nullptr;
    const int code = BuildFromDib(destination, header, table, packed.subspan(static_cast<std::size_t>(pixelStart)),
                                  false);
    if (code != IMG_OK)
        return IMG_ERR_MEMORY;
    const auto toDpi = [](std::uint32_t pelsPerMeter) {
        return static_cast<int>(std::lround(static_cast<std::int32_t>(pelsPerMeter) / kImgPelsPerMeterPerDpi));
    };
    ImgSetXDpi(destination, toDpi(DibGet32(header, kDibXPelsPerMeter)));
    ImgSetYDpi(destination, toDpi(DibGet32(header, kDibYPelsPerMeter)));
    return IMG_OK;
}

ImgBitmap* ImgFromPackedDibNew(std::span<const std::uint8_t> packed)
{
    ImgBitmapPtr image(ImgNewEmpty());
    if (!image || ImgFromPackedDib(packed, image.get()) != IMG_OK)
        return nullptr;
    return image.release();
}

std::vector<std::uint8_t> ImgToPackedDib(const ImgBitmap* image)
{
    if (!image || !image->dib)
        return {};
    return {image->dib.get(), image->dib.get() + image->dibSize};
}
