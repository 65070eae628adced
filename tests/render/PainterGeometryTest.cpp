/*
 * Checks the painter's arithmetic and state: conversion between staff steps, position words and
 * device pixels, page placement, colour choice and the stacks of drawing objects. The geometry
 * tests lay out pages and staves, select a staff where one is needed and ask for coordinates
 * without opening painting, since conversions need a layout but no device. Colour tests run
 * between BeginPaint and EndPaint, because the colours are read from the settings when painting
 * begins. Many expected values are plain numbers at zoom 100, where one page unit is one pixel.
 */
#include <gtest/gtest.h>

#include "render/LayoutRect.h"
#include "tests/render/RenderTestSupport.h"

using rendertest::PainterTest;

TEST_F(PainterTest, StaffStepsBecomeDeviceYAtZoom100)
{
    LayOutStaves(1);
    painter.SelectStaff(StaffKey(0));
    // Step 32768 is the bottom line and each step up is half a spacing, 180 pixels. The top line
    // is eight steps higher: 2440 - 8 * 180 = 1000.
    EXPECT_EQ(painter.StaffStepToY(32768), 2440);
    EXPECT_EQ(painter.StaffStepToY(32776), 1000);
    // The selector for the own staff gives the same result as no selector: 2440 - 4 * 180 = 1720.
    EXPECT_EQ(painter.StaffStepToY(32772 | CScorePainter::kStepOwn), 1720);
    EXPECT_EQ(painter.StaffStepToY(32766), 2800);  // first ledger line below
    EXPECT_EQ(painter.GetStaffSpacing(), 360);
    EXPECT_EQ(painter.GetStaffHeight(StaffKey(0)), 1440);
    EXPECT_EQ(painter.StaffStepToYExact(32769), 2260.0);
}

TEST_F(PainterTest, SelectorsReachNeighbourStavesAndClampAtThePageEdges)
{
    LayOutStaves(2);
    painter.SelectStaff(StaffKey(0));
    // Staff 1 starts 1440 + 600 + 600 below staff 0.
    EXPECT_EQ(painter.StaffStepToY(32776 | CScorePainter::kStepBelow), 3640);
    // Above the first staff: the first staff shifted up by its space above (0 here).
    EXPECT_EQ(painter.StaffStepToY(32772 | CScorePainter::kStepAbove), 1720);
    painter.SelectStaff(StaffKey(1));
    // Seen from staff 1, staff 0 is a real neighbour above, so its own bottom line is returned and
    // nothing is shifted.
    EXPECT_EQ(painter.StaffStepToY(32768 | CScorePainter::kStepAbove), 2440);
    // Below the last staff: its own middle line plus its space below.
    EXPECT_EQ(painter.StaffStepToY(32772 | CScorePainter::kStepBelow), 3640 + 720 + 600);
}

TEST_F(PainterTest, PositionWordsAddFractionsOfAHalfSpaceAndClampOnce)
{
    // A position word holds a step with its staff selector in the upper bits and, in the low byte,
    // a fraction of a half space counted in 255ths. The fraction 128 gives 128 * 180 / 255 = 90
    // pixels after truncation.
    LayOutStaves(2);
    painter.SelectStaff(StaffKey(0));
    // 128/255 of a half space (180) above the bottom line, integer arithmetic.
    EXPECT_EQ(painter.PosWordToY(0x8800000 + 128), 2440 - (128 * 180) / 255);
    // 0x400 is four whole steps with no fraction, which is the middle line of the own staff.
    EXPECT_EQ(painter.PosWordToY(0x8800400), 1720);
    // The same four steps with the selector of the staff below, whose top line is at 3640.
    EXPECT_EQ(painter.PosWordToY(0x1800400), 3640 + 720);
    // On the last staff a word of the staff below lands on the last staff shifted by its space below, once.
    painter.SelectStaff(StaffKey(1));
    // Words and steps must agree when there is no staff below. The shift of 600 may be added only
    // once, by the step conversion or by the word conversion but not by both.
    EXPECT_EQ(painter.PosWordToY(0x1800400), painter.StaffStepToY(32772 | CScorePainter::kStepBelow));
    EXPECT_EQ(painter.PosWordToY(0x1800400), 3640 + 720 + 600);
    EXPECT_DOUBLE_EQ(painter.PosWordToYExact(0x1800400), 3640 + 720 + 600);
    // A fraction of 255 is a full half space, so it ends 180 pixels higher, where the next step
    // begins.
    EXPECT_EQ(painter.PosWordToY(0x1800400 + 255), 3640 + 720 + 600 - 180);
}

