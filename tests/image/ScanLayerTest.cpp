// The scanner layer over SANE: values nearest to a wish on option descriptors, the queue, opening, and scans of
// SANE's test backend (through a configuration folder of the test's own) and of the fake music scanner.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/GearHandles.h"
#include "image/ImgBitmap.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/ScanFrontEnd.h"
#include "image/ScanLayer.h"
#include "platform/ScriptedUi.h"
#include "tests/support/FakeScanner.h"
#include "tests/support/TestFolders.h"

namespace {

using testsupport::CFakeScanner;
using testsupport::ScopedSaneTestBackend;
using testsupport::ScopedScanBackend;

// Without a constraint, which is what the zeroed descriptor means, any word is allowed. The two
// builders below start from this one and add their constraint.
SANE_Option_Descriptor IntOption(SANE_Value_Type type = SANE_TYPE_INT)
{
    SANE_Option_Descriptor option {};
    option.name = "resolution";
    option.type = type;
    option.size = sizeof(SANE_Word);
    option.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
    return option;
}

// The descriptor keeps a pointer to the range, not a copy, so the range must outlive it. The tests
// pass static ranges for that reason.
SANE_Option_Descriptor RangeOption(const SANE_Range& range, SANE_Value_Type type = SANE_TYPE_INT)
{
    SANE_Option_Descriptor option = IntOption(type);
    option.constraint_type = SANE_CONSTRAINT_RANGE;
    option.constraint.range = &range;
    return option;
}

// A SANE word list begins with the number of values that follow, so { 2, 100, 200 } allows 100 and
// 200. The list is held by pointer and must outlive the descriptor.
SANE_Option_Descriptor ListOption(const SANE_Word* list)
{
    SANE_Option_Descriptor option = IntOption();
    option.constraint_type = SANE_CONSTRAINT_WORD_LIST;
    option.constraint.word_list = list;
    return option;
}

// The queue and the layer start every test empty, with no device chosen and no dialog of the device's own.
class ScanTest : public ::testing::Test {
protected:
    // The queue, the chosen device and the dialog flag are shared by the whole process, so a value
    // left by an earlier test would change what the next one scans.
    void SetUp() override
    {
        ScanLayerExit();
        GearClearScanCapsState();
        SetChosenScanDevice("");
        SetScanShowUI(false);
    }
    // GoogleTest runs this after a failed ASSERT as well, so a test that stops halfway leaves no
    // queue or device behind.
    void TearDown() override
    {
        GearClearScanCapsState();
        SetChosenScanDevice("");
        ScanLayerExit();
    }
};

// One page of the open configuration: the queue's settings, a frame in inches, bilevel or grey.
GearHandle ScanPage(int dpi, const GearScanFrame& frame, bool grey)
{
    GearQueueScanCap(7, grey ? 8 : 1);
    // Types 5 and 6 carry the resolution of the two axes; both get the same value so that the
    // pixels are square.
    GearQueueScanCap(5, dpi);
    GearQueueScanCap(6, dpi);
    GearSetScanFrame(frame.left, frame.top, frame.right, frame.bottom);
    GearHandle handle = nullptr;
    // Any failure becomes a null handle, which the callers check with ASSERT_NE. On success the
    // caller owns the page and must release it with GearFree.
    if (GearScanPage(nullptr, false, &handle, grey) != 0)
        return nullptr;
    return handle;
}

// Inches per millimetre, because frames are given in inches: 80 * kMm is 3.15 inches, or 315
// pixels at 100 dpi.
constexpr double kMm = 1.0 / 25.4;

} // namespace

