/*
 * Draws score figures such as beams, hairpins, pedal lines, trills and curves through a painter
 * and compares the recorded device calls with expected coordinates. The fixture opens painting in
 * SetUp, so a test draws, filters the log by call kind and checks points, pens, texts and clip
 * rectangles. Expected positions come from the painter's own DeviceX and PosWordToY, so the shape
 * of a figure is tested here, not the conversion. Calls collect in one log, so a test that checks
 * several figures in turn clears it in between. The last test draws on an image instead, because
 * gaps in a fill show only in pixels.
 */
#include <gtest/gtest.h>

#include "render/GlyphTable.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::kOwnStaffMiddleLine;
constexpr std::int32_t kBelowStaff = 0x87FF000;  // own staff, below the bottom line

using TCalls = std::vector<CRecordingDevice::TCall>;

}  // namespace

// Starts its tests with two staves laid out and painting already open on the recording device. A
// test that needs no device or another layout has to call EndPaint first, and opens painting again
// at its end.
class FiguresTest : public rendertest::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        Begin(2);
        // Read after Begin, because the spacing depends on the layout and its zoom. A test that
        // lays out staves again must ask for the spacing anew.
        s = painter.GetStaffSpacing();
    }
    // Returns a copy, so a list fetched before device.Clear() keeps its calls.
    TCalls Of(CRecordingDevice::EKind kind) const { return device.CallsOf(kind); }
    // The clip rectangles selected, as (left, top, right, bottom) with right and bottom excluded.
    std::vector<QRect> Clips() const
    {
        std::vector<QRect> rects;
        // QRect::right() returns left + width - 1, the last column inside. Moving both edges out
        // by one makes right() and bottom() return the excluded edge, which can be compared
        // directly with a DeviceX value.
        for (const auto& clip : Of(CRecordingDevice::kClip))
            rects.push_back(clip.region.boundingRect().adjusted(0, 0, 1, 1));
        return rects;
    }
    int s = 0;
};

TEST_F(FiguresTest, EmptyBandsDrawNothing)
{
    painter.DrawBeamBand(1000, 0, 0, 500, 500, kOwnStaffMiddleLine, false, false);  // clip left = clip right
    painter.DrawBeamBand(0, 0, 0, 0, 1000, kOwnStaffMiddleLine, false, false);      // length 0
    // A negative length counts as empty too; it is not a band drawn leftwards.
    painter.DrawBeamBand(-20, 0, 0, 0, 1000, kOwnStaffMiddleLine, false, false);
    // The whole log is checked, so a clip rectangle set for an empty band would fail the test as
    // well.
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(FiguresTest, GraceBeamBandsStackHalfALevelApart)
{
    const std::int32_t w = kOwnStaffMiddleLine;
    // Three bands of length 1200 from x 100, rising by 256 units (one step) to the right end, in a
    // segment from 0 to 2000.
    painter.DrawBeamBands(3, 1200, 256, 100, 0, 2000, w, true, true);
    const TCalls bands = Of(CRecordingDevice::kPolygon);
    ASSERT_EQ(bands.size(), 3u);
    const int x1 = painter.DeviceX(100);
    const int x2 = painter.DeviceX(1300);
    for (int k = 0; k < 3; ++k) {
        // A grace level is 187, half of the full 375, and the thickness 93 is half of 187, both
        // truncated. The first band lies between w and w + 93, the second between w + 187 and w +
        // 280, so 94 units stay free between them.
        const std::int32_t top = w + 93 + k * 187;
        const QPolygon& band = bands[k].points;
        ASSERT_EQ(band.size(), 4);
        EXPECT_EQ(band[0], QPoint(x1, painter.PosWordToY(top))) << k;
        EXPECT_EQ(band[1], QPoint(x2, painter.PosWordToY(top + 256))) << k;
        // 93 units thick, the rounding of the two ends evened out by at most one unit.
        EXPECT_NEAR(band[2].y(), painter.PosWordToY(top + 256 - 93), 1) << k;
        // The outline runs top left, top right, bottom right, bottom left, so point 3 lies under
        // point 0 and point 2 under point 1.
        EXPECT_NEAR(band[3].y(), painter.PosWordToY(top - 93), 1) << k;
        EXPECT_EQ(band[3].x(), x1);
    }
    // Each band is clipped to its segment and the clip is removed again.
    const auto clips = Clips();
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].left(), painter.DeviceX(0));
    EXPECT_EQ(clips[0].right(), painter.DeviceX(2000));
    EXPECT_EQ(Of(CRecordingDevice::kClearClip).size(), 3u);
    // Stems up: full-size bands go down from the word a level apart.
    device.Clear();
    painter.DrawBeamBands(2, 1200, 0, 100, 0, 2000, w, false, false);
    const TCalls up = Of(CRecordingDevice::kPolygon);
    ASSERT_EQ(up.size(), 2u);
    EXPECT_EQ(up[0].points[0].y(), painter.PosWordToY(w));
    // Full-size bands are 187 thick: the first covers w down to w - 187 and the second begins at w
    // - 375, which leaves 188 units between them.
    EXPECT_EQ(up[1].points[0].y(), painter.PosWordToY(w - 375));
    EXPECT_NEAR(up[1].points[3].y(), painter.PosWordToY(w - 375 - 187), 1);
}

