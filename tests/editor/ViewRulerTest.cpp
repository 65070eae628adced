/*
 * Pins down the rulers along the top and left edges of the editor view at three levels: label and
 * tick arithmetic, picking and dragging of markers, and painted pixels. The arithmetic tests need
 * no ruler object: zoom and page unit give pixels per display unit, from which a static function
 * computes the scale for a page origin, scroll offset and strip length. The marker tests send
 * press, move and release to a ruler whose view supplies zoom, scroll and page origin, and two
 * callbacks record the results. The picture tests paint both strips into one image, top first, and
 * probe single pixels.
 */
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include "editor/ScrollZoom.h"
#include "editor/ViewRuler.h"

namespace {

std::vector<double> Positions(const std::vector<RulerScale::Label>& labels)
{
    std::vector<double> at;
    for (const auto& label : labels)
        at.push_back(label.at);
    return at;
}

std::vector<int> Numbers(const std::vector<RulerScale::Label>& labels)
{
    std::vector<int> numbers;
    for (const auto& label : labels)
        numbers.push_back(label.number);
    return numbers;
}

TEST(RulerScale, PixelsPerDisplayUnitFollowThePageUnits)
{
    // Zoom counts for units 0 and 1: 2.0 * 91.44 = 182.88 and 2.0 * 36 = 72. For the other two
    // values, one of them negative, a display unit stays one pixel even at zoom 2.
    EXPECT_DOUBLE_EQ(PixelsPerDisplayUnit(2.0, 0), 182.88);
    EXPECT_DOUBLE_EQ(PixelsPerDisplayUnit(2.0, 1), 72.0);
    EXPECT_DOUBLE_EQ(PixelsPerDisplayUnit(2.0, 2), 1.0);
    EXPECT_DOUBLE_EQ(PixelsPerDisplayUnit(2.0, -1), 1.0);
}

TEST(RulerScale, TwentyPixelCentimetresAreLabelledEveryTwoWithoutTicks)
{
    // Dividing by 36 cancels the factor of unit 1, so a unit is 20 pixels wide. One unit misses
    // the 30 pixels a label needs and two give the step of 40. The label at 200 shows that the far
    // end of the strip still counts.
    const RulerScale scale = CViewRuler::ComputeScale(PixelsPerDisplayUnit(20.0 / 36.0, 1), 0, 0, 200);
    EXPECT_DOUBLE_EQ(scale.step, 40.0);
    EXPECT_EQ(scale.unitsPerLabel, 2);
    EXPECT_EQ(Positions(scale.labels), (std::vector<double> { 0, 40, 80, 120, 160, 200 }));
    EXPECT_EQ(Numbers(scale.labels), (std::vector<int> { 0, 2, 4, 6, 8, 10 }));
    EXPECT_TRUE(scale.halfTicks.empty());
    EXPECT_TRUE(scale.quarterTicks.empty());
}

TEST(RulerScale, InchOfNinetySixPixelsGetsHalfAndQuarterTicks)
{
    const RulerScale scale = CViewRuler::ComputeScale(PixelsPerDisplayUnit(96.0 / 91.44, 0), 0, 0, 400);
    EXPECT_EQ(scale.unitsPerLabel, 1);
    ASSERT_EQ(scale.labels.size(), 5u);
    EXPECT_NEAR(scale.labels[4].at, 384.0, 1e-9);
    EXPECT_EQ(Numbers(scale.labels), (std::vector<int> { 0, 1, 2, 3, 4 }));
    // Half ticks lie 48 pixels before each label, so the first one falls outside the strip at -48.
    // Quarter ticks lie 24 pixels to either side of a label; the one after the last label would be
    // at 384 + 24 = 408, past the 400 of the strip, and is not expected.
    const std::vector<double> half = { -48, 48, 144, 240, 336 };
    const std::vector<double> quarter = { -24, 24, 72, 120, 168, 216, 264, 312, 360 };
    // The sizes are asserted, not just expected, because the loops below index both vectors.
    ASSERT_EQ(scale.halfTicks.size(), half.size());
    for (std::size_t i = 0; i < half.size(); ++i)
        EXPECT_NEAR(scale.halfTicks[i], half[i], 1e-9) << i;
    ASSERT_EQ(scale.quarterTicks.size(), quarter.size());
    for (std::size_t i = 0; i < quarter.size(); ++i)
        EXPECT_NEAR(scale.quarterTicks[i], quarter[i], 1e-9) << i;
}

TEST(RulerScale, OtherPageUnitsCountPixelsInStepsOfThirty)
{
    // The zero point is 60 pixels into the strip. Numbers are distances from it without a sign, so
    // they fall from 60 to 0 and rise again to 30 at pixel 90.
    const RulerScale scale = CViewRuler::ComputeScale(PixelsPerDisplayUnit(1.0, 7), 60, 0, 100);
    EXPECT_EQ(scale.unitsPerLabel, 30);
    EXPECT_EQ(Positions(scale.labels), (std::vector<double> { 0, 30, 60, 90 }));
    EXPECT_EQ(Numbers(scale.labels), (std::vector<int> { 60, 30, 0, 30 }));
    EXPECT_TRUE(scale.halfTicks.empty());
}

TEST(RulerScale, LabelStepIsTheSmallestMultipleReachingThirtyPixels)
{
    struct Case {
        double unit;
        int unitsPerLabel;
    };
    // With 7.8 pixels three units reach only 23.4, so four are needed (31.2); 29.99 just misses
    // and doubles to 59.98, while exactly 30 is enough.
    for (const Case c : { Case { 15.0, 2 }, Case { 10.0, 3 }, Case { 7.5, 4 }, Case { 7.8, 4 }, Case { 29.99, 2 },
             Case { 30.0, 1 }, Case { 0.01, 3000 } }) {
        const RulerScale scale = CViewRuler::ComputeScale(c.unit, 0, 0, 100);
        EXPECT_EQ(scale.unitsPerLabel, c.unitsPerLabel) << c.unit;
        // The tolerance allows for products such as 3000 * 0.01, which need not come out as
        // exactly 30 in floating point.
        EXPECT_GE(scale.step, 30.0 - 1e-9) << c.unit;
    }
    // Without a usable unit there is no scale.
    for (double unit : { 0.0, -5.0, 0.0001 }) {
        // 0.0001 is positive but would need 300000 units for one label; it counts as unusable just
        // like zero and negative units.
        const RulerScale scale = CViewRuler::ComputeScale(unit, 0, 0, 100);
        EXPECT_TRUE(scale.labels.empty()) << unit;
        EXPECT_TRUE(scale.halfTicks.empty()) << unit;
    }
}

TEST(RulerScale, ScrolledStripKeepsTheGridOfThePageOrigin)
{
    // Page origin at canvas 10, scrolled by 500: the labels before the strip are left out.
    const RulerScale scale = CViewRuler::ComputeScale(96.0, 10, 500, 300);
    // Label n lies at 10 + 96 * n - 500. Number 5 gives -10 and is kept although it starts before
    // the strip; number 4 would be at -106 and is dropped, and number 9 at 374 is past the 300
    // pixels.
    EXPECT_EQ(Positions(scale.labels), (std::vector<double> { -10, 86, 182, 278 }));
    EXPECT_EQ(Numbers(scale.labels), (std::vector<int> { 5, 6, 7, 8 }));
}

// A view of 400 x 300 client pixels with 20-pixel margins at a zoom of `zoom`, the current page at `origin`.
struct RulerView {
    // The margins take 20 pixels off each side of the 420 x 320 client area. At zoom 1 a pixel is
    // 100 page units, so the page is about 777 x 1006 pixels, larger than the view, and scrolling
    // has room.
    explicit RulerView(double zoom, QPointF origin = { 0, 0 })
    {
        view.SetMargins(CViewRuler::kThickness, CViewRuler::kThickness);
        view.SetClientSize(QSize(420, 320));
        view.SetPage(QSizeF(77724, 100584), origin);
        view.SetZoom(zoom);
        view.SetScrollSizes(5000, 5000, 36, 36);
        top.SetView(&view);
        left.SetView(&view);
        for (CViewRuler* ruler : { &top, &left }) {
            // Both handlers capture `this`, so a RulerView has to stay where it was built; a
            // copy's rulers would still report to the first object.
            ruler->SetCommit([this](std::int32_t id, std::int32_t position) { commits.emplace_back(id, position); });
            ruler->SetInvalidate([this] { ++invalidated; });
        }
    }
    // Declared before the rulers, which are given its address, so that it is destroyed after them.
    ScrollZoom view;
    CViewRuler top { false };
    CViewRuler left { true };
    std::vector<std::pair<std::int32_t, std::int32_t>> commits;
    int invalidated = 0;
};

TEST(ViewRuler, NegativePositionsBecomeZero)
{
    CViewRuler ruler(false);
    // The arguments are position, id, half of the strip and bar flag. Half 1 is the side with
    // across coordinates 0 to 9, half 0 the side from 10 on.
    ruler.AddMarker(-40, 0x101, 1, 0);
    ruler.AddMarker(700, 0x102, 0, 1);
    ASSERT_EQ(ruler.GetMarkers().size(), 2u);
    EXPECT_EQ(ruler.GetMarkers()[0].position, 0);
    EXPECT_EQ(ruler.GetMarkers()[1].position, 700);
    EXPECT_EQ(ruler.GetMarkers()[1].bar, 1);
    EXPECT_EQ(ruler.GetDragged(), 0);
}

TEST(ViewRuler, PressPicksAMarkerOfTheClickedHalfWithinFivePixels)
{
    // Zoom 1: a pixel is 100 page units; the marker sits 50 pixels into the strip.
    struct Case {
        bool vertical;
        int along; // client coordinate along the strip
        int across;
        std::int32_t picked;
    };
    // The marker's client coordinate is 20 + 50 = 70. Presses at 73, 67 and 72 are near enough, 76
    // and 64 are six pixels off, and across 9 and 10 lie on either side of the border between the
    // halves.
    for (const Case c : { Case { false, 73, 5, 0x101 }, Case { false, 67, 9, 0x101 }, Case { false, 73, 10, 0 },
             Case { false, 73, 15, 0 }, Case { false, 76, 5, 0 }, Case { false, 64, 5, 0 }, Case { true, 72, 3, 0x101 },
             Case { true, 72, 12, 0 } }) {
        // A new view for each case, so that a marker picked by one case cannot still be held in
        // the next.
        RulerView v(1.0);
        CViewRuler& ruler = c.vertical ? v.left : v.top;
        ruler.AddMarker(5000, 0x101, 1, 0);
        // The handler takes x before y, and the left strip runs along y, so the two coordinates
        // change places there.
        ruler.OnLButtonDown(c.vertical ? c.across : c.along, c.vertical ? c.along : c.across);
        EXPECT_EQ(ruler.GetDragged(), c.picked) << c.vertical << " " << c.along << "," << c.across;
    }
}

TEST(ViewRuler, LaterOfTwoNearMarkersIsDragged)
{
    RulerView v(1.0);
    v.top.AddMarker(5000, 0x101, 0, 0);
    v.top.AddMarker(5200, 0x102, 0, 0);
    v.top.AddMarker(5100, 0x201, 1, 0); // the other half
    // The markers of this half are at 70 and 72, each one pixel from the press at 71, and the
    // second wins the tie. The marker exactly at 71 loses because it belongs to the other half.
    v.top.OnLButtonDown(20 + 51, 15);
    EXPECT_EQ(v.top.GetDragged(), 0x102);
    // A press beside every marker clears the drag.
    v.top.OnLButtonDown(20 + 200, 15);
    EXPECT_EQ(v.top.GetDragged(), 0);
}

TEST(ViewRuler, DragFollowsThePointerAndStopsAtThePageOrigin)
{
    RulerView v(1.0, QPointF(1000, 0)); // the page starts 10 pixels into the canvas
    v.top.AddMarker(4000, 0x101, 1, 0);
    v.top.AddMarker(9000, 0x102, 1, 0);
    v.top.OnLButtonDown(20 + 10 + 40, 5);
    ASSERT_EQ(v.top.GetDragged(), 0x101);
    // The pointer is 75 pixels from the page origin, which makes 7500 page units: margin and page
    // origin are both taken off before scaling.
    v.top.OnMouseMove(20 + 10 + 75);
    EXPECT_EQ(v.top.GetMarkers()[0].position, 7500);
    EXPECT_EQ(v.top.GetMarkers()[1].position, 9000);
    EXPECT_EQ(v.invalidated, 1);
    // Five pixels before the page origin would be -500, so the position is held at 0.
    v.top.OnMouseMove(20 + 5);
    EXPECT_EQ(v.top.GetMarkers()[0].position, 0);
    EXPECT_TRUE(v.commits.empty());
}

TEST(ViewRuler, DropCommitsOnceWithIdAndPosition)
{
    RulerView v(1.0);
    v.left.AddMarker(3000, 0x305, 0, 1);
    v.left.OnLButtonDown(15, 20 + 30);
    ASSERT_EQ(v.left.GetDragged(), 0x305);
    v.left.OnMouseMove(20 + 42);
    v.left.OnLButtonUp();
    EXPECT_EQ(v.commits, (std::vector<std::pair<std::int32_t, std::int32_t>> { { 0x305, 4200 } }));
    EXPECT_EQ(v.left.GetDragged(), 0);
    v.left.OnLButtonUp();
    // A press that picks nothing drops nothing.
    v.left.OnLButtonDown(15, 20 + 200);
    // Neither the press nor this move may ask for a repaint: the count checked below still stems
    // from the one real move above.
    v.left.OnMouseMove(20 + 210);
    v.left.OnLButtonUp();
    EXPECT_EQ(v.commits.size(), 1u);
    EXPECT_EQ(v.invalidated, 1);
}

TEST(ViewRuler, AMarkersClientCoordinateIsWhereAPressPicksIt)
{
    // Page 10 pixels into the canvas, scrolled by 30 pixels down.
    RulerView v(1.0, QPointF(1000, 1000));
    v.view.ScrollToPosition(0, 30);
    v.top.AddMarker(4000, 0x101, 1, 0);
    // 161.52 pixels at zoom 1, expected to round to 162. The next marker is only seven pixels
    // further on, but in the other half.
    v.left.AddMarker(16152, 0x501, 1, 0);
    v.left.AddMarker(16900, 0x601, 0, 0);
    EXPECT_EQ(v.top.ClientCoordinateOf(4000), 20 + 10 + 40);
    EXPECT_EQ(v.left.ClientCoordinateOf(16152), 20 + 10 + 162 - 30);
    for (const RulerMarker& marker : v.left.GetMarkers()) {
        // AcrossOf supplies the coordinate that lands in the marker's own half; without it a press
        // at the right place along the strip could still miss.
        v.left.OnLButtonDown(CViewRuler::AcrossOf(marker), v.left.ClientCoordinateOf(marker.position));
        EXPECT_EQ(v.left.GetDragged(), marker.id);
    }
    const RulerMarker& horizontal = v.top.GetMarkers().front();
    v.top.OnLButtonDown(v.top.ClientCoordinateOf(horizontal.position), CViewRuler::AcrossOf(horizontal));
    EXPECT_EQ(v.top.GetDragged(), 0x101);
}

TEST(ViewRuler, WithoutAZoomPicksAndDragsDoNothing)
{
    RulerView v(1.0);
    v.top.AddMarker(5000, 0x101, 1, 0);
    v.top.OnLButtonDown(20 + 50, 5);
    ASSERT_EQ(v.top.GetDragged(), 0x101);
    ScrollZoom unzoomed;
    unzoomed.SetClientSize(QSize(420, 320));
    ASSERT_EQ(unzoomed.Zoom(), 0.0);
    // The view is swapped in the middle of a drag. With a zoom of 0 pixels cannot be turned back
    // into page units, so the move must leave the marker and the repaint count alone.
    v.top.SetView(&unzoomed);
    v.top.OnMouseMove(20 + 90);
    EXPECT_EQ(v.top.GetMarkers()[0].position, 5000);
    EXPECT_EQ(v.invalidated, 0);
    // The same press picked the marker before the swap. Now it picks nothing and also ends the
    // drag, so the release below has nothing to commit.
    v.top.OnLButtonDown(20 + 50, 5);
    EXPECT_EQ(v.top.GetDragged(), 0);
    v.top.OnLButtonUp();
    EXPECT_TRUE(v.commits.empty());
}

// Both strips painted into one client-sized picture at a zoom where an inch is 96 pixels, the page 10 by 20
// pixels into the canvas.
class RulerPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QPalette palette = QGuiApplication::palette();
        face = palette.color(QPalette::Button).rgb();
        light = palette.color(QPalette::Midlight).rgb();
        shadow = palette.color(QPalette::Dark).rgb();
        // The pixel tests tell surfaces apart by colour alone, so they would prove nothing if two
        // of the five were equal. A fatal failure here keeps the test body from running.
        ASSERT_EQ(std::set<QRgb>({ face, light, shadow, black, white }).size(), 5u);
        // At this zoom 2000 page units are 20.997 pixels; the pictures are expected to drop the
        // fraction, here and for the other markers.
        v.top.AddMarker(2000, 0x101, 1, 0); // pointer at 20 + 10 + 20 = 50
        v.top.AddMarker(4000, 0x102, 0, 0); // pointer at 20 + 10 + 41 = 71
        v.left.AddMarker(6000, 0x201, 1, 1); // bar at 20 + 20 + 62 = 102
        v.left.AddMarker(8000, 0x202, 0, 0); // pointer at 20 + 20 + 83 = 123
        // A colour neither strip uses, so that pixels left unpainted can be recognised.
        picture.fill(Qt::magenta);
        QPainter painter(&picture);
        v.top.Paint(painter);
        // Has to come after the top strip: both cover the 20 x 20 corner, and the last one painted
        // remains visible.
        v.left.Paint(painter);
    }
    QRgb At(int x, int y) const { return picture.pixel(x, y); }

    RulerView v { 96.0 / 91.44, QPointF(1000, 2000) };
    // In this format pixels read back with full alpha, as qRgb builds them, so whole values can be
    // compared.
    QImage picture { 420, 320, QImage::Format_RGB32 };
    QRgb face = 0;
    QRgb light = 0;
    QRgb shadow = 0;
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
};

