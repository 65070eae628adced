// The conversion of old score files into the current model: files written field by field in the old layout are
// opened as the document opens them and the converted score is checked against the conversion rules.

#include "score/EnfLegacyImporter.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/GuitarChordChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/LongPedalChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TextChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "core/textstyles/TextStyles.h"
#include "platform/ScriptedUi.h"
#include "midi/MidiInstrument.h"
#include "score/Measure.h"
#include "score/PageImage.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4Doc.h"
#include "tests/score/EnfLegacyWriter.h"
#include "tests/support/TestFolders.h"

using namespace legacytest;

namespace {

// Page units of a length in dots at 300 dots per inch.
int Units(int dots)
{
    // Multiplying before dividing keeps the precision, and the integer division then drops the
    // fraction: 10 dots give 304 units, and 230 dots give 7010 where the exact value is 7010.4.
    // Expected widths and offsets are differences of two converted positions, such as Units(2000)
    // - Units(1000), because converting a difference of dots directly could come out one unit
    // apart.
    return dots * 9144 / 300;
}

// The rectangle is x1, y1, x2, y2 in dots, with y growing downwards from the staff's top line, so
// marks above the staff have negative y. The body is taken by value and moved into the record,
// which lets callers pass a chain of Bytes calls directly.
Record Rec(const std::string& tag, std::array<int, 4> rect, Bytes body = {}, int offset = 0, unsigned flags = 0)
{
    Record record;
    record.tag = tag;
    record.rect = rect;
    record.offset = offset;
    record.flags = flags;
    record.body = std::move(body);
    return record;
}

// The defaults give a plain single barline. The last two arguments describe endings: 0x12 with 2,
// as in SampleFile, is expected to come out as the closed endings 2 and 3.
Record Barline(int x, unsigned kind = 0, unsigned ending = 0, unsigned endings = 0)
{
    return Rec("barl", {x, 0, x + 4, 160}, BarlineBody(kind, ending, endings));
}

// The version passed to EventBody has to match the file.version that SampleFile sets, because the
// layout of a body depends on it. The zero is the place where ExtrasFile passes the distance to a
// lyric entry.
Record Event(int x)
{
    return Rec("vrte", {x, 0, x + 20, 160}, EventBody(299, 0));
}

// A stem record of version 299: duration code, dots, stem kind (0 rest, bit 3 up), voice, the articulation byte A
// and the flag byte F.
Record Stem(std::array<int, 4> rect, unsigned code, unsigned kind, unsigned voice = 0, unsigned a = 0, unsigned f = 0)
{
    // The body is 20 bytes long, and the importer finds its values by position: the duration code
    // is byte 0, the stem kind byte 2, the voice byte 3, A byte 5 and F byte 9. Adding or dropping
    // a filler byte shifts what follows it.
    Bytes body;
    body.U8(code).U8(0).U8(kind).U8(voice).Zeros(1).U8(a);
    body.U8(0).U8(0).U8(0).U8(f).U8(0).Zeros(3);  // B, B2, C, F, G and three more bytes
    body.Zeros(1 + 1 + 4);
    return Rec("stem", rect, body);
}

// A note has an empty rectangle, since its height comes from the step byte. It belongs to the stem
// record before it, so in a record list it has to follow its Stem directly or after that stem's
// other notes.
Record Note(unsigned step, unsigned accidental = 0)
{
    return Rec("not~", {}, Bytes().Zeros(1).U8(step).Zeros(2).U8(accidental).Zeros(2).Zeros(2));
}

// The sign and the number of accidentals are separate bytes: byte 16 with count 3 converts to
// three flats, MIDI key -3, and byte 0 with count 2 to two sharps, MIDI key 2.
Record KeySignature(int x, unsigned accidentalByte, unsigned count)
{
    return Rec("kysg", {x, 0, x + 30, 160}, Bytes().Zeros(4).U8(accidentalByte).U8(count).Zeros(1));
}

// The record stands after the stem it applies to. SampleFile gives its two tuplets the different
// link numbers 4 and 5, so they are not taken for two ends of one tuplet.
Record Tuplet(unsigned link, unsigned count, unsigned inTimeOf)
{
    return Rec("tupl", {0, -40, 10, -20}, Bytes().U16(link).Zeros(2).Zeros(4).U8(count).U8(inTimeOf).Zeros(4));
}

// The x range decides which barline receives the jump, so the callers choose x1 and x2 by the half
// of the column they want to hit.
Record Jump(int x1, int x2, unsigned kind)
{
    return Rec("repe", {x1, -50, x2, -30}, Bytes().U8(kind).Zeros(1));
}

// A part of two staves on one page of two lines. Line 1 (both staves) has two columns, barlines at 100, 1000 and
// 2000 dots; line 2 holds only staff 0 with one column.
File SampleFile()
{
    // The other builders start from this file and change parts of it, so its version, styles,
    // staves and page hold for them too. The tests count on exact record positions and values
    // here; a change needs a look at each expectation below.
    File file;
    file.version = 299;
    file.title = "Converted";
    file.composer = "Someone";
    file.staffSizes = {{0, 40}};
    // This is the one style of the file and so has index 0, the index the converted text is
    // expected to carry.
    tagETextStyle style;
    style.SetName("Body");
    style.SetFaceName("Arial");
    style.font.height = 12;
    file.styles = {style.ToLibraryRecord()};

    Part part;
    part.name = "Piano";
    // A staff is given by four programs, one for each voice, then its connection flags, a further
    // number, its name and its abbreviation. Voice 1 of the upper staff therefore has program 1,
    // and voice 0 of the lower staff program 40.
    part.staves = {{{0, 1, 2, 3}, 0x13, -1, "Right", "R."}, {{40, 0, 0, 0}, 7, -1, "Left", "L."}};
    Page page;

    Line first;
    // An entry starts with the index of the staff it places and ends with its y. The index has to
    // exist in part.staves; the damaged-file test sets it to 5 and expects the load to be refused.
    first.entries = {{0, 0, 200}, {1, 0, 300}};
    RecordList top;
    top.dimensions = {60, 0, 2460, 0};
    top.records = {
        Barline(100),
        Rec("clef", {110, 0, 150, 160}, Bytes().U8(1).Zeros(1)),
        KeySignature(160, 16, 3),
        Rec("tmsg", {200, 0, 230, 160}, Bytes().Zeros(2).U8(3).U8(4)),
        Event(300),
        Stem({300, 20, 310, 100}, 5, 8, 0, 0xC0, 3),
        Note(8, 2),
        Tuplet(4, 7, 2),
        Event(500),
        Stem({500, 20, 510, 100}, 5, 1),  // a stem pointing down
        Event(700),
        Stem({700, 20, 710, 100}, 2, 1),  // a stem-down half note: no stem length
        Event(800),
        Stem({800, 20, 810, 23}, 3, 0, 1),  // a rest in voice 1, its step near the middle line
        Tuplet(5, 7, 4),
        Barline(1000, 135),
        Event(1100),
        Stem({1100, 20, 1110, 100}, 13, 0),  // a rest of 13 measures
        Jump(1600, 1700, 2),
        Jump(2100, 2200, 3),  // past the line's end: still the end of the last column
        Jump(1100, 1200, 1),
        Jump(1300, 1400, 10),
        Barline(2000, 133, 0x12, 2),
        Rec("send", {}),
    };
    // The text stands inside the first column (a record between the last barline and the end would open a
    // further column).
    const std::size_t entry = AddTextEntry(top.text, "dolce", 0);
    // Index 4 puts the text between the time signature and the first event, which moves all later
    // records up by one. The body holds the distance from the end of the text block back to the
    // entry, so it is computed after the entry has been added; adding more text afterwards would
    // make it wrong.
    top.records.insert(top.records.begin() + 4,
                       Rec("text", {400, -60, 600, -20}, TextBody(static_cast<unsigned>(top.text.Size() - entry))));
    RecordList bottom;
    // This list stops at the barline at 1000, although the upper staff goes on to 2000. The lower
    // staff is still expected to have a visible measure in the second column, because the line
    // holds that staff.
    bottom.records = {Barline(100), Event(300), Stem({300, 20, 310, 100}, 4, 8), Note(4), Barline(1000), Rec("send", {})};
    // The lists stand in the order of the entries: the first belongs to staff 0 and the second to
    // staff 1.
    first.lists = {top, bottom};

    Line second;
    second.entries = {{0, 0, 250}};
    RecordList only;
    only.records = {Barline(100), KeySignature(120, 0, 2), Event(300), Stem({300, 20, 310, 100}, 4, 8), Note(6),
                    Barline(1500), Rec("send", {})};
    second.lists = {only};

    page.lines = {first, second};
    part.pages = {page};
    file.parts = {part};
    return file;
}

// Writes the file and loads it into the document's score the way the document opens score files, messages going
// to a scripted interface.
bool LoadFile(CParlivento4Doc& document, platform::ScriptedUi& ui, const std::string& name,
              const std::vector<std::uint8_t>& bytes)
{
    // The folder is made anew for the file name, so a file left by an earlier run cannot be read
    // by mistake.
    const std::string path = (testsupport::FreshOutputFolder("legacy-import-" + name) / name).string();
    WriteBytes(path, bytes);
    // The override has to be in place before the reader is used, because both reading and
    // converting may report a message. It ends with this function, so later messages do not reach
    // this ui.
    platform::UiOverride uiOverride(ui);
    CEnfReader reader(path, &document);
    // A file that cannot be read is not converted, since && stops at the first failure. The
    // document must already have a score, because GetScore() is used without a check.
    return reader.ReadFile() && document.GetScore()->LoadEnf(&document, reader);
}

// Loads the bytes into a new document and keeps document and messages alive together, so the
// pointers a test takes from the score stay valid while this object lives. Tests check ok first;
// the accessors assume a loaded score with at least one part.
struct Opened {
    Opened(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        // LoadFile loads into the score the document already has, so an empty one is set first.
        document.SetScore(std::make_unique<CScore>());
        ok = LoadFile(document, ui, name, bytes);
    }
    CScore& Score() { return *document.GetScore(); }
    CSystemManager& Grid() { return *Score().GetPart(0)->GetSystemManager(); }
    // The order here is staff, then column, the reverse of the way the grid is walked: the column
    // is found first and then the staff's measure in it.
    CMeasure* Measure(int staff, int column) { return Grid().GetSystem(column)->GetMeasure(staff); }
    // The vertical events of a measure in order.
    std::vector<CVerticalEventChunk*> Events(int staff, int column)
    {
        // The measure's chunks are of mixed kinds (clefs, texts and others), so the cast picks out
        // the events and keeps their order. Column 0 of staff 0 in SampleFile gives four, from the
        // records at 300, 500, 700 and 800 dots.
        std::vector<CVerticalEventChunk*> events;
        for (CMeasureChunk* chunk : Measure(staff, column)->GetChunks()) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                events.push_back(event);
        }
        return events;
    }

