// The image holder: loading, zoom, fitting, saving, rotation, drawing and the scan state kept with it.
#include "image/Gear.h"

#include <cstring>
#include <fstream>
#include <thread>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "ImageTestSupport.h"
#include "StaffPageDrawing.h"
#include "image/GearScanState.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;
using imagetest::OwnedHandle;

namespace {

// A gear holding a blank page of width × height with an ink rectangle.
void HoldPage(CGear& gear, int width, int height, QRect ink = {})
{
    // A default ink is a null QRect, whose right and bottom are -1, so the loops never run and the
    // page stays blank. QRect edges are inclusive: QRect(0, 0, 8, 8) covers columns and rows 0 to
    // 7.
    OwnedHandle handle;
    // GearCreate takes the height before the width, the reverse of this helper's own parameters.
    ASSERT_EQ(GearCreate(height, width, {}, handle.Out()), 0);
    // Ink is made by clearing bits, because the gear works with white paper as set bits. Column
    // 10, for example, is byte 1 and mask 0x80 >> 2 = 0x20.
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
        for (int x = ink.left(); x <= ink.right(); ++x)
            ImgGetRow(handle.image(), y)[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
    }
    ASSERT_EQ(gear.SetImageFromHandle(handle.get()), 0);
}

// Colour entries that show the working polarity directly: clear bits black, set bits white.
void ShowWorkingPolarity(CGear& gear)
{
    // Two four-byte entries: index 0 is black and index 1 is white. They are written straight
    // behind the held image's header, so the gear must already hold a page when this is called.
    const std::uint8_t table[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(gear.GetBitmapInfoHeader() + kImgInfoHeaderSize, table, sizeof table);
}

// The comparison is exact, so a blended pixel, or one still showing the red the canvases are
// filled with, is neither black nor white.
bool IsBlack(const QImage& canvas, int x, int y)
{
    return canvas.pixel(x, y) == qRgb(0, 0, 0);
}

bool IsWhite(const QImage& canvas, int x, int y)
{
    return canvas.pixel(x, y) == qRgb(255, 255, 255);
}

fs::path WriteTwoPageFile(const fs::path& folder)
{
    ImgBitmapPtr bilevel = imagetest::MakeBilevel(64, 32, [](int x, int) { return x < 4; });
    // The brightest column is 47 * 5 = 235, which still fits a byte. Column 10 holds 50, the value
    // the saving test looks for after an append.
    ImgBitmapPtr grey = imagetest::MakeGrey(48, 24, [](int x, int) { return x * 5; });
    const ImgBitmap* pages[] = {bilevel.get(), grey.get()};
    const fs::path path = folder / "two.tif";
    // A check that does not abort, since GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_EQ(ImgSaveTiffPages(path.string(), pages, 2, IMG_SAVE_TIFF_PACKBITS), IMG_OK);
    return path;
}

}  // namespace

TEST(Gear, LoadPageCodes)
{
    const fs::path folder = testsupport::FreshOutputFolder("Gear.LoadPageCodes");
    const fs::path twoPages = WriteTwoPageFile(folder);
    const fs::path text = folder / "notes.txt";
    std::ofstream(text) << "hello\n";
    CGear gear;
    // Pages are numbered from 1 here, so 3 is one past the end of the two-page file. A readable
    // file without that page, a file with no page in it and a file that cannot be found give three
    // different codes.
    EXPECT_EQ(gear.LoadPage(twoPages.string(), 3, false), GEAR_ERR_NO_SUCH_PAGE);
    EXPECT_EQ(gear.LoadPage(text.string(), 1, false), GEAR_ERR_NO_PAGE_READ);
    // The code of the last load can also be asked for afterwards.
    EXPECT_EQ(gear.GetStatus(), GEAR_ERR_NO_PAGE_READ);
    EXPECT_EQ(gear.LoadPage((folder / "missing.tif").string(), 1, false), GEAR_ERR_FAILED);
    EXPECT_EQ(gear.LoadPage("", 1, false), GEAR_ERR_FAILED);

    // The grey page becomes bilevel, in working polarity.
    ASSERT_EQ(gear.LoadPage(twoPages.string(), 2, false), 0);
    int width = 0, height = 0, bits = 0;
    ASSERT_EQ(gear.GetImageInfo(&width, &height, &bits), 0);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 24);
    EXPECT_EQ(bits, 1);
    EXPECT_TRUE(gear.IsBilevelUncompressed());
    // CountInk counts set bits, which stand for paper in working polarity. Half of the 48 * 24
    // pixels is 576, so a page left in file polarity would be caught by this bound.
    EXPECT_GT(imagetest::CountInk(gear.GetImage()), 48L * 24 / 2) << "set bits are the majority";
    // The right and bottom of a GearRect lie one past the last pixel, so they equal the width and
    // the height.
    EXPECT_EQ(gear.GetSourceRect(), (GearRect{0, 0, 48, 24}));
}

