/*
 * Keeps each page image as one heap block of DIB header, colour table and bottom-up rows, and
 * groups pages into shells. ImgAlloc lays out the block and sets the pointers into it; the
 * accessors then read size, depth and resolution back from the header, so header, stride and
 * pointers must always describe the same block. Copies are built in a fresh record and moved into
 * place, and a shell takes over a record's block by the same move. Resolution is stored as pixels
 * per metre, with the dpi functions converting on the way in and out.
 */
#include "image/ImgBitmap.h"

#include <cmath>
#include <cstring>
#include <new>

#include "image/ImgDib.h"
#include "image/ImgOps.h"

ImgBitmap::ImgBitmap(ImgBitmap&& other) noexcept
{
    *this = std::move(other);
}

ImgBitmap& ImgBitmap::operator=(ImgBitmap&& other) noexcept
{
    if (this == &other)
        return *this;
    // Frees the block this record held and takes the other one. The heap block itself does not
    // move, so the copied `bits` and `topRow` still point into it.
    dib = std::move(other.dib);
    dibSize = other.dibSize;
    bits = other.bits;
    stride = other.stride;
    topRow = other.topRow;
    carried = other.carried;
    xOffset = other.xOffset;
    yOffset = other.yOffset;
    angle = other.angle;
    // Only the fields describing the block are cleared; the moved-from record keeps its `carried`
    // value, offsets and angle.
    other.dibSize = 0;
    other.bits = nullptr;
    other.topRow = nullptr;
    other.stride = 0;
    return *this;
}

namespace {

// The -1 for an unknown kind is what ImgAlloc tests before it calls BitsOfKind, which indexes its
// array unchecked.
int TableEntriesOfKind(int kind)
{
    switch (kind) {
    case IMG_KIND_BILEVEL: return 2;
    case IMG_KIND_GREY:
    case IMG_KIND_PALETTE: return 256;
    case IMG_KIND_RGB: return 0;
    case IMG_KIND_GREY16: return 16;
    default: return -1;
    }
}

int BitsOfKind(int kind)
{
    // Indexed by the kind's value, so the order must follow the IMG_KIND constants 0 to 4.
    static constexpr int bits[] = {1, 8, 24, 8, 4};
    return bits[kind];
}

void WriteTableOfKind(std::uint8_t* table, int kind)
{
    const auto put = [table](int index, int grey) {
        std::uint8_t* entry = table + 4 * index;
        entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(grey);
        entry[3] = 0;
    };
    switch (kind) {
    case IMG_KIND_BILEVEL:
        put(0, 255);
        put(1, 0);
        break;
    case IMG_KIND_GREY:
    // A new palette image starts with the identity grey table, so ImgGetKind reports it as grey
    // until an entry is changed.
    case IMG_KIND_PALETTE:
        for (int i = 0; i < 256; ++i)
            put(i, i);
        break;
    case IMG_KIND_GREY16:
        // Spreads 16 levels over the whole byte range: entry 1 is 17, entry 15 is 255.
        for (int i = 0; i < 16; ++i)
            put(i, 17 * i);
        break;
    default: break;
    }
}

}  // namespace