    // Declared before the document, so it is destroyed after it.
    platform::ScriptedUi ui;
    CParlivento4Doc document;
    bool ok = false;
};

std::vector<std::uint8_t> Saved(CScore& score)
{
    // The bytes are copied out of the writer's buffer into the returned vector, because the buffer
    // belongs to the local writer and goes away with it.
    CEnfWriter writer;
    score.SaveEnf(writer, false);
    return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
}

TEST(EnfLegacyImport, PartsStavesAndColumnsOfTheLines)
{
    Opened opened("grid.enf", FileBytes(SampleFile()).data);
    // The message of the first request is added to a failure, and the check for an empty list
    // keeps that text from reading a request that does not exist.
    ASSERT_TRUE(opened.ok) << (opened.ui.Requests().empty() ? "" : opened.ui.Requests()[0].message.text);
    CScore& score = opened.Score();
    EXPECT_EQ(score.GetTitle(), "Converted");
    EXPECT_EQ(score.GetComposer(), "Someone");
    ASSERT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(score.GetPart(0)->GetName(), "Piano");
    CSystemManager& grid = opened.Grid();
    std::string why;
    EXPECT_TRUE(grid.CheckGrid(&why)) << why;
    ASSERT_EQ(grid.GetStaffCount(), 2);
    ASSERT_EQ(grid.GetSystemCount(), 3);
    EXPECT_EQ(grid.GetStaff(0)->GetName(), "Right");
    EXPECT_EQ(grid.GetStaff(1)->GetAbbreviation(), "L.");
    EXPECT_EQ(grid.GetStaff(0)->GetConnectionFlags(), 0x13u);

    // Widths run from barline to barline; the line's own end closes its last column.
    EXPECT_EQ(grid.GetSystem(0)->GetWidth(), Units(1000));
    // 60960 - 30480 gives 30480 units, the same as the first column. That one is measured from the
    // line's zero point and not from its barline at 100 dots, so its width is the full
    // Units(1000).
    EXPECT_EQ(grid.GetSystem(1)->GetWidth(), Units(2000) - Units(1000));
    EXPECT_EQ(grid.GetSystem(2)->GetWidth(), Units(1500));

    // Neighbouring columns share their barline, also from one line to the next.
    for (int k = 0; k + 1 < grid.GetSystemCount(); ++k)
        EXPECT_EQ(grid.GetSystem(k)->GetEndBarline(), grid.GetSystem(k + 1)->GetBeginBarline()) << k;
    EXPECT_EQ(grid.GetSystem(0)->GetBeginBarline()->GetKind(), CBarlineChunk::kSingle);
    EXPECT_EQ(grid.GetSystem(0)->GetEndBarline()->GetKind(), CBarlineChunk::kRightRepeat);
    // The record holds 0x12 and 2. In the converted number, ending n is bit n - 1, so endings 2
    // and 3 give 0b110; the byte is 18, above 15, which closes the bracket.
    const CBarlineChunk* lineEnd = grid.GetSystem(1)->GetEndBarline();
    EXPECT_EQ(lineEnd->GetKind(), CBarlineChunk::kFinal);
    EXPECT_EQ(lineEnd->GetEndingNumber(), 0b110) << "endings 2 and 3";
    EXPECT_TRUE(lineEnd->IsEndingClosed()) << "an ending byte above 15";

    // A staff that the second line does not hold keeps an invisible measure there.
    EXPECT_TRUE(opened.Measure(1, 0)->IsVisible());
    EXPECT_TRUE(opened.Measure(1, 1)->IsVisible());
    EXPECT_TRUE(opened.Measure(0, 2)->IsVisible());
    EXPECT_FALSE(opened.Measure(1, 2)->IsVisible());

    // Staff spacing from the staff height (40 dots), spaces above and below from the entries' y.
    const CMeasure* lower = opened.Measure(1, 0);
    // The staff is 40 dots high and has four spaces, so a space is 10 dots: 10 * 9144 / 300 = 304
    // units. This 304 is the divisor in the vertical positions checked further down.
    EXPECT_EQ(lower->GetParam(CMeasure::kStaffSpacing), 10 * 9144 / 300);
    // Half of each converted y: 200 dots are 6096 units and give 3048, 300 dots are 9144 units and
    // give 4572. The same staff has 3048 above it in column 0 and 4572 in column 1, so the value
    // is kept for each measure and not once for the staff.
    EXPECT_EQ(lower->GetParam(CMeasure::kSpaceAbove), Units(200) / 2);
    EXPECT_EQ(lower->GetParam(CMeasure::kSpaceBelow), Units(300) / 2);
    EXPECT_EQ(opened.Measure(1, 1)->GetParam(CMeasure::kSpaceAbove), Units(300) / 2);
}