TEST_F(FiguresTest, TremoloBandsAfterTheFirstAreShortenedAndThinner)
{
    const std::int32_t w = kOwnStaffMiddleLine;
    painter.DrawTremoloBands(3, 1000, 0, 200, 100, 1400, w, true);
    const TCalls bands = Of(CRecordingDevice::kPolygon);
    ASSERT_EQ(bands.size(), 3u);
    const auto clips = Clips();
    ASSERT_EQ(clips.size(), 3u);
    // The top edges stay a full level of 375 apart although the later bands are thinner: 187 + 375
    // = 562 and 562 + 375 = 937. The first band is 187 thick, so its lower edge lies on w.
    const std::int32_t tops[] = {w + 187, w + 562, w + 937};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(bands[k].points[0].y(), painter.PosWordToY(tops[k])) << k;
        const int thickness = k == 0 ? 187 : 93;
        EXPECT_NEAR(bands[k].points[3].y(), painter.PosWordToY(tops[k] - thickness), 1) << k;
        const int inset = k == 0 ? 0 : s / 2;
        // The shortening is checked on the clip rectangle, which moves in by half a spacing at
        // both ends, and not on the outline of the band.
        EXPECT_EQ(clips[k].left(), painter.DeviceX(100) + inset) << k;
        EXPECT_EQ(clips[k].right(), painter.DeviceX(1400) - inset) << k;
    }
}

TEST_F(FiguresTest, HairpinOpensAwayFromItsPoint)
{
    // The hairpin has to keep the colour of this pen but replace its width 0, so both differ from
    // what a default pen could give by chance.
    device.SetPen({0x123456, 0, kPenSolid});
    const std::int32_t e = kOwnStaffMiddleLine + 0x600;
    const std::int32_t f = kOwnStaffMiddleLine + 0x200;
    // e lies four steps above f, so the middle m is two steps, or one spacing, away from both
    // arms.
    painter.DrawHairpin(100, 0, 3000, 2100, true, e, f);
    const TCalls lines = Of(CRecordingDevice::kPolyline);
    ASSERT_EQ(lines.size(), 1u);
    const int ye = painter.PosWordToY(e);
    const int yf = painter.PosWordToY(f);
    const int m = (ye + yf) / 2;
    // One polyline goes from the lower arm through the point at the left to the upper arm. 2 * m -
    // ye mirrors the arm at e across the middle, which is yf apart from the rounding of m.
    EXPECT_EQ(lines[0].points, QPolygon({QPoint(painter.DeviceX(2100), 2 * m - ye), QPoint(painter.DeviceX(100), m),
                                         QPoint(painter.DeviceX(2100), ye)}));
    EXPECT_EQ(lines[0].pen, (TPen{0x123456, 91, kPenSolid}));  // the selected pen's colour, width trunc(0.91 zoom)
    // The pen with the hairpin's width is temporary; the caller's pen must be selected again
    // afterwards.
    EXPECT_EQ(device.GetPen(), (TPen{0x123456, 0, kPenSolid}));
    device.Clear();
    painter.DrawHairpin(100, 0, 3000, 2100, false, e, f);
    // With the flag false the point moves to the right end, at the same height.
    EXPECT_EQ(Of(CRecordingDevice::kPolyline)[0].points[1], QPoint(painter.DeviceX(2100), m));
}

