/*
 * Checks that the numeric glyph ids of the score painter lead to the right symbols of the music
 * font. The font and its metadata come from the shared CMusicFont instance, and an entry holds
 * either symbol names or a plain text string. One test measures the font's own outlines against
 * the metadata boxes, another pins single ids to names, and the last goes through the painter to a
 * recording device. A wrong id would draw a wrong but valid symbol without an error, which is why
 * ids are written out here as literals.
 */
#include <cmath>

#include <QRawFont>

#include <gtest/gtest.h>

#include "render/GlyphTable.h"
#include "tests/render/RenderTestSupport.h"

using rendertest::PainterTest;

// The error text is streamed into the first check because the later ones say little when loading
// itself has failed.
TEST(GlyphTable, MusicFontAndMetadataLoad)
{
    const CMusicFont& font = CMusicFont::Instance();
    ASSERT_TRUE(font.IsLoaded()) << font.GetError().toStdString();
    EXPECT_EQ(font.GetFamily(), "Bravura");
    EXPECT_FALSE(font.GetNamedBox("noteheadBlack").isNull());
}

// Every id has an entry; each glyph it names is in the font at the table's code point, and the outline found
// there has the metadata's box for that name, so the code point is the named SMuFL symbol.
TEST(GlyphTable, EveryIdNamesAGlyphTheFontHoldsAtItsCodePoint)
{
    const CMusicFont& music = CMusicFont::Instance();
    ASSERT_TRUE(music.IsLoaded());
    QFont font(music.GetFamily());
    // A SMuFL em is four staff spaces, so 400 pixels make 100 per space and a metadata box times
    // 100 can be compared with an outline directly.
    font.setPixelSize(400);  // 100 pixels per staff space
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (int id = 0; id < CMusicFont::kGlyphCount; ++id) {
        const TGlyphEntry* entry = CMusicFont::GetEntry(id);
        ASSERT_NE(entry, nullptr) << id;
        ASSERT_FALSE(entry->text.isEmpty()) << id;
        // Text entries hold characters to write as they are, not symbol names, so there is no code
        // point or metadata box to compare.
        if (entry->isText)
            continue;
        for (const QString& name : entry->names) {
            const char32_t code = CMusicFont::CodePointOf(name);
            ASSERT_NE(code, 0u) << id << " " << name.toStdString();
            EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(code))) << id << " " << name.toStdString();
            const QString one = QString::fromUcs4(std::u32string(1, code).c_str());
            const QList<quint32> glyphs = raw.glyphIndexesForString(one);
            // One code point must give exactly one glyph index; the assertion also guards the
            // glyphs[0] below.
            ASSERT_EQ(glyphs.size(), 1);
            const QRectF outline = raw.boundingRect(glyphs[0]);  // pixels, y downward
            const QRectF box = music.GetNamedBox(name);           // staff spaces, y upward; within a tenth of a space
            ASSERT_FALSE(box.isNull()) << name.toStdString();
            EXPECT_NEAR(outline.left(), box.left() * 100, 10) << id << " " << name.toStdString();
            EXPECT_NEAR(outline.right(), box.right() * 100, 10) << id << " " << name.toStdString();
            // The outline's y grows downward and the box's upward, so the outline is negated.
            // QRectF calls the smaller y top, which in the upward box is the symbol's lower edge;
            // hence bottom is paired with top and top with bottom.
            EXPECT_NEAR(-outline.bottom(), box.top() * 100, 10) << id << " " << name.toStdString();
            EXPECT_NEAR(-outline.top(), box.bottom() * 100, 10) << id << " " << name.toStdString();
        }
    }
}