TEST(EnfLegacyImport, SignaturesKeepTheirSignAndTakeTheirColumn)
{
    Opened opened("signatures.enf", FileBytes(SampleFile()).data);
    ASSERT_TRUE(opened.ok);
    // Made from the byte 16 and the count 3 of the record at 160 dots; flats count downwards in
    // the MIDI key, hence -3.
    const CKeySignatureChunk* flats = opened.Measure(0, 0)->GetKeySignature();
    ASSERT_NE(flats, nullptr);
    EXPECT_TRUE(flats->IsFlats());
    EXPECT_EQ(flats->GetCount(), 3);
    EXPECT_EQ(flats->GetMidiKey(), -3);
    // The comparison is of pointers: the second column has no key signature record and hands back
    // the very sign of the first one, not a copy.
    EXPECT_EQ(opened.Measure(0, 1)->GetKeySignature(), flats) << "the key stays in force";
    const CKeySignatureChunk* sharps = opened.Measure(0, 2)->GetKeySignature();
    ASSERT_NE(sharps, nullptr);
    EXPECT_EQ(sharps->GetMode(), CKeySignatureChunk::kSharps);
    EXPECT_EQ(sharps->GetMidiKey(), 2);

    const CTimeSignatureChunk* time = opened.Grid().GetSystem(0)->GetTimeSignature();
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 3);
    EXPECT_EQ(time->GetDenominator(), 4);
    EXPECT_EQ(opened.Grid().GetSystem(2)->GetTimeSignature(), time);

    // The clef stands at the start; the signs after it push the events to the right of their room.
    const CClefChunk* clef = opened.Measure(0, 0)->GetStartClef();
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetType(), 1);
    EXPECT_EQ(clef->GetPosition(), 0);
    const auto events = opened.Events(0, 0);
    ASSERT_FALSE(events.empty());
    // 230 dots is the right edge of the time signature, the last sign before the events.
    // Subtracting 0.0 makes the value a double, so the division in the next step keeps its
    // fraction.
    const double indent = Units(230) - 0.0;
    // Positions run from 0 to 32768 over the room that is left after the signs. Here (9144 - 7010)
    // * 32768 / (30480 - 7010) is about 2979.4, and the cast cuts it to 2979. Leaving the indent
    // out would give a clearly larger number.
    const double expected = (Units(300) - indent) * 32768.0 / (Units(1000) - indent);
    EXPECT_EQ(events[0]->GetPosition(), static_cast<std::int32_t>(expected));
}

TEST(EnfLegacyImport, StemsRestsAndNotes)
{
    Opened opened("events.enf", FileBytes(SampleFile()).data);
    ASSERT_TRUE(opened.ok);
    const auto events = opened.Events(0, 0);
    ASSERT_EQ(events.size(), 4u);

    // This stem comes from the record with code 5, kind 8, A = 0xC0 and F = 3, followed by a note
    // of step 8 with accidental 2.
    const auto* up = dynamic_cast<CStemChunk*>(events[0]->GetVoiceChunk(0));
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->GetDurationCode(), 5);
    EXPECT_GT(up->GetStoredLength(), 0);
    EXPECT_EQ(up->GetFermata(), 1) << "bits 0 and 1 of the flag byte";
    // 0xC0 has exactly bits 7 and 6 set, so a mark that is read from the wrong bits of A would
    // show up as a different byte.
    EXPECT_EQ(up->GetArticulations().bytes[0], 1) << "staccato below from bits 7 and 6";
    ASSERT_EQ(up->GetNoteCount(), 1);
    // The step is added to 32640, which gives 32648, and bit 19 is set on top. The bit lies above
    // the largest step in use, so the two parts do not mix: 32648 + 524288 = 556936.
    EXPECT_EQ(up->GetNote(0)->GetPosition(), (32640 + 8) | (1 << 19));
    EXPECT_EQ(up->GetNote(0)->GetAccidental(), 2);

    const auto* down = dynamic_cast<CStemChunk*>(events[1]->GetVoiceChunk(0));
    ASSERT_NE(down, nullptr);
    // Both records span 20 to 100 dots, so the lengths are equal and the sign alone tells the
    // direction: positive is up, negative is down.
    EXPECT_EQ(down->GetStoredLength(), -up->GetStoredLength());
    const auto* half = dynamic_cast<CStemChunk*>(events[2]->GetVoiceChunk(0));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetStoredLength(), 0) << "a stem-down record with duration code 2";

    // The rest is looked up in voice 1, the voice byte of its record. Its kind byte 0 is what
    // makes a rest out of a stem record.
    const auto* rest = dynamic_cast<CRestChunk*>(events[3]->GetVoiceChunk(1));
    ASSERT_NE(rest, nullptr) << "the rest keeps its voice";
    EXPECT_EQ(rest->GetDurationCode(), 3);

    // A rest of code 13 makes no rest: its column stands for 13 measures.
    const auto later = opened.Events(0, 1);
    // The event record itself survives the conversion; it just has no voices, as its single stem
    // record was turned into the column's measure count.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_FALSE(later[0]->HasVoices());
    EXPECT_EQ(opened.Grid().GetSystem(1)->GetMeasureCount(), 13);
    // An ordinary column stores 0 here and not 1, so code that adds up measures has to treat 0 as
    // a single measure.
    EXPECT_EQ(opened.Grid().GetSystem(0)->GetMeasureCount(), 0);
}

