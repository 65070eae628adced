/*
 * Checks how BMP and TIFF files are loaded and saved, by writing files to an output folder,
 * running them through the image library and comparing pixels, resolution, result codes and
 * diagnostics. Input comes from bytes built by MakeBmp and HandMadeTiff, from pages that WriteTiff
 * writes directly with libtiff, and from shared sample files. In several tests libtiff itself, or
 * its tiffcp tool, serves as a second reader to compare with. A load hands back a shell of pages,
 * and a null shell means the file was refused. Bilevel pages are compared with set bits as ink,
 * whichever polarity the file stored.
 */
#include <filesystem>
#include <fstream>
#include <regex>

#include <QProcess>
#include <QStringList>

#include <gmock/gmock.h>
#include <tiffio.h>

#include "ImageTestSupport.h"
#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

using namespace imagetest;
namespace fs = std::filesystem;

namespace {

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode keeps the bytes unchanged. The stream closes when the function returns, so the
    // file is complete by the time a test loads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A BMP file of one page: file header, 40-byte info header, colour table, rows as given (bottom first).
std::vector<std::uint8_t> MakeBmp(int bitCount, int width, int height, const std::vector<std::uint8_t>& table,
                                  const std::vector<std::uint8_t>& rows, std::uint32_t compression = 0)
{
    // The vector starts zeroed, so header fields that are not set below, such as the number of
    // colours used, stay 0.
    std::vector<std::uint8_t> file(14 + 40 + table.size() + rows.size());
    file[0] = 'B';
    file[1] = 'M';
    // The field at offset 10 says where the pixels start: with a table of two entries that is 14 +
    // 40 + 8 = 62.
    DibPut32(file.data(), 10, static_cast<std::uint32_t>(14 + 40 + table.size()));
    std::uint8_t* info = file.data() + 14;
    DibPut32(info, kDibSize, 40);
    DibPut32(info, kDibWidth, static_cast<std::uint32_t>(width));
    DibPut32(info, kDibHeight, static_cast<std::uint32_t>(height));
    DibPut16(info, kDibPlanes, 1);
    DibPut16(info, kDibBitCount, static_cast<std::uint16_t>(bitCount));
    DibPut32(info, kDibCompression, compression);
    // 11811 pixels per metre are 300 dpi, the value the loading tests expect back.
    DibPut32(info, kDibXPelsPerMeter, 11811);
    DibPut32(info, kDibYPelsPerMeter, 11811);
    std::copy(table.begin(), table.end(), file.begin() + 54);
    std::copy(rows.begin(), rows.end(), file.begin() + 54 + static_cast<std::ptrdiff_t>(table.size()));
    // The field at offset 2 holds the length of the whole file. The loader refuses a file whose
    // length differs, as RefusedFiles checks.
    DibPut32(file.data(), 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

std::vector<std::uint8_t> MonoTable(bool entryZeroBlack)
{
    // Each entry is blue, green, red and a reserved zero, so the two tables differ in which bit
    // value means black.
    return entryZeroBlack ? std::vector<std::uint8_t>{0, 0, 0, 0, 255, 255, 255, 0}
                          : std::vector<std::uint8_t>{255, 255, 255, 0, 0, 0, 0, 0};
}

std::vector<std::uint8_t> GreyTable(bool ascending)
{
    std::vector<std::uint8_t> table;
    for (int i = 0; i < 256; ++i) {
        // In the descending table entry 10 holds 245, so a stored pixel value is an index and not
        // yet a grey level.
        const auto v = static_cast<std::uint8_t>(ascending ? i : 255 - i);
        table.insert(table.end(), {v, v, v, 0});
    }
    return table;
}

ImgShellPtr Load(const fs::path& path, std::uint16_t* format = nullptr, ImgLoadReport* report = nullptr)
{
    // The loader is always given somewhere to write the format, so tests that do not look at it
    // can leave the argument out.
    std::uint16_t ignored = 0;
    return ImgShellPtr(ImgLoadFile(path.string(), format ? format : &ignored, report));
}

// Pixel rows equal over the width (padding aside).
bool SamePixels(const ImgBitmap* a, const ImgBitmap* b, int firstRow = 0, int endRow = -1)
{
    // Kind and size are compared first, so the loops below stay inside both images.
    if (ImgGetKind(a) != ImgGetKind(b) || ImgGetWidth(a) != ImgGetWidth(b) || ImgGetHeight(a) != ImgGetHeight(b))
        return false;
    // A negative end row stands for the full height.
    if (endRow < 0)
        endRow = ImgGetHeight(a);
    for (int y = firstRow; y < endRow; ++y) {
        for (int x = 0; x < ImgGetWidth(a); ++x) {
            // Pages that are not bilevel are compared by one byte per column, which suits the grey
            // pages these tests pass in.
            const bool same = ImgGetKind(a) == IMG_KIND_BILEVEL ? Bit(a, x, y) == Bit(b, x, y) : Grey(a, x, y) == Grey(b, x, y);
            if (!same)
                return false;
        }
    }
    return true;
}

// libtiff's own copy of a file with another compression, made by tiffcp.
fs::path TiffcpCopy(const fs::path& source, const fs::path& folder, const std::string& compression)
{
    const fs::path target = folder / (source.stem().string() + "-" + compression + ".tif");
    // execute waits until tiffcp has ended, so the copy can be loaded as soon as this function
    // returns.
    QProcess::execute("tiffcp", {"-c", QString::fromStdString(compression), QString::fromStdString(source.string()),
                                 QString::fromStdString(target.string())});
    return target;
}

// Writes one page with libtiff directly, with the tags given by `tags`.
void WriteTiff(const fs::path& path, int width, int height, int bitsPerSample,
               const std::function<void(TIFF*)>& tags, std::uint8_t fill = 0)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    // A failed ASSERT leaves this helper only; the calling test carries on and then meets the
    // missing file at its own load.
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // The callback runs after the defaults, so it can replace one of them, such as the photometric
    // tag, and before the first scanline, since libtiff needs the tags that describe the layout
    // before it takes pixel data.
    tags(tif);
    // The row length is rounded up to whole bytes: 12 one-bit pixels give (12 + 7) / 8 = 2.
    std::vector<std::uint8_t> row(static_cast<std::size_t>((width * bitsPerSample + 7) / 8), fill);
    for (int y = 0; y < height; ++y) {
        // The first byte of every row is overwritten, so `fill` shows from the second byte on. In
        // an 8-bit page that means column 0 holds 0x80 in the top row and 0 below.
        row[0] = static_cast<std::uint8_t>(y == 0 ? 0x80 : 0);  // one mark at the top-left
        TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tif);
}

// --- BMP -------------------------------------------------------------------------------------------------------

TEST(ImgBmp, OneBitPolarityFollowsTheColourTable)
{
    const fs::path folder = testsupport::FreshOutputFolder("bmp-polarity");
    const std::vector<std::uint8_t> rows = {0xA0, 0, 0, 0, 0x05, 0, 0, 0};  // bottom row, then top row
    for (bool blackFirst : {true, false}) {
        const fs::path path = folder / (blackFirst ? "black.bmp" : "white.bmp");
        WriteBytes(path, MakeBmp(1, 8, 2, MonoTable(blackFirst), rows));
        std::uint16_t format = 0;
        ImgShellPtr shell = Load(path, &format);
        ASSERT_TRUE(shell);
        EXPECT_EQ(format, IMG_FORMAT_BMP);
        const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
        // The top row is stored as 0x05 and the bottom row as 0xA0. With black at entry 0 the bits
        // are inverted, giving 0xFA and 0x5F; with white first they stay as stored.
        EXPECT_EQ(ImgGetRow(page, 0)[0], blackFirst ? 0xFA : 0x05);
        EXPECT_EQ(ImgGetRow(page, 1)[0], blackFirst ? 0x5F : 0xA0);
        EXPECT_EQ(ImgGetXDpi(page), 300);
    }
}

TEST(ImgBmp, EightBitGreyIsBlackAtZeroWhicheverWayTheTableRuns)
{
    const fs::path folder = testsupport::FreshOutputFolder("bmp-grey");
    // Two pixels and two padding bytes, because BMP rows are padded to four bytes.
    const std::vector<std::uint8_t> rows = {10, 200, 0, 0};
    for (bool ascending : {true, false}) {
        const fs::path path = folder / (ascending ? "up.bmp" : "down.bmp");
        WriteBytes(path, MakeBmp(8, 2, 1, GreyTable(ascending), rows));
        ImgShellPtr shell = Load(path);
        ASSERT_TRUE(shell);
        const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
        EXPECT_EQ(ImgGetKind(page), IMG_KIND_GREY);
        // The stored indices 10 and 200 are looked up in the table: the descending one holds 255 -
        // 10 = 245 and 255 - 200 = 55.
        EXPECT_EQ(Grey(page, 0, 0), ascending ? 10 : 245);
        EXPECT_EQ(Grey(page, 1, 0), ascending ? 200 : 55);
    }
}

TEST(ImgBmp, ColourPagesKeepTheirValuesAndAreNoBilevelPages)
{
    const fs::path folder = testsupport::FreshOutputFolder("bmp-colour");
    // One 24-bit pixel takes three bytes and one of padding. There is no colour table, so the
    // pixels start at offset 54.
    WriteBytes(folder / "rgb.bmp", MakeBmp(24, 1, 1, {}, {10, 20, 30, 0}));
    DiagnosticsCapture capture;
    ImgShellPtr shell = Load(folder / "rgb.bmp");
    ASSERT_TRUE(shell);
    const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
    EXPECT_EQ(ImgGetKind(page), IMG_KIND_RGB);
    EXPECT_EQ(ImgGetRow(page, 0)[2], 30);
    // The message shows that Invert was called on the RGB page and left it alone; the load itself
    // still succeeds.
    EXPECT_TRUE(capture.Contains("Invert|1|Image type not handled"));
    std::uint16_t format = 0;
    // The same file gives null when a bilevel page is asked for, since colour pages are not
    // converted.
    EXPECT_FALSE(ImgShellPtr(ImgLoadFileBilevel((folder / "rgb.bmp").string(), &format, false)));

    WriteBytes(folder / "grey.bmp", MakeBmp(8, 4, 1, GreyTable(true), {0, 0, 255, 255}));
    ImgShellPtr bilevel(ImgLoadFileBilevel((folder / "grey.bmp").string(), &format, true));
    ASSERT_TRUE(bilevel);
    EXPECT_EQ(format, IMG_FORMAT_BMP);
    const ImgBitmap* made = ImgShellGetAt(bilevel.get(), 0);
    EXPECT_EQ(ImgGetKind(made), IMG_KIND_BILEVEL);
    // Levels 0, 0, 255, 255 fall on both sides of the threshold: black becomes a set bit and white
    // a clear one.
    EXPECT_TRUE(Bit(made, 0, 0));
    EXPECT_FALSE(Bit(made, 3, 0));
}

TEST(ImgBmp, RefusedFiles)
{
    const fs::path folder = testsupport::FreshOutputFolder("bmp-refused");
    const std::vector<std::uint8_t> rows = {0xA0, 0, 0, 0, 0x05, 0, 0, 0};
    // The last argument goes into the compression field, where anything but 0 means the rows are
    // not plain pixels.
    std::vector<std::uint8_t> compressed = MakeBmp(1, 8, 2, MonoTable(false), rows, 1);
    WriteBytes(folder / "rle.bmp", compressed);
    std::uint16_t format = 0;
    EXPECT_FALSE(Load(folder / "rle.bmp", &format));
    // The format is filled in although the load returns null, so a caller can tell a compressed
    // BMP from a broken one.
    EXPECT_EQ(format, IMG_FORMAT_BMP_COMPRESSED);

    // Each entry changes an otherwise good file in one respect. The info header starts at offset
    // 14, hence 14 + kDibHeight and the like, while offsets 2 and 10 belong to the file header.
    struct Damage {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> apply;
    } damages[] = {
        {"size field differs from the length", [](auto& f) { DibPut32(f.data(), 2, 9999); }},
        {"pixel offset beyond the end", [](auto& f) { DibPut32(f.data(), 10, static_cast<std::uint32_t>(f.size())); }},
        {"pixel offset inside the header", [](auto& f) { DibPut32(f.data(), 10, 20); }},
        {"info header too small", [](auto& f) { DibPut32(f.data(), 14, 12); }},
        {"top-down rows", [](auto& f) { DibPut32(f.data(), 14 + kDibHeight, static_cast<std::uint32_t>(-2)); }},
        {"more rows than the file holds", [](auto& f) { DibPut32(f.data(), 14 + kDibHeight, 3); }},
        {"a huge page", [](auto& f) {
             // A million by a million one-bit pixels (2^40 bits) need 2^37 bytes, far beyond what
             // a 32-bit size can hold.
             DibPut32(f.data(), 14 + kDibWidth, 1u << 20);
             DibPut32(f.data(), 14 + kDibHeight, 1u << 20);
         }},
        {"16 bits per pixel", [](auto& f) { DibPut16(f.data(), 14 + kDibBitCount, 16); }},
        {"truncated", [](auto& f) { f.resize(7); }},
    };
    for (const auto& damage : damages) {
        // The file is built anew for each case, so that damages do not add up and a refusal
        // belongs to the one named in the message.
        std::vector<std::uint8_t> file = MakeBmp(1, 8, 2, MonoTable(false), rows);
        damage.apply(file);
        WriteBytes(folder / "damaged.bmp", file);
        EXPECT_FALSE(Load(folder / "damaged.bmp")) << damage.what;
    }
}

TEST(ImgBmp, SavingWritesTheFirstPageOnly)
{
    const fs::path folder = testsupport::FreshOutputFolder("bmp-save");
    ImgShellPtr shell(ImgShellNew());
    for (int i = 0; i < 3; ++i) {
        // The widths 13, 14 and 15 tell the pages apart, so reading back the wrong page would
        // already fail on size.
        ImgBitmapPtr page = MakeBilevel(13 + i, 5, [i](int x, int y) { return (x * y + i) % 4 == 0; });
        ImgSetXDpi(page.get(), 300);
        ASSERT_EQ(PutInShell(shell.get(), page.get()), IMG_OK);
    }
    const fs::path path = folder / "page.bmp";
    ASSERT_EQ(ImgSaveShell(path.string(), shell.get(), IMG_FORMAT_BMP), IMG_OK);
    const auto bytes = testsupport::FileBytes(path);
    // 62 bytes are the two headers and the two-entry table; this guards the header reads that
    // follow.
    ASSERT_GE(bytes.size(), 62u);
    EXPECT_EQ(DibGet32(bytes.data(), 2), bytes.size());
    EXPECT_EQ(DibGet32(bytes.data(), 10), 14u + 40 + 8);
    std::uint16_t format = 0;
    ImgShellPtr back = Load(path, &format);
    ASSERT_TRUE(back);
    EXPECT_EQ(format, IMG_FORMAT_BMP);
    EXPECT_EQ(ImgShellGetCount(back.get()), 1);
    EXPECT_TRUE(SamePixels(ImgShellGetAt(back.get(), 0), ImgShellGetAt(shell.get(), 0)));
    EXPECT_EQ(ImgGetXDpi(ImgShellGetAt(back.get(), 0)), 300);
    // The folder `missing` is not created, so the file cannot be opened and the BMP writer's own
    // code comes back.
    EXPECT_EQ(ImgSaveShell((folder / "missing" / "page.bmp").string(), shell.get(), IMG_FORMAT_BMP),
              IMG_ERR_BMP_WRITE);
}

// --- TIFF writing -----------------------------------------------------------------------------------------------

ImgShellPtr ThreePages()
{
    ImgShellPtr shell(ImgShellNew());
    for (int i = 0; i < 3; ++i) {
        // Page i is 50 + i pixels wide and has a shifted pattern, so a lost, repeated or reordered
        // page shows in a comparison.
        ImgBitmapPtr page = MakeBilevel(50 + i, 40, [i](int x, int y) { return (x + 2 * y + i) % 7 == 0; });
        // Different values across and down would expose a swap of the two resolutions.
        ImgSetXDpi(page.get(), 300);
        ImgSetYDpi(page.get(), 200);
        // EXPECT is used here since the function returns a shell, and an ASSERT would need a void
        // function.
        EXPECT_EQ(PutInShell(shell.get(), page.get()), IMG_OK);
    }
    return shell;
}

TEST(ImgTiffWrite, TagsOfEveryPage)
{
    const fs::path path = testsupport::FreshOutputFolder("tiff-tags") / "three.tif";
    ImgShellPtr shell = ThreePages();
    // The text set here must not reach the file: the software tag is still expected to hold the
    // writer's fixed text below.
    ImgSetSoftwareText("something else");
    ASSERT_EQ(ImgSaveShell(path.string(), shell.get(), IMG_SAVE_TIFF_G4), IMG_OK);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tif), 3);
    std::uint32_t width = 0;
    // `photometric` starts at 9 because min-is-white is 0; a read that left the variable alone
    // would otherwise look correct.
    std::uint16_t compression = 0, photometric = 9, bits = 0, unit = 0, samples = 0, planar = 0;
    std::uint32_t rowsPerStrip = 0;
    float xResolution = 0, yResolution = 0;
    char* software = nullptr;
    char* stamp = nullptr;
    // Directories count from 0, so this is the third page, 50 + 2 = 52 pixels wide.
    ASSERT_TRUE(TIFFSetDirectory(tif, 2));
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution);
    TIFFGetField(tif, TIFFTAG_SOFTWARE, &software);
    TIFFGetField(tif, TIFFTAG_DATETIME, &stamp);
    EXPECT_EQ(width, 52u);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    EXPECT_EQ(bits, 1);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
    // The strip height equals the page height, so each page is written as a single strip.
    EXPECT_EQ(rowsPerStrip, 40u);
    EXPECT_FLOAT_EQ(xResolution, 300);
    EXPECT_FLOAT_EQ(yResolution, 200);
    // TIFFGetField returns 0 for a tag that was not written. Readers then assume inches, which is
    // TIFF's default unit.
    EXPECT_FALSE(TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) << "inch by default";
    ASSERT_NE(software, nullptr);
    EXPECT_STREQ(software, "NOVAR");
    ASSERT_NE(stamp, nullptr);
    // The time of the save cannot be known in advance, so only the shape of the stamp is checked:
    // year, month and day, then the time.
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}:\d{2}:\d{2} \d{2}:\d{2}:\d{2})"))) << stamp;
    // `software` and `stamp` point into memory owned by the open file, so it is closed after the
    // last check on them.
    TIFFClose(tif);
}

