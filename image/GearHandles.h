#pragma once

// Image handles: how views, dialogs, the scanner front end and recognition pass page images between each other.
// A handle points to a cell that holds one `ImgBitmap` pointer; the functions below work on the image in that
// cell. Every image that enters a handle here (loaded, created or thresholded from grey) is put in the working
// polarity by `GearNormalizePolarity`: in a bilevel image the set bits are the majority (the paper) and the clear
// bits the ink. Writing a handle image to a file needs an explicit inversion back to the library's polarity.

#include <cstdint>
#include <span>
#include <string>

struct ImgBitmap;

// A handle: the address of a cell holding an image pointer. A handle made by `GearCreate` or `GearLoadPage` owns
// its cell and the image in it and is freed by `GearFree`; a `CGear` lends the address of its own image field.
using GearHandle = ImgBitmap**;

// Codes of the holder besides those of the image library.
enum : int {
    GEAR_ERR_FAILED = -1,           // general failure, or no image
    GEAR_ERR_NO_SUCH_PAGE = -2006,  // the requested page does not exist
    GEAR_ERR_NO_PAGE_READ = -2010,  // no page could be read from the file
    GEAR_ERR_COMPRESSED_BMP = -2040,
};

// Units of `GearGetResolution` and `GearSetResolution`.
enum : int {
    GEAR_UNIT_PER_METRE = 2,
    GEAR_UNIT_DPI = 3,
};

struct GearDpi {
    int x = 0;
    int y = 0;
};

// Left, top, right, bottom; right and bottom exclusive.
struct GearRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const GearRect&) const = default;
};

// True when the handle and the image in its cell are not null.
bool GearIsValid(GearHandle handle);
// Frees the image and the cell and nulls the variable; -1 when there was nothing.
int GearFree(GearHandle& handle);
// Inverts every pixel; 0, or -1 for an empty handle.
int GearInvert(GearHandle handle);
int GearGetInfoHeader(GearHandle handle, std::uint8_t** header);
int GearGetBits(GearHandle handle, std::uint8_t** bits);

// The header's pixels per metre with divisors 1 and unit 2; 0 or -1.
int GearGetResolution(GearHandle handle, std::int32_t* x, std::int32_t* xDivisor, std::int32_t* y,
                      std::int32_t* yDivisor, int* unit);
// Unit 3: x / divisor and y / divisor are dots per inch; unit 2: pixels per metre; other units change nothing.
// 0, or -1 for an empty handle or a zero divisor.
int GearSetResolution(GearHandle handle, double x, double xDivisor, double y, double yDivisor, int unit);
// The resolution in dots per inch, rounded ((0, 0) for an empty handle); a value above 7000 is taken as hundredths
// of a dot per inch. The header is left as it is.
GearDpi GearGetResolutionDpi(GearHandle handle);
// The library's conversion: dots per inch × 39.37, rounded.
std::int32_t DpiToPixelsPerMetre(double dpi);

// A new handle in `handle`: with a packed DIB (header, colour table, pixels) a copy of that picture; without one
// (an empty span) a bilevel page of `height` × `width`; normalised. 0, or -1.
int GearCreate(int height, int width, std::span<const std::uint8_t> packedDib, GearHandle* handle);
// Page `page` (counted from 1) of a TIFF file as a normalised bilevel page in a new handle, with its height in
// `height`. An empty path gives a new empty handle and 0. -1 when the file cannot be opened, -2010 when no page
// can be read, -2006 for a page outside the file.
int GearLoadPage(const std::string& path, int page, GearHandle* handle, int* height);
// The number of pages of a TIFF or BMP file (0 on failure); 0, -1 when nothing could be read, -2040 for a
// compressed BMP.
int GearGetFilePageCount(const std::string& path, int* count);
// A grey page becomes bilevel at `threshold` and is normalised; a bilevel page is left alone. 0 or -1.
int GearThresholdToBW(GearHandle handle, int threshold);
// With a non-empty `other`: takes its colour entries 0 and 1. Otherwise, for a bilevel image: inverted when fewer
// than half of its bits are set, then entry 0 white and entry 1 black. Other kinds are left alone. 0 or -1.
int GearNormalizePolarity(GearHandle handle, GearHandle other = nullptr);
// Exact: turns by the angle, fraction and all (a positive angle clockwise), into a page large enough for the whole
// turn.
// Otherwise: three shears in place (clockwise for a positive angle), keeping the size, the uncovered corners
// paper. 0 or -1.
int GearRotate(GearHandle handle, double degrees, bool exact);

int ToBool(int value);
void OffsetQuad(GearRect* rect, int dx, int dy);
