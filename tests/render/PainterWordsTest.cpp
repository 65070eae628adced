/*
 * Checks the words, signs and metronome marks the painter writes around the staff, and the pitch
 * marker drawn over it. SetUp opens a layout of two staves, so the painter is already painting
 * when a test body starts. The tests compare string, font and position of the recorded text calls
 * with values from the painter's own conversions and the font's glyph boxes. A text is recorded by
 * its left edge, so right-aligned and centred ones are checked by adding the advance or the box.
 */
#include <QString>

#include <gtest/gtest.h>

#include "render/GlyphTable.h"
#include "render/MarkerPainter.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using rendertest::kOwnStaffMiddleLine;

QString Glyph(int id)
{
    // The pointer from GetEntry is used unchecked, so id has to be one that has an entry.
    return CMusicFont::GetEntry(id)->text;
}

QString Named(const char* name)
{
    const char32_t code = CMusicFont::CodePointOf(name);
    return QString::fromUcs4(&code, 1);
}

}  // namespace

// Texts copies the text calls recorded so far, so it must be called again after each new mark or
// Clear to see the change.
class WordsTest : public rendertest::DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        Begin(2);
    }
    std::vector<CRecordingDevice::TCall> Texts() const { return device.CallsOf(CRecordingDevice::kText); }
};

TEST_F(WordsTest, WordTablesWriteTheirWordsHalfASpacingLow)
{
    // A spacing of 40 is set by hand, so half a spacing is 20 and a word handed in at y 200 is
    // expected at 220. The coordinates are device units already, so x stays 100.
    painter.SetDC(&device, 40);
    struct TCase {
        const char* name;
        std::function<void()> draw;
        int font;
        const char* text;  // nullptr: nothing drawn
    };
    // Rows without text probe numbers that have no word, such as 2 and 16 for dynamics or 10 for
    // tempo. They must record no call at all, not even an empty string.
    const std::vector<TCase> cases = {
        {"pp", [&] { painter.DrawDynamicsWord(100, 200, 4); }, 8, "pp"},
        {"sfz", [&] { painter.DrawDynamicsWord(100, 200, 12); }, 8, "sfz"},
        {"fp", [&] { painter.DrawDynamicsWord(100, 200, 15); }, 8, "fp"},
        {"dynamics 2", [&] { painter.DrawDynamicsWord(100, 200, 2); }, 8, nullptr},
        {"dynamics 16", [&] { painter.DrawDynamicsWord(100, 200, 16); }, 8, nullptr},
        {"Lento", [&] { painter.DrawTempoWord(100, 200, 1); }, 5, "Lento"},
        {"a tempo", [&] { painter.DrawTempoWord(100, 200, 9); }, 5, "a tempo"},
        {"tempo 10", [&] { painter.DrawTempoWord(100, 200, 10); }, 5, nullptr},
        {"accel.", [&] { painter.DrawTempoChangeWord(100, 200, 3); }, 5, "accel."},
        {"decel.", [&] { painter.DrawTempoChangeWord(100, 200, 4); }, 5, "decel."},
        {"rit.", [&] { painter.DrawTempoChangeWord(100, 200, 9); }, 5, "rit."},
        {"tempo change 5", [&] { painter.DrawTempoChangeWord(100, 200, 5); }, 5, nullptr},
        {"crescendo", [&] { painter.DrawCrescendoWord(100, 200, true); }, 8, "crescendo"},
        {"decrescendo", [&] { painter.DrawCrescendoWord(100, 200, false); }, 8, "decrescendo"},
        {"8va", [&] { painter.DrawOctaveWord(100, 200, true); }, 1, "8va"},
        {"8vb", [&] { painter.DrawOctaveWord(100, 200, false); }, 1, "8vb"},
        {"expression", [&] { painter.DrawExpressionText(100, 200, "dolce"); }, 10, "dolce"},
        {"tempo text", [&] { painter.DrawTempoText(100, 200, "Vivo"); }, 5, "Vivo"},
        {"dynamics text", [&] { painter.DrawDynamicsText(100, 200, "sempre p"); }, 8, "sempre p"},
    };
    for (const TCase& c : cases) {
        device.Clear();
        c.draw();
        const auto texts = Texts();
        if (!c.text) {
            EXPECT_TRUE(device.Calls().empty()) << c.name;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u) << c.name;
        EXPECT_EQ(texts[0].text, c.text) << c.name;
        // The number in a row is a font slot; comparing with GetFont catches the right letters
        // written in the wrong face.
        EXPECT_EQ(texts[0].font, painter.GetFont(c.font)) << c.name;
        EXPECT_EQ(texts[0].left, 100) << c.name;
        EXPECT_EQ(texts[0].top, 220) << c.name;
    }
}