TEST(ImgTiffWrite, EverySaveCodeRoundTrips)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-codes");
    ImgShellPtr shell = ThreePages();
    ImgBitmapPtr grey = MakeGrey(30, 20, [](int x, int y) { return (x * 8 + y) % 256; });
    ImgSetXDpi(grey.get(), 600);
    const struct {
        std::uint32_t code;
        std::uint16_t compression;
        bool greyToo;
    } cases[] = {
        {IMG_SAVE_TIFF_NONE, COMPRESSION_NONE, true},         {IMG_SAVE_TIFF_NONE_ALT, COMPRESSION_NONE, true},
        {IMG_SAVE_TIFF_G4, COMPRESSION_CCITTFAX4, false},     {IMG_SAVE_TIFF_G4_ALT, COMPRESSION_CCITTFAX4, false},
        {IMG_SAVE_TIFF_PACKBITS, COMPRESSION_PACKBITS, true}, {IMG_SAVE_TIFF_PACKBITS_ALT, COMPRESSION_PACKBITS, true},
    };
    for (const auto& c : cases) {
        const fs::path path = folder / (std::to_string(c.code) + ".tif");
        ASSERT_EQ(ImgSaveShell(path.string(), shell.get(), c.code), IMG_OK) << c.code;
        std::uint16_t format = 0;
        ImgShellPtr back = Load(path, &format);
        ASSERT_TRUE(back) << c.code;
        // For a TIFF the loader reports the compression tag as the format, so both codes of a pair
        // must give the same value.
        EXPECT_EQ(format, c.compression);
        ASSERT_EQ(ImgShellGetCount(back.get()), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(SamePixels(ImgShellGetAt(back.get(), i), ImgShellGetAt(shell.get(), i))) << c.code << " " << i;
            EXPECT_EQ(ImgGetXDpi(ImgShellGetAt(back.get(), i)), 300);
            EXPECT_EQ(ImgGetYDpi(ImgShellGetAt(back.get(), i)), 200);
        }
        const fs::path greyPath = folder / (std::to_string(c.code) + "-grey.tif");
        // ImgSaveImages takes an array of page pointers, so a single page is wrapped in an array
        // of one.
        const ImgBitmap* one[] = {grey.get()};
        const int greyCode = ImgSaveImages(greyPath.string(), one, 1, c.code);
        if (!c.greyToo) {
            EXPECT_EQ(greyCode, IMG_ERR_MEMORY) << "CCITT cannot hold grey pages";
            EXPECT_FALSE(fs::exists(greyPath));
            // No grey file exists for these codes, so the load and the comparison below are
            // skipped.
            continue;
        }
        ASSERT_EQ(greyCode, IMG_OK);
        ImgShellPtr greyBack = Load(greyPath);
        ASSERT_TRUE(greyBack);
        EXPECT_TRUE(SamePixels(ImgShellGetAt(greyBack.get(), 0), grey.get())) << c.code;
        EXPECT_EQ(ImgGetXDpi(ImgShellGetAt(greyBack.get(), 0)), 600);
    }
    // Code 2 is not among the save codes, and it must be turned down before a file is created.
    EXPECT_EQ(ImgSaveShell((folder / "two.tif").string(), shell.get(), 2), IMG_ERR_UNSUPPORTED);
    EXPECT_FALSE(fs::exists(folder / "two.tif"));
    // A target that cannot be created gives IMG_ERR_MEMORY here, while ImgSaveImage reports
    // IMG_ERR_TIFF_CREATE for the same situation.
    EXPECT_EQ(ImgSaveShell((folder / "none" / "x.tif").string(), shell.get(), IMG_SAVE_TIFF_G4), IMG_ERR_MEMORY);
    EXPECT_EQ(ImgSaveImages("", nullptr, 0, IMG_SAVE_TIFF_G4), IMG_ERR_UNSUPPORTED);
}