TEST_F(PainterTest, DeviceYBackToStepsAndWords)
{
    LayOutStaves(3);
    painter.SelectStaff(StaffKey(1));
    // Covers eight steps below the bottom line up to eight steps above the top line, so positions
    // outside the staff are converted back too.
    for (std::int32_t step = 32760; step <= 32784; ++step) {
        const std::int32_t y = painter.StaffStepToY(step);
        // The step was passed without a selector, but the result carries the one for the own
        // staff. Without snapping, distant positions also stay on this staff.
        EXPECT_EQ(painter.PositionToStaffStep(y, false, 0), step | CScorePainter::kStepOwn) << step;
        EXPECT_EQ(painter.YToStaffPosition(y, false, 0), (step | CScorePainter::kStepOwn) << 8) << step;
    }
    // Half way between two steps, rounding goes to the nearer one.
    const std::int32_t between = painter.StaffStepToY(32770) - 60;
    // The point is 60 pixels above step 32770, a third of the 180 pixel step. The nearer step is
    // therefore still 32770, and the word keeps the rest as the fraction 60 * 255 / 180 = 85.
    EXPECT_EQ(painter.PositionToStaffStep(between, false, 0), 32770 | CScorePainter::kStepOwn);
    EXPECT_EQ(painter.YToStaffPosition(between, false, 0), ((32770 | CScorePainter::kStepOwn) << 8) + 85);

    // Snapping: a point far above the middle staff belongs to the staff above, far below to the staff below.
    const std::int32_t highUp = painter.StaffStepToY(32784);
    // The mask drops the step number in the low 16 bits and leaves the staff selector. The point
    // is 1440 above the top line of staff 1, at y 2200, and so within staff 0.
    EXPECT_EQ(painter.PositionToStaffStep(highUp, true, 0) & 0x2F0000, CScorePainter::kStepAbove);
    const std::int32_t lowDown = painter.StaffStepToY(32760);
    EXPECT_EQ(painter.PositionToStaffStep(lowDown, true, 0) & 0x2F0000, CScorePainter::kStepBelow);
    const std::int32_t inside = painter.StaffStepToY(32772);
    EXPECT_EQ(painter.PositionToStaffStep(inside, true, 0), 32772 | CScorePainter::kStepOwn);
    // A word of the staff above converts back to the same device y.
    const std::int32_t word = painter.YToStaffPosition(highUp, true, 0);
    EXPECT_EQ(word & 0x2F000000, CScorePainter::kWordAbove);
    // y 2200 is 240 above the bottom line of staff 0: one step and 60 pixels, stored as the
    // fraction 85. Going back, 85 * 180 / 255 is 60 again, so nothing is lost.
    EXPECT_EQ(painter.PosWordToY(word), highUp);
}

TEST_F(PainterTest, ZoomScalesStavesAndPrinterZoomKeepsItsFactor)
{
    LayOutStaves(1, 50.0);
    painter.SelectStaff(StaffKey(0));
    EXPECT_EQ(painter.GetStaffSpacing(), 180);
    EXPECT_EQ(painter.StaffStepToY(32776), 500);
    // The rectangle reaches past the page at the right and bottom. QRect built from two points
    // includes both corners, so the corner itself is compared here.
    EXPECT_EQ(painter.GetPageRect(0), QRect(QPoint(0, 0), QPoint(10000 + 228 + 1, 14000 + 228 + 1)));

    LayOutStaves(1, 1.0);  // tiny zoom: the spacing never falls below 2
    // 360 * 0.01 = 3.6 is truncated to 3.
    EXPECT_EQ(painter.GetStaffSpacing(), 3);
    LayOutStaves(1, 0.5);
    // 360 * 0.005 = 1.8 would truncate to 1, so the lower limit of 2 applies.
    EXPECT_EQ(painter.GetStaffSpacing(), 2);

    // A page inch prints as 0.97 inch: 97/9144 of the smaller printer resolution.
    EXPECT_DOUBLE_EQ(CScorePainter::PrinterZoom(600, 300), 300 * 0.010608048993875767);
    // The zoom is a percentage, hence the factor 0.01. An inch of 9144 page units at 600 dots
    // comes to 0.97 * 600 = 582 dots.
    EXPECT_NEAR(CScorePainter::PrinterZoom(600, 600) * 0.01 * 9144, 0.97 * 600, 1e-6);
}

