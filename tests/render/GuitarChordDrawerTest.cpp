/*
 * Tests the drawing of guitar chord diagrams by recording device calls and comparing their
 * coordinates, colours and number. A chord is a count word, a first fret and one 16-bit value per
 * string, which the small helpers below encode. The fixture draws it around a fixed point and
 * keeps the resulting string and fret positions, so expectations are mostly written relative to
 * the grid's left and top. Calls pile up on the device between draws, so tests that draw more than
 * once clear it in between. The last test goes through the score painter to check placement on a
 * staff.
 */
#include <gtest/gtest.h>

#include "render/GuitarChordDrawer.h"
#include "render/RecordingDevice.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// String values: a finger at a fret, an open string, a muted string, a barre to a last string at a fret.
std::uint16_t Finger(int fret) { return static_cast<std::uint16_t>(0x10 | fret); }
// Equal to Finger(0): the open string is the finger bit with fret 0.
constexpr std::uint16_t kOpen = 0x10;
constexpr std::uint16_t kMuted = 0x20;
// The fret sits in bits 8 to 11 and the last string in bits 12 to 15, so Barre(2, 5) is 0x80 |
// 0x200 | 0x5000 = 0x5280. Both must stay within 0 to 15; a larger fret would spill into the
// string number.
std::uint16_t Barre(int fret, int last) { return static_cast<std::uint16_t>(0x80 | (fret << 8) | (last << 12)); }

// Weight 700 is bold, which the name test later expects to find in the recorded font.
TLogFont ChordFont()
{
    TLogFont font;
    font.faceName = "Arial";
    font.height = -26;
    font.weight = 700;
    return font;
}

}  // namespace

// Holds the results of the latest Draw, since the drawer itself lives only inside that call.
class GuitarChordTest : public rendertest::PainterTest {
protected:
    // Draws with the diagram's centre at (1000, 2000), unit page units, scale 100 at zoom 100: string spacing 18,
    // fret spacing 20.
    void Draw(const TChordDiagram& diagram, int kind, std::uint32_t flags = 0)
    {
        // A new drawer for each call means no unit or spacing carries over from an earlier
        // diagram.
        CGuitarChordChunkDrawer drawer(diagram, "Am7", ChordFont(), 0x0000FF);
        drawer.Draw(device, 1000, 2000, 100, 100, &stringX, &fretY, 0x111111, 0x222222, flags, kind);
        spacing = drawer.GetStringSpacing();
        left = drawer.GetLeft();
        top = drawer.GetTop();
    }
    std::vector<CRecordingDevice::TCall> Of(CRecordingDevice::EKind kind) const { return device.CallsOf(kind); }

    std::vector<int> stringX;
    std::vector<int> fretY;
    int spacing = 0;
    int left = 0;
    int top = 0;
};

