// Image handles: creation, loading, resolution, polarity and rotation of the page held in a handle's cell.
#include "image/GearHandles.h"

#include <cmath>
#include <cstring>
#include <new>

#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/PdfToTiff.h"

namespace {

// A new cell holding `image` (owned from now on); null when out of memory, `image` then freed.
GearHandle NewCell(ImgBitmap* image)
{
    auto* cell = new (std::nothrow) ImgBitmap*(image);
    if (!cell)
        ImgDelete(image);
    return cell;
}

void WriteWhiteBlack(ImgBitmap* image)
{
    std::uint8_t* table = ImgGetInfoHeader(image) + kImgInfoHeaderSize;
    const std::uint8_t entries[8] = {255, 255, 255, 0, 0, 0, 0, 0};
    std::memcpy(table, entries, sizeof entries);
}

}  // namespace

bool GearIsValid(GearHandle handle)
{
    return handle && *handle;
}

int GearFree(GearHandle& handle)
{
    if (!handle)
        return GEAR_ERR_FAILED;
    ImgDelete(*handle);
    delete handle;
    handle = nullptr;
    return 0;
}

int GearInvert(GearHandle handle)
{
    if (!GearIsValid(handle))
        return GEAR_ERR_FAILED;
    return ImgInvertInPlace(*handle);
}

int GearGetInfoHeader(GearHandle handle, std::uint8_t** header)
{
    if (!GearIsValid(handle) || !header)
        return GEAR_ERR_FAILED;
    *header = ImgGetInfoHeader(*handle);
    return 0;
}

int GearGetBits(GearHandle handle, std::uint8_t** bits)
{
    if (!GearIsValid(handle) || !bits)
        return GEAR_ERR_FAILED;
    *bits = ImgGetBits(*handle);
    return 0;
}

int GearGetResolution(GearHandle handle, std::int32_t* x, std::int32_t* xDivisor, std::int32_t* y,
                      std::int32_t* yDivisor, int* unit)
{
    if (!GearIsValid(handle))
        return GEAR_ERR_FAILED;
    if (x)
        *x = ImgGetXPelsPerMeter(*handle);
    if (xDivisor)
        *xDivisor = 1;
    if (y)
        *y = ImgGetYPelsPerMeter(*handle);
    if (yDivisor)
        *yDivisor = 1;
    if (unit)
        *unit = GEAR_UNIT_PER_METRE;
    return 0;
}

int GearSetResolution(GearHandle handle, double x, double xDivisor, double y, double yDivisor, int unit)
{
    if (!GearIsValid(handle) || xDivisor == 0 || yDivisor == 0)
        return GEAR_ERR_FAILED;
    const double xValue = x / xDivisor;
    const double yValue = y / yDivisor;
    if (unit == GEAR_UNIT_DPI) {
        ImgSetXPelsPerMeter(*handle, DpiToPixelsPerMetre(xValue));
        ImgSetYPelsPerMeter(*handle, DpiToPixelsPerMetre(yValue));
    } else if (unit == GEAR_UNIT_PER_METRE) {
        ImgSetXPelsPerMeter(*handle, static_cast<std::int32_t>(xValue));
        ImgSetYPelsPerMeter(*handle, static_cast<std::int32_t>(yValue));
    }
    return 0;
}

GearDpi GearGetResolutionDpi(GearHandle handle)
{
    if (!GearIsValid(handle))
        return {};
    // Some writers store hundredths of a dot per inch; no scanner reaches 7000 dpi.
    const auto dpiOf = [](std::int32_t pelsPerMeter) {
        double dpi = pelsPerMeter / kImgPelsPerMeterPerDpi;
        if (dpi > 7000)
            dpi *= 0.01;
        return static_cast<int>(std::lround(dpi));
    };
    return {dpiOf(ImgGetXPelsPerMeter(*handle)), dpiOf(ImgGetYPelsPerMeter(*handle))};
}

std::int32_t DpiToPixelsPerMetre(double dpi)
{
    return ImgDpiToPelsPerMeter(dpi);
}

int GearCreate(int height, int width, std::span<const std::uint8_t> packedDib, GearHandle* handle)
{
    if (!handle)
        return GEAR_ERR_FAILED;
    *handle = nullptr;
    ImgBitmap* image = nullptr;
    if (!packedDib.empty()) {
        image = ImgFromPackedDibNew(packedDib);
    } else {
        image = ImgNewBilevel(height, width);
    }
    if (!image)
        return GEAR_ERR_FAILED;
    GearHandle made = NewCell(image);
    if (!made)
        return GEAR_ERR_FAILED;
    GearNormalizePolarity(made);
    *handle = made;
    return 0;
}

