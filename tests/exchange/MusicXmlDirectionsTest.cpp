/*
 * Exports small scores to MusicXML, parses the result and checks how measure symbols, text blocks,
 * lines and clef changes come out. Each test builds a part with chunks at chosen positions,
 * finishes it, exports it and looks at the elements of single measures. The node pointers and
 * references the checks use point into the parsed document, which has to stay alive as long as
 * they do.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "exchange/MusicXmlWriter.h"
#include "notation/All8ChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TextChunk.h"
#include "notation/TextLines.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/exchange/MusicXmlFixture.h"

using namespace musicxmltest;

namespace {

using Names = std::vector<std::string>;

// A position word of a measure symbol on the own staff, `steps` half spaces above the bottom line.
std::uint32_t SymbolWord(int steps)
{
    // The steps are stored with 32768 added, so that negative ones fit into the 16 bits from bit 8
    // on: -4 becomes 0x7FFC and the word 0x087FFC00. Steps outside -32768 to 32767 would spill
    // into the neighbouring bits.
    return 0x08000000u | (static_cast<std::uint32_t>(32768 + steps) << 8);
}

// Answers the chunk with its own type, so that callers can still set a text or tempo on it after
// it has joined the measure.
template <class Chunk>
Chunk* Place(CMeasure& measure, Chunk* chunk, std::int32_t position, int steps)
{
    chunk->SetPosition(position);
    chunk->SetWord(SymbolWord(steps));
    measure.AddChunk(chunk);
    return chunk;
}

// The direction types of the directions of a measure, as "placement staff: content names".
Names DirectionsOf(const XmlNode& measure)
{
    Names found;
    for (const XmlNode* direction : measure.Children("direction")) {
        std::string line = direction->Attr("placement") + " " + direction->ChildText("staff") + ":";
        // A direction type may hold several elements; all their names go into the one line.
        for (const XmlNode& content : direction->Child("direction-type").children)
            line += " " + content.name;
        found.push_back(line);
    }
    return found;
}

}  // namespace

TEST(MusicXmlDirectionsTest, MeasureSymbolsBecomeDirections)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    // Staff and column count from 0 here, while the exported staff number starts at 1.
    CMeasure& measure = builder.Measure(*part, 0, 0);
    builder.AddChord(measure, 2000, 2, 0, {OwnStaffWord(2)});
    Place(measure, new CDynaSymbolChunk(builder.NewId(), 5), 3000, -4);  // p, under the staff
    Place(measure, new CDynaSymbolChunk(builder.NewId(), 0), 4000, 6);   // kind 0 on the fourth line: below
    Place(measure, new CDynaSymbolChunk(builder.NewId(), 15), 4500, 7);  // fp just above the fourth line
    Place(measure, new CTempoSymbolChunk(builder.NewId(), 5), 5000, 12);
    // The same symbol kind as the one before, but with its own text, which has to replace the
    // standard word.
    auto* own = Place(measure, new CTempoSymbolChunk(builder.NewId(), 5), 6000, 12);
    own->SetText("Allegro ma non troppo");
    // The number counts from 0 and is exported one higher, as 3.
    Place(measure, new CRehearsalChunk(builder.NewId(), 2), 7000, 14);
    // Kind 1 becomes the start of the pedal and kind 0 its stop.
    Place(measure, new CPedalChunk(builder.NewId(), 1), 8000, -6);
    Place(measure, new CPedalChunk(builder.NewId(), 0), 9000, -6);
    auto* expression = Place(measure, new CExpressionChunk(builder.NewId()), 10000, 12);
    expression->SetText("dolce");
    auto* metronome = Place(measure, new CTempoMarkChunk(builder.NewId()), 11000, 14);
    // Note value 4 with one dot at 60: a dotted quarter in the export.
    metronome->SetTempo(4, 1, 60, true);
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const XmlNode& first = *MeasuresOf(document).front();
    // The order is that of the positions in the measure. The fourth line is six half spaces above
    // the bottom line; a dynamic there still counts as below, and step 7 is the first above.
    EXPECT_EQ(DirectionsOf(first),
              (Names{"below 1: dynamics", "below 1: dynamics", "above 1: dynamics", "above 1: words",
                     "above 1: words", "above 1: rehearsal", "below 1: pedal", "below 1: pedal", "above 1: words",
                     "above 1: metronome"}));
    const auto directions = first.Children("direction");
    // Asserted, because the checks below use indices up to 9.
    ASSERT_EQ(directions.size(), 10u);
    EXPECT_EQ(directions[0]->ChildNames(), (Names{"direction-type", "staff"}));
    EXPECT_EQ(directions[0]->Child("direction-type").Child("dynamics").ChildNames(), (Names{"p"}));
    // Kind 0 has no name to export, yet the direction stays, with an empty dynamics element.
    EXPECT_TRUE(directions[1]->Child("direction-type").Child("dynamics").children.empty());
    EXPECT_EQ(directions[2]->Child("direction-type").Child("dynamics").ChildNames(), (Names{"fp"}));
    const XmlNode& allegro = directions[3]->Child("direction-type").Child("words");
    EXPECT_EQ(allegro.text, "Allegro");
    EXPECT_EQ(allegro.Attr("font-weight"), "bold");
    EXPECT_EQ(directions[4]->Child("direction-type").ChildText("words"), "Allegro ma non troppo");
    const XmlNode& rehearsal = directions[5]->Child("direction-type").Child("rehearsal");
    EXPECT_EQ(rehearsal.text, "3");
    EXPECT_EQ(rehearsal.Attr("enclosure"), "circle");
    EXPECT_EQ(directions[6]->Child("direction-type").Child("pedal").Attr("type"), "start");
    EXPECT_EQ(directions[7]->Child("direction-type").Child("pedal").Attr("type"), "stop");
    EXPECT_EQ(directions[8]->Child("direction-type").ChildText("words"), "dolce");
    const XmlNode& beat = directions[9]->Child("direction-type").Child("metronome");
    EXPECT_EQ(beat.ChildNames(), (Names{"beat-unit", "beat-unit-dot", "per-minute"}));
    EXPECT_EQ(beat.ChildText("beat-unit"), "quarter");
    EXPECT_EQ(beat.ChildText("per-minute"), "60");
}

TEST(MusicXmlDirectionsTest, TextBlocksWithTheirStyle)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    tagETextStyle style;
    style.SetName("Bold italic");
    style.SetFaceName("Liberation Serif");
    // The height is negative but is exported as the plain size 16.
    style.font.height = -16;
    style.font.weight = 700;
    style.font.italic = 1;
    style.colour = 0x0000FF;
    const int index = builder.Score().GetTextStyles().Add(style);
    CMeasure& measure = builder.Measure(*part, 0, 0);
    CTextLines lines("First line", index);
    // The ampersand has to be escaped in the file; the parser turns it back, so a missing escape
    // would show up here.
    lines.lines.push_back("second & last");
    Place(measure, new CTextChunk(builder.NewId()), 3000, 12)->SetTextWithUndo(nullptr, lines);
    CTextLines unstyled("No style", 999);
    Place(measure, new CTextChunk(builder.NewId()), 5000, 12)->SetTextWithUndo(nullptr, unstyled);
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto words = MeasuresOf(document).front()->Find("words");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0]->Attr("font-family"), "Liberation Serif");
    EXPECT_EQ(words[0]->Attr("font-style"), "italic");
    EXPECT_EQ(words[0]->Attr("font-size"), "16");
    EXPECT_EQ(words[0]->Attr("font-weight"), "bold");
    // The colour 0x0000FF is written as a decimal number.
    EXPECT_EQ(words[0]->Attr("color"), "255");
    EXPECT_EQ(words[0]->text, "First line\nsecond & last");
    // A style index that names no style of the score: the text without style attributes.
    EXPECT_TRUE(words[1]->attributes.empty());
    EXPECT_EQ(words[1]->text, "No style");
}

TEST(MusicXmlDirectionsTest, WedgesAndOctaveShiftsAreNumbered)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 3);
    // The chords at 2000 and 16000 lie inside the lines drawn below, which run from 1500 to 16500.
    for (int column = 0; column < 3; ++column) {
        CMeasure& measure = builder.Measure(*part, 0, column);
        builder.AddChord(measure, 2000, 3, 0, {OwnStaffWord(2)});
        builder.AddChord(measure, 16000, 3, 0, {OwnStaffWord(3)});
    }
    builder.WithTransaction([&](COperationTransaction& transaction) {
        for (int column = 0; column < 3; ++column)
            builder.Measure(*part, 0, column).UpdateVerticalEvents();
        // A diminuendo over two measures, then a crescendo in the third; an ottava bassa line in the third.
        CreateHairpinData(transaction, &builder.Measure(*part, 0, 0), 1500, &builder.Measure(*part, 0, 1), 16500, 2);
        // The last argument chooses the shape: 2 above gives a diminuendo, 1 here a crescendo.
        CreateHairpinData(transaction, &builder.Measure(*part, 0, 2), 1500, &builder.Measure(*part, 0, 2), 16500, 1);
        CreateOctaveLineWithUndo(transaction, &builder.Measure(*part, 0, 2), 1500, &builder.Measure(*part, 0, 2),
                                 16500, 1);
    });
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 3u);
    // Find also reaches the elements nested in a direction, whereas Children lists only those
    // directly in the measure.
    auto shapes = [](const XmlNode& measure, const char* name) {
        Names found;
        for (const XmlNode* element : measure.Find(name))
            found.push_back(element->Attr("type") + " " + element->Attr("number"));
        return found;
    };
    EXPECT_EQ(shapes(*measures[0], "wedge"), (Names{"diminuendo 1"}));
    EXPECT_EQ(shapes(*measures[1], "wedge"), (Names{"stop 1"}));
    // The diminuendo ended in the measure before, so its number is free and the crescendo gets 1
    // again.
    EXPECT_EQ(shapes(*measures[2], "wedge"), (Names{"crescendo 1", "stop 1"}));
    // Octave shifts are numbered apart from wedges: both are open in this measure as number 1. An
    // ottava bassa is of type "up" because its notes are written higher than they sound.
    EXPECT_EQ(shapes(*measures[2], "octave-shift"), (Names{"up 1", "stop 1"}));
    for (const XmlNode* direction : measures[2]->Children("direction"))
        EXPECT_EQ(direction->ChildText("staff"), "1");
}

TEST(MusicXmlDirectionsTest, ClefChangesInsideAMeasure)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(2, 2);
    part->GetSystemManager()->GetStaff(0)->SetConnectionFlags(0x307);
    part->GetSystemManager()->GetStaff(1)->SetConnectionFlags(0x507);
    CMeasure& lower = builder.Measure(*part, 1, 1);
    builder.AddChord(lower, 2000, 3, 0, {OwnStaffWord(2)});
    auto* bass = new CClefChunk(builder.NewId(), CClefChunk::kBass);
    // Between the chords at 2000 and 16000, so the clef takes effect in the middle of the measure.
    bass->SetPosition(12000);
    lower.AddChunk(bass);
    builder.AddChord(lower, 16000, 3, 0, {OwnStaffWord(2)});
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 2u);
    // The clef at the start of the first column is part of the first attributes, not a change.
    EXPECT_EQ(measures[0]->Find("clef").size(), 2u);
    const auto attributes = measures[1]->Children("attributes");
    // The first block belongs to the start of the measure, the second is the clef change.
    ASSERT_EQ(attributes.size(), 2u);
    const XmlNode& clef = attributes[1]->Child("clef");
    // Staff index 1 is exported as number 2, since MusicXML counts the staves of a part from 1.
    EXPECT_EQ(clef.Attr("number"), "2");
    EXPECT_EQ(clef.ChildText("sign"), "F");
    EXPECT_EQ(clef.ChildText("line"), "4");
    // Between the two notes of the lower staff.
    Names order;
    for (const XmlNode& child : measures[1]->children)
        order.push_back(child.name);
    // Skips the first three children, so that the search passes the attributes at the start of the
    // measure and finds the change.
    const auto at = std::find(order.begin() + 3, order.end(), "attributes");
    ASSERT_NE(at, order.end());
    EXPECT_EQ(*(at - 1), "note");
    EXPECT_EQ(*(at + 1), "note");
}