TEST(ScanNearest, ListsAndRangesGiveTheNearestAllowedValue)
{
    static const SANE_Word resolutions[] = { 4, 75, 150, 300, 600 };
    static const SANE_Word pair[] = { 2, 100, 200 };
    static const SANE_Range wide = { 50, 1200, 1 };
    // A step of 0 means that every value between the ends is allowed.
    static const SANE_Range narrow = { 100, 300, 0 };
    static const SANE_Range steps = { 0, 600, 25 };
    static const SANE_Range offset = { 10, 100, 20 }; // steps 10, 30, 50, 70, 90
    struct Case {
        SANE_Option_Descriptor option;
        SANE_Word wanted;
        // 0 takes the nearest value, 1 the next step up and -1 the next step down.
        int rounding;
        SANE_Word expected;
    };
    // In the list, 400 is 100 away from 300 and 200 away from 600, so 300 wins; 150 lies midway
    // between 100 and 200 and takes the lower. With steps of 25 the midpoint is 162.5, so 160
    // falls to 150 and 163 rises to 175, while a rounding of 1 lifts even 151 to 175. Steps count
    // from the range's minimum: from 10 by 20 the last one is 90, since 110 would pass the maximum
    // of 100, and rounding up cannot go beyond it.
    const Case cases[] = {
        { ListOption(resolutions), 400, 0, 300 },
        { RangeOption(wide), 400, 0, 400 },
        { RangeOption(narrow), 400, 0, 300 },
        { RangeOption(wide), 10, 0, 50 },
        { ListOption(pair), 150, 0, 100 },
        { ListOption(resolutions), 5000, 0, 600 },
        { RangeOption(steps), 160, 0, 150 },
        { RangeOption(steps), 163, 0, 175 },
        { RangeOption(steps), 151, 1, 175 },
        { RangeOption(steps), 174, -1, 150 },
        { RangeOption(offset), 100, 0, 90 },
        { RangeOption(offset), 100, 1, 90 },
        { IntOption(), 1234, 0, 1234 },
    };
    for (const Case& c : cases) {
        SANE_Word nearest = -1;
        ASSERT_TRUE(NearestOptionWord(c.option, c.wanted, &nearest, c.rounding)) << c.wanted;
        EXPECT_EQ(nearest, c.expected) << "wanted " << c.wanted << " rounding " << c.rounding;
    }
    // A string option holds no word to come near to, so the call reports failure instead of a
    // value.
    SANE_Option_Descriptor text = IntOption(SANE_TYPE_STRING);
    SANE_Word ignored = 0;
    EXPECT_FALSE(NearestOptionWord(text, 1, &ignored));
}

TEST(ScanNearest, LevelsScaleOntoTheOptionsRangeAndStringsMustMatch)
{
    static const SANE_Range percent = { -100, 100, 1 };
    static const SANE_Range fixed = { SANE_FIX(0.0), SANE_FIX(200.0), SANE_FIX(1.0) };
    // Levels run from -1000 to 1000 and map linearly onto the range: -150 is 15 percent of the way
    // from the middle to the lower end, hence -15. Levels beyond the scale stop at the range's
    // end, as -5000 does. For a range of 0 to 200 the level 0 is the middle, 100, here in SANE's
    // fixed-point form.
    EXPECT_EQ(ScaleScanLevel(RangeOption(percent), -150), -15);
    EXPECT_EQ(ScaleScanLevel(RangeOption(percent), 1000), 100);
    EXPECT_EQ(ScaleScanLevel(RangeOption(percent), -5000), -100);
    EXPECT_EQ(ScaleScanLevel(RangeOption(fixed, SANE_TYPE_FIXED), 0), SANE_FIX(100.0));

    static const SANE_String_Const modes[] = { "Gray", "Color", nullptr };
    SANE_Option_Descriptor mode {};
    mode.type = SANE_TYPE_STRING;
    mode.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    mode.constraint.string_list = modes;
    std::string entry;
    // Case is ignored, but the entry comes back in the device's own spelling. The whole word must
    // match, so the beginning "Gra" is refused.
    EXPECT_TRUE(MatchOptionString(mode, "gray", &entry));
    EXPECT_EQ(entry, "Gray");
    EXPECT_FALSE(MatchOptionString(mode, "Lineart", &entry));
    EXPECT_FALSE(MatchOptionString(mode, "Gra", &entry));
}

TEST_F(ScanTest, TheQueueTakesItsFiveTypesOnly)
{
    GearQueueScanCap(8, 5);
    GearQueueScanCap(2, 5);
    EXPECT_TRUE(GearScanCapsState().empty());
    GearQueueScanCap(4, -150);
    GearQueueScanCap(5, 100);
    GearSetScanFrame(0, 0, 1, 2);
    // Each accepted type is stored under its own code, 4 as 0x1101 and 5 as 0x1118. The frame adds
    // the entry { 0, 0 }, and its edges are read through GearGetScanFrameState.
    const std::vector<CGearScanCap> expected = { { 0x1101, -150 }, { 0x1118, 100 }, { 0, 0 } };
    EXPECT_EQ(GearScanCapsState(), expected);
    EXPECT_EQ(GearGetScanFrameState(), (GearScanFrame { 0, 0, 1, 2 }));
}