// The rest's step: d × 512 / space from the word of the top line, in steps; 32771 to 32773 land on 32772.
TEST(EnfLegacyImport, RestStepsNearTheMiddleLineLandOnIt)
{
    struct Case {
        int y2;  // dots below the staff's top line (space 304 units)
        std::int32_t step;
    };
    // The top line is step 32776 and a space is two steps. 10 dots are 304 units, exactly two
    // steps, giving 32774. 16 dots come to about 32772.8, rounded to 32773, and 23 dots to about
    // 32771.4, rounded to 32771; both are moved to 32772. 30 dots give about 32769.98, which
    // rounds to 32770 and stays.
    const Case cases[] = {{10, 32774}, {16, 32772}, {20, 32772}, {23, 32772}, {30, 32770}};
    for (const Case& c : cases) {
        File file = SampleFile();
        RecordList& list = file.parts[0].pages[0].lines[0].lists[0];
        // Index 14 is the rest at 800 dots, counted after SampleFile has inserted the text at
        // index 4. Records added before it in SampleFile move this index.
        list.records[14] = Stem({800, 0, 810, c.y2}, 3, 0, 1);
        Opened opened("rest-" + std::to_string(c.y2) + ".enf", FileBytes(file).data);
        ASSERT_TRUE(opened.ok);
        const auto* rest = dynamic_cast<CRestChunk*>(opened.Events(0, 0)[3]->GetVoiceChunk(1));
        ASSERT_NE(rest, nullptr);
        // The step is compared together with bit 19, which the importer sets on converted vertical
        // positions of notes and rests alike.
        EXPECT_EQ(rest->GetVerticalPosition(), c.step | (1 << 19)) << c.y2;
    }
}

TEST(EnfLegacyImport, TupletsJumpsAndTexts)
{
    // The second number is left out for 7 and 3 in the time of 2. A second number of 2 is not
    // enough for that by itself: 2 in the time of 2 keeps both.
    EXPECT_EQ(CEnfLegacyImporter::TupletText(7, 2), "7");
    EXPECT_EQ(CEnfLegacyImporter::TupletText(3, 2), "3");
    EXPECT_EQ(CEnfLegacyImporter::TupletText(7, 4), "7:4");
    EXPECT_EQ(CEnfLegacyImporter::TupletText(2, 2), "2:2");

    Opened opened("tuplets.enf", FileBytes(SampleFile()).data);
    ASSERT_TRUE(opened.ok);
    CStaff* staff = opened.Grid().GetStaff(0);
    // The staff keeps all objects that run over a stretch of music in one list, whatever their
    // kind, so the tuplets are picked out by type. They come in the order of their records.
    std::vector<const CTupletChunkData*> tuplets;
    for (int i = 0; i < staff->GetSpanningCount(); ++i) {
        if (auto* tuplet = dynamic_cast<CTupletChunkData*>(staff->GetSpanning(i)))
            tuplets.push_back(tuplet);
    }
    ASSERT_EQ(tuplets.size(), 2u);
    EXPECT_EQ(tuplets[0]->GetText(), "7");
    EXPECT_EQ(tuplets[0]->GetActual(), 7);
    EXPECT_EQ(tuplets[0]->GetNormal(), 2);
    EXPECT_EQ(tuplets[1]->GetText(), "7:4");
    const auto events = opened.Events(0, 0);
    ASSERT_NE(tuplets[0]->GetBeginMarker(), nullptr);
    ASSERT_NE(tuplets[0]->GetEndMarker(), nullptr);
    // Each tuplet covers a single event, so its markers stand one position before and one after
    // it. With both on the event's own position the tuplet would have no extent.
    EXPECT_EQ(tuplets[0]->GetBeginMarker()->GetPosition(), events[0]->GetPosition() - 1);
    EXPECT_EQ(tuplets[0]->GetEndMarker()->GetPosition(), events[0]->GetPosition() + 1);
    EXPECT_EQ(tuplets[0]->GetVoice(), 0);

    // Jumps: the right half of a measure gives the end barline, the left half the begin barline; kind 10 marks
    // the measure to repeat the last one.
    const CSystem* column = opened.Grid().GetSystem(1);
    // The column runs from 1000 to 2000 dots with its middle at 1500. The jump at 1600 lies in the
    // right half, and the one at 2100 lies past the end and is counted to the same barline, so the
    // two follow each other in record order.
    ASSERT_EQ(column->GetEndBarline()->GetJumpCount(), 2);
    EXPECT_EQ(column->GetEndBarline()->GetJump(0)->GetKind(), 2);
    EXPECT_EQ(column->GetEndBarline()->GetJump(1)->GetKind(), 3);
    // Two records lie in the left half, at 1100 and 1300 dots, but the count is 1: the one of kind
    // 10 sets the measure's repeat flag and leaves no jump on the barline.
    ASSERT_EQ(column->GetBeginBarline()->GetJumpCount(), 1);
    EXPECT_EQ(column->GetBeginBarline()->GetJump(0)->GetKind(), 1);
    EXPECT_TRUE(opened.Measure(0, 1)->IsRepeatLast());

    const CTextChunk* text = nullptr;
    for (CMeasureChunk* chunk : opened.Measure(0, 0)->GetChunks()) {
        if (auto* found = dynamic_cast<CTextChunk*>(chunk))
            text = found;
    }
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->GetLines().GetLineCount(), 1);
    EXPECT_EQ(text->GetLines().lines[0], "dolce");
    // The index of the style "Body", the first in the file's style list.
    EXPECT_EQ(text->GetLines().style, 0);
}

// Curve records of version 299: link number, a byte, four points (dots), two spare words, the voice (and a byte
// more for slurs).
Record Curve(const std::string& tag, unsigned link, std::array<std::array<int, 2>, 4> points, int voice)
{
    // The body is 25 bytes for a tie and 26 for a slur. The coordinates and the voice are written
    // as signed words, since a curve above the staff has negative y values.
    Bytes body;
    body.U16(link).Zeros(1);
    for (const auto& point : points)
        body.S16(point[0]).S16(point[1]);
    body.Zeros(4).S16(voice);
    if (tag == "slur")
        body.Zeros(1);
    return Rec(tag, {300, 0, 700, 40}, body);
}