TEST(ImgTiffWrite, AFailedPageKeepsTheOldFileAndSaysSo)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-failed-page");
    const fs::path path = folder / "book.tif";
    // The old content need not be a TIFF; three known bytes are enough to see whether the file was
    // touched.
    WriteBytes(path, {'o', 'l', 'd'});
    ImgShellPtr shell = ThreePages();
    ImgBitmap rgb;
    // The RGB page goes in as the fourth, so the save fails after three good pages and not at the
    // start.
    ASSERT_EQ(ImgAlloc(&rgb, 4, 4, IMG_KIND_RGB), IMG_OK);
    ASSERT_EQ(PutInShell(shell.get(), &rgb), IMG_OK);
    DiagnosticsCapture capture;
    EXPECT_EQ(ImgSaveShell(path.string(), shell.get(), IMG_SAVE_TIFF_PACKBITS), IMG_ERR_MEMORY);
    // The message counts pages from 1, so the page at index 3 is called 4. The CompressTIFF entry
    // next to it gives the reason, so both levels of the save report.
    EXPECT_TRUE(capture.Contains("ImgSaveShell|1|Page 4 non ecrite"));
    EXPECT_TRUE(capture.Contains("CompressTIFF|1|Ne gere pas ce type d'image"));
    EXPECT_EQ(testsupport::FileBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    // The distance between the iterators is the number of entries in the folder, which must be the
    // old file alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no temporary left";
}

