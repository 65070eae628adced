#pragma once

// Page-image files: BMP (uncompressed; one page) and multi-page TIFF through libtiff. Reading fills an
// `ImgShell` with the pages as stored; writing takes a shell or one image. Every file is written to a temporary
// file beside the target and renamed over it only when the whole save worked, so a failed save keeps the old
// file.

#include <cstdint>
#include <string>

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

// The threshold a user chooses for a grey page, starting from the automatic one `t`. Until the threshold dialog
// installs a chooser, `t` is taken as it is.
using ImgThresholdChooser = int (*)(int t);
ImgThresholdChooser ImgSetThresholdChooser(ImgThresholdChooser chooser);
int AskThreshold(int t);

// Saving. 0, -1 when a TIFF file cannot be created or a page cannot be written (the old file is kept), -2 when
// the BMP cannot be written, -4 for an unknown code or a null argument.
int ImgSaveShell(const std::string& path, const ImgShell* shell, std::uint32_t code);
int ImgSaveImages(const std::string& path, const ImgBitmap* const* images, int count, std::uint32_t code);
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

// One directory into `image` (0, -4, IMG_ERR_DAMAGED with the rows that decoded kept, or the codes of
// `ImgAlloc`); one page into an open file (0 or -4).
int LoadTIFF(TIFF* tif, ImgBitmap* image, int* rowsDecoded = nullptr);
int CompressTIFF(const ImgBitmap* image, TIFF* tif, int compression);

// BMP files: one page read (null when the file is not a readable BMP; `compressed` set for a BMP with
// compression) and written (0 or -2).
ImgBitmap* ImgReadBmp(const std::string& path, bool* compressed);
int ImgWriteBmp(const std::string& path, const ImgBitmap* image);
