// The page-image document's memory: opening decodes the first page alone, a page is loaded when it is shown and
// let go when another loads unless it was changed, printing and saving ask for one page at a time, and a page that
// would take the document past the image-window memory setting is refused with a message naming the page and its
// size. The decodes and the bytes held are counted, not timed.
#include <filesystem>

#include <gtest/gtest.h>

#include "image/ImgOps.h"
#include "imageview/ImageDoc.h"
#include "tests/imageview/ImageFixture.h"

namespace {

using imagetest::Bilevel;
using imagetest::Grey;
using imagetest::Ink;
using imagetest::Paint;

constexpr int kImageMemorySetting = 214;
constexpr std::int64_t kHugePageBytes = std::int64_t{4096} * 32767;  // a white 32768 x 32767 page

class ImageDocMemoryTest : public imagetest::ImageFolderTest {
protected:
    // A file of `count` pages, page p (from 0) 24 + 8 p pixels wide with ink at (p, p); page 2 is grey.
    std::string WriteNumberedPages(const std::string& name, int count)
    {
        std::vector<ImgBitmapPtr> images;
        std::vector<const ImgBitmap*> pages;
        for (int p = 0; p < count; ++p) {
            images.push_back(p == 2 ? Grey(24 + 8 * p, 16) : Bilevel(24 + 8 * p, 16));
            Paint(images.back().get(), QRect(p, p, 1, 1));
            pages.push_back(images.back().get());
        }
        return WritePages(name, pages, IMG_SAVE_TIFF_PACKBITS);
    }

    std::string HugePages()
    {
        const std::filesystem::path path = folder / "four-white-32768-pages-17kb.tif";
        std::filesystem::copy_file(testsupport::TestDataFile("hostile/four-white-32768-pages-17kb.tif"), path);
        return path.string();
    }

    void SetLimitMegabytes(int megabytes) { settings.SetSettingInt(kImageMemorySetting, megabytes); }
};

template <typename Work>
std::uint64_t DecodesDuring(Work&& work)
{
    const std::uint64_t before = ImgPageDecodeCount();
    work();
    return ImgPageDecodeCount() - before;
}

// The limit comes from the settings: 1 GB unless the user set another.
TEST_F(ImageDocMemoryTest, TheLimitIsTheSettingAndAGigabyteByDefault)
{
    EXPECT_EQ(CImageDoc::MemoryLimitBytes(), std::int64_t{1} << 30);
    SetLimitMegabytes(300);
    EXPECT_EQ(CImageDoc::MemoryLimitBytes(), std::int64_t{300} << 20);
    SetLimitMegabytes(0);
    EXPECT_EQ(CImageDoc::MemoryLimitBytes(), std::int64_t{1} << 30) << "a value below 1 MB is not a limit";
}

// Opening decodes the first page alone; each page change decodes the new page and lets the old one go, so one page
// is held whatever page is shown; a page asked for that is not shown stays only until the next is.
TEST_F(ImageDocMemoryTest, APageIsLoadedWhenShownAndLetGoWhenAnotherLoads)
{
    const std::string path = WriteNumberedPages("six.tif", 6);
    CImageDoc doc;
    EXPECT_EQ(DecodesDuring([&] { ASSERT_TRUE(doc.OnOpenDocument(path)); }), 1u);
    EXPECT_EQ(doc.GetPageCount(), 6);
    EXPECT_EQ(doc.GetHeldPageCount(), 1);
    EXPECT_FALSE(doc.AreAllPagesBilevel()) << "page 3 is grey, by its header";
    EXPECT_EQ(doc.GetHeldPageCount(), 1) << "no page was loaded to say so";
    for (int p = 1; p < 6; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(DecodesDuring([&] { ASSERT_TRUE(doc.NextPage(1)); }), 1u);
        EXPECT_EQ(doc.GetCurrentPage(), p);
        EXPECT_EQ(doc.GetHeldPageCount(), 1);
        EXPECT_EQ(ImgGetWidth(doc.GetCurrentImage()), 24 + 8 * p);
        EXPECT_TRUE(Ink(doc.GetCurrentImage(), p, p));
    }
    EXPECT_EQ(ImgGetWidth(doc.GetPage(1)), 32);
    EXPECT_EQ(doc.GetHeldPageCount(), 2);
    EXPECT_EQ(ImgGetWidth(doc.GetPage(2)), 40);
    EXPECT_EQ(doc.GetHeldPageCount(), 2) << "page 2 went when page 3 loaded";
    EXPECT_TRUE(Ink(doc.GetCurrentImage(), 5, 5)) << "the shown page stays";
    EXPECT_EQ(DecodesDuring([&] { ASSERT_TRUE(doc.SetCurrentPage(0)); }), 1u);
    EXPECT_EQ(doc.GetHeldPageCount(), 1) << "the page shown alone";
}

// A changed page is kept when the document moves on (the file does not hold it), and saving writes every page,
// the changed one as changed, loading the others one at a time; after the save the file holds them all, and the
// changed page is let go like the others.
TEST_F(ImageDocMemoryTest, AChangedPageIsKeptAndSavedWithTheOthersLoadedOneAtATime)
{
    const std::string path = WriteNumberedPages("five.tif", 5);
    CImageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.InvertCurrentPage());
    ASSERT_TRUE(doc.NextPage(1));
    ASSERT_TRUE(doc.NextPage(1));
    EXPECT_EQ(doc.GetHeldPageCount(), 2) << "the inverted page and the page shown";
    EXPECT_FALSE(Ink(doc.GetPage(0), 0, 0)) << "still inverted";