TEST(ImgTiffWrite, SaveImageCodes)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-save-image");
    ImgBitmapPtr page = MakeBilevel(20, 10, [](int x, int y) { return x == y; });
    // ImgSaveImage reads its codes differently from ImgSaveShell: IMG_SAVE_TIFF_PACKBITS gives
    // Group 4 here, whereas the shell save writes PackBits for it. Code 40 is uncompressed and
    // code 1 is Group 4.
    for (const auto& [code, compression] : {std::pair{40u, COMPRESSION_NONE}, std::pair{1u, COMPRESSION_CCITTFAX4},
                                            std::pair{std::uint32_t{IMG_SAVE_TIFF_PACKBITS}, COMPRESSION_CCITTFAX4}}) {
        const fs::path path = folder / ("page" + std::to_string(code) + ".tif");
        ASSERT_EQ(ImgSaveImage(path.string(), page.get(), code), IMG_OK);
        std::uint16_t format = 0;
        ImgShellPtr back = Load(path, &format);
        ASSERT_TRUE(back);
        EXPECT_EQ(format, compression) << code;
        EXPECT_TRUE(SamePixels(ImgShellGetAt(back.get(), 0), page.get()));
    }
    ImgBitmap rgb;
    ASSERT_EQ(ImgAlloc(&rgb, 4, 4, IMG_KIND_RGB), IMG_OK);
    WriteBytes(folder / "keep.tif", {'k'});
    // An RGB page is refused before the target is opened, so the single byte already in the file
    // must survive.
    EXPECT_EQ(ImgSaveImage((folder / "keep.tif").string(), &rgb, 40), IMG_ERR_UNSUPPORTED);
    EXPECT_EQ(testsupport::FileBytes(folder / "keep.tif"), std::vector<std::uint8_t>{'k'});
    EXPECT_EQ(ImgSaveImage((folder / "none" / "x.tif").string(), page.get(), 40), IMG_ERR_TIFF_CREATE);
}