namespace {

// One placement mode with the right-page flag of each page added and the origin expected for it.
struct TPlacementCase {
    int mode;
    std::vector<bool> rightPages;
    std::vector<QPoint> origins;  // page units
};

}  // namespace

TEST_F(PainterTest, PagePlacementModes)
{
    const int w = 10000, h = 14000, g = CScorePainter::kPageGap;
    // Mode 0 puts pages in a row, 1 and 3 in a column. Mode 2 lays out pairs: a first page marked
    // as a right page fills its row alone, then two pages share a row. Mode 4 puts its pages at 0,
    // 0 without the 3600 margin, and 7 puts both on the same spot inside the margin.
    const std::vector<TPlacementCase> cases = {
        {0, {false, false, false}, {{3600, 3600}, {3600 + w + 3 * g, 3600}, {3600 + 2 * (w + 3 * g), 3600}}},
        {1, {false, false}, {{3600, 3600}, {3600, 3600 + h + 3 * g}}},
        {3, {false, false}, {{3600, 3600}, {3600, 3600 + h + 3 * g}}},
        {2,
         {true, false, false, false},
         {{3600, 3600}, {3600, 3600 + h + 3 * g}, {3600 + w + 3 * g, 3600 + h + 3 * g}, {3600, 3600 + 2 * (h + 3 * g)}}},
        {4, {false, true, false}, {{0, 0}, {0, 0}, {0, 0}}},
        {7, {false, false}, {{3600, 3600}, {3600, 3600}}},
    };
    for (const TPlacementCase& c : cases) {
        // Resetting has to drop the pages of the previous case as well as set the mode, or the
        // page count below would not match.
        painter.ResetLayout(c.mode);
        for (std::size_t i = 0; i < c.rightPages.size(); ++i)
            painter.AddPage(PageKey(static_cast<int>(i)), w, h, 0, 0, 0, 0, 0, 0, c.rightPages[i]);
        ASSERT_EQ(painter.GetPageCount(), static_cast<int>(c.origins.size()));
        for (std::size_t i = 0; i < c.origins.size(); ++i)
            EXPECT_EQ(painter.GetPageOriginUnits(static_cast<int>(i)), c.origins[i]) << "mode " << c.mode << " page " << i;
    }
    // The canvas holds the largest right and bottom edges.
    painter.ResetLayout(0);
    painter.AddPage(PageKey(0), w, h, 0, 0, 0, 0, 0, 0, false);
    painter.AddPage(PageKey(1), w, h + 100, 0, 0, 0, 0, 0, 0, false);
    // The width ends at the right edge of the second page, with no margin added after it. The
    // height follows the taller second page, not the first.
    EXPECT_EQ(painter.GetCanvasWidth(), 3600 + 2 * w + 3 * g);
    EXPECT_EQ(painter.GetCanvasHeight(), 3600 + h + 100);
}

