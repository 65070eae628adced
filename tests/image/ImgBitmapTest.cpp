/*
 * Checks the image record and its DIB block: allocation, row layout, pixel kinds, resolution,
 * copying, geometry, the growing page shell, conversion to and from DIB bytes, and the diagnostic
 * hooks. Rows are stored bottom first and padded to four bytes, so tests reach pixels through
 * ImgGetRow and use `bits` where the block as a whole or its order matters. ImgAlloc takes height
 * before width. The verbosity test changes library-wide state under a DiagnosticsCapture, whose
 * destructor restores it.
 */
#include <algorithm>
#include <cstring>

#include <gmock/gmock.h>

#include "ImageTestSupport.h"
#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "platform/ScriptedUi.h"

using namespace imagetest;

namespace {

struct StrideCase {
    int width;
    int kind;
    int stride;
};

TEST(ImgBitmap, StrideIsWholeWordsOfTheRow)
{
    // The stride is the row's bits rounded up to 32: 33 bilevel pixels need two words, 8 bytes,
    // and 3 RGB pixels need 72 bits, 12 bytes. Nine pixels of IMG_KIND_GREY16 give 8 bytes, which
    // fits 4 bits per pixel (36 bits) and not 16.
    const StrideCase cases[] = {
        {1, IMG_KIND_BILEVEL, 4}, {32, IMG_KIND_BILEVEL, 4}, {33, IMG_KIND_BILEVEL, 8}, {1, IMG_KIND_GREY, 4},
        {5, IMG_KIND_GREY, 8},    {3, IMG_KIND_RGB, 12},     {1, IMG_KIND_GREY16, 4}, {9, IMG_KIND_GREY16, 8},
    };
    for (const auto& c : cases) {
        ImgBitmap image;
        ASSERT_EQ(ImgAlloc(&image, 2, c.width, c.kind), IMG_OK);
        EXPECT_EQ(ImgGetStride(&image), c.stride) << "width " << c.width << " kind " << c.kind;
        EXPECT_EQ(DibGet32(ImgGetInfoHeader(&image), kDibSizeImage), static_cast<std::uint32_t>(2 * c.stride));
        EXPECT_EQ(ImgGetRow(&image, 0), image.bits + c.stride) << "row 0 is the top row, stored last";
        EXPECT_EQ(ImgGetRow(&image, 1), image.bits);
        // The step from a row to the one below it in the picture is negative, because the lower
        // row comes earlier in memory.
        EXPECT_EQ(ImgGetRowStep(&image), -c.stride);
    }
}

TEST(ImgBitmap, ANewImageStartsWithEveryPixelAndPaddingByteZero)
{
    // A block of the same size freed just before, full of ones: the allocator may hand it out again (and the
    // sanitizer build fills new blocks with a pattern of its own).
    constexpr int kWidth = 70, kHeight = 90;  // 9 bytes of pixels and 3 of padding per bilevel row
    for (const int kind : {IMG_KIND_BILEVEL, IMG_KIND_GREY, IMG_KIND_RGB}) {
        ImgBitmap image;
        {
            ImgBitmap used;
            ASSERT_EQ(ImgAlloc(&used, kHeight, kWidth, kind), IMG_OK);
            std::memset(used.bits, 0xFF, static_cast<std::size_t>(ImgGetStride(&used)) * kHeight);
        }
        ASSERT_EQ(ImgAlloc(&image, kHeight, kWidth, kind), IMG_OK);
        const std::size_t bytes = static_cast<std::size_t>(ImgGetStride(&image)) * kHeight;
        EXPECT_EQ(std::count(image.bits, image.bits + bytes, 0), static_cast<std::ptrdiff_t>(bytes)) << "kind " << kind;
    }
}

TEST(ImgBitmap, KindsFollowDepthAndTable)
{
    // The index is the kind passed to ImgAlloc. Requests 1 and 3 both read back as grey, because
    // the kind is worked out from the depth and the colour table.
    const int expected[] = {IMG_KIND_BILEVEL, IMG_KIND_GREY, IMG_KIND_RGB, IMG_KIND_GREY, IMG_KIND_GREY16};
    for (int kind = 0; kind <= 4; ++kind) {
        ImgBitmap image;
        ASSERT_EQ(ImgAlloc(&image, 3, 3, kind), IMG_OK);
        EXPECT_EQ(ImgGetKind(&image), expected[kind]) << "a fresh palette image carries the grey ramp";
    }
    ImgBitmap grey;
    ASSERT_EQ(ImgAlloc(&grey, 1, 1, IMG_KIND_GREY), IMG_OK);
    // Table entries are four bytes long, so entry 7 starts at byte 28 of the table. The ramp holds
    // 7 in each of its colour bytes; changing the first to 9 makes them unequal, and the image
    // stops counting as grey.
    ImgGetInfoHeader(&grey)[kImgInfoHeaderSize + 4 * 7] = 9;  // entry 7 no longer grey
    EXPECT_EQ(ImgGetKind(&grey), IMG_KIND_PALETTE);

    ImgBitmap bilevel;
    ASSERT_EQ(ImgAlloc(&bilevel, 1, 1, IMG_KIND_BILEVEL), IMG_OK);
    const std::uint8_t* table = ImgGetInfoHeader(&bilevel) + kImgInfoHeaderSize;
    // Entry 0 is white and entry 1 black, each followed by a reserved zero byte. This is what
    // makes a set bit mean ink.
    EXPECT_THAT(std::vector<int>(table, table + 8), testing::ElementsAre(255, 255, 255, 0, 0, 0, 0, 0));

    ImgBitmap empty;
    // Without a block there is no depth to look at, so the kind comes back as an error code.
    // Callers must not take the result for a valid kind unchecked.
    EXPECT_EQ(ImgGetKind(&empty), IMG_ERR_UNSUPPORTED);
    EXPECT_EQ(ImgAlloc(&empty, 1, 1, 5), IMG_ERR_UNSUPPORTED);
    EXPECT_EQ(ImgGetBitDepth(nullptr), 0);
}

TEST(ImgBitmap, SizesBeyondThePageCapFailWithoutAllocating)
{
    ImgBitmap image;
    // Zero and negative sides share the code used for pages that are too large, so a caller cannot
    // tell these cases apart by the result.
    EXPECT_EQ(ImgAlloc(&image, 0, 10, IMG_KIND_GREY), IMG_ERR_MEMORY);
    EXPECT_EQ(ImgAlloc(&image, 10, -1, IMG_KIND_GREY), IMG_ERR_MEMORY);
    EXPECT_EQ(ImgAlloc(&image, 10, static_cast<int>(kImgMaxSide) + 1, IMG_KIND_BILEVEL), IMG_ERR_MEMORY);
    // Each side is allowed, the product is not: the check runs in 64 bits.
    EXPECT_EQ(ImgAlloc(&image, static_cast<int>(kImgMaxSide), static_cast<int>(kImgMaxSide), IMG_KIND_RGB),
              IMG_ERR_MEMORY);
    EXPECT_EQ(image.dib, nullptr);
}

TEST(ImgBitmap, ResolutionConvertsWith3937PelsPerMeterPerDpi)
{
    ImgBitmapPtr image(ImgNewBilevel(2, 2));
    // One dpi is 39.37 pixels per metre, rounded to whole numbers: 200 gives 7874, 300 gives
    // 11811, and 299 gives 11771.63, stored as 11772. Going back, 11700 / 39.37 is 297.18, read as
    // 297.
    EXPECT_EQ(ImgGetXDpi(image.get()), 200);
    EXPECT_EQ(ImgGetXPelsPerMeter(image.get()), 7874);
    ImgSetXDpi(image.get(), 300);
    ImgSetYDpi(image.get(), 299);
    EXPECT_EQ(ImgGetXPelsPerMeter(image.get()), 11811);
    EXPECT_EQ(ImgGetYPelsPerMeter(image.get()), 11772);
    EXPECT_EQ(ImgGetXDpi(image.get()), 300);
    EXPECT_EQ(ImgGetYDpi(image.get()), 299);
    ImgSetXPelsPerMeter(image.get(), 11700);
    EXPECT_EQ(ImgGetXPelsPerMeter(image.get()), 11700) << "stored unchanged";
    EXPECT_EQ(ImgGetXDpi(image.get()), 297);

    ImgSetXPelsPerMeter(image.get(), 11811);
    ImgBitmap copy;
    ASSERT_EQ(ImgCopy(&copy, image.get()), IMG_OK);
    EXPECT_EQ(ImgGetXPelsPerMeter(&copy), 11811);
    EXPECT_EQ(ImgGetYDpi(&copy), 299);
}

TEST(ImgBitmap, CopyTakesPixelsTableCarriedWordAndGeometry)
{
    ImgBitmapPtr source = MakeBilevel(13, 5, [](int x, int y) { return (x + y) % 3 == 0; });
    source->carried = 0xCAFE;
    source->xOffset = 4.5;
    source->yOffset = -2;
    source->angle = 0.25;
    ImgGetInfoHeader(source.get())[kImgInfoHeaderSize] = 250;  // a table entry that differs from the default
    ImgBitmap copy;
    ASSERT_EQ(ImgCopy(&copy, source.get()), IMG_OK);
    EXPECT_NE(copy.bits, source->bits);
    // Thirteen bits round up to a stride of 4, so this compares 20 bytes, padding included.
    EXPECT_EQ(std::memcmp(copy.bits, source->bits, static_cast<std::size_t>(source->stride) * 5), 0);
    EXPECT_EQ(ImgGetInfoHeader(&copy)[kImgInfoHeaderSize], 250);
    EXPECT_EQ(copy.carried, 0xCAFEu);
    EXPECT_DOUBLE_EQ(copy.xOffset, 4.5);
    EXPECT_DOUBLE_EQ(copy.yOffset, -2);
    EXPECT_DOUBLE_EQ(copy.angle, 0.25);
    ImgBitmap empty;
    EXPECT_EQ(ImgCopy(&copy, &empty), IMG_ERR_UNSUPPORTED);
}

TEST(ImgBitmap, MoveGeometryRotatesThenTranslates)
{
    ImgBitmap source;
    source.xOffset = 3;
    source.yOffset = 4;
    source.angle = 0.1;
    source.carried = 7;
    ImgBitmap destination;
    // The angle is a quarter turn, so the cosine is about 0 and the sine about 1. The point (3, 4)
    // turns to (4, -3) and then moves by (10, 20) to (14, 17). The comparison has a tolerance
    // because the cosine is not exactly zero.
    ImgMoveGeometry(&source, &destination, 10, 20, 1.570796326794895);
    EXPECT_NEAR(destination.xOffset, 4 + 10, 1e-9);  // c·x + s·y + dx
    EXPECT_NEAR(destination.yOffset, -3 + 20, 1e-9);  // c·y − s·x + dy
    EXPECT_NEAR(destination.angle, 0.1 + 1.570796326794895, 1e-12);
    EXPECT_EQ(destination.carried, 7u);
}

TEST(ImgShell, GrowsBy128AndTakesOverTheBlock)
{
    ImgShellPtr shell(ImgShellNew());
    ASSERT_TRUE(shell);
    EXPECT_EQ(ImgShellGetCount(shell.get()), 0);
    EXPECT_EQ(shell->capacity, 0);
    // These 128 pages fill the first step of capacity exactly, so the next page is the one that
    // forces the shell to grow.
    for (int i = 0; i < 128; ++i) {
        ImgBitmap page;
        ASSERT_EQ(ImgAlloc(&page, 1, 1, IMG_KIND_BILEVEL), IMG_OK);
        ASSERT_EQ(PutInShell(shell.get(), &page), IMG_OK);
    }
    EXPECT_EQ(shell->capacity, 128);
    ImgBitmap page;
    ASSERT_EQ(ImgAlloc(&page, 2, 3, IMG_KIND_GREY), IMG_OK);
    const std::uint8_t* pixels = page.bits;
    ASSERT_EQ(PutInShell(shell.get(), &page), IMG_OK);
    EXPECT_EQ(shell->capacity, 256);
    EXPECT_EQ(ImgShellGetCount(shell.get()), 129);
    EXPECT_EQ(page.dib, nullptr) << "the caller's record gave its block away";
    // The same pixel address as before the call shows that the block was handed over and not
    // copied.
    EXPECT_EQ(ImgShellGetAt(shell.get(), 128)->bits, pixels);
    EXPECT_EQ(ImgGetWidth(ImgShellGetAt(shell.get(), 128)), 3);
    // With 129 pages the last valid index is 128; an index equal to the count already gives null.
    EXPECT_EQ(ImgShellGetAt(shell.get(), 129), nullptr);
    EXPECT_EQ(ImgShellGetAt(shell.get(), -1), nullptr);
}

TEST(ImgBitmap, LeastCommonMultiple)
{
    const long cases[][3] = {{4, 6, 12}, {6, 4, 12}, {0, 5, 0}, {5, 0, 0}, {7, 7, 7}, {1, 9, 9}, {12, 18, 36}};
    for (const auto& c : cases)
        EXPECT_EQ(LeastCommonMultiple(c[0], c[1]), c[2]) << c[0] << ", " << c[1];
}

// A 1-bit DIB header of 8 × 2 with its two colour entries, and its two rows (bottom first).
std::vector<std::uint8_t> MonoHeader(bool entryZeroBlack)
{
    ImgBitmap image;
    // EXPECT is used because the ASSERT macros return without a value, which a function returning
    // a vector cannot do.
    EXPECT_EQ(ImgAlloc(&image, 2, 8, IMG_KIND_BILEVEL), IMG_OK);
    std::vector<std::uint8_t> header(ImgGetInfoHeader(&image), ImgGetInfoHeader(&image) + kImgInfoHeaderSize + 8);
    if (entryZeroBlack) {
        // Bytes 40 to 42 are the colours of entry 0 and bytes 44 to 46 those of entry 1. Swapping
        // them puts black first; the reserved bytes 43 and 47 stay as they are.
        std::fill(header.begin() + 40, header.begin() + 43, 0);
        std::fill(header.begin() + 44, header.begin() + 47, 255);
    }
    return header;
}

TEST(ImgDib, OneBitDibIsTurnedToInkIsSetBits)
{
    // Each row takes four bytes, bottom row first, so 0x0F belongs to row 1 and 0xF0 to row 0.
    // With black at entry 0 a clear bit is ink, and inversion turns 0x0F into 0xF0.
    const std::uint8_t rows[] = {0x0F, 0, 0, 0, 0xF0, 0, 0, 0};
    ImgBitmapPtr fromBlackFirst(ImgFromDib(MonoHeader(true), rows));
    ASSERT_TRUE(fromBlackFirst);
    EXPECT_EQ(ImgGetRow(fromBlackFirst.get(), 1)[0], 0xF0) << "bottom row 0x0F inverted";
    EXPECT_EQ(ImgGetRow(fromBlackFirst.get(), 0)[0], 0x0F);
    ImgBitmapPtr fromWhiteFirst(ImgFromDib(MonoHeader(false), rows));
    ASSERT_TRUE(fromWhiteFirst);
    EXPECT_EQ(ImgGetRow(fromWhiteFirst.get(), 1)[0], 0x0F);
    EXPECT_EQ(ImgGetKind(fromWhiteFirst.get()), IMG_KIND_BILEVEL);
    // Without a colour table there is no inversion test.
    auto headerOnly = MonoHeader(true);
    headerOnly.resize(kImgInfoHeaderSize);
    ImgBitmapPtr untested(ImgFromDib(headerOnly, rows));
    ASSERT_TRUE(untested);
    EXPECT_EQ(ImgGetRow(untested.get(), 1)[0], 0x0F);
    // Rows shorter than the header says are refused.
    EXPECT_EQ(ImgFromDib(MonoHeader(false), std::span(rows, 7)), nullptr);
}

TEST(ImgDib, PackedDibRoundTripsAndDamagedBlocksFail)
{
    // The largest level is 40 * 4 + 2 = 162, so no value wraps in a byte. Five pixels in a stride
    // of 8 also bring padding into the round trip.
    ImgBitmapPtr grey = MakeGrey(5, 3, [](int x, int y) { return 40 * x + y; });
    ImgSetXDpi(grey.get(), 300);
    const std::vector<std::uint8_t> packed = ImgToPackedDib(grey.get());
    ImgBitmapPtr back(ImgFromPackedDibNew(packed));
    ASSERT_TRUE(back);
    EXPECT_EQ(ImgGetKind(back.get()), IMG_KIND_GREY);
    EXPECT_EQ(Grey(back.get(), 4, 2), 162) << "8-bit pixels are never inverted";
    EXPECT_EQ(ImgGetXDpi(back.get()), 300);

    std::vector<std::uint8_t> hugeTable = packed;
    // 0x40000000 entries of four bytes make 2^32 bytes, which is 0 in 32 bits; a size check in
    // 32-bit arithmetic would let this header through.
    DibPut32(hugeTable.data(), kDibClrUsed, 0x40000000);
    EXPECT_EQ(ImgFromPackedDibNew(hugeTable), nullptr);
    std::vector<std::uint8_t> bigHeader = packed;
    // This header size lies just below 2^32, so adding the table or pixel size to it in 32 bits
    // would wrap to a small number.
    DibPut32(bigHeader.data(), kDibSize, 0xFFFFFFF0);
    EXPECT_EQ(ImgFromPackedDibNew(bigHeader), nullptr);
    std::vector<std::uint8_t> tall = packed;
    DibPut32(tall.data(), kDibHeight, 4);  // one row more than the block holds
    EXPECT_EQ(ImgFromPackedDibNew(tall), nullptr);
    std::vector<std::uint8_t> sixteen = packed;
    DibPut16(sixteen.data(), kDibBitCount, 16);
    EXPECT_EQ(ImgFromPackedDibNew(sixteen), nullptr);
    // Twenty bytes are less than the 40-byte info header, so the block must be refused before its
    // fields are read.
    EXPECT_EQ(ImgFromPackedDibNew(std::span(packed.data(), 20)), nullptr);
}

TEST(ImgDiagnostics, DefaultErrorHookReportsThroughTheUiAndReturns)
{
    platform::ScriptedUi ui;
    platform::UiOverride use(ui);
    ImgError("AddImage", "Out of memory");
    const auto requests = ui.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The hook joins the name and the text with a colon and adds the full stop, so callers pass
    // their text without one.
    EXPECT_EQ(requests[0].message.text, "AddImage: Out of memory.");
    EXPECT_EQ(requests[0].message.icon, platform::Icon::Error);
}

TEST(ImgDiagnostics, MessagesAboveTheVerbosityAreDropped)
{
    DiagnosticsCapture capture;
    // The capture's constructor has just raised the verbosity to 3, so it must be lowered after
    // that point for the test to mean anything.
    ImgSetVerbosity(1);
    ImgMessage("Rotate", 3, "trace %d", 1);
    ImgMessage("LoadTiff", 2, "warning");
    ImgMessage("Invert", 1, "Image type not handled");
    // A message passes when its level is at most the verbosity: with 1 set, levels 3 and 2 are
    // dropped and level 1 arrives.
    EXPECT_THAT(capture.Messages(), testing::ElementsAre("Invert|1|Image type not handled"));
}

}  // namespace
