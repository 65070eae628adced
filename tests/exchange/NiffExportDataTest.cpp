// The NIFF export's data section: pages, systems, staves, time slices, measure-level objects and events, and a
// round trip through the NIFF import.

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "tests/exchange/NiffExportFixture.h"
#include "tests/exchange/NiffImportFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScoreGenerator.h"

using namespace niffexport_test;

namespace {

// Adds up the note heads in the voice slots of a measure's events. Other chunks, rests and null
// slots fail the casts and add nothing.
int CountNotes(const CMeasure& measure)
{
    int notes = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                    notes += stem->GetNoteCount();
    return notes;
}

// The chunks the staff's first stem writes after itself, up to its first note head.
std::vector<TSeen> ChunksAfterTheStem(const std::vector<TSeen>& staff)
{
    // A note head ends the walk even if no stem has come yet, and the result is then empty.
    std::vector<TSeen> after;
    bool seen = false;
    for (const TSeen& each : staff) {
        if (each.id == "stem")
            seen = true;
        else if (each.id == "note")
            break;
        else if (seen)
            after.push_back(each);
    }
    return after;
}

} // namespace

TEST(NiffExportDataTest, PagesSystemsAndStavesNestInFileOrder)
{
    ExportDocument doc(2, 2);
    // The same name on both staves is deliberate: the shared text offset checked below depends on
    // it.
    doc.Grid().GetStaff(0)->SetName("Upper");
    doc.Grid().GetStaff(1)->SetName("Upper");
    doc.Stem(0, 4000, 4);
    doc.Stem(0, 4000, 4, 0, { 2 }, 1);
    const std::vector<TSeen> first = ExportStaff(doc, 0);
    // The exporter keeps the tree of its last export, so this has to follow ExportStaff. The views
    // hold plain pointers into that tree and are good only as long as it lives.
    const std::vector<TSeen> all = doc.Chunks();
    ASSERT_FALSE(first.empty());
    // Each staff starts with its header and its name.
    EXPECT_EQ(first[0].id, "sthd");
    // Tag 18 numbers the staff from 0, so the second staff below carries 1.
    EXPECT_EQ(first[0].TagShort(18), 0);
    EXPECT_EQ(first[0].TagShort(32), doc.Grid().GetStaff(0)->GetTemplateIndex());
    // Tag 3 names the chunk that the position is measured from, here the page header instead of a
    // nearer one.
    EXPECT_EQ(first[0].Tag(3)->GetBytes(), std::vector<std::uint8_t>({ 'p', 'g', 'h', 'd' }));
    EXPECT_EQ(first[1].id, "text");
    EXPECT_TRUE(first[1].Has(41));
    const std::vector<TSeen> second = Staff(all, 1);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0].TagShort(18), 1);
    // Both staves are named alike: one text in the string table.
    EXPECT_EQ(first[1].Short(0), second[1].Short(0));
    // The page header comes first in its page, the system header first in its system, inside "data".
    std::string order;
    // Flatten adds a list's own type to its path before recording it, so the last entry is the
    // type of the list itself. The lists around it, such as the page, are left out of the order.
    for (const TSeen& each : all)
        if (each.id == "pghd" || each.id == "syhd" || (each.id == "LIST" && each.lists.back() == "staf"))
            order += (each.id == "LIST" ? "staf" : each.id) + ",";
    // Searching backwards from position 0 tests only the beginning, so further systems or pages
    // may follow.
    EXPECT_EQ(order.rfind("pghd,syhd,staf,staf,", 0), 0u) << order;
    const TSeen page = OfKind(all, "pghd").at(0);
    EXPECT_GT(page.TagShort(48), 0);
    EXPECT_GT(page.TagShort(17), page.TagShort(48));
    const TSeen header = OfKind(all, "syhd").at(0);
    EXPECT_GT(header.TagShort(17), 0);
    EXPECT_GT(header.TagShort(1, 2), 0);
}

