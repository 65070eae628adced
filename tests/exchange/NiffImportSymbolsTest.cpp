// Ties, slurs, trills and the symbols of a NIFF staff.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "notation/AccelerandoChunk.h"
#include "notation/All8ChunkData.h"
#include "notation/BarlineChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/JumpChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/Staff.h"
#include "tests/exchange/NiffImportFixture.h"

using namespace niffimport_test;

namespace {

// Filters a measure's chunks by dynamic_cast and keeps the measure's own order, so a test can
// index the result. A measure without a T gives an empty vector. The pointers are borrowed and
// must not outlive the measure.
template <class T> std::vector<T*> ChunksOf(const CMeasure& measure)
{
    std::vector<T*> found;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        if (auto* wanted = dynamic_cast<T*>(chunk))
            found.push_back(wanted);
    }
    return found;
}

// Does the same for the symbols that span notes. These hang on the staff and not on a measure, so
// a test finds them here whichever measure they start in.
template <class T> std::vector<T*> SpanningOf(const CStaff& staff)
{
    std::vector<T*> found;
    for (int i = 0; i < staff.GetSpanningCount(); ++i) {
        if (auto* wanted = dynamic_cast<T*>(staff.GetSpanning(i)))
            found.push_back(wanted);
    }
    return found;
}

// One staff with two measures (0 and 900), each with quarter notes at 100 and 500 written by `note` (which may add
// chunks after each), then what `after` adds in the first measure at an event slice at 200.
std::string TwoMeasures(const std::function<void(NiffFile&, int)>& note,
                        const std::function<void(NiffFile&)>& after = {})
{
    NiffFile file;
    file.OneSystem();
    // Counts the notes over both measures: 0 and 1 stand at 100 and 500, 2 and 3 at 1000 and 1400
    // from the start of the first measure. Tests choose by this number which note gets a chunk.
    int n = 0;
    for (std::int16_t start : { std::int16_t(0), std::int16_t(900) }) {
        file.MeasureStart(start);
        for (std::int16_t x : { std::int16_t(100), std::int16_t(500) }) {
            file.Event(x);
            file.Chord(4, 2);
            // Calling an empty std::function throws, so a test that passes {} gets bare notes
            // here.
            if (note)
                note(file, n);
            ++n;
        }
        // The extra slice goes back to 200 after the note at 500, so its chunks come later in the
        // file than both notes although they stand between them.
        if (start == 0 && after) {
            file.Event(200);
            after(file);
        }
    }
    return file.Bytes();
}

// Note 0 gets two starts and must yield one tie, note 1 gets a tie chunk without NumNodes and must
// yield none, and note 2 gets an invisible one whose tie must exist but be hidden.
TEST(NiffImportSymbols, TiesNeedAStartNodeAndTieOnlyOnce)
{
    Imported imported(TwoMeasures([](NiffFile& f, int n) {
        if (n == 0) {
            f.Short<tag_NumNodes>(f.Add<chk_Tie>(), 2);
            f.Short<tag_NumNodes>(f.Add<chk_Tie>(), 2); // a second start on the same note
        }
        if (n == 1)
            f.Add<chk_Tie>(); // without NumNodes: nothing
        if (n == 2) {
            chk_Tie* hidden = f.Add<chk_Tie>();
            f.Short<tag_NumNodes>(hidden, 2);
            f.Flag<tag_Invisible>(hidden);
            f.Byte<tag_TieDir>(hidden, 1);
        }
    }),
                      "ties");
    ASSERT_EQ(imported.result, 1);
    // Takes the first note of voice 0 from each event in a column. The result of the cast is used
    // at once, so each event must hold a stem with a note there.
    auto notes = [&](int column) {
        std::vector<CNoteChunk*> all;
        for (CVerticalEventChunk* event : ChunksOf<CVerticalEventChunk>(imported.At(column)))
            all.push_back(dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0))->GetNote(0));
        return all;
    };
    // The barline at 900 is not written, so both measures share one column.
    const auto all = notes(0);
    ASSERT_EQ(all.size(), 4u);
    ASSERT_NE(all[0]->GetTieOut(), nullptr);
    EXPECT_EQ(all[0]->GetTiedToNote(), all[1]);
    EXPECT_EQ(all[1]->GetTieOut(), nullptr);
    ASSERT_NE(all[2]->GetTieOut(), nullptr);
    EXPECT_TRUE(all[2]->GetTieOut()->IsHidden());
    // One tie from note 0 and one from note 2. The count would be 3 if the second start on note 0
    // were taken too.
    EXPECT_EQ(imported.Grid().GetStaff(0)->GetSpanningCount(), 2);
}

