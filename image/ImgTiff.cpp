// TIFF pages through libtiff: one directory into a page record, one page into a file, and the TIFF file record
// of the library. Every header field is checked before it is used, and libtiff's own allocations are capped, so a
// hostile file fails with a message instead of exhausting memory or reading out of bounds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include <tiffio.h>

#include "image/ImgFile.h"
#include "image/TemporaryFile.h"
#include "image/ImgOps.h"

namespace {
// The largest page kept blank below its data when its strips hold fewer rows than it claims (a 600 dpi A4 page
// in grey is about 35 MB): beyond it such a page is refused instead of allocated.
constexpr std::uint64_t kMaxDamagedPageBytes = std::uint64_t{64} << 20;


int ForwardError(TIFF*, void*, const char* module, const char* format, va_list args)
{
    ImgMessageV(module, 1, format, args);
    return 1;  // handled: libtiff's global handler is not called
}

int ForwardWarning(TIFF*, void*, const char* module, const char* format, va_list args)
{
    ImgMessageV(module, 2, format, args);
    return 1;
}

void GlobalError(const char* module, const char* format, va_list args)
{
    ImgMessageV(module, 1, format, args);
}

void GlobalWarning(const char* module, const char* format, va_list args)
{
    ImgMessageV(module, 2, format, args);
}

// libtiff's process-wide handlers forward to the message hook too; set once, before the first TIFF call.
void InstallGlobalHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(&GlobalError);
        TIFFSetWarningHandler(&GlobalWarning);
    });
}

// Options of every handle: diagnostics to the message hook, no single allocation beyond the page cap.
struct OpenOptions {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    OpenOptions()
    {
        InstallGlobalHandlers();
        if (options) {
            TIFFOpenOptionsSetMaxSingleMemAlloc(options, kImgMaxPixelBytes);
            TIFFOpenOptionsSetErrorHandlerExtR(options, &ForwardError, nullptr);
            TIFFOpenOptionsSetWarningHandlerExtR(options, &ForwardWarning, nullptr);
        }
    }
    ~OpenOptions() { TIFFOpenOptionsFree(options); }
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
};

std::mutex g_softwareMutex;
std::string g_software = "NOVAR";

std::string SoftwareText()
{
    std::lock_guard lock(g_softwareMutex);
    return g_software;
}

// The codecs pages are read with: uncompressed, CCITT RLE (and its word-aligned form), CCITT Group 3 and 4,
// LZW, NeXT, PackBits and ThunderScan.
bool ReadableCompression(std::uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_NEXT:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_THUNDERSCAN: return true;
    default: return false;
    }
}

// A resolution value that is usable as dots per inch; anything else (absent, zero, negative, not a number,
// absurd) becomes 200.
double SoundDpi(double dpi)
{
    return dpi > 0.0 && dpi < 1.0e6 ? dpi : 200.0;
}

// The page's resolution in dots per inch, from XResolution, YResolution and ResolutionUnit.
void ReadResolution(TIFF* tif, int width, double* xDpi, double* yDpi)
{
    float xResolution = 0;
    float yResolution = 0;
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution))
        xResolution = 0;
    if (!TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution))
        yResolution = 0;
    double x = xResolution;
    double y = yResolution;
    std::uint16_t unit = 0;
    if (TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) {
        if (unit == RESUNIT_NONE) {
            // Only the aspect ratio is known: the page is taken as 4 inches wide. Without a usable ratio both
            // directions get the default.
            if (x > 0 && y > 0 && std::isfinite(x / y)) {
                y = width / 4;
                x = y * xResolution / yResolution;
            } else {
                x = y = 0;
            }
        } else if (unit == RESUNIT_CENTIMETER) {
            x *= 2.54;
            y *= 2.54;
        }
    }
    *xDpi = SoundDpi(x);
    *yDpi = SoundDpi(y);
}

