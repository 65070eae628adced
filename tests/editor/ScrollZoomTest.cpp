/*
 * Checks the scroll and zoom arithmetic without a window, by driving a ScrollZoom directly and
 * reading back its origin, limits and zoom. A zoom of 1.0 means one pixel per 100 page units, so a
 * canvas size is the page size times the zoom over 100. The plain tests set the client size before
 * the scroll sizes, because the range is what the canvas has beyond the visible area. The fixture
 * tests start from a laid-out page and mostly compare where a page point shows before and after a
 * zoom, allowing a pixel for whole-pixel scrolling.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "editor/ScrollZoom.h"
#include "editor/SelectionRect.h"

namespace {

// A view of 800 x 600 visible pixels with 20-pixel margins, scrolling a page of 100000 x 150000
// page units; every zoom change sets the scroll sizes to the page at that zoom, as the score view does.
class ScrollZoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.SetMargins(20, 20);
    view.SetClientSize(QSize(820, 620));
    view.SetPage(QSizeF(100000, 150000), QPointF(0, 0));
    // The callback has to be in place before the first zoom below, which then lays out a canvas of
    // 1000 x 1500 pixels. Without it the scroll sizes would not follow the zoom.
    view.SetRelayout([this] {
      view.SetScrollSizes(static_cast<int>(100000 * view.Zoom() / 100), static_cast<int>(150000 * view.Zoom() / 100),
                          36, 36);
    });
    view.ZoomAt(1.0, 0, 0, 0);
  }
  // Where a page point shows in the scrolled content, in pixels.
  QPointF OnScreen(QPointF page) const {
    // The result is relative to the visible content, so the margins are not part of it.
    return page * view.Zoom() / 100.0 - QPointF(view.ScrollOrigin());
  }
  ScrollZoom view;
};

TEST(ScrollUnits, RangeAboveThresholdGetsLargerUnit) {
  struct Case {
    int range;
    int unit;
  };
  // The cases lie on both sides of each step. Above 32760 the unit is range / 32760 + 1 in whole
  // numbers: 65519 gives 1 + 1 = 2, but 65520 gives 2 + 1 = 3, where rounding the quotient up
  // would still give 2.
  for (const Case c : {Case{0, 1}, Case{32760, 1}, Case{32761, 2}, Case{65519, 2}, Case{65520, 3}, Case{70000, 3}}) {
    ScrollZoom view;
    view.SetClientSize(QSize(500, 600));
    // The height beyond the 600 visible pixels is exactly the range under test, while the width
    // equals the client's and so needs no bar.
    view.SetScrollSizes(500, 600 + c.range, 10, 10);
    EXPECT_EQ(view.Unit(ScrollZoom::kVertical), c.unit) << c.range;
    EXPECT_EQ(view.RangeInUnits(ScrollZoom::kVertical), c.range / c.unit) << c.range;
    EXPECT_FALSE(view.HasBar(ScrollZoom::kHorizontal));
  }
}

TEST(ScrollCodes, ThumbLinePageAndLimitWithUnitThree) {
  ScrollZoom view;
  view.SetClientSize(QSize(500, 600));
  view.SetScrollSizes(500, 70600, 36, 36);
  ASSERT_EQ(view.Unit(ScrollZoom::kVertical), 3);

  // The low byte of the code is for the horizontal axis and the next byte for the vertical one.
  // The thumb position counts units, so 1000 becomes 3000 pixels.
  EXPECT_TRUE(view.OnScroll(ScrollCode::kNone | (ScrollCode::kThumbTrack << 8), 1000));
  EXPECT_EQ(view.ScrollOrigin(), QPoint(0, 3000));

  view.OnScroll(ScrollCode::kNone | (ScrollCode::kLineDown << 8), 0);
  // A line is 36 units, not 36 pixels: 36 x 3 = 108.
  EXPECT_EQ(view.ScrollOrigin().y(), 3108);
  view.OnScroll(ScrollCode::kNone | (ScrollCode::kLineUp << 8), 0);
  EXPECT_EQ(view.ScrollOrigin().y(), 3000);

  // A page is the visible height, not unit x page.
  view.OnScroll(ScrollCode::kNone | (ScrollCode::kPageDown << 8), 0);
  EXPECT_EQ(view.ScrollOrigin().y(), 3600);
  view.OnScroll(ScrollCode::kNone | (ScrollCode::kPageUp << 8), 0);
  EXPECT_EQ(view.ScrollOrigin().y(), 3000);

  // (max - page + 1) x unit with max = 70600 / 3 and page = 600 / 3.
  EXPECT_EQ(view.ScrollLimit(ScrollZoom::kVertical), (23533 - 200 + 1) * 3);
  view.OnScroll(ScrollCode::kNone | (ScrollCode::kBottom << 8), 0);
  // 23334 x 3 = 70002, two pixels more than the range of 70000, because of the whole-number
  // divisions and the added 1.
  EXPECT_EQ(view.ScrollOrigin().y(), 70002);
  // At either end nothing can move, and the result says so.
  EXPECT_FALSE(view.OnScroll(ScrollCode::kNone | (ScrollCode::kLineDown << 8), 0));
  view.OnScroll(ScrollCode::kNone | (ScrollCode::kTop << 8), 0);
  EXPECT_EQ(view.ScrollOrigin().y(), 0);
  EXPECT_FALSE(view.OnScroll(ScrollCode::kNone | (ScrollCode::kLineUp << 8), 0));
}

TEST(ScrollCodes, AxisWithoutBarDoesNotMove) {
  ScrollZoom view;
  view.SetClientSize(QSize(500, 600));
  view.SetScrollSizes(400, 5000, 36, 36);
  // Starts at a value no scroll here produces, which shows that the move is written even when it
  // is zero.
  QPoint moved(-1, -1);
  EXPECT_FALSE(view.ScrollBy(100, 0, &moved));
  EXPECT_EQ(moved, QPoint(0, 0));
  // One axis moving is enough for true, and the reported move leaves out the 100 pixels that were
  // not scrolled.
  EXPECT_TRUE(view.ScrollBy(100, 50, &moved));
  EXPECT_EQ(moved, QPoint(0, 50));
}

TEST(ScrollSizes, NewSizesKeepThePositionAcrossAUnitChange) {
  ScrollZoom view;
  view.SetClientSize(QSize(500, 600));
  // The range of 30000 still has unit 1, so the position below is the same number in pixels and in
  // units.
  view.SetScrollSizes(500, 30600, 36, 36);
  view.VScrollTo(ScrollCode::kThumbTrack, 20000);
  ASSERT_EQ(view.ScrollOrigin().y(), 20000);
  view.SetScrollSizes(500, 70600, 36, 36);
  EXPECT_EQ(view.Unit(ScrollZoom::kVertical), 3);
  EXPECT_EQ(view.ScrollOrigin().y(), 19998); // 20000 / 3 positions of 3 pixels
  // A smaller canvas pulls the position back inside its limit.
  view.SetScrollSizes(500, 1600, 36, 36);
  EXPECT_EQ(view.ScrollOrigin().y(), view.ScrollLimit(ScrollZoom::kVertical));
  // The margins stay out of the visible size; a resize applies the stored sizes again.
  view.SetMargins(20, 20);
  // The height left after the margin is 1980, more than the stored 1600, so the bar goes and the
  // origin returns to 0.
  view.Resize(QSize(520, 2000));
  EXPECT_EQ(view.VisibleSize(), QSize(500, 1980));
  EXPECT_FALSE(view.HasBar(ScrollZoom::kVertical));
  EXPECT_EQ(view.ScrollOrigin().y(), 0);
}

TEST(Zoom, SetZoomClampsToTheLimits) {
  struct Case {
    double in;
    double stored;
  };
  // NaN fails every ordered comparison, so the limit it ends at depends on how the clamp is
  // written. It must be the upper one, the same as for infinity, and must never be stored.
  for (const Case c : {Case{20, 14.11111111111111}, Case{0.1, 0.2160763888888889}, Case{1.5, 1.5},
                       Case{INFINITY, 14.11111111111111}, Case{NAN, 14.11111111111111}}) {
    ScrollZoom view;
    view.SetZoom(c.in);
    EXPECT_DOUBLE_EQ(view.Zoom(), c.stored) << c.in;
  }
}

TEST_F(ScrollZoomTest, WheelScrollsALineOrZoomsAboutTheCentre) {
  view.ScrollToPosition(20, 100);
  EXPECT_EQ(view.Wheel(-120, false), ScrollZoom::WheelAction::kLineDown);
  EXPECT_EQ(view.ScrollOrigin(), QPoint(20, 136));
  EXPECT_EQ(view.Wheel(120, false), ScrollZoom::WheelAction::kLineUp);
  EXPECT_EQ(view.ScrollOrigin(), QPoint(20, 100));

  const QPointF centre = view.VisibleCentre(view.ClientSize());
  EXPECT_EQ(view.Wheel(120, true), ScrollZoom::WheelAction::kZoomIn);
  // The step is the fourth root of two, so four turns double the zoom and one turn back undoes one
  // turn in.
  EXPECT_DOUBLE_EQ(view.Zoom(), 1.189207115002721);
  const QPointF after = view.VisibleCentre(view.ClientSize());
  // The centre is in page units, and 100 / zoom of them make one pixel.
  EXPECT_NEAR(after.x(), centre.x(), 100.0 / view.Zoom());
  EXPECT_NEAR(after.y(), centre.y(), 100.0 / view.Zoom());
  EXPECT_EQ(view.Wheel(-120, true), ScrollZoom::WheelAction::kZoomOut);
  EXPECT_NEAR(view.Zoom(), 1.0, 1e-12);
}

TEST_F(ScrollZoomTest, ZoomAroundKeepsThePointInPlace) {
  view.ScrollToPosition(40, 60);
  const QPointF point(5000, 8000);
  const QPointF before = OnScreen(point);
  // The last argument is a factor on the current zoom. The point shows at (10, 20) and moves to
  // (100, 160) on the canvas, so the origin has to become (90, 140).
  view.ZoomAround(point.x(), point.y(), 2.0);
  EXPECT_DOUBLE_EQ(view.Zoom(), 2.0);
  EXPECT_NEAR(OnScreen(point).x(), before.x(), 1.0);
  EXPECT_NEAR(OnScreen(point).y(), before.y(), 1.0);
}

TEST_F(ScrollZoomTest, ClickBandZoomsBySqrtTwoAboutItsMidpoint) {
  view.ScrollToPosition(40, 60);
  CSelectionRect band;
  // Each corner is given twice, first in view coordinates and then in page units. The midpoint
  // expected below comes from the page units: (10000 + 10040) / 2 = 10020.
  band.Init(100, 100, 10000, 16000);
  band.MoveTo(140, 140, 10040, 16040);
  ASSERT_FALSE(band.IsDrag());
  const QPointF mid(10020, 16020);
  const QPointF before = OnScreen(mid);
  view.ZoomToRect(band, 0);
  EXPECT_DOUBLE_EQ(view.Zoom(), 1.4142135623730951);
  EXPECT_NEAR(OnScreen(mid).x(), before.x(), 1.0);
  EXPECT_NEAR(OnScreen(mid).y(), before.y(), 1.0);
}

TEST_F(ScrollZoomTest, DragBandFitsTheSmallerRatioOrTheOtherAxis) {
  struct Case {
    QPoint from;
    QPoint to;
    double zoom;
  };
  // Visible 800 x 600: 8000 x 3000 page units fit at 0.1 pixels per unit (width), a flat band by its
  // width, an upright one by its height.
  for (const Case c : {Case{{1000, 1000}, {9000, 4000}, 10.0}, Case{{9000, 4000}, {1000, 1000}, 10.0},
                       Case{{1000, 2000}, {9000, 2000}, 10.0}, Case{{3000, 1000}, {3000, 13000}, 5.0}}) {
    // Each pass leaves its own zoom behind. Going back to 1.0 makes the division by 100 below
    // match the page units.
    view.SetZoom(1.0);
    CSelectionRect band;
    band.Init(c.from.x() / 100, c.from.y() / 100, c.from.x(), c.from.y());
    band.MoveTo(c.to.x() / 100, c.to.y() / 100, c.to.x(), c.to.y());
    ASSERT_TRUE(band.IsDrag());
    view.ZoomToRect(band, 0);
    EXPECT_DOUBLE_EQ(view.Zoom(), c.zoom);
  }
}

TEST_F(ScrollZoomTest, FitPageWidthAndHeight) {
  // The percentage base is passed along but has no part in the expected zoom, which depends only
  // on the visible size and the page.
  view.RunCommand(ZoomCommand::kFitWidth, 90.0936);
  EXPECT_DOUBLE_EQ(view.Zoom(), 800.0 / 100000 * 100);
  view.RunCommand(ZoomCommand::kFitHeight, 90.0936);
  EXPECT_DOUBLE_EQ(view.Zoom(), 600.0 / 150000 * 100);
}

TEST_F(ScrollZoomTest, EveryPercentageOfTheMenuIsReachableWithTheInchCalibration) {
  // The base is the percentage shown at zoom 1.0, here 4.3 x 20.952, so a menu percentage becomes
  // a zoom by dividing by it.
  const double base = DisplayPercentBase(static_cast<int>(PageUnits::kInches), 4.3);
  EXPECT_DOUBLE_EQ(base, 90.0936);
  // The fixed limits alone would show as 19.467 % and 1271.32 %: they widen to the menu's ends.
  EXPECT_NEAR(base * ScrollZoom::kMinZoom, 19.467, 0.0005);
  EXPECT_NEAR(base * ScrollZoom::kMaxZoom, 1271.32, 0.005);
  // The lower limit becomes 8 / 90.0936, about 0.089, well below the fixed 0.216.
  EXPECT_NEAR(base * ScrollZoom::MinZoomFor(base), 8.0, 1e-9);
  EXPECT_NEAR(base * ScrollZoom::MaxZoomFor(base), 1600.0, 1e-9);
  for (int id = ZoomCommand::kFirstPercent; id <= ZoomCommand::kLargest; ++id) {
    EXPECT_TRUE(view.IsCommandEnabled(id, base)) << id;
  }
  for (int id : {ZoomCommand::kFirstPercent, ZoomCommand::kLastPercent}) {
    view.RunCommand(id, base);
    EXPECT_NEAR(view.Zoom() * base, ScrollZoom::CommandPercent(id), 1e-9) << id;
    EXPECT_TRUE(view.IsCommandChecked(id, base)) << id;
  }
  // A calibration whose fixed limits reach further keeps them.
  EXPECT_DOUBLE_EQ(ScrollZoom::MinZoomFor(20.0), ScrollZoom::kMinZoom);
  EXPECT_DOUBLE_EQ(ScrollZoom::MaxZoomFor(200.0), ScrollZoom::kMaxZoom);
  view.RunCommand(ZoomCommand::kFirstPercent + 9, base); // 100 %
  EXPECT_DOUBLE_EQ(view.Zoom(), 1.1099567560847827);
  for (int id = ZoomCommand::kFirstPercent; id <= ZoomCommand::kLastPercent; ++id) {
    EXPECT_EQ(view.IsCommandChecked(id, base), id == ZoomCommand::kFirstPercent + 9) << id;
  }
  view.SetZoom(0.3); // 27.03 % rounds up to 28: no command matches
  for (int id = ZoomCommand::kFirstPercent; id <= ZoomCommand::kLastPercent; ++id) {
    EXPECT_FALSE(view.IsCommandChecked(id, base)) << id;
  }
  view.RunCommand(ZoomCommand::kLargest, base);
  // The largest zoom follows the widened limit, about 17.76, and not the fixed 14.11.
  EXPECT_DOUBLE_EQ(view.Zoom(), ScrollZoom::MaxZoomFor(base));
}

TEST_F(ScrollZoomTest, ZoomCommandsKeepThePointInTheMiddleOfTheView) {
  const double base = DisplayPercentBase(static_cast<int>(PageUnits::kInches), 4.3);
  view.RunCommand(ZoomCommand::kFirstPercent + 9, base);  // 100 %
  view.ScrollToPosition(400, 500);
  // At 100 % the canvas is 1109 pixels wide with 800 visible, so 400 is past the horizontal limit.
  // Reading the middle after the scroll uses the position really reached.
  const QPointF middle = view.VisibleCentre(view.ClientSize());
  const QPointF before = OnScreen(middle);
  // Back and forth through the percentages (those where the page is larger than the view, which does not
  // scroll past the page): the page point in the middle never wanders off.
  for (int step : {10, 9, 11, 9, 12, 10, 9}) {
    // The reference is taken once, before the loop, so rounding errors that add up from step to
    // step would show.
    view.RunCommand(ZoomCommand::kFirstPercent + step, base);
    EXPECT_NEAR(OnScreen(middle).x(), before.x(), 1.0) << step;
    EXPECT_NEAR(OnScreen(middle).y(), before.y(), 1.0) << step;
  }
}

TEST_F(ScrollZoomTest, ZoomAroundAtTheLimitKeepsThePointInPlace) {
  view.SetZoom(ScrollZoom::kMaxZoom / 1.1);
  view.ScrollToPosition(40000, 60000);
  // Built from the origin reached, the point lies 300 pixels across and 200 down in the visible
  // content wherever the scroll stopped.
  const QPointF point = QPointF(view.ScrollOrigin() + QPoint(300, 200)) * 100.0 / view.Zoom();
  const QPointF before = OnScreen(point);
  // The scroll has to use the ratio really applied. Moving the origin for a factor of 2 while the
  // zoom grows by 1.1 would throw the point far off.
  view.ZoomAround(point.x(), point.y(), 2.0);  // the limit allows only 1.1
  EXPECT_DOUBLE_EQ(view.Zoom(), ScrollZoom::kMaxZoom);
  EXPECT_NEAR(OnScreen(point).x(), before.x(), 1.0);
  EXPECT_NEAR(OnScreen(point).y(), before.y(), 1.0);
}

TEST_F(ScrollZoomTest, CentimetreBaseAndUnknownUnits) {
  EXPECT_DOUBLE_EQ(DisplayPercentBase(static_cast<int>(PageUnits::kCentimetres), 4.3), 4.3 * 20.952 / 2.54);
  const double base = DisplayPercentBase(2, 4.3);
  EXPECT_EQ(base, 0.0);
  for (int id = ZoomCommand::kFirstPercent; id <= ZoomCommand::kLargest; ++id) {
    // With base 0, the entries up to 100 % and those after the last percentage stay enabled.
    EXPECT_EQ(view.IsCommandEnabled(id, base), id <= ZoomCommand::kFirstPercent + 9 || id > ZoomCommand::kLastPercent)
        << id;
  }
  view.RunCommand(ZoomCommand::kFirstPercent, base);
  // Dividing by the zero base gives infinity, which clamps to the upper limit, so even the
  // smallest percentage leads to the largest zoom.
  EXPECT_DOUBLE_EQ(view.Zoom(), ScrollZoom::kMaxZoom);
  EXPECT_TRUE(std::isfinite(view.Zoom()));
  for (int id = ZoomCommand::kFirstPercent; id <= ZoomCommand::kLastPercent; ++id) {
    EXPECT_FALSE(view.IsCommandChecked(id, base)) << id;
  }
}

} // namespace