TEST(NiffExportDataTest, EventTimesFollowTheShortestStemOfTheEventBefore)
{
    ExportDocument doc(1, 1);
    doc.Time(0, 3, 4);
    CVerticalEventChunk* event = doc.AddEvent(0, 2000);
    // A quarter in voice 1 and a half in voice 2 start together. The next event must come a
    // quarter later, after the shorter of the two.
    doc.AddStem(event, 0, 4, 0, { 4 });
    doc.AddStem(event, 1, 3, 0, { 0 });
    doc.Stem(0, 16000, 4);
    const std::vector<TSeen> staff = ExportStaff(doc);
    // Slices of kind 1 start a measure and count from the beginning of the score, those of kind 2
    // count from the start of their measure. The two events stand at 0/1 and 1/4. The last two
    // slices end the measure at 3/4, the length the time signature gives, though the notes of
    // voice 1 fill only 2/4.
    EXPECT_EQ(Slices(staff), "1:0/1 2:0/1 2:1/4 2:3/4 1:3/4");
    // The half note of voice 2 lasts 1/2 and carries its voice.
    const std::vector<TSeen> notes = OfKind(staff, "note");
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].Rational(2), "1/4");
    EXPECT_EQ(notes[1].Rational(2), "1/2");
    const std::vector<TSeen> stems = OfKind(staff, "stem");
    ASSERT_EQ(stems.size(), 3u);
    // Voices count from 0 in tag 47, so voice 2 is written as 1.
    EXPECT_EQ(stems[1].TagShort(47), 1);
    // The time signature: 3/4.
    const TSeen time = OfKind(staff, "time").at(0);
    EXPECT_EQ(time.Byte(0), 3);
    EXPECT_EQ(time.Byte(1), 4);
}

TEST(NiffExportDataTest, DurationsOfStemsAndRests)
{
    // Each dot adds half of what was added before: 1/4 + 1/8 = 3/8, and with a second dot + 1/16 =
    // 7/16. Code 2 depends on its object: a rest fills the measure, 3/4 here, while a note keeps
    // its 1/1 even where the measure is shorter.
    const struct {
        int numerator;
        int code;
        int dots;
        bool rest;
        const char* duration;
    } cases[] = {
        { 4, 4, 1, false, "3/8" },  // dotted quarter
        { 4, 4, 2, false, "7/16" },
        { 3, 2, 0, true, "3/4" },   // a whole-measure rest in 3/4
        { 3, 2, 0, false, "1/1" },  // a whole note
        { 4, 5, 0, true, "1/8" },
    };
    for (const auto& c : cases) {
        ExportDocument doc(1, 1);
        doc.Time(0, c.numerator, 4);
        if (c.rest)
            doc.Rest(0, 4000, c.code, c.dots);
        else
            doc.Stem(0, 4000, c.code, c.dots);
        const std::vector<TSeen> staff = ExportStaff(doc);
        const std::vector<TSeen> found = OfKind(staff, c.rest ? "rest" : "note");
        ASSERT_EQ(found.size(), 1u) << c.duration;
        EXPECT_EQ(found[0].Rational(2), c.duration);
        // Each dot is a chunk of its own, so two dots give two "augd" and an undotted value none.
        EXPECT_EQ(OfKind(staff, "augd").size(), static_cast<std::size_t>(c.dots));
        if (c.rest) {
            EXPECT_EQ(found[0].Byte(0), c.code);
        }
    }
}

TEST(NiffExportDataTest, MultiMeasureRestAdvancesTimeByItsMeasures)
{
    ExportDocument doc(1, 2);
    // One column now stands for four measures, so time has to move on by 4/1 although the column
    // holds a single rest.
    doc.Grid().GetSystem(0)->SetMeasureCount(4);
    doc.Rest(0, 4000, 2);
    doc.Stem(1, 4000, 2);
    const std::vector<TSeen> staff = ExportStaff(doc);
    // The rest's column runs from 0/1 to 4/1, and the next column starts at 4/1 in score time and
    // at 0/1 in its own. Its whole note ends at 1/1, which is 5/1 from the start.
    EXPECT_EQ(Slices(staff), "1:0/1 2:0/1 2:4/1 1:4/1 2:0/1 2:1/1 1:5/1");
    // Written as a whole-measure rest.
    const TSeen rest = OfKind(staff, "rest").at(0);
    EXPECT_EQ(rest.Byte(0), 2);
    // The duration stays that of one measure, so only the time slices show that four measures
    // pass.
    EXPECT_EQ(rest.Rational(2), "1/1");
}

