// Page images and pasted pictures that claim far more than they hold (tests/data/hostile/): each is refused with
// a message naming the file and what it claims, or read as far as its data reaches.

#include <cstring>
#include <filesystem>
#include <vector>

#include <gmock/gmock.h>

#include "ImageTestSupport.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestFolders.h"

using namespace imagetest;

namespace {

}  // namespace

TEST(ImgHostileFile, APageOfMoreThanAGigapixelIsRefusedBeforeItIsAllocated)
{
    const std::string path = testsupport::TestDataFile("hostile/packbits-three-huge-pages.tif").string();
    DiagnosticsCapture capture;
    std::uint16_t format = 0;
    ImgShellPtr shell(ImgLoadFile(path, &format));
    EXPECT_FALSE(shell);
    EXPECT_TRUE(capture.Mentions(path + ": page of 8192 x 1048576 pixels refused"));
}

TEST(ImgHostileFile, APageWhoseStripsCannotHoldItsRowsIsRefusedBeforeItIsAllocated)
{
    // 40 PackBits pages of 32768 x 32767 pixels with one strip of 64 bytes each: at PackBits' best those bytes
    // decode to one row of 4096 bytes, so the first page (128 MiB) is refused without being allocated.
    const std::string path = testsupport::TestDataFile("hostile/tiff-40-huge-pages-one-row-each.tif").string();
    DiagnosticsCapture capture;
    std::uint16_t format = 0;
    ImgShellPtr shell(ImgLoadFile(path, &format));
    EXPECT_FALSE(shell);
    EXPECT_TRUE(capture.Mentions(path + ": page of 32768 x 32767 pixels refused (its strips hold at most 1 rows)"));
}

TEST(ImgHostileFile, StripsPastTheEndOfTheFileStopTheDecode)
{
    const std::string path = testsupport::TestDataFile("hostile/strips-past-end.tif").string();
    std::uint16_t format = 0;
    ImgLoadReport report;
    ImgShellPtr shell(ImgLoadFile(path, &format, &report));
    ASSERT_TRUE(shell);
    ASSERT_EQ(ImgShellGetCount(shell.get()), 1);
    // The two strips inside the file give 16 rows of alternating pixels; the rest of the page is paper.
    EXPECT_EQ(report.damagedPage, 0);
    EXPECT_EQ(report.rowsDecoded, 16);
    const ImgBitmap* page = ImgShellGetAt(shell.get(), 0);
    ASSERT_EQ(ImgGetHeight(page), 64);
    EXPECT_TRUE(Bit(page, 0, 0));
    EXPECT_FALSE(Bit(page, 1, 0));
    EXPECT_TRUE(Bit(page, 62, 15));
    for (int y = 16; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_FALSE(Bit(page, x, y)) << x << ", " << y;
}

TEST(ImgHostileFile, APackedDibWithAColourCountItsDepthCannotHoldIsRefused)
{
    for (const char* name : {"hostile/dib-colour-count-negative.dib", "hostile/dib-colour-count-above-depth.dib"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = testsupport::FileBytes(testsupport::TestDataFile(name));
        ASSERT_FALSE(bytes.empty());
        ImgBitmap image;
        EXPECT_EQ(ImgFromPackedDib(bytes, &image), IMG_ERR_MEMORY);
        EXPECT_FALSE(ImgBitmapPtr(ImgFromPackedDibNew(bytes)));
    }
}

// Files of many pages, or of huge ones, cost each page once: their pages are counted and sized from the headers
// without decoding any, and a page loads alone, however far into the file it lies.
TEST(ImgHostileFile, ManyOrHugePagesAreSizedWithoutDecodingAndLoadOneAtATime)
{
    struct TCase {
        const char* file;
        int pages;
        int width;
        int height;
        int dpi;
    };
    const TCase cases[] = {
        {"hostile/recognition-40-white-pages-loaded-whole-per-page.tif", 40, 2480, 3508, 300},
        {"hostile/four-white-32768-pages-17kb.tif", 4, 32768, 32767, 300},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = testsupport::TestDataFile(c.file).string();
        std::vector<ImgPageInfo> pages;
        const std::uint64_t before = ImgPageDecodeCount();
        ASSERT_EQ(ImgSurveyFile(path, &pages), IMG_OK);
        EXPECT_EQ(ImgPageDecodeCount(), before) << "headers only";
        ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
        for (const ImgPageInfo& page : pages) {
            EXPECT_EQ(page.width, c.width);
            EXPECT_EQ(page.height, c.height);
            EXPECT_EQ(page.kind, IMG_KIND_BILEVEL);
            EXPECT_EQ(ImgPelsPerMeterToDpi(page.xPelsPerMeter), c.dpi);
        }
        // The last page: one decode, one page's memory.
        int code = 0;
        ImgBitmapPtr last(ImgLoadFilePage(path, c.pages - 1, ImgPageRequest(), &code));
        ASSERT_TRUE(last) << code;
        EXPECT_EQ(ImgPageDecodeCount(), before + 1);
        EXPECT_EQ(ImgGetWidth(last.get()), c.width);
        EXPECT_EQ(std::int64_t{ImgGetStride(last.get())} * ImgGetHeight(last.get()), ImgPagePixelBytes(pages.back()));
        const std::vector<std::uint8_t> paper(static_cast<std::size_t>(ImgGetStride(last.get())), 0);
        int inkRows = 0;
        for (int y = 0; y < ImgGetHeight(last.get()); ++y)
            inkRows += std::memcmp(ImgGetRow(last.get(), y), paper.data(), paper.size()) != 0 ? 1 : 0;
        EXPECT_EQ(inkRows, 0) << "white";
    }
}