TEST_F(FiguresTest, CrescendoWordOnlyInTheFirstSegment)
{
    const std::int32_t word = kBelowStaff;
    // The segment holding the start: the word and the dashed line with its hook.
    painter.DrawCrescendoLine(100, word, true, 0, true, 100, 100, 2000, 5000);
    TCalls texts = Of(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 1u);
    // The start 100 equals the left limit of the segment, so that limit counts as inside.
    EXPECT_EQ(texts[0].text, "crescendo");
    EXPECT_EQ(texts[0].left, painter.DeviceX(100));
    TCalls lines = Of(CRecordingDevice::kPolyline);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen.style, kPenDash);
    const int y = painter.PosWordToY(word);
    // The line begins ten spacings after the start to leave room for the word. It runs on to 5000
    // although the segment ends at 2000, because the clip cuts it and the points stay whole. The
    // hook rises one step, as the staff is above this line.
    EXPECT_EQ(lines[0].points, QPolygon({QPoint(painter.DeviceX(100) + 10 * s, y), QPoint(painter.DeviceX(5000), y),
                                         QPoint(painter.DeviceX(5000), painter.PosWordToY(word + 256))}));
    // The second segment draws the line clipped to itself, and no word.
    device.Clear();
    // The start 100 now lies left of the segment from 2000 to 4000, so the word belongs to an
    // earlier segment.
    painter.DrawCrescendoLine(100, word, true, 0, true, 100, 2000, 4000, 5000);
    EXPECT_TRUE(Of(CRecordingDevice::kText).empty());
    EXPECT_EQ(Of(CRecordingDevice::kPolyline).size(), 1u);
    EXPECT_EQ(Clips()[0].left(), painter.DeviceX(2000));
    // Tempo changes write their word with the kind, the line five spacings on.
    device.Clear();
    // Kind 9 gives the text "rit.". The line stands 16 steps above the middle line, so its hook
    // has to go down, opposite to the crescendo line below the staff.
    painter.DrawTempoChangeLine(100, kOwnStaffMiddleLine + 0x1000, 9, 0, true, 100, 100, 2000, 5000);
    texts = Of(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "rit.");
    lines = Of(CRecordingDevice::kPolyline);
    EXPECT_EQ(lines[0].points[0].x(), painter.DeviceX(100) + 5 * s);
    EXPECT_EQ(lines[0].points[2].y(), painter.PosWordToY(kOwnStaffMiddleLine + 0x1000 - 256));  // hook toward the staff
}

TEST_F(FiguresTest, OctaveLineHooksTowardTheStaff)
{
    painter.DrawOctaveLine(true, 100, 0, 3000, 2500, kOwnStaffMiddleLine + 0x1000, true);
    ASSERT_EQ(Of(CRecordingDevice::kText).size(), 1u);
    EXPECT_EQ(Of(CRecordingDevice::kText)[0].text, "8va");
    const QPolygon line = Of(CRecordingDevice::kPolyline)[0].points;
    // Four spacings are kept free for the "8va" sign before the line begins.
    EXPECT_EQ(line[0].x(), painter.DeviceX(100) + 4 * s);
    EXPECT_EQ(line[2].y(), painter.PosWordToY(kOwnStaffMiddleLine + 0x1000 - 256));
    device.Clear();
    painter.DrawOctaveLine(false, 100, 0, 3000, 2500, kBelowStaff, false);
    EXPECT_TRUE(Of(CRecordingDevice::kText).empty());
    // Below the staff the hook goes up one step, so 256 is added here where it was subtracted
    // above.
    EXPECT_EQ(Of(CRecordingDevice::kPolyline)[0].points[2].y(), painter.PosWordToY(kBelowStaff + 256));
    // A line too short for its offset draws no line.
    device.Clear();
    // The line would end at 200, only 100 units after its start.
    painter.DrawOctaveLine(false, 100, 0, 3000, 200, kBelowStaff, false);
    EXPECT_TRUE(Of(CRecordingDevice::kPolyline).empty());
}