TEST_F(GuitarChordTest, SizesFollowTheScaleTheUnitAndTheZoom)
{
    CGuitarChordChunkDrawer drawer(TChordDiagram{}, "C", ChordFont(), 0);
    drawer.SetUnit(CGuitarChordChunkDrawer::kUnitCentimetre);
    // Scale 110 turns the base spacings 18 and 20 into 19.8 and 22. In centimetres 22 × 72 / 2.54
    // is 623.6, cut to 623. The position lists are optional, so null is passed for both.
    drawer.Draw(device, 0, 0, 110, 100, nullptr, nullptr, 0, 0, 0, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_EQ(drawer.GetStringSpacing(), 561);  // trunc(19.8 cm in points)
    EXPECT_EQ(drawer.GetFretSpacing(), 623);
    drawer.SetUnit(CGuitarChordChunkDrawer::kUnitPage);
    drawer.Draw(device, 0, 0, 110, 50, nullptr, nullptr, 0, 0, 0, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_EQ(drawer.GetStringSpacing(), 9);  // trunc(19.8 × 0.5)
    // 7 is not a known unit, and the size then is 0 rather than one left from the unit before.
    drawer.SetUnit(7);
    EXPECT_EQ(drawer.Size(100), 0);
}

TEST_F(GuitarChordTest, GridOfStringsAndFrets)
{
    TChordDiagram diagram;
    // The high four bits count the strings and the low four the fret lines.
    diagram.stringsAndFrets = 0x64;  // 6 strings, 4 frets
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_EQ(left, 1000 - static_cast<int>(5 * 0.5 * 18));
    EXPECT_EQ(top, 2000 - 3 * 20);
    EXPECT_EQ(stringX, (std::vector<int>{left, left + 18, left + 36, left + 54, left + 72, left + 90}));
    EXPECT_EQ(fretY, (std::vector<int>{top, top + 20, top + 40, top + 60}));
    // Lines one unit thick; the nut a rectangle three units high above the top.
    EXPECT_EQ(Of(CRecordingDevice::kLine).size(), 3u + 6u);
    // The nut takes the place of the top fret line, which is why four fret positions give only
    // three horizontal lines beside the six strings.
    const auto nut = Of(CRecordingDevice::kRectangle);
    ASSERT_EQ(nut.size(), 1u);
    EXPECT_EQ(nut[0].top, top - 3);
    EXPECT_EQ(nut[0].bottom, top);
    // Five gaps of 18 plus 1, so that the nut also covers the thickness of the last string's line.
    EXPECT_EQ(nut[0].right, left + 1 + 5 * 18);
    EXPECT_EQ(nut[0].brush.colour, 0x111111u);
    EXPECT_TRUE(Of(CRecordingDevice::kText).empty()) << "kind 1 draws no name";
    EXPECT_EQ(device.GetPen(), TPen{}) << "pens and brushes are given back";
}

TEST_F(GuitarChordTest, MissingCountsAreDrawnAsSixStringsAndFiveFrets)
{
    TChordDiagram diagram;
    // A zero count falls back to its default by itself when drawing: five gaps put left at 955 and
    // four fret spacings put top at 1920.
    diagram.stringsAndFrets = 0;
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_EQ(stringX.size(), 6u);
    EXPECT_EQ(fretY.size(), 5u);
    EXPECT_EQ(left, 1000 - 45);
    EXPECT_EQ(top, 2000 - 80);
    EXPECT_EQ(diagram.stringsAndFrets, 0) << "the chord keeps its own counts";
}

TEST_F(GuitarChordTest, MarkingsOfTheStrings)
{
    TChordDiagram diagram;
    // One string for each kind of marking, in order from the left; the final 0 carries no mark.
    // Finger(5) lies one past the four spaces that five fret lines enclose.
    diagram.strings = {kMuted, kOpen, Finger(2), Finger(5), Finger(1), 0};
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    const auto ellipses = Of(CRecordingDevice::kEllipse);
    // The open string's circle and the dots of frets 2 and 1; fret 5 is not shown with 5 frets.
    ASSERT_EQ(ellipses.size(), 3u);
    // b is half the size of a mark, e the height of the marks above the grid, and n and w are
    // single units of line thickness.
    const int b = 5, e = 12, n = 1, w = 1;
    const int cx1 = left + w / 2 + 18;
    EXPECT_EQ(ellipses[0].left, cx1 - b);
    EXPECT_EQ(ellipses[0].top, top - e - b + n);
    EXPECT_EQ(ellipses[0].brush.colour, 0xFFFFFFu);
    EXPECT_EQ(ellipses[0].pen.colour, 0x222222u);
    // 1.5 × 20 - 0.5 is 29.5, cut to 29, and n makes it 30: the dot sits midway between the fret
    // lines at top + 20 and top + 40.
    const int cy = top + static_cast<int>((2 - 0.5) * 20 - w * 0.5) + n;
    EXPECT_EQ(ellipses[1].top, cy - b);
    EXPECT_EQ(ellipses[1].bottom, cy + b);
    EXPECT_EQ(ellipses[1].brush.colour, 0x222222u);
    // The muted string's cross: two strokes above the nut.
    const auto lines = Of(CRecordingDevice::kLine);
    const int cx0 = left;
    // The grid's lines are recorded with the same kind, so the stroke is searched for by its
    // corners instead of by position in the list. It falls from (left - 5, top - 17) to (left + 6,
    // top - 6).
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& line) {
        return line.left == cx0 - b && line.top == top - e - b && line.right == cx0 + 1 + b &&
               line.bottom == top + 1 + b - e;
    });
    EXPECT_NE(found, lines.end());
}

