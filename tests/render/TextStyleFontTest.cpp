/*
 * Checks the measuring, drawing and hit testing of styled text, the drawing of thick curves, and
 * the painter's placing of lyrics, fillers, titles, headers and staff names. Drawing goes to a
 * recording device, and the tests read the logged calls back instead of comparing pixels. A style
 * index picks an entry of the style table, which together with the zoom gives the font; line
 * widths, caret and selection all follow from that font. Expected positions are mostly taken from
 * a font object built with the same style and zoom, so they do not depend on the metrics of the
 * fonts installed. The painter needs a style table before it can draw any styled text.
 */
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/textstyles/TextStyles.h"
#include "render/TextStyleFont.h"
#include "render/ThickBezier.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Style 0 of the defaults is "Default" (-16), style 1 "Lyric" (-13, blue).
TTextLines Lines(std::vector<std::string> lines, int style = 0)
{
    return TTextLines{std::move(lines), style};
}

}  // namespace

class TextStyleFontTest : public rendertest::PainterTest {
protected:
    // The default table. Its entries are addressed by index from 0, so GetSize() is the first
    // index outside it.
    CETextStyleMgr styles;
};

TEST_F(TextStyleFontTest, HeightIsTheStyleHeightScaledToTheZoom)
{
    const TTextLines lines = Lines({"one", "two", "three"});
    const CTextStyleFont font(device, lines, styles, 2.0, false);
    EXPECT_EQ(font.GetScaledHeight(), -30);  // trunc(-16 × 127 × 2 × 0.0075) = trunc(-30.48)
    // The scaled height keeps the negative sign of the style's height, while line height, block
    // height and pixel size are positive: three lines give 3 × 30 = 90.
    EXPECT_EQ(font.GetLineHeight(), 30);
    EXPECT_EQ(font.GetBlockHeight(), 90);
    EXPECT_EQ(font.GetFont().pixelSize(), 30);
    // No lines at all is valid input: the font is still made and both measures are 0.
    const TTextLines none;
    EXPECT_EQ(CTextStyleFont(device, none, styles, 2.0, false).GetBlockHeight(), 0);
    EXPECT_EQ(CTextStyleFont(device, none, styles, 2.0, false).GetMaxLineWidth(), 0);
}

// The index is checked in the constructor, at both ends of the range, so no font object ever
// exists for a style that is not in the table.
TEST_F(TextStyleFontTest, StyleOutsideTheTableThrows)
{
    const TTextLines lines = Lines({"x"}, styles.GetSize());
    EXPECT_THROW(CTextStyleFont(device, lines, styles, 100.0, false), std::invalid_argument);
    const TTextLines negative = Lines({"x"}, -1);
    EXPECT_THROW(CTextStyleFont(device, negative, styles, 100.0, false), std::invalid_argument);
}

TEST_F(TextStyleFontTest, LinesAreWrittenDownFromTheBlockTop)
{
    const TTextLines lines = Lines({"Allegro", "ma non troppo"});
    CTextStyleFont left(device, lines, styles, 2.0, false);
    left.DrawLines(100, 50);
    auto texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 2u);
    // The recorded top is the baseline, not the upper edge of the letters. With a line height of
    // 30 the first line's bottom is at 50 + 30 = 80 and the second's at 110, and each baseline
    // lies one descent above that.
    const int descent = static_cast<int>(std::lround(device.FontDescent(left.GetFont())));
    EXPECT_EQ(texts[0].left, 100);
    EXPECT_EQ(texts[0].top, 50 + 30 - descent);  // the line's bottom on y + H
    EXPECT_EQ(texts[1].top, 50 + 60 - descent);
    EXPECT_EQ(texts[1].text, "ma non troppo");
    EXPECT_EQ(left.GetMaxLineWidth(), left.GetLineWidth(1));
    device.Clear();
    CTextStyleFont centred(device, lines, styles, 2.0, true);
    centred.DrawLines(100, 50);
    texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 2u);
    // When centred, the x passed in is the middle of each line. Half of an odd width cannot be met
    // in whole pixels, hence the tolerance of 1.
    EXPECT_NEAR(texts[1].left + centred.GetLineWidth(1) / 2.0, 100, 1);
}

