#pragma once

// The page-image library: plain functions on one record type, `ImgBitmap`, a page held as a device-independent
// bitmap (a 40-byte little-endian BITMAPINFOHEADER, its colour table and bottom-up pixel rows in one block) with
// its geometry relative to the page it came from; and `ImgShell`, the pages of one file.
//
// Bit convention of the library (file polarity): in a bilevel image a set bit is ink and colour entry 0 is
// white; grey images use 0 for black and 255 for white. Functions return 0 for success and a negative code for
// a failure (below), or null, and report diagnostics through two replaceable hooks.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Return codes of the library.
enum : int {
    IMG_OK = 0,
    IMG_ERR_MEMORY = -1,       // out of memory, a size beyond the page cap, or a file not created/opened/written
    IMG_ERR_BMP_WRITE = -2,    // a BMP file could not be written
    IMG_ERR_UNSUPPORTED = -4,  // unsupported image kind or format code, or a null argument
    IMG_ERR_TIFF_CREATE = -5,  // a TIFF file could not be opened for writing
};

// Image kinds (`ImgGetKind`).
enum : int {
    IMG_KIND_BILEVEL = 0,  // 1 bit, entry 0 white, entry 1 black
    IMG_KIND_GREY = 1,     // 8 bits, identity grey table
    IMG_KIND_RGB = 2,      // 24 bits, no table
    IMG_KIND_PALETTE = 3,  // 8 bits, any other table
    IMG_KIND_GREY16 = 4,   // 4 bits, entry i = 17 i
};

// Size of the DIB info header and the limits every allocation is checked against, in 64-bit arithmetic, so that
// no header field of a hostile file can make an allocation wrap or exhaust memory.
inline constexpr std::size_t kImgInfoHeaderSize = 40;
inline constexpr std::int64_t kImgMaxSide = 1 << 20;               // pixels in either direction
inline constexpr std::int64_t kImgMaxPixelBytes = std::int64_t{1} << 30;  // bytes of pixel rows of one page
// The most pixels a page read from a file may have (a gigapixel: far beyond any scanned page).
inline constexpr std::uint64_t kImgMaxPagePixels = std::uint64_t{1} << 30;

// Pixels per metre for one dot per inch.
inline constexpr double kImgPelsPerMeterPerDpi = 39.37;

// A page image. Owns its DIB block; moving a record hands the block over (the moved-from record becomes empty).
struct ImgBitmap {
    std::unique_ptr<std::uint8_t[]> dib;  // header, colour table, pixel rows; null: the record is empty
    std::size_t dibSize = 0;              // bytes of the block
    std::uint8_t* bits = nullptr;         // first byte of the pixel rows (the bottom row); into `dib`
    std::int32_t stride = 0;              // bytes per row, a multiple of 4
    std::uint8_t* topRow = nullptr;       // row 0 counted from the top; into `dib`
    std::uint32_t carried = 0;            // carried unchanged by copies and rotations; read by nothing here
    double xOffset = 0.0;                 // x, in this image's pixels, of the origin of the source page
    double yOffset = 0.0;                 // y of the same point
    double angle = 0.0;                   // total rotation from the source page to this image, radians

    ImgBitmap() = default;
    ImgBitmap(ImgBitmap&& other) noexcept;
    ImgBitmap& operator=(ImgBitmap&& other) noexcept;
    ImgBitmap(const ImgBitmap&) = delete;
    ImgBitmap& operator=(const ImgBitmap&) = delete;
};

// The pages of one file; every image is a heap record owned by the shell. The slots grow by 128 at a time.
struct ImgShell {
    std::vector<std::unique_ptr<ImgBitmap>> items;
    std::int32_t capacity = 0;  // slots allocated
};

// Record and allocation. A new image's pixels and row padding are all zero.
int ImgAlloc(ImgBitmap* image, int height, int width, int kind);
ImgBitmap* ImgNewEmpty();
ImgBitmap* ImgNewBilevel(int height, int width);  // all pixels clear
int ImgCopy(ImgBitmap* destination, const ImgBitmap* source);
void ImgDelete(ImgBitmap* image);
// Frees the block of a record that is not on the heap; the record becomes empty.
void ImgFree(ImgBitmap* image);