TEST(NiffExportDataTest, KeySignatureCodes)
{
    // Sharps are coded by their count and flats by 7 plus their count: three flats give 10, seven
    // give 14. No accidentals give 0.
    const struct {
        std::uint8_t count;
        std::uint8_t mode;
        int code;
    } cases[] = {
        { 3, CKeySignatureChunk::kFlats, 10 },
        { 3, CKeySignatureChunk::kSharps, 3 },
        { 7, CKeySignatureChunk::kFlats, 14 },
        { 0, CKeySignatureChunk::kSharps, 0 },
    };
    for (const auto& c : cases) {
        ExportDocument doc(1, 1);
        doc.AddClef(0, 0, CClefChunk::kTreble);
        doc.AddKey(0, c.count, c.mode);
        doc.Stem(0, 8000, 4);
        const std::vector<TSeen> keys = OfKind(ExportStaff(doc), "keys");
        // Exactly one "keys" is expected: the signature takes the place of the code 0 that would
        // follow a clef without one.
        ASSERT_EQ(keys.size(), 1u) << c.code;
        EXPECT_EQ(keys[0].Byte(0), c.code);
    }
}

TEST(NiffExportDataTest, ClefShapesAndTheKeyAfterAClef)
{
    // Steps count lines and spaces up from the bottom line at 0, so the treble clef sits on the
    // second line (2), the bass clef on the fourth (6) and the alto clef in the middle (4). The
    // octave is 0 for none, 1 for up and 2 for down.
    const struct {
        std::uint8_t kind;
        int shape;
        int step;
        int octave;
    } cases[] = {
        { CClefChunk::kTreble, 1, 2, 0 },
        { CClefChunk::kBass, 2, 6, 0 },
        { CClefChunk::kAlto, 3, 4, 0 },
        { CClefChunk::kTrebleOctaveDown, 1, 2, 2 },
        { CClefChunk::kBassOctaveUp, 2, 6, 1 },
        { CClefChunk::kPercussion, 4, 4, 0 },
    };
    for (const auto& c : cases) {
        ExportDocument doc(1, 1);
        doc.AddClef(0, 0, c.kind);
        doc.Stem(0, 8000, 4);
        const std::vector<TSeen> staff = ExportStaff(doc);
        const std::vector<TSeen> clefs = OfKind(staff, "clef");
        ASSERT_EQ(clefs.size(), 1u);
        EXPECT_EQ(clefs[0].Byte(0), c.shape) << int(c.kind);
        // The bytes are stored unsigned, so a step or octave below zero would read as a large
        // number without the cast to a signed byte.
        EXPECT_EQ(static_cast<int>(static_cast<std::int8_t>(clefs[0].Byte(1))), c.step);
        EXPECT_EQ(static_cast<int>(static_cast<std::int8_t>(clefs[0].Byte(2))), c.octave);
        // No key signature: a "keys" of code 0 follows the clef.
        const std::string ids = Ids(staff);
        // The key has to come directly after the clef. A chunk between them would break the
        // searched text.
        EXPECT_NE(ids.find("clef keys"), std::string::npos) << ids;
        EXPECT_EQ(OfKind(staff, "keys").at(0).Byte(0), 0);
    }
}

TEST(NiffExportDataTest, GraceNoteTakesAQuarterOfItsValueAndSharesTheTimeSlice)
{
    ExportDocument doc(1, 1);
    doc.Stem(0, 2000, 4);
    CVerticalEventChunk* grace = doc.AddEvent(0, 8000);
    // The flag belongs to the whole event and not to the stem, which is an ordinary eighth with
    // code 5.
    grace->SetGrace(true);
    doc.AddStem(grace, 0, 5, 0, { 6 });
    doc.Stem(0, 10000, 4);
    const std::vector<TSeen> staff = ExportStaff(doc);
    // The begin barline, the first quarter, one slice for the grace run with its main note, the end barline.
    EXPECT_EQ(Slices(staff), "1:0/1 2:0/1 2:1/4 2:1/1 1:1/1");
    const std::vector<TSeen> stems = OfKind(staff, "stem");
    ASSERT_EQ(stems.size(), 3u);
    EXPECT_TRUE(stems[1].Has(37));
    EXPECT_TRUE(stems[1].Has(38));
    // Tag 14 is present with a value of zero on the grace stem only. The main stem must not carry
    // it.
    EXPECT_EQ(stems[1].TagRational(14), "0/1");
    EXPECT_FALSE(stems[2].Has(14));
    const std::vector<TSeen> notes = OfKind(staff, "note");
    ASSERT_EQ(notes.size(), 3u);
    // An eighth as a grace note is written with a quarter of its value: 1/8 / 4 = 1/32.
    EXPECT_EQ(notes[1].Rational(2), "1/32");
    EXPECT_EQ(notes[2].Rational(2), "1/4");
}

