// Loading and saving whole page-image files: a BMP page or every page of a TIFF file into a shell, optionally
// made bilevel; a shell or one image written as TIFF or BMP.
#include "image/ImgFile.h"

#include <atomic>
#include <vector>

#include <tiffio.h>

#include "image/ImgOps.h"

namespace {

// Turns image files into bitmaps and back. A load first tries the path as a BMP and, when that
// gives no bitmap, opens it as a TIFF and walks its directories; pages can be made bilevel on the
// way. Multi-page TIFF saves share one loop that asks for a page, compresses it and ends its
// directory, and the target is replaced when the file is closed. The installed threshold chooser
// and the count of decoded pages are kept between calls, both as atomics.
std::atomic<ImgThresholdChooser> g_thresholdChooser{nullptr};
std::atomic<std::uint64_t> g_pageDecodes{0};

std::int64_t PixelBytes(const ImgBitmap* image)
{
    // The stride includes row padding, so this is the memory the rows take; widening first keeps a
    // large page from overflowing an int.
    return std::int64_t{image->stride} * ImgGetHeight(image);
}

// Makes a page bilevel: kept when bilevel, thresholded when grey (at the automatic threshold, or the one the user
// chooses when `ask` is set); false for other kinds.
bool MakeBilevel(ImgBitmap* page, bool ask)
{
    switch (ImgGetKind(page)) {
    case IMG_KIND_BILEVEL: return true;
    case IMG_KIND_GREY: {
        // The automatic value is computed even when the user is asked, because it is the starting
        // point handed to the chooser.
        int threshold = ImgAutoThreshold(page);
        if (ask)
            threshold = AskThreshold(threshold);
        return ImgThresholdInPlace(page, threshold) == IMG_OK;
    }
    default: return false;
    }
}

// Every page of an open TIFF file into a new shell; null when a page cannot be read.
ImgShell* ReadTiffPages(TiffFile* file, bool bilevel, bool ask, ImgLoadReport* report)
{
    ImgShellPtr shell(ImgShellNew());
    if (!shell)
        return nullptr;
    std::int64_t total = 0;
    for (int index = 0;; ++index) {
        ImgBitmap page;
        int rows = 0;
        const int code = LoadTIFF(file->tif, &page, &rows);
        // A damaged page with no decoded row fails this test and falls to the next branch, where
        // it ends the whole load like any other error.
        if (code == IMG_ERR_DAMAGED && rows > 0) {
            // Deliver what decoded; the rest of the page is blank and the caller is told.
            if (report) {
                // Details are kept for the first damaged page and later ones are just counted:
                // with pages 2 and 5 damaged, damagedPage is 2 and damagedPages is 2.
                if (report->damagedPage < 0) {
                    report->damagedPage = index;
                    report->rowsDecoded = rows;
                }
                ++report->damagedPages;
            }
        } else if (code != IMG_OK) {
            return nullptr;
        }
        if (bilevel && !MakeBilevel(&page, ask))
            return nullptr;
        // Counted after the conversion, so a bilevel load is charged for one bit per pixel: a page
        // of 2480 by 3508 adds 312 × 3508 = 1,094,496 bytes as bilevel and 8,699,840 as grey. The
        // limit is tested before the page goes into the shell.
        total += PixelBytes(&page);
        if (total > kImgMaxShellPixelBytes || PutInShell(shell.get(), &page) != IMG_OK)
            return nullptr;
        if (NextTIFFImage(file) != 1)
            break;
    }
    return shell.release();
}

ImgShell* LoadTiff(const std::string& path, std::uint16_t* format, bool bilevel, bool ask, ImgLoadReport* report)
{
    // The report is not reset here; both callers do so first, since damaged pages are added to
    // what it holds.
    TiffFile* file = TiffFileOpenRead(path);
    if (!file)
        return nullptr;
    std::uint16_t compression = 0;
    TiffFileGetCompression(file, &compression);
    // Filled in before any page is decoded, so the caller learns the compression even when the
    // load then returns null.
    if (format)
        *format = compression;
    ImgShell* shell = ReadTiffPages(file, bilevel, ask, report);
    TiffFileClose(file);
    return shell;
}

ImgShell* LoadFile(const std::string& path, std::uint16_t* format, bool bilevel, bool ask, ImgLoadReport* report)
{
    if (report)
        *report = ImgLoadReport();
    bool compressed = false;
    if (ImgBitmap* bmp = ImgReadBmp(path, &compressed)) {
        ImgBitmapPtr page(bmp);
        ImgShellPtr shell(ImgShellNew());
        // A grey BMP takes the automatic threshold whatever `ask` says. A failure here is final:
        // the path is not tried as a TIFF afterwards.
        if (!shell || (bilevel && !MakeBilevel(page.get(), false)) || PutInShell(shell.get(), page.get()) != IMG_OK)
            return nullptr;
        if (format)
            *format = IMG_FORMAT_BMP;
        return shell.release();
    }
    // The TIFF attempt still follows. LoadTiff writes the format only after opening the file, so
    // this code stands when the path is not a TIFF.
    if (compressed && format)
        *format = IMG_FORMAT_BMP_COMPRESSED;
    return LoadTiff(path, format, bilevel, ask, report);
}

// The TIFF Compression value of a save code; 0 for a code that is not a TIFF code.
int TiffCompressionOf(std::uint32_t code)
{
    // Zero also comes back for IMG_FORMAT_BMP, so callers that accept BMP compare the code
    // themselves before refusing it.
    switch (code) {
    case IMG_SAVE_TIFF_NONE:
    case IMG_SAVE_TIFF_NONE_ALT: return COMPRESSION_NONE;
    case IMG_SAVE_TIFF_G4:
    case IMG_SAVE_TIFF_G4_ALT: return COMPRESSION_CCITTFAX4;
    case IMG_SAVE_TIFF_PACKBITS:
    case IMG_SAVE_TIFF_PACKBITS_ALT: return COMPRESSION_PACKBITS;
    default: return 0;
    }
}

// Writes the pages into one TIFF file through a temporary file, asking for each in turn. With `keepGrey`, a grey
// page that the CCITT compression cannot hold is written with PackBits instead.
int WriteTiffPages(const std::string& path, int count, const ImgPageSource& source, int compression, bool keepGrey)
{
    TiffFile* file = TiffFileOpenWrite(path);
    if (!file)
        return IMG_ERR_MEMORY;
    for (int i = 0; i < count; ++i) {
        // Declared inside the loop so that a page made by the source is freed at the end of its
        // turn, before the next is asked for.
        ImgBitmapPtr made;
        const ImgBitmap* page = source(i, made);
        int pageCompression = compression;
        // Decided for each page, so one file may mix Group 4 bilevel pages with PackBits grey
        // ones.
        if (page && keepGrey && ImgGetKind(page) == IMG_KIND_GREY && compression == COMPRESSION_CCITTFAX4)
            pageCompression = COMPRESSION_PACKBITS;
        // The order matters: the page is compressed into the current directory, then
        // TIFFWriteDirectory ends that directory. A null page stops the test before either call.
        if (!page || CompressTIFF(page, file->tif, pageCompression) != IMG_OK || !TIFFWriteDirectory(file->tif)) {
            // A file without this page would lose it silently: keep the old file and say which page failed.
            ImgMessage("ImgSaveShell", 1, "Page %d non ecrite", i + 1);
            TiffFileClose(file, false);
            return IMG_ERR_MEMORY;
        }
    }
    return TiffFileClose(file) == IMG_OK ? IMG_OK : IMG_ERR_MEMORY;
}

int WriteTiffPages(const std::string& path, const ImgBitmap* const* pages, int count, int compression, bool keepGrey)
{
    // The pages stay the caller's: the lambda hands out the array's pointers and leaves `made`
    // empty, so nothing is freed here.
    return WriteTiffPages(
        path, count, [pages](int index, ImgBitmapPtr&) { return pages[index]; }, compression, keepGrey);
}

}  // namespace