TEST_F(FiguresTest, TupletBelowHasItsHooksUpAndItsNumberBelow)
{
    const std::int32_t word = kBelowStaff;
    // The last argument selects the form: 0 is the bracket below the notes, 1 the bracket above
    // them and 2 the curve.
    painter.DrawTupletBracket(100, word, 0, 3000, 1900, word, "3", 0);
    const TCalls polygons = Of(CRecordingDevice::kPolygon);
    ASSERT_EQ(polygons.size(), 1u);
    const QPolygon& p = polygons[0].points;
    // The bracket is a single filled outline, four points along the line and four back. Point 6 on
    // the way back is therefore the counterpart of the corner p[1].
    ASSERT_EQ(p.size(), 8);
    const int h = painter.PosWordToY(word);
    const int hook = painter.PosWordToY(word + 512);
    EXPECT_EQ(hook, h - s);  // two steps
    const int x0 = painter.DeviceX(100);
    const int xe = painter.DeviceX(1900);
    EXPECT_EQ(p[0], QPoint(x0, hook));
    EXPECT_EQ(p[1], QPoint(x0, h));
    EXPECT_EQ(p[2], QPoint(xe, h));
    EXPECT_EQ(p[3], QPoint(xe, hook));  // the end hook points up as well
    EXPECT_EQ(p[6], QPoint(x0 + 45, h + 45));  // line thickness trunc(0.45 zoom)
    const TCalls texts = Of(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "3");
    EXPECT_EQ(texts[0].top, h + 2 * s);
    EXPECT_EQ(texts[0].font, painter.GetFont(7));
    // The number is centred by its advance width. Half the advance and the centre are both
    // truncated, so one pixel of difference is allowed.
    EXPECT_NEAR(texts[0].left + device.TextAdvance(texts[0].font, "3") / 2, (x0 + xe) / 2, 1);

    // Above the notes the hooks point down and the number stands half a spacing above.
    device.Clear();
    const std::int32_t high = kOwnStaffMiddleLine + 0x800;
    painter.DrawTupletBracket(100, high, 0, 3000, 1900, high, "5", 1);
    const QPolygon q = Of(CRecordingDevice::kPolygon)[0].points;
    const int hh = painter.PosWordToY(high);
    // Device y grows downward, so hh + s lies one spacing under the line.
    EXPECT_EQ(q[0].y(), hh + s);
    EXPECT_EQ(Of(CRecordingDevice::kText)[0].top, hh - s / 2);
    // A curved bracket is a thick curve; its number three spacings below when below.
    device.Clear();
    painter.DrawTupletBracket(100, word, 0, 3000, 1900, word, "3", 2);
    ASSERT_EQ(Of(CRecordingDevice::kPolygon).size(), 1u);
    // More than 10 points is enough to tell a curve from the bracket, whose outline has 8.
    EXPECT_GT(Of(CRecordingDevice::kPolygon)[0].points.size(), 10) << "a band along the curve";
    EXPECT_EQ(Of(CRecordingDevice::kText)[0].top, h + 3 * s);
}