TEST(ImgTiffWrite, NextImageRefusesAFileOpenForWriting)
{
    const fs::path path = testsupport::FreshOutputFolder("tiff-next") / "w.tif";
    DiagnosticsCapture capture;
    TiffFile* file = TiffFileOpenWrite(path.string());
    ASSERT_NE(file, nullptr);
    // Stepping to the next page makes sense for a file being read; on one open for writing it is
    // an error and the file stays open for the close below.
    EXPECT_EQ(NextTIFFImage(file), IMG_ERR_UNSUPPORTED);
    EXPECT_TRUE(capture.Contains("NextTIFFImage|1|fichier TIFF pas en lecture"));
    // Closing with false abandons the file: the result is not IMG_OK, and nothing is left at the
    // path.
    EXPECT_NE(TiffFileClose(file, false), IMG_OK);
    EXPECT_FALSE(fs::exists(path));
}

// --- TIFF reading: tags ------------------------------------------------------------------------------------------

TEST(ImgTiffRead, ResolutionRules)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-resolution");
    // A value of 0 leaves the tag out. With RESUNIT_NONE the page is taken as 4 inches wide: 2400
    // / 4 = 600 dpi, and a stored ratio of 144 to 72 is kept as 1200 to 600. When a value is
    // missing both directions fall back to 200. In centimetres, 118.11 * 2.54 is 299.9994, read as
    // 300.
    const struct {
        const char* what;
        int width;
        float x, y;
        int unit;  // 0: no unit tag
        int xDpi, yDpi;
    } cases[] = {
        {"inch", 100, 300, 300, RESUNIT_INCH, 300, 300},
        {"inch by default", 100, 600, 300, 0, 600, 300},
        {"centimetre", 100, 118.11f, 118.11f, RESUNIT_CENTIMETER, 300, 300},
        {"no unit: 4 inches wide", 2400, 72, 72, RESUNIT_NONE, 600, 600},
        {"no unit, other aspect", 2400, 144, 72, RESUNIT_NONE, 1200, 600},
        {"no unit, no y", 2400, 72, 0, RESUNIT_NONE, 200, 200},
        {"absent", 100, 0, 0, 0, 200, 200},
        {"non-integer", 100, 296.64f, 296.64f, RESUNIT_INCH, 297, 297},
    };
    for (const auto& c : cases) {
        const fs::path path = folder / "page.tif";
        // Each case overwrites the same file, so it has to be loaded before the next round starts.
        WriteTiff(path, c.width, 4, 1, [&](TIFF* tif) {
            if (c.x > 0)
                TIFFSetField(tif, TIFFTAG_XRESOLUTION, c.x);
            if (c.y > 0)
                TIFFSetField(tif, TIFFTAG_YRESOLUTION, c.y);
            if (c.unit)
                TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, c.unit);
        });
        ImgShellPtr shell = Load(path);
        ASSERT_TRUE(shell) << c.what;
        const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
        EXPECT_EQ(ImgGetXDpi(page), c.xDpi) << c.what;
        EXPECT_EQ(ImgGetYDpi(page), c.yDpi) << c.what;
    }
    // 118.11 pixels per centimetre are 300 dpi, stored as 11811 pixels per metre.
    WriteTiff(folder / "cm.tif", 10, 2, 1, [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 118.11f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 118.11f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    });
    ImgShellPtr shell = Load(folder / "cm.tif");
    ASSERT_TRUE(shell);
    EXPECT_EQ(ImgGetXPelsPerMeter(ImgShellGetAt(shell.get(), 0)), 11811);
    // A non-integer resolution survives a save.
    WriteTiff(folder / "odd.tif", 10, 2, 1, [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 296.64f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 296.64f);
    });
    shell = Load(folder / "odd.tif");
    ASSERT_TRUE(shell);
    // Pixels per metre are compared and not dpi, because dpi is rounded: 296.64 dpi are about
    // 11679 pixels per metre, but a save that went through 297 dpi would come back as 11693.
    const std::int32_t pels = ImgGetXPelsPerMeter(ImgShellGetAt(shell.get(), 0));
    ASSERT_EQ(ImgSaveShell((folder / "odd2.tif").string(), shell.get(), IMG_SAVE_TIFF_G4), IMG_OK);
    ImgShellPtr again = Load(folder / "odd2.tif");
    ASSERT_TRUE(again);
    EXPECT_EQ(ImgGetXPelsPerMeter(ImgShellGetAt(again.get(), 0)), pels);
}

TEST(ImgTiffRead, PolarityAndOrientation)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-polarity");
    WriteTiff(folder / "blackiszero.tif", 12, 3, 1,
              [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); });
    ImgShellPtr shell = Load(folder / "blackiszero.tif");
    ASSERT_TRUE(shell);
    const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
    EXPECT_FALSE(Bit(page, 0, 0)) << "the stored 1 is white here";
    EXPECT_TRUE(Bit(page, 1, 0));
    // The page has 12 * 3 = 36 pixels. The one stored 1 is white and the stored zeros are black,
    // which leaves 35 pixels of ink.
    EXPECT_EQ(CountInk(page), 12 * 3 - 1);
    // Twelve pixels fill byte 0 and half of byte 1, so byte 2 is padding; inverting the whole row
    // without masking would set it to 0xFF.
    EXPECT_EQ(ImgGetRow(page, 0)[2], 0) << "padding stays clear";
    ASSERT_EQ(ImgSaveShell((folder / "saved.tif").string(), shell.get(), IMG_SAVE_TIFF_NONE), IMG_OK);
    TIFF* tif = TIFFOpen((folder / "saved.tif").c_str(), "r");
    std::uint16_t photometric = 9;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // TIFFScanlineSize gives the row length in bytes that TIFFReadScanline will write, so the
    // buffer cannot be too short.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    TIFFReadScanline(tif, row.data(), 0, 0);
    TIFFClose(tif);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    // The first pixel is white and the next seven are black, so the byte is 0111 1111 now that a
    // set bit means black.
    EXPECT_EQ(row[0], 0x7F) << "set bits black";

    WriteTiff(folder / "bottomleft.tif", 8, 3, 1,
              [](TIFF* t) { TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTLEFT); });
    shell = Load(folder / "bottomleft.tif");
    ASSERT_TRUE(shell);
    // In a bottom-left file the first stored row is the lowest one, so the mark from stored row 0
    // ends up in row 2 of three.
    EXPECT_TRUE(Bit(ImgShellGetAt(shell.get(), 0), 0, 2));
    EXPECT_FALSE(Bit(ImgShellGetAt(shell.get(), 0), 0, 0));

    DiagnosticsCapture capture;
    WriteTiff(folder / "rotated.tif", 8, 3, 1,
              [](TIFF* t) { TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_BOTRIGHT); });
    shell = Load(folder / "rotated.tif");
    ASSERT_TRUE(shell);
    EXPECT_TRUE(Bit(ImgShellGetAt(shell.get(), 0), 0, 0)) << "read as top-left";
    // The number in the message is the value of the orientation tag, 3 for bottom-right. It is a
    // level 2 warning, which gets through because the capture raises the verbosity to 3.
    EXPECT_TRUE(capture.Contains("LoadTiff|2|Orientation non geree: 3"));
}