int GearLoadPage(const std::string& path, int page, GearHandle* handle, int* height)
{
    if (!handle)
        return GEAR_ERR_FAILED;
    *handle = nullptr;
    if (path.empty()) {
        *handle = NewCell(nullptr);
        return *handle ? 0 : GEAR_ERR_FAILED;
    }
    if (!FileExists(path))
        return GEAR_ERR_FAILED;
    ImgPageRequest request;
    request.bilevel = true;
    request.tiffOnly = true;
    int code = 0;
    ImgBitmapPtr copy(ImgLoadFilePage(path, page - 1, request, &code));
    if (!copy)
        return code == IMG_ERR_NO_SUCH_PAGE ? GEAR_ERR_NO_SUCH_PAGE : GEAR_ERR_NO_PAGE_READ;
    if (height)
        *height = ImgGetHeight(copy.get());
    GearHandle made = NewCell(copy.release());
    if (!made)
        return GEAR_ERR_FAILED;
    GearNormalizePolarity(made);
    *handle = made;
    return 0;
}

int GearGetFilePageCount(const std::string& path, int* count)
{
    if (count)
        *count = 0;
    // The pages are counted from their headers: no pixel is decoded.
    std::uint16_t format = 0;
    std::vector<ImgPageInfo> pages;
    if (ImgSurveyFile(path, &pages, &format) != IMG_OK || pages.empty())
        return format == IMG_FORMAT_BMP_COMPRESSED ? GEAR_ERR_COMPRESSED_BMP : GEAR_ERR_FAILED;
    // Only pages that can be made bilevel count: colour and other kinds are refused, as their load is.
    for (const ImgPageInfo& page : pages)
        if (page.kind != IMG_KIND_BILEVEL && page.kind != IMG_KIND_GREY)
            return GEAR_ERR_FAILED;
    if (count)
        *count = static_cast<int>(pages.size());
    return 0;
}

int GearThresholdToBW(GearHandle handle, int threshold)
{
    if (!GearIsValid(handle))
        return GEAR_ERR_FAILED;
    const bool wasBilevel = ImgGetKind(*handle) == IMG_KIND_BILEVEL;
    if (ImgThresholdInPlace(*handle, threshold) != IMG_OK)
        return GEAR_ERR_FAILED;
    if (!wasBilevel)
        GearNormalizePolarity(handle);
    return 0;
}

int GearNormalizePolarity(GearHandle handle, GearHandle other)
{
    if (!GearIsValid(handle))
        return GEAR_ERR_FAILED;
    ImgBitmap* image = *handle;
    if (GearIsValid(other)) {
        constexpr std::size_t kTwoEntries = 8;
        if (ImgGetColorTableSize(image) >= kTwoEntries && ImgGetColorTableSize(*other) >= kTwoEntries)
            std::memcpy(ImgGetInfoHeader(image) + kImgInfoHeaderSize, ImgGetInfoHeader(*other) + kImgInfoHeaderSize,
                        kTwoEntries);
        return 0;
    }
    if (ImgGetKind(image) != IMG_KIND_BILEVEL)
        return 0;
    if (ImgBlackRatio(image) < 0.5)
        ImgInvertInPlace(image);
    WriteWhiteBlack(image);
    return 0;
}

int GearRotate(GearHandle handle, double degrees, bool exact)
{
    if (!GearIsValid(handle))
        return GEAR_ERR_FAILED;
    ImgBitmap* image = *handle;
    if (!exact) {
        ImgShearRotate(image, degrees, 1);
        return 0;
    }
    // The library turns counter-clockwise for a positive angle; brought into (-180, 180] so that a quarter turn
    // either way is recognised as one and swaps the x and y resolutions. The angle keeps its fraction: cut to
    // whole degrees, the deskew of a recognised page (turned by less than a degree, as a scan mostly is) did not
    // turn it at all.
    double turn = 360 - degrees;
    turn = std::fmod(turn, 360.0);
    if (turn > 180)
        turn -= 360;
    else if (turn <= -180)
        turn += 360;
    ImgInvertInPlace(image);
    const int code = ImgRotateInPlace(image, turn);
    ImgInvertInPlace(image);
    return code == IMG_OK ? 0 : GEAR_ERR_FAILED;
}

int ToBool(int value)
{
    return value != 0 ? 1 : 0;
}

void OffsetQuad(GearRect* rect, int dx, int dy)
{
    if (!rect)
        return;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}