TEST_F(FiguresTest, PedalNotchesStandAtTheChanges)
{
    const std::int32_t w1 = kBelowStaff;
    const std::int32_t w2 = kBelowStaff + 0x300;
    // Changes are given as offsets from the left edge of the segment. With a left edge of 200 the
    // offsets 100 and 500 mean x 300 and x 700; an edge of 0 could not show whether it is added.
    const std::int32_t clipLeft = 200;
    painter.DrawPedalLine(300, clipLeft, 3000, 2800, w1, w2, {100, 500});
    const TCalls lines = Of(CRecordingDevice::kPolyline);
    ASSERT_EQ(lines.size(), 1u);
    const QPolygon& path = lines[0].points;
    const int ya = painter.PosWordToY(w1);
    const int yb = painter.PosWordToY(w2);
    // Two points for the hook at each end and three for each notch: 2 + 6 + 2 = 10.
    ASSERT_EQ(path.size(), 2 + 2 * 3 + 2);
    EXPECT_EQ(path[0], QPoint(painter.DeviceX(300), yb));
    EXPECT_EQ(path[1], QPoint(painter.DeviceX(300), ya));
    for (int k = 0; k < 2; ++k) {
        const int o = painter.DeviceX(clipLeft + (k == 0 ? 100 : 500));
        EXPECT_EQ(path[2 + 3 * k], QPoint(o - s, ya)) << k;
        EXPECT_EQ(path[3 + 3 * k], QPoint(o, (ya + yb) / 2)) << k;  // the apex, halfway between the words
        EXPECT_EQ(path[4 + 3 * k], QPoint(o + s, ya)) << k;
    }
    EXPECT_EQ(path[8], QPoint(painter.DeviceX(2800), ya));
    EXPECT_EQ(path[9], QPoint(painter.DeviceX(2800), yb));
    // The hook form of kind 7.
    device.Clear();
    // Takes the same positions but no changes. Its long stroke slants from the lower word at the
    // left to the higher word at the right, where the pedal line runs level.
    painter.DrawPedalHook(300, clipLeft, 3000, 2800, w1, w2);
    EXPECT_EQ(Of(CRecordingDevice::kPolyline)[0].points,
              QPolygon({QPoint(painter.DeviceX(300), yb), QPoint(painter.DeviceX(300), ya),
                        QPoint(painter.DeviceX(2800), yb), QPoint(painter.DeviceX(2800), ya)}));
}

TEST_F(FiguresTest, TrillSignAndWavyLine)
{
    const std::int32_t word = kOwnStaffMiddleLine + 0x1000;
    painter.DrawTrill(true, 100, 0, 4000, 3000, word, 0x20);
    TCalls texts = Of(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, CMusicFont::GetEntry(72)->text);  // trill with a flat
    EXPECT_EQ(texts[1].left, painter.DeviceX(100) + 2 * s);
    // Only the beginning of the wavy line's text is compared, so the test does not depend on how
    // long that text is.
    EXPECT_TRUE(texts[1].text.startsWith(CMusicFont::GetEntry(94)->text));
    const auto clip = Clips();
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0].top(), painter.PosWordToY(word) - s);
    // A later segment draws only the line; a line too short draws nothing after the sign.
    device.Clear();
    // With the first flag false the sign is left out, so the one text that remains is the wavy
    // line.
    painter.DrawTrill(false, 100, 2000, 4000, 3000, word, 0);
    EXPECT_EQ(Of(CRecordingDevice::kText).size(), 1u);
    device.Clear();
    // The trill is only 200 units long, less than the two spacings that the sign takes up before
    // the wavy line.
    painter.DrawTrill(true, 100, 0, 4000, 300, word, 0);
    ASSERT_EQ(Of(CRecordingDevice::kText).size(), 1u);
    EXPECT_EQ(Of(CRecordingDevice::kText)[0].text, CMusicFont::GetEntry(70)->text);
}