TEST(ImgTiffRead, GreyPagesAndTheBilevelOption)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-grey");
    // Stored 0 is white in a min-is-white page: grey level 255.
    WriteTiff(folder / "grey.tif", 16, 4, 8, [](TIFF*) {});
    ImgShellPtr shell = Load(folder / "grey.tif");
    ASSERT_TRUE(shell);
    const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
    EXPECT_EQ(ImgGetKind(page), IMG_KIND_GREY);
    // Pixel (1, 1) lies beyond the first column and so holds the fill value 0, which becomes 255.
    // Pixel (0, 0) is the 0x80 mark and becomes 255 - 128 = 127.
    EXPECT_EQ(Grey(page, 1, 1), 255);
    EXPECT_EQ(Grey(page, 0, 0), 255 - 0x80);
    WriteTiff(folder / "black-is-zero.tif", 16, 4, 8,
              [](TIFF* t) { TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); }, 200);
    shell = Load(folder / "black-is-zero.tif");
    ASSERT_TRUE(shell);
    // In a min-is-black page the stored value already is the grey level, so 200 comes back
    // unchanged.
    EXPECT_EQ(Grey(ImgShellGetAt(shell.get(), 0), 1, 1), 200);

    std::uint16_t format = 0;
    ImgShellPtr bilevel(ImgLoadFileBilevel((folder / "black-is-zero.tif").string(), &format, false));
    ASSERT_TRUE(bilevel);
    EXPECT_EQ(ImgGetKind(ImgShellGetAt(bilevel.get(), 0)), IMG_KIND_BILEVEL);
    // The variable is static so that the lambda can use it without a capture; a lambda that
    // captures does not convert to a function pointer.
    static int asked = -1;
    const ImgThresholdChooser previous = ImgSetThresholdChooser([](int t) {
        asked = t;
        // No 8-bit level reaches 256, so the chosen threshold turns the whole page into ink, 16 *
        // 4 = 64 pixels. That proves the chooser's answer was used.
        return 256;  // everything below is ink
    });
    ImgShellPtr chosen(ImgLoadTiffBilevel((folder / "black-is-zero.tif").string(), true));
    // The earlier chooser is put back before the ASSERT, which could leave the test and let this
    // one stay installed for later tests.
    ImgSetThresholdChooser(previous);
    ASSERT_TRUE(chosen);
    // `asked` started at -1, so a value from 0 up shows that the chooser ran and was offered a
    // threshold.
    EXPECT_GE(asked, 0);
    EXPECT_EQ(CountInk(ImgShellGetAt(chosen.get(), 0)), 16 * 4);
}

// A little-endian TIFF of one directory with the given (tag, type, value) entries, values inline.
std::vector<std::uint8_t> HandMadeTiff(const std::vector<std::array<std::uint32_t, 3>>& entries,
                                       const std::vector<std::uint8_t>& data)
{
    // The header is the little-endian mark, the number 42 and the offset of the first directory,
    // 8, which is right after the header.
    std::vector<std::uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put16 = [&](std::uint32_t v) { file.insert(file.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    const auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.push_back(std::uint8_t(v >> (8 * i)));
    };
    put16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [tag, type, value] : entries) {
        put16(tag);
        put16(type);
        // A count of 1 keeps every value within the entry's four-byte field, so no entry needs an
        // offset to data elsewhere.
        put32(1);
        // A short sits in the first two bytes of the four-byte value field; the two zero bytes
        // fill it up so that the entry stays 12 bytes long.
        if (type == TIFF_SHORT) {
            put16(value);
            put16(0);
        } else {
            put32(value);
        }
    }
    // A next-directory offset of 0 ends the chain, so the file has one page.
    put32(0);
    // The pixel data follows the directory directly. Callers must work out that position
    // themselves for the strip offset entry.
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

TEST(ImgTiffRead, HostileHeadersFailCleanly)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-hostile");
    // This is where the strip starts: 8 bytes of header, 2 for the entry count, nine entries of 12
    // bytes and 4 for the next offset, 122 in all. Adding an entry to the list below means
    // changing the 9.
    const std::uint32_t data = 8 + 2 + 12 * 9 + 4;
    const auto page = [&](std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t byteCount) {
        // TIFF wants the entries in ascending tag order. The page is uncompressed, has one sample
        // per pixel and lies in one strip, and the byte count is passed in separately so that it
        // can disagree with the size.
        return HandMadeTiff({{256, TIFF_LONG, width},
                             {257, TIFF_LONG, height},
                             {258, TIFF_SHORT, bits},
                             {259, TIFF_SHORT, 1},
                             {262, TIFF_SHORT, 1},
                             {273, TIFF_LONG, data},
                             {277, TIFF_SHORT, 1},
                             {278, TIFF_LONG, height},
                             {279, TIFF_LONG, byteCount}},
                            std::vector<std::uint8_t>(64, 0x55));
    };
    // Eight by eight pixels of 8 bits are exactly the 64 bytes present. This control shows that
    // the refusals below come from the changed values and not from the layout.
    WriteBytes(folder / "fine.tif", page(8, 8, 8, 64));
    ImgShellPtr fine = Load(folder / "fine.tif");
    ASSERT_TRUE(fine) << "the hand-made layout itself is sound";
    EXPECT_EQ(Grey(ImgShellGetAt(fine.get(), 0), 3, 3), 0x55);

    const struct {
        const char* what;
        std::vector<std::uint8_t> file;
    } cases[] = {
        {"a page beyond the memory cap", page(1000000, 1000000, 8, 64)},
        {"a side beyond the cap", page(0x7FFFFFFF, 2, 1, 64)},
        {"zero width", page(0, 8, 8, 64)},
        {"three bits per sample", page(8, 8, 3, 64)},
        {"strip shorter than the page", page(64, 64, 8, 64)},
    };
    for (const auto& c : cases) {
        WriteBytes(folder / "hostile.tif", c.file);
        ImgLoadReport report;
        ImgShellPtr shell = Load(folder / "hostile.tif", nullptr, &report);
        // Only the short strip may still give a shell: its page needs 64 * 64 = 4096 bytes and the
        // strip has 64. The last check of the loop rejects a shell for any other case.
        if (shell) {
            // A strip that ends early decodes what it holds, and the load says the rest is missing.
            EXPECT_EQ(report.damagedPage, 0) << c.what;
            EXPECT_LT(report.rowsDecoded, ImgGetHeight(ImgShellGetAt(shell.get(), 0))) << c.what;
        }
        EXPECT_TRUE(!shell || std::string(c.what) == "strip shorter than the page") << c.what;
    }
}

