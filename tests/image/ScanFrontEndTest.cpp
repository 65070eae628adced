// The scan front end over the fake music scanner, and the resolution advice of the scanning dialogs.
#include <gtest/gtest.h>

#include "image/GearHandles.h"
#include "image/ImgBitmap.h"
#include "image/ScanFrontEnd.h"
#include "image/ScanLayer.h"
#include "image/SkewEstimate.h"
#include "tests/support/FakeScanner.h"

using testsupport::CFakeScanner;
using testsupport::ScopedScanBackend;

// The expected advice fits 2300 / interline, cut down to a whole ten and held within 150 to 600:
// 2300 / 8 = 287 gives 280, 2300 / 3 = 766 stops at 600, and 2300 / 20 = 115 rises to 150. An
// interline of 0 cannot be divided by, so the second argument, 350, comes back.
TEST(ScanAdvice, PrescanInterlinesAdviseStavesOf23Pixels)
{
    struct Case {
        int interline;
        int advice;
    };
    for (const Case c :
        { Case { 8, 280 }, Case { 4, 570 }, Case { 3, 600 }, Case { 20, 150 }, Case { 7, 320 }, Case { 0, 350 } })
        EXPECT_EQ(AdvisePrescanResolution(c.interline, 350), c.advice) << c.interline;
}

TEST(ScanAdvice, AScannedPageIsAdvisedOnlyWhenItsInterlineIsFarFrom23)
{
    struct Case {
        int dpi;
        int interline;
        int dialog; // the scan dialog's advice
        int loop; // the scanning loop's advice
    };
    // Both advices fit dpi * 23 / interline, held within 150 to 600, but the dialog also cuts down
    // to a whole ten: 300 * 23 / 28 = 246 is 240 there and 246 in the loop. Interlines of 21 to 27
    // give 0, meaning no advice, as does an unknown interline of 0.
    const Case cases[] = {
        { 300, 20, 340, 345 },
        { 300, 25, 0, 0 },
        { 300, 15, 460, 460 },
        { 300, 21, 0, 0 },
        { 300, 27, 0, 0 },
        { 300, 28, 240, 246 },
        { 300, 19, 360, 363 },
        { 150, 40, 150, 150 },
        { 600, 12, 600, 600 },
        { 300, 0, 0, 0 },
        { 150, 11, 310, 313 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdviseScanResolution(c.dpi, c.interline), c.dialog) << c.dpi << " " << c.interline;
        EXPECT_EQ(AdvisePageResolution(c.dpi, c.interline), c.loop) << c.dpi << " " << c.interline;
    }
}

TEST(ScanFrontEnd, AMusicPageOfTheFakeScannerComesInTheWorkingPolarity)
{
    CFakeScanner scanner(0.5);
    ScopedScanBackend backend(scanner);
    SetChosenScanDevice(CFakeScanner::kName);
    GearQueueScanCap(3, 0);
    // Levels are queued on a scale ten times finer than the fake's brightness, so -150 must arrive
    // as the -15 checked below.
    GearQueueScanCap(4, -150);
    GearQueueScanCap(5, 300);
    GearQueueScanCap(6, 300);
    GearQueueScanCap(7, 8);
    GearSetScanFrame(0, 0, 32767, 32767);
    GearHandle page = nullptr;
    ASSERT_EQ(GearScanPage(nullptr, false, &page, true), 0);
    ASSERT_EQ(ImgGetKind(*page), IMG_KIND_GREY);
    // The estimate counts ink in packed bits, eight pixels to a byte, so the grey page has to
    // become bilevel first.
    ASSERT_EQ(GearThresholdToBW(page, 128), 0);
    EXPECT_NEAR(ImgGetWidth(*page), 8.27 * 300, 2);
    int interline = 0;
    const double skew = EstimateSkewAndInterline(page, true, &interline, 300);
    EXPECT_EQ(interline, 21);
    EXPECT_NEAR(skew, -0.5, 0.1);
    ASSERT_EQ(scanner.GetStarts().size(), 1u);
    EXPECT_EQ(scanner.GetStarts()[0].depth, 8);
    EXPECT_EQ(scanner.GetStarts()[0].brightness, -15);
    GearFree(page);
    // The chosen device outlives the test body, and no fixture resets it here. The layer is shut
    // down while the fake scanner and its backend still exist.
    SetChosenScanDevice("");
    ScanLayerExit();
}