int ImgAlloc(ImgBitmap* image, int height, int width, int kind)
{
    if (!image)
        return IMG_ERR_UNSUPPORTED;
    const int entries = TableEntriesOfKind(kind);
    if (entries < 0)
        return IMG_ERR_UNSUPPORTED;
    const int bitCount = BitsOfKind(kind);
    const std::int64_t stride = DibStride(width, bitCount);
    // The sides are tested before the product, which keeps it well inside 64 bits: at most 3 *
    // 2^20 bytes per row times 2^20 rows. The byte cap then ensures that `pixelBytes` fits the
    // 32-bit size field of the header.
    if (width < 1 || height < 1 || width > kImgMaxSide || height > kImgMaxSide ||
        stride * height > kImgMaxPixelBytes)
        return IMG_ERR_MEMORY;
    const std::size_t headerBytes = kImgInfoHeaderSize + 4 * static_cast<std::size_t>(entries);
    const std::size_t pixelBytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[headerBytes + pixelBytes]);
    if (!block)
        return IMG_ERR_MEMORY;
    // Every byte starts at zero, the pixels too (white on a bilevel page, black on a grey one): readers and
    // drawers that set only some pixels, and the row padding written to files, never carry what the allocator left.
    std::memset(block.get(), 0, headerBytes + pixelBytes);
    std::uint8_t* header = block.get();
    DibPut32(header, kDibSize, kImgInfoHeaderSize);
    DibPut32(header, kDibWidth, static_cast<std::uint32_t>(width));
    DibPut32(header, kDibHeight, static_cast<std::uint32_t>(height));
    DibPut16(header, kDibPlanes, 1);
    DibPut16(header, kDibBitCount, static_cast<std::uint16_t>(bitCount));
    DibPut32(header, kDibCompression, 0);
    DibPut32(header, kDibSizeImage, static_cast<std::uint32_t>(pixelBytes));
    // A new image claims 200 dpi, stored as 7874 pixels per metre, until a caller sets another
    // resolution.
    DibPut32(header, kDibXPelsPerMeter, static_cast<std::uint32_t>(ImgDpiToPelsPerMeter(200)));
    DibPut32(header, kDibYPelsPerMeter, static_cast<std::uint32_t>(ImgDpiToPelsPerMeter(200)));
    DibPut32(header, kDibClrUsed, static_cast<std::uint32_t>(entries));
    DibPut32(header, kDibClrImportant, static_cast<std::uint32_t>(entries));
    WriteTableOfKind(header + kImgInfoHeaderSize, kind);

    // The record is first touched here, so every failure above leaves its old image intact. The
    // pointers below are taken from `image->dib` and must follow this move.
    image->dib = std::move(block);
    image->dibSize = headerBytes + pixelBytes;
    image->bits = image->dib.get() + headerBytes;
    image->stride = static_cast<std::int32_t>(stride);
    // Rows are stored bottom-up, so the top row is the last in memory: with 3 rows of 8 bytes it
    // starts at `bits` + 16.
    image->topRow = image->bits + static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(stride);
    image->carried = 0;
    image->xOffset = image->yOffset = image->angle = 0.0;
    return IMG_OK;
}

ImgBitmap* ImgNewEmpty()
{
    return new (std::nothrow) ImgBitmap;
}

ImgBitmap* ImgNewBilevel(int height, int width)
{
    ImgBitmapPtr image(ImgNewEmpty());
    if (!image || ImgAlloc(image.get(), height, width, IMG_KIND_BILEVEL) != IMG_OK)
        return nullptr;
    return image.release();
}

// Works on a local record and moves it over at the end: a failure leaves the destination as it
// was, and copying an image onto itself works.
int ImgCopy(ImgBitmap* destination, const ImgBitmap* source)
{
    if (!destination || !source || !source->dib)
        return IMG_ERR_UNSUPPORTED;
    const int kind = ImgGetKind(source);
    ImgBitmap copy;
    const int code = ImgAlloc(&copy, ImgGetHeight(source), ImgGetWidth(source), kind);
    if (code != IMG_OK)
        return code;
    // Copies all rows at once, which relies on both images having the same stride; equal width and
    // depth give that.
    std::memcpy(copy.bits, source->bits,
                static_cast<std::size_t>(source->stride) * static_cast<std::size_t>(ImgGetHeight(source)));
    ImgCopyResolution(&copy, source);
    const std::size_t table = ImgGetColorTableSize(source);
    // ImgAlloc has already written a standard table. A shorter source table replaces just its
    // first entries, and one larger than the copy's is not copied at all.
    if (table > 0 && table <= ImgGetColorTableSize(&copy))
        std::memcpy(copy.dib.get() + kImgInfoHeaderSize, source->dib.get() + kImgInfoHeaderSize, table);
    copy.carried = source->carried;
    copy.xOffset = source->xOffset;
    copy.yOffset = source->yOffset;
    copy.angle = source->angle;
    *destination = std::move(copy);
    return IMG_OK;
}

void ImgDelete(ImgBitmap* image)
{
    delete image;
}

void ImgFree(ImgBitmap* image)
{
    // Assigning a fresh record releases the block and also resets the geometry and `carried`,
    // which a plain move out of the record would not.
    if (image)
        *image = ImgBitmap();
}