ImgThresholdChooser ImgSetThresholdChooser(ImgThresholdChooser chooser)
{
    return g_thresholdChooser.exchange(chooser);
}

int AskThreshold(int t)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the chooser in between.
    const ImgThresholdChooser chooser = g_thresholdChooser.load();
    return chooser ? chooser(t) : t;
}

ImgShell* ImgLoadFile(const std::string& path, std::uint16_t* format, ImgLoadReport* report)
{
    return LoadFile(path, format, false, false, report);
}

ImgShell* ImgLoadFileBilevel(const std::string& path, std::uint16_t* format, bool ask, ImgLoadReport* report)
{
    return LoadFile(path, format, true, ask, report);
}

ImgShell* ImgLoadTiffBilevel(const std::string& path, bool ask, ImgLoadReport* report)
{
    // LoadTiff is called directly, past the BMP attempt, so the reset that LoadFile does has to
    // happen here.
    if (report)
        *report = ImgLoadReport();
    return LoadTiff(path, nullptr, true, ask, report);
}

std::uint64_t ImgPageDecodeCount()
{
    return g_pageDecodes.load();
}

void CountPageDecode()
{
    ++g_pageDecodes;
}

std::int64_t ImgPagePixelBytes(const ImgPageInfo& info, bool bilevel)
{
    const int bitsPerPixel = bilevel || info.kind == IMG_KIND_BILEVEL ? 1 : 8;
    // Rounds the row up to whole 32-bit words as DibStride does: a width of 2481 takes 78 words,
    // 312 bytes, at one bit and 621 words, 2484 bytes, at eight.
    const std::int64_t stride = (std::int64_t{info.width} * bitsPerPixel + 31) / 32 * 4;
    return stride * info.height;
}