TEST(Gear, ZoomMakesTheDisplayCopy)
{
    CGear gear;
    EXPECT_EQ(gear.SetZoom(50), GEAR_ERR_FAILED) << "no image";
    // The line fills only column 501, which falls into column 501 / 2 = 250 of the half-size copy.
    // Plain skipping of every second column could lose it.
    HoldPage(gear, 2000, 3000, QRect(501, 0, 1, 3000));  // a one-pixel ink line
    ASSERT_EQ(gear.SetZoom(50), 0);
    GearRect display;
    ASSERT_EQ(gear.GetDisplayRect(&display), 0);
    EXPECT_EQ(display, (GearRect{0, 0, 1000, 1500}));
    const ImgBitmap* copy = gear.GetDisplayCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ImgGetWidth(copy), 1000);
    EXPECT_EQ(ImgGetHeight(copy), 1500);
    EXPECT_TRUE(imagetest::IsInk(copy, 250, 700)) << "thin ink survives the reduction";
    EXPECT_FALSE(imagetest::IsInk(copy, 100, 700));

    // Comparing pointers shows that a repeated zoom does not build a second copy.
    EXPECT_EQ(gear.SetZoom(50), 0);
    EXPECT_EQ(gear.GetDisplayCopy(), copy) << "the same zoom keeps the copy";
    // At full size no reduced copy is needed, so the old one is dropped and the display rectangle
    // returns to the page's own size.
    ASSERT_EQ(gear.SetZoom(100), 0);
    EXPECT_EQ(gear.GetDisplayCopy(), nullptr);
    ASSERT_EQ(gear.GetDisplayRect(&display), 0);
    EXPECT_EQ(display, (GearRect{0, 0, 2000, 3000}));

    // Here the zoom is derived from the rectangle: 500 of 2000 columns is 25 percent. The last two
    // arguments move the result, so {0, 0, 500, 750} becomes {10, 20, 510, 770}.
    ASSERT_EQ(gear.SetDisplayRect({0, 0, 500, 750}, 10, 20), 0);
    EXPECT_EQ(gear.GetZoom(), 25);
    ASSERT_EQ(gear.GetDisplayRect(&display), 0);
    EXPECT_EQ(display, (GearRect{10, 20, 510, 770}));
    ASSERT_NE(gear.GetDisplayCopy(), nullptr);
    EXPECT_EQ(ImgGetWidth(gear.GetDisplayCopy()), 500);
    // Left and right are both 5, a rectangle without width, which is refused.
    EXPECT_EQ(gear.SetDisplayRect({5, 5, 5, 50}, 0, 0), GEAR_ERR_FAILED);
}