TEST_F(GuitarChordTest, BarreArcs)
{
    // A narrow barre on fret 0 (18 × 2 = 36 units, not above 96) arcs half a fret spacing high.
    TChordDiagram diagram;
    // From string 1 to string 3 are two gaps of 18, so the width is 36 and the inner control
    // points lie a third of it, 12, in from each end.
    diagram.strings[1] = Barre(0, 3);
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    auto curves = Of(CRecordingDevice::kBezier);
    // One barre is five curves drawn over each other with small shifts, which gives the arc its
    // thickness; the last is 4 units off the first.
    ASSERT_EQ(curves.size(), 5u);
    const int y0 = top - 10;
    EXPECT_EQ(curves[0].points, QPolygon({QPoint(left + 18, y0), QPoint(left + 18 + 12, y0 - 10),
                                          QPoint(left + 54 - 12, y0 - 10), QPoint(left + 54, y0)}));
    EXPECT_EQ(curves[4].points[1], QPoint(left + 18 + 12 + 4, y0 - 10 - 4));
    // On fret 2 across five strings the arc is a quarter of its width: max(10, 90 / 4).
    device.Clear();
    // The earlier barre has to go, or its five curves would be recorded as well.
    diagram.strings[1] = 0;
    diagram.strings[0] = Barre(2, 5);
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    curves = Of(CRecordingDevice::kBezier);
    ASSERT_EQ(curves.size(), 5u);
    EXPECT_EQ(curves[0].points[1].y(), top + 2 * 20 - 10 - 22);
    // A barre to a string past the last is cut at the last; one to itself draws nothing.
    device.Clear();
    // 15 is the largest string number the four bits can hold.
    diagram.strings[0] = Barre(1, 15);
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    ASSERT_EQ(Of(CRecordingDevice::kBezier).size(), 5u);
    EXPECT_EQ(Of(CRecordingDevice::kBezier)[0].points[3].x(), left + 5 * 18);
    device.Clear();
    diagram.strings[0] = 0;
    diagram.strings[3] = Barre(1, 3);
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_TRUE(Of(CRecordingDevice::kBezier).empty());
}

TEST_F(GuitarChordTest, FretLabelOnlyAboveTheFirstFret)
{
    TChordDiagram diagram;
    diagram.firstFret = 1;
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    EXPECT_TRUE(Of(CRecordingDevice::kText).empty());
    device.Clear();
    diagram.firstFret = 3;
    Draw(diagram, CGuitarChordChunkDrawer::kDiagramOnly);
    const auto texts = Of(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "3fr.");
    // The label starts half a gap to the right of the last string: 5.5 × 18 = 99.
    EXPECT_EQ(texts[0].left, left + static_cast<int>(5.5 * 18));
    EXPECT_GT(texts[0].top, top);  // half the digit's height below the nut
    EXPECT_EQ(texts[0].textColour, 0x111111u) << "the grid colour unless the state is exactly 4";
}

TEST_F(GuitarChordTest, NameAboveTheGridOrInItsPlace)
{
    TChordDiagram diagram;
    diagram.firstFret = 3;
    Draw(diagram, CGuitarChordChunkDrawer::kNameOnly, 4);
    auto texts = Of(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 1u) << "kind 2 draws no grid, dots or label";
    EXPECT_TRUE(Of(CRecordingDevice::kLine).empty());
    EXPECT_TRUE(Of(CRecordingDevice::kRectangle).empty());
    EXPECT_EQ(texts[0].text, "Am7");
    // With the grid left out the name takes its place at the height of the last fret line, four
    // spacings below top.
    EXPECT_EQ(texts[0].top, top + 4 * 20);
    EXPECT_EQ(texts[0].textColour, 0x0000FFu) << "the chord colour with state 4";
    // 2.5 gaps are 45, the middle of a six-string grid. The check allows 1 unit because halving
    // the text width may round.
    const int middle = left + static_cast<int>((3 - 0.5) * 18) + 1;
    EXPECT_NEAR(texts[0].left + device.TextAdvance(texts[0].font, "Am7") / 2, middle, 1);
    EXPECT_TRUE(texts[0].font.bold());
    device.Clear();
    Draw(diagram, CGuitarChordChunkDrawer::kNameAndDiagram);
    texts = Of(CRecordingDevice::kText);
    // The fret label is drawn before the name, so the name is the second text.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "Am7");
    EXPECT_EQ(texts[1].top, top - 30);
}

// The painter turns a packed vertical position word into page units, and the diagram must stand
// with its last fret line on that height.
TEST_F(GuitarChordTest, PainterPlacesTheChordOnItsWord)
{
    LayOutStaves(1);
    painter.SelectStaff(StaffKey(0));
    painter.LoadStaffOrigin();
    painter.BeginPaint(&device, false);
    CGuitarChordChunkDrawer drawer(TChordDiagram{}, "G", ChordFont(), 0);
    painter.DrawGuitarChord(1000, 0x8800C00, 100, drawer, 0, CGuitarChordChunkDrawer::kDiagramOnly);
    const auto rects = Of(CRecordingDevice::kRectangle);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(drawer.GetTop() + 4 * drawer.GetFretSpacing(), painter.PosWordToY(0x8800C00));
    // The nut's brush shows that the grid colour comes from the painter's own choice and not from
    // the drawer.
    EXPECT_EQ(rects[0].brush.colour, painter.PickColour(-1, 0, 0));
    painter.EndPaint();
}