TEST(ImgTiffRead, NeXTAndCcittRlePages)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-next-rle");
    // The strip offset is the same sum as in the previous test, 122, since this directory has nine
    // entries too.
    const std::uint32_t data = 8 + 2 + 12 * 9 + 4;
    const auto page = [&](std::uint32_t compression, std::uint32_t bits, std::uint32_t photometric,
                          const std::vector<std::uint8_t>& strip) {
        return HandMadeTiff({{256, TIFF_LONG, 8},
                             {257, TIFF_LONG, 2},
                             {258, TIFF_SHORT, bits},
                             {259, TIFF_SHORT, compression},
                             {262, TIFF_SHORT, photometric},
                             {273, TIFF_LONG, data},
                             {277, TIFF_SHORT, 1},
                             {278, TIFF_LONG, 2},
                             {279, TIFF_LONG, static_cast<std::uint32_t>(strip.size())}},
                            strip);
    };
    // NeXT, 2-bit grey: two literal rows.
    WriteBytes(folder / "next.tif", page(COMPRESSION_NEXT, 2, PHOTOMETRIC_MINISBLACK,
                                         {0x00, 0x1B, 0xE4, 0x00, 0xFF, 0x00}));
    std::uint16_t format = 0;
    ImgShellPtr next = Load(folder / "next.tif", &format);
    ASSERT_TRUE(next);
    EXPECT_EQ(format, COMPRESSION_NEXT);
    const ImgBitmap* grey = ImgShellGetAt(next.get(), 0);
    EXPECT_EQ(ImgGetKind(grey), IMG_KIND_GREY);
    // The four 2-bit levels are spread over 0 to 255 in steps of 85. The byte 0x1B is 00 01 10 11
    // in binary and gives 0, 85, 170, 255; 0xE4 is its mirror image.
    const int expected[2][8] = {{0, 85, 170, 255, 255, 170, 85, 0}, {255, 255, 255, 255, 0, 0, 0, 0}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Grey(grey, x, y), expected[y][x]) << x << "," << y;

    // CCITT RLE (modified Huffman, rows byte-aligned): 8 white; then 2 white, 4 black, 2 white.
    WriteBytes(folder / "rle.tif", page(COMPRESSION_CCITTRLE, 1, PHOTOMETRIC_MINISWHITE, {0x98, 0x76, 0xE0}));
    ImgShellPtr rle = Load(folder / "rle.tif", &format);
    ASSERT_TRUE(rle);
    EXPECT_EQ(format, COMPRESSION_CCITTRLE);
    EXPECT_EQ(ImgGetRow(ImgShellGetAt(rle.get(), 0), 0)[0], 0x00);
    // Two white, four black and two white pixels are 0011 1100 with set bits as ink, which is
    // 0x3C.
    EXPECT_EQ(ImgGetRow(ImgShellGetAt(rle.get(), 0), 1)[0], 0x3C);
}

