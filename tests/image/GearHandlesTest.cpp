// Image handles: loading, creating, thresholding, polarity, resolution and rotation.
#include <cmath>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "StaffPageDrawing.h"
#include "image/GearHandles.h"
#include "image/ImgDib.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using imagetest::OwnedHandle;

namespace {

// A file of pages in the library's polarity: page n (from 0) is 64 + n pixels wide, 40 rows high, with an ink
// square in its top-left quarter.
fs::path WritePages(const fs::path& folder, int count)
{
    // The first vector owns the bitmaps and the second only borrows them for the save call, so the
    // owners have to outlive it. Growth of the first vector moves the smart pointers, not the
    // bitmaps, and the borrowed pointers stay good.
    std::vector<ImgBitmapPtr> pages;
    std::vector<const ImgBitmap*> pointers;
    for (int n = 0; n < count; ++n) {
        pages.push_back(imagetest::MakeBilevel(64 + n, 40, [](int x, int y) { return x < 10 && y < 10; }));
        pointers.push_back(pages.back().get());
    }
    const fs::path path = folder / "pages.tif";
    // A fatal ASSERT needs a function that returns void, so a failed save is only recorded here
    // and the path is returned all the same.
    EXPECT_EQ(ImgSaveImages(path.string(), pointers.data(), count, IMG_SAVE_TIFF_G4), IMG_OK);
    return path;
}

fs::path WriteText(const fs::path& folder)
{
    const fs::path path = folder / "notes.txt";
    // The unnamed stream is closed at the end of this statement, which puts the text on disk
    // before a test opens the path.
    std::ofstream(path) << "not a page image\n";
    return path;
}

}  // namespace

TEST(GearHandles, LoadPageCodes)
{
    const fs::path folder = testsupport::FreshOutputFolder("GearHandles.LoadPageCodes");
    const fs::path twoPages = WritePages(folder, 2);
    struct Case {
        std::string path;
        int page;
        int code;
    };
    // Pages are counted from 1, so in a file of two both 3 and 0 are out of range. The text file
    // can be opened but yields no page, while the missing file fails earlier, with the general
    // code.
    for (const Case& c : {Case{twoPages.string(), 3, GEAR_ERR_NO_SUCH_PAGE}, Case{twoPages.string(), 0, -2006},
                          Case{WriteText(folder).string(), 1, GEAR_ERR_NO_PAGE_READ},
                          Case{(folder / "missing.tif").string(), 1, GEAR_ERR_FAILED}}) {
        // A handle is the address of a cell that holds the bitmap pointer. Starting from a real
        // address shows that a failed load clears the caller's handle.
        ImgBitmap* cell = nullptr;
        GearHandle handle = &cell;  // must be overwritten with null
        int height = -1;
        EXPECT_EQ(GearLoadPage(c.path, c.page, &handle, &height), c.code) << c.path << " " << c.page;
        EXPECT_EQ(handle, nullptr);
    }

    OwnedHandle page2;
    int height = 0;
    ASSERT_EQ(GearLoadPage(twoPages.string(), 2, page2.Out(), &height), 0);
    EXPECT_EQ(height, 40);
    // Page 2 is index 1 in WritePages, hence 64 + 1 pixels wide.
    EXPECT_EQ(ImgGetWidth(page2.image()), 65);
    // Working polarity: the square is clear, the paper set.
    EXPECT_TRUE(imagetest::IsInk(page2.image(), 5, 5));
    EXPECT_FALSE(imagetest::IsInk(page2.image(), 30, 30));

    OwnedHandle empty;
    // A return of 0 does not prove that there is an image: this handle is not null and still not
    // valid, so callers need GearIsValid as well.
    EXPECT_EQ(GearLoadPage("", 1, empty.Out(), &height), 0);
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_FALSE(GearIsValid(empty.get()));
}