// Index -1 stands for a place before the first character, and x = 0 still counts as that. Beyond
// the end the index is the line's length, 5 for "hello". The line is found from y: 5 falls in the
// first 30 pixels, 35 in the second.
TEST_F(TextStyleFontTest, HitTestFindsTheCharacterUnderX)
{
    const TTextLines lines = Lines({"hello", "ab"});
    CTextStyleFont font(device, lines, styles, 2.0, false);
    int index = 0;
    int line = 0;
    font.HitTest(0, 5, index, line);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(line, 0);
    font.HitTest(-7, 5, index, line);
    EXPECT_EQ(index, -1);
    font.HitTest(100000, 5, index, line);
    EXPECT_EQ(index, 5);
    const int h = font.GetPrefixWidth(0, 1);
    // The first character must be wider than one pixel, or x = 1 would not lie inside it.
    ASSERT_GT(h, 1);
    font.HitTest(1, 5, index, line);
    EXPECT_EQ(index, 0);
    font.HitTest(h + 1, 5, index, line);
    EXPECT_EQ(index, 1);
    font.HitTest(h + 1, 35, index, line);  // the second line
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 1);
    // Prefix widths are table sums, clamped to the line and to the last line.
    EXPECT_EQ(font.GetPrefixWidth(0, 2), font.GetPrefixWidth(0, 1) + font.GetPrefixWidth(0, 2) - h);
    EXPECT_EQ(font.GetPrefixWidth(0, 99), font.GetLineWidthAbc(0));
    EXPECT_EQ(font.GetPrefixWidth(7, 99), font.GetLineWidthAbc(1));
    EXPECT_EQ(font.GetMaxLineWidthAbc(), font.GetLineWidthAbc(0));
}

TEST_F(TextStyleFontTest, CaretAndSelectionStandOnTheLineBands)
{
    const TTextLines lines = Lines({"hello", "abc", "xyz"});
    CTextStyleFont font(device, lines, styles, 2.0, false);
    const int h = 30;
    font.DrawCaret(50, 10, 0, 0);
    auto strokes = device.CallsOf(CRecordingDevice::kLine);
    ASSERT_EQ(strokes.size(), 2u);
    // The bottom of the first line's caret is 10 + 3 + 30 = 43, and its top is 43 - 30 - 6 = 7.
    // Each further line moves this down by 30.
    const int bottom = 10 + h / 10 + h;
    EXPECT_EQ(strokes[0].left, 49);  // column 0 stands at x - 1
    EXPECT_EQ(strokes[0].top, bottom);
    EXPECT_EQ(strokes[0].bottom, bottom - h - h / 5);
    // The caret is two strokes side by side, at 49 and 50, which makes it two pixels wide.
    EXPECT_EQ(strokes[1].left, 50);
    EXPECT_EQ(strokes[0].rasterMode, kRopCopyPen) << "the caret is overlay state, drawn plainly";
    device.Clear();
    font.DrawCaret(50, 10, 1, 2);
    strokes = device.CallsOf(CRecordingDevice::kLine);
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].left, 49 + font.GetPrefixWidth(1, 2));
    EXPECT_EQ(strokes[0].top, bottom + h);
    EXPECT_EQ(device.GetPen(), TPen{}) << "the device's pen is given back";
    device.Clear();

    // One line: one band; three lines: the rest of the first, the whole middle, the start of the last.
    font.DrawSelection(device, 50, 10, 1, 0, 3, 0);
    auto bands = device.CallsOf(CRecordingDevice::kRectangle);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].left, 49 + font.GetPrefixWidth(0, 1));
    EXPECT_EQ(bands[0].right, 49 + font.GetPrefixWidth(0, 3));
    // The selection uses the same vertical extent as the caret, 7 to 43, so the two fit together
    // on a line.
    EXPECT_EQ(bands[0].bottom, bottom);
    EXPECT_EQ(bands[0].top, bottom - h - h / 5);
    device.Clear();
    font.DrawSelection(device, 50, 10, 2, 0, 1, 2);
    bands = device.CallsOf(CRecordingDevice::kRectangle);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[0].left, 49 + font.GetPrefixWidth(0, 2));
    EXPECT_EQ(bands[0].right, 49 + font.GetLineWidthAbc(0));
    EXPECT_EQ(bands[1].left, 49);
    EXPECT_EQ(bands[1].right, 49 + font.GetLineWidthAbc(1));
    EXPECT_EQ(bands[1].bottom, bottom + h);
    EXPECT_EQ(bands[2].right, 49 + font.GetPrefixWidth(2, 1));
}