// Grey level of each sample value, from the photometric interpretation and the colour map: grey levels have 0
// for black, whichever way the file stores them.
bool BuildGreyLevels(TIFF* tif, int bitsPerSample, std::uint16_t photometric, std::uint8_t levels[256])
{
    const int count = 1 << bitsPerSample;
    const int scale = 255 / (count - 1);
    for (int v = 0; v < count; ++v)
        levels[v] = static_cast<std::uint8_t>(v * scale);
    if (photometric == PHOTOMETRIC_MINISWHITE) {
        for (int v = 0; v < count; ++v)
            levels[v] = static_cast<std::uint8_t>(255 - levels[v]);
    } else if (photometric == PHOTOMETRIC_PALETTE) {
        std::uint16_t* red = nullptr;
        std::uint16_t* green = nullptr;
        std::uint16_t* blue = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue)
            return false;
        for (int v = 0; v < count; ++v)
            levels[v] = static_cast<std::uint8_t>(((red[v] >> 8) + (green[v] >> 8) + (blue[v] >> 8)) / 3);
    }
    return true;
}

// The most rows of `rowBytes` bytes that `bytes` bytes of a strip can decode to, by the best case of each codec:
// a CCITT row takes at least one bit; a PackBits pair of bytes repeats one byte 128 times; an LZW code of at
// least 9 bits gives at most the 4096 bytes of the longest string its table holds; a NeXT byte paints at most
// 63 two-bit pixels and a ThunderScan byte 63 four-bit ones.
std::uint64_t RowsBytesCanHold(std::uint16_t compression, std::uint64_t bytes, std::int64_t rowBytes)
{
    std::uint64_t ratio = 1;
    switch (compression) {
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return bytes * 8 + 1;
    case COMPRESSION_PACKBITS: ratio = 64; break;
    case COMPRESSION_LZW: ratio = 4096; break;
    case COMPRESSION_NEXT: ratio = 16; break;
    case COMPRESSION_THUNDERSCAN: ratio = 32; break;
    default: break;
    }
    const auto row = static_cast<std::uint64_t>(std::max<std::int64_t>(rowBytes, 1));
    return (bytes * ratio + row - 1) / row;
}

// What the strips from the first up to the first whose bytes do not lie inside the file (or that has none) reach:
// the rows a decode can reach, and the most rows their bytes can hold.
struct TStripRows {
    std::uint32_t inFile = 0;
    std::uint64_t held = 0;
};

TStripRows RowsOfStripsInFile(TIFF* tif, std::uint32_t height, const std::uint64_t* byteCounts,
                              std::uint16_t compression, std::int64_t rowBytes)
{
    TStripRows result;
    std::uint64_t* offsets = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets) || !offsets)
        return result;
    const std::uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
    std::uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    std::uint64_t rows = 0;
    for (std::uint32_t s = 0; s < strips && rows < height; ++s) {
        if (byteCounts[s] == 0 || offsets[s] > fileSize || byteCounts[s] > fileSize - offsets[s])
            break;
        rows += rowsPerStrip;
        result.held += std::min<std::uint64_t>(rowsPerStrip, RowsBytesCanHold(compression, byteCounts[s], rowBytes));
    }
    result.inFile = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, height));
    return result;
}

int Unsupported()
{
    ImgMessage("LoadTIFF", 1, "Image N&B et 256 niveaux de gris seulement\n");
    return IMG_ERR_UNSUPPORTED;
}


}  // namespace

void ImgSetSoftwareText(const std::string& text)
{
    std::lock_guard lock(g_softwareMutex);
    g_software = text.substr(0, 256);
}

TiffFile* TiffFileOpenRead(const std::string& path)
{
    OpenOptions options;
    TIFF* tif = TIFFOpenExt(path.c_str(), "r", options.options);
    if (!tif)
        return nullptr;
    auto* file = new TiffFile;
    file->tif = tif;
    file->target = path;
    return file;
}