int ImgSurveyFile(const std::string& path, std::vector<ImgPageInfo>* pages, std::uint16_t* format)
{
    if (!pages)
        return IMG_ERR_UNSUPPORTED;
    pages->clear();
    bool compressed = false;
    if (ImgBitmap* bmp = ImgReadBmp(path, &compressed)) {
        const ImgBitmapPtr page(bmp);
        if (format)
            *format = IMG_FORMAT_BMP;
        pages->push_back({ImgGetWidth(bmp), ImgGetHeight(bmp), ImgGetKind(bmp), ImgGetXPelsPerMeter(bmp),
                          ImgGetYPelsPerMeter(bmp)});
        return IMG_OK;
    }
    if (compressed && format)
        *format = IMG_FORMAT_BMP_COMPRESSED;
    TiffFile* file = TiffFileOpenRead(path);
    if (!file)
        return IMG_ERR_MEMORY;
    std::uint16_t compression = 0;
    TiffFileGetCompression(file, &compression);
    if (format)
        *format = compression;
    int result = IMG_OK;
    // The first directory is current after opening, so the check comes before the move; the loop
    // ends at the last directory or the first refused header.
    do {
        TTiffPageHeader header;
        result = CheckTIFFPage(file->tif, &header);
        if (result != IMG_OK)
            break;
        pages->push_back({static_cast<int>(header.width), static_cast<int>(header.height),
                          header.bitsPerSample == 1 ? IMG_KIND_BILEVEL : IMG_KIND_GREY,
                          ImgDpiToPelsPerMeter(header.xDpi), ImgDpiToPelsPerMeter(header.yDpi)});
    } while (NextTIFFImage(file) == 1);
    TiffFileClose(file);
    // A refused page empties the list, so the pages before it are not mistaken for the whole file.
    if (result != IMG_OK)
        pages->clear();
    return result;
}

ImgBitmap* ImgLoadFilePage(const std::string& path, int index, const ImgPageRequest& request, int* code,
                           std::uint16_t* format, ImgLoadReport* report)
{
    int ignored = 0;
    int& result = code ? *code : ignored;
    if (report)
        *report = ImgLoadReport();
    // Set in advance for the paths that return without changing it: a negative index, an index
    // above 0 in a BMP, and a TIFF directory that cannot be reached.
    result = IMG_ERR_NO_SUCH_PAGE;
    if (index < 0)
        return nullptr;
    if (!request.tiffOnly) {
        bool compressed = false;
        if (ImgBitmap* bmp = ImgReadBmp(path, &compressed)) {
            ImgBitmapPtr page(bmp);
            if (format)
                *format = IMG_FORMAT_BMP;
            if (index > 0)
                return nullptr;
            result = IMG_ERR_UNSUPPORTED;
            if (request.bilevel && !MakeBilevel(page.get(), false))
                return nullptr;
            result = IMG_OK;
            return page.release();
        }
        if (compressed && format)
            *format = IMG_FORMAT_BMP_COMPRESSED;
    }
    TiffFile* file = TiffFileOpenRead(path);
    if (!file) {
        result = IMG_ERR_MEMORY;
        return nullptr;
    }
    std::uint16_t compression = 0;
    // Read before moving to the page asked for, so `format` describes the first page, as in a
    // whole-file load.
    TiffFileGetCompression(file, &compression);
    if (format)
        *format = compression;
    // libtiff walks the directory chain to the page; only that directory's strips are decoded.
    if (index > 0 && !TIFFSetDirectory(file->tif, static_cast<tdir_t>(index))) {
        TiffFileClose(file);
        return nullptr;
    }
    ImgBitmapPtr page(ImgNewEmpty());
    int rows = 0;
    // A failed allocation becomes a code here rather than a return, so the file is closed on that
    // path too.
    result = page ? LoadTIFF(file->tif, page.get(), &rows) : IMG_ERR_MEMORY;
    TiffFileClose(file);
    if (result == IMG_ERR_DAMAGED && rows > 0) {
        if (report) {
            report->damagedPage = index;
            report->rowsDecoded = rows;
            report->damagedPages = 1;
        }
        // The partial page counts as a success from here on; with no decoded row the damage code
        // stays and null is returned.
        result = IMG_OK;
    }
    if (result != IMG_OK)
        return nullptr;
    if (request.bilevel && !MakeBilevel(page.get(), request.ask)) {
        result = IMG_ERR_UNSUPPORTED;
        return nullptr;
    }
    return page.release();
}