TEST_F(WordsTest, PositionedMarksStandOnTheirWord)
{
    // 0x100 in a position word is one staff step, so this lies three steps, one and a half
    // spacings, above the middle line.
    const std::int32_t word = kOwnStaffMiddleLine + 0x300;
    const int xd = painter.DeviceX(1000);
    const int y = painter.PosWordToY(word);
    const int s = painter.GetStaffSpacing();
    painter.DrawDynamic(1000, word, 8);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "f");
    EXPECT_EQ(Texts()[0].left, xd);
    EXPECT_EQ(Texts()[0].top, y + s / 2);
    EXPECT_EQ(painter.GetFontSpacing(), s);
    device.Clear();

    painter.DrawExpression(1000, word, "espressivo");
    painter.DrawTempo(1000, word, 5);
    painter.DrawTempoFreeText(1000, word, "Grave");
    painter.DrawDynamicText(1000, word, "poco f");
    ASSERT_EQ(Texts().size(), 4u);
    EXPECT_EQ(Texts()[1].text, "Allegro");
    for (const auto& text : Texts())
        EXPECT_EQ(text.top, y + s / 2) << text.text.toStdString();
    device.Clear();

    // Breath, pedal and rehearsal marks are glyphs of the music font.
    painter.DrawBreath(1000, word);
    painter.DrawPedal(1000, word, 0);
    painter.DrawPedal(1000, word, 1);
    painter.SetRehearsalLetters(true);
    // The mark number counts from zero: 2 is the third mark, written C with letters on and 3 with
    // them off. The setting stays in the painter between calls.
    painter.DrawRehearsal(1000, word, 2);
    painter.SetRehearsalLetters(false);
    painter.DrawRehearsal(1000, word, 2);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].text, Glyph(123));
    EXPECT_EQ(texts[1].text, Glyph(116));
    EXPECT_EQ(texts[2].text, Glyph(115));
    EXPECT_EQ(texts[3].text, "C");
    EXPECT_EQ(texts[4].text, "3");
}

