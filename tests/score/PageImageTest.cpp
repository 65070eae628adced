/*
 * Checks how references to page regions are serialised, and how page images are loaded, listed,
 * saved and drawn. The reference tests write to an in-memory CEnfWriter and read the same bytes
 * back, so each expected cursor follows from the order of the writes. Most image tests create a
 * small BMP in a fresh output folder, load it through CPageImage or CPageImageList and check the
 * load state or single pixels. Load must come before any check of the bitmap or resolution, while
 * a page that failed to load can still be rendered, as a notice.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TestFolders.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "score/ChunkRef.h"
#include "score/PageImage.h"
#include "core/EnfStream.h"

using testsupport::FreshOutputFolder;

namespace {

std::vector<std::uint8_t> Bytes(const CEnfWriter& writer)
{
    return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
}

// A page of `width` × `height` pixels at `dpi`: bilevel with a black left half, or grey with a dark left half
// and a light right half.
std::string WritePage(const std::filesystem::path& path, int width, int height, int dpi, bool grey)
{
    ImgBitmap* image = ImgNewEmpty();
    // The library takes height before width, the reverse of WritePage's own parameters.
    EXPECT_EQ(ImgAlloc(image, height, width, grey ? IMG_KIND_GREY : IMG_KIND_BILEVEL), IMG_OK);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ImgGetRow(image, y);
        for (int x = 0; x < width; ++x) {
            // Every pixel is written: the image library leaves new pixel rows uninitialised.
            const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
            // A grey row has one byte per pixel. A bilevel row packs eight, the leftmost in the
            // highest bit: x = 10 is byte 1, bit 0x20, and a set bit is black.
            if (grey)
                row[x] = x < width / 2 ? 30 : 220;
            else if (x < width / 2)
                row[x / 8] |= bit;
            else
                row[x / 8] &= static_cast<std::uint8_t>(~bit);
        }
    }
    ImgSetXDpi(image, dpi);
    ImgSetYDpi(image, dpi);
    const ImgBitmap* pages[] = {image};
    EXPECT_EQ(ImgSaveImages(path.string(), pages, 1, IMG_FORMAT_BMP), 0);
    ImgDelete(image);
    return path.string();
}

bool IsBlack(const QImage& image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

}  // namespace

TEST(ChunkRef, IsWrittenPageFirstThenLeftRightTopBottom)
{
    CChunkRef none;
    none.left = 7;
    CEnfWriter empty;
    none.Write(empty);
    // An absent reference is only its page, -1 in two bytes; the left side of 7 set above is not
    // written.
    EXPECT_EQ(Bytes(empty), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    CEnfReader emptyReader(empty, nullptr);
    CChunkRef back;
    back.CopyWithTag(3, 1, 2, 3, 4);
    back.Read(emptyReader);
    EXPECT_TRUE(back.IsEmpty());
    EXPECT_EQ(back.left, 1) << "the rectangle stays";

    CChunkRef ref;
    ref.CopyWithTag(2, 10, 20, 30, 40);
    CEnfWriter writer;
    ref.Write(writer);
    // CopyWithTag takes left, top, right, bottom, but right is written before top, hence 10, 30,
    // 20, 40. Numbers are big-endian: two bytes of page and four per side, 18 in all.
    EXPECT_EQ(Bytes(writer), (std::vector<std::uint8_t>{0, 2, 0, 0, 0, 10, 0, 0, 0, 30, 0, 0, 0, 20, 0, 0, 0, 40}));
    CEnfReader reader(writer, nullptr);
    CChunkRef read;
    read.Read(reader);
    EXPECT_EQ(read, ref);
}

// A reference kept apart reads as the plain one: page -1 leaves an absent reference absent and the cursor past
// the page alone, a page with its rectangle is kept, and a record cut inside the rectangle fails with zeros.
TEST(RareChunkRef, ReadsAsThePlainReference)
{
    CChunkRef ref;
    ref.CopyWithTag(2, 10, 20, 30, 40);
    CEnfWriter writer;
    CChunkRef().Write(writer);
    // This marker at offset 2 shows up a read that runs on into a rectangle the absent reference
    // does not have.
    writer.WriteU8(0x55);
    ref.Write(writer);
    CEnfReader reader(writer, nullptr);

    CRareChunkRef rare;
    rare.Read(reader);
    EXPECT_TRUE(rare.Get().IsEmpty());
    EXPECT_EQ(reader.GetCursor(), 2u) << "past the page alone";
    EXPECT_EQ(reader.ReadU8(), 0x55u);
    rare.Read(reader);
    EXPECT_EQ(rare.Get(), ref);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.HasFailed());

    CEnfReader cut(writer, nullptr);
    cut.SetCursor(3);
    // The limit is 17: page at 3, left at 5, right at 9, top at 13. Bottom would start at 17, so
    // it is the one side cut off.
    cut.SetLimit(3 + 2 + 4 * 3);  // the page and three of the four sides
    CRareChunkRef truncated;
    truncated.Read(cut);
    EXPECT_TRUE(cut.HasFailed());
    EXPECT_EQ(cut.GetCursor(), cut.GetLimit());
    EXPECT_EQ(truncated.Get().page, 2);
    EXPECT_EQ(truncated.Get().bottom, 0) << "the side past the limit reads as zero";

    CEnfReader shortPage(writer, nullptr);
    shortPage.SetLimit(1);
    CRareChunkRef none;
    none.Read(shortPage);
    EXPECT_TRUE(shortPage.HasFailed()) << "a page cut in half fails the read";
    EXPECT_EQ(shortPage.GetCursor(), 1u);
}

TEST(PageImageList, NullEntriesTravelAsEmptyNames)
{
    const auto folder = FreshOutputFolder("page-image-list");
    const std::string page = WritePage(folder / "page.bmp", 64, 32, 300, false);
    CPageImageList list;
    EXPECT_TRUE(list.SetAt(0, page, 0, {}));
    // Setting index 2 in a list of one entry grows the list and leaves a null at 1; setting 4 does
    // the same at 3.
    EXPECT_TRUE(list.SetAt(2, page, 0, {}));
    EXPECT_TRUE(list.SetAt(4, "", 0, {}));
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetAt(1), nullptr);
    EXPECT_TRUE(list.AllLoaded());
    std::vector<int> marks{5, 5, 5, 5, 5, 5, 5};
    list.GetEntryMarks(marks);
    // The seven marks are cut to the count of five. Entries with a file name are set to 0; the
    // nulls and the empty name at 4 leave the caller's value alone.
    EXPECT_EQ(marks, (std::vector<int>{0, 5, 0, 5, 5}));

    CEnfWriter writer;
    list.Write(writer);
    CEnfReader reader(writer, nullptr);
    CPageImageList back;
    back.Read(reader);
    EXPECT_EQ(back.GetCount(), 3) << "null entries at the end are not recreated";
    EXPECT_EQ(back.GetAt(1), nullptr);
    ASSERT_NE(back.GetAt(2), nullptr);
    EXPECT_TRUE(back.GetAt(2)->IsLoaded());
    EXPECT_EQ(back.GetAt(2)->GetPageCount(), 1);

    CPageImageList more;
    more.AppendFrom(back);
    // The null at index 1 is carried over too, so later entries keep their distance from the
    // first.
    EXPECT_EQ(more.GetCount(), 3);
    EXPECT_EQ(back.GetAt(0), nullptr) << "the other list's entries become null";
    EXPECT_EQ(back.GetCount(), 3);
}

TEST(PageImage, AMovedImageIsFoundInTheFolderOfTheScoreFile)
{
    const auto folder = FreshOutputFolder("page-image-fallback");
    WritePage(folder / "scan.bmp", 64, 32, 300, false);
    for (const std::string stored : {"C:\\Scans\\old\\scan.bmp", "/no/such/folder/scan.bmp"}) {
        CPageImage image(stored, 0);
        // With no folder given there is no fallback, so this load fails; the next one, on the same
        // object, shows that a failure does not prevent another try.
        EXPECT_FALSE(image.Load({})) << stored;
        EXPECT_TRUE(image.Load(folder.string())) << stored;
        EXPECT_EQ(image.GetFileName(), (folder / "scan.bmp").string()) << "the entry keeps where it was found";
    }

    // Through the part's file form: the reader's path gives the folder.
    CPageImageList list;
    list.SetAt(0, "D:\\elsewhere\\scan.bmp", 0, {});
    EXPECT_FALSE(list.AllLoaded());
    // The score file lies beside scan.bmp, since its folder is the one searched when the stored
    // path fails.
    const auto file = folder / "score.enf";
    {
        CEnfWriter onDisk(file.string());
        list.Write(onDisk);
        ASSERT_TRUE(onDisk.WriteFile());
    }
    CEnfReader reader(file.string(), nullptr);
    ASSERT_TRUE(reader.ReadFile());
    CPageImageList back;
    back.Read(reader);
    ASSERT_NE(back.GetAt(0), nullptr);
    EXPECT_TRUE(back.AllLoaded());
}

TEST(PageImage, OnlyRegularFilesAreOpened)
{
    const auto folder = FreshOutputFolder("page-image-fifo");
    const auto fifo = folder / "pipe.bmp";
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    CPageImage fromFifo(fifo.string(), 0);
    EXPECT_FALSE(fromFifo.Load({})) << "a FIFO is never opened, so no load can hang on it";
    CPageImage fromDevice("/dev/zero", 0);
    EXPECT_FALSE(fromDevice.Load({}));
    CPageImage fromFolder(folder.string(), 0);
    EXPECT_FALSE(fromFolder.Load({}));
    // The last part of this path names the FIFO inside the folder, so the check on the file type
    // must cover the fallback candidate as well.
    CPageImage viaFallback("C:\\pipe.bmp", 0);
    EXPECT_FALSE(viaFallback.Load(folder.string())) << "nor through the fallback folder";
    EXPECT_EQ(fromFifo.GetPageCount(), -1);
}

TEST(PageImage, APageIndexBeyondTheFileFailsCleanly)
{
    const auto folder = FreshOutputFolder("page-image-index");
    const std::string page = WritePage(folder / "one.bmp", 16, 16, 300, false);
    CPageImage image(page, 3);
    EXPECT_FALSE(image.Load({}));
    // The file itself was read, so its page count is known although index 3 is out of range; a
    // file that was never opened reports -1.
    EXPECT_EQ(image.GetPageCount(), 1);
    EXPECT_FALSE(image.IsLoaded());
    CPageImageList list;
    EXPECT_FALSE(list.SetAt(0, page, 65535, {}));
    EXPECT_NE(list.GetAt(0), nullptr) << "the entry stays, not loaded";
    EXPECT_FALSE(list.AllLoaded());
    // An index past the end of the list gives a null image, not the notice drawn for a missing
    // file.
    EXPECT_TRUE(list.Render(7, 100, 1000, 1000).isNull());
}

TEST(PageImage, AGreyPageIsShownInBlackAndWhite)
{
    const auto folder = FreshOutputFolder("page-image-grey");
    CPageImage image(WritePage(folder / "grey.bmp", 40, 20, 300, true), 0);
    ASSERT_TRUE(image.Load({}));
    // BMP stores whole pixels per metre, so 300 dpi becomes 11811 and reads back as about 299.999.
    EXPECT_NEAR(image.GetResolution(), 300.0, 0.5);
    const QImage& bitmap = image.GetBitmap();
    ASSERT_EQ(bitmap.width(), 40);
    EXPECT_EQ(bitmap.depth(), 1);
    EXPECT_TRUE(IsBlack(bitmap, 5, 10));
    EXPECT_FALSE(IsBlack(bitmap, 35, 10));
}

TEST(PageImage, RenderingUsesThePhysicalSizeOrFitsLowResolutions)
{
    const auto folder = FreshOutputFolder("page-image-render");
    CPageImage sharp(WritePage(folder / "sharp.bmp", 300, 150, 300, false), 0);
    ASSERT_TRUE(sharp.Load({}));
    const QImage atSize = sharp.Render(100, 9144 * 8, 9144 * 11);
    // Page units are 9144 to the inch and zoom 100 gives one pixel per unit; 300 pixels at 300 dpi
    // are one inch.
    EXPECT_EQ(atSize.width(), 9144) << "one inch wide in page units";
    EXPECT_EQ(atSize.height(), 4572);
    EXPECT_EQ(sharp.Render(50, 9144 * 8, 9144 * 11).width(), 4572);
    // Screen zooms are fractions (100 % on a 96-dpi screen is about 1.05): an inch at 0.5 is 45 pixels, not one.
    EXPECT_EQ(sharp.Render(0.5, 9144 * 8, 9144 * 11).width(), 45);
    // 9144 × 1.5 / 100 is 137.16, cut to 137; a zoom truncated to 1 would give 91.
    EXPECT_EQ(sharp.Render(1.5, 9144 * 8, 9144 * 11).width(), 137);
    EXPECT_TRUE(IsBlack(atSize, 100, 100));
    EXPECT_FALSE(IsBlack(atSize, 9000, 100));

    CPageImage coarse(WritePage(folder / "coarse.bmp", 72, 36, 72, false), 0);
    ASSERT_TRUE(coarse.Load({}));
    const QImage fitted = coarse.Render(10, 7200, 7200);
    // At its physical size this inch would be 914 pixels wide, but the page is 7200 × 10 / 100 =
    // 720. The height follows in proportion, 36 / 72 of the width.
    EXPECT_EQ(fitted.width(), 720) << "fitted into the page width";
    EXPECT_EQ(fitted.height(), 360);
}

TEST(PageImage, AMissingImageRendersANotice)
{
    CPageImage missing("/no/such/scan.tif", 1);
    EXPECT_FALSE(missing.Load({}));
    const QImage notice = missing.Render(10, 9144, 4572);
    ASSERT_EQ(notice.width(), 914);
    ASSERT_EQ(notice.height(), 457);
    EXPECT_TRUE(IsBlack(notice, 0, 200)) << "the frame";
    EXPECT_TRUE(IsBlack(notice, 913, 200));
    EXPECT_FALSE(IsBlack(notice, 500, 440));
    int black = 0;
    for (int y = 2; y < 100; ++y)
        for (int x = 2; x < 400; ++x)
            black += IsBlack(notice, x, y) ? 1 : 0;
    // Counting dark pixels avoids depending on the font's exact shapes; the loops start at 2 to
    // keep the frame out of the count.
    EXPECT_GT(black, 50) << "the text is drawn inside the frame";

    // A page seen closely: 36,000 pixels a side at one bit each, the text kept at its own size.
    const QImage close = missing.Render(400, 9144, 9144);
    ASSERT_EQ(close.width(), 36576);
    // At one bit a pixel this square takes about 167 MB; at 32 bits it would take over 5 GB.
    EXPECT_EQ(close.format(), QImage::Format_Mono);
    EXPECT_TRUE(IsBlack(close, 36575, 20000)) << "the frame";
    EXPECT_FALSE(IsBlack(close, 20000, 20000));
    EXPECT_EQ(missing.Render(0.5, 9144, 4572).width(), 45) << "a fraction of a zoom counts";
}