int ImgSaveShell(const std::string& path, const ImgShell* shell, std::uint32_t code)
{
    ImgSetSoftwareText("NOVAR");
    const int compression = TiffCompressionOf(code);
    if (path.empty() || !shell || ImgShellGetCount(shell) == 0 || (compression == 0 && code != IMG_FORMAT_BMP))
        return IMG_ERR_UNSUPPORTED;
    if (code == IMG_FORMAT_BMP)
        return ImgWriteBmp(path, ImgShellGetAt(shell, 0)) == IMG_OK ? IMG_OK : IMG_ERR_BMP_WRITE;
    std::vector<const ImgBitmap*> pages;
    for (int i = 0; i < ImgShellGetCount(shell); ++i)
        pages.push_back(ImgShellGetAt(shell, i));
    return WriteTiffPages(path, pages.data(), static_cast<int>(pages.size()), compression, false);
}

int ImgSavePageSource(const std::string& path, int count, std::uint32_t code, const ImgPageSource& source)
{
    ImgSetSoftwareText("NOVAR");
    const int compression = TiffCompressionOf(code);
    if (path.empty() || count < 1 || !source || (compression == 0 && code != IMG_FORMAT_BMP))
        return IMG_ERR_UNSUPPORTED;
    if (code == IMG_FORMAT_BMP) {
        // Has to outlive the write below, because `page` may point to the bitmap it owns.
        ImgBitmapPtr made;
        const ImgBitmap* page = source(0, made);
        return page && ImgWriteBmp(path, page) == IMG_OK ? IMG_OK : IMG_ERR_BMP_WRITE;
    }
    return WriteTiffPages(path, count, source, compression, false);
}

int ImgSaveTiffPages(const std::string& path, const ImgBitmap* const* pages, int count, std::uint32_t code)
{
    ImgSetSoftwareText("NOVAR");
    const int compression = TiffCompressionOf(code);
    // A BMP code maps to 0 and is refused here, unlike in the other multi-page saves.
    if (path.empty() || !pages || count < 1 || compression == 0)
        return IMG_ERR_UNSUPPORTED;
    return WriteTiffPages(path, pages, count, compression, true);
}

int ImgSaveImages(const std::string& path, const ImgBitmap* const* images, int count, std::uint32_t code)
{
    // Checked here because the lambda indexes the array; the count and the code are left to
    // ImgSavePageSource.
    if (path.empty() || !images)
        return IMG_ERR_UNSUPPORTED;
    // The pages are written as they are: no copy of the whole set is made.
    return ImgSavePageSource(path, count, code, [images](int index, ImgBitmapPtr&) { return images[index]; });
}

int ImgSaveImage(const std::string& path, const ImgBitmap* image, std::uint32_t code)
{
    ImgSetSoftwareText("NOVAR");
    if (path.empty() || !image)
        return IMG_ERR_UNSUPPORTED;
    TiffFile* file = TiffFileOpenWrite(path);
    if (!file)
        return IMG_ERR_TIFF_CREATE;
    const int compression = code == IMG_SAVE_TIFF_NONE_ALT ? COMPRESSION_NONE : COMPRESSION_CCITTFAX4;
    const int written = CompressTIFF(image, file->tif, compression);
    if (written != IMG_OK) {
        TiffFileClose(file, false);
        return written == IMG_ERR_UNSUPPORTED ? IMG_ERR_UNSUPPORTED : IMG_ERR_TIFF_CREATE;
    }
    return TiffFileClose(file) == IMG_OK ? IMG_OK : IMG_ERR_TIFF_CREATE;
}