TEST(ImgTiffRead, TruncatedGroup4FileNeverCrashes)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-truncated");
    ImgShellPtr shell = ThreePages();
    ASSERT_EQ(ImgSaveShell((folder / "whole.tif").string(), shell.get(), IMG_SAVE_TIFF_G4), IMG_OK);
    const auto bytes = testsupport::FileBytes(folder / "whole.tif");
    // The cuts leave the header alone, a third, a half, and everything but the last ten bytes, so
    // the data ends in different parts of the file.
    for (std::size_t cut : {std::size_t{8}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 10}) {
        WriteBytes(folder / "cut.tif", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut));
        ImgShellPtr loaded = Load(folder / "cut.tif");
        // Both outcomes are accepted, null or some pages. What counts is that the load returns and
        // does not report more pages than were saved.
        if (loaded) {
            EXPECT_LE(ImgShellGetCount(loaded.get()), 3);
        }
    }
    // The header is valid, but its directory offset reads as 0x7FFFFFFF, far past the end of these
    // eight bytes.
    WriteBytes(folder / "junk.tif", {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_FALSE(Load(folder / "junk.tif"));
    EXPECT_FALSE(Load(folder / "does-not-exist.tif"));
}

// --- The shared sample files ---------------------------------------------------------------------------------------

TEST(ImgTiffSamples, FaxFilesDecodeLikeLibtiffsOwnCopy)
{
    const fs::path folder = testsupport::FreshOutputFolder("tiff-fax");
    for (const char* name : {"fax2d.tif", "g3test.tif"}) {
        const fs::path source = testsupport::TestDataFile(std::string("tiff/") + name);
        std::uint16_t format = 0;
        ImgShellPtr shell = Load(source, &format);
        ASSERT_TRUE(shell) << name;
        EXPECT_EQ(format, COMPRESSION_CCITTFAX3);
        const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
        // A width of 1728 pixels at 204 by 98 dpi is the standard fax page, so the two directions
        // must keep different resolutions.
        EXPECT_EQ(ImgGetWidth(page), 1728);
        EXPECT_EQ(ImgGetXDpi(page), 204);
        EXPECT_EQ(ImgGetYDpi(page), 98);
        EXPECT_GT(CountInk(page), 1000);
        for (const char* compression : {"none", "g4", "packbits", "lzw"}) {
            // tiffcp decodes the fax data with libtiff and stores it again under another
            // compression. Equal pixels therefore mean the fax page was decoded the way libtiff
            // does it, and that the other decoders agree.
            const fs::path copy = TiffcpCopy(source, folder, compression);
            ImgShellPtr reference = Load(copy);
            ASSERT_TRUE(reference) << name << " " << compression;
            EXPECT_TRUE(SamePixels(page, ImgShellGetAt(reference.get(), 0))) << name << " " << compression;
        }
    }
}

TEST(ImgTiffSamples, ThunderScanGivesTheRowsThatDecode)
{
    const fs::path source = testsupport::TestDataFile("tiff/text.tif");
    ImgLoadReport report;
    std::uint16_t format = 0;
    ImgShellPtr shell;
    {
        // The capture lives in an inner scope, so the earlier hooks are back before the page
        // checks; `shell` is declared outside because it is needed after that.
        DiagnosticsCapture capture;
        shell = Load(source, &format, &report);
        EXPECT_TRUE(capture.Mentions("Not enough data")) << "libtiff's error reaches the message hook";
    }
    ASSERT_TRUE(shell);
    EXPECT_EQ(format, COMPRESSION_THUNDERSCAN);
    ASSERT_EQ(ImgShellGetCount(shell.get()), 2) << "the readable second directory too";
    // damagedPage is an index counted from 0, here the first page, while damagedPages further down
    // is a count.
    EXPECT_EQ(report.damagedPage, 0);
    // Whole strips decode up to row 319; read row by row, the damaged strip still gives some rows before its
    // data runs out.
    EXPECT_GE(report.rowsDecoded, 320);
    EXPECT_LT(report.rowsDecoded, 359);
    EXPECT_EQ(report.damagedPages, 1);
    const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
    EXPECT_EQ(ImgGetKind(page), IMG_KIND_GREY);
    EXPECT_EQ(ImgGetXDpi(page), 297);

    // Rows 0 to 319 as libtiff decodes them (4-bit min-is-white: level 255 − 17 v); the rest is paper.
    TIFF* tif = TIFFOpen(source.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    long differences = 0;
    long dark = 0;
    for (int y = 0; y < report.rowsDecoded; ++y) {
        // A negative result is libtiff's sign of failure, so this also confirms that the rows
        // reported as decoded really can be read. The rows are taken in order, as compressed data
        // has to be.
        ASSERT_GE(TIFFReadScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0), 0);
        for (int x = 0; x < 1512; ++x) {
            // Two pixels share a byte, the even column in the upper four bits. A value of 15 gives
            // level 255 - 17 * 15 = 0 and a value of 0 gives 255.
            const int v = (row[static_cast<std::size_t>(x / 2)] >> (x % 2 ? 0 : 4)) & 0xF;
            differences += Grey(page, x, y) != 255 - 17 * v;
            // Values above 8 are dark in a min-is-white page. Counting them guards against two
            // blank pages passing as equal.
            dark += v > 8;
        }
    }
    TIFFClose(tif);
    EXPECT_EQ(differences, 0);
    EXPECT_GT(dark, 1000);
    // The count goes on from the loop above; it was just checked to be 0, so whatever it shows
    // afterwards comes from these last rows.
    for (int y = report.rowsDecoded; y < 359; ++y) {
        for (int x = 0; x < 1512; ++x)
            differences += Grey(page, x, y) != 255;
    }
    EXPECT_EQ(differences, 0) << "rows that do not decode are paper";
    const ImgBitmap* second = ImgShellGetAt(shell.get(), 1);
    EXPECT_EQ(ImgGetKind(second), IMG_KIND_BILEVEL);
    EXPECT_EQ(ImgGetHeight(second), 359);
}

TEST(ImgTiffSamples, EveryFileOpensOrFailsCleanly)
{
    // A file may fail without a set message: an empty text means that only the refusal itself is
    // checked.
    const struct {
        const char* name;
        bool opens;
        const char* message;  // a message the refusal must give, or empty
    } cases[] = {
        {"cramps.tif", true, ""},
        {"cramps-tile.tif", false, "LoadTIFF|1|Image en tuiles non geree"},
        {"fax2d.tif", true, ""},
        {"g3test.tif", true, ""},
        {"jello.tif", true, ""},
        {"quad-lzw.tif", false, "LoadTIFF|1|Image N&B et 256 niveaux de gris seulement\n"},
        {"smallliz.tif", false, "LoadTIFF|1|Compression non geree: 6"},
        {"zackthecat.tif", false, "LoadTIFF|1|Compression non geree: 6"},
        {"text.tif", true, ""},
        {"g3test.g3", false, ""},
        {"README", false, ""},
    };
    for (const auto& c : cases) {
        // A new capture for each file starts with an empty list, so a message found below belongs
        // to the file just loaded.
        DiagnosticsCapture capture;
        ImgShellPtr shell = Load(testsupport::TestDataFile(std::string("tiff/") + c.name));
        EXPECT_EQ(static_cast<bool>(shell), c.opens) << c.name;
        if (*c.message) {
            EXPECT_TRUE(capture.Contains(c.message)) << c.name;
        }
    }
    // The min-is-white grey page reads with black at 0: its paper is light.
    ImgShellPtr cramps = Load(testsupport::TestDataFile("tiff/cramps.tif"));
    ASSERT_TRUE(cramps);
    const ImgBitmap* page = ImgShellGetAt(cramps.get(), 0);
    EXPECT_EQ(ImgGetKind(page), IMG_KIND_GREY);
    double h[256];
    ImgGreyHistogram(h, page);
    double light = 0;
    // Levels 128 to 255 are the light half. With the polarity read the wrong way round, the paper
    // would fall into the lower half and the sum would drop.
    for (int v = 128; v < 256; ++v)
        light += h[v];
    EXPECT_GT(light, 0.5);
    ImgShellPtr jello = Load(testsupport::TestDataFile("tiff/jello.tif"));
    ASSERT_TRUE(jello);
    EXPECT_EQ(ImgGetKind(ImgShellGetAt(jello.get(), 0)), IMG_KIND_GREY);
    EXPECT_EQ(ImgGetWidth(ImgShellGetAt(jello.get(), 0)), 256);
}

}  // namespace
