#pragma once

// Page-image files: BMP (uncompressed; one page) and multi-page TIFF through libtiff. Reading fills an
// `ImgShell` with the pages as stored; writing takes a shell or one image. Every file is written to a temporary
// file beside the target and renamed over it only when the whole save worked, so a failed save keeps the old
// file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/ImgBitmap.h"

typedef struct tiff TIFF;

// Format codes: loading reports the BMP codes or the Compression tag of the first TIFF page; saving takes the
// BMP code or one of the TIFF save codes below.
enum : std::uint32_t {
    IMG_FORMAT_BMP = 1024,
    IMG_FORMAT_BMP_COMPRESSED = 1025,  // on loading only: a BMP with compression, not loaded
    IMG_SAVE_TIFF_NONE = 1,
    IMG_SAVE_TIFF_NONE_ALT = 40,
    IMG_SAVE_TIFF_G4 = 4,
    IMG_SAVE_TIFF_G4_ALT = 262184,
    IMG_SAVE_TIFF_PACKBITS = 32773,
    IMG_SAVE_TIFF_PACKBITS_ALT = 65576,
};

// All pages of one load together may not take more than this many bytes of pixel rows (a file of many huge pages
// is refused).
inline constexpr std::int64_t kImgMaxShellPixelBytes = std::int64_t{4} << 30;

// A page that decoded only in part (a damaged strip): the rows that decoded are kept, the rest is paper.
inline constexpr int IMG_ERR_DAMAGED = -6;

// What a load found beyond its result: the first page that decoded only in part and how many of its rows did.
struct ImgLoadReport {
    int damagedPage = -1;  // -1: every page decoded whole
    int rowsDecoded = 0;   // rows of `damagedPage` that decoded
    int damagedPages = 0;  // pages that decoded only in part
};

// Loading. Null when nothing could be read (the message hook says why).
ImgShell* ImgLoadFile(const std::string& path, std::uint16_t* format, ImgLoadReport* report = nullptr);
ImgShell* ImgLoadFileBilevel(const std::string& path, std::uint16_t* format, bool ask,
                             ImgLoadReport* report = nullptr);
ImgShell* ImgLoadTiffBilevel(const std::string& path, bool ask, ImgLoadReport* report = nullptr);

// One page at a time: what a file's pages are, from their headers alone, and one page decoded without reading
// the others' pixels, so that the cost of a page does not grow with the file.

// Page index outside the file.
inline constexpr int IMG_ERR_NO_SUCH_PAGE = -7;

// What a page holds by its header: size, the kind it loads as (bilevel or grey) and resolution.
struct ImgPageInfo {
    int width = 0;
    int height = 0;
    int kind = IMG_KIND_BILEVEL;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
};
// Bytes of pixel rows a page of `info` takes once loaded (rows padded to 4 bytes, as the library keeps them);
// with `bilevel`, as a page made bilevel.
std::int64_t ImgPagePixelBytes(const ImgPageInfo& info, bool bilevel = false);

// The pages of a file as loading the whole file would give them, read from the headers: the BMP page (read), or
// every TIFF directory up to the last one libtiff reaches. 0 with `pages` filled; -1 when the file is neither a
// readable BMP nor a TIFF file; -4 when a page's header is refused (a message says why), as the whole load would
// fail. `format` as `ImgLoadFile` reports it.
int ImgSurveyFile(const std::string& path, std::vector<ImgPageInfo>* pages, std::uint16_t* format = nullptr);

// How `ImgLoadFilePage` reads: as stored, or made bilevel (a grey page at the automatic threshold, or at the one
// the user chooses with `ask`); with `tiffOnly` a BMP file is not read.
struct ImgPageRequest {
    bool bilevel = false;
    bool ask = false;
    bool tiffOnly = false;
};
// Page `index` (from 0) of a file, the only page decoded. Null with `code`: IMG_ERR_NO_SUCH_PAGE for an index
// outside the file, -1 when the file is neither a readable BMP nor a TIFF file, another negative code when the
// page cannot be read. A page that decoded only in part is given, with `report` saying so.
ImgBitmap* ImgLoadFilePage(const std::string& path, int index, const ImgPageRequest& request, int* code,
                           std::uint16_t* format = nullptr, ImgLoadReport* report = nullptr);