    const std::string copy = Path("copy.tif");
    doc.SetSaveKind(CImageDoc::kTiffPackBits);
    EXPECT_EQ(DecodesDuring([&] { ASSERT_TRUE(doc.OnSaveDocument(copy)); }), 3u) << "pages 2, 4 and 5";
    EXPECT_LE(doc.GetHeldPageCount(), 3);
    std::uint16_t format = 0;
    ImgShellPtr written(ImgLoadFile(copy, &format));
    ASSERT_TRUE(written);
    ASSERT_EQ(ImgShellGetCount(written.get()), 5);
    EXPECT_FALSE(Ink(ImgShellGetAt(written.get(), 0), 0, 0));
    EXPECT_TRUE(Ink(ImgShellGetAt(written.get(), 0), 1, 1)) << "inverted";
    for (int p = 1; p < 5; ++p)
        EXPECT_TRUE(Ink(ImgShellGetAt(written.get(), p), p, p)) << p;
    EXPECT_EQ(ImgGetKind(ImgShellGetAt(written.get(), 2)), IMG_KIND_GREY);

    // The saved file holds the inverted page: it now goes when another page loads, and comes back as saved.
    ASSERT_TRUE(doc.NextPage(1));
    EXPECT_EQ(doc.GetHeldPageCount(), 1);
    EXPECT_TRUE(Ink(doc.GetPage(0), 1, 1));
}

// The file is gone when a page is to be loaded: the page change is refused with a message naming the page, and
// the document stays on the page it shows.
TEST_F(ImageDocMemoryTest, APageThatCannotBeReadAgainIsSaidAndTheShownPageStays)
{
    const std::string path = WriteNumberedPages("three.tif", 3);
    CImageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    std::filesystem::remove(path);
    EXPECT_FALSE(doc.NextPage(1));
    EXPECT_EQ(doc.GetCurrentPage(), 0);
    ASSERT_NE(doc.GetCurrentImage(), nullptr);
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("Page 2 of three.tif could not be read"), std::string::npos) << Messages().back();
}

// The hostile file of four white 32768 x 32767 pages (128 MiB each loaded, 17 KB in the file): at the default
// limit the first page alone is loaded; below one page's size the file is refused with a message that names the
// page and its size; a limit between one and two pages refuses the next page while a changed page is kept.
TEST_F(ImageDocMemoryTest, HugePagesAreLoadedAloneOrRefusedWithAMessage)
{
    struct TCase {
        int limitMegabytes;  // 0: the default
        bool opens;
    };
    for (const TCase& c : {TCase{0, true}, TCase{100, false}}) {
        SCOPED_TRACE(c.limitMegabytes);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        SetLimitMegabytes(c.limitMegabytes);
        const std::string path = HugePages();
        const std::size_t messages = Messages().size();
        CImageDoc doc;
        const std::uint64_t decodes = DecodesDuring([&] { EXPECT_EQ(doc.OnOpenDocument(path), c.opens); });
        EXPECT_EQ(decodes, c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(doc.GetPageCount(), 4);
            EXPECT_EQ(doc.GetHeldPageCount(), 1);
            EXPECT_LE(doc.GetHeldBytes(), kHugePageBytes + 4096);
            EXPECT_EQ(Messages().size(), messages);
            EXPECT_EQ(DecodesDuring([&] { ASSERT_TRUE(doc.NextPage(1)); }), 1u);
            EXPECT_EQ(doc.GetHeldPageCount(), 1);
        } else {
            EXPECT_EQ(doc.GetPageCount(), 0);
            EXPECT_EQ(doc.GetHeldPageCount(), 0);
            ASSERT_EQ(Messages().size(), messages + 1);
            const std::string said = Messages().back();
            EXPECT_NE(said.find("Page 1 of four-white-32768-pages-17kb.tif is 32768 x 32767 pixels"), std::string::npos)
                << said;
            EXPECT_NE(said.find("the 100 MB it may use"), std::string::npos) << said;
        }
    }
}

TEST_F(ImageDocMemoryTest, AChangedHugePageIsKeptSoTheNextIsRefused)
{
    SetLimitMegabytes(200);
    const std::string path = HugePages();
    CImageDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    Paint(doc.GetCurrentImage(), QRect(5, 5, 1, 1));  // as the line tool draws: in place, without a snapshot
    doc.SetModifiedFlag();
    EXPECT_EQ(DecodesDuring([&] { EXPECT_FALSE(doc.NextPage(1)); }), 0u);
    EXPECT_EQ(doc.GetCurrentPage(), 0);
    EXPECT_TRUE(Ink(doc.GetCurrentImage(), 5, 5)) << "the change is kept";
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(Messages().back().find("Page 2 of four-white-32768-pages-17kb.tif is 32768 x 32767 pixels"),
              std::string::npos)
        << Messages().back();
    EXPECT_NE(Messages().back().find("to 256 MB, more than the 200 MB"), std::string::npos) << Messages().back();
}

}  // namespace