// Both entries must still be queued after the failed open. The second scan then shows their order:
// the resolution of 200 queued later replaces the old 150, while the brightness from before the
// failure still reaches the device.
TEST_F(ScanTest, AQueueSurvivesAFailedOpenAndIsAppliedBeforeNewEntries)
{
    CFakeScanner scanner;
    ScopedScanBackend backend(scanner);
    // The scripted interface records the error message, so the test can count and read it without
    // a window.
    platform::ScriptedUi ui;
    platform::UiOverride overrideUi(ui);
    SetChosenScanDevice("fake:missing");
    GearQueueScanCap(4, -150);
    GearQueueScanCap(5, 150);
    GearHandle handle = nullptr;
    EXPECT_EQ(GearScanPage(nullptr, false, &handle, true), -1);
    EXPECT_EQ(GearScanCapsState().size(), 2u);
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].message.caption, "Scanner Error");
    EXPECT_NE(ui.Requests()[0].message.text.find("fake:missing"), std::string::npos);

    SetChosenScanDevice(CFakeScanner::kName);
    GearQueueScanCap(5, 200);
    ASSERT_EQ(GearScanPage(nullptr, false, &handle, true), 0);
    ASSERT_EQ(scanner.GetStarts().size(), 1u);
    EXPECT_EQ(scanner.GetStarts()[0].dpi, 200);
    EXPECT_EQ(scanner.GetStarts()[0].brightness, -15);
    // A successful scan empties the queue and closes the device again, so neither carries over
    // into the next page.
    EXPECT_TRUE(GearScanCapsState().empty());
    EXPECT_FALSE(scanner.IsOpen());
    EXPECT_EQ(GearGetResolutionDpi(handle).x, 200);
    GearFree(handle);
}

TEST_F(ScanTest, OpeningSaysWhatIsMissing)
{
    // Only the start of the library fails here; the rest is the ordinary fake. This separates a
    // library that does not start from one that starts but finds no device.
    struct CBrokenLibrary : CFakeScanner {
        SANE_Status Init() override { return SANE_STATUS_IO_ERROR; }
    } broken;
    {
        ScopedScanBackend backend(broken);
        EXPECT_EQ(OpenForScan(nullptr, true), SCAN_OPEN_NOT_INITIALISED);
        EXPECT_FALSE(IsScanLayerInitialised());
    }
    {
        // With no devices the library starts normally and the list is merely empty, so opening
        // gives a different code from the one above.
        ScopedSaneTestBackend sane(0);
        EXPECT_TRUE(ScanLayerInitialise());
        EXPECT_TRUE(ListScanDevices().empty());
        EXPECT_EQ(OpenForScan(nullptr, true), SCAN_OPEN_NO_DEVICE);
    }
    {
        ScopedSaneTestBackend sane(2);
        platform::ScriptedUi ui;
        platform::UiOverride overrideUi(ui);
        ASSERT_TRUE(ScanLayerInitialise());
        const std::vector<ScanDeviceInfo> devices = ListScanDevices();
        ASSERT_EQ(devices.size(), 2u);
        EXPECT_EQ(devices[0].name, "test:0");
        // With no device chosen, the first one listed is opened.
        EXPECT_EQ(ScanDeviceToOpen(), "test:0");
        SetChosenScanDevice("test:1");
        EXPECT_EQ(ScanDeviceToOpen(), "test:1");
        // An unknown name is not replaced by the first device: the open fails, and the user gets
        // exactly one message.
        SetChosenScanDevice("test:unknown");
        EXPECT_EQ(OpenForScan(nullptr, true), SCAN_OPEN_FAILED);
        EXPECT_FALSE(IsScanOpen());
        ASSERT_EQ(ui.Requests().size(), 1u);
        EXPECT_EQ(ui.Requests()[0].message.caption, "Scanner Error");
        SetChosenScanDevice("test:1");
        EXPECT_EQ(OpenForScan(nullptr, true), SCAN_OPEN_OK);
        CloseAfterScan();
    }
}

TEST_F(ScanTest, TheTestGridScansAsABilevelPageOfTheFramesSize)
{
    ScopedSaneTestBackend sane(1, "Grid");
    // At 100 dpi, 80 mm come to 315 pixels and 100 mm to 394; the tolerance of one pixel leaves
    // room for rounding.
    GearHandle page = ScanPage(100, { 0, 0, 80 * kMm, 100 * kMm }, false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ImgGetKind(*page), IMG_KIND_BILEVEL);
    EXPECT_NEAR(ImgGetWidth(*page), 315, 1);
    EXPECT_NEAR(ImgGetHeight(*page), 394, 1);
    EXPECT_EQ(GearGetResolutionDpi(page).x, 100);
    EXPECT_EQ(GearGetResolutionDpi(page).y, 100);
    // Working polarity: the set bits are the majority; the grid's dark squares are ink.
    const double set = ImgBlackRatio(*page);
    // The set bits are paper, so a page in the opposite polarity would fall to the other side of
    // one half.
    EXPECT_GE(set, 0.5);
    EXPECT_LT(set, 0.6);
    GearFree(page);
}