// Pages decoded from files by this process so far (each TIFF directory or BMP read into pixels counts one).
std::uint64_t ImgPageDecodeCount();
void CountPageDecode();

// The threshold a user chooses for a grey page, starting from the automatic one `t`. Until the threshold dialog
// installs a chooser, `t` is taken as it is.
using ImgThresholdChooser = int (*)(int t);
ImgThresholdChooser ImgSetThresholdChooser(ImgThresholdChooser chooser);
int AskThreshold(int t);

// Saving. 0, -1 when a TIFF file cannot be created or a page cannot be written (the old file is kept), -2 when
// the BMP cannot be written, -4 for an unknown code or a null argument.
int ImgSaveShell(const std::string& path, const ImgShell* shell, std::uint32_t code);
int ImgSaveImages(const std::string& path, const ImgBitmap* const* images, int count, std::uint32_t code);
// Pages handed to a save one at a time: the page at `index`, or null when it cannot be had (the save fails). A
// page made for the call may be left in `made`, which is freed once the page is written.
using ImgPageSource = std::function<const ImgBitmap*(int index, ImgBitmapPtr& made)>;
// `count` pages as `ImgSaveImages` writes them, asked for one at a time, so that they need not all be held.
int ImgSavePageSource(const std::string& path, int count, std::uint32_t code, const ImgPageSource& source);
// Pages as one TIFF file with a TIFF save code, each kept as it is: a grey page that CCITT Group 4 cannot hold is
// written with PackBits. 0, -1 when the file cannot be written (the old file is kept), -4 for another code.
int ImgSaveTiffPages(const std::string& path, const ImgBitmap* const* pages, int count, std::uint32_t code);
// One page as TIFF: code 40 uncompressed, any other CCITT Group 4. 0, -5 when the file cannot be created or
// written, -4 for a kind that cannot be written.
int ImgSaveImage(const std::string& path, const ImgBitmap* image, std::uint32_t code);

// The text the TIFF writer puts in the Software tag ("NOVAR" after every save entry point).
void ImgSetSoftwareText(const std::string& text);

// TIFF files of the library. A file opened for writing is a temporary file beside the target; closing it
// renames it over the target unless a write failed or `keep` is false.
struct TiffFile {
    TIFF* tif = nullptr;
    int writing = 0;          // 0 opened for reading, 1 for writing
    std::string target;       // the file named by the caller
    std::string temporary;    // while writing: the file being written
    bool failed = false;      // a write failed: closing discards the file
};

TiffFile* TiffFileOpenRead(const std::string& path);
TiffFile* TiffFileOpenWrite(const std::string& path);
// Closes and frees the record; for a written file 0 when it replaced the target, -1 when it did not.
int TiffFileClose(TiffFile* file, bool keep = true);
int TiffFileGetCompression(const TiffFile* file, std::uint16_t* code);
// 1 when the file moved to a further directory, 0 at the last one, -4 for a file open for writing.
int NextTIFFImage(TiffFile* file);

// What the current directory of an open file says of its page, once every field that sizes the decode passed
// the checks: the page can then be allocated and decoded.
struct TTiffPageHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bitsPerSample = 1;
    std::uint16_t photometric = 0;
    std::int64_t rowBytes = 0;      // bytes of one decoded row as stored
    std::int64_t scanline = 0;      // bytes libtiff delivers a row in
    std::uint32_t rowsInFile = 0;   // rows whose strips lie inside the file
    double xDpi = 0;                // resolution, a usable value even when the file has none
    double yDpi = 0;
};
// Checks the current directory without decoding it: 0 with `header` filled, or -4 with a message saying why the
// page cannot be read.
int CheckTIFFPage(TIFF* tif, TTiffPageHeader* header);
// One directory into `image` (0, -4, IMG_ERR_DAMAGED with the rows that decoded kept, or the codes of
// `ImgAlloc`); one page into an open file (0 or -4).
int LoadTIFF(TIFF* tif, ImgBitmap* image, int* rowsDecoded = nullptr);
int CompressTIFF(const ImgBitmap* image, TIFF* tif, int compression);

// BMP files: one page read (null when the file is not a readable BMP; `compressed` set for a BMP with
// compression) and written (0 or -2).
ImgBitmap* ImgReadBmp(const std::string& path, bool* compressed);
int ImgWriteBmp(const std::string& path, const ImgBitmap* image);
