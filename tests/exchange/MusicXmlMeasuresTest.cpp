/*
 * Checks the measure-level output of the MusicXML export: print and layout elements, multi-measure
 * rests, time filling, voices and staves joined by backups, keys, time signatures, barlines,
 * endings, measure repeats and transposition. Apart from a direct check of the ending-number text,
 * the tests build a small score with ScoreBuilder, call Finish on the part, export it, parse the
 * text into an XmlNode tree and compare its elements. The measure pointers lead into that tree, so
 * the parsed document stays in a local variable while they are used. Table-driven tests build a
 * new score per case, so nothing carries over between cases.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "core/instruments/InstrumentTemplateTable.h"
#include "exchange/MusicXmlWriter.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/JumpChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/exchange/MusicXmlFixture.h"

using namespace musicxmltest;

namespace {

// The names of the elements of a measure that move the time cursor or write a note, with their durations, as
// "note 2", "backup 1", "forward 4".
std::vector<std::string> TimeTrace(const XmlNode& measure)
{
    // The trace keeps document order, because a cursor position only follows from the sequence:
    // notes and forwards add their duration, backups subtract it. A rest appears as "note" too,
    // since MusicXML writes rests as note elements. A chord note would add an entry of its own
    // although it does not move the cursor, so the traces stay simple sums only for single-note
    // stems.
    std::vector<std::string> trace;
    for (const XmlNode& child : measure.children) {
        if (child.name == "note" || child.name == "backup" || child.name == "forward")
            trace.push_back(child.name + " " + child.ChildText("duration"));
    }
    return trace;
}

using Trace = std::vector<std::string>;

}  // namespace

// Nine columns on one staff are enough to break into at least two lines, which lets the loop meet
// the three forms of print: the first measure, the first measure of a later line, and a measure
// inside a line.
TEST(MusicXmlMeasuresTest, DefaultPrintPattern)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 9);
    builder.Finish(*part);
    const CPageSystemList& rows = part->GetPageSystems();
    // Fatal on purpose: with a single line the new-system="yes" branch below would not run, and
    // the test would pass without having checked it.
    ASSERT_GE(rows.GetCount(), 2) << "the test needs more than one line";

    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        const XmlNode& measure = *measures[static_cast<std::size_t>(k)];
        EXPECT_EQ(measure.Attr("number"), std::to_string(k + 1));
        // Integer division drops the fraction, so the expected text is a whole number. The margins
        // below are formed in the same way, and the export has to round down alike to match them.
        EXPECT_EQ(measure.Attr("width"), std::to_string(CSystem::kDefaultWidth / 54));
        ASSERT_EQ(measure.children.front().name, "print") << "measure " << k + 1;
        const XmlNode& print = measure.children.front();
        // Column index and measure index agree here because no column is given a measure count.
        // With multi-measure columns, as in the tests further down, measure k would no longer
        // belong to column k.
        const CSystem* column = part->GetSystemManager()->GetSystem(k);
        const CPageSystem* row = rows.FindBySystem(column);
        ASSERT_NE(row, nullptr);
        if (k == 0) {
            // The first line: no new-system, only the system margins.
            EXPECT_TRUE(print.attributes.empty());
            EXPECT_EQ(print.ChildNames(), (std::vector<std::string>{"system-layout"}));
            const XmlNode& margins = print.Child("system-layout").Child("system-margins");
            EXPECT_EQ(margins.ChildText("left-margin"), std::to_string(row->GetLeftIndent() / 54));
            EXPECT_EQ(margins.ChildText("right-margin"), std::to_string(row->GetRightIndent() / 54));
        } else if (row->GetFirstSystem() == column) {
            EXPECT_EQ(print.Attr("new-system"), "yes") << "measure " << k + 1;
            EXPECT_FALSE(print.HasAttr("new-page"));
            EXPECT_TRUE(print.Child("system-layout").Has("system-margins"));
        } else {
            // A measure inside a line still gets its print element, with an explicit "no" and no
            // layout inside. Leaving the element out is reserved for the case where the option is
            // off, which is checked after the loop.
            EXPECT_EQ(print.Attr("new-system"), "no") << "measure " << k + 1;
            EXPECT_TRUE(print.children.empty());
        }
    }

    // Without the end-of-system option no print is written at all.
    TMusicXmlOptions none;
    // Only this one option differs from the defaults. The search covers the whole document, so a
    // print left in any measure would fail the check.
    none.endOfSystem = false;
    EXPECT_TRUE(ParseXml(builder.Export(0, none)).Find("print").empty());
}

TEST(MusicXmlMeasuresTest, LayoutOptionsWritePageAndStaffGeometry)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(2, 9);
    // With these flags the two staves are exported as one part with two staves, which is what
    // makes a staff-layout element for staff 2 possible. The pitch test of the notes file sets no
    // flags on its two staves and finds them as separate parts P1 and P2.
    part->GetSystemManager()->GetStaff(0)->SetConnectionFlags(0x307);
    part->GetSystemManager()->GetStaff(1)->SetConnectionFlags(0x507);
    builder.Finish(*part);
    TMusicXmlOptions all;
    all.pageLayout = true;
    all.systemLayout = true;
    all.endOfPage = true;
    const XmlNode document = ParseXml(builder.Export(0, all));
    const auto measures = MeasuresOf(document);
    const XmlNode& first = measures.front()->Child("print");
    // The comparison covers the order as well as the presence: MusicXML fixes the sequence of the
    // layout elements within print, so page, system and staff layout may not change places.
    EXPECT_EQ(first.ChildNames(), (std::vector<std::string>{"page-layout", "system-layout", "staff-layout"}));
    const CScorePage& page = *part->GetPage(0);
    char width[32];
    // The page width keeps two decimals and therefore divides by 54.0, unlike the margins and
    // distances, which are whole numbers from integer division.
    std::snprintf(width, sizeof width, "%.2f", page.GetWidth() / 54.0);
    EXPECT_EQ(first.Child("page-layout").ChildText("page-width"), width);
    EXPECT_TRUE(first.Child("system-layout").Has("top-system-distance"));
    EXPECT_EQ(first.Child("staff-layout").Attr("number"), "2");
    const CPageSystem& row = *part->GetPageSystems().GetAt(0);
    // The distance of staff 2 is the gap between the staves: the space below the first plus the
    // space above the second. The two are added before the division; with 40 and 40 the sum gives
    // 80 / 54 = 1, while dividing each first would give 0.
    EXPECT_EQ(first.Child("staff-layout").ChildText("staff-distance"),
              std::to_string((row.GetVisibleStaff(0)->GetSpaceBelow() + row.GetVisibleStaff(1)->GetSpaceAbove()) / 54));
    // The second line on the same page: a system distance, no page layout and no new page.
    const CSystem* secondLine = part->GetPageSystems().GetAt(1)->GetFirstSystem();
    // The index of the line's first column serves as the measure index, which holds because each
    // column is one measure here.
    const XmlNode& second = measures[static_cast<std::size_t>(secondLine->GetIndex())]->Child("print");
    EXPECT_EQ(second.Attr("new-system"), "yes");
    EXPECT_FALSE(second.HasAttr("new-page"));
    EXPECT_FALSE(second.Has("page-layout"));
    EXPECT_TRUE(second.Child("system-layout").Has("system-distance"));
    // Staff details with the staff size in tenths of its line spacing.
    const auto details = measures.front()->Find("staff-details");
    ASSERT_EQ(details.size(), 2u);
    // Multiplying by 10 before dividing keeps the tenths: a spacing of 60 gives 600 / 54 = 11,
    // whereas 60 / 54 * 10 would give 10.
    EXPECT_EQ(details[0]->ChildText("staff-size"),
              std::to_string(builder.Measure(*part, 0, 0).GetParam(CMeasure::kStaffSpacing) * 10 / 54));
}

TEST(MusicXmlMeasuresTest, MultiMeasureRestWritesOneMeasurePerCountedMeasure)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 10);
    CSystemManager& grid = *part->GetSystemManager();
    // Column 8 is the ninth measure and stands for four, so it takes the numbers 9 to 12, and the
    // column after it becomes measure 13.
    grid.GetSystem(8)->SetMeasureCount(4);
    grid.GetSystem(8)->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kDouble);
    // The arguments after the measure are the horizontal position, the length code and the number
    // of dots. The expected types and durations in these tests show the codes: 2 is a whole, 3 a
    // half, 4 a quarter, 5 an eighth, 6 a 16th.
    builder.AddRest(builder.Measure(*part, 0, 8), 2000, 2, 0);
    builder.Finish(*part);

    const XmlNode document = ParseXml(builder.Export());

    const auto measures = MeasuresOf(document);
    // Columns 0 to 7 give eight measures, column 8 gives four and column 9 one: 8 + 4 + 1 = 13.
    ASSERT_EQ(measures.size(), 13u);
    // One column is spread over four measure elements. What belongs to its beginning (width,
    // print, attributes) stands in number 9 alone, and its closing double barline in number 12
    // alone. Each of the four still has a rest of its own length: at one division per quarter a
    // 4/4 measure lasts 4.
    for (int number = 9; number <= 12; ++number) {
        const XmlNode& measure = *measures[static_cast<std::size_t>(number - 1)];
        EXPECT_EQ(measure.Attr("number"), std::to_string(number));
        EXPECT_EQ(measure.HasAttr("width"), number == 9);
        EXPECT_EQ(measure.Has("print"), number == 9);
        EXPECT_EQ(measure.Has("attributes"), number == 9);
        EXPECT_EQ(measure.Has("barline"), number == 12) << number;
        EXPECT_EQ(TimeTrace(measure), (Trace{"note 4"})) << number;
    }
    // Find also reaches nested elements, which is needed here because measure-style stands inside
    // attributes and not directly under the measure.
    const auto styles = measures[8]->Find("measure-style");
    ASSERT_FALSE(styles.empty());
    EXPECT_EQ(styles.front()->Attr("number"), "1");
    EXPECT_EQ(styles.front()->ChildText("multiple-rest"), "4");
    EXPECT_EQ(measures[11]->Child("barline").Attr("location"), "right");
    EXPECT_EQ(measures[11]->Child("barline").ChildText("bar-style"), "light-light");
    EXPECT_EQ(measures[12]->Attr("number"), "13");
}

// A column counted as several measures whose content is not a rest (a recognised column may hold notes): the notes
// stand in its first measure alone, and each measure after it holds a rest of its length, so that no note is
// written twice.
TEST(MusicXmlMeasuresTest, MultiMeasureColumnWritesItsNotesOnceAndRestsAfter)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 3);
    CSystemManager& grid = *part->GetSystemManager();
    // One plain column, one counted as three and one more plain column make 1 + 3 + 1 = 5
    // measures. Indices 1 to 3 all come from this middle column.
    grid.GetSystem(1)->SetMeasureCount(3);
    // The eighth note is the shortest value of the score and raises the divisions to 2, which is
    // why the rests that follow last 8 and not 4.
    builder.AddChord(builder.Measure(*part, 0, 1), 2000, 5, 0, {OwnStaffWord(4)});
    builder.AddChord(builder.Measure(*part, 0, 1), 18000, 4, 0, {OwnStaffWord(6)});
    builder.Finish(*part);

    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 5u);
    // Counting "note" elements alone would not do, because a rest is one as well; the pitch child
    // tells them apart.
    const auto pitched = [](const XmlNode& measure) {
        int count = 0;
        for (const XmlNode& child : measure.children)
            count += child.name == "note" && child.Has("pitch") ? 1 : 0;
        return count;
    };
    EXPECT_EQ(pitched(*measures[1]), 2);
    EXPECT_EQ(measures[1]->Child("attributes").Child("measure-style").ChildText("multiple-rest"), "3");
    for (const std::size_t m : {2u, 3u}) {
        EXPECT_EQ(pitched(*measures[m]), 0) << "measure " << m + 1;
        // Divisions 2: one rest of the whole 4/4 measure.
        EXPECT_EQ(TimeTrace(*measures[m]), (Trace{"note 8"})) << "measure " << m + 1;
        for (const XmlNode& child : measures[m]->children)
            if (child.name == "note")
                EXPECT_TRUE(child.Has("rest"));
    }
    EXPECT_EQ(measures[4]->Attr("number"), "5");
}

TEST(MusicXmlMeasuresTest, WholeRestIsARestOfTheMeasureAndADottedOneIsARest)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 3);
    builder.AddRest(builder.Measure(*part, 0, 0), 2000, 2, 0);
    builder.AddRest(builder.Measure(*part, 0, 1), 2000, 2, 1);
    builder.AddRest(builder.Measure(*part, 0, 2), 2000, 2, 0);
    // A dotted whole lasts six quarters and so fills a 6/4 measure exactly. In the 3/4 measure
    // after it the undotted whole rest has to shrink to three quarters, 3 * 2 = 6 divisions,
    // instead of keeping its nominal 8.
    builder.SetTime(*part, 1, 6, 4);
    builder.SetTime(*part, 2, 3, 4);
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 3u);
    // Divisions 2 for the dotted whole: the whole measure of 4/4 is 8, the dotted whole 12, the 3/4 measure 6.
    // The whole-measure rest is a rest that readers show, lasting its measure, without a note type that would
    // say "whole" in 3/4.
    EXPECT_EQ(TimeTrace(*measures[0]), (Trace{"note 8"}));
    EXPECT_EQ(TimeTrace(*measures[1]), (Trace{"note 12"}));
    EXPECT_EQ(TimeTrace(*measures[2]), (Trace{"note 6"}));
    for (const auto* measure : measures)
        EXPECT_TRUE(measure->Child("note").Has("rest"));
    // Both undotted rests lose their type, even in 4/4 where "whole" would fit the length. A dot
    // makes the rest an ordinary value, so the middle measure does name its type.
    EXPECT_FALSE(measures[0]->Child("note").Has("type"));
    EXPECT_FALSE(measures[2]->Child("note").Has("type"));
    EXPECT_EQ(measures[1]->Child("note").ChildText("type"), "whole");
}

TEST(MusicXmlMeasuresTest, MeasureLengthFillsTheLastStaff)
{
    struct Case {
        int numerator;
        int denominator;
        // The expected numbers follow from quarters per measure times 2 divisions, less the 2 of
        // the quarter note: 3/4 and 6/8 both hold three quarters, 6 - 2 = 4, while 2/2 and common
        // time hold four, 8 - 2 = 6.
        Trace trace;
    };
    // Divisions 2 (an eighth in the second measure): a quarter is 2, and the measure is filled to its length.
    const Case cases[] = {
        {3, 4, {"note 2", "forward 4"}},
        {6, 8, {"note 2", "forward 4"}},
        {2, 2, {"note 2", "forward 6"}},
        {4, 0, {"note 2", "forward 6"}},  // the common-time symbol
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 2);
        builder.SetTime(*part, 0, c.numerator, c.denominator);
        builder.AddChord(builder.Measure(*part, 0, 0), 2000, 4, 0, {OwnStaffWord(4)});
        builder.AddChord(builder.Measure(*part, 0, 1), 2000, 5, 0, {OwnStaffWord(4)});
        builder.Finish(*part);
        const XmlNode document = ParseXml(builder.Export());
        const auto measures = MeasuresOf(document);
        ASSERT_EQ(measures.size(), 2u);
        // The eighth that asks for 2 divisions is in the second measure, yet the value stands in
        // the first: one divisions value is worked out for the part and written at its start.
        EXPECT_EQ(measures[0]->Child("attributes").ChildText("divisions"), "2");
        EXPECT_EQ(TimeTrace(*measures[0]), c.trace) << c.numerator << "/" << c.denominator;
    }
}

TEST(MusicXmlMeasuresTest, VoicesOfAnEventAreJoinedByBackups)
{
    // Both voices belong to one event and start together. Their different lengths also keep them
    // apart, since a voice with the same length and stem direction could be written as a chord
    // note of the first.
    struct Case {
        int firstCode;   // slot 0
        int secondCode;  // slot 1
        Trace trace;
    };
    const Case cases[] = {
        // The half note, back 2, the quarter; the cursor stays at 1, so the next event (slot 0) moves forward 1.
        {3, 4, {"note 2", "backup 2", "note 1", "forward 1", "note 1", "forward 1"}},
        // The quarter, back 1, the half, back 1 to the end of the shorter voice; the next event starts there.
        {4, 3, {"note 1", "backup 1", "note 2", "backup 1", "note 1", "forward 2"}},
    };
    // Either way the next event begins where the slot 0 voice ends: after the half at 2, or after
    // the quarter at 1. The signed durations of each trace add up to the 4 quarters of the
    // measure, for example 2 - 2 + 1 + 1 + 1 + 1.
    for (const Case& c : cases) {
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 1);
        CMeasure& measure = builder.Measure(*part, 0, 0);
        CStemChunk* stem = builder.AddChord(measure, 2000, c.firstCode, 0, {OwnStaffWord(6)});
        builder.AddVoice(*stem->GetOwnerEvent(), 1, c.secondCode, 0, {OwnStaffWord(1)});
        builder.AddChord(measure, 12000, 4, 0, {OwnStaffWord(4)}, c.firstCode == 4 ? 0 : 0);
        builder.Finish(*part);
        const XmlNode document = ParseXml(builder.Export());
        EXPECT_EQ(MeasuresOf(document).front()->Child("attributes").ChildText("divisions"), "1");
        EXPECT_EQ(TimeTrace(*MeasuresOf(document).front()), c.trace) << c.firstCode << " " << c.secondCode;
    }
}

TEST(MusicXmlMeasuresTest, AStemWithoutNotesKeepsItsTime)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 1);
    // A stem without notes has no note element to carry its duration, so a forward of the same
    // length takes its place. The second voice then goes back 2 and writes its quarter, and the
    // fill from 1 to 4 gives the last forward of 3.
    CStemChunk* empty = builder.AddChord(builder.Measure(*part, 0, 0), 2000, 3, 0, {});
    builder.AddVoice(*empty->GetOwnerEvent(), 1, 4, 0, {OwnStaffWord(1)});
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    EXPECT_EQ(TimeTrace(*MeasuresOf(document).front()), (Trace{"forward 2", "backup 2", "note 1", "forward 3"}));
}

TEST(MusicXmlMeasuresTest, StavesOfAPartAreJoinedByBackups)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(2, 1);
    part->GetSystemManager()->GetStaff(0)->SetConnectionFlags(0x307);
    part->GetSystemManager()->GetStaff(1)->SetConnectionFlags(0x507);
    CMeasure& lower = builder.Measure(*part, 1, 0);
    auto* bass = new CClefChunk(builder.NewId(), CClefChunk::kBass);
    bass->SetPosition(0);
    lower.AddChunk(bass);
    builder.AddChord(builder.Measure(*part, 0, 0), 2000, 3, 0, {OwnStaffWord(4)});
    builder.AddChord(lower, 2000, 4, 0, {OwnStaffWord(4)});
    builder.AddChord(lower, 9000, 4, 0, {OwnStaffWord(4)});
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const XmlNode& measure = *MeasuresOf(document).front();
    // The backup equals what the first staff has written, 2, not the whole measure: the unfilled
    // second half of that staff gets no forward. Only the last staff is filled up, 1 + 1 + 2 = 4.
    EXPECT_EQ(TimeTrace(measure), (Trace{"note 2", "backup 2", "note 1", "note 1", "forward 2"}));
    const XmlNode& attributes = measure.Child("attributes");
    EXPECT_EQ(attributes.ChildText("staves"), "2");
    const auto clefs = attributes.Children("clef");
    ASSERT_EQ(clefs.size(), 2u);
    // Clefs of a part with several staves carry the staff number. The test adds the bass clef
    // alone; the G clef of the first staff comes with the built score.
    EXPECT_EQ(clefs[0]->Attr("number"), "1");
    EXPECT_EQ(clefs[0]->ChildText("sign"), "G");
    EXPECT_EQ(clefs[1]->Attr("number"), "2");
    EXPECT_EQ(clefs[1]->ChildText("sign"), "F");
    EXPECT_EQ(clefs[1]->ChildText("line"), "4");
    const auto notes = measure.Children("note");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->ChildText("staff"), "1");
    EXPECT_EQ(notes[0]->ChildText("voice"), "1");
    EXPECT_EQ(notes[1]->ChildText("staff"), "2");
    // The first voice of the second staff is 5, because the first staff has the numbers before it.
    // The notes file shows the second slot of each staff as 2 and 6, which fits four numbers per
    // staff.
    EXPECT_EQ(notes[1]->ChildText("voice"), "5");
}

TEST(MusicXmlMeasuresTest, KeyChangesWithCancels)
{
    struct Case {
        int fromCount, fromKind, toCount, toKind;
        std::string cancel;  // "" for none
        std::string fifths;  // "" for no key at all
    };
    // Kind 0x80 counts as positive fifths and 0x20 as negative. The cancel names the accidentals
    // that disappear: three sharps to one cancels 2, two flats to one sharp cancels both flats as
    // -2, and one sharp to three cancels nothing. An unchanged key writes no key element.
    const Case cases[] = {
        {3, 0x80, 1, 0x80, "2", "1"},
        {2, 0x20, 1, 0x80, "-2", "1"},
        {1, 0x80, 3, 0x80, "", "3"},
        {4, 0x20, 2, 0x20, "-2", "-2"},
        {2, 0x80, 2, 0x80, "", ""},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 2);
        builder.SetKey(*part, 0, 0, c.fromCount, c.fromKind);
        builder.SetKey(*part, 0, 1, c.toCount, c.toKind);
        builder.Finish(*part);
        const XmlNode document = ParseXml(builder.Export());
        const auto measures = MeasuresOf(document);
        ASSERT_EQ(measures.size(), 2u);
        const XmlNode& first = measures[0]->Child("attributes").Child("key");
        EXPECT_EQ(first.ChildText("fifths"),
                  std::to_string(c.fromKind == 0x80 ? c.fromCount : -c.fromCount));
        const auto keys = measures[1]->Find("key");
        if (c.fifths.empty()) {
            EXPECT_TRUE(keys.empty());
            continue;
        }
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0]->ChildText("cancel"), c.cancel);
        // The text of a missing child reads as empty, so the text comparison alone could not tell
        // a missing cancel from an empty one. This line demands that the element is absent when no
        // cancel is expected.
        EXPECT_EQ(keys[0]->Has("cancel"), !c.cancel.empty());
        EXPECT_EQ(keys[0]->ChildText("fifths"), c.fifths);
    }
}

TEST(MusicXmlMeasuresTest, TimeSignaturesAndSymbols)
{
    struct Case {
        int numerator, denominator;
        std::string symbol, beats, beatType;
    };
    // A denominator of 0 marks a symbol instead of printed figures. The export still has to give
    // real numbers for it: 4 becomes common time with 4/4, and 2 becomes cut time with 2/2.
    const Case cases[] = {
        {3, 8, "", "3", "8"},
        {4, 0, "common", "4", "4"},
        {2, 0, "cut", "2", "2"},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 2);
        builder.SetTime(*part, 1, c.numerator, c.denominator);
        builder.Finish(*part);
        const XmlNode document = ParseXml(builder.Export());
        const auto measures = MeasuresOf(document);
        ASSERT_EQ(measures.size(), 2u);
        EXPECT_EQ(measures[0]->Find("time").size(), 1u);  // 4/4 in the first attributes only
        const auto times = measures[1]->Find("time");
        ASSERT_EQ(times.size(), 1u);
        EXPECT_EQ(times[0]->Attr("symbol"), c.symbol);
        EXPECT_EQ(times[0]->ChildText("beats"), c.beats);
        EXPECT_EQ(times[0]->ChildText("beat-type"), c.beatType);
    }
}

TEST(MusicXmlMeasuresTest, BarlinesRepeatsEndingsAndJumps)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 5);
    CSystemManager& grid = *part->GetSystemManager();
    // Column 1 starts a forward repeat and ending 1 and 3; column 2 ends it with a backward repeat.
    grid.GetSystem(1)->GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    // Each bit is one ending number, the lowest being 1, so 0b101 reads as "1, 3".
    grid.GetSystem(1)->GetBeginBarline()->SetEndingNumber(0b101);
    // The begin barline of a column is also the end of the column before it. A right repeat set on
    // column 2 therefore shows up as the right barline of measure index 1, next to that measure's
    // own left repeat.
    grid.GetSystem(2)->GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
    grid.GetSystem(2)->GetBeginBarline()->SetEndingClosed(true);
    // A single barline closing an ending whose start is not found.
    grid.GetSystem(3)->GetBeginBarline()->SetEndingClosed(true);
    CBarlineChunk* last = grid.GetSystem(4)->GetEndBarline();
    last->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kFinal);
    last->AddJump(std::make_unique<CJumpChunk>(builder.NewId(), CJumpChunk::kDaCapoAlFine));
    last->AddJump(std::make_unique<CJumpChunk>(builder.NewId(), CJumpChunk::kCoda));
    grid.GetSystem(1)->GetBeginBarline()->AddJump(std::make_unique<CJumpChunk>(builder.NewId(), CJumpChunk::kSegno));
    builder.Finish(*part);

    const XmlNode document = ParseXml(builder.Export());

    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 5u);
    // The barline between the first two columns is a left repeat, which belongs to the measure it
    // opens. Writing it here as well would double it.
    EXPECT_FALSE(measures[0]->Has("barline"));
    const auto barlines = measures[1]->Children("barline");
    ASSERT_EQ(barlines.size(), 2u);
    const XmlNode& forward = *barlines[0];
    EXPECT_EQ(forward.Attr("location"), "left");
    EXPECT_EQ(forward.ChildNames(), (std::vector<std::string>{"bar-style", "ending", "repeat"}));
    EXPECT_EQ(forward.ChildText("bar-style"), "heavy-light");
    EXPECT_EQ(forward.Child("ending").Attr("number"), "1, 3");
    EXPECT_EQ(forward.Child("ending").Attr("type"), "start");
    EXPECT_EQ(forward.Child("repeat").Attr("direction"), "forward");
    const auto segno = measures[1]->Children("direction");
    ASSERT_EQ(segno.size(), 1u);
    EXPECT_EQ(segno[0]->Attr("placement"), "above");
    EXPECT_TRUE(segno[0]->Child("direction-type").Has("segno"));

    const XmlNode& backward = *barlines[1];
    EXPECT_EQ(backward.Attr("location"), "right");
    EXPECT_EQ(backward.ChildText("bar-style"), "light-heavy");
    // The closing barline was only marked as closed and given no number. The "1, 3" has to be
    // carried over from the barline that started the ending.
    EXPECT_EQ(backward.Child("ending").Attr("number"), "1, 3");
    EXPECT_EQ(backward.Child("ending").Attr("type"), "stop");
    EXPECT_EQ(backward.Child("repeat").Attr("direction"), "backward");

    const auto closing = measures[2]->Children("barline");
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0]->Attr("location"), "right");
    // Without an open ending there is no number to stop, so no ending child is written, but the
    // barline element itself remains.
    EXPECT_TRUE(closing[0]->children.empty());

    // The last barline: the D.C. al Fine words before it; the coda sign is written at left barlines only.
    const XmlNode& end = *measures[4];
    const auto directions = end.Children("direction");
    // Two jumps were added to this barline and one direction is expected, so a coda sign written
    // here by mistake would show in the count.
    ASSERT_EQ(directions.size(), 1u);
    EXPECT_EQ(directions[0]->Child("direction-type").ChildText("words"), "D.C. al Fine");
    EXPECT_FALSE(directions[0]->Has("staff"));
    EXPECT_EQ(end.children.back().name, "barline");
    EXPECT_EQ(end.children.back().ChildText("bar-style"), "light-heavy");
}

TEST(MusicXmlMeasuresTest, EndingNumbers)
{
    EXPECT_EQ(CMusicXmlWriter::FormatEndingNumbers(0b11), "1, 2");
    EXPECT_EQ(CMusicXmlWriter::FormatEndingNumbers(0b101), "1, 3");
    EXPECT_EQ(CMusicXmlWriter::FormatEndingNumbers(0), "");
    // The highest bit is the sign bit of the 32-bit value and must count like the others, as
    // ending 32. The cast is needed because 0x80000001 does not fit a signed literal.
    EXPECT_EQ(CMusicXmlWriter::FormatEndingNumbers(static_cast<std::int32_t>(0x80000001u)), "1, 32");
}

TEST(MusicXmlMeasuresTest, MeasureRepeatsStartAndStop)
{
    ScoreBuilder builder;
    CPart* part = builder.AddPart(1, 2);
    builder.Measure(*part, 0, 1).SetRepeatLast(true);
    builder.Finish(*part);
    const XmlNode document = ParseXml(builder.Export());
    const auto measures = MeasuresOf(document);
    ASSERT_EQ(measures.size(), 2u);
    const auto repeats = measures[1]->Find("measure-repeat");
    // The repeat covers just the last measure, so its start and its stop both fall inside that
    // measure, in this order.
    ASSERT_EQ(repeats.size(), 2u);
    EXPECT_EQ(repeats[0]->Attr("type"), "start");
    EXPECT_EQ(repeats[1]->Attr("type"), "stop");
    EXPECT_TRUE(measures[0]->Find("measure-repeat").empty());
}

TEST(MusicXmlMeasuresTest, ATransposingTemplateWritesItsTransposition)
{
    struct Case {
        int halfTones;  // the template's transposition: what playback adds to the written pitch
        const char* diatonic;
        const char* chromatic;
        const char* octaves;  // "" when no octave change is written
    };
    // Whole octaves are split off and the rest keeps the sign of the whole: -14 becomes -2 with an
    // octave change of -1, since -2 + 12 * -1 = -14. An exact octave leaves 0 for both steps. A
    // null diatonic marks the case without any transposition.
    const Case cases[] = {
        {-2, "-1", "-2", ""},    // B flat trumpet
        {-7, "-4", "-7", ""},    // horn in F
        {-14, "-1", "-2", "-1"}, // tenor saxophone
        {-12, "0", "0", "-1"},   // double bass
        {12, "0", "0", "1"},     // piccolo
        {0, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ScoreBuilder builder;
        CPart* part = builder.AddPart(1, 1);
        CInstrumentTemplateTable& templates = builder.Score().GetInstrumentTemplates();
        const int entry = templates.Add();
        ASSERT_GE(entry, 0);
        templates.GetEntry(entry).transposition = static_cast<std::int16_t>(c.halfTones);
        // The staff refers to its template by index, so the entry has to exist in the score's
        // table first.
        part->GetSystemManager()->GetStaff(0)->SetTemplateIndex(entry);
        builder.AddRest(builder.Measure(*part, 0, 0), 2000, 2, 0);
        builder.Finish(*part);
        const XmlNode document = ParseXml(builder.Export());
        const auto measures = MeasuresOf(document);
        ASSERT_FALSE(measures.empty());
        const XmlNode& attributes = measures[0]->Child("attributes");
        // This branch must come before the checks below: in the case without transposition the
        // three strings are null, and reading the first character of the octaves would dereference
        // a null pointer.
        if (!c.diatonic) {
            EXPECT_FALSE(attributes.Has("transpose"));
            continue;
        }
        ASSERT_TRUE(attributes.Has("transpose")) << c.halfTones;
        const XmlNode& transpose = attributes.Child("transpose");
        EXPECT_EQ(transpose.ChildText("diatonic"), c.diatonic) << c.halfTones;
        EXPECT_EQ(transpose.ChildText("chromatic"), c.chromatic) << c.halfTones;
        EXPECT_EQ(transpose.Has("octave-change"), *c.octaves != 0) << c.halfTones;
        if (*c.octaves) {
            EXPECT_EQ(transpose.ChildText("octave-change"), c.octaves) << c.halfTones;
        }
    }
}