TEST(NiffExportDataTest, AccidentalsDotsAndParentheses)
{
    // The value 36 is 32 + 4: the 32 gives the flat, shape 2, and the 4 adds the parentheses as a
    // "pren" after the accidental.
    const struct {
        std::uint8_t accidental;
        const char* ids;
        int shape;
    } cases[] = {
        { 36, "note acdl pren", 2 },
        { 8, "note acdl", 3 },
        { 128, "note acdl", 4 },
        { 48, "note acdl", 1 },
    };
    for (const auto& c : cases) {
        ExportDocument doc(1, 1);
        CStemChunk* stem = doc.Stem(0, 4000, 4);
        stem->GetNote(0)->SetAccidental(c.accidental);
        const std::vector<TSeen> staff = ExportStaff(doc);
        std::vector<TSeen> around;
        // Only these three kinds are kept, so the comparison tests their order among themselves
        // and ignores stems, barlines and time slices.
        for (const TSeen& each : staff)
            if (each.id == "note" || each.id == "acdl" || each.id == "pren")
                around.push_back(each);
        EXPECT_EQ(Ids(around), c.ids);
        EXPECT_EQ(OfKind(staff, "acdl").at(0).Byte(0), c.shape);
    }
}

TEST(NiffExportDataTest, RoundTripThroughTheImportKeepsStavesMeasuresAndNotes)
{
    ExportDocument doc(1, 1);
    // The fixture's own part is removed so that the generated one becomes part 0. Finish works on
    // the fixture's part and can't be used here, which is why the layout is called on the new part
    // directly.
    doc.Score().RemovePartAt(0);
    testsupport::ScoreGeneratorOptions options;
    options.staves = 2;
    options.columns = 6;
    testsupport::GenerateScore(doc.Score(), options);
    CPart* part = doc.Score().GetPart(0);
    part->LayoutSystems();
    const std::filesystem::path path = doc.Path("generated.nif");
    ASSERT_EQ(doc.exporter.ExportNiff(doc.Score(), path.string(), {}), CEMF_FIN::kOk)
        << doc.exporter.GetLastMessage();
    niffimport_test::Imported back(testsupport::FileText(path));
    ASSERT_NE(back.result, 0) << back.message;
    ASSERT_NE(back.part, nullptr);
    const CSystemManager& original = *part->GetSystemManager();
    // Both counts must agree before the loop, which uses the original's columns and staves as
    // indices into the imported score.
    ASSERT_EQ(back.Grid().GetStaffCount(), original.GetStaffCount());
    ASSERT_EQ(back.Grid().GetSystemCount(), original.GetSystemCount());
    for (int k = 0; k < original.GetSystemCount(); ++k)
        for (int s = 0; s < original.GetStaffCount(); ++s)
            EXPECT_EQ(CountNotes(back.At(k, s)), CountNotes(*original.GetSystem(k)->GetMeasure(s)))
                << "column " << k << " staff " << s;
}