// Accessors.
int ImgGetKind(const ImgBitmap* image);
int ImgGetBitDepth(const ImgBitmap* image);
int ImgGetWidth(const ImgBitmap* image);
int ImgGetHeight(const ImgBitmap* image);
int ImgGetSize(const ImgBitmap* image, int* width, int* height);
int ImgGetStride(const ImgBitmap* image);
std::uint8_t* ImgGetRow(const ImgBitmap* image, int y);
int ImgGetRowStep(const ImgBitmap* image);
std::uint8_t* ImgGetBits(const ImgBitmap* image);
std::uint8_t* ImgGetInfoHeader(const ImgBitmap* image);
std::size_t ImgGetColorTableSize(const ImgBitmap* image);  // bytes of the colour table behind the header

// Resolution: the header keeps pixels per metre; the dots-per-inch view converts with 39.37, rounding.
int ImgGetXDpi(const ImgBitmap* image);
int ImgGetYDpi(const ImgBitmap* image);
void ImgSetXDpi(ImgBitmap* image, int dpi);
void ImgSetYDpi(ImgBitmap* image, int dpi);
std::int32_t ImgGetXPelsPerMeter(const ImgBitmap* image);
std::int32_t ImgGetYPelsPerMeter(const ImgBitmap* image);
void ImgSetXPelsPerMeter(ImgBitmap* image, std::int32_t value);
void ImgSetYPelsPerMeter(ImgBitmap* image, std::int32_t value);
std::int32_t ImgDpiToPelsPerMeter(double dpi);
int ImgPelsPerMeterToDpi(std::int32_t pelsPerMeter);
// Copies the resolution through the dpi view (as every operation that derives an image does).
void ImgCopyResolution(ImgBitmap* destination, const ImgBitmap* source);

// Destination geometry = source geometry moved by a rotation `theta` (radians), then a translation (dx, dy).
void ImgMoveGeometry(const ImgBitmap* source, ImgBitmap* destination, double dx, double dy, double theta);

// List.
ImgShell* ImgShellNew();
int AddImage(ImgShell* shell, int newCapacity);
// Appends a heap record that takes over `image`'s block; `image` is left empty.
int PutInShell(ImgShell* shell, ImgBitmap* image);
ImgBitmap* ImgShellGetAt(const ImgShell* shell, int n);
int ImgShellGetCount(const ImgShell* shell);
void ImgShellFree(ImgShell* shell);
void ImgShellDelete(ImgShell* shell);

struct ImgShellDeleter {
    void operator()(ImgShell* shell) const { ImgShellDelete(shell); }
};
using ImgShellPtr = std::unique_ptr<ImgShell, ImgShellDeleter>;
struct ImgBitmapDeleter {
    void operator()(ImgBitmap* image) const { ImgDelete(image); }
};
using ImgBitmapPtr = std::unique_ptr<ImgBitmap, ImgBitmapDeleter>;

// Device-independent bitmaps in memory. `headerAndTable` is the 40-byte info header with its colour table behind
// it (the table may be missing: then no inversion test); `pixels` the rows. Bit depths 1, 4, 8 and 24 give kinds
// 0, 4, 3 (grey table) and 2. A bilevel or 4-bit table whose entry 0 is darker than entry 1 is turned to the
// library's polarity by inverting the image. Null for other depths, short pixel data or out of memory.
ImgBitmap* ImgFromDib(std::span<const std::uint8_t> headerAndTable, std::span<const std::uint8_t> pixels);
// A packed DIB (header, colour table, pixels in one block, as the clipboard holds it) into `destination`; the
// resolution goes through the dpi view. 0, or -1 for a damaged block or another depth.
int ImgFromPackedDib(std::span<const std::uint8_t> packed, ImgBitmap* destination);
ImgBitmap* ImgFromPackedDibNew(std::span<const std::uint8_t> packed);
// The image as one packed DIB block (header, table, pixels).
std::vector<std::uint8_t> ImgToPackedDib(const ImgBitmap* image);

// Diagnostics. The error hook gets (name, format, arguments); the message hook (name, level, format, arguments)
// when level <= the verbosity (1 at start: errors only). The default error hook writes to the standard error
// stream and shows the text in a message box through the platform layer; it never ends the process. The
// default message hook writes to the standard error stream. Setting null restores a default; both setters
// answer the hook they replace.
using ImgErrorHook = void (*)(const char* name, const char* format, std::va_list args);
using ImgMessageHook = void (*)(const char* name, int level, const char* format, std::va_list args);
ImgErrorHook ImgSetErrorHook(ImgErrorHook hook);
ImgMessageHook ImgSetMessageHook(ImgMessageHook hook);
int ImgSetVerbosity(int verbosity);
void ImgError(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ImgMessage(const char* name, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void ImgMessageV(const char* name, int level, const char* format, std::va_list args);

// a × b / gcd(a, b); 0 when either is 0.
long LeastCommonMultiple(long a, long b);