TEST_F(RulerPicture, PageBandRunsFromThePageOriginAcrossThreeToSeventeen)
{
    // Top strip: the band starts at 20 + 10.
    EXPECT_EQ(At(29, 10), face);
    EXPECT_EQ(At(30, 3), black);
    EXPECT_EQ(At(30, 16), black);
    EXPECT_EQ(At(40, 2), face);
    EXPECT_EQ(At(40, 3), black);
    EXPECT_EQ(At(40, 4), white);
    EXPECT_EQ(At(40, 15), white);
    EXPECT_EQ(At(40, 16), black);
    EXPECT_EQ(At(40, 17), face);
    // Left strip: from 20 + 20.
    EXPECT_EQ(At(10, 39), face);
    EXPECT_EQ(At(3, 40), black);
    EXPECT_EQ(At(16, 40), black);
    EXPECT_EQ(At(4, 50), white);
    EXPECT_EQ(At(15, 50), white);
    EXPECT_EQ(At(17, 50), face);
    // Edges of the strips outside the corner.
    EXPECT_EQ(At(300, 0), light);
    EXPECT_EQ(At(300, 19), shadow);
    EXPECT_EQ(At(0, 250), light);
    EXPECT_EQ(At(19, 250), shadow);
    // Nothing outside the strips.
    EXPECT_EQ(At(200, 200), QColor(Qt::magenta).rgb());
}