TEST_F(FiguresTest, GlissandoAndNoteLines)
{
    // The glissando takes its colour from the text colour, unlike the hairpin, which follows the
    // selected pen. A colour of its own tells the two sources apart.
    device.SetTextColor(0x00AA00);
    painter.DrawGlissando(100, kOwnStaffMiddleLine, 1500, kOwnStaffMiddleLine + 0x500, 0, 3000);
    TCalls lines = Of(CRecordingDevice::kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].pen, (TPen{0x00AA00, 2, kPenSolid}));  // the text colour, trunc(0.02 zoom) wide
    EXPECT_EQ(QPoint(lines[0].left, lines[0].top),
              QPoint(painter.DeviceX(100), painter.PosWordToY(kOwnStaffMiddleLine)));
    device.Clear();
    // A solid note line starts and ends half a spacing inside its notes.
    painter.DrawNoteLine(100, kOwnStaffMiddleLine, 3000, kOwnStaffMiddleLine, false, -1, 0x80);
    lines = Of(CRecordingDevice::kLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].left, painter.DeviceX(100) + s / 2);
    // Both notes stand at the same height, so the half spacing is taken off along x alone.
    EXPECT_EQ(lines[0].right, painter.DeviceX(3000) - s / 2);
    EXPECT_EQ(lines[0].pen.width, painter.GetPenWidth());
    device.Clear();
    painter.DrawNoteLine(100, kOwnStaffMiddleLine, 3000, kOwnStaffMiddleLine, true, -1, 0x80);
    // A dashed line arrives as several line calls. Only a lower bound is checked, as the exact
    // count depends on the dash length.
    EXPECT_GT(Of(CRecordingDevice::kLine).size(), 2u);
}

TEST_F(FiguresTest, DashesAlternateAlongTheLongerAxis)
{
    // The last argument is the length of a dash and also of the gap after it. Over 100 pixels a
    // length of 10 gives dashes starting at 0, 20, 40, 60 and 80.
    painter.DrawDashes(0, 0, 100, 20, 10);
    TCalls dashes = Of(CRecordingDevice::kLine);
    ASSERT_EQ(dashes.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(dashes[k].left, 20 * k) << k;
        EXPECT_EQ(dashes[k].right, 20 * k + 10) << k;
        // For k = 3 the dash starts at x 60, and y is 60 * 20 / 100 = 12.
        EXPECT_EQ(dashes[k].top, (20 * k * 20) / 100) << k;  // on the line
    }
    // Steep and backwards: along y, from the first point toward the second.
    device.Clear();
    // y is the longer axis here, 100 against 10. The dashes cover y 100 to 75 and 50 to 25. At y
    // 50 half the way is done, so x has moved 5 of its 10 pixels, from 50 to 45.
    painter.DrawDashes(50, 100, 40, 0, 25);
    dashes = Of(CRecordingDevice::kLine);
    ASSERT_EQ(dashes.size(), 2u);
    EXPECT_EQ(dashes[0].top, 100);
    EXPECT_EQ(dashes[0].bottom, 75);
    EXPECT_EQ(dashes[1].top, 50);
    EXPECT_EQ(dashes[1].left, 45);
    device.Clear();
    // Two equal points leave no longer axis to divide by, so nothing may be drawn.
    painter.DrawDashes(7, 7, 7, 7, 10);
    EXPECT_TRUE(device.Calls().empty());
}

TEST_F(FiguresTest, ArpeggioReachesAcrossStavesAndKeepsTheStaff)
{
    const std::int32_t origin = painter.GetOrigin();
    // The range goes from the top line of staff 0, four steps above its middle, to the bottom line
    // of staff 1, four steps below its middle.
    painter.DrawArpeggio(800, StaffKey(0), kOwnStaffMiddleLine + 0x400, StaffKey(1), kOwnStaffMiddleLine - 0x400, true);
    const TCalls pieces = Of(CRecordingDevice::kText);
    ASSERT_GT(pieces.size(), 6u);  // the wavy line over two staves
    EXPECT_EQ(Of(CRecordingDevice::kPolygon).size(), 1u);  // the arrow
    // Later drawing converts its words with the selected staff, so leaving staff 1 selected would
    // shift whatever is drawn next.
    EXPECT_EQ(painter.GetCurrentStaff(), StaffKey(0));
    EXPECT_EQ(painter.GetOrigin(), origin);
}