TEST(ThickBezierTest, RoundWithCarryCarriesTheError)
{
    struct TCase {
        double value;
        double error;
        int result;
        double carried;
    };
    const TCase cases[] = {
        {2.5, 0, 3, 0.5}, {2.4, 0, 2, -0.4}, {2.4, 0.2, 3, 0.6}, {-1.5, 0, -1, 0.5}, {7.0, 0, 7, 0},
    };
    for (const TCase& c : cases) {
        // The error is both read and overwritten by the call, so it needs a variable of its own
        // beside the constant case.
        double error = c.error;
        EXPECT_EQ(RoundWithCarry(c.value, error), c.result) << c.value;
        EXPECT_NEAR(error, c.carried, 1e-9) << c.value;
    }
}

// A thickness of 1 is passed on as a single Bézier with its four points unchanged. When start and
// end coincide nothing is drawn, even if the control points lie elsewhere.
TEST(ThickBezierTest, ThinAndDegenerateCurves)
{
    CRecordingDevice device;
    const std::array<QPoint, 4> curve = {QPoint(0, 100), QPoint(50, 20), QPoint(150, 20), QPoint(200, 100)};
    DrawThickBezier(device, curve, 1, true);
    ASSERT_EQ(device.Calls().size(), 1u);
    EXPECT_EQ(device.Calls()[0].kind, CRecordingDevice::kBezier);
    EXPECT_EQ(device.Calls()[0].points, QPolygon({curve[0], curve[1], curve[2], curve[3]}));
    device.Clear();
    DrawThickBezier(device, {QPoint(5, 5), QPoint(50, 20), QPoint(150, 20), QPoint(5, 5)}, 6, true);
    EXPECT_TRUE(device.Calls().empty());
}