TEST_F(RulerPicture, MarkersHaveTheirCorners)
{
    // A pointer reaches five pixels to either side of its position. The tip of a half 1 pointer
    // ends at 9 and that of a half 0 pointer at 10, the same border that decides which half a
    // press belongs to.
    for (const QPoint corner :
        { QPoint(50, 9), QPoint(45, 4), QPoint(45, 2), QPoint(55, 2), QPoint(55, 4), QPoint(71, 10), QPoint(66, 15),
            QPoint(66, 17), QPoint(76, 17), QPoint(76, 15), QPoint(10, 123), QPoint(15, 118), QPoint(17, 118),
            QPoint(17, 128), QPoint(15, 128), QPoint(2, 97), QPoint(3, 106), QPoint(6, 101) })
        EXPECT_EQ(At(corner.x(), corner.y()), black) << corner.x() << "," << corner.y();
    // Outside the pointers.
    EXPECT_EQ(At(44, 5), white);
    EXPECT_NE(At(50, 11), black);
    EXPECT_NE(At(18, 123), black);
    // Inside: the face colour and the light edge one pixel in.
    EXPECT_EQ(At(50, 5), face);
    EXPECT_EQ(At(50, 3), light);
}

TEST_F(RulerPicture, CornerSquareIsTheLeftStripsCopy)
{
    EXPECT_EQ(At(0, 0), light);
    // Within the corner the dark edge is at 18 with a light line after it at 19; further down the
    // left strip, at (19, 250), column 19 itself is dark.
    EXPECT_EQ(At(19, 10), light);
    EXPECT_EQ(At(10, 10), face);
    EXPECT_EQ(At(18, 5), shadow);
    EXPECT_EQ(At(5, 18), shadow);
}

TEST_F(RulerPicture, BothStripsAreWrittenAsPictures)
{
    const std::filesystem::path folder = std::filesystem::path(PARLIVENTO_TEST_OUTPUT_DIR) / "editor";
    // Saving an image does not create folders, so the folder has to exist first.
    std::filesystem::create_directories(folder);
    const QString topFile = QString::fromStdString((folder / "ruler-top.png").string());
    const QString leftFile = QString::fromStdString((folder / "ruler-left.png").string());
    ASSERT_TRUE(picture.copy(0, 0, 420, CViewRuler::kThickness).save(topFile));
    ASSERT_TRUE(picture.copy(0, 0, CViewRuler::kThickness, 320).save(leftFile));
    const QImage top(topFile);
    const QImage left(leftFile);
    EXPECT_EQ(top.size(), QSize(420, 20));
    EXPECT_EQ(left.size(), QSize(20, 320));
    // PNG is lossless, so the reloaded pixels must match exactly.
    EXPECT_EQ(top.pixel(40, 4), white);
    EXPECT_EQ(left.pixel(4, 50), white);
}

} // namespace
