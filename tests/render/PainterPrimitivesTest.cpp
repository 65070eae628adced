/*
 * Checks what the score painter draws for page sheets, staff lines, barlines, ledger lines,
 * brackets and editor marks. Most tests lay out a page, call painter methods and then pick calls
 * by kind out of a recording device, so nothing has to be rendered. The calls pile up in that
 * device until device.Clear, which therefore stands between two figures of one test. Near the end,
 * staff lines are probed as pixels on an image, and the last test drives CQPainterDevice without
 * the painter.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "render/GlyphTable.h"
#include "render/LayoutRect.h"
#include "render/QPainterDevice.h"
#include "tests/render/RenderTestSupport.h"

using rendertest::PainterTest;

class PrimitivesTest : public rendertest::DrawingTest {
protected:
    // A snapshot in drawing order: it does not follow later drawing, so fetch it again after each
    // new figure.
    std::vector<CRecordingDevice::TCall> Rects() const { return device.CallsOf(CRecordingDevice::kRectangle); }
};

TEST_F(PrimitivesTest, PageSheetWithShadowAndMargins)
{
    Begin();
    painter.DrawPageSheet(PageKey(0), false);
    auto rects = Rects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].right, 20000);
    EXPECT_EQ(rects[0].bottom, 28000);
    EXPECT_EQ(rects[0].brush.colour, 0xFFFFFFu);
    EXPECT_EQ(rects[0].pen.colour, 0u);
    // The bottom strip starts g to the right of the sheet's left edge and is g high, which makes
    // the shadow look offset from the sheet.
    const int g = 1 + CScorePainter::kPageGap;
    EXPECT_EQ(rects[1].left, g);
    EXPECT_EQ(rects[1].top, 28000);
    EXPECT_EQ(rects[1].bottom, 28000 + g);
    EXPECT_EQ(rects[2].left, 20000);
    EXPECT_EQ(rects[2].brush.colour, 0x888888u);
    device.Clear();
    painter.DrawPageSheet(PageKey(0), true);
    EXPECT_EQ(Rects()[0].brush.colour, 0xC0FFFFu);
    device.Clear();
    painter.DrawMargins(PageKey(0), 1000, 500, 500, 500);
    const auto outline = device.CallsOf(CRecordingDevice::kPolyline);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].points.first(), QPoint(500, 1000));
    EXPECT_EQ(outline[0].points[2], QPoint(19500, 27500));
    EXPECT_EQ(outline[0].pen.colour, 0x808080u);
    device.Clear();
    painter.DrawPageSheet(PageKey(7), false);  // a page never added
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(PrimitivesTest, PageNumbersAlign)
{
    Begin();
    // The sign picks the side: -1 starts the number at the left margin, 1 ends it at the right
    // margin and 0 centres it. The flag selects the edge: 400 is measured down from 0 when true,
    // up from 28000 when false.
    painter.DrawPageNumber(PageKey(0), false, 400, 500, 500, -1, 3);
    painter.DrawPageNumber(PageKey(0), true, 400, 500, 500, 1, 3);
    painter.DrawPageNumber(PageKey(0), true, 400, 500, 500, 0, 3);
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "3");
    EXPECT_EQ(texts[0].left, 500);
    EXPECT_EQ(texts[0].top, 28000 - 400);
    const double advance = device.TextAdvance(texts[1].font, "3");
    EXPECT_NEAR(texts[1].left + advance, 19500, 1);
    EXPECT_EQ(texts[1].top, 400);
    EXPECT_NEAR(texts[2].left + advance / 2, 10000, 1);
    EXPECT_EQ(painter.GetFontSpacing(), 1000);
}

TEST_F(PrimitivesTest, PageImageIsCutToTheClip)
{
    Begin();
    QImage image(100, 100, QImage::Format_RGB32);
    // A QRect built from two corner points counts both, so width() would be 301. The expected 300
    // treats the second corner as an exclusive edge.
    painter.DrawPageImage(PageKey(0), image, QRect(QPoint(100, 200), QPoint(400, 600)));
    const auto images = device.CallsOf(CRecordingDevice::kImage);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].left, 100);
    EXPECT_EQ(images[0].top, 200);
    EXPECT_EQ(images[0].right - images[0].left, 300);
    EXPECT_EQ(images[0].bottom - images[0].top, 400);
    EXPECT_EQ(images[0].points.first(), QPoint(100, 200));
    device.Clear();
    painter.DrawPageImage(PageKey(0), image, QRect(QPoint(30000, 0), QPoint(31000, 100)));
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(PrimitivesTest, MeasureStaffLinesAndBackgrounds)
{
    Begin();
    const int g = 91;  // max(1, trunc(100 × 0.91))
    painter.DrawMeasureStaff(2000, false, false, false, false);
    auto rects = Rects();
    ASSERT_EQ(rects.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rects[i].left, 500);
        // The line runs one unit past the measure's end at 500 + 2000, so a measure that starts
        // there leaves no gap.
        EXPECT_EQ(rects[i].right, 2501);
        EXPECT_EQ(rects[i].top, 1000 + i * 360 - g / 2);
        EXPECT_EQ(rects[i].bottom - rects[i].top, g);
    }
    device.Clear();
    painter.DrawMeasureStaff(2000, true, true, false, false);
    rects = Rects();
    // The background comes first, so that the five lines drawn after it stay visible on top.
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[0].brush.colour, painter.GetColourSlot(15));
    EXPECT_EQ(rects[0].bottom, 1000 + 1440);
    ASSERT_EQ(device.CallsOf(CRecordingDevice::kText).size(), 1u);  // the measure-repeat sign
    device.Clear();
    painter.DrawMeasureStaff(2000, false, false, true, false);
    EXPECT_EQ(Rects()[0].brush.colour, painter.GetColourSlot(14));
    // Printing is chosen in BeginPaint, so the screen pass is closed and a new one opened. Clear
    // follows, so that only the staff is counted.
    painter.EndPaint();
    painter.BeginPaint(&device, true);
    device.Clear();
    painter.DrawMeasureStaff(2000, false, false, true, false);  // faults are not printed
    EXPECT_EQ(Rects().size(), 5u);
}

namespace {

// One call of DrawBarline and the figure expected from it. The rows keep start false; start and
// end together have their own loop.
struct TBarlineCase {
    int kind;
    bool start;
    bool end;
    std::vector<int> barWidths;  // widths of the bars drawn, left to right as drawn
    int dotCount;                // repeat dots (two per staff)
};

}  // namespace

TEST_F(PrimitivesTest, BarlineFigures)
{
    Begin();
    const int thin = 91, thick = 274;
    const std::vector<TBarlineCase> cases = {
        {0, false, false, {}, 0},
        {1, false, false, {thin}, 0},
        {2, false, false, {thin, thin}, 0},
        {3, false, false, {thick, thin}, 0},
        {4, false, false, {thick, thin}, 2},
        {5, false, false, {thick, thin}, 2},
        {6, false, false, {thick, thin, thin}, 4},
        {7, false, false, {thick, thin}, 2},
        {8, false, false, {thick, thin}, 2},
        {6, false, true, {thick, thin}, 2},  // the kind-5 figure
        {4, false, true, {thin}, 0},
        {7, false, true, {thin, thin}, 0},
        {8, false, true, {thick, thin}, 0},
    };
    // A bar that is both start and end loses its figure: each of these kinds shrinks to one thin
    // bar.
    for (int kind = 2; kind <= 8; ++kind) {
        device.Clear();
        painter.DrawBarline(kind, true, true);
        EXPECT_EQ(Rects().size(), 1u) << kind;
        EXPECT_EQ(Rects()[0].right - Rects()[0].left, thin);
    }
    // With end set, kind 6 keeps the dots of one side only, two instead of four, while kinds 4, 7
    // and 8 lose theirs.
    for (const TBarlineCase& c : cases) {
        device.Clear();
        painter.DrawBarline(c.kind, c.start, c.end);
        std::vector<int> widths;
        for (const auto& rect : Rects())
            widths.push_back(rect.right - rect.left);
        EXPECT_EQ(widths, c.barWidths) << c.kind << " end " << c.end;
        EXPECT_EQ(device.CallsOf(CRecordingDevice::kText).size(), static_cast<std::size_t>(c.dotCount)) << c.kind;
    }
    // A thin bar at the origin reaches from the top line to the bottom line, widened by half a line.
    device.Clear();
    painter.DrawBarline(1, false, false);
    // The outer lines lie at 1000 and 1000 + 4 × 360 = 2440. Half of 91, truncated to 45, is added
    // at both ends to cover their full thickness.
    EXPECT_EQ(Rects()[0].left, 500);
    EXPECT_EQ(Rects()[0].top, 1000 - 45);
    EXPECT_EQ(Rects()[0].bottom, 2440 + 45);
}

TEST_F(PrimitivesTest, BarsJoinStavesAndLeaveGapsAtHiddenOssias)
{
    painter.SetZoom(100);
    painter.ResetLayout(4);
    painter.AddPage(PageKey(0), 20000, 28000, 500, 1000, 500, 500, 0, 0, false);
    // Three staves in a system: the middle one is an ossia shown only from 0 to 1000.
    painter.AddStaff(0, StaffKey(0), 0, 0, 5, 360, 600, 3, false, true, true, false, false, {});
    painter.AddStaff(1, StaffKey(1), 0, 600, 5, 360, 600, 3, true, true, false, false, true, {{0, 1000}});
    painter.AddStaff(2, StaffKey(2), 0, 600, 5, 360, 600, 3, true, false, false, true, false, {});
    painter.SelectStaff(StaffKey(0));
    painter.LoadStaffOrigin();
    painter.BeginPaint(&device, false);
    // This reference is used only until ResetLayout; for the rebuilt layout the last check calls
    // GetPage again.
    const auto& page = painter.GetPage(0);

    painter.SetOrigin(500 + 500);  // inside the ossia's range: three bars joined
    painter.DrawBarline(1, false, false);
    auto rects = Rects();
    // One bar for each visible staff. A joined bar starts at the top line of the staff above, not
    // at its bottom line, so neighbouring bars overlap.
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[1].top, page.staves[0].top - 45);
    EXPECT_EQ(rects[2].top, page.staves[1].top - 45);

    device.Clear();
    painter.SetOrigin(500 + 3000);  // outside: the ossia is skipped; the staff below reaches up past it
    painter.DrawBarline(1, false, false);
    rects = Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].top, page.staves[0].top - 45);

    // Without the join below the ossia the bar leaves a gap there.
    painter.ResetLayout(4);
    painter.AddPage(PageKey(0), 20000, 28000, 500, 1000, 500, 500, 0, 0, false);
    painter.AddStaff(0, StaffKey(0), 0, 0, 5, 360, 600, 3, false, true, true, false, false, {});
    // Only the second flag of the ossia differs from the first layout. With the ossia hidden, the
    // third staff now starts its bar at its own top line.
    painter.AddStaff(1, StaffKey(1), 0, 600, 5, 360, 600, 3, true, false, false, false, true, {{0, 1000}});
    painter.AddStaff(2, StaffKey(2), 0, 600, 5, 360, 600, 3, true, false, false, true, false, {});
    painter.SelectStaff(StaffKey(0));
    device.Clear();
    painter.SetOrigin(500 + 3000);
    painter.DrawBarline(1, false, false);
    rects = Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].top, painter.GetPage(0).staves[2].top - 45);
}

TEST_F(PrimitivesTest, LedgerLinesReachByHeadKind)
{
    Begin();
    const int d = 360, t = 91;
    // Steps grow upwards, two to a spacing, and the staff covers 32768 to 32776. Ledger lines lie
    // on even steps outside it, so a note on 32761 hangs just below the third one, 32762.
    painter.DrawLedgerLines(100, 32761, 32761, 32761, 32761, 2);
    auto rects = Rects();
    ASSERT_EQ(rects.size(), 3u);
    const std::int32_t steps[] = {32766, 32764, 32762};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rects[i].top, painter.StaffStepToY(steps[i]) - t / 2);
        // Head kind 2 reaches 7/4 of a spacing, 630 units, to each side of x 500 + 100; kind 0
        // further down reaches 540.
        EXPECT_EQ(rects[i].left, 600 - 7 * d / 4);
        EXPECT_EQ(rects[i].right, 600 + 7 * d / 4);
    }
    device.Clear();
    painter.DrawLedgerLines(100, 32781, 32781, 32781, 32781, 2);
    rects = Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].top, painter.StaffStepToY(32778) - t / 2);
    EXPECT_EQ(rects[1].top, painter.StaffStepToY(32780) - t / 2);
    EXPECT_EQ(rects[1].right - rects[1].left, 2 * (7 * d / 4));
    device.Clear();
    // A second below the staff with the lower note on the right: narrow on the left where only it lies.
    painter.DrawLedgerLines(100, 32765, 32765, 32763, 32763, 0);
    rects = Rects();
    // The first pair of steps is the left head, the second the right one. On the side whose note
    // does not reach a line, it extends 180 units instead of 540.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 600 - 6 * d / 4);  // 32766: both notes reach it
    EXPECT_EQ(rects[1].left, 600 - d / 2);      // 32764: below the left note
    EXPECT_EQ(rects[1].right, 600 + 6 * d / 4);
    device.Clear();
    painter.DrawLedgerLines(100, 32770, 32774, 32770, 32774, 0);  // inside the staff: none
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(PrimitivesTest, BracesBracketsAndEndings)
{
    Begin(2);
    painter.DrawBracket(StaffKey(0), StaffKey(1));
    auto rects = Rects();
    ASSERT_EQ(rects.size(), 1u);
    const int b = 274;
    // The bracket is one thick bar wide and stands two away from the staff, from x -322 to -48,
    // past the 500 margin.
    EXPECT_EQ(rects[0].left, 500 - 3 * b);
    EXPECT_EQ(rects[0].right, 500 - 2 * b);
    EXPECT_EQ(rects[0].top, 1000);
    EXPECT_EQ(rects[0].bottom, painter.GetPage(0).staves[1].Bottom());
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kText).size(), 2u);
    device.Clear();
    painter.DrawBrace(StaffKey(0), StaffKey(1), true);
    const auto brace = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(brace.size(), 1u);
    EXPECT_EQ(brace[0].text, "{");
    // The brace has to end near 500 - 4 × 274 = -596, which keeps it clear of the bracket's left
    // edge at -322.
    EXPECT_LT(brace[0].left + device.TextAdvance(brace[0].font, "{"), 500 - 4 * b + 2);
    device.Clear();
    painter.SelectStaff(StaffKey(0));
    painter.SetOrigin(1000);
    // The third argument is a bit mask with bit 0 for the first ending: 0b101 has bits 0 and 2
    // set, hence the numbers 1 and 3.
    painter.DrawEndings(false, false, 0b101, true);
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, " 1. 3.");
    EXPECT_EQ(Rects().size(), 4u);
    device.Clear();
    painter.DrawEndings(true, true, 1, true);  // at both ends: neither the numbers nor the close
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(PrimitivesTest, EditorMarksHandlesAndPointer)
{
    Begin();
    CEditHandlePool pool;
    CEditHandle& a = pool[pool.Allocate()];
    // The reference a is still used after this second Allocate, so the pool must not move its
    // handles when it hands out another.
    CEditHandle& b = pool[pool.Allocate()];
    a.x = 100;
    // In these position words 0x100 is one staff step, half a spacing. The handles are 0x400
    // apart, so they land 720 units apart, at device y 1720 and 1000.
    a.y = 0x8800400;
    b.x = 300;
    b.y = 0x8800800;
    a.PairWith(b.index);
    painter.DrawEditHandle(a);
    painter.DrawEditHandle(b);
    EXPECT_EQ(a.devX, 600);
    EXPECT_EQ(a.devY, 1720);
    auto rects = Rects();
    EXPECT_EQ(rects[0].left, 598);
    EXPECT_EQ(rects[0].right, 603);
    EXPECT_EQ(rects[0].pen.colour, 0x555555u);
    EXPECT_EQ(rects[0].brush.colour, painter.GetColourSlot(10));
    painter.DrawHandleLink(a);
    const auto lines = device.CallsOf(CRecordingDevice::kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen.style, kPenDot);
    EXPECT_EQ(QPoint(lines[0].right, lines[0].bottom), QPoint(800, 1000));

    device.Clear();
    const QRect pointer = painter.DrawStaffPointer(100, 0);
    EXPECT_EQ(pointer, QRect(QPoint(590, 1713), QPoint(597, 1727)));
    painter.DrawVelocityBar(100, 0x8800800);
    painter.DrawTempoLevel(100, 200, 0x8800400);
    painter.DrawSystemHighlight(StaffKey(0), StaffKey(0));
    painter.DrawStaffBandMarks(StaffKey(0), StaffKey(0));
    // The marks above are drawn without a Clear between them, so index 0 is the first of its kind
    // in the group and 3 the total. Reordering the calls can shift both.
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kLine)[0].pen, (TPen{0x00AA00, 3, kPenSolid}));
    EXPECT_EQ(Rects()[0].brush.colour, painter.GetLightColour());
    EXPECT_EQ(Rects().size(), 3u);
}

TEST_F(PrimitivesTest, DragFrameIsOverlayState)
{
    Begin();
    const QRect limit(QPoint(0, 0), QPoint(1000, 1000));
    // A width of 200 from x 100 ends at 299, so the points checked next lie in the first and last
    // columns of the 5 wide band.
    const QRegion band = painter.DrawDragFrame(QRect(100, 100, 200, 100), 5, 5, nullptr, 0, 0, limit, limit);
    EXPECT_TRUE(band.contains(QPoint(100, 100)));
    EXPECT_TRUE(band.contains(QPoint(299, 150)));
    EXPECT_FALSE(band.contains(QPoint(200, 150)));  // the inside stays clear
    EXPECT_TRUE(device.Calls().empty());            // nothing is drawn until the overlay is painted
    painter.DrawOverlay();
    // One call inverts the whole region; inverting four overlapping sides one by one would turn
    // the corners back.
    ASSERT_EQ(device.CallsOf(CRecordingDevice::kInvert).size(), 1u);
    // Moving the frame replaces it; the old one is gone with the next repaint.
    const QRect old(100, 100, 200, 100);
    painter.DrawDragFrame(QRect(400, 400, 50, 50), 5, 5, &old, 5, 5, limit, limit);
    EXPECT_FALSE(painter.GetDragFrame().contains(QPoint(100, 100)));
    EXPECT_TRUE(painter.GetDragFrame().contains(QPoint(400, 400)));
    painter.DrawDragFrame(QRect(), 5, 5, nullptr, 0, 0, limit, limit);
    EXPECT_TRUE(painter.GetDragFrame().isEmpty());
}

TEST_F(PrimitivesTest, OssiaClipStrips)
{
    Begin();
    // Ranges count from the staff's left edge at 500, so the strips cover x 500 to 1500 and 2500
    // to 3000. They reach beyond the page: y 31000 is inside although it ends at 28000.
    painter.ClipToRanges({{0, 1000}, {2000, 2500}});
    const auto clips = device.CallsOf(CRecordingDevice::kClip);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_TRUE(clips[0].region.contains(QPoint(500, 100)));
    EXPECT_FALSE(clips[0].region.contains(QPoint(2000, 100)));
    EXPECT_TRUE(clips[0].region.contains(QPoint(2600, 31000)));
    painter.ClearClip();
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kClearClip).size(), 1u);
}

// Pixel probes: staff lines on an image are dark where they lie and the spaces stay white.
TEST_F(PrimitivesTest, StaffLinesOnAnImage)
{
    LayOutStaves(1, 10.0);  // spacing 36, top 100
    painter.SelectStaff(StaffKey(0));
    painter.LoadStaffOrigin();
    const QImage image = rendertest::DrawOnImage(painter, 2100, 400, [this] {
        painter.DrawMeasureStaff(10000, false, false, false, false);
        painter.DrawBarline(3, false, false);
    });
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(qGray(image.pixel(200, 100 + i * 36)), 0) << i;
        EXPECT_EQ(qGray(image.pixel(200, 100 + i * 36 + 18)), 255) << i;
    }
    // Row 118 is midway between the first two lines, so only the bar can make it dark.
    EXPECT_EQ(qGray(image.pixel(50, 118)), 0);   // the thick bar at the origin (x 50)
    EXPECT_EQ(qGray(image.pixel(50, 90)), 255);  // nothing above the top line
}

// The QPainter device: rectangles leave their right and bottom edges out, and a figure drawn twice in the
// exclusive-or raster mode is gone again.
TEST(QPainterDevice, RectangleEdgesAndExclusiveOr)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter qp(&image);
    CQPainterDevice device(qp);
    device.SetPen({0, 0, kPenSolid});
    device.SetBrush({0, false});
    device.DrawRectangle(10, 10, 20, 20);
    device.SetRasterMode(kRopXorPen);
    device.SetPen({0xFFFFFF, 0, kPenSolid});
    device.SetBrush({0xFFFFFF, false});
    device.DrawRectangle(50, 50, 60, 60);
    // An image can have only one active QPainter, so this one ends before the second starts.
    qp.end();
    EXPECT_EQ(qGray(image.pixel(10, 10)), 0);
    EXPECT_EQ(qGray(image.pixel(19, 19)), 0);
    EXPECT_EQ(qGray(image.pixel(20, 15)), 255);
    EXPECT_EQ(qGray(image.pixel(15, 20)), 255);
    EXPECT_EQ(qGray(image.pixel(55, 55)), 0);  // white xor white

    QPainter again(&image);
    CQPainterDevice second(again);
    // A new painter starts with default state, so mode, pen and brush are set again. The undoing
    // rests on the pixels alone: white xor white gave 0, and white xor 0 gives white.
    second.SetRasterMode(kRopXorPen);
    second.SetPen({0xFFFFFF, 0, kPenSolid});
    second.SetBrush({0xFFFFFF, false});
    second.DrawRectangle(50, 50, 60, 60);
    again.end();
    EXPECT_EQ(qGray(image.pixel(55, 55)), 255);
}