TiffFile* TiffFileOpenWrite(const std::string& path)
{
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, &temporary);
    if (fd < 0)
        return nullptr;
    OpenOptions options;
    TIFF* tif = TIFFFdOpenExt(fd, temporary.c_str(), "w", options.options);
    if (!tif) {
        ::close(fd);
        std::remove(temporary.c_str());
        return nullptr;
    }
    auto* file = new TiffFile;
    file->tif = tif;
    file->writing = 1;
    file->target = path;
    file->temporary = temporary;
    return file;
}

int TiffFileClose(TiffFile* file, bool keep)
{
    if (!file)
        return IMG_ERR_UNSUPPORTED;
    int result = IMG_OK;
    if (file->writing) {
        if (keep && !file->failed && !TIFFFlush(file->tif))
            file->failed = true;
        TIFFClose(file->tif);
        if (keep && !file->failed && std::rename(file->temporary.c_str(), file->target.c_str()) == 0) {
            result = IMG_OK;
        } else {
            std::remove(file->temporary.c_str());
            result = IMG_ERR_MEMORY;
        }
    } else {
        TIFFClose(file->tif);
    }
    delete file;
    return result;
}

int TiffFileGetCompression(const TiffFile* file, std::uint16_t* code)
{
    std::uint16_t compression = COMPRESSION_NONE;
    if (!file || !TIFFGetFieldDefaulted(file->tif, TIFFTAG_COMPRESSION, &compression))
        compression = COMPRESSION_NONE;
    if (code)
        *code = compression;
    return compression;
}

int NextTIFFImage(TiffFile* file)
{
    if (!file)
        return IMG_ERR_UNSUPPORTED;
    if (file->writing) {
        ImgMessage("NextTIFFImage", 1, "fichier TIFF pas en lecture");
        return IMG_ERR_UNSUPPORTED;
    }
    return TIFFReadDirectory(file->tif) ? 1 : 0;
}

int CheckTIFFPage(TIFF* tif, TTiffPageHeader* header)
{
    if (!tif || !header)
        return IMG_ERR_UNSUPPORTED;
    InstallGlobalHandlers();
    *header = TTiffPageHeader();
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) || !TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        height < 1 || width < 1 || height > kImgMaxSide || width > kImgMaxSide) {
        ImgMessage("LoadTIFF", 1, "Taille d'image invalide");
        return IMG_ERR_UNSUPPORTED;
    }
    // What the header claims sizes nothing before it is checked: a page beyond the pixel cap is refused here.
    if (std::uint64_t{width} * height > kImgMaxPagePixels) {
        ImgMessage("LoadTIFF", 1, "%s: page of %u x %u pixels refused (more than %llu pixels)", TIFFFileName(tif),
                   static_cast<unsigned>(width), static_cast<unsigned>(height),
                   static_cast<unsigned long long>(kImgMaxPagePixels));
        return IMG_ERR_UNSUPPORTED;
    }
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (!ReadableCompression(compression)) {
        ImgMessage("LoadTIFF", 1, "Compression non geree: %d", compression);
        return IMG_ERR_UNSUPPORTED;
    }
    std::uint16_t bitsPerSample = 1;
    if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample))
        bitsPerSample = 1;
    std::uint16_t samplesPerPixel = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    if ((bitsPerSample != 1 && bitsPerSample != 2 && bitsPerSample != 4 && bitsPerSample != 8) ||
        samplesPerPixel != 1)
        return Unsupported();
    if (TIFFIsTiled(tif)) {
        ImgMessage("LoadTIFF", 1, "Image en tuiles non geree");
        return IMG_ERR_UNSUPPORTED;
    }
    // The strips must exist and each row must fit the buffer it is read into.
    const std::int64_t rowBytes = (std::int64_t{width} * bitsPerSample + 7) / 8;
    const tmsize_t scanline = TIFFScanlineSize(tif);
    std::uint64_t* stripByteCounts = nullptr;
    if (TIFFNumberOfStrips(tif) < 1 || !TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &stripByteCounts) ||
        !stripByteCounts || scanline < rowBytes || scanline > kImgMaxPixelBytes) {
        ImgMessage("LoadTIFF", 1, "Bandes de l'image invalides");
        return IMG_ERR_UNSUPPORTED;
    }
    // Only the rows of the strips that lie inside the file are decoded; a page without any is refused before it
    // is allocated.
    const TStripRows strips = RowsOfStripsInFile(tif, height, stripByteCounts, compression, rowBytes);
    if (strips.inFile == 0) {
        ImgMessage("LoadTIFF", 1, "%s: no strip of the page lies inside the file", TIFFFileName(tif));
        return IMG_ERR_UNSUPPORTED;
    }
    // A damaged page is kept with blank rows where its data ends; but a large page whose strips cannot hold its
    // rows even at their codec's best is refused before it is allocated, so that memory follows the data present.
    const std::uint64_t pageBytes = std::uint64_t(bitsPerSample == 1 ? rowBytes : width) * height;
    if (strips.held < height && pageBytes > kMaxDamagedPageBytes) {
        ImgMessage("LoadTIFF", 1, "%s: page of %u x %u pixels refused (its strips hold at most %llu rows)",
                   TIFFFileName(tif), static_cast<unsigned>(width), static_cast<unsigned>(height),
                   static_cast<unsigned long long>(strips.held));
        return IMG_ERR_UNSUPPORTED;
    }
    std::uint8_t levels[256] = {};
    if (bitsPerSample > 1 && !BuildGreyLevels(tif, bitsPerSample, photometric, levels))
        return Unsupported();
    header->width = width;
    header->height = height;
    header->bitsPerSample = bitsPerSample;
    header->photometric = photometric;
    header->rowBytes = rowBytes;
    header->scanline = scanline;
    header->rowsInFile = strips.inFile;
    ReadResolution(tif, static_cast<int>(width), &header->xDpi, &header->yDpi);
    return IMG_OK;
}