// All four notes carry a slur chunk with ID 4, and the one with NumNodes is the start. NumNodes
// says 2, yet the slur must reach the fourth note: the last chunk with the same ID ends it, not
// the second.
TEST(NiffImportSymbols, ASlurRunsFromItsStartNodeToItsLastEndNodeInTheStaff)
{
    Imported imported(TwoMeasures([](NiffFile& f, int n) {
        chk_Slur* slur = f.Add<chk_Slur>();
        f.Short<tag_ID>(slur, 4);
        if (n == 0) {
            f.Short<tag_NumNodes>(slur, 2);
            f.Byte<tag_TieDir>(slur, 2);
        }
    }),
                      "slur");
    ASSERT_EQ(imported.result, 1);
    const auto slurs = SpanningOf<CSlurChunkData>(*imported.Grid().GetStaff(0));
    ASSERT_EQ(slurs.size(), 1u);
    const auto events = ChunksOf<CVerticalEventChunk>(imported.At(0));
    ASSERT_EQ(events.size(), 4u);
    // The markers stand one position outside the notes they enclose, before the first event and
    // after the last.
    EXPECT_EQ(slurs[0]->GetBeginMarker()->GetPosition(), events[0]->GetPosition() - 1);
    EXPECT_EQ(slurs[0]->GetEndMarker()->GetPosition(), events[3]->GetPosition() + 1);
}

// The start lies in the first system and the chunk with the same ID in the second. An end is
// looked for only in the start's own system, so no slur comes of it.
TEST(NiffImportSymbols, ASlurAcrossSystemsIsDropped)
{
    NiffFile file;
    file.Page();
    for (int system = 0; system < 2; ++system) {
        file.System();
        file.Staff(-1, -1, static_cast<std::int16_t>(300 + 600 * system));
        file.MeasureStart(0);
        file.Event(100);
        file.Chord(4, 0);
        chk_Slur* slur = file.Add<chk_Slur>();
        file.Short<tag_ID>(slur, 1);
        if (system == 0)
            file.Short<tag_NumNodes>(slur, 2);
    }
    Imported imported(file.Bytes(), "slurlines");
    ASSERT_EQ(imported.result, 1);
    EXPECT_TRUE(SpanningOf<CSlurChunkData>(*imported.Grid().GetStaff(0)).empty());
}

// Note 0 has a single node with a width, notes 1 and 3 share ID 3 as start and end, and note 2
// starts ID 5, which nothing closes. Three starts must therefore give two trills.
TEST(NiffImportSymbols, TrillsTakeTheirWidthOrTheirEndNode)
{
    Imported imported(TwoMeasures([](NiffFile& f, int n) {
        if (n == 0) {
            chk_Ornament* trill = f.Add<chk_Ornament>();
            trill->SetShort(0, 7);
            f.Short<tag_NumNodes>(trill, 1);
            f.Short<tag_Width>(trill, 60);
            // The anchor ties this accidental to the ornament and not to the note; its 2 must come
            // back from the trill as 0x20.
            chk_Accidental* flat = f.Add<chk_Accidental>();
            flat->SetByte(0, 2);
            f.Anchor(flat, "ornm");
        }
        if (n == 1 || n == 3) {
            chk_Ornament* trill = f.Add<chk_Ornament>();
            trill->SetShort(0, 10);
            f.Short<tag_ID>(trill, 3);
            if (n == 1)
                f.Short<tag_NumNodes>(trill, 2);
        }
        if (n == 2) {
            // A start whose end never comes.
            chk_Ornament* trill = f.Add<chk_Ornament>();
            trill->SetShort(0, 7);
            f.Short<tag_ID>(trill, 5);
            f.Short<tag_NumNodes>(trill, 2);
        }
    }),
                      "trills");
    ASSERT_EQ(imported.result, 1);
    const auto trills = SpanningOf<CTrillChunkData>(*imported.Grid().GetStaff(0));
    ASSERT_EQ(trills.size(), 2u);
    const auto events = ChunksOf<CVerticalEventChunk>(imported.At(0));
    ASSERT_EQ(events.size(), 4u);
    // Turns page units into positions in a column, which count 32768 to the whole width: x equal
    // to kStaffWidth gives 32768. The cast cuts off the fraction.
    auto at = [](std::int32_t x) { return static_cast<std::int32_t>(static_cast<double>(x) * 32768.0 / kStaffWidth); };
    // The first ends 60 NIFF units (1800 page units) after its stem at 100.
    EXPECT_EQ(trills[0]->GetBeginMarker()->GetPosition(), at(100 * 30));
    EXPECT_EQ(trills[0]->GetEndMarker()->GetPosition(), at(100 * 30 + 1800));
    EXPECT_EQ(trills[0]->GetAccidental(), 0x20);
    EXPECT_EQ(trills[1]->GetBeginMarker()->GetPosition(), at(500 * 30));
    // The end node is note 3, 500 after the measure start at 900. Both measures lie in one column,
    // so that is 1400 NIFF units, or 42000 page units, from its left edge.
    EXPECT_EQ(trills[1]->GetEndMarker()->GetPosition(), at((900 + 500) * 30));
}