// One staff, one column: two beamed and tied chords, a slur, and the lines that run between two markers.
File SpanningFile()
{
    File file = SampleFile();
    Part& part = file.parts[0];
    // The sample's lower staff is dropped to fit the single entry and list below. The old lines,
    // which still name staff 1, are replaced as a whole further down.
    part.staves.resize(1);
    Line line;
    line.entries = {{0, 0, 200}};
    RecordList list;
    // Link numbers tie records together: "beam" and "bea~" share 1, and "tieb" and "tie-" share 2,
    // because a beam and a tie are opened at one stem and closed at another. The slur and the
    // lines after it are one record each, with numbers 3 to 9 of their own.
    list.records = {
        Barline(100),
        Event(300),
        Stem({300, 20, 310, 100}, 6, 8),
        Note(6),
        Rec("beam", {300, 20, 710, 30}, Bytes().U16(1).Zeros(2).U16(0).U16(0)),
        Curve("tieb", 2, {{{300, 110}, {350, 130}, {650, 130}, {700, 110}}}, 0),
        Curve("slur", 3, {{{300, -10}, {350, -40}, {650, -40}, {700, -10}}}, 5),
        Event(700),
        Stem({700, 30, 710, 100}, 6, 8),
        Note(6),
        Rec("bea~", {}, Bytes().U16(1).Zeros(2)),
        Curve("tie-", 2, {{{300, 110}, {350, 130}, {650, 130}, {700, 110}}}, 0),
        Rec("dyna", {300, 170, 700, 190}, Bytes().U16(4).U8(1).Zeros(1).S16(2)),
        Rec("cres", {300, 170, 700, 190}, CresBody(299, 5, 0, 2, -1)),
        Rec("all8", {300, -80, 700, -60}, Bytes().U16(6).U16(0).U16(4096).S16(1)),
        Rec("acct", {300, -80, 700, -60}, Bytes().U16(7).U16(0).U16(4).Zeros(2)),
        Rec("ritt", {300, -80, 700, -60}, Bytes().U16(8).U16(0).U16(1).Zeros(2)),
        Rec("tril", {300, -80, 700, -60}, Bytes().U16(9).U8(2).Zeros(1).S16(3)),
        Barline(1000),
        Rec("send", {}),
    };
    line.lists = {list};
    part.pages[0].lines = {line};
    return file;
}

TEST(EnfLegacyImport, BeamsTiesSlursAndLinesBetweenMarkers)
{
    Opened opened("spanning.enf", FileBytes(SpanningFile()).data);
    ASSERT_TRUE(opened.ok) << (opened.ui.Requests().empty() ? "" : opened.ui.Requests()[0].message.text);
    const auto events = opened.Events(0, 0);
    ASSERT_EQ(events.size(), 2u);
    auto* first = dynamic_cast<CStemChunk*>(events[0]->GetVoiceChunk(0));
    auto* second = dynamic_cast<CStemChunk*>(events[1]->GetVoiceChunk(0));
    ASSERT_TRUE(first && second);

    // Indexing with a tag that is absent makes an empty list, so a missing object shows up as a
    // failed size check before its element 0 is used.
    std::map<std::string, std::vector<CLongChunkData*>> byTag;
    CStaff* staff = opened.Grid().GetStaff(0);
    for (int i = 0; i < staff->GetSpanningCount(); ++i)
        byTag[TagToString(staff->GetSpanning(i)->GetTag())].push_back(staff->GetSpanning(i));

    ASSERT_EQ(byTag["bea-"].size(), 1u);
    const auto* beam = static_cast<CBeamChunkData*>(byTag["bea-"][0]);
    // The stems are compared by address and in order, and the stem has to point back to the beam:
    // both directions of the link must be set.
    EXPECT_EQ(beam->GetStems(), (std::vector<CStemChunk*>{first, second}));
    EXPECT_EQ(first->GetBeam(), beam);
    // The beam meets each stem up at its top (y1): space 304, 20 and 30 dots below the top line.
    EXPECT_EQ(beam->GetStartWord(), (8390656 - Units(20) * 512 / 304) | (1 << 27));
    // The top line is the word 8390656, which is step 32776 times 256, and a space is 512. 20 dots
    // are 609 units and 609 * 512 / 304 cuts to 1025, so the start is 8389631; 30 dots are 914
    // units and give 1539, so the end is 8389117. Bit 27 is far above these values and is set on
    // both ends.
    EXPECT_EQ(beam->GetEndWord(), (8390656 - Units(30) * 512 / 304) | (1 << 27));

    ASSERT_EQ(byTag["tie-"].size(), 1u);
    const auto* tie = static_cast<CTieChunkData*>(byTag["tie-"][0]);
    EXPECT_EQ(tie->GetBeginNote(), first->GetNote(0));
    EXPECT_EQ(tie->GetEndNote(), second->GetNote(0));
    EXPECT_EQ(first->GetNote(0)->GetTieOut(), tie);
    // The control point is at 130 dots and the start at 110; y grows downwards, so the larger
    // value lies lower.
    EXPECT_TRUE(tie->IsBelow()) << "its first control point lies below its start";

    ASSERT_EQ(byTag["slu-"].size(), 1u);
    const auto* slur = static_cast<CSlurChunkData*>(byTag["slu-"][0]);
    EXPECT_EQ(slur->GetVoice(), 1) << "voice 5 modulo 4";
    ASSERT_NE(slur->GetBeginMarker(), nullptr);
    ASSERT_NE(slur->GetEndMarker(), nullptr);
    EXPECT_LT(slur->GetBeginMarker()->GetPosition(), events[0]->GetPosition()) << "one space before its start";
    // Points are stored relative to the start of the curve: 10668 - 9144 = 1524 units.
    EXPECT_EQ(slur->GetPoint(1).x, Units(350) - Units(300));

    struct Line {
        const char* tag;
        std::int32_t kind;
        int voice;
    };
    // A kind of 0 means that the kind is not compared, which is used for the trill. The voice is
    // compared for all four, including -1 for the crescendo, which has to pass through as a
    // negative number.
    const Line lines[] = {{"dyn-", 1, 2}, {"cre-", 2, -1}, {"al8-", 5, 1}, {"tri-", 0, 3}};
    for (const Line& line : lines) {
        ASSERT_EQ(byTag[line.tag].size(), 1u) << line.tag;
        const CLongChunkData* data = byTag[line.tag][0];
        if (line.kind) {
            EXPECT_EQ(data->GetKind(), line.kind) << line.tag;
        }
        EXPECT_EQ(data->GetVoice(), line.voice) << line.tag;
        ASSERT_NE(data->GetBeginMarker(), nullptr) << line.tag;
        ASSERT_NE(data->GetEndMarker(), nullptr) << line.tag;
        // The records run from 300 to 700 dots, so the begin marker has to come first within the
        // column.
        EXPECT_LT(data->GetBeginMarker()->GetPosition(), data->GetEndMarker()->GetPosition()) << line.tag;
    }
    EXPECT_EQ(static_cast<CTrillChunkData*>(byTag["tri-"][0])->GetAccidental(), 128) << "a trill of kind 2: flat";
    // Accelerando and ritardando records become objects with the same tag and differ by their kind
    // alone. The indexes below rely on record order, with "acct" before "ritt".
    ASSERT_EQ(byTag["acc-"].size(), 2u);
    EXPECT_EQ(byTag["acc-"][0]->GetKind(), 3) << "accelerando of kind 4";
    EXPECT_EQ(byTag["acc-"][1]->GetKind(), 9) << "ritardando";
}

