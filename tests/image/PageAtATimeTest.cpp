// Pages read one at a time: a page of a file loads without decoding the others, counting pages and reading their
// sizes decodes none, and a file of many (or huge) pages costs each page once. The decodes are counted by the
// image library, so these tests check the work done, not the time it takes.
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "StaffPageDrawing.h"
#include "image/Gear.h"
#include "image/GearHandles.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using imagetest::OwnedHandle;

namespace {

// Pages decoded while `work` runs.
template <typename Work>
std::uint64_t DecodesDuring(Work&& work)
{
    const std::uint64_t before = ImgPageDecodeCount();
    work();
    return ImgPageDecodeCount() - before;
}

// A TIFF file of `count` pages, page p (from 0) 40 + 8 p pixels wide and 30 + p high, at 150 + 10 p dpi, with a
// column of ink at x = p; every third page is grey.
fs::path WriteNumberedTiff(const fs::path& folder, int count)
{
    std::vector<ImgBitmapPtr> images;
    std::vector<const ImgBitmap*> pages;
    for (int p = 0; p < count; ++p) {
        if (p % 3 == 2)
            images.push_back(imagetest::MakeGrey(40 + 8 * p, 30 + p, [p](int x, int) { return x == p ? 0 : 255; }));
        else
            images.push_back(imagetest::MakeBilevel(40 + 8 * p, 30 + p, [p](int x, int) { return x == p; }));
        ImgSetXDpi(images.back().get(), 150 + 10 * p);
        ImgSetYDpi(images.back().get(), 150 + 10 * p);
        pages.push_back(images.back().get());
    }
    const fs::path path = folder / ("pages-" + std::to_string(count) + ".tif");
    EXPECT_EQ(ImgSaveTiffPages(path.string(), pages.data(), count, IMG_SAVE_TIFF_PACKBITS), IMG_OK);
    return path;
}

}  // namespace

// Each page of a file of 1, 7 or 40 pages loads alone, into the holder and into a handle, as the page the whole
// load gives; counting the pages and reading their headers decodes nothing.
TEST(PageAtATime, APageLoadsAloneAndCountingDecodesNothing)
{
    const fs::path folder = testsupport::FreshOutputFolder("PageAtATime.APageLoadsAlone");
    for (const int count : {1, 7, 40}) {
        SCOPED_TRACE(count);
        const fs::path path = WriteNumberedTiff(folder, count);
        int pages = 0;
        EXPECT_EQ(DecodesDuring([&] { EXPECT_EQ(GearGetFilePageCount(path.string(), &pages), 0); }), 0u);
        EXPECT_EQ(pages, count);

        std::vector<ImgPageInfo> infos;
        std::uint16_t format = 0;
        EXPECT_EQ(DecodesDuring([&] { EXPECT_EQ(ImgSurveyFile(path.string(), &infos, &format), IMG_OK); }), 0u);
        EXPECT_EQ(format, IMG_SAVE_TIFF_PACKBITS);
        ImgShellPtr whole(ImgLoadFile(path.string(), &format));
        ASSERT_TRUE(whole);
        ASSERT_EQ(static_cast<int>(infos.size()), count);
        for (int p : {0, count / 2, count - 1}) {
            SCOPED_TRACE(p);
            const ImgBitmap* expected = ImgShellGetAt(whole.get(), p);
            const ImgPageInfo& info = infos[static_cast<std::size_t>(p)];
            EXPECT_EQ(info.width, ImgGetWidth(expected));
            EXPECT_EQ(info.height, ImgGetHeight(expected));
            EXPECT_EQ(info.kind, ImgGetKind(expected));
            EXPECT_EQ(info.xPelsPerMeter, ImgGetXPelsPerMeter(expected));
            EXPECT_EQ(info.yPelsPerMeter, ImgGetYPelsPerMeter(expected));
            EXPECT_EQ(ImgPagePixelBytes(info), std::int64_t{ImgGetStride(expected)} * ImgGetHeight(expected));

            int code = 0;
            ImgBitmapPtr alone;
            EXPECT_EQ(DecodesDuring([&] { alone.reset(ImgLoadFilePage(path.string(), p, {}, &code)); }), 1u);
            ASSERT_TRUE(alone);
            EXPECT_EQ(imagetest::BlockOf(alone.get()), imagetest::BlockOf(expected)) << "the page the whole load gives";

            CGear gear;
            EXPECT_EQ(DecodesDuring([&] { EXPECT_EQ(gear.LoadPage(path.string(), p + 1, false), 0); }), 1u);
            EXPECT_EQ(ImgGetWidth(gear.GetImage()), 40 + 8 * p);
            EXPECT_EQ(ImgGetKind(gear.GetImage()), IMG_KIND_BILEVEL) << "a grey page is made bilevel";

            OwnedHandle handle;
            EXPECT_EQ(DecodesDuring([&] { EXPECT_EQ(GearLoadPage(path.string(), p + 1, handle.Out(), nullptr), 0); }),
                      1u);
            EXPECT_EQ(ImgGetHeight(handle.image()), 30 + p);
        }
        // A page past the last is missing, and nothing is decoded to say so.
        CGear gear;
        EXPECT_EQ(DecodesDuring([&] { EXPECT_EQ(gear.LoadPage(path.string(), count + 1, false), GEAR_ERR_NO_SUCH_PAGE); }),
                  0u);
        int code = 0;
        EXPECT_EQ(ImgBitmapPtr(ImgLoadFilePage(path.string(), -1, {}, &code)), nullptr);
        EXPECT_EQ(code, IMG_ERR_NO_SUCH_PAGE);
    }
}