// Imports each code in a file of its own. A positive kind expects one mark and no line, a negative
// one expects one line and no mark, and 0 expects neither.
TEST(NiffImportSymbols, DynamicsTakeTheirKindsAndCrescendoCodesMakeLines)
{
    struct Case {
        std::uint8_t code;
        std::int32_t kind; // 0 none, -1/-2 a written crescendo of kind 1/2
    };
    const Case cases[] = { { 1, 13 }, { 4, 5 }, { 10, 14 }, { 12, 0 }, { 13, 0 }, { 15, 0 }, { 17, -1 }, { 18, -2 },
                           { 20, 0 } };
    for (const Case& c : cases) {
        Imported imported(TwoMeasures({}, [&](NiffFile& f) { f.Add<chk_Dynamic>()->SetByte(0, c.code); }), "dynamics");
        ASSERT_EQ(imported.result, 1);
        const auto marks = ChunksOf<CDynaSymbolChunk>(imported.At(0));
        const auto lines = SpanningOf<CCrescendoChunkData>(*imported.Grid().GetStaff(0));
        if (c.kind > 0) {
            ASSERT_EQ(marks.size(), 1u) << int(c.code);
            EXPECT_EQ(marks[0]->GetKind(), c.kind) << int(c.code);
            EXPECT_TRUE(lines.empty());
        } else if (c.kind < 0) {
            EXPECT_TRUE(marks.empty()) << int(c.code);
            ASSERT_EQ(lines.size(), 1u) << int(c.code);
            // 32768 is the right end of the column. The chunk is written without a width, so the
            // line runs on to there.
            EXPECT_EQ(lines[0]->GetEndMarker()->GetPosition(), 32768);
        } else {
            EXPECT_TRUE(marks.empty()) << int(c.code);
            EXPECT_TRUE(lines.empty()) << int(c.code);
        }
    }
}

// All four signs are written after the slice at the start of the second measure. The first two
// must go by where they are drawn, the third marks the measure itself, and the last leaves no
// trace.
TEST(NiffImportSymbols, JumpSignsGoToTheNearerBarline)
{
    NiffFile file;
    file.OneSystem();
    file.MeasureStart(0);
    file.Event(100);
    file.Chord(4, 0);
    file.MeasureStart(900);
    // This barline is written, unlike in TwoMeasures, so the measures become two columns with a
    // barline between them to hold the jumps.
    file.Add<chk_Barline>()->SetByte(0, 1);
    file.Event(0);
    chk_RepeatSign* fine = file.Add<chk_RepeatSign>(); // in the second half of the first measure
    fine->SetShort(0, 17);
    // The offset counts from the slice at 900, so the sign is drawn at 700: 200 from the barline
    // at 900 and 700 from the start of the first measure. The segno at 920 is nearest to the same
    // barline.
    file.Place(fine, -200, 0);
    chk_RepeatSign* segno = file.Add<chk_RepeatSign>(); // at the start of the second measure
    segno->SetShort(0, 1);
    file.Place(segno, 20, 0);
    file.Add<chk_RepeatSign>()->SetShort(0, 7); // repeat the last measure
    file.Add<chk_RepeatSign>()->SetShort(0, 14); // nothing
    Imported imported(file.Bytes(), "jumps");
    ASSERT_EQ(imported.result, 1);
    ASSERT_EQ(imported.Grid().GetSystemCount(), 2);
    CBarlineChunk* between = imported.Grid().GetSystem(0)->GetEndBarline();
    ASSERT_EQ(between->GetJumpCount(), 2);
    EXPECT_EQ(between->GetJump(0)->GetKind(), CJumpChunk::kFine);
    EXPECT_EQ(between->GetJump(1)->GetKind(), CJumpChunk::kSegno);
    EXPECT_TRUE(imported.At(1).IsRepeatLast());
    EXPECT_FALSE(imported.At(0).IsRepeatLast());
}