// Two staves, one column: a grace event with lyrics and an arpeggio running into the staff below, a notched pedal
// with its changes, a guitar chord, a tempo mark, a dynamic and a hidden clef; the page names a scanned image.
File ExtrasFile()
{
    File file = SampleFile();
    Page& page = file.parts[0].pages[0];
    page.imagePath = "C:\\scans\\p1.tif";
    // Old files count pages from 1 and the converted image from 0, so 3 is expected back as index
    // 2.
    page.pageNumber = 3;
    Line line;
    line.entries = {{0, 0, 200}, {1, 0, 300}};
    RecordList top;
    // The entry holds the syllables with a code after which separator follows: 12 is expected as
    // '-' and 0 as a space. Its distance from the end of the text block goes into the event's
    // body, so nothing may be added to the text in between.
    const std::size_t lyric = AddLyricEntry(top.text, {{12, "Glo"}, {0, "ri"}});
    Bytes chord;
    // The root comes first, then the bass byte, three strings, two more bytes and six words for
    // the strings of the diagram. The words 0 to 5 all differ, so a shifted read would be noticed.
    chord.U8(3).U8(0x40 | 5).String("m").String("7").String("").U8(0x65).U8(2);
    for (int i = 0; i < 6; ++i)
        chord.U16(static_cast<unsigned>(i));
    // The last argument is the record's flag word: 2 sets bit 1, which turns the clef into a
    // hidden one. The body is that of an ordinary clef.
    Record hiddenClef = Rec("clef", {110, 0, 150, 160}, Bytes().U8(2).Zeros(1), 0, 2);
    top.records = {
        Barline(100),
        hiddenClef,
        Rec("grcn", {300, 0, 320, 160}, EventBody(299, static_cast<unsigned>(top.text.Size() - lyric))),
        Stem({300, 20, 310, 100}, 5, 8),
        Note(8),
        Rec("arpg", {280, 10, 290, 150}, Bytes().U16(1).Zeros(2).U8(0).U8(1)),
        Rec("pedd", {300, 200, 900, 220}, Bytes().U16(2).U16(3).U8(16)),
        Rec("ped^", {}, Bytes().S16(200).U16(2).U16(0).U8(16)),
        Rec("ped^", {}, Bytes().S16(400).U16(2).U16(2).U8(16)),
        Rec("guch", {400, -80, 440, -40}, chord),
        Rec("temk", {450, -80, 470, -40}, Bytes().U16(0x0105).U16(96)),
        Rec("dyns", {500, 170, 520, 190}, Bytes().U8(4).Zeros(1)),
        Barline(1000),
        Rec("send", {}),
    };
    RecordList bottom;
    // The arpeggio has the same link number 1 as the one in the upper list, and this joins the
    // two. The stem repeats the upper one's rectangle and code, so that a grace and a plain stem
    // can be compared.
    bottom.records = {Barline(100), Event(300), Stem({300, 20, 310, 100}, 5, 8), Note(4),
                      Rec("arpg", {280, 10, 290, 150}, Bytes().U16(1).Zeros(2).U8(0).U8(1)), Barline(1000),
                      Rec("send", {})};
    line.lists = {top, bottom};
    page.lines = {line};
    return file;
}