TEST(GearHandles, FilePageCount)
{
    const fs::path folder = testsupport::FreshOutputFolder("GearHandles.FilePageCount");
    int count = -1;
    EXPECT_EQ(GearGetFilePageCount(WritePages(folder, 3).string(), &count), 0);
    EXPECT_EQ(count, 3);
    // The count still holds 3 from the call before; a failure has to replace it with 0 rather than
    // leave the old answer standing.
    EXPECT_EQ(GearGetFilePageCount(WriteText(folder).string(), &count), GEAR_ERR_FAILED);
    EXPECT_EQ(count, 0);
    // A BMP with run-length compression.
    std::vector<std::uint8_t> bmp(14 + 40 + 8 + 16, 0);
    // The 78 bytes are a file header of 14, an info header of 40, two colour entries of 4 and 16
    // bytes of pixels. The pixels therefore start at offset 62, which is stored at byte 10.
    bmp[0] = 'B';
    bmp[1] = 'M';
    DibPut32(bmp.data(), 2, static_cast<std::uint32_t>(bmp.size()));
    DibPut32(bmp.data(), 10, 14 + 40 + 8);
    std::uint8_t* info = bmp.data() + 14;
    DibPut32(info, kDibSize, 40);
    DibPut32(info, kDibWidth, 8);
    DibPut32(info, kDibHeight, 2);
    DibPut16(info, kDibPlanes, 1);
    DibPut16(info, kDibBitCount, 1);
    DibPut32(info, kDibCompression, 1);
    const fs::path rle = folder / "rle.bmp";
    std::ofstream(rle, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), static_cast<long>(bmp.size()));
    EXPECT_EQ(GearGetFilePageCount(rle.string(), &count), GEAR_ERR_COMPRESSED_BMP);
    EXPECT_EQ(count, 0);
}

TEST(GearHandles, CreatedPagesAreInWorkingPolarity)
{
    OwnedHandle blank;
    ASSERT_EQ(GearCreate(30, 50, {}, blank.Out()), 0);
    // CountInk counts set bits, and in working polarity these are the paper. A blank page thus
    // gives the full 1500, while IsInk is true where a bit is clear.
    EXPECT_EQ(imagetest::CountInk(blank.image()), 30L * 50) << "every bit set: all paper";
    // The colour table follows the info header in entries of four bytes, so table[4] is the first
    // byte of entry 1. It calls set bits black although they stand for paper here; the colours
    // alone do not tell ink from paper.
    const std::uint8_t* table = ImgGetInfoHeader(blank.image()) + kImgInfoHeaderSize;
    EXPECT_EQ(table[0], 255) << "entry 0 white";
    EXPECT_EQ(table[4], 0) << "entry 1 black";

    // A packed DIB with mostly set bits is already in working polarity: copied as it is.
    ImgBitmapPtr mostlySet = imagetest::MakeBilevel(20, 10, [](int x, int) { return x >= 3; });
    const std::vector<std::uint8_t> packed = ImgToPackedDib(mostlySet.get());
    OwnedHandle fromDib;
    // With a packed block the size arguments are 0 and the size comes from the block: 17 of the 20
    // columns are set in each of 10 rows.
    ASSERT_EQ(GearCreate(0, 0, packed, fromDib.Out()), 0);
    EXPECT_EQ(imagetest::CountInk(fromDib.image()), 17L * 10);
    EXPECT_TRUE(imagetest::IsInk(fromDib.image(), 1, 4));

    // A page with little ink in file polarity turns round.
    ImgBitmapPtr fewSet = imagetest::MakeBilevel(20, 10, [](int x, int) { return x < 3; });
    OwnedHandle turned;
    // Only 30 of the 200 bits are set, so the pixels are inverted and 170 are set afterwards.
    ASSERT_EQ(GearCreate(0, 0, ImgToPackedDib(fewSet.get()), turned.Out()), 0);
    EXPECT_EQ(imagetest::CountInk(turned.image()), 17L * 10);

    OwnedHandle damaged;
    // 44 bytes hold the 40-byte header and one colour entry; the second entry and all the pixels
    // are cut off.
    const std::vector<std::uint8_t> shortBlock(packed.begin(), packed.begin() + 44);
    EXPECT_EQ(GearCreate(0, 0, shortBlock, damaged.Out()), GEAR_ERR_FAILED);
    EXPECT_EQ(damaged.get(), nullptr);
}