int LoadTIFF(TIFF* tif, ImgBitmap* image, int* rowsDecoded)
{
    if (rowsDecoded)
        *rowsDecoded = 0;
    if (!tif || !image)
        return IMG_ERR_UNSUPPORTED;
    TTiffPageHeader header;
    if (const int checked = CheckTIFFPage(tif, &header); checked != IMG_OK)
        return checked;
    const std::uint32_t width = header.width;
    const std::uint32_t height = header.height;
    const std::uint16_t bitsPerSample = header.bitsPerSample;
    const std::uint16_t photometric = header.photometric;
    const std::int64_t rowBytes = header.rowBytes;
    const tmsize_t scanline = header.scanline;
    const std::uint32_t rowsInFile = header.rowsInFile;
    std::uint8_t levels[256] = {};
    if (bitsPerSample > 1 && !BuildGreyLevels(tif, bitsPerSample, photometric, levels))
        return Unsupported();

    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (orientation != ORIENTATION_TOPLEFT && orientation != ORIENTATION_BOTLEFT) {
        ImgMessage("LoadTiff", 2, "Orientation non geree: %d", orientation);
        orientation = ORIENTATION_TOPLEFT;
    }
    const double xDpi = header.xDpi;
    const double yDpi = header.yDpi;

    const bool bilevel = bitsPerSample == 1;
    ImgBitmap page;
    const int code = ImgAlloc(&page, static_cast<int>(height), static_cast<int>(width),
                              bilevel ? IMG_KIND_BILEVEL : IMG_KIND_GREY);
    if (code != IMG_OK)
        return code;
    CountPageDecode();
    // Paper everywhere first, so that rows that do not decode stay blank.
    std::memset(page.bits, bilevel ? 0x00 : 0xFF,
                static_cast<std::size_t>(page.stride) * static_cast<std::size_t>(height));
    if (!bilevel) {
        for (std::uint32_t y = 0; y < height; ++y)
            std::memset(ImgGetRow(&page, static_cast<int>(y)) + width, 0, static_cast<std::size_t>(page.stride) - width);
    }
    ImgSetXPelsPerMeter(&page, ImgDpiToPelsPerMeter(xDpi));
    ImgSetYPelsPerMeter(&page, ImgDpiToPelsPerMeter(yDpi));

    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scanline));
    const bool blackIsZero = photometric == PHOTOMETRIC_MINISBLACK;
    const int lastBits = static_cast<int>(width % 8);
    const auto lastMask = static_cast<std::uint8_t>(lastBits ? 0xFF << (8 - lastBits) : 0xFF);
    for (std::uint32_t i = 0; i < height; ++i) {
        if (i >= rowsInFile || TIFFReadScanline(tif, buffer.data(), i, 0) < 0) {
            if (rowsDecoded)
                *rowsDecoded = static_cast<int>(i);
            *image = std::move(page);
            return IMG_ERR_DAMAGED;
        }
        const int y = orientation == ORIENTATION_BOTLEFT ? static_cast<int>(height - 1 - i) : static_cast<int>(i);
        std::uint8_t* row = ImgGetRow(&page, y);
        if (bilevel) {
            if (blackIsZero) {
                for (std::int64_t b = 0; b < rowBytes; ++b)
                    row[b] = static_cast<std::uint8_t>(~buffer[static_cast<std::size_t>(b)]);
            } else {
                std::memcpy(row, buffer.data(), static_cast<std::size_t>(rowBytes));
            }
            row[rowBytes - 1] &= lastMask;
        } else if (bitsPerSample == 8) {
            for (std::uint32_t x = 0; x < width; ++x)
                row[x] = levels[buffer[x]];
        } else if (bitsPerSample == 4) {
            for (std::uint32_t x = 0; x < width; ++x)
                row[x] = levels[(buffer[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF];
        } else {
            for (std::uint32_t x = 0; x < width; ++x)
                row[x] = levels[(buffer[x / 4] >> (6 - 2 * (x & 3))) & 0x3];
        }
    }
    if (rowsDecoded)
        *rowsDecoded = static_cast<int>(height);
    *image = std::move(page);
    return IMG_OK;
}

int CompressTIFF(const ImgBitmap* image, TIFF* tif, int compression)
{
    if (!image || !image->dib || !tif)
        return IMG_ERR_UNSUPPORTED;
    const int kind = ImgGetKind(image);
    const bool ccitt = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
    if ((kind != IMG_KIND_BILEVEL && kind != IMG_KIND_GREY) || (kind == IMG_KIND_GREY && ccitt)) {
        ImgMessage("CompressTIFF", 1, "Ne gere pas ce type d'image");
        return IMG_ERR_UNSUPPORTED;
    }
    const bool bilevel = kind == IMG_KIND_BILEVEL;
    const int width = ImgGetWidth(image);
    const int height = ImgGetHeight(image);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(compression));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(1));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bilevel ? 1 : 8));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 static_cast<std::uint16_t>(bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    TIFFSetField(tif, TIFFTAG_DATETIME, stamp);
    const std::string software = SoftwareText();
    TIFFSetField(tif, TIFFTAG_SOFTWARE, software.c_str());
    // The resolution as dots per inch (the TIFF default unit): a whole number when the page's pixels per metre
    // came from one, else the exact value, so that reading the file back gives the same pixels per metre.
    const auto dpiOf = [](std::int32_t pelsPerMeter) {
        const int whole = ImgPelsPerMeterToDpi(pelsPerMeter);
        return ImgDpiToPelsPerMeter(whole) == pelsPerMeter ? static_cast<float>(whole)
                                                           : static_cast<float>(pelsPerMeter / kImgPelsPerMeterPerDpi);
    };
    if (ImgGetXDpi(image) != 0 && ImgGetYDpi(image) != 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpiOf(ImgGetXPelsPerMeter(image)));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpiOf(ImgGetYPelsPerMeter(image)));
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(image->stride));
    for (int y = 0; y < height; ++y) {
        std::memcpy(row.data(), ImgGetRow(image, y), row.size());  // libtiff may change the buffer it encodes
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0)
            return IMG_ERR_MEMORY;
    }
    return IMG_OK;
}
