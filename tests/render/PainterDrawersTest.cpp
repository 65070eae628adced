#include <cmath>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "render/GlyphTable.h"
#include "render/QPainterDevice.h"
#include "core/DesktopUtils.h"
#include "tests/render/RenderTestSupport.h"

using rendertest::PainterTest;

namespace {

// The glyph id whose characters and size a recorded text holds, or -1 (cue forms share the characters of
// their full-size forms and differ in size). `spacing` is the font spacing the text was drawn with.
int GlyphOf(const CRecordingDevice::TCall& call, int spacing = 360)
{
    const double scale = call.font.pixelSize() / (4.0 * spacing);
    for (int id = 0; id < CMusicFont::kGlyphCount; ++id) {
        const TGlyphEntry* entry = CMusicFont::GetEntry(id);
        if (!entry->isText && entry->text == call.text && std::abs(entry->scale - scale) < 0.01)
            return id;
    }
    return -1;
}

std::vector<int> GlyphsDrawn(const CRecordingDevice& device)
{
    std::vector<int> ids;
    for (const auto& call : device.CallsOf(CRecordingDevice::kText))
        ids.push_back(GlyphOf(call));
    return ids;
}

}  // namespace

class DrawersTest : public rendertest::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        Begin();
    }
    int Spacing() const { return 360; }
};

TEST_F(DrawersTest, FontHeightsFollowTheFontSpacing)
{
    painter.SetDC(&device, 30);
    const std::vector<std::pair<int, int>> heights = {{0, 192}, {1, 64}, {2, 96}, {3, 48}, {4, 48}, {11, 64}};
    for (const auto& [font, height] : heights)
        EXPECT_EQ(painter.GetFontRecord(font).height, height) << font;
    EXPECT_EQ(painter.GetFontRecord(1).faceName, "Times New Roman");
    EXPECT_EQ(painter.GetFontRecord(1).weight, 700);
    EXPECT_EQ(painter.GetFontRecord(1).italic, 1);
    EXPECT_EQ(painter.GetFontRecord(3).faceName, "Arial");
    EXPECT_EQ(painter.GetFontRecord(4).weight, 700);
    // Without document settings the document fonts fall back to fonts 1 and 3.
    for (int font : {5, 8, 9, 10})
        EXPECT_EQ(painter.GetFontRecord(font), painter.GetFontRecord(1)) << font;
    for (int font : {6, 7})
        EXPECT_EQ(painter.GetFontRecord(font), painter.GetFontRecord(3)) << font;
    // The Windows faces resolve to their metric-compatible stand-ins.
    EXPECT_EQ(painter.GetFont(1).family().toStdString(), ResolveFontFamily("Times New Roman"));
    EXPECT_EQ(painter.GetFont(3).family().toStdString(), ResolveFontFamily("Arial"));
    EXPECT_EQ(painter.GetFont(0).family(), CMusicFont::Instance().GetFamily());
    EXPECT_EQ(painter.GetFont(0).pixelSize(), 120);  // four staff spaces to the em
}

TEST_F(DrawersTest, DocumentFontsComeFromTheDocumentSettings)
{
    CDocumentSettingsOwner document;
    painter.SetTextStyles(&document);
    painter.SetDC(&device, 30);
    const TLogFont dynamics = painter.GetFontRecord(8);
    EXPECT_EQ(dynamics.height, 80);  // 125 percent of 64
    EXPECT_EQ(dynamics.faceName, "Times New Roman");
    EXPECT_EQ(dynamics.weight, 700);
    EXPECT_EQ(dynamics.italic, 1);
    EXPECT_EQ(painter.GetFontRecord(6).height, 175 * 48 / 100);
    EXPECT_EQ(painter.GetFontRecord(10).weight, 0);  // the expression font is not bold by default
    document.SetOptionString(8268, "Arial");
    document.SetOptionBool(8271, true);
    document.SetOptionInt(8272, 200);
    painter.SetDC(&device, 31);  // another spacing remakes the fonts
    const TLogFont changed = painter.GetFontRecord(8);
    EXPECT_EQ(changed.faceName, "Arial");
    EXPECT_EQ(changed.underline, 1);
    EXPECT_EQ(changed.height, 200 * (31 * 160 / 75) / 100);
    EXPECT_TRUE(painter.GetFont(8).underline());
    document.SetOptionString(8268, "");  // no face: the fallback font's face
    EXPECT_EQ(painter.GetFontRecord(8).faceName, "Times New Roman");

    IPropertiesOwner withoutSets;  // an owner whose sets were never made counts as no settings
    painter.SetTextStyles(&withoutSets);
    EXPECT_EQ(painter.GetFontRecord(9), painter.GetFontRecord(1));
    EXPECT_EQ(painter.GetFontRecord(6), painter.GetFontRecord(3));
}