TEST(GearHandles, ThresholdLeavesBilevelPagesAlone)
{
    ImgBitmapPtr page = imagetest::MakeBilevel(24, 6, [](int x, int y) { return (x + y) % 3 == 0; });
    OwnedHandle handle;
    ASSERT_EQ(GearCreate(0, 0, ImgToPackedDib(page.get()), handle.Out()), 0);
    // An unusual colour table, to see that nothing rewrites it.
    ImgGetInfoHeader(handle.image())[kImgInfoHeaderSize + 1] = 77;
    // Taken after the colour table was changed, so the comparison also shows that the odd value 77
    // survives.
    const std::vector<std::uint8_t> before = imagetest::BlockOf(handle.image());
    EXPECT_EQ(GearThresholdToBW(handle.get(), 128), 0);
    EXPECT_EQ(imagetest::BlockOf(handle.image()), before);

    // A grey page becomes bilevel in working polarity: the dark square is the ink.
    ImgBitmapPtr grey = imagetest::MakeGrey(40, 20, [](int x, int y) { return x < 8 && y < 8 ? 10 : 240; });
    // The grey page is put into a handle by hand, without GearCreate. release() gives up the smart
    // pointer's claim, otherwise the bitmap would have two owners and be freed twice.
    GearHandle greyHandle = new ImgBitmap*(grey.release());
    OwnedHandle owned(greyHandle);
    // The threshold 128 lies between the square's 10 and the paper's 240.
    EXPECT_EQ(GearThresholdToBW(greyHandle, 128), 0);
    ASSERT_EQ(ImgGetKind(owned.image()), IMG_KIND_BILEVEL);
    EXPECT_TRUE(imagetest::IsInk(owned.image(), 2, 2));
    EXPECT_FALSE(imagetest::IsInk(owned.image(), 20, 10));

    EXPECT_EQ(GearThresholdToBW(nullptr, 128), GEAR_ERR_FAILED);
}

