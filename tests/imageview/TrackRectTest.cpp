// The rubber band of the image tools: hit codes around a rectangle, the drag modes and the end of a drag.
#include <gtest/gtest.h>

#include "imageview/TrackRect.h"

namespace {

CTrackRect Band(int left, int top, int right, int bottom)
{
    CTrackRect band;
    band.Assign(left, top, right, bottom);
    return band;
}

TEST(TrackRect, HitCodesCoverTheInsideEveryEdgeAndEveryCorner)
{
    // An edge's zone reaches 4 pixels to both sides of its line and is half open: the left edge is
    // hit for x from 96 to 103, the right one from 196 to 203, the bottom for y from 156 to 163.
    // Where two zones cross, the corner's code wins over both edges.
    const CTrackRect band = Band(100, 100, 200, 160);
    struct Case {
        int x;
        int y;
        int code;
    };
    const Case cases[] = {
        {97, 97, 6},    // 3 pixels outside the top-left corner
        {95, 95, 0},    // 5 pixels outside
        {150, 130, 1},  // inside
        {96, 130, 2},  {103, 130, 2},  {104, 130, 1},  // left edge, from outside to the inner edge
        {203, 130, 3}, {196, 130, 3},  {195, 130, 1},  // right edge
        {150, 97, 4},  {150, 103, 4},  // top edge
        {150, 163, 5}, {150, 156, 5},  // bottom edge
        {203, 163, 7},                 // bottom-right
        {203, 97, 8},                  // top-right
        {97, 163, 9},                  // bottom-left
        {204, 130, 0}, {150, 164, 0},  // right and bottom of the outer rectangle are outside
        {96, 96, 6},                   // left and top of the outer rectangle are inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(band.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
    // The point lies on the collapsed rectangle's line, well inside the 4 pixel margin, so the 0
    // comes from the missing width and not from the distance.
    EXPECT_EQ(Band(10, 10, 10, 40).HitTest(10, 20), 0) << "an empty rectangle is never hit";
}

TEST(TrackRect, WhileTrackingTheModeIsTheHitCode)
{
    CTrackRect band = Band(0, 0, 50, 50);
    // A drag in progress overrides the geometry: 500,500 is far outside, yet the mode given to
    // Begin is the answer until End sets it back to 0.
    band.Begin(25, 25, 3);
    EXPECT_EQ(band.HitTest(500, 500), 3);
    band.End(true);
    EXPECT_EQ(band.HitTest(500, 500), 0);
}

TEST(TrackRect, EachModeMovesItsEdges)
{
    // Mode 1 shifts the rectangle by the distance dragged, here 10 and 5. Modes 2 to 9 put their
    // edges on the cursor itself, so mode 2 gives left 70 and not 10 + 10 = 20. Modes 10 and 11
    // drop the old rectangle and span from the press point to the cursor.
    struct Case {
        int mode;
        int left, top, right, bottom;
    };
    // From (10, 20, 110, 220), dragged from (60, 120) to (70, 125).
    const Case cases[] = {
        {1, 20, 25, 120, 225}, {2, 70, 20, 110, 220}, {3, 10, 20, 70, 220},  {4, 10, 125, 110, 220},
        {5, 10, 20, 110, 125}, {6, 70, 125, 110, 220}, {7, 10, 20, 70, 125}, {8, 10, 125, 70, 220},
        {9, 70, 20, 110, 125}, {10, 60, 120, 70, 125}, {11, 60, 120, 70, 125},
    };
    for (const Case& c : cases) {
        CTrackRect band = Band(10, 20, 110, 220);
        EXPECT_EQ(band.Begin(60, 120, c.mode, 5), c.mode);
        EXPECT_EQ(band.value, 5);
        band.Track(70, 125);
        EXPECT_EQ(band.left, c.left) << c.mode;
        EXPECT_EQ(band.top, c.top) << c.mode;
        EXPECT_EQ(band.right, c.right) << c.mode;
        EXPECT_EQ(band.bottom, c.bottom) << c.mode;
        EXPECT_EQ(band.lastX, 70);
        EXPECT_EQ(band.lastY, 125);
    }
    CTrackRect fresh = Band(10, 20, 110, 220);
    EXPECT_EQ(fresh.Begin(5, 6, 0), 7) << "a new rectangle grows from its corner";
    // Begin has collapsed the old rectangle onto the press point, so right is 5 before the first
    // Track.
    EXPECT_EQ(fresh.left, 5);
    EXPECT_EQ(fresh.right, 5);
    fresh.Track(9, 8);
    EXPECT_EQ(fresh.right, 9);
    EXPECT_EQ(fresh.bottom, 8);
    CTrackRect idle = Band(1, 2, 3, 4);
    idle.Track(50, 50);
    EXPECT_EQ(idle.right, 3) << "mode 0 tracks nothing";
}

TEST(TrackRect, EndSwapsAReversedRectangleAndRefusesAnEmptyOne)
{
    CTrackRect reversed = Band(0, 0, 0, 0);
    reversed.Begin(100, 80, 0);
    reversed.Track(40, 30);
    EXPECT_TRUE(reversed.End(true));
    EXPECT_EQ(reversed.left, 40);
    EXPECT_EQ(reversed.top, 30);
    EXPECT_EQ(reversed.right, 100);
    EXPECT_EQ(reversed.bottom, 80);
    EXPECT_EQ(reversed.mode, 0);

    CTrackRect line = Band(0, 0, 0, 0);
    line.Begin(100, 80, 0);
    line.Track(40, 30);
    EXPECT_TRUE(line.End(false));
    EXPECT_EQ(line.left, 100) << "a line keeps its direction";

    CTrackRect flat = Band(0, 0, 0, 0);
    flat.Begin(50, 60, 0);
    flat.Track(20, 60);
    // The band is 30 wide but 0 high, which is enough to refuse it, and the refusal leaves a
    // single point at 20,60.
    EXPECT_FALSE(flat.End(true));
    EXPECT_EQ(flat.left, 20);
    EXPECT_EQ(flat.right, 20);
    EXPECT_EQ(flat.top, 60);
    EXPECT_EQ(flat.bottom, 60);
}

}  // namespace