TEST(ThickBezierTest, BandFollowsTheCurveAndThickensInTheMiddle)
{
    CRecordingDevice device;
    const std::array<QPoint, 4> curve = {QPoint(0, 100), QPoint(100, 20), QPoint(300, 20), QPoint(400, 100)};
    DrawThickBezier(device, curve, 8, true);
    const auto bands = device.CallsOf(CRecordingDevice::kPolygon);
    ASSERT_EQ(bands.size(), 1u) << "one polygon for the whole band";
    const QPolygon& band = bands[0].points;
    ASSERT_GT(band.size(), 10);
    ASSERT_EQ(band.size() % 2, 0) << "a point of each edge at every step";
    // The left edge runs from the start to the end point, the right edge back: both start on the start point and
    // meet on the end point.
    const qsizetype steps = band.size() / 2;
    EXPECT_EQ(band.front(), curve[0]);
    EXPECT_EQ(band.back(), curve[0]);
    EXPECT_EQ(band[steps - 1], curve[3]);
    EXPECT_EQ(band[steps], curve[3]);
    // Every outline point lies within the thickness of the curve; the band is widest near the middle.
    int middleWidth = 0;
    // The start values make an empty window fail: if no point fell into it, the end width would
    // stay at 1000 or the middle width at 0.
    int endWidth = 1000;
    for (qsizetype k = 0; k < steps; ++k) {
        const QPoint left = band[k];
        const QPoint right = band[band.size() - 1 - k];
        for (const QPoint& point : {left, right}) {
            EXPECT_GE(point.x(), -6);
            EXPECT_LE(point.x(), 406);
            // The curve's highest point is at y = (100 + 3 × 20 + 3 × 20 + 100) / 8 = 40 and its
            // ends are at y = 100, so these limits leave 5 above and 6 below for the thickness and
            // rounding.
            EXPECT_GE(point.y(), 35);
            EXPECT_LE(point.y(), 106);
        }
        const int width = std::abs(left.y() - right.y());
        if (left.x() > 150 && left.x() < 250)
            middleWidth = std::max(middleWidth, width);
        if (left.x() > 30 && left.x() < 60)
            endWidth = std::min(endWidth, width);
    }
    // Near the middle the curve is almost level, so the vertical distance is close to the full
    // thickness of 8; one pixel may be lost to rounding.
    EXPECT_GE(middleWidth, 7);
    EXPECT_LT(endWidth, middleWidth);
    // Without fill only the two edges are drawn, closed at the end.
    device.Clear();
    DrawThickBezier(device, curve, 8, false);
    EXPECT_TRUE(device.CallsOf(CRecordingDevice::kPolygon).empty());
    const auto lines = device.CallsOf(CRecordingDevice::kLine);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(QPoint(lines.back().right, lines.back().bottom), curve[3]);
}

class StyledTextsTest : public rendertest::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // The painter gets the address of the fixture's own table, so the fonts the tests measure
        // with and those the painter draws with come from the same styles.
        painter.SetTextStyleTable(&styles);
        Begin(2);
        painter.SetZoom(100);
    }
    // The text calls since the last Clear, in drawing order, which is what lets the tests pick
    // them by index.
    std::vector<CRecordingDevice::TCall> Texts() const { return device.CallsOf(CRecordingDevice::kText); }
    CETextStyleMgr styles;
};

TEST_F(StyledTextsTest, LyricsAndFillers)
{
    const std::int32_t word = 0x87FF000;
    const int d = 1238;  // the lyric style's line height at zoom 100: trunc(13 × 127 × 0.75)
    EXPECT_EQ(painter.GetLyricLineY(word, 0, 0), static_cast<int>(painter.PosWordToYExact(word)));
    // The second argument moves down by whole lines and the third moves up by eighths of a line: 2
    // × 1238 - 4 × 1238 / 8 = 1857 below the word's own y.
    EXPECT_EQ(painter.GetLyricLineY(word, 2, 4), static_cast<int>(painter.PosWordToYExact(word) - 4.0 * d / 8 + 2 * d));

    painter.DrawLyric(1000, word, 1, 0, "la");
    ASSERT_EQ(Texts().size(), 1u);
    // The style's blue is stored with blue in the highest byte, so 0xFF0000 is blue here and not
    // red.
    EXPECT_EQ(Texts()[0].textColour, 0xFF0000u) << "the lyric style's colour";
    // The depth must be back at 0, so that drawing a lyric leaves nothing pushed behind it.
    EXPECT_EQ(painter.GetStackDepths()[2], 0u);
    device.Clear();

    // The filler "_" repeated over the gap: one filler when the gap is shorter than one, none backwards.
    CTextStyleFont measure(device, TTextLines{{"_"}, 1}, styles, 100, true);
    // The filler's width in the lyric style is the unit in which the gaps below are given.
    const int w = measure.GetLineWidthAbc(0);
    ASSERT_GT(w, 0);
    const int fullGap = (5 * w) * 100 / 100;
    painter.DrawLyricFiller(1000, 1000 + fullGap, word, 0, 0, "_", false);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "______");  // n = 5, drawn n + 1 times
    EXPECT_EQ(Texts()[0].left, painter.DeviceX(1000));
    device.Clear();
    // Half a width holds no whole filler, so n is 0, and the one extra copy is what still gets
    // drawn.
    painter.DrawLyricFiller(1000, 1000 + w / 2, word, 0, 0, "_", false);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "_");
    device.Clear();
    painter.DrawLyricFiller(1000, 1000 - 5 * w, word, 0, 0, "_", false);
    EXPECT_TRUE(Texts().empty());
    // On the grid the filler starts on the next multiple of its width.
    painter.DrawLyricFiller(1000, 1000 + 10 * w, word, 0, 0, "_", true);
    ASSERT_EQ(Texts().size(), 1u);
    // Starting on a multiple of the width puts separate runs of the same filler in step with each
    // other.
    EXPECT_EQ(Texts()[0].left % w, 0);
    EXPECT_GT(Texts()[0].left, painter.DeviceX(1000));
}