TEST_F(PainterTest, PageAtPointAndPageQueries)
{
    painter.ResetLayout(0);
    painter.AddPage(PageKey(0), 10000, 14000, 0, 0, 0, 0, 0, 0, false);
    painter.AddPage(PageKey(1), 10000, 14000, 0, 0, 0, 0, 0, 0, false);
    const int secondLeft = 3600 + 10000 + 3 * CScorePainter::kPageGap;
    EXPECT_EQ(painter.PageAtPoint({3600, 3600}), 0);            // left and top inclusive
    // The last pixel inside: 3600 + 10000 - 1 = 13599 and 3600 + 14000 - 1 = 17599.
    EXPECT_EQ(painter.PageAtPoint({13599, 17599}), 0);
    EXPECT_EQ(painter.PageAtPoint({13600, 5000}), -1);          // right edge excluded, gap between pages
    EXPECT_EQ(painter.PageAtPoint({5000, 17600}), -1);          // bottom edge excluded
    EXPECT_EQ(painter.PageAtPoint({secondLeft, 3600}), 1);
    EXPECT_EQ(painter.PageAtPoint({0, 0}), -1);

    EXPECT_EQ(painter.GetPageOrigin(1), QPoint(secondLeft, 3600));
    EXPECT_EQ(painter.GetPageOrigin(2), QPoint(0, 0));
    // An index out of range gives a rectangle with both corners at 0, 0. That is not equal to a
    // default QRect, whose right and bottom are -1.
    EXPECT_EQ(painter.GetPageBounds(-1), QRect(QPoint(0, 0), QPoint(0, 0)));
    EXPECT_EQ(painter.GetPageBounds(0), QRect(QPoint(3600, 3600), QPoint(13600, 17600)));
    // Unlike the page bounds, this rectangle adds 458 pixels at the right and the bottom.
    EXPECT_EQ(painter.GetPageRect(0), QRect(QPoint(3600, 3600), QPoint(13600 + 458, 17600 + 458)));
    EXPECT_EQ(painter.GetPageRect(5), QRect(QPoint(0, 0), QPoint(0, 0)));
}

TEST_F(PainterTest, StaffOriginsAndSelectionOfUnknownKeys)
{
    // Mode 4 places the page at 0, 0, so the page and staff offsets show up directly in the
    // expected values.
    painter.ResetLayout(4);
    painter.AddPage(PageKey(0), 20000, 28000, 700, 1000, 500, 500, 300, 200, false);
    painter.AddStaff(0, StaffKey(0), 250, 100, 5, 360, 600, 1, false, false, true, true, false, {});
    painter.SelectStaff(StaffKey(0));
    // The page's 700 plus the staff's own 250.
    EXPECT_EQ(painter.LoadStaffOrigin(), 950);
    EXPECT_EQ(painter.StaffStepToY(32776), 1000 + 300 + 200 + 100);
    // The label's y leaves out the staff's own offset of 100: 1000 + 300 + 200 = 1500.
    EXPECT_EQ(painter.GetStaffLabelPoint(StaffKey(0)), QPoint(10, 1500));
    painter.SaveOrigin();
    // A value unlike the loaded origin shows that RestoreOrigin brings back 950 and does not
    // merely keep what is set.
    painter.SetOrigin(5000);
    painter.RestoreOrigin();
    EXPECT_EQ(painter.GetOrigin(), 950);
    // The bounds take the whole page width, not the staff's origin. Five lines have four spaces
    // between them: 4 * 360 = 1440.
    EXPECT_EQ(painter.GetStaffBounds(), QRect(QPoint(0, 1600), QPoint(20000, 1600 + 1440)));
    // The page staff refreshes an ossia staff's ranges before drawing.
    painter.SetStaffRanges({{100, 200}});
    EXPECT_EQ(painter.GetPage(0).staves[0].ranges, (TStaffRanges{{100, 200}}));
    // No staff has this key, yet the indices must still name an existing page and staff.
    painter.SelectStaff(StaffKey(9));
    EXPECT_EQ(painter.GetCurrentPageIndex(), 0);
    EXPECT_EQ(painter.GetCurrentStaffIndex(), 0);
}

TEST_F(PainterTest, RectangleVisibilityTestsTheWidenedHorizontalExtent)
{
    LayOutStaves(1);
    // The rectangle's x values are relative to the origin, so this fixes its place on the device.
    painter.SetOrigin(1000);
    CLayoutRect rect;
    rect.x1 = 0;
    rect.x2 = 200;  // device 1000 to 1200, width 200
    const QRect farRight(QPoint(1400, 0), QPoint(2000, 100));
    const QRect beyond(QPoint(1401, 0), QPoint(2000, 100));
    const QRect left(QPoint(0, 0), QPoint(800, 100));
    const QRect farLeft(QPoint(0, 0), QPoint(799, 100));
    // The extent is widened by the rectangle's own width on both sides, to 800 to 1400. Areas that
    // only touch these limits still count as visible, and one pixel further out does not.
    EXPECT_TRUE(painter.IsRectVisible(&rect, &farRight));
    EXPECT_FALSE(painter.IsRectVisible(&rect, &beyond));
    EXPECT_TRUE(painter.IsRectVisible(&rect, &left));
    EXPECT_FALSE(painter.IsRectVisible(&rect, &farLeft));
    // Without an area to test against, the rectangle counts as visible.
    EXPECT_TRUE(painter.IsRectVisible(&rect, nullptr));
}