TEST(GearHandles, NormalizingFromAnotherHandleTakesItsColours)
{
    OwnedHandle a, b;
    ASSERT_EQ(GearCreate(8, 8, {}, a.Out()), 0);
    ASSERT_EQ(GearCreate(8, 8, {}, b.Out()), 0);
    std::uint8_t* tableB = ImgGetInfoHeader(b.image()) + kImgInfoHeaderSize;
    // Entry 0 black and entry 1 white, the reverse of the table GearCreate writes, so a copied
    // table can be told from an untouched one.
    const std::uint8_t swapped[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(tableB, swapped, 8);
    const long inkBefore = imagetest::CountInk(a.image());
    EXPECT_EQ(GearNormalizePolarity(a.get(), b.get()), 0);
    EXPECT_EQ(std::memcmp(ImgGetInfoHeader(a.image()) + kImgInfoHeaderSize, swapped, 8), 0);
    EXPECT_EQ(imagetest::CountInk(a.image()), inkBefore) << "the pixels stay";
}

TEST(GearHandles, Resolution)
{
    OwnedHandle handle;
    ASSERT_EQ(GearCreate(10, 10, {}, handle.Out()), 0);
    // 11811 pixels per metre x 0.0254 is 299.9994 and 7874 gives 199.9996. The result has to be
    // rounded; cutting off the fraction would give 299 and 199.
    ImgSetXPelsPerMeter(handle.image(), 11811);
    ImgSetYPelsPerMeter(handle.image(), 7874);
    const GearDpi dpi = GearGetResolutionDpi(handle.get());
    EXPECT_EQ(dpi.x, 300);
    EXPECT_EQ(dpi.y, 200);
    EXPECT_EQ(ImgGetXPelsPerMeter(handle.image()), 11811) << "the header is never rewritten";
    EXPECT_EQ(ImgGetYPelsPerMeter(handle.image()), 7874);

    // Hundredths of a dot per inch.
    ImgSetXPelsPerMeter(handle.image(), DpiToPixelsPerMetre(30000));
    EXPECT_EQ(GearGetResolutionDpi(handle.get()).x, 300);

    std::int32_t x = 0, xDivisor = 0, y = 0, yDivisor = 0;
    int unit = 0;
    // Each axis is a value over a divisor: 600 / 2 is 300 dpi, stored as 11811 per metre. Reading
    // back gives pixels per metre over 1, whatever unit was set.
    ASSERT_EQ(GearSetResolution(handle.get(), 600, 2, 400, 1, GEAR_UNIT_DPI), 0);
    ASSERT_EQ(GearGetResolution(handle.get(), &x, &xDivisor, &y, &yDivisor, &unit), 0);
    EXPECT_EQ(x, 11811);
    EXPECT_EQ(y, DpiToPixelsPerMetre(400));
    EXPECT_EQ(xDivisor, 1);
    EXPECT_EQ(yDivisor, 1);
    EXPECT_EQ(unit, GEAR_UNIT_PER_METRE);
    EXPECT_EQ(DpiToPixelsPerMetre(300), ImgDpiToPelsPerMeter(300)) << "one conversion, the library's";

    ASSERT_EQ(GearSetResolution(handle.get(), 5000, 1, 4000, 1, GEAR_UNIT_PER_METRE), 0);
    EXPECT_EQ(ImgGetXPelsPerMeter(handle.image()), 5000);
    EXPECT_EQ(ImgGetYPelsPerMeter(handle.image()), 4000);
    // An unknown unit still returns 0, so the code does not tell a caller that nothing was stored.
    EXPECT_EQ(GearSetResolution(handle.get(), 1, 1, 1, 1, 7), 0);
    EXPECT_EQ(ImgGetXPelsPerMeter(handle.image()), 5000) << "another unit changes nothing";
    EXPECT_EQ(GearSetResolution(handle.get(), 300, 0, 300, 1, GEAR_UNIT_DPI), GEAR_ERR_FAILED);
    EXPECT_EQ(ImgGetXPelsPerMeter(handle.image()), 5000);

    // A null handle gives 0 dpi and no error code, so callers have to check before they divide by
    // it.
    const GearDpi none = GearGetResolutionDpi(nullptr);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(GearHandles, ExactRotationTurnsClockwiseAndSwapsTheResolution)
{
    OwnedHandle handle;
    ASSERT_EQ(GearCreate(40, 60, {}, handle.Out()), 0);
    ImgBitmap* image = handle.image();
    // The highest bit of a byte is its leftmost pixel. 0x0F clears the first four, which makes
    // them ink on a page whose other bits are all set.
    ImgGetRow(image, 0)[0] = 0x0F;  // ink at the top-left corner, x 0..3
    ImgSetXDpi(image, 300);
    ImgSetYDpi(image, 200);
    ASSERT_EQ(GearRotate(handle.get(), 90, true), 0);
    image = handle.image();
    // A quarter turn swaps the sides, so the page was 60 wide and 40 high before: GearCreate takes
    // the height first.
    ASSERT_EQ(ImgGetWidth(image), 40);
    ASSERT_EQ(ImgGetHeight(image), 60);
    // A quarter turn clockwise takes the top-left corner to the top-right one.
    for (int y = 0; y < 4; ++y)
        EXPECT_TRUE(imagetest::IsInk(image, 39, y)) << y;
    EXPECT_FALSE(imagetest::IsInk(image, 0, 0));
    // Four clear bits among 2400, as before the turn: no pixel is lost or added.
    EXPECT_EQ(imagetest::CountInk(image), 40L * 60 - 4);
    EXPECT_EQ(ImgGetXDpi(image), 200);
    EXPECT_EQ(ImgGetYDpi(image), 300);

    // 90 and 270 degrees make a full turn, so the corner and the resolutions return to where they
    // started.
    ASSERT_EQ(GearRotate(handle.get(), 270, true), 0);
    EXPECT_TRUE(imagetest::IsInk(handle.image(), 0, 0));
    EXPECT_EQ(ImgGetXDpi(handle.image()), 300);
    EXPECT_EQ(GearRotate(nullptr, 90, true), GEAR_ERR_FAILED);
}

namespace {

// A page of one horizontal line across the middle.
GearHandle OneLinePage(int width, int height)
{
    // The caller owns the returned handle; both tests below wrap it in an OwnedHandle at once.
    imagetest::StaffPage page;
    page.width = width;
    page.height = height;
    page.staves = 1;
    page.linesPerStaff = 1;
    page.firstLine = height / 2;
    return imagetest::DrawStaffPage(page);
}

}  // namespace

// The deskew of a recognised page turns it by a fraction of a degree: the exact turn keeps the fraction (cut to whole
// degrees, 0.6 became no turn at all and the page was recognised as turned as it came).
TEST(GearHandles, ExactRotationTurnsByAFractionOfADegree)
{
    OwnedHandle handle(OneLinePage(1000, 200));
    ASSERT_EQ(GearRotate(handle.get(), 0.6, true), 0);
    const ImgBitmap* image = handle.image();
    // Gives the first ink row from the top in a column, or -1 for a column without ink. The -1 has
    // to be ruled out before the two rows are subtracted.
    const auto lineRow = [&](int x) {
        for (int y = 0; y < ImgGetHeight(image); ++y)
            if (imagetest::IsInk(image, x, y))
                return y;
        return -1;
    };
    const int width = ImgGetWidth(image);
    EXPECT_GT(width, 1000) << "the page grows to hold the turn";
    // Both columns are measured from the middle of the page, so its growth does not matter. No
    // turn would give a difference of 0 and a whole degree about 10.5 rows, both outside the
    // tolerance.
    const int left = lineRow(width / 2 - 300), right = lineRow(width / 2 + 300);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    // Clockwise: the line falls to the right by 600 x tan(0.6 degrees), 6.3 rows.
    EXPECT_NEAR(right - left, 6.3, 1.5);
}

TEST(GearHandles, ShearRotationKeepsTheSizeAndFillsWithPaper)
{
    OwnedHandle handle(OneLinePage(400, 300));
    ASSERT_EQ(GearRotate(handle.get(), 5, false), 0);
    const ImgBitmap* image = handle.image();
    // Unlike the exact turn, this one keeps the page size, and what leaves the page is lost.
    EXPECT_EQ(ImgGetWidth(image), 400);
    EXPECT_EQ(ImgGetHeight(image), 300);
    EXPECT_FALSE(imagetest::IsInk(image, 0, 0)) << "uncovered corners are paper";
    EXPECT_FALSE(imagetest::IsInk(image, 399, 299));
    // Turned clockwise on screen: the line climbs to the left and falls to the right.
    int leftRow = -1, rightRow = -1;
    // One pass serves both columns; the test for a negative value keeps the first ink row found in
    // each. Over the 200 columns between them the line should fall by about 17.5 rows.
    for (int y = 0; y < 300; ++y) {
        if (leftRow < 0 && imagetest::IsInk(image, 100, y))
            leftRow = y;
        if (rightRow < 0 && imagetest::IsInk(image, 300, y))
            rightRow = y;
    }
    EXPECT_NEAR(rightRow - leftRow, 200 * std::tan(5 * 3.14159265 / 180), 2.0);
}

TEST(GearHandles, EmptyHandles)
{
    GearHandle none = nullptr;
    EXPECT_FALSE(GearIsValid(none));
    EXPECT_EQ(GearFree(none), GEAR_ERR_FAILED);
    EXPECT_EQ(GearInvert(none), GEAR_ERR_FAILED);
    std::uint8_t* pointer = nullptr;
    EXPECT_EQ(GearGetBits(none, &pointer), GEAR_ERR_FAILED);
    EXPECT_EQ(GearGetInfoHeader(none, &pointer), GEAR_ERR_FAILED);
    EXPECT_EQ(GearNormalizePolarity(none), GEAR_ERR_FAILED);

    GearHandle made = nullptr;
    ASSERT_EQ(GearCreate(4, 16, {}, &made), 0);
    EXPECT_EQ(GearInvert(made), 0);
    // The new page has all 64 bits set, so inverting it leaves none.
    EXPECT_EQ(imagetest::CountInk(*made), 0);
    EXPECT_EQ(GearFree(made), 0);
    // GearFree also clears the caller's variable, so a second call would meet the null case above
    // and not a freed cell.
    EXPECT_EQ(made, nullptr);
}

TEST(GearHandles, Helpers)
{
    EXPECT_EQ(ToBool(0), 0);
    EXPECT_EQ(ToBool(-5), 1);
    GearRect rect{1, 2, 10, 20};
    OffsetQuad(&rect, 5, -2);
    // The first and third values move by 5 and the second and fourth by -2, so the size stays 9 by
    // 18.
    EXPECT_EQ(rect, (GearRect{6, 0, 15, 18}));
}