TEST(Gear, FitToWindow)
{
    struct Case {
        int width, height;
        GearRect rect;
        int zoom;
    };
    // The smaller of the two ratios decides and the other direction is centred. For 1000 × 2000
    // the ratios are 0.5 and 0.25, giving 250 × 500 with (500 - 250) / 2 = 125 on the left. The
    // 250 × 100 page is enlarged, to 500 × 200. In the last case 500 / 64000 is 0.0078, which
    // would be zoom 0 without the raise.
    for (const Case& c : {Case{1000, 2000, {125, 0, 375, 500}, 25}, Case{2000, 1000, {0, 125, 500, 375}, 25},
                          Case{250, 100, {0, 150, 500, 350}, 200},
                          // Scale 1/128: its third decimal digit, 7, raises the zoom by one.
                          Case{64000, 128, {0, 249, 500, 250}, 1}}) {
        CGear gear;
        HoldPage(gear, c.width, c.height);
        GearRect rect;
        int zoom = 0;
        ASSERT_EQ(gear.FitToWindow(QSize(500, 500), &rect, &zoom), 0);
        EXPECT_EQ(rect, c.rect) << c.width;
        EXPECT_EQ(zoom, c.zoom) << c.width;
        EXPECT_EQ(gear.GetZoom(), c.zoom);
        // A display copy exists only for reductions; the page enlarged to 200 percent has none.
        EXPECT_EQ(gear.GetDisplayCopy() != nullptr, c.zoom < 100);
        EXPECT_EQ(gear.FitToWindow(QSize(0, 500), &rect, &zoom), GEAR_ERR_FAILED);
    }
    CGear empty;
    GearRect rect;
    int zoom = 0;
    EXPECT_EQ(empty.FitToWindow(QSize(500, 500), &rect, &zoom), GEAR_ERR_FAILED);
}

TEST(Gear, SavingKeepsTheHeldImageAndTheFilesPages)
{
    const fs::path folder = testsupport::FreshOutputFolder("Gear.Saving");
    CGear gear;
    HoldPage(gear, 64, 40, QRect(0, 0, 8, 8));
    // A snapshot of the held bits. The file stores ink with the opposite polarity, so comparing
    // with it after each save shows that the gear still has its working polarity, after failures
    // as well.
    const std::vector<std::uint8_t> held = imagetest::BlockOf(gear.GetImage());

    // Appending to a file that does not exist writes a one-page file.
    const fs::path fresh = folder / "fresh.tif";
    ASSERT_EQ(gear.SaveToFile(fresh.string(), 4, true), 0);
    EXPECT_EQ(imagetest::BlockOf(gear.GetImage()), held);
    int count = 0;
    ASSERT_EQ(GearGetFilePageCount(fresh.string(), &count), 0);
    EXPECT_EQ(count, 1);
    // In the file the ink is set again (file polarity).
    ImgShellPtr written(ImgLoadFile(fresh.string(), nullptr));
    ASSERT_TRUE(written);
    EXPECT_EQ(imagetest::CountInk(ImgShellGetAt(written.get(), 0)), 8L * 8);

    // Appending to a file with a grey page keeps that page grey.
    const fs::path two = WriteTwoPageFile(folder);
    // The new page goes to the end: the bilevel page stays at index 0, the grey one at 1, and the
    // held image arrives at 2.
    ASSERT_EQ(gear.SaveToFile(two.string(), 4, true), 0);
    EXPECT_EQ(imagetest::BlockOf(gear.GetImage()), held);
    ImgShellPtr three(ImgLoadFile(two.string(), nullptr));
    ASSERT_TRUE(three);
    ASSERT_EQ(ImgShellGetCount(three.get()), 3);
    EXPECT_EQ(ImgGetKind(ImgShellGetAt(three.get(), 1)), IMG_KIND_GREY);
    // Column 10 was written as 10 * 5 = 50, so the grey values pass through the append unchanged.
    EXPECT_EQ(imagetest::Grey(ImgShellGetAt(three.get(), 1), 10, 3), 50);
    EXPECT_EQ(imagetest::CountInk(ImgShellGetAt(three.get(), 2)), 8L * 8);

    // Uncompressed, replacing.
    const fs::path plain = folder / "plain.tif";
    ASSERT_EQ(gear.SaveToFile(plain.string(), CGear::kSaveUncompressed, false), 0);
    std::uint16_t format = 0;
    ImgShellPtr plainPages(ImgLoadFile(plain.string(), &format));
    EXPECT_EQ(format, 1) << "no compression";

    // Failures keep the held image, and a file that is no page image is left as it was.
    EXPECT_EQ(gear.SaveToFile((folder / "no-such-folder" / "x.tif").string(), 4, false), GEAR_ERR_FAILED);
    EXPECT_EQ(imagetest::BlockOf(gear.GetImage()), held);
    const fs::path text = folder / "notes.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // append is tried.
    std::ofstream(text) << "keep me\n";
    EXPECT_EQ(gear.SaveToFile(text.string(), 4, true), GEAR_ERR_FAILED);
    EXPECT_EQ(imagetest::BlockOf(gear.GetImage()), held);
    std::ifstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "keep me");

    CGear empty;
    // The target exists and could be written; it is the lack of a held image that makes this fail.
    EXPECT_EQ(empty.SaveToFile(plain.string(), 4, false), GEAR_ERR_FAILED);
}