// ---------------------------------------------------------------------------------------------------------------
// Colours

TEST_F(PainterTest, ColourSlotsComeFromTheSettingsAtEachBeginPaint)
{
    painter.BeginPaint(&device, false);
    EXPECT_EQ(painter.GetDefaultColour(), 0x000000u);
    EXPECT_EQ(painter.GetColourSlot(1), 0x0000CCu);  // red in the low byte
    EXPECT_EQ(painter.GetColourSlot(7), 0x99FF99u);
    EXPECT_EQ(painter.GetColourSlot(11), 0xFFD639u);
    EXPECT_EQ(painter.GetColourSlot(12), 0xFFFFFFu);
    EXPECT_EQ(painter.GetColourSlot(13), 0xC0FFFFu);
    EXPECT_EQ(painter.GetColourSlot(14), 0xFFAAFFu);
    EXPECT_EQ(painter.GetColourSlot(16), 0x808080u);
    painter.EndPaint();

    // Changed between two paints, because the slots are filled at BeginPaint and a change during
    // painting would not reach them.
    app.SetOptionColor(1565, 0x123456);
    painter.BeginPaint(&device, false);
    EXPECT_EQ(painter.GetColourSlot(10), 0x123456u);
    // The flag 0x02 picks slot 10 and returns it without fading, although 0x08 is not set.
    EXPECT_EQ(painter.PickColour(-1, 0x02, 0), 0x123456u);
    painter.EndPaint();
}

TEST_F(PainterTest, PickColourFollowsStateFlagsVoicesAndFading)
{
    app.SetOptionColor(1554 + 2, 0x00CC00);
    painter.BeginPaint(&device, false);
    painter.SetVoiceColours(true);
    // Without the flag 0x08 a colour is faded. For black each byte becomes (0 + 2 * 255) / 3 = 170
    // = 0xAA.
    EXPECT_EQ(painter.PickColour(-1, 0, 0), 0xAAAAAAu);  // faded toward the white page
    EXPECT_EQ(painter.PickColour(-1, 0x08, 0), 0u);
    // The flag 0x80 outranks both the voice colour and the flag 0x01.
    EXPECT_EQ(painter.PickColour(2, 0x80 | 0x08 | 0x01, 0), 0u);
    // The flag 0x10 outranks the colour of the voice. It picks slot 7 while voice colours are on
    // and slot 4 once they are off, as checked further down.
    EXPECT_EQ(painter.PickColour(2, 0x10 | 0x08, 0), painter.GetColourSlot(7));
    EXPECT_EQ(painter.PickColour(2, 0x08, 0), 0x00CC00u);
    EXPECT_EQ(painter.PickColour(1, 0x20, 0), painter.GetColourSlot(12));
    EXPECT_EQ(painter.PickColour(1, 0x04 | 0x08, 0), painter.GetColourSlot(11));
    // The slot colour comes back as it is, even though 0x08 is missing here.
    EXPECT_EQ(painter.PickColour(1, 0x01, 0), painter.GetColourSlot(9));
    // With 0x40 the colour passed as the last argument is used instead of a slot.
    EXPECT_EQ(painter.PickColour(-1, 0x40 | 0x08, 0x123456), 0x123456u);
    // Fading each byte: (c + 2 × 0xFF) / 3.
    EXPECT_EQ(painter.PickColour(-1, 0x40, 0x000030), MakeColorRef((0x30 + 2 * 0xFF) / 3, 0xAA, 0xAA));
    painter.SetVoiceColours(false);
    EXPECT_EQ(painter.PickColour(2, 0x10 | 0x08, 0), painter.GetColourSlot(4));
    EXPECT_EQ(painter.PickColour(2, 0x08, 0), painter.GetDefaultColour());
    // The light colour: (7 × page + default) / 8 per byte.
    EXPECT_EQ(painter.GetLightColour(), MakeColorRef(0xDF, 0xDF, 0xDF));
    painter.EndPaint();
}