TEST(GlyphTable, IdsNameTheirSymbols)
{
    const std::vector<std::pair<int, QString>> cases = {
        {0, "timeSig0"}, {9, "timeSig9"}, {10, "noteheadDoubleWhole"}, {11, "noteheadWhole"},
        {12, "noteheadHalf"}, {13, "noteheadBlack"}, {14, "flag8thUp"}, {18, "flag128thUp"},
        {19, "flag8thDown"}, {24, "gClef"}, {25, "fClef"}, {26, "cClef"}, {27, "gClefChange"},
        {31, "accidentalSharp"}, {33, "accidentalDoubleSharp"}, {35, "accidentalFlat"},
        {37, "accidentalDoubleFlat"}, {39, "accidentalNatural"}, {41, "timeSigCommon"},
        {42, "timeSigCutCommon"}, {43, "restDoubleWhole"}, {44, "restWhole"}, {46, "restQuarter"},
        {51, "rest128th"}, {52, "augmentationDot"}, {53, "articTenutoAbove"}, {56, "articAccentAbove"},
        {57, "ornamentShortTrill"}, {58, "ornamentMordent"}, {67, "segno"}, {68, "fermataAbove"},
        {69, "fermataBelow"}, {70, "ornamentTrill"}, {74, "tremolo1"}, {76, "tremolo3"}, {88, "noteheadBlack"},
        {91, "restHBar"}, {92, "bracketTop"}, {93, "bracketBottom"}, {94, "wiggleTrill"},
        {115, "keyboardPedalUp"}, {116, "keyboardPedalPed"}, {117, "coda"}, {118, "repeat1Bar"},
        {119, "unpitchedPercussionClef1"}, {120, "ornamentTurn"}, {121, "stringsDownBow"},
        {122, "stringsUpBow"}, {123, "breathMarkComma"}, {128, "wiggleArpeggiatoUp"},
    };
    // An entry may name several glyphs, so the check asks whether the name is among them and not
    // whether it is the sole one.
    for (const auto& [id, name] : cases) {
        const TGlyphEntry* entry = CMusicFont::GetEntry(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->names.contains(name)) << id << " " << name.toStdString();
    }
    // A composite entry is compared as a whole list because the order counts: left parenthesis,
    // sharp, right parenthesis.
    EXPECT_EQ(CMusicFont::GetEntry(32)->names,
              (QStringList{"accidentalParensLeft", "accidentalSharp", "accidentalParensRight"}));
    // Id 88 names the same notehead as id 13, so its scale below 1 is what marks the smaller
    // symbol.
    EXPECT_LT(CMusicFont::GetEntry(88)->scale, 1.0);
    EXPECT_LT(CMusicFont::GetEntry(95)->scale, 1.0);
    EXPECT_EQ(CMusicFont::GetEntry(105)->text, "1");
    EXPECT_EQ(CMusicFont::GetEntry(114)->text, "10");
    EXPECT_EQ(CMusicFont::GetEntry(129)->text, "A");
    // Ids run from 0 to 143, so -1 and 144 are the nearest misses on either side, and both answer
    // null instead of reading past the table.
    EXPECT_EQ(CMusicFont::GetEntry(-1), nullptr);
    EXPECT_EQ(CMusicFont::GetEntry(144), nullptr);
}

TEST_F(PainterTest, GlyphIdsOutsideTheTableDrawNothing)
{
    LayOutStaves(1);
    painter.SelectStaff(StaffKey(0));
    painter.BeginPaint(&device, false);
    painter.SetDC(&device, 360);
    // The two nearest misses come first, then values far beyond the end.
    for (int id : {-1, 144, 255, 100000})
        painter.DrawGlyph(id, 100, 100, CScorePainter::kAlignBaseline);
    painter.DrawRestGlyph(100, 100, 12);           // a rest code computed from a damaged field
    painter.DrawAccidentalGlyph(100, 100, 0x99, false);
    painter.DrawClefGlyph(3, false, 100, 100);
    painter.DrawPedalGlyph(100, 100, 5);
    painter.DrawRehearsalGlyph(100, 100, 10, true);
    painter.DrawFlagGlyph(100, 100, 6, false);
    EXPECT_TRUE(device.Calls().empty());
    // The first and last valid ids add one call each. The count of exactly 2 also shows that the
    // silence above came from the refused ids and not from a painter that was unable to draw.
    painter.DrawGlyph(0, 100, 100, CScorePainter::kAlignBaseline);
    painter.DrawGlyph(143, 100, 100, CScorePainter::kAlignBaseline);
    EXPECT_EQ(device.Calls().size(), 2u);
    painter.EndPaint();
}