TEST(Gear, RotationKeepsTheColourEntries)
{
    // With exact set, the page takes the turned size, 40 × 80. Without it the page keeps its 80 ×
    // 40 frame.
    for (const bool exact : {true, false}) {
        CGear gear;
        HoldPage(gear, 80, 40, QRect(0, 0, 4, 4));
        ShowWorkingPolarity(gear);
        // The zoom is set before the turn so that a display rectangle and a reduced copy already
        // exist and have to follow the rotation.
        ASSERT_EQ(gear.SetZoom(50), 0);
        ASSERT_EQ(gear.Rotate(90, exact), 0);
        // Fetched after Rotate, so the pointer belongs to the image held now. Bytes 0 and 4 begin
        // the black and the white entry.
        const std::uint8_t* table = gear.GetBitmapInfoHeader() + kImgInfoHeaderSize;
        EXPECT_EQ(table[0], 0) << exact;
        EXPECT_EQ(table[4], 255) << exact;
        QSize size;
        // GetImageSize answers 1 on success, unlike the calls around it that answer 0.
        EXPECT_EQ(gear.GetImageSize(&size), 1);
        EXPECT_EQ(size, exact ? QSize(40, 80) : QSize(80, 40));
        GearRect display;
        ASSERT_EQ(gear.GetDisplayRect(&display), 0);
        // Half of the new width: 20 for the exact turn, 40 for the other.
        EXPECT_EQ(display.Width(), size.width() / 2) << "the rectangles follow the new size";
        ASSERT_NE(gear.GetDisplayCopy(), nullptr);
        EXPECT_EQ(ImgGetWidth(gear.GetDisplayCopy()), size.width() / 2);
    }
}