TEST_F(PainterTest, VoiceColouringSettingIsReadAtBeginPaint)
{
    // Set before BeginPaint, where the painter reads it: 0 switches voice colours off and 2
    // switches them on.
    app.SetSettingColor(160, 0);
    painter.BeginPaint(&device, false);
    EXPECT_FALSE(painter.GetVoiceColours());
    painter.EndPaint();
    app.SetSettingColor(160, 2);
    painter.BeginPaint(&device, false);
    EXPECT_TRUE(painter.GetVoiceColours());
    EXPECT_EQ(painter.GetPenWidth(), 60);
    painter.EndPaint();
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing-object stacks

TEST_F(PainterTest, StacksRestoreWhatWasSelectedAndStayBalanced)
{
    painter.BeginPaint(&device, false);
    // Kept so that the state after the last pop can be compared with the state before the first
    // push.
    const TPen pen = device.GetPen();
    const TBrush brush = device.GetBrush();
    const COLORREF text = device.GetTextColor();
    painter.PushAll(0x112233);
    // 0x80 yields black whatever the voice, which explains the zeros expected for pen, brush and
    // text.
    painter.PushColour(0x80, 2, 0);
    EXPECT_EQ(device.GetPen(), (TPen{0, 0, kPenSolid}));
    EXPECT_EQ(device.GetBrush().colour, 0u);
    EXPECT_EQ(device.GetTextColor(), 0u);
    painter.PushPen(0x445566, 3, kPenDot);
    painter.PushRop2(kRopXorPen);
    EXPECT_EQ(device.GetRasterMode(), kRopXorPen);
    // The depths are pen, brush, text colour and raster mode. PushAll and PushColour add to the
    // first three, PushPen to the pen alone and PushRop2 to the last: 3, 2, 2, 1.
    EXPECT_EQ((painter.GetStackDepths()), (std::array<std::size_t, 4>{3, 2, 2, 1}));
    painter.PopRop2(1);
    painter.PopPen(1);
    EXPECT_EQ(device.GetPen(), (TPen{0, 0, kPenSolid}));
    // Undoes PushColour and PushAll together. The additional pen must be popped before, or the pen
    // stack would be left one entry too deep.
    painter.PopAll(2);
    EXPECT_EQ(device.GetPen(), pen);
    EXPECT_EQ(device.GetBrush(), brush);
    EXPECT_EQ(device.GetTextColor(), text);
    EXPECT_EQ(device.GetRasterMode(), kRopCopyPen);
    EXPECT_EQ((painter.GetStackDepths()), (std::array<std::size_t, 4>{0, 0, 0, 0}));
    // A pop with nothing pushed changes nothing.
    painter.PopAll(1);
    // The stacks are empty at this point, so the pop has no saved pen to select.
    EXPECT_EQ(device.GetPen(), pen);
    painter.EndPaint();
}

TEST_F(PainterTest, StacksAndDrawingAreNoOpsWithoutADevice)
{
    LayOutStaves(1);
    painter.SelectStaff(StaffKey(0));
    painter.PushAll(0x112233);
    painter.PushRop2(kRopXorPen);
    // A push without a device saves nothing, so the pop that follows finds no entry either and the
    // stacks stay balanced.
    EXPECT_EQ((painter.GetStackDepths()), (std::array<std::size_t, 4>{0, 0, 0, 0}));
    painter.PopAll(1);
    painter.DrawMeasureStaff(1000, true, true, false, true);
    painter.DrawBarline(5, false, false);
    painter.DrawNoteHead(100, 4, 32772, false, 0);
    painter.DrawStem(100, 6, 32772, 32772, 0x700, false, 2);
    painter.DrawClef(7, 0, 32770, false);
    // With nothing drawn there is no area to report, so a null rectangle is returned.
    EXPECT_EQ(painter.DrawStaffPointer(100, 0), QRect());
    // Drawing after EndPaint goes nowhere either.
    painter.BeginPaint(&device, false);
    // EndPaint must detach the device, since the painter had a valid one just before.
    painter.EndPaint();
    painter.DrawMeasureStaff(1000, false, false, false, true);
    EXPECT_TRUE(device.Calls().empty());
    // Geometry still works.
    EXPECT_EQ(painter.StaffStepToY(32776), 1000);
}