TEST(NiffExportDataTest, HiddenMiddleStaffIsInsertedOnlyWithAllStaves)
{
    for (bool allStaves : { false, true }) {
        ExportDocument doc(3, 1);
        for (int s = 0; s < 3; ++s)
            doc.Stem(0, 4000, 4, 0, { 4 }, s);
        // The middle staff is hidden in the only column, so nothing of it is visible in the whole
        // system.
        doc.At(0, 1).SetVisible(false);
        for (int s = 0; s < 3; ++s)
            doc.Grid().GetStaff(s)->SetTemplateIndex(0);
        CEMF_FIN::TOptions options;
        options.allStaves = allStaves;
        doc.Finish();
        ASSERT_EQ(doc.Export(options), CEMF_FIN::kOk) << doc.exporter.GetLastMessage();
        const std::vector<TSeen> all = doc.Chunks();
        std::vector<int> ids;
        std::vector<int> tops;
        for (const TSeen& header : OfKind(all, "sthd")) {
            ids.push_back(header.TagShort(18));
            // Tag 1 holds two shorts, and the one at byte 2 is the vertical position.
            tops.push_back(header.TagShort(1, 2));
        }
        if (!allStaves) {
            // The remaining staves keep their numbers in the score, 0 and 2, and aren't renumbered
            // to close the gap.
            EXPECT_EQ(ids, std::vector<int>({ 0, 2 }));
            continue;
        }
        ASSERT_EQ(ids, std::vector<int>({ 0, 1, 2 }));
        // The inserted staff takes the place of the staff after it, which moves down by a staff and its gap.
        const std::vector<TSeen> empty = Staff(all, 1);
        // The inserted staff has its barlines and the slices of the measure's start and end, but
        // no slice for an event. The note that the hidden staff holds isn't written.
        EXPECT_EQ(Ids(empty), "sthd barl tmsl tmsl barl tmsl");
        EXPECT_EQ(Slices(empty), "1:0/1 2:1/1 1:1/1");
        EXPECT_LT(tops[0], tops[1]);
        EXPECT_LT(tops[1], tops[2]);
        const std::int32_t height = OfKind(all, "sthd")[1].TagShort(17);
        // The distance between the tops must be at least a staff's height, or the inserted staff
        // would overlap the one below.
        EXPECT_GE(tops[2] - tops[1], height);
        // The system is as high as its three staves with their gaps, and the page grows by the inserted staff.
        EXPECT_GE(OfKind(all, "syhd").at(0).TagShort(17), 3 * height);
        EXPECT_FALSE(OfKind(all, "grup").size() > 0);
    }
}

TEST(NiffExportDataTest, ScorePartWithMoreStavesThanTimeContextsIsRefused)
{
    // One staff more than the limit is the smallest score that has to be refused.
    ExportDocument doc(CEMF_FIN::kMaxStaves + 1, 1);
    doc.Stem(0, 4000, 4);
    doc.Finish();
    EXPECT_EQ(doc.Export(), CEMF_FIN::kBuildFailed);
    EXPECT_NE(doc.exporter.GetLastMessage().find("100"), std::string::npos) << doc.exporter.GetLastMessage();
    // A refused export must leave no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(doc.Path("out.nif")));
}

TEST(NiffExportDataTest, MarksOrnamentsAndTremoloFollowTheirStem)
{
    ExportDocument doc(1, 1);
    CStemChunk* stem = doc.Stem(0, 4000, 4);
    // The marks are a copy, so changes to them reach the stem only through SetArticulations.
    CStemArticulations marks = stem->GetArticulations();
    marks.bytes[1] = -1;  // accent above
    marks.bytes[0] = 1;   // staccato below
    marks.bytes[3] = -1;  // turn above
    marks.bytes[6] = 1;   // mordent below, with a flat
    marks.bytes[14] = 32;
    marks.bytes[7] = 3;   // tremolo strokes
    stem->SetArticulations(marks);
    stem->SetFermata(-1);
    const std::vector<TSeen> after = ChunksAfterTheStem(ExportStaff(doc));
    // The order is fixed whatever order the marks were set in: fermata, accent and staccato, then
    // the ornaments, the mordent's accidental and at last the tremolo.
    ASSERT_EQ(Ids(after), "artc artc artc ornm ornm acdl tmlo");
    // The rows are fermata, accent, staccato, turn and mordent. A mark byte of -1 puts the mark
    // above and is written as 1, a byte of 1 puts it below and is written as 2.
    const struct {
        int shape;
        int vertical;
    } expected[] = { { 8, 1 }, { 2, 1 }, { 4, 2 }, { 5, 1 }, { 2, 2 } };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(after[i].Short(0), expected[i].shape) << i;
        EXPECT_EQ(after[i].Tag(22)->GetBytes().at(1), expected[i].vertical) << i;
    }
    EXPECT_EQ(after[5].Byte(0), 2);
    // The anchor names the ornament, which tells this accidental apart from one that belongs to a
    // note head.
    EXPECT_EQ(after[5].Tag(3)->GetBytes(), std::vector<std::uint8_t>({ 'o', 'r', 'n', 'm' }));
    EXPECT_EQ(after[6].Byte(0), 3);
}