TEST_F(ScanTest, AFrameBetweenTheDevicesStepsIsWidenedAndCut)
{
    ScopedSaneTestBackend sane(1, "Grid");
    // Half-millimetre edges on a device of whole millimetres: 50 x 60 mm asked.
    GearHandle page = ScanPage(100, { 10.5 * kMm, 20.5 * kMm, 60.5 * kMm, 80.5 * kMm }, false);
    ASSERT_NE(page, nullptr);
    // The device cannot stop at 10.5 or 60.5 mm, so it scans a wider area, and the cut brings the
    // page back to the 50 mm asked for, about 197 pixels.
    EXPECT_NEAR(ImgGetWidth(*page), 50 * 100 * kMm, 2);
    EXPECT_NEAR(ImgGetHeight(*page), 60 * 100 * kMm, 2);
    GearFree(page);

    // The whole area: the device's 200 x 200 mm, cut to the whole image.
    GearHandle whole = ScanPage(100, { 0, 0, 32767, 32767 }, false);
    ASSERT_NE(whole, nullptr);
    EXPECT_NEAR(ImgGetWidth(*whole), 200 * 100 * kMm, 1);
    EXPECT_NEAR(ImgGetHeight(*whole), 200 * 100 * kMm, 1);
    GearFree(whole);
}

TEST_F(ScanTest, TheCutDividesByNoEmptyFrame)
{
    GearRect cut;
    // The first frame is the one wanted, the second the one scanned. Pixels per inch come from
    // dividing the image size by the scanned frame, so a frame without width, or without height as
    // in the next case, is refused.
    EXPECT_FALSE(ScanCutRect(100, 100, { 0, 0, 1, 1 }, { 1, 0, 1, 2 }, &cut));
    EXPECT_FALSE(ScanCutRect(100, 100, { 0, 0, 1, 1 }, { 0, 3, 2, 3 }, &cut));
    // The scanned frame is 4 by 2 inches on 100 by 200 pixels, so 25 pixels per inch across and
    // 100 down. The left edge is 0.5 * 25 = 12.5, cut to 12, and the width is 2.75 * 25 = 68.75,
    // cut to 68.
    ASSERT_TRUE(ScanCutRect(100, 200, { 1.5, 1, 4.25, 3 }, { 1, 1, 5, 3 }, &cut));
    EXPECT_EQ(cut, (GearRect { 12, 0, 12 + 68, 200 }));
    // A wanted frame larger than the scanned one is limited to the image itself.
    ASSERT_TRUE(ScanCutRect(100, 100, { 0, 0, 32767, 32767 }, { 0, 0, 8, 8 }, &cut));
    EXPECT_EQ(cut, (GearRect { 0, 0, 100, 100 }));
}

TEST_F(ScanTest, TheFeederDeliversEveryPageItHoldsAsGroup4)
{
    ScopedSaneTestBackend sane(1, "Grid");
    const std::filesystem::path folder = testsupport::FreshOutputFolder("scan-feeder");
    struct Case {
        int asked;
        int expected;
    };
    // The test device's feeder holds ten pages: asking for 32 ends without error at the tenth, and
    // asking for 3 stops before the feeder is empty.
    for (const Case c : { Case { 32, 10 }, Case { 3, 3 } }) {
        const std::string path = (folder / ("feeder" + std::to_string(c.asked) + ".tif")).string();
        GearQueueScanCap(5, 50);
        GearQueueScanCap(6, 50);
        int pages = 0;
        ASSERT_EQ(GearScanToFile(nullptr, path, c.asked, false, true, &pages), 0) << c.asked;
        EXPECT_EQ(pages, c.expected);
        int count = 0;
        // The pages are counted again from the written file, so the reported number is checked
        // against what was really stored.
        ASSERT_EQ(GearGetFilePageCount(path, &count), 0);
        EXPECT_EQ(count, c.expected);
        std::uint16_t format = 0;
        ImgShellPtr shell(ImgLoadFile(path, &format));
        ASSERT_TRUE(shell);
        EXPECT_EQ(format, 4) << "CCITT Group 4";
        for (int i = 0; i < ImgShellGetCount(shell.get()); ++i)
            EXPECT_EQ(ImgGetKind(ImgShellGetAt(shell.get(), i)), IMG_KIND_BILEVEL) << i;
    }
    // An empty feeder writes nothing.
    CFakeScanner scanner;
    // This backend is declared after the SANE one, so it takes over for the rest of the test and
    // is undone first.
    scanner.SetFeederPages(0);
    ScopedScanBackend backend(scanner);
    const std::string none = (folder / "none.tif").string();
    // The page counter may be null. The scan fails before a file is created, and the reason stays
    // readable as the last status.
    EXPECT_EQ(GearScanToFile(nullptr, none, 3, false, true, nullptr), -1);
    EXPECT_FALSE(std::filesystem::exists(none));
    EXPECT_EQ(GetLastScanStatus(), SANE_STATUS_NO_DOCS);
}