TEST_F(WordsTest, JumpsDrawTheirTextOrGlyph)
{
    const int xd = painter.DeviceX(2000);
    const int y = painter.PosWordToY(kOwnStaffMiddleLine);
    const int s = painter.GetStaffSpacing();
    // kRight texts end one spacing to the right of x, while kCentred ones have their middle on x.
    // Unlike the words above, they sit on y itself, with no half spacing added.
    enum EAlign { kRight, kCentred };
    struct TCase {
        int kind;
        QString text;
        EAlign align;
        int font;
    };
    const std::vector<TCase> cases = {
        {1, "d.c. al coda", kRight, 9}, {2, "d.s. al coda", kRight, 9}, {3, "d.c. al fine", kRight, 9},
        {4, "d.c. al segno", kRight, 9}, {5, "Fine", kRight, 9},       {7, "d.s. al fine", kRight, 9},
        {11, "D.C.", kCentred, 9},       {12, "D.S.", kCentred, 9},
    };
    for (const TCase& c : cases) {
        device.Clear();
        painter.DrawJump(2000, kOwnStaffMiddleLine, c.kind);
        ASSERT_EQ(Texts().size(), 1u) << c.kind;
        const auto text = Texts()[0];
        EXPECT_EQ(text.text, c.text);
        EXPECT_EQ(text.font, painter.GetFont(c.font));
        EXPECT_EQ(text.top, y);
        const double advance = device.TextAdvance(text.font, text.text);
        if (c.align == kRight)
            EXPECT_NEAR(text.left + advance, xd + s, 1) << c.kind;
        else
            EXPECT_NEAR(text.left + advance / 2, xd, 1) << c.kind;
    }
    for (int kind : {0, 10, 13, -1}) {
        device.Clear();
        painter.DrawJump(2000, kOwnStaffMiddleLine, kind);
        EXPECT_TRUE(device.Calls().empty()) << kind;
    }
    // Segno and coda are glyphs 67 and 117 centred on x.
    for (const auto& [kind, id] : {std::pair{6, 67}, std::pair{8, 117}}) {
        device.Clear();
        painter.DrawJump(2000, kOwnStaffMiddleLine, kind);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].text, Glyph(id));
        const QRectF box = CMusicFont::Instance().GetBox(id);
        // The box is measured in staff spacings, hence the factor s. A glyph need not start at its
        // origin, so the centre is the mean of both sides, not half the width.
        EXPECT_NEAR(Texts()[0].left + (box.left() + box.right()) / 2 * s, xd, 1);
    }
    // "To Coda" ends at x; a space and the coda start there.
    device.Clear();
    painter.DrawJump(2000, kOwnStaffMiddleLine, 9);
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[0].text, "To Coda");
    EXPECT_NEAR(Texts()[0].left + device.TextAdvance(Texts()[0].font, "To Coda"), xd, 1);
    EXPECT_EQ(Texts()[1].text, " " + Glyph(117));
    EXPECT_EQ(Texts()[1].left, xd);
}

TEST_F(WordsTest, MetronomeMarkIsANoteItsDotsAndTheTempo)
{
    const int xd = painter.DeviceX(3000);
    const int y = painter.PosWordToY(kOwnStaffMiddleLine);
    // After the position come note value, dots and tempo. Value 4 is a quarter, 5 an eighth and 2
    // a whole note; one dot here makes three texts: note, dot and number.
    painter.DrawMetronomeMark(3000, kOwnStaffMiddleLine, 4, 1, 120);
    EXPECT_EQ(painter.GetFontSpacing(), painter.GetStaffSpacing() * 3 / 4);  // three quarters size
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, Named("metNoteQuarterUp"));
    EXPECT_EQ(texts[1].text, Named("metAugmentationDot"));
    EXPECT_EQ(texts[2].text, " = 120  ");
    EXPECT_EQ(texts[2].font, painter.GetFont(2));
    // The head's box stands with its lower left corner on (x, y): the baseline lies above y by the part of the
    // glyph under its baseline (the box is y upward: its top() is the glyph's lowest point).
    const double unit = painter.GetFontSpacing();
    const QRectF head = CMusicFont::Instance().GetNamedBox("metNoteQuarterUp");
    EXPECT_EQ(texts[0].left, xd);
    EXPECT_NEAR(texts[0].top, y + head.top() * unit, 1);
    // The dot follows the note, the number follows the dot.
    EXPECT_GT(texts[1].left, xd + head.width() * unit * 0.9);
    EXPECT_GT(texts[2].left, texts[1].left);
    device.Clear();

    // Eighths add a flag whose top meets the head's top; value 255 writes no note; a whole note has no flag.
    painter.DrawMetronomeMark(3000, kOwnStaffMiddleLine, 5, 0, 60);
    texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1].text, Named("flag8thUp"));
    const QRectF flag = CMusicFont::Instance().GetNamedBox("flag8thUp");
    // With y upward, flag.bottom() is the flag's highest point, so subtracting it from the
    // baseline gives the flag's top. Both texts are placed in whole units, hence the tolerance of
    // 2.
    EXPECT_NEAR(texts[1].top - flag.bottom() * unit, y - head.height() * unit, 2);
    device.Clear();
    painter.DrawMetronomeMark(3000, kOwnStaffMiddleLine, 255, 0, 60);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, " = 60  ");
    device.Clear();
    painter.DrawMetronomeMark(3000, kOwnStaffMiddleLine, 2, 2, 40);
    texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, Named("metNoteWhole"));
    EXPECT_EQ(texts[1].text, Named("metAugmentationDot"));
    EXPECT_EQ(texts[2].text, Named("metAugmentationDot"));
    EXPECT_GT(texts[2].left, texts[1].left);
}