TEST(EnfLegacyImport, GraceLyricsArpeggiosPedalsChordsAndPages)
{
    Opened opened("extras.enf", FileBytes(ExtrasFile()).data);
    ASSERT_TRUE(opened.ok) << (opened.ui.Requests().empty() ? "" : opened.ui.Requests()[0].message.text);
    ASSERT_EQ(opened.Grid().GetSystemCount(), 1);
    const auto top = opened.Events(0, 0);
    const auto bottom = opened.Events(1, 0);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(bottom.size(), 1u);

    EXPECT_TRUE(top[0]->IsGrace());
    const auto* grace = dynamic_cast<CStemChunk*>(top[0]->GetVoiceChunk(0));
    const auto* plain = dynamic_cast<CStemChunk*>(bottom[0]->GetVoiceChunk(0));
    ASSERT_TRUE(grace && plain);
    // Rectangle and duration code are the same for both stems, so the event type alone accounts
    // for the difference. The product is formed first and then cut by the integer division.
    EXPECT_EQ(grace->GetStoredLength(), plain->GetStoredLength() * 3 / 4) << "a grace stem is three quarters long";
    ASSERT_EQ(top[0]->GetLyrics().size(), 2u);
    EXPECT_EQ(top[0]->GetLyric(0).text, "Glo");
    EXPECT_EQ(top[0]->GetLyric(0).separator, '-');
    EXPECT_EQ(top[0]->GetLyric(1).text, "ri");
    EXPECT_EQ(top[0]->GetLyric(1).separator, ' ');

    const CArpeggioChunk* upper = top[0]->GetArpeggio();
    const CArpeggioChunk* lower = bottom[0]->GetArpeggio();
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(upper->GetBelow(), lower) << "one arpeggio over both staves";
    EXPECT_EQ(lower->GetAbove(), upper);
    EXPECT_EQ(upper->GetDirection(), 1);
    EXPECT_EQ(upper->GetTop(), (32776 - Units(10) * 2 / 304) | (1 << 19));
    // 10 dots are 304 units, two steps, giving 32774; 150 dots are 4572 units and 4572 * 2 / 304
    // cuts to 30, giving 32746. Bit 19 is set as for notes.
    EXPECT_EQ(upper->GetBottom(), (32776 - Units(150) * 2 / 304) | (1 << 19));

    const CLongPedalChunkData* pedal = nullptr;
    CStaff* staff = opened.Grid().GetStaff(0);
    for (int i = 0; i < staff->GetSpanningCount(); ++i) {
        if (auto* found = dynamic_cast<CLongPedalChunkData*>(staff->GetSpanning(i)))
            pedal = found;
    }
    ASSERT_NE(pedal, nullptr);
    // The pedal's value is 3, so a change needs a count below 2 to become a step. Of the two
    // records, with counts 0 and 2, the first passes, which makes three steps with the begin and
    // the end.
    EXPECT_EQ(pedal->GetKind(), CLongPedalChunkData::kNotched);
    // Begin and end, and the change whose count is below the pedal's value less one.
    ASSERT_EQ(pedal->GetSteps().size(), 3u);
    // Both terms are cut separately: 6705 * 512 / 304 gives 11292 and 6096 * 512 / 304 gives
    // 10266, so the value is 1026. Converting the difference of 609 units in one go would give
    // 1025.
    EXPECT_EQ(pedal->GetMainValue(), Units(220) * 512 / 304 - Units(200) * 512 / 304) << "P(y1) - P(y2)";

    const CGuitarChordChunk* chord = nullptr;
    const CClefChunk* clef = nullptr;
    const CTempoMarkChunk* tempo = nullptr;
    for (CMeasureChunk* chunk : opened.Measure(0, 0)->GetChunks()) {
        if (auto* found = dynamic_cast<CGuitarChordChunk*>(chunk))
            chord = found;
        if (auto* found = dynamic_cast<CClefChunk*>(chunk))
            clef = found;
        if (auto* found = dynamic_cast<CTempoMarkChunk*>(chunk))
            tempo = found;
    }
    ASSERT_TRUE(chord && clef && tempo);
    EXPECT_EQ(chord->GetInfo().root, 3);
    // The bass byte is kept whole, with the bit 0x40 still in it, and not reduced to 5.
    EXPECT_EQ(chord->GetInfo().bass, 0x45);
    EXPECT_EQ(chord->GetInfo().GetKind(), "m");
    EXPECT_EQ(chord->GetInfo().GetExtension(), "7");
    EXPECT_EQ(chord->GetInfo().diagram.strings[5], 5);
    EXPECT_TRUE(clef->IsHidden()) << "flag bit 1 hides";
    EXPECT_EQ(tempo->GetQuarterTempo() > 0, true);

    // The programs {0, 1, 2, 3} differ by voice, so a program assigned to the wrong voice would be
    // seen.
    EXPECT_EQ(staff->FindInstrument(1)->GetProgram(), 1) << "the voices keep their programs";
    EXPECT_EQ(opened.Grid().GetStaff(1)->FindInstrument(0)->GetProgram(), 40);
    const CPageImage* image = opened.Score().GetPart(0)->GetPageImages().GetAt(0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFileName(), "C:\\scans\\p1.tif");
    EXPECT_EQ(image->GetPageIndex(), 2);
    EXPECT_EQ(opened.Score().GetPart(0)->GetPageTemplates().GetMode(), CPageTemplates::kFromRecognition);
    EXPECT_EQ(opened.Score().GetPart(0)->GetPageTemplates().Layouts().size(), 1u);
}

TEST(EnfLegacyImport, AConvertedScoreSavedAndLoadedAgainIsTheSame)
{
    // This opens a file in the current layout, so it goes through the same two calls as LoadFile
    // but not through the conversion. The fresh score is needed because LoadEnf is called on it.
    auto reopen = [](const std::string& file, CParlivento4Doc& document) {
        document.SetScore(std::make_unique<CScore>());
        CEnfReader reader(file, &document);
        return reader.ReadFile() && document.GetScore()->LoadEnf(&document, reader);
    };
    const std::pair<const char*, File> files[] = {{"sample", SampleFile()}, {"spanning", SpanningFile()}, {"extras", ExtrasFile()}};
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        Opened opened(std::string(name) + ".enf", FileBytes(file).data);
        ASSERT_TRUE(opened.ok);
        const auto folder = testsupport::FreshOutputFolder(std::string("legacy-import-again-") + name);
        const std::string path = (folder / "current.enf").string();
        ASSERT_TRUE(opened.Score().SaveEnfFile(path));
        // Saved in memory from the converted score itself, before any reload, to be measured
        // against the reloaded one.
        const std::vector<std::uint8_t> converted = Saved(opened.Score());

        CParlivento4Doc one;
        ASSERT_TRUE(reopen(path, one));
        const std::string second = (folder / "second.enf").string();
        ASSERT_TRUE(one.GetScore()->SaveEnfFile(second));
        CParlivento4Doc two;
        ASSERT_TRUE(reopen(second, two));
        // Ids are renumbered in file order by every load, so the sizes of the first save and the bytes from the
        // first reload on compare.
        const std::vector<std::uint8_t> reloaded = Saved(*one.GetScore());
        // Equal sizes show that nothing was lost or added. The bytes are left out of this
        // comparison because the ids inside them may differ; from the first reload on they are
        // settled, and the next check is exact.
        EXPECT_EQ(converted.size(), reloaded.size());
        EXPECT_EQ(reloaded, Saved(*two.GetScore()));
        EXPECT_EQ(one.GetScore()->GetTitle(), "Converted");
        const CSystemManager& grid = *one.GetScore()->GetPart(0)->GetSystemManager();
        const CSystemManager& before = opened.Grid();
        ASSERT_EQ(grid.GetSystemCount(), before.GetSystemCount());
        ASSERT_EQ(grid.GetStaffCount(), before.GetStaffCount());
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            // Counts of the spanning objects, visible measures and chunks are compared as well,
            // because the size check above says nothing about where a difference lies.
            EXPECT_EQ(grid.GetStaff(s)->GetSpanningCount(), before.GetStaff(s)->GetSpanningCount());
            for (int k = 0; k < grid.GetSystemCount(); ++k) {
                EXPECT_EQ(grid.GetSystem(k)->GetMeasure(s)->IsVisible(), before.GetSystem(k)->GetMeasure(s)->IsVisible());
                EXPECT_EQ(grid.GetSystem(k)->GetMeasure(s)->GetChunks().size(),
                          before.GetSystem(k)->GetMeasure(s)->GetChunks().size());
            }
        }
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            EXPECT_EQ(grid.GetSystem(k)->GetMeasureCount(), before.GetSystem(k)->GetMeasureCount());
    }
}

