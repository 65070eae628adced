/*
 * Feeds a selection band hand-picked pointer positions and compares the drag decision and the
 * drawing steps it returns. Init sets the anchor, MoveTo the moving corner, and GetDragRects hands
 * back the outline to erase with the one to draw, so its calls depend on the earlier ones.
 */
#include <gtest/gtest.h>

#include "editor/SelectionRect.h"

namespace {

TEST(SelectionRect, MoreThanFortyPixelsIsADrag) {
  struct Case {
    int dx;
    int dy;
    bool drag;
  };
  // The limit is exclusive and holds per axis whatever the sign: 40 on both axes is still a click,
  // while 41 on one is enough.
  for (const Case c : {Case{40, 40, false}, Case{-40, -40, false}, Case{41, 0, true}, Case{0, -41, true},
                       Case{-41, 40, true}}) {
    CSelectionRect band;
    band.Init(500, 500, 5000, 5000);
    band.MoveTo(500 + c.dx, 500 + c.dy, 0, 0);
    EXPECT_EQ(band.IsDrag(), c.drag) << c.dx << "," << c.dy;
  }
}

TEST(SelectionRect, DrawingStepsEraseThePreviousOutlineWhereItIsNow) {
  CSelectionRect band;
  band.Init(100, 200, 1000, 2000);
  band.MoveTo(150, 260, 1500, 2600);
  const BandDrawStep first = band.GetDragRects(QRect(0, 0, 800, 600), QPoint(0, 0));
  EXPECT_FALSE(first.oldOutline.has_value());
  EXPECT_EQ(first.newOutline.from, QPoint(100, 200));
  EXPECT_EQ(first.newOutline.to, QPoint(150, 260));
  EXPECT_EQ(first.clip, QRect(0, 0, 800, 600));

  band.MoveTo(90, 120, 900, 1200);
  band.UpdateUpward();
  EXPECT_TRUE(band.IsUpward());
  const BandDrawStep second = band.GetDragRects(QRect(0, 0, 800, 600), QPoint(0, 30));
  ASSERT_TRUE(second.oldOutline.has_value());
  EXPECT_EQ(second.oldOutline->from, QPoint(100, 200));
  EXPECT_EQ(second.oldOutline->to, QPoint(150, 260));
  EXPECT_EQ(second.newOutline.to, QPoint(90, 120)); // not ordered
  // Scrolling by 30 shifts the clip from y 0 to y -30.
  EXPECT_EQ(second.clip, QRect(0, -30, 800, 600));
  EXPECT_EQ(band.GetCurrent().pageY, 1200);
  EXPECT_EQ(band.GetAnchor().pageX, 1000);

  band.SetFirstDraw(); // after a repaint the old outline is gone
  EXPECT_FALSE(band.GetDragRects(QRect(0, 0, 800, 600), QPoint(0, 30)).oldOutline.has_value());
}

} // namespace