// Each mark of a stem alone, above the chord: the shape the file gives it is the symbol the score draws and plays
// for that byte. Byte 2 is drawn as the marcato wedge (the strong accent, shape 1), byte 1 as the ">" accent
// (shape 2); byte 5 is drawn as the sign without a stroke and plays the upper neighbour (the inverted mordent,
// shape 1, its accidental from byte 13), byte 6 as the sign with a stroke and plays the lower one (the mordent,
// shape 2, its accidental from byte 14). Read back, every byte comes home.
TEST(NiffExportDataTest, EachStemMarkGetsTheShapeOfItsSymbolAndComesBack)
{
    // One mark with what the file should hold for it. Byte 0 can stand for "no accidental" because
    // that byte is the staccato's and never holds an accidental.
    struct TCase {
        const char* name;
        std::size_t byte;
        const char* chunk;
        std::int16_t shape;
        std::size_t accidentalByte;  // 0: none
        std::int8_t accidental;
        std::uint8_t accidentalShape;
    };
    const TCase cases[] = {
        {"staccato", 0, "artc", 4, 0, 0, 0},
        {"accent", 1, "artc", 2, 0, 0, 0},
        {"marcato", 2, "artc", 1, 0, 0, 0},
        {"tenuto", 4, "artc", 3, 0, 0, 0},
        {"turn", 3, "ornm", 5, 0, 0, 0},
        {"upper mordent with a sharp", 5, "ornm", 1, 13, static_cast<std::int8_t>(0x80), 4},
        {"lower mordent with a flat", 6, "ornm", 2, 14, 0x20, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExportDocument doc(1, 1);
        CStemChunk* stem = doc.Stem(0, 4000, 4);
        CStemArticulations marks = stem->GetArticulations();
        // Only this byte is set, so a chunk that belongs to another mark would show up in the ids
        // below.
        marks.bytes[c.byte] = -1;
        if (c.accidentalByte != 0)
            marks.bytes[c.accidentalByte] = c.accidental;
        stem->SetArticulations(marks);
        const std::vector<TSeen> after = ChunksAfterTheStem(ExportStaff(doc));
        ASSERT_EQ(Ids(after), std::string(c.chunk) + (c.accidentalByte != 0 ? " acdl" : ""));
        EXPECT_EQ(after[0].Short(0), c.shape);
        EXPECT_EQ(after[0].Tag(22)->GetBytes().at(1), 1) << "above";
        if (c.accidentalByte != 0) {
            EXPECT_EQ(after[1].Byte(0), c.accidentalShape);
        }

        const std::filesystem::path path = doc.Path("marks.nif");
        // The score is written a second time under its own file name, now with ExportNiff, and
        // that file is read back.
        ASSERT_EQ(doc.exporter.ExportNiff(doc.Score(), path.string(), {}), CEMF_FIN::kOk)
            << doc.exporter.GetLastMessage();
        niffimport_test::Imported back(testsupport::FileText(path));
        ASSERT_NE(back.part, nullptr) << back.message;
        const CStemChunk* read = nullptr;
        for (const CMeasureChunk* chunk : back.At(0).GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            // Takes the first stem found. Once it is set, the condition stops the search in later
            // events too, and an event that is null is skipped before its slots are read.
            for (int slot = 0; event && !read && slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                read = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
        }
        ASSERT_NE(read, nullptr);
        for (std::size_t byte = 0; byte <= 14; ++byte) {
            if (byte < 10 || byte > 12) {  // the MIDI option bytes come from the settings
                // Bytes that were never set are compared too, so a mark that comes back in the
                // wrong place fails twice: once where it is missing and once where it turns up.
                EXPECT_EQ(read->GetArticulations().bytes[byte], marks.bytes[byte]) << "byte " << byte;
            }
        }
    }
}

TEST(NiffExportDataTest, TimeBeyondSixteenBitFractionsFailsWithAMessage)
{
    ExportDocument doc(1, 2);
    // At one whole note per measure the second column would start at 40000/1, beyond the 32767
    // that a signed 16-bit numerator can hold.
    doc.Grid().GetSystem(0)->SetMeasureCount(40000);
    doc.Rest(0, 4000, 2);
    doc.Stem(1, 4000, 4);
    doc.Finish();
    EXPECT_EQ(doc.Export(), CEMF_FIN::kBuildFailed);
    // The message has to name the limit, so that the user learns why the export failed.
    EXPECT_NE(doc.exporter.GetLastMessage().find("32767"), std::string::npos) << doc.exporter.GetLastMessage();
    EXPECT_FALSE(std::filesystem::exists(doc.Path("out.nif")));
}

TEST(NiffExportDataTest, BarlineKindsAndRepeatSigns)
{
    // A closing repeat sign (rept2) comes before its lines and an opening one (rept1) after them.
    // The double repeat has both signs around one shared set of lines.
    const struct {
        int kind;
        const char* chunks;  // between the event and the measure-start time slices
    } cases[] = {
        { CBarlineChunk::kSingle, "barl1" },
        { CBarlineChunk::kDouble, "barl2 barl2" },
        { CBarlineChunk::kFinal, "barl2" },
        { CBarlineChunk::kLeftRepeat, "barl2 barl1 rept1" },
        { CBarlineChunk::kRightRepeat, "rept2 barl1 barl2" },
        { CBarlineChunk::kDoubleRepeat, "rept2 barl1 barl2 barl1 rept1" },
        { CBarlineChunk::kDoubleThenLeftRepeat, "barl2 barl1 rept1" },
        { CBarlineChunk::kFinalThenLeftRepeat, "barl2 barl1 rept1" },
    };
    for (const auto& c : cases) {
        ExportDocument doc(1, 2);
        doc.Stem(0, 4000, 2);
        doc.Stem(1, 4000, 2);
        // This barline stands between the two measures, so it can carry signs for the measure
        // before it as well as for the one after it.
        doc.Grid().GetSystem(0)->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, c.kind);
        const std::vector<TSeen> staff = ExportStaff(doc);
        // The chunks after the second event time slice (the end of measure 1) up to the next time slice.
        std::string text;
        int events = 0;
        for (const TSeen& each : staff) {
            if (each.id == "tmsl") {
                // The first slice of kind 2 is the note of measure 1 and the second is the end of
                // that measure. Collecting starts there, and the next slice, which starts measure
                // 2, ends the loop before its note is reached.
                if (events == 2)
                    break;
                events += each.Byte(0) == 2;
                continue;
            }
            if (events == 2 && (each.id == "barl" || each.id == "rept")) {
                text += (text.empty() ? "" : " ") + each.id
                    + std::to_string(each.id == "barl" ? each.Byte(0) : each.Byte(2));
                if (each.id == "rept") {
                    EXPECT_EQ(each.Short(0), 10);
                }
            }
        }
        EXPECT_EQ(text, c.chunks) << c.kind;
    }
}

TEST(NiffExportDataTest, StaffGroupsOfBracketsAndBraces)
{
    ExportDocument doc(4, 1);
    for (int s = 0; s < 4; ++s)
        doc.Stem(0, 4000, 4, 0, { 4 }, s);
    // Staves 0 and 1 form a bracket, staves 2 and 3 a brace. Each staff carries the flag of its
    // group together with a start or an end.
    doc.Grid().GetStaff(0)->SetConnectionFlags(CPageStaff::kBracketGroup | CPageStaff::kBracketStart);
    doc.Grid().GetStaff(1)->SetConnectionFlags(CPageStaff::kBracketGroup | CPageStaff::kBracketEnd);
    doc.Grid().GetStaff(2)->SetConnectionFlags(CPageStaff::kBraceGroup | CPageStaff::kBraceStart);
    doc.Grid().GetStaff(3)->SetConnectionFlags(CPageStaff::kBraceGroup | CPageStaff::kBraceEnd);
    doc.Finish();
    ASSERT_EQ(doc.Export(), CEMF_FIN::kOk);
    const std::vector<TSeen> groups = OfKind(doc.Chunks(), "stfg");
    ASSERT_EQ(groups.size(), 2u);
    // Byte 0 is the kind of group, 3 for the bracket and 2 for the brace. The shorts at 1 and 3
    // are its first and last staff, counted from 0 and both included.
    EXPECT_EQ(groups[0].Byte(0), 3);
    EXPECT_EQ(groups[0].Short(1), 0);
    EXPECT_EQ(groups[0].Short(3), 1);
    EXPECT_EQ(groups[1].Byte(0), 2);
    EXPECT_EQ(groups[1].Short(1), 2);
    EXPECT_EQ(groups[1].Short(3), 3);
    EXPECT_EQ(groups[0].lists.back(), "grup");
}