int ImgGetKind(const ImgBitmap* image)
{
    if (!image || !image->dib)
        return IMG_ERR_UNSUPPORTED;
    const std::uint8_t* table = image->dib.get() + kImgInfoHeaderSize;
    switch (ImgGetBitDepth(image)) {
    case 1: return IMG_KIND_BILEVEL;
    case 4: return IMG_KIND_GREY16;
    case 24: return IMG_KIND_RGB;
    case 8:
        // A table of fewer than 256 entries counts as a palette; comparing all 256 would read on
        // into the pixel rows.
        if (ImgGetColorTableSize(image) < 4 * 256)
            return IMG_KIND_PALETTE;
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* entry = table + 4 * i;
            if (entry[0] != i || entry[1] != i || entry[2] != i)
                return IMG_KIND_PALETTE;
        }
        return IMG_KIND_GREY;
    default: return IMG_ERR_UNSUPPORTED;
    }
}

int ImgGetBitDepth(const ImgBitmap* image)
{
    return image && image->dib ? DibGet16(image->dib.get(), kDibBitCount) : 0;
}

int ImgGetWidth(const ImgBitmap* image)
{
    return image && image->dib ? static_cast<int>(DibGet32(image->dib.get(), kDibWidth)) : 0;
}

int ImgGetHeight(const ImgBitmap* image)
{
    return image && image->dib ? static_cast<int>(DibGet32(image->dib.get(), kDibHeight)) : 0;
}

int ImgGetSize(const ImgBitmap* image, int* width, int* height)
{
    const int h = ImgGetHeight(image);
    if (width)
        *width = ImgGetWidth(image);
    if (height)
        *height = h;
    return h;
}

int ImgGetStride(const ImgBitmap* image)
{
    return image ? image->stride : 0;
}

// Row 0 is the top one and higher rows lie at lower addresses. Neither `image` nor `y` is checked:
// the image must hold a block and `y` must be from 0 to height - 1.
std::uint8_t* ImgGetRow(const ImgBitmap* image, int y)
{
    return image->topRow - static_cast<std::ptrdiff_t>(y) * image->stride;
}

// Add this to a row pointer to reach the row below it in the picture; it is negative because rows
// are stored bottom-up.
int ImgGetRowStep(const ImgBitmap* image)
{
    return -image->stride;
}

std::uint8_t* ImgGetBits(const ImgBitmap* image)
{
    return image ? image->bits : nullptr;
}

std::uint8_t* ImgGetInfoHeader(const ImgBitmap* image)
{
    return image ? image->dib.get() : nullptr;
}

std::size_t ImgGetColorTableSize(const ImgBitmap* image)
{
    if (!image || !image->dib)
        return 0;
    // Measured from the block's layout, not from the header's colour count: 8 bytes for bilevel,
    // 1024 for 8 bits, 0 for RGB.
    return static_cast<std::size_t>(image->bits - image->dib.get()) - kImgInfoHeaderSize;
}

std::int32_t ImgDpiToPelsPerMeter(double dpi)
{
    // Rounding costs at most half a unit, about 0.013 dpi, so whole dpi values survive the round
    // trip: 96 gives 3779.52, stored as 3780, which reads back as 96.
    return static_cast<std::int32_t>(std::lround(dpi * kImgPelsPerMeterPerDpi));
}

int ImgPelsPerMeterToDpi(std::int32_t pelsPerMeter)
{
    return static_cast<int>(std::lround(pelsPerMeter / kImgPelsPerMeterPerDpi));
}

std::int32_t ImgGetXPelsPerMeter(const ImgBitmap* image)
{
    return image && image->dib ? static_cast<std::int32_t>(DibGet32(image->dib.get(), kDibXPelsPerMeter)) : 0;
}

std::int32_t ImgGetYPelsPerMeter(const ImgBitmap* image)
{
    return image && image->dib ? static_cast<std::int32_t>(DibGet32(image->dib.get(), kDibYPelsPerMeter)) : 0;
}

void ImgSetXPelsPerMeter(ImgBitmap* image, std::int32_t value)
{
    if (image && image->dib)
        DibPut32(image->dib.get(), kDibXPelsPerMeter, static_cast<std::uint32_t>(value));
}

void ImgSetYPelsPerMeter(ImgBitmap* image, std::int32_t value)
{
    if (image && image->dib)
        DibPut32(image->dib.get(), kDibYPelsPerMeter, static_cast<std::uint32_t>(value));
}

int ImgGetXDpi(const ImgBitmap* image)
{
    return ImgPelsPerMeterToDpi(ImgGetXPelsPerMeter(image));
}