// A part without lines of music, or without staves, gets what every part has: a staff and a column.
TEST(EnfLegacyImport, APartWithoutLinesOrStavesGetsAnEmptyColumn)
{
    // The three files build on each other: the one without staves is copied from the one without
    // lines, so it lacks both.
    File noLines = SampleFile();
    noLines.parts[0].pages[0].lines.clear();
    File noStaves = noLines;
    noStaves.parts[0].staves.clear();
    // A line whose barline is followed by its end alone has no column: its barline is not made either.
    File noColumns = SampleFile();
    for (RecordList& list : noColumns.parts[0].pages[0].lines[0].lists)
        list.records = {Barline(100), Rec("send", {})};
    noColumns.parts[0].pages[0].lines.resize(1);
    const std::pair<const char*, File> files[] = {
        {"no-lines", noLines}, {"no-staves", noStaves}, {"no-columns", noColumns}};
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        Opened opened(std::string(name) + ".enf", FileBytes(file).data);
        ASSERT_TRUE(opened.ok);
        CSystemManager& grid = opened.Grid();
        // Without staves in the file one staff is made; the other two files keep the two staves
        // they declare.
        EXPECT_EQ(grid.GetStaffCount(), std::string(name) == "no-staves" ? 1 : 2);
        ASSERT_EQ(grid.GetSystemCount(), 1);
        // No barline gives a width here, so the column has the default one.
        EXPECT_EQ(grid.GetSystem(0)->GetWidth(), CSystem::kDefaultWidth);
        EXPECT_TRUE(grid.GetSystem(0)->GetMeasure(0)->IsVisible());
        std::string why;
        EXPECT_TRUE(grid.CheckGrid(&why)) << why;
    }
}

// Records with extreme rectangles or body bytes: the file loads whole and saves into a file that loads again, or
// it is refused as damaged; nothing in between.
TEST(EnfLegacyImport, ExtremeRecordsLoadWholeOrNotAtAll)
{
    const File base = SampleFile();
    const std::size_t count = base.parts[0].pages[0].lines[0].lists[0].records.size();
    int loaded = 0;
    // The last record is the end record of the list and is left as it is. The other 24 are damaged
    // one at a time, in three ways each, which makes 72 files.
    for (std::size_t r = 0; r + 1 < count; ++r) {
        for (int variant = 0; variant < 3; ++variant) {
            File file = base;
            // A reference into the copy, so that the base stays whole for the next round. The
            // variants are a huge rectangle, the same one with its corners swapped, and a body of
            // unchanged length filled with 0xFF.
            Record& record = file.parts[0].pages[0].lines[0].lists[0].records[r];
            if (variant == 0)
                record.rect = {-32768, -32768, 32767, 32767};
            else if (variant == 1)
                record.rect = {32767, 32767, -32768, -32768};
            else
                std::fill(record.body.data.begin(), record.body.data.end(), 0xFF);
            const std::string name = "extreme-" + std::to_string(r) + "-" + std::to_string(variant) + ".enf";
            Opened opened(name, FileBytes(file).data);
            if (!opened.ok) {
                // A refusal has to give exactly one message, and it has to be the one for damaged
                // files; a silent failure or a second message fails the test.
                ASSERT_EQ(opened.ui.Requests().size(), 1u) << name;
                EXPECT_NE(opened.ui.Requests()[0].message.text.find("is damaged"), std::string::npos) << name;
                continue;
            }
            ++loaded;
            std::string why;
            EXPECT_TRUE(opened.Grid().CheckGrid(&why)) << name << ": " << why;
            const std::vector<std::uint8_t> saved = Saved(opened.Score());
            CParlivento4Doc again;
            again.SetScore(std::make_unique<CScore>());
            // The saved bytes are copied into a writer, from which the reader takes them directly,
            // so the reload needs no file on disk.
            CEnfWriter writer;
            for (std::uint8_t byte : saved)
                writer.WriteU8(byte);
            CEnfReader reader(writer, &again);
            platform::ScriptedUi ui;
            platform::UiOverride uiOverride(ui);
            EXPECT_TRUE(again.GetScore()->LoadEnf(&again, reader)) << name;
        }
    }
    // If every variant were refused, the checks in the loop would pass without a single reload;
    // this makes sure that some files did load.
    EXPECT_GT(loaded, 0);
}

// Damaged old files fail with a message that names the file; the score that was open keeps what it held.
TEST(EnfLegacyImport, DamagedFilesChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const std::vector<std::uint8_t> whole = FileBytes(SampleFile()).data;
    // Turns a change of the File into a damage on bytes: the bytes passed in are dropped and
    // written anew from a changed sample. The change is captured by value, because the returned
    // function is called after edit has ended.
    auto edit = [](std::function<void(File&)> change) {
        return [change](std::vector<std::uint8_t>& bytes) {
            File file = SampleFile();
            change(file);
            bytes = FileBytes(file).data;
        };
    };
    // The return type is spelled out as a reference; a deduced one would be a copy, and the
    // changes would be lost.
    auto top = [](File& f) -> RecordList& { return f.parts[0].pages[0].lines[0].lists[0]; };
    const std::vector<Case> cases = {
        {"cut-in-header", [](auto& bytes) { bytes.resize(40); }},
        {"cut-in-record", [&](auto& bytes) { bytes.resize(whole.size() / 2); }},
        {"cut-before-end", [&](auto& bytes) { bytes.resize(whole.size() - 1); }},
        {"zero-count", edit([&](File& f) {
             top(f).after = {Rec("zzzz", {})};
             top(f).after[0].count = 0;
             top(f).total = 1000;
         })},
        {"no-staff-sizes", edit([](File& f) { f.staffSizes.clear(); })},
        {"text-offset", edit([&](File& f) { top(f).records[top(f).records.size() - 2].body = TextBody(999); })},
        {"staff-index", edit([](File& f) { f.parts[0].pages[0].lines[1].entries[0].staff = 5; })},
        {"resolution-0", edit([](File& f) { f.parts[0].pages[0].resolution = 0; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A score that holds one converted file already; the damaged file is loaded over it.
        Opened open("before.enf", whole);
        ASSERT_TRUE(open.ok);
        const std::vector<std::uint8_t> held = Saved(open.Score());
        // The counter is compared as well as the bytes: a load that fails after handing out ids
        // would leave it moved even with the old content in place.
        const std::uint32_t counter = open.Score().GetIdCounter().load();

        std::vector<std::uint8_t> bytes = whole;
        c.damage(bytes);
        const std::string name = std::string(c.name) + ".enf";
        platform::ScriptedUi ui;
        // The same document is used, without setting a new score first, so a conversion that
        // writes into the open score before it has read the whole file would be caught by the
        // comparisons below.
        EXPECT_FALSE(LoadFile(open.document, ui, name, bytes));
        ASSERT_EQ(ui.Requests().size(), 1u);
        const std::string message = ui.Requests()[0].message.text;
        EXPECT_NE(message.find("\"" + name + "\" is damaged"), std::string::npos) << message;
        EXPECT_EQ(Saved(open.Score()), held);
        EXPECT_EQ(open.Score().GetIdCounter().load(), counter);
    }
}

}  // namespace