TEST_F(WordsTest, PitchMarkerIsShownOnlyNearTheStaff)
{
    CMarkerPainter marker(&painter);
    marker.Init();
    const std::int32_t origin = painter.GetOrigin();
    const auto at = [&](std::int32_t step) {
        const int y = painter.StaffStepToY(step);
        marker.MoveTo({painter.Scale(1500 + origin), y, 1500 + origin, y});
    };
    // The marker draws on the device outside the page's own paint, which is closed before and
    // reopened after. Clear comes first, so the recording left behind can also be searched for
    // this round's ledger lines.
    const auto drawn = [&] {
        device.Clear();
        painter.EndPaint();
        marker.Draw(&device, origin, StaffKey(0));
        painter.BeginPaint(&device, false);
        return device.CallsOf(CRecordingDevice::kEllipse);
    };
    at(32772);
    EXPECT_TRUE(drawn().empty()) << "hidden after Init";
    marker.Show(true);
    auto heads = drawn();
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].rasterMode, kRopCopyPen) << "overlay drawing, no exclusive-or";
    EXPECT_EQ(heads[0].pen.colour, 0u);
    EXPECT_EQ(heads[0].brush.colour, 0x808080u);
    // The head is a circle of 0.4 space radius centred half a spacing left of x on the step.
    const int s = painter.GetStaffSpacing();
    const int h = s;  // one space
    const int r = static_cast<int>(0.4 * h);
    const int cx = painter.DeviceX(1500) - s / 2;
    const int cy = painter.StaffStepToY(32772);
    // With h 360, r is 144 and the circle runs from cx - 144 to cx + 145, an odd width of 289 with
    // cx in its middle. An odd h adds one more unit.
    const int grow = h % 2 == 0 ? 1 : 2;
    EXPECT_EQ(heads[0].left, cx - r);
    EXPECT_EQ(heads[0].top, cy - r);
    EXPECT_EQ(heads[0].right, cx + r + grow);
    EXPECT_EQ(heads[0].bottom, cy + r + grow);
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kRectangle).size() + device.CallsOf(CRecordingDevice::kLine).size(),
              0u)
        << "no ledger lines inside the staff";

    // Eleven steps beyond the outer lines the marker shows, with its ledger lines; twelve steps beyond it does not.
    at(32757);
    // The outer lines are steps 32768 and 32776, so 32757 and 32787 are the last steps shown,
    // 32756 and 32788 the first ones hidden.
    EXPECT_EQ(drawn().size(), 1u);
    EXPECT_FALSE(device.CallsOf(CRecordingDevice::kRectangle).empty());
    at(32787);
    EXPECT_EQ(drawn().size(), 1u);
    at(32756);
    EXPECT_TRUE(drawn().empty());
    at(32788);
    EXPECT_TRUE(drawn().empty());
    // The point it left is kept for the view to repaint.
    EXPECT_EQ(marker.GetOldPoint().zoomedY, painter.StaffStepToY(32756));
    marker.Show(false);
    // Moving a hidden marker must not bring it back, even to a step within range.
    at(32772);
    EXPECT_TRUE(drawn().empty());
}