int ImgGetYDpi(const ImgBitmap* image)
{
    return ImgPelsPerMeterToDpi(ImgGetYPelsPerMeter(image));
}

void ImgSetXDpi(ImgBitmap* image, int dpi)
{
    ImgSetXPelsPerMeter(image, ImgDpiToPelsPerMeter(dpi));
}

void ImgSetYDpi(ImgBitmap* image, int dpi)
{
    ImgSetYPelsPerMeter(image, ImgDpiToPelsPerMeter(dpi));
}

void ImgCopyResolution(ImgBitmap* destination, const ImgBitmap* source)
{
    // Going through whole dpi can change the stored value: 3000 pixels per metre reads as 76 dpi
    // and is written as 2992.
    ImgSetXDpi(destination, ImgGetXDpi(source));
    ImgSetYDpi(destination, ImgGetYDpi(source));
}

void ImgMoveGeometry(const ImgBitmap* source, ImgBitmap* destination, double dx, double dy, double theta)
{
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Both offsets are read before anything is written, so source and destination may be the same
    // record. For example, offset (10, 0) turned by a quarter circle with dx 0 and dy 50 becomes
    // (0, 40).
    const double x = source->xOffset;
    const double y = source->yOffset;
    destination->angle = source->angle + theta;
    destination->xOffset = c * x + s * y + dx;
    destination->yOffset = c * y - s * x + dy;
    destination->carried = source->carried;
}

ImgShell* ImgShellNew()
{
    return new (std::nothrow) ImgShell;
}

// Adds no image: it reserves slots up to a total of `newCapacity`. A smaller value than the
// present capacity changes nothing.
int AddImage(ImgShell* shell, int newCapacity)
{
    if (!shell || newCapacity < 0)
        return IMG_ERR_UNSUPPORTED;
    try {
        shell->items.reserve(static_cast<std::size_t>(newCapacity));
    } catch (const std::exception&) {
        ImgError("AddImage", "Out of memory");
        return IMG_ERR_MEMORY;
    }
    // Raised only once the reservation has succeeded, so `capacity` never promises slots the
    // vector lacks.
    if (newCapacity > shell->capacity)
        shell->capacity = newCapacity;
    return IMG_OK;
}

int PutInShell(ImgShell* shell, ImgBitmap* image)
{
    if (!shell || !image)
        return IMG_ERR_UNSUPPORTED;
    // Growth comes before the move, so `image` still owns its block if it fails. An empty shell
    // gets 128 slots, and the 129th page raises that to 256.
    if (static_cast<std::int64_t>(shell->items.size()) >= shell->capacity &&
        AddImage(shell, shell->capacity + 128) != IMG_OK)
        return IMG_ERR_MEMORY;
    // When this allocation fails the move constructor does not run, so the caller's image is still
    // whole.
    ImgBitmap* copy = new (std::nothrow) ImgBitmap(std::move(*image));
    if (!copy) {
        ImgError("PutInShell", "Out of memory");
        return IMG_ERR_MEMORY;
    }
    shell->items.emplace_back(copy);  // the slots are reserved: no allocation here
    return IMG_OK;
}

ImgBitmap* ImgShellGetAt(const ImgShell* shell, int n)
{
    if (!shell || n < 0 || static_cast<std::size_t>(n) >= shell->items.size())
        return nullptr;
    // The shell keeps ownership. The pointer outlives later growth, since only the slots move and
    // not the heap records.
    return shell->items[static_cast<std::size_t>(n)].get();
}

int ImgShellGetCount(const ImgShell* shell)
{
    return shell ? static_cast<int>(shell->items.size()) : 0;
}

void ImgShellFree(ImgShell* shell)
{
    delete shell;
}

void ImgShellDelete(ImgShell* shell)
{
    delete shell;
}

long LeastCommonMultiple(long a, long b)
{
    if (a == 0 || b == 0)
        return 0;
    long small = a < b ? a : b;
    long large = a < b ? b : a;
    // Euclid's algorithm, leaving the greatest common divisor in `large`: 4 and 6 go to 2 and 4,
    // then 0 and 2.
    while (small != 0) {
        const long rest = large % small;
        large = small;
        small = rest;
    }
    // Dividing first is exact and keeps the intermediate value small: 4 / 2 * 6 = 12.
    return a / large * b;
}