TEST_F(StyledTextsTest, TitleHeaderAndStaffNames)
{
    const CPainterPage& page = painter.GetPage(0);
    painter.DrawPageTitle(300, "Sonata");
    painter.DrawPageHeader(300, "J. S.");
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    const int lineY = painter.Scale(page.top + page.topMargin + 300);
    CTextStyleFont title(device, TTextLines{{"Sonata"}, 2}, styles, 100, false);
    // The title is centred between the page's edges, without regard to the margins, whereas the
    // header ends on the right margin.
    EXPECT_EQ(texts[0].left, painter.Scale((page.left + page.right) / 2) - title.GetLineWidth(0) / 2);
    EXPECT_EQ(texts[0].top, lineY - static_cast<int>(std::lround(device.FontDescent(title.GetFont()))));
    CTextStyleFont header(device, TTextLines{{"J. S."}, 3}, styles, 100, false);
    EXPECT_EQ(texts[1].left + header.GetLineWidth(0), painter.Scale(page.right - page.rightMargin));
    device.Clear();

    // A small staff name is three quarters of the size, centred on the staff.
    painter.DrawStaffName(StaffKey(1), "Violin", 200, true);
    ASSERT_EQ(Texts().size(), 1u);
    // Zoom 75 stands for the small name, three quarters of the painter's 100; an equal font shows
    // that the reduction is made through the zoom and not by another style.
    CTextStyleFont name(device, TTextLines{{"Violin"}, 4}, styles, 75, false);
    EXPECT_EQ(Texts()[0].font, name.GetFont());
    // It stands at the offset given unless that runs it within three spaces of the staff (a brace's room); then
    // it moves left, but never past the page's edge.
    const CPainterStaff* geometry = painter.FindStaffGeometry(StaffKey(1));
    ASSERT_NE(geometry, nullptr);
    // The furthest right the name may start and still end three spaces before the staff. The
    // spacing is already in device units, so only the origin is scaled.
    const int clear = painter.Scale(geometry->xOrigin) - 3 * geometry->spacing - name.GetMaxLineWidth();
    EXPECT_EQ(Texts()[0].left, std::max(painter.Scale(page.left), std::min(painter.Scale(page.left + 200), clear)));
    EXPECT_TRUE(Texts()[0].left == painter.Scale(page.left) || Texts()[0].left <= clear);
    painter.SelectStaff(StaffKey(1));
    const int middle = painter.StaffStepToY(32772);
    // Adding the descent to the baseline gives the bottom of the name, and half the block height
    // above that is its middle, which has to meet the staff's.
    EXPECT_NEAR(Texts()[0].top + device.FontDescent(name.GetFont()) - name.GetBlockHeight() / 2.0, middle, 2);

    // Without a table every styled text is refused by an exception, drawing nothing.
    device.Clear();
    painter.SetTextStyleTable(nullptr);
    // The refusal has to come before the first device call, so that a failed title leaves no trace
    // in the record.
    EXPECT_THROW(painter.DrawPageTitle(0, "x"), std::invalid_argument);
    EXPECT_TRUE(device.Calls().empty());
}