TEST_F(DrawersTest, TextFontsHaveTheCellHeightAsked)
{
    painter.SetDC(&device, 75);
    const QFont font = painter.GetFont(11);  // cell height 160
    const QFontMetricsF metrics(font);
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), 160, 3);
}

TEST_F(DrawersTest, SelectFontNeedsAFontDevice)
{
    CScorePainter fresh;
    fresh.SelectFont(3);
    EXPECT_EQ(fresh.GetSelectedFont(), -1);
    painter.SetDC(&device, 30);
    painter.SelectFont(3);
    EXPECT_EQ(painter.GetSelectedFont(), 3);
}

TEST_F(DrawersTest, NoteHeadsSitOnTheirStep)
{
    const int pw = painter.GetPenWidth();  // 60
    painter.DrawNoteHead(100, 4, 32772, false, 0);
    painter.DrawNoteHead(100, 3, 32774, false, 0);
    painter.DrawNoteHead(100, 2, 32770, false, 0);
    painter.DrawNoteHead(100, 4, 32768, false, 3);
    EXPECT_EQ(GlyphsDrawn(device), (std::vector<int>{13, 12, 11, 141}));
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    // The SMuFL head's origin (its vertical centre) lands on the step, a pixel below for the rounding of the
    // head's baseline offset.
    EXPECT_EQ(texts[0].left, 600 - pw / 2);
    EXPECT_NEAR(texts[0].top, painter.StaffStepToY(32772), 1);
    EXPECT_NEAR(texts[1].top, painter.StaffStepToY(32774), 1);
    EXPECT_NEAR(texts[2].top, painter.StaffStepToY(32770), 1);
    EXPECT_EQ(texts[2].left, 600 + pw - pw / 2 - Spacing() / 4);
}

TEST_F(DrawersTest, StemsFlagsAndTremolos)
{
    const int pw = painter.GetPenWidth();
    const int left = 600 - pw / 2;
    // Code 2 (whole): no stem and no flags.
    painter.DrawStem(100, 2, 32770, 32770, 0x700, false, 0);
    EXPECT_TRUE(device.Calls().empty());
    // Code 6 up: the stem rectangle and two flags (glyph 15) hung at the stem end.
    const int end = painter.PosWordToY(0x700 + (32770 << 8));
    painter.DrawStem(100, 6, 32770, 32770, 0x700, false, 0);
    const auto rects = device.CallsOf(CRecordingDevice::kRectangle);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].left, left);
    EXPECT_EQ(rects[0].right, left + pw);
    EXPECT_EQ(rects[0].top, end);
    EXPECT_EQ(rects[0].bottom, painter.StaffStepToY(32770));
    EXPECT_EQ(GlyphsDrawn(device), std::vector<int>{15});
    const auto flag = device.CallsOf(CRecordingDevice::kText)[0];
    EXPECT_EQ(flag.left, left);
    EXPECT_EQ(flag.top, end);  // drawn at (left, end + 3d); the SMuFL flag's origin is its stem end
    device.Clear();
    // Down stem, small: grace flags; tremolo strokes are not drawn on small stems.
    painter.DrawStem(100, 5, 32770, 32770, -0x700, true, 2);
    EXPECT_EQ(GlyphsDrawn(device), std::vector<int>{90});
    device.Clear();
    // A quarter with two tremolo strokes below a down stem.
    painter.DrawStem(100, 4, 32770, 32770, -0x700, false, 2);
    EXPECT_EQ(GlyphsDrawn(device), std::vector<int>{75});
}