TEST(Gear, DrawingAtTwoHundredAndFiftyPercent)
{
    CGear gear;
    HoldPage(gear, 400, 300, QRect(100, 60, 40, 40));
    ShowWorkingPolarity(gear);

    ASSERT_EQ(gear.SetZoom(200), 0);
    QImage canvas(800, 600, QImage::Format_RGB32);
    // Red occurs neither in the page nor in its colour entries, so any pixel that Draw leaves out
    // stays recognisable.
    canvas.fill(Qt::red);
    {
        // The inner scope ends the painter before the canvas is read, and before a new image is
        // assigned to it further down.
        QPainter painter(&canvas);
        // With -1 as the zoom, Draw uses the gear's own. Ink columns 100 to 139 and rows 60 to 99
        // are doubled to 200 to 279 and 120 to 199.
        ASSERT_EQ(gear.Draw(painter, canvas.size(), -1, false), 0);
    }
    EXPECT_TRUE(IsBlack(canvas, 200, 120)) << "the ink's top-left corner, doubled";
    EXPECT_TRUE(IsBlack(canvas, 279, 199));
    EXPECT_TRUE(IsWhite(canvas, 281, 120));
    EXPECT_TRUE(IsWhite(canvas, 198, 120));
    EXPECT_TRUE(IsWhite(canvas, 799, 599)) << "the whole window is covered";

    // At 50 percent in a view scrolled by (40, 20): the reduced copy from that point on.
    ASSERT_EQ(gear.SetZoom(50), 0);
    canvas = QImage(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        QPainter painter(&canvas);
        // The translation stands for the scroll position. Ink at columns 50 to 69 and rows 30 to
        // 49 of the copy therefore lands on 10 to 29 in both directions.
        painter.translate(-40, -20);
        ASSERT_EQ(gear.Draw(painter, canvas.size(), -1, false), 0);
    }
    EXPECT_TRUE(IsBlack(canvas, 10, 10)) << "ink at (50, 30) of the copy";
    EXPECT_TRUE(IsBlack(canvas, 29, 29));
    EXPECT_TRUE(IsWhite(canvas, 31, 31));
    EXPECT_TRUE(IsWhite(canvas, 5, 5));

    // Not a window: the whole page at the zoom given.
    canvas = QImage(400, 300, QImage::Format_RGB32);
    canvas.fill(Qt::red);
    {
        QPainter painter(&canvas);
        ASSERT_EQ(gear.SetZoom(100), 0);
        // An empty size means there is no window to fill, and the zoom is passed in instead of
        // being taken from the gear.
        ASSERT_EQ(gear.Draw(painter, QSize(), 100, false), 0);
    }
    EXPECT_TRUE(IsBlack(canvas, 120, 80));
    EXPECT_TRUE(IsWhite(canvas, 399, 299));

    CGear empty;
    // Declared after the canvas, so it is destroyed first; a QImage must outlive the painter
    // working on it.
    QPainter painter(&canvas);
    EXPECT_EQ(empty.Draw(painter, canvas.size(), -1, false), GEAR_ERR_FAILED);
}

TEST(Gear, PinnedDrawingShowsTheRightPartOfANarrowCopy)
{
    CGear gear;
    HoldPage(gear, 400, 300, QRect(240, 60, 40, 40));  // at (120, 30) in the half-size copy
    ShowWorkingPolarity(gear);
    ASSERT_EQ(gear.SetZoom(50), 0);
    for (const bool pin : {false, true}) {
        // Scrolled so far that the window reaches 50 pixels past the copy's right edge.
        QImage canvas(100, 100, QImage::Format_RGB32);
        canvas.fill(Qt::red);
        {
            QPainter painter(&canvas);
            // The copy is 200 columns wide and the window shows 150 to 249. Unpinned, canvas
            // column 75 is copy column 225, which does not exist. Pinned, the start moves back to
            // 200 - 100 = 100, so the ink at 120 appears at 20.
            painter.translate(-150, 0);
            ASSERT_EQ(gear.Draw(painter, canvas.size(), -1, pin), 0);
        }
        if (pin) {
            EXPECT_TRUE(IsBlack(canvas, 25, 35)) << "copy column 120 drawn at 20";
            EXPECT_TRUE(IsWhite(canvas, 95, 95));
        } else {
            EXPECT_TRUE(IsWhite(canvas, 25, 35)) << "copy column 175";
            EXPECT_EQ(canvas.pixel(75, 35), qRgb(255, 0, 0)) << "past the copy nothing is drawn";
        }
    }
}