TEST_F(FiguresTest, ThickCurveIsClippedToItsSegment)
{
    const std::array<TCurvePoint, 4> slur = {TCurvePoint{100, kOwnStaffMiddleLine + 0x200},
                                             {600, kOwnStaffMiddleLine + 0x800},
                                             {1400, kOwnStaffMiddleLine + 0x800},
                                             {1900, kOwnStaffMiddleLine + 0x200}};
    // The slur runs from 100 to 1900 and the segment begins at 1000, so its left part belongs to
    // another segment.
    painter.DrawThickCurve(slur, 1000, 3000);
    const auto clips = Clips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].left(), painter.DeviceX(1000));
    // The vertical limits come from the highest and the lowest of the four points, each moved out
    // by 5 pixels.
    EXPECT_EQ(clips[0].top(), painter.PosWordToY(kOwnStaffMiddleLine + 0x800) - 5);
    EXPECT_EQ(clips[0].bottom(), painter.PosWordToY(kOwnStaffMiddleLine + 0x200) + 5);
    ASSERT_EQ(Of(CRecordingDevice::kPolygon).size(), 1u);
    EXPECT_GT(Of(CRecordingDevice::kPolygon)[0].points.size(), 10) << "a band along the curve";
    EXPECT_EQ(Of(CRecordingDevice::kClearClip).size(), 1u);
}

TEST_F(FiguresTest, NothingWithoutADevice)
{
    painter.EndPaint();
    painter.DrawBeamBands(2, 1000, 0, 0, 0, 2000, kOwnStaffMiddleLine, true, false);
    painter.DrawHairpin(100, 0, 3000, 2100, true, kOwnStaffMiddleLine, kOwnStaffMiddleLine + 0x300);
    painter.DrawTupletBracket(100, kOwnStaffMiddleLine, 0, 3000, 1900, kOwnStaffMiddleLine, "3", 0);
    painter.DrawPedalLine(300, 0, 3000, 2800, kOwnStaffMiddleLine, kOwnStaffMiddleLine + 0x300, {100});
    painter.DrawThickCurve({}, 0, 1000);
    painter.DrawJump(100, kOwnStaffMiddleLine, 1);
    EXPECT_TRUE(device.Calls().empty());
    // Opens painting again, so that the test ends in the state in which SetUp left the fixture.
    painter.BeginPaint(&device, false);
}

// Whether the band between the outline pieces of a thick curve is covered without gaps is a matter of pixels:
// every column under the middle of a tie drawn on an image holds a dark run at least as thick as the line.
TEST_F(FiguresTest, ThickCurveFillLeavesNoGaps)
{
    painter.EndPaint();
    LayOutStaves(1, 10.0);  // spacing 36 pixels: the curve is 6 pixels thick in its middle
    // Words and x positions are converted with the selected staff and its origin, so both are set
    // for the new layout before drawing.
    painter.SelectStaff(StaffKey(0));
    painter.LoadStaffOrigin();
    // The inner points lie 16 steps above the ends. The tie is symmetric about x 3000, where it
    // runs level.
    const std::array<TCurvePoint, 4> tie = {TCurvePoint{500, 0x87FF000}, {1500, 0x8800000}, {4500, 0x8800000},
                                            {5500, 0x87FF000}};
    const QImage image = rendertest::DrawOnImage(painter, 800, 600, [&] { painter.DrawThickCurve(tie, 0, 8000); });
    // Hides the fixture's s, which was read before this layout with its smaller zoom.
    const int s = painter.GetStaffSpacing();
    ASSERT_EQ(s, 36);
    // More than the image height of 600, so the first column checked replaces it.
    int thinnest = 1000;
    // Near its middle the tie is almost level, so the dark pixels of a column measure its
    // thickness.
    for (int x = painter.DeviceX(2500); x <= painter.DeviceX(3500); ++x) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
        // Keeping the smallest count lets a single column with a gap fail the test.
        thinnest = std::min(thinnest, dark);
    }
    // s / 6 is 6, so the thinnest column must hold between 5 and 9 dark pixels.
    EXPECT_GE(thinnest, s / 6 - 1);
    EXPECT_LE(thinnest, s / 6 + 3);
    painter.BeginPaint(&device, false);
}