// Each row says whether the chunk gives a tempo word, a change of tempo on the staff, a metronome
// mark or nothing. Case and outer spaces in the text do not count. A text also rules out the mark:
// "Allegro vivace" matches no word, and its 1/4 at 60 is still not used.
TEST(NiffImportSymbols, TempoTextsAndMetronomeMarks)
{
    struct Case {
        const char* text; // null: no text
        std::int16_t numerator;
        std::int16_t denominator;
        std::int16_t perMinute;
        int word;   // tempo word kind, 0 none
        int change; // accelerando kind, 0 none
        int beat;   // tempo mark beat value, 0 none
        int dots;
    };
    // A fraction becomes a note value with dots: 1/2 gives beat 3 without dots, and 3/8, a quarter
    // and half of it again, gives beat 4 with one dot. A sixteenth, a numerator of 0 and 240
    // quarters a minute give no mark.
    const Case cases[] = {
        { " allegro ", 0, 0, 0, 5, 0, 0, 0 },       { "Allegro vivace", 1, 4, 60, 0, 0, 0, 0 },
        { "A TEMPO", 0, 0, 0, 9, 0, 0, 0 },         { "rit.", 0, 0, 0, 0, 9, 0, 0 },
        { "Accelerando", 0, 0, 0, 0, 3, 0, 0 },     { "", 1, 4, 60, 0, 0, 0, 0 },
        { nullptr, 1, 4, 240, 0, 0, 0, 0 },         { nullptr, 3, 8, 60, 0, 0, 4, 1 },
        { nullptr, 1, 2, 30, 0, 0, 3, 0 },          { nullptr, 1, 16, 60, 0, 0, 0, 0 },
        { nullptr, 0, 4, 60, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        const std::string label = c.text ? c.text : "metronome " + std::to_string(c.numerator) + "/"
                + std::to_string(c.denominator) + " " + std::to_string(c.perMinute);
        Imported imported(TwoMeasures({}, [&](NiffFile& f) {
            // The chunk holds only an offset, so the text is stored first; -1 stands for no text.
            const std::int16_t offset = c.text ? f.Text(c.text) : std::int16_t(-1);
            chk_Tempo* tempo = f.Add<chk_Tempo>();
            tempo->SetShort(0, offset);
            tempo->SetShort(2, c.numerator);
            tempo->SetShort(4, c.denominator);
            tempo->SetShort(6, c.perMinute);
        }),
                          "tempo");
        ASSERT_EQ(imported.result, 1) << label;
        const auto words = ChunksOf<CTempoSymbolChunk>(imported.At(0));
        const auto marks = ChunksOf<CTempoMarkChunk>(imported.At(0));
        const auto changes = SpanningOf<CAccelerandoChunkData>(*imported.Grid().GetStaff(0));
        EXPECT_EQ(words.size(), c.word ? 1u : 0u) << label;
        // The counts use EXPECT so that the row's other checks still run, and this condition keeps
        // an empty list from being indexed.
        if (c.word && !words.empty()) {
            EXPECT_EQ(words[0]->GetKind(), c.word) << label;
        }
        EXPECT_EQ(changes.size(), c.change ? 1u : 0u) << label;
        EXPECT_EQ(marks.size(), c.beat ? 1u : 0u) << label;
        if (c.beat && !marks.empty()) {
            int beat = 0;
            int dots = 0;
            int perMinute = 0;
            marks[0]->GetTempo(beat, dots, perMinute);
            EXPECT_EQ(beat, c.beat) << label;
            EXPECT_EQ(dots, c.dots) << label;
            EXPECT_EQ(perMinute, c.perMinute) << label;
        }
    }
}

// All symbols go into one slice and are then looked up by type, so a chunk that must give nothing
// would show as a wrong count.
TEST(NiffImportSymbols, PedalsFingeringsBreathsHairpinsAndOctaveLines)
{
    Imported imported(TwoMeasures({}, [](NiffFile& f) {
        f.Add<chk_PedalPiano>()->SetByte(0, 2);
        f.Add<chk_PedalPiano>()->SetByte(0, 1);
        f.Add<chk_PedalPiano>()->SetByte(0, 3); // nothing
        chk_Fingering* finger = f.Add<chk_Fingering>();
        finger->SetByte(0, 3);
        // The anchor ties the fingering to the time slice. Only this one is kept, and it comes
        // back as a CRehearsalChunk, the written 3 as kind 2.
        f.Anchor(finger, "tmsl");
        f.Place(finger, 10, 0);
        f.Add<chk_Fingering>()->SetByte(0, 2); // on a note (no anchor): nothing
        chk_Rest* breath = f.Rest(14);
        f.Place(breath, 20, 0);
        chk_Hairpin* hairpin = f.Add<chk_Hairpin>();
        hairpin->SetByte(0, 1);
        f.Place(hairpin, 0, 0);
        f.Short<tag_Width>(hairpin, 200);
        f.Short<tag_Height>(hairpin, 20);
        chk_OctaveSign* octave = f.Add<chk_OctaveSign>();
        octave->SetByte(0, 1);
        octave->SetByte(1, 1);
        f.Place(octave, 0, 0);
        f.Short<tag_Width>(octave, 300);
        chk_OctaveSign* end = f.Add<chk_OctaveSign>(); // an end node: nothing
        f.Place(end, 300, 0);
        f.Short<tag_Width>(end, 10);
    }),
                      "symbols");
    ASSERT_EQ(imported.result, 1);
    const auto pedals = ChunksOf<CPedalChunk>(imported.At(0));
    ASSERT_EQ(pedals.size(), 2u);
    EXPECT_EQ(pedals[0]->GetKind(), 0);
    EXPECT_EQ(pedals[1]->GetKind(), 1);
    const auto fingers = ChunksOf<CRehearsalChunk>(imported.At(0));
    ASSERT_EQ(fingers.size(), 1u);
    EXPECT_EQ(fingers[0]->GetKind(), 2);
    EXPECT_EQ(ChunksOf<CBreathChunk>(imported.At(0)).size(), 1u);
    const auto hairpins = SpanningOf<CHairpinChunkData>(*imported.Grid().GetStaff(0));
    ASSERT_EQ(hairpins.size(), 1u);
    EXPECT_EQ(hairpins[0]->GetKind(), 2);
    const auto octaves = SpanningOf<CAll8ChunkData>(*imported.Grid().GetStaff(0));
    ASSERT_EQ(octaves.size(), 1u);
    EXPECT_EQ(octaves[0]->GetKind(), 5);
}

// A hairpin stands where the file draws it: its AbsPlace y counts from the time slice's y, and the staff's 100
// NIFF units are its eight steps (a position word counts 256 to a step up from the bottom line, 0x8800000).
TEST(NiffImportSymbols, AHairpinStandsWhereTheFileDrawsIt)
{
    struct TCase {
        const char* label;
        std::int16_t sliceY;
        std::int16_t y;
        std::int16_t height;
        std::int32_t word;     // of its middle
        std::int32_t opening;  // half its height
    };
    // The first two rows draw the same hairpin from slices at y 0 and 100, so their words agree
    // only if the slice's y is added. In the third, 100 - 160 + 20 is 40 above the top line and so
    // 140 above the bottom one.
    const TCase cases[] = {
        {"below the staff, from a slice on the top line", 0, 120, 20, 0x8800000 - 2048 * 30 / 100, 1024 * 20 / 100},
        {"below the staff, from a slice on the bottom line", 100, 20, 20, 0x8800000 - 2048 * 30 / 100, 1024 * 20 / 100},
        {"above the staff", 100, -160, 40, 0x8800000 + 2048 * 140 / 100, 1024 * 40 / 100},
        {"a flat one keeps the smallest opening", 100, 30, 0, 0x8800000 - 2048 * 30 / 100,
         CHairpinChunkData::kMinimumDraggedOpening},
    };
    for (const TCase& c : cases) {
        Imported imported(TwoMeasures({}, [&c](NiffFile& f) {
            // Made by hand because the slice needs a y of its own. It follows the one TwoMeasures
            // wrote at 200, and the hairpin counts from the later slice.
            chk_TimeSlice* slice = f.root.NewChunk<chk_TimeSlice>();
            slice->SetByte(0, 2);
            f.Place(slice, 300, c.sliceY);
            chk_Hairpin* hairpin = f.Add<chk_Hairpin>();
            f.Place(hairpin, 0, c.y);
            f.Short<tag_Width>(hairpin, 200);
            f.Short<tag_Height>(hairpin, c.height);
        }),
                          "hairpin place");
        ASSERT_EQ(imported.result, 1) << c.label;
        const auto hairpins = SpanningOf<CHairpinChunkData>(*imported.Grid().GetStaff(0));
        ASSERT_EQ(hairpins.size(), 1u) << c.label;
        EXPECT_EQ(hairpins[0]->GetBasePitch(), c.word) << c.label;
        EXPECT_EQ(hairpins[0]->GetOpening(), c.opening) << c.label;
    }
}

// A trill stands below the staff when the file says so; above it, it keeps clear of the bracket of a tuplet its
// first note belongs to, however high that bracket stands.
TEST(NiffImportSymbols, ATrillKeepsItsSideAndClearsItsNotesTupletBracket)
{
    // Three quarters at 100, 400 and 600 (a triplet when asked), the trill on the first, then a barline at 900.
    auto trillFile = [](bool below, bool tuplet) {
        NiffFile f;
        f.OneSystem();
        f.MeasureStart(0);
        for (std::int16_t x : {std::int16_t(100), std::int16_t(400), std::int16_t(600)}) {
            f.Event(x);
            f.Stem();
            // The shared ID makes each stem a member of one group; the first alone carries
            // NumNodes and the description.
            if (tuplet) {
                chk_Tuplet* group = f.Add<chk_Tuplet>();
                f.Short<tag_ID>(group, 1);
                if (x == 100) {
                    f.Short<tag_NumNodes>(group, 3);
                    tag_TupletDes* description = f.root.NewTag<tag_TupletDes>(group);
                    description->SetShort(0, 3);
                    description->SetShort(4, 2);
                }
            }
            f.Note(4, 4);
            if (x != 100)
                continue;
            chk_Ornament* trill = f.Add<chk_Ornament>();
            trill->SetShort(0, 7);
            f.Short<tag_NumNodes>(trill, 1);
            f.Short<tag_Width>(trill, 60);
            if (below)
                f.LogPlace(trill, 2);
        }
        f.MeasureStart(900);
        return f.Bytes();
    };
    for (const bool below : {false, true}) {
        for (const bool tuplet : {false, true}) {
            Imported imported(trillFile(below, tuplet), "trill side");
            ASSERT_EQ(imported.result, 1);
            const auto trills = SpanningOf<CTrillChunkData>(*imported.Grid().GetStaff(0));
            ASSERT_EQ(trills.size(), 1u);
            const auto tuplets = SpanningOf<CTupletChunkData>(*imported.Grid().GetStaff(0));
            ASSERT_EQ(tuplets.size(), tuplet ? 1u : 0u);
            const std::int32_t word = trills[0]->GetBasePitch();
            if (below) {
                EXPECT_LT(word, 0x8800000) << "under the bottom line";
            } else if (tuplet) {
                // Takes the larger of the two params, so the trill clears the bracket at both.
                // With 256 to a step the margin is 1024.
                const std::int32_t bracket = std::max(tuplets[0]->GetParam(0), tuplets[0]->GetParam(1));
                EXPECT_GE(word, bracket + 4 * 256) << "four steps over the bracket";
            } else {
                EXPECT_EQ(word, CTrillChunkData::kDefaultWord);
            }
        }
    }
}

} // namespace