// Files that are not TIFF: a BMP is one page (page 2 is missing, and a TIFF-only load refuses it); a text file
// has no page to read.
TEST(PageAtATime, ABmpIsOnePageAndATextFileNone)
{
    const fs::path folder = testsupport::FreshOutputFolder("PageAtATime.ABmpIsOnePage");
    const fs::path bmp = folder / "one.bmp";
    ImgBitmapPtr page = imagetest::MakeBilevel(33, 21, [](int x, int y) { return x == y; });
    ASSERT_EQ(ImgWriteBmp(bmp.string(), page.get()), IMG_OK);
    const fs::path text = folder / "notes.txt";
    std::ofstream(text) << "not a picture\n";

    std::vector<ImgPageInfo> infos;
    std::uint16_t format = 0;
    ASSERT_EQ(ImgSurveyFile(bmp.string(), &infos, &format), IMG_OK);
    EXPECT_EQ(format, IMG_FORMAT_BMP);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].width, 33);

    struct TCase {
        const fs::path& path;
        int index;
        bool tiffOnly;
        int code;
    };
    const TCase cases[] = {
        {bmp, 0, false, IMG_OK},
        {bmp, 1, false, IMG_ERR_NO_SUCH_PAGE},
        {bmp, 0, true, IMG_ERR_MEMORY},
        {text, 0, false, IMG_ERR_MEMORY},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path.filename().string() + " " + std::to_string(c.index) + (c.tiffOnly ? " tiff only" : ""));
        ImgPageRequest request;
        request.tiffOnly = c.tiffOnly;
        int code = 1;
        ImgBitmapPtr loaded(ImgLoadFilePage(c.path.string(), c.index, request, &code));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(loaded != nullptr, c.code == IMG_OK);
    }
    EXPECT_EQ(ImgSurveyFile(text.string(), &infos, &format), IMG_ERR_MEMORY);
    EXPECT_TRUE(infos.empty());
    int count = -1;
    EXPECT_EQ(GearGetFilePageCount(text.string(), &count), GEAR_ERR_FAILED);
    EXPECT_EQ(count, 0);
}

// Saving pages asked for one at a time writes what the pages held at once would: each is asked for once, in order,
// and a page that cannot be had fails the save and keeps the old file.
TEST(PageAtATime, APageSourceIsWrittenPageByPage)
{
    const fs::path folder = testsupport::FreshOutputFolder("PageAtATime.APageSource");
    const fs::path source = WriteNumberedTiff(folder, 5);
    const fs::path target = folder / "copy.tif";
    std::vector<int> asked;
    const auto fromFile = [&](int index, ImgBitmapPtr& made) -> const ImgBitmap* {
        asked.push_back(index);
        int code = 0;
        made.reset(ImgLoadFilePage(source.string(), index, {}, &code));
        return made.get();
    };
    ASSERT_EQ(ImgSavePageSource(target.string(), 5, IMG_SAVE_TIFF_PACKBITS, fromFile), IMG_OK);
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3, 4}));
    std::uint16_t format = 0;
    ImgShellPtr written(ImgLoadFile(target.string(), &format));
    ImgShellPtr original(ImgLoadFile(source.string(), &format));
    ASSERT_TRUE(written && original);
    ASSERT_EQ(ImgShellGetCount(written.get()), 5);
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(imagetest::BlockOf(ImgShellGetAt(written.get(), p)),
                  imagetest::BlockOf(ImgShellGetAt(original.get(), p)));

    // The fourth page cannot be had: the file written before stays as it was.
    const auto failing = [&](int index, ImgBitmapPtr& made) -> const ImgBitmap* {
        return index == 3 ? nullptr : fromFile(index, made);
    };
    EXPECT_NE(ImgSavePageSource(target.string(), 5, IMG_SAVE_TIFF_G4, failing), IMG_OK);
    EXPECT_EQ(ImgSavePageSource((folder / "one.bmp").string(), 1, IMG_FORMAT_BMP, failing), IMG_OK)
        << "a BMP asks for page 0 alone";
    ImgShellPtr kept(ImgLoadFile(target.string(), &format));
    ASSERT_TRUE(kept);
    EXPECT_EQ(ImgShellGetCount(kept.get()), 5);
    EXPECT_EQ(format, IMG_SAVE_TIFF_PACKBITS) << "the old file";
}