TEST_F(DrawersTest, ArticulationsStackAwayFromTheChord)
{
    TArticulations record{};
    record[0] = 1;  // staccato below
    record[1] = 1;  // accent below
    const std::int32_t down = 32766 | CScorePainter::kStepOwn;
    painter.DrawArticulations(100, 32778 | CScorePainter::kStepOwn, down, record, 0);
    EXPECT_EQ(GlyphsDrawn(device), (std::vector<int>{52, 56}));
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    const int s = Spacing();
    EXPECT_EQ(texts[0].top, painter.StaffStepToY(down) - s / 3);  // the dot's offset taken back
    EXPECT_EQ(texts[1].top, painter.StaffStepToY(down - 3));      // the staccato moved the cursor by 2 first
    device.Clear();

    // A mordent above a low chord is drawn no lower than step 32779.
    TArticulations mordent{};
    mordent[6] = -1;
    painter.DrawArticulations(100, 32770 | CScorePainter::kStepOwn, down, mordent, 0);
    EXPECT_EQ(GlyphsDrawn(device), std::vector<int>{58});
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kText)[0].top, painter.StaffStepToY(0x8800B));
    device.Clear();

    // Fermata above, down-bow below, and "sf" above.
    TArticulations mixed{};
    mixed[8] = 1;
    mixed[9] = 1;
    painter.DrawArticulations(100, 32778 | CScorePainter::kStepOwn, down, mixed, static_cast<std::int8_t>(0x80));
    const auto ids = GlyphsDrawn(device);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids[0], 121);
    EXPECT_EQ(ids[1], 68);
    // "sf" is the dynamics word in the dynamics font, centred on the note half a spacing below step up + 2.
    const auto sf = device.CallsOf(CRecordingDevice::kText)[2];
    EXPECT_EQ(sf.text, "sf");
    EXPECT_EQ(sf.font, painter.GetFont(8));
    EXPECT_EQ(sf.top, painter.StaffStepToY(32778 + 4 + 2) + painter.GetStaffSpacing() / 2);
    EXPECT_NEAR(sf.left + device.TextAdvance(sf.font, "sf") / 2, painter.DeviceX(100), 1);
}

TEST_F(DrawersTest, OctaveClefsDrawTheirEight)
{
    // A staff of spacing 40: kind 8 small puts the "8" at (xd + 15, y - 30).
    LayOutStaves(1, 100.0 * 40 / 360);
    painter.SelectStaff(StaffKey(0));
    painter.SetOrigin(0);
    painter.BeginPaint(&device, false);
    ASSERT_EQ(painter.GetStaffSpacing(), 40);
    const int y = painter.StaffStepToY(32770);
    painter.DrawClef(8, 900, 32770, true);
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "8");
    EXPECT_EQ(texts[0].top, y - 30);
    const int xd = painter.DeviceX(900);
    EXPECT_NEAR(texts[0].left + device.TextAdvance(texts[0].font, "8") / 2, xd + 15, 1);
    EXPECT_EQ(texts[0].font.family(), painter.GetFont(1).family());
    EXPECT_EQ(GlyphOf(texts[1], 40), 28);  // the small F clef
    device.Clear();
    painter.DrawClef(6, 900, 32770, false);
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kText)[0].top, y - 120);
    EXPECT_EQ(GlyphOf(device.CallsOf(CRecordingDevice::kText)[1], 40), 24);
    device.Clear();
    painter.DrawClef(5, 900, 32770, false);  // no such clef
    painter.DrawClef(10, 900, 32770, true);
    ASSERT_EQ(device.CallsOf(CRecordingDevice::kText).size(), 1u);
    EXPECT_EQ(GlyphOf(device.CallsOf(CRecordingDevice::kText)[0], 40), 119);
}

TEST_F(DrawersTest, KeyAndTimeSignatures)
{
    const std::int32_t naturals[] = {32776};
    const std::int32_t flats[] = {32772, 32775, 32771};
    painter.DrawKeySignature(100, 0x20, 1, naturals, 3, flats);
    EXPECT_EQ(GlyphsDrawn(device), (std::vector<int>{39, 35, 35, 35}));
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    const QRectF flatBox = CMusicFont::Instance().GetBox(35);
    for (int i = 1; i < 4; ++i) {
        const double centre = texts[i].left + (flatBox.left() + flatBox.right()) / 2 * Spacing();
        EXPECT_NEAR(centre, 600 + Spacing() / 2 + i * Spacing(), 1) << i;
        EXPECT_EQ(texts[i].top, painter.StaffStepToY(flats[i - 1]));
    }
    device.Clear();
    painter.DrawTimeSignature(100, 3, 4);
    const auto digits = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(digits.size(), 2u);
    EXPECT_EQ(digits[0].text, CMusicFont::GetEntry(3)->text);
    EXPECT_EQ(digits[1].text, CMusicFont::GetEntry(4)->text);
    // The digits' centres lie a space above and below the middle line.
    EXPECT_EQ(digits[0].top, painter.StaffStepToY(32774));
    EXPECT_EQ(digits[1].top, painter.StaffStepToY(32770));
    device.Clear();
    painter.DrawTimeSignature(100, 2, 0);
    painter.DrawTimeSignature(100, 4, 0);
    EXPECT_EQ(GlyphsDrawn(device), (std::vector<int>{42, 41}));
}