TEST(Gear, CopyFromTakesTheImageZoomAndRectangles)
{
    CGear source;
    HoldPage(source, 200, 100, QRect(0, 0, 10, 10));
    // 100 of 200 columns gives zoom 50. The offset makes the rectangle {7, 9, 107, 59}, which a
    // copy that only recomputed it from the zoom would miss.
    ASSERT_EQ(source.SetDisplayRect({0, 0, 100, 50}, 7, 9), 0);
    CGear copy;
    ASSERT_EQ(copy.CopyFrom(source), 0);
    EXPECT_EQ(copy.GetZoom(), 50);
    GearRect a, b;
    source.GetDisplayRect(&a);
    copy.GetDisplayRect(&b);
    EXPECT_EQ(a, b);
    // Different pointers with equal content: the copy owns separate pixels, so changing or
    // clearing one gear leaves the other's image alone.
    EXPECT_NE(copy.GetImage(), source.GetImage());
    EXPECT_EQ(imagetest::BlockOf(copy.GetImage()), imagetest::BlockOf(source.GetImage()));
    ASSERT_NE(copy.GetDisplayCopy(), nullptr);

    CGear empty;
    EXPECT_EQ(copy.CopyFrom(empty), GEAR_ERR_FAILED);
    // Clearing drops both the held image and the reduced copy made from it.
    EXPECT_EQ(copy.ClearImages(), 0);
    EXPECT_EQ(copy.GetImage(), nullptr);
    EXPECT_EQ(copy.GetDisplayCopy(), nullptr);
}

TEST(Gear, ColoursAndOption)
{
    CGear gear;
    const std::uint8_t red[3] = {0x12, 0x34, 0x56};
    EXPECT_EQ(gear.SetColors(red, nullptr, 2), GEAR_ERR_FAILED) << "no image";
    HoldPage(gear, 8, 8);
    // The first of the three bytes becomes the highest, giving 0x123456. A null pointer selects
    // the default: black for the first colour, white for the second.
    ASSERT_EQ(gear.SetColors(red, nullptr, 2), 0);
    EXPECT_EQ(gear.GetFirstColor(), 0x123456u);
    EXPECT_EQ(gear.GetSecondColor(), 0xFFFFFFu);
    EXPECT_EQ(gear.GetColorMode(), 2);
    ASSERT_EQ(gear.SetColors(nullptr, red, 0), 0);
    EXPECT_EQ(gear.GetFirstColor(), 0u);
    EXPECT_EQ(gear.GetSecondColor(), 0x123456u);
    EXPECT_EQ(gear.SetOption(9), 0);
    EXPECT_EQ(gear.GetOption(), 9);
    EXPECT_EQ(gear.GetRasterOp(), CGear::kSrcCopy);
}

TEST(GearScanState, ConstructingAGearResetsTheFrame)
{
    GearStoreScanFrameState({0.5, 1.0, 8.0, 10.5});
    EXPECT_EQ(GearGetScanFrameState(), (GearScanFrame{0.5, 1.0, 8.0, 10.5}));
    // Constructing the object is the whole action. The frame is shared state outside any gear, so
    // a new gear wipes a frame stored earlier, and code that needs the frame must store it after
    // construction.
    const CGear gear;
    EXPECT_EQ(GearGetScanFrameState(), GearScanFrame());
    EXPECT_EQ(GearGetScanFrameState().left, -1.0);
}

TEST(GearScanState, TheCapabilityQueueIsSafeAcrossThreads)
{
    // The queue is shared by the whole process, so it is emptied first; otherwise the total of
    // 2000 could include entries from elsewhere.
    GearClearScanCapsState();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 500; ++i) {
                // The capability number carries the thread's index and the value its running
                // count, so every entry can be traced back to its writer.
                GearAppendScanCapState({static_cast<std::uint32_t>(0x1100 + t), i});
                const CGear gear;  // resets the frame meanwhile
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<CGearScanCap> caps = GearScanCapsState();
    ASSERT_EQ(caps.size(), 2000u);
    // Each thread's entries keep their order.
    std::vector<int> next(4, 0);
    for (const CGearScanCap& cap : caps) {
        const int t = static_cast<int>(cap.capability - 0x1100);
        // Threads may interleave freely, but each one's values must run 0, 1, 2 and so on. An
        // entry with capability 0x1102 is compared with next[2], which then moves on by one.
        EXPECT_EQ(cap.value, next[static_cast<std::size_t>(t)]++);
    }
    GearClearScanCapsState();
    EXPECT_TRUE(GearScanCapsState().empty());
}