TEST_F(DrawersTest, RestsDotsAndAccidentals)
{
    painter.DrawRest(100, 4, 32772);
    painter.DrawRest(100, 2, 32772);
    const std::int32_t steps[] = {32773, 32771};
    painter.DrawDurationDots(200, 2, 2, steps);
    painter.DrawAccidental(100, 32772, 0x84);
    painter.DrawSmallAccidental(100, 32772, 0x30);
    EXPECT_EQ(GlyphsDrawn(device), (std::vector<int>{46, 44, 52, 52, 52, 52, 32, 98}));
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    EXPECT_EQ(texts[0].top, painter.StaffStepToY(32772));      // the quarter rest centred on the middle line
    EXPECT_EQ(texts[1].top, painter.StaffStepToY(32774));      // the whole rest hangs from the fourth line
    const QRectF dot = CMusicFont::Instance().GetBox(52);
    const double dotCentre = (dot.left() + dot.right()) / 2 * Spacing();
    EXPECT_NEAR(texts[3].left + dotCentre, 700 + 3 * Spacing() / 4, 1);
    // Right-aligned accidentals end at x.
    const QRectF parens = CMusicFont::Instance().GetBox(32);
    EXPECT_NEAR(texts[6].left + parens.right() * Spacing(), 600, 1);
}

TEST_F(DrawersTest, EmptyGlyphMetricsNeverDivideOrLoop)
{
    painter.SetDC(&device, 0);  // a zero font spacing gives every glyph an empty box
    painter.DrawArpeggioGlyphs(100, 0, 5000, true);
    painter.DrawGlyphRun(100, 100, 5000);
    EXPECT_TRUE(device.Calls().empty());
    painter.SetDC(&device, 360);
    painter.DrawArpeggioGlyphs(1000, 1000, 3000, true);
    // The wavy line runs upward in pieces one advance apart, right-aligned at x, from the bottom up.
    const auto wiggles = device.CallsOf(CRecordingDevice::kText);
    const int step = static_cast<int>(CMusicFont::Instance().GetAdvance(128) * 360);
    ASSERT_GE(wiggles.size(), 4u);
    for (std::size_t i = 0; i < wiggles.size(); ++i) {
        EXPECT_EQ(GlyphOf(wiggles[i]), 128);
        EXPECT_EQ(wiggles[i].rotation, 90);
        EXPECT_EQ(wiggles[i].left, 1000);
        if (i > 0) {
            EXPECT_EQ(wiggles[i - 1].top - wiggles[i].top, step);
        }
    }
    EXPECT_GE(wiggles.front().top, 3000);
    EXPECT_LE(wiggles.back().top - step, 1000 + step);
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kPolygon).size(), 1u);
    device.Clear();
    painter.DrawGlyphRun(100, 100, 2000);
    ASSERT_EQ(device.CallsOf(CRecordingDevice::kText).size(), 1u);
    const int w = static_cast<int>(CMusicFont::Instance().GetAdvance(94) * 360);
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kText)[0].text.size(),
              static_cast<qsizetype>((2000 + w / 2) / w) * CMusicFont::GetEntry(94)->text.size());
}

TEST_F(DrawersTest, DrawersDoNothingWithoutAFontDevice)
{
    CScorePainter fresh;
    CRecordingDevice other;
    fresh.DrawHeadGlyph(0, 0, 0, false, false, 1);
    fresh.DrawTextCentred(0, 0, 1, "x");
    fresh.DrawTimeSignatureGlyphs(0, 0, 3, 4);
    fresh.DrawArpeggioGlyphs(0, 0, 100, true);
    EXPECT_TRUE(other.Calls().empty());
    EXPECT_EQ(fresh.GetFontSpacing(), -1);
}

// Pixel probes on an image: a black note head fills its centre and leaves the space a step above it white.
TEST_F(DrawersTest, NoteHeadPixelsOnAnImage)
{
    LayOutStaves(1, 5.0);  // spacing 18 pixels
    painter.SelectStaff(StaffKey(0));
    painter.LoadStaffOrigin();
    const QImage image =
        rendertest::DrawOnImage(painter, 1200, 400, [this] { painter.DrawNoteHead(2000, 4, 32772, false, 0); });
    const int y = painter.StaffStepToY(32772);
    const int x = painter.DeviceX(2000);
    const int headWidth = 18 * 9 / 8;
    EXPECT_LT(qGray(image.pixel(x + headWidth / 2, y)), 100);
    EXPECT_EQ(qGray(image.pixel(x + headWidth / 2, y - 18)), 255);
    EXPECT_EQ(qGray(image.pixel(x + headWidth / 2, y + 18)), 255);
    EXPECT_EQ(qGray(image.pixel(x - 10, y)), 255);
}
