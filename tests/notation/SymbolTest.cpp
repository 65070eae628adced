// The simple measure symbols (breath, dynamics, expression, pedal, rehearsal, tempo word), the metronome mark,
// their records, their controller and tempo slots, and their operations with undo.
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiSystem.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TempoSymbolChunk.h"
#include "core/SettingsOwners.h"
#include "tests/notation/NotationFixture.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/shell/SettingsTestSupport.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {

using notationtest::NotationDocument;
using notationtest::ReadBack;

// Everything a symbol holds, one line per symbol of the part; ids as their order of appearance when `withIds` is
// false (for a score read back under fresh ids).
std::string Symbols(const CPart& part, bool withIds = true)
{
    // Walks the first measure of each system and prints one line per symbol, so two states of a
    // part can be compared as plain strings. A field that is not printed here is invisible to
    // every comparison built on this function, so a new property of a symbol needs its output here
    // too.
    std::ostringstream out;
    int order = 0;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        for (const CMeasureChunk* chunk : grid.GetSystem(k)->GetMeasure(0)->GetChunks()) {
            // Other kinds of chunk in the measure are skipped before the counter moves, so the
            // order numbers count only the symbols that are printed.
            const auto* simple = dynamic_cast<const CMeasureSimplePosChunk*>(chunk);
            if (!simple)
                continue;
            // The system index leads the line, so a symbol that moves to another column changes
            // the string even if its position stays the same. The word is printed in hex, and
            // std::dec must follow it or the position and the other numbers of later symbols would
            // come out in hex as well.
            out << k << ' ' << TagToString(chunk->GetTag()) << ' ' << (withIds ? chunk->GetId() : order++) << " @"
                << chunk->GetPosition() << " w" << std::hex << simple->GetWord() << std::dec
                << (chunk->IsHidden() ? " hidden" : "") << " '" << chunk->GetText() << "'";
            // These casts are separate tests and not a chain of else branches because one symbol
            // can match several: a dynamics symbol prints kind, width and velocity. A metronome
            // mark is not a CSimpleMeasureChunk, so it prints no kind or width.
            if (const auto* symbol = dynamic_cast<const CSimpleMeasureChunk*>(chunk))
                out << " kind " << symbol->GetKind() << " width " << symbol->GetWidth();
            if (const auto* dynamics = dynamic_cast<const CDynaSymbolChunk*>(chunk))
                out << " velocity " << dynamics->GetVelocity();
            if (const auto* word = dynamic_cast<const CTempoSymbolChunk*>(chunk))
                out << " tempo " << word->GetTempoValue();
            if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk)) {
                int beat = 0, dots = 0, rate = 0;
                mark->GetTempo(beat, dots, rate);
                out << " beat " << beat << '.' << dots << " at " << rate << (mark->IsVisible() ? "" : " invisible");
            }
            out << '\n';
        }
    }
    return out.str();
}

// A notation document whose application settings have their defaults (velocities and tempos of new symbols).
class SymbolTest : public settingstest::FreshProfileTest {
protected:
    void SetUp() override
    {
        // The base class prepares the fresh profile first, and the sets are defined before the
        // pointer is handed out, so that the symbols a test creates find the default velocities
        // and tempos.
        FreshProfileTest::SetUp();
        app.DefineSets();
        SetAppProperties(&app);
    }
    // The settings object is a member of the fixture. The global pointer to it is cleared here,
    // because it would otherwise point at a destroyed object once the test is over.
    void TearDown() override { SetAppProperties(nullptr); }

    // Adds a finished symbol directly, with no undo step. The measure takes ownership through
    // release(), so the returned pointer is only borrowed and ends with the symbol.
    template <class T>
    T* Place(std::unique_ptr<T> symbol, int column, std::int32_t position)
    {
        symbol->SetPosition(position);
        T* raw = symbol.get();
        doc.At(column).AddChunk(symbol.release());
        return raw;
    }
    // Inserts a symbol with undo as the palette does, in its own step.
    CSimpleMeasureChunk* Insert(const char (&tag)[5], std::int32_t kind, int column, std::int32_t position)
    {
        // The id is drawn before the step begins and given to the operation, which makes it
        // possible to find the new symbol by id afterwards. The operation itself is handed over to
        // the transaction and cannot be asked for the symbol.
        const std::uint32_t id = doc.Transaction().NewObjectId();
        doc.Transaction().Begin(44000);
        doc.Transaction().Add(std::make_unique<COpSimpleMeasureChunkIns>(&doc.At(column), MakeTag(tag), kind, id,
                                                                         position));
        doc.Transaction().End();
        // The result is null if the measure holds no symbol with this id, which callers check
        // where they depend on it.
        return dynamic_cast<CSimpleMeasureChunk*>(doc.At(column).FindChunkById(id));
    }
    // Runs `edit` in one step and compares the symbols after it, after undo and after redo.
    template <class Edit>
    void CheckUndoRedo(Edit edit)
    {
        // The edit must change something that Symbols() prints, and it must fit in one step, since
        // a single Undo has to bring the old string back. The edit is in force again when the
        // helper returns, so callers can test its result. Undo and redo may replace objects, so a
        // symbol that was inserted or deleted is looked up by id afterwards.
        const std::string before = Symbols(*doc.part);
        doc.Transaction().Begin(44000);
        edit();
        doc.Transaction().End();
        const std::string after = Symbols(*doc.part);
        // Without this check an edit that does nothing would pass, because all the strings
        // compared below would be equal.
        EXPECT_NE(after, before) << "the edit changed nothing";
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(Symbols(*doc.part), before) << "after undo";
        ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(Symbols(*doc.part), after) << "after redo";
    }

    // Declared before the document, so it is destroyed after it.
    CAppSettingsOwner app;
    NotationDocument doc{1, 2};
};

// ---- records ----

TEST_F(SymbolTest, EveryRecordRoundTripsThroughTheRecordFactory)
{
    // The symbols are given values of their own, such as a word, a text, a velocity or the hidden
    // flag, so that a field lost in the record shows up as a difference in the strings.
    Place(std::make_unique<CBreathChunk>(doc.NewId()), 0, 1000)->SetWord(0x8801000);
    CDynaSymbolChunk* dynamics = Place(std::make_unique<CDynaSymbolChunk>(doc.NewId(), 9), 0, 2000);
    dynamics->SetVelocity(99);
    CDynaSymbolChunk* cresc = Place(std::make_unique<CDynaSymbolChunk>(doc.NewId(), 4), 0, 2500);
    cresc->SetText("cresc.");
    Place(std::make_unique<CExpressionChunk>(doc.NewId()), 0, 3000)->SetText("dolce");
    Place(std::make_unique<CPedalChunk>(doc.NewId(), 1), 0, 4000);
    Place(std::make_unique<CPedalChunk>(doc.NewId(), 0), 1, 4000);
    Place(std::make_unique<CRehearsalChunk>(doc.NewId(), 7), 1, 100)->SetHidden(true);
    CTempoSymbolChunk* word = Place(std::make_unique<CTempoSymbolChunk>(doc.NewId(), 6), 1, 200);
    word->SetTempoValue(176);
    word->SetText("Allegretto grazioso");
    word->SetHidden(true);
    CTempoMarkChunk* mark = Place(std::make_unique<CTempoMarkChunk>(doc.NewId()), 1, 300);
    // Beat 5 is an eighth, here with two dots, at 132 and with the visible flag off. The second
    // mark below is visible and not hidden, so both states of both flags go through the record.
    mark->SetTempo(5, 2, 132, false);
    mark->SetHidden(true);
    Place(std::make_unique<CTempoMarkChunk>(doc.NewId()), 1, 400)->SetTempo(3, 0, 60, true);

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    // The loaded score has fresh ids, so both strings number the symbols in order of appearance.
    const std::string written = Symbols(*doc.part, false);
    EXPECT_EQ(Symbols(*loaded.GetScore()->GetPart(0), false), written);
    // Two strings that leave out the same thing would still be equal, so two pieces are also
    // checked literally. Width 6 goes with the six characters of "cresc.".
    EXPECT_NE(written.find("'cresc.' kind 4 width 6"), std::string::npos) << written;
    // This mark was not given a word, so 8800c00 is the word it starts with. The beat is printed
    // as value.dots, hence 5.2 for an eighth with two dots.
    EXPECT_NE(written.find("@300 w8800c00 hidden '' beat 5.2 at 132 invisible"), std::string::npos)
        << written;
}

// The visible byte of a metronome mark is in files from version 522; older records end after the hidden byte.
TEST(TempoMarkRecord, TheVisibleByteIsReadFromVersion522)
{
    struct Case {
        std::uint16_t version;
        std::vector<std::uint8_t> tail;  // the bytes after beats per minute
        bool hidden;
        bool visible;
    };
    // Version 521 has one byte in its tail, the hidden flag, and such a mark counts as visible.
    // From 522 the second byte decides, as in {0, 0}, which is neither hidden nor visible.
    const Case cases[] = {
        {521, {1}, true, true},
        {521, {0}, false, true},
        {522, {0, 0}, false, false},
        {530, {1, 1}, true, true},
    };
    for (const Case& c : cases) {
        CEnfWriter writer;
        writer.BeginRecord(MakeTag("temk"), 7);
        // The first of the three fields is the id of the measure, 57, which is checked again at
        // the end of the loop.
        for (const std::uint32_t field : {57u, 16384u, 0x8800C00u})
            writer.WriteU32(field);
        writer.WriteU8(4);
        writer.WriteU8(1);
        writer.WriteU16(80);
        for (const std::uint8_t byte : c.tail)
            writer.WriteU8(byte);
        ASSERT_TRUE(writer.EndRecord());
        auto reader = settingstest::ReaderOver(settingstest::Written(writer), c.version);
        CLoadedList list;
        ASSERT_TRUE(CreateEnfObjects(list, *reader).Ok()) << c.version;
        ASSERT_EQ(list.size(), 1u);
        const auto* mark = dynamic_cast<const CTempoMarkChunk*>(list.front().get());
        ASSERT_NE(mark, nullptr);
        // Being at the end and not having failed belong together: the first shows that no byte is
        // left over, the second that a record of version 521 was not read for a visible byte it
        // does not have.
        EXPECT_TRUE(reader->AtEnd()) << c.version;
        EXPECT_FALSE(reader->HasFailed()) << "version " << c.version << " reads no byte past its record";
        EXPECT_EQ(mark->IsHidden(), c.hidden) << c.version;
        EXPECT_EQ(mark->IsVisible(), c.visible) << c.version;
        // A dotted quarter lasts 24576 and a quarter 16384, so 80 * 24576 / 16384 = 120.
        EXPECT_EQ(mark->GetQuarterTempo(), 120) << "a dotted quarter at 80";
        EXPECT_EQ(mark->GetMeasureIdFromLinks(), 57u);
    }
}

// A beat value or dot count from a file that the arithmetic cannot take is held to its range: no shift by more
// than the width of the value and no beat of length 0.
TEST(TempoMarkRecord, ABeatValueOutsideOneToNineIsHeld)
{
    struct Case {
        std::uint8_t beat;
        std::uint8_t dots;
        int heldBeat;
        int heldDots;
    };
    // A beat of 0 becomes 4, a quarter, while a beat above 9 is held to 9. Dots stop at 3, so
    // {255, 200} reads as beat 9 with three dots.
    const Case cases[] = {{0, 0, 4, 0}, {10, 0, 9, 0}, {255, 200, 9, 3}, {1, 4, 1, 3}};
    for (const Case& c : cases) {
        CEnfWriter writer;
        // Only the body of the record is written, with no BeginRecord, because Read() is called on
        // the mark directly and not through the record factory.
        for (const std::uint32_t field : {1u, 0u, 0x8800C00u})
            writer.WriteU32(field);
        writer.WriteU8(c.beat);
        writer.WriteU8(c.dots);
        writer.WriteU16(90);
        writer.WriteU8(0);
        writer.WriteU8(1);
        auto reader = settingstest::ReaderOver(settingstest::Written(writer));
        CTempoMarkChunk mark(1);
        mark.Read(*reader);
        int beat = 0, dots = 0, rate = 0;
        mark.GetTempo(beat, dots, rate);
        EXPECT_EQ(beat, c.heldBeat) << int(c.beat);
        EXPECT_EQ(dots, c.heldDots) << int(c.dots);
        EXPECT_GT(TempoBeatLength(beat, dots), 0);
        // The expected tempo is worked out from the held values with integer division: beat 1 with
        // three dots lasts 245760, which gives 1350, and beat 9 without dots lasts 512, which
        // gives 2 from 2.8.
        EXPECT_EQ(mark.GetQuarterTempo(), 90 * TempoBeatLength(beat, dots) / 16384);
        std::int32_t numerator = 0, denominator = 0;
        mark.GetBeatFraction(numerator, denominator);
        EXPECT_GT(denominator, 0);
    }
    // Values handed to the arithmetic directly are held the same way.
    EXPECT_EQ(TempoBeatLength(0, 0), 16384);
    // A beat below the range goes to the quarter like 0 does, and not to the nearest limit, which
    // would be 1.
    EXPECT_EQ(TempoBeatLength(-5, 0), 16384);
    // Above the range both values go to their upper limits, 9 and 3.
    EXPECT_EQ(TempoBeatLength(40, 99), TempoBeatLength(9, 3));
}

// ---- tempo ----

TEST(Tempo, BeatLengthsAndFractions)
{
    struct Case {
        int beat;
        int dots;
        std::int32_t length;
        std::int32_t numerator;
        std::int32_t denominator;
    };
    // Each step of the beat value halves the length, from 131072 for beat 1, two whole notes, down
    // to 512 for beat 9, a 128th. Each dot adds half of what was added before: 16384 + 8192 =
    // 24576, then + 4096 = 28672. The fraction is the length over a whole note of 65536 in lowest
    // terms, so 98304 gives 3/2.
    const Case cases[] = {
        {4, 0, 16384, 1, 4},  {4, 1, 24576, 3, 8},   {4, 2, 28672, 7, 16}, {3, 0, 32768, 1, 2},
        {1, 0, 131072, 2, 1}, {2, 1, 98304, 3, 2},   {5, 0, 8192, 1, 8},   {9, 0, 512, 1, 128},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TempoBeatLength(c.beat, c.dots), c.length) << c.beat << '.' << c.dots;
        CTempoMarkChunk mark(1);
        mark.SetTempo(c.beat, c.dots, 100, true);
        std::int32_t numerator = 0, denominator = 0;
        mark.GetBeatFraction(numerator, denominator);
        EXPECT_EQ(numerator, c.numerator) << c.beat << '.' << c.dots;
        EXPECT_EQ(denominator, c.denominator) << c.beat << '.' << c.dots;
    }
}

TEST_F(SymbolTest, ADottedQuarterAt80IsAQuarterAt120AndNinetyQuartersSetSixty)
{
    CTempoMarkChunk* mark = Place(std::make_unique<CTempoMarkChunk>(doc.NewId()), 0, 1000);
    mark->SetTempo(4, 1, 80, true);
    EXPECT_EQ(mark->GetQuarterTempo(), 120);
    // The tempo is given in quarters, but the mark keeps its own beat and converts the rate: 90 *
    // 16384 / 24576 = 60 dotted quarters. Beat and dots therefore stay 4 and 1.
    CheckUndoRedo([&] { mark->SetQuarterTempoWithUndo(doc.Transaction(), 90); });
    int beat = 0, dots = 0, rate = 0;
    mark->GetTempo(beat, dots, rate);
    EXPECT_EQ(beat, 4);
    EXPECT_EQ(dots, 1);
    EXPECT_EQ(rate, 60);
    EXPECT_EQ(mark->GetQuarterTempo(), 90);
}

TEST_F(SymbolTest, ATempoWordWithoutATempoTakesTheScoresDefault)
{
    auto* atempo = dynamic_cast<CTempoSymbolChunk*>(Insert("temp", 9, 0, 1000));
    ASSERT_NE(atempo, nullptr);
    // A stored value of 0 means that the word has no tempo of its own. The score's default is
    // looked up when the tempo is asked for, so the change of the default below is followed
    // without touching the symbol.
    EXPECT_EQ(atempo->GetTempoValue(), 0);
    EXPECT_EQ(atempo->GetQuarterTempo(), 120);
    doc.Score().SetDefaultTempo(4, 1, 100);  // a dotted quarter at 100 is 150 quarters
    EXPECT_EQ(atempo->GetQuarterTempo(), 150);

    // The other words take the tempo of their setting; kinds outside 1..9 are held at construction.
    auto* allegro = dynamic_cast<CTempoSymbolChunk*>(Insert("temp", 5, 0, 2000));
    EXPECT_EQ(allegro->GetQuarterTempo(), 150);
    EXPECT_EQ(allegro->GetWidth(), 6);
    EXPECT_EQ(CTempoSymbolChunk(1, 0).GetKind(), 1);
    // Kind 12 is held to 9, which is seen here through the tool that belongs to it.
    EXPECT_EQ(CTempoSymbolChunk(1, 12).GetToolId(), 16562);
    // A tempo word has no beat to convert to, so the 132 quarters are stored as they are.
    CheckUndoRedo([&] { allegro->SetQuarterTempoWithUndo(doc.Transaction(), 132); });
    EXPECT_EQ(allegro->GetTempoValue(), 132);
}

// ---- dynamics, widths and tools ----

TEST_F(SymbolTest, KindsGiveWidthsVelocitiesAndTools)
{
    struct Case {
        std::int32_t kind;
        std::int32_t heldKind;
        std::int32_t width;
        std::int32_t velocity;
        std::int32_t tool;
    };
    // Kinds run from 0 to 15 and are held to the nearer limit: 40 behaves as 15, and -2 as 0.
    // Tools are not unique to a kind, since 0 and 11 share 16513.
    const Case cases[] = {{0, 0, 2, 0, 16513},    {3, 3, 3, 45, 16508},  {5, 5, 1, 65, 16510},
                          {11, 11, 2, 110, 16513}, {13, 13, 4, 35, 16554}, {15, 15, 2, 80, 16558},
                          {40, 15, 2, 80, 16558},  {-2, 0, 2, 0, 16513}};
    for (const Case& c : cases) {
        CDynaSymbolChunk symbol(1, c.kind);
        EXPECT_EQ(symbol.GetKind(), c.heldKind) << c.kind;
        EXPECT_EQ(symbol.GetWidth(), c.width) << c.kind;
        EXPECT_EQ(symbol.GetVelocity(), c.velocity) << c.kind;
        EXPECT_EQ(symbol.GetToolId(), c.tool) << c.kind;
    }
    // With a text the width follows the text, 6 for "cresc.", and the width of the kind is set
    // aside.
    CDynaSymbolChunk cresc(2, 9);
    cresc.SetText("cresc.");
    EXPECT_EQ(cresc.GetWidth(), 6);
    cresc.SetText("");
    EXPECT_EQ(cresc.GetWidth(), 2) << "without its text the kind's width comes back";
    EXPECT_EQ(CPedalChunk(3, 1).GetWidth(), 3);
    EXPECT_EQ(CPedalChunk(3, 0).GetWidth(), 2);
    // A kind other than 1 has the width of a release, as the 7 shows.
    EXPECT_EQ(CPedalChunk(3, 7).GetWidth(), 2);
    // The pedal starts 0x1300 lower than the 0x8800C00 that the rehearsal mark and the metronome
    // mark start with.
    EXPECT_EQ(CPedalChunk(3, 1).GetWord(), 0x87FF900u);
    EXPECT_EQ(CBreathChunk(4).GetWidth(), 1);
    EXPECT_EQ(CRehearsalChunk(5, 2).GetToolId(), 16538);
    // The unit is 256 of the word's scale. The drawing test below finds the rectangle of a
    // rehearsal mark reaching 3 * 256 above its word.
    EXPECT_EQ(CRehearsalChunk(5, 2).GetHeightAbove(), 3);
}

TEST(Symbols, ThePaletteAnswers)
{
    CDynaSymbolChunk forte(1, 8);
    CBreathChunk breath(2);
    CTempoMarkChunk mark(3);
    const CLayoutRect rect;
    // Insert mode takes the dynamics' own tools, but not the breath mark's; select mode and plain hits take all.
    EXPECT_TRUE(forte.AcceptsTool(0x10, 16511, 0, rect));
    // 16551 is the breath mark's own tool, as the next line shows, so it is the mode 0x10 that
    // causes the refusal.
    EXPECT_FALSE(breath.AcceptsTool(0x10, 16551, 0, rect));
    EXPECT_TRUE(breath.AcceptsTool(0x40, 16551, 0, rect));
    // The mode alone is not enough: under 0x40 the breath mark refuses 16511, a tool that belongs
    // to the dynamics.
    EXPECT_FALSE(breath.AcceptsTool(0x40, 16511, 0, rect));
    EXPECT_TRUE(breath.AcceptsTool(0, 0, 1, rect));
    EXPECT_TRUE(breath.AcceptsTool(0x100, 16400, 0, rect));
    // In this mode the dynamics symbol answers and the breath mark does not, even though no tool
    // is given.
    EXPECT_FALSE(breath.AcceptsTool(0x100000, 0, 0, rect));
    EXPECT_TRUE(forte.AcceptsTool(0x100000, 0, 0, rect));
    EXPECT_TRUE(mark.AcceptsTool(0x40, 16528, 0, rect));
    EXPECT_TRUE(mark.AcceptsTool(0x10010, 0, 0, rect));
    // The metronome mark refuses its own tool under 0x10, yet accepts 0x10010 without a tool, so
    // the additional bit makes the difference.
    EXPECT_FALSE(mark.AcceptsTool(0x10, 16528, 0, rect));
}

// ---- controller slots and events ----

TEST(Symbols, ControllerSlotsOfPedalAndDynamics)
{
    CPedalChunk press(1, 1);
    // A press has two slots for each of the four voices: the even slot sends 0 and the odd one
    // 127. Controller 64 is the MIDI sustain pedal, so a pedal that is still down is lifted before
    // it is pressed again.
    ASSERT_EQ(press.GetEventCount(), 8);
    EXPECT_EQ(press.GetController(), 64);
    const int voices[] = {0, 0, 1, 1, 2, 2, 3, 3};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(press.GetEventVoice(i), voices[i]) << i;
        EXPECT_EQ(press.GetEventValue(i), i % 2 ? 127 : 0) << i;
    }
    // Kinds 0 and 5 both act as a release, with one slot of value 0 per voice, so slot and voice
    // number are the same.
    for (const int kind : {0, 5}) {
        CPedalChunk release(2, kind);
        ASSERT_EQ(release.GetEventCount(), 4) << kind;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(release.GetEventVoice(i), i);
            EXPECT_EQ(release.GetEventValue(i), 0);
        }
    }
    CDynaSymbolChunk piano(3, 5);
    piano.SetVelocity(65);
    ASSERT_EQ(piano.GetEventCount(), 4);
    EXPECT_EQ(piano.GetController(), 7);
    EXPECT_EQ(piano.GetEventVoice(3), 3);
    // Controller 7 is the channel volume. The velocity fills the upper seven bits of a 14-bit
    // value, so 65 becomes 8320.
    EXPECT_EQ(piano.GetEventValue(2), 65 * 128);
}

// The events a symbol drives: listed once, given new values when the velocity changes, deleted with the symbol,
// and taken off the list when the MIDI side deletes one.
TEST(Symbols, TheControllerEventsFollowTheirSymbol)
{
    CMidiMeasure measure(1);
    auto symbol = std::make_unique<CDynaSymbolChunk>(2, 7);
    symbol->SetVelocity(85);
    std::vector<CMidiControlEvent*> events;
    for (int i = 0; i < 3; ++i) {
        // The event is handed to the measure, which owns it. The symbol only lists it together
        // with its slot, and the vector keeps plain pointers that go stale as events are deleted
        // below.
        auto* event = new CMidiControlEvent(10 + i);
        event->SetController(7);
        event->SetControllerValue(symbol->GetEventValue(i));
        ASSERT_TRUE(measure.AddEvent(event));
        symbol->AddMidiEvent(event, i);
        events.push_back(event);
    }
    // The first event is offered again with slot 3. The list keeps its three entries, and the
    // event keeps the slot 0 it was listed with.
    symbol->AddMidiEvent(events[0], 3);
    ASSERT_EQ(symbol->GetMidiEventCount(), 3) << "an event is listed once";
    EXPECT_EQ(symbol->GetMidiEventValue(events[0]), 0);
    // The event knows its symbol, and that link lets a deletion on the MIDI side reach the
    // symbol's list.
    EXPECT_EQ(events[1]->GetEventSource(), symbol.get());

    // The new velocity is passed on to the listed events at once, as 100 * 128 = 12800, and the
    // controller number stays 7.
    symbol->SetVelocity(100);
    for (const CMidiControlEvent* event : events) {
        EXPECT_EQ(event->GetValue(), 100 * 128);
        EXPECT_EQ(event->GetController(), 7);
    }

    // From here on events[1] points to a deleted object and must not be used.
    measure.RemoveEvent(events[1], true);  // the MIDI side deletes one
    ASSERT_EQ(symbol->GetMidiEventCount(), 2);
    // This direction deletes the event from the measure as well, so after both removals one event
    // is left, and both sides agree on it.
    symbol->RemoveMidiEvent(events[0]);
    EXPECT_EQ(measure.GetEventCount(), 1);
    EXPECT_EQ(symbol->GetMidiEventCount(), 1);

    symbol.reset();
    EXPECT_EQ(measure.GetEventCount(), 0) << "the symbol deletes the events it still lists";
}

// ---- operations with undo ----

TEST_F(SymbolTest, InsertingAndDeletingEveryKindUndoesAndRedoes)
{
    struct Case {
        std::uint32_t tag;
        std::int32_t kind;
    };
    const Case cases[] = {{MakeTag("brth"), 0}, {MakeTag("dyns"), 13}, {MakeTag("expr"), 0},
                          {MakeTag("pedl"), 1}, {MakeTag("fing"), 4},  {MakeTag("temp"), 3}};
    std::int32_t position = 1000;
    for (const Case& c : cases) {
        const std::string before = Symbols(*doc.part);
        // The id is fixed outside the edit, so the symbol that redo creates has the same id as the
        // first one and can be found by it.
        const std::uint32_t id = doc.NewId();
        CheckUndoRedo([&] {
            doc.Transaction().Add(std::make_unique<COpSimpleMeasureChunkIns>(&doc.At(0), c.tag, c.kind, id,
                                                                             position));
        });
        // The symbol is looked up after the helper has run, because undo has removed the object
        // that the first insertion made.
        auto* symbol = dynamic_cast<CSimpleMeasureChunk*>(doc.At(0).FindChunkById(id));
        ASSERT_NE(symbol, nullptr) << TagToString(c.tag);
        EXPECT_EQ(symbol->GetTag(), c.tag);
        EXPECT_EQ(symbol->GetKind(), c.kind) << TagToString(c.tag);
        // A symbol with state that re-creation from its kind does not give comes back whole.
        doc.Transaction().Begin(44000);
        // These changes form one step of their own and are made before the deletion, so undoing
        // the deletion has to bring back word, hidden flag, text and value.
        symbol->SetPitchWithUndo(doc.Transaction(), 0x8801400);
        symbol->HideWithUndo(doc.Transaction(), true);
        symbol->SetUncommonNameWithUndo(doc.Transaction(), "molto");
        if (auto* dynamics = dynamic_cast<CDynaSymbolChunk*>(symbol))
            dynamics->SetVolumeWithUndo(doc.Transaction(), 17);
        if (auto* word = dynamic_cast<CTempoSymbolChunk*>(symbol))
            word->SetTempoWithUndo(doc.Transaction(), 77);
        doc.Transaction().End();
        // The pointer is used once more here, inside the edit. Afterwards the symbol is gone, so
        // the checks below go by its id and by the printed state.
        CheckUndoRedo([&] { EXPECT_TRUE(symbol->DeleteWithUndo(doc.Transaction())); });
        EXPECT_EQ(doc.At(0).FindChunkById(id), nullptr);
        EXPECT_EQ(Symbols(*doc.part), before) << TagToString(c.tag);
        position += 1000;
    }
}

TEST_F(SymbolTest, ValueOperationsUndoAndRedo)
{
    auto* forte = dynamic_cast<CDynaSymbolChunk*>(Insert("dyns", 8, 0, 500));
    ASSERT_NE(forte, nullptr);
    EXPECT_EQ(forte->GetVelocity(), 95);
    // The value is on the controller's scale, not a velocity: 70 * 128 + 5 = 8965, and dividing by
    // 128 drops the remainder and gives 70.
    CheckUndoRedo([&] { forte->SetValueWithUndo(doc.Transaction(), 70 * 128 + 5); });
    EXPECT_EQ(forte->GetVelocity(), 70);

    doc.Transaction().Begin(44096);
    CTempoMarkChunk* mark = CreateTempoMarkWithUndo(doc.Transaction(), &doc.At(1), 800, doc.NewId());
    doc.Transaction().End();
    ASSERT_NE(mark, nullptr);
    mark->SetTempo(4, 0, 120, false);  // the flag is kept by the operation and restored by its inverse
    // Beat 3 with one dot lasts 49152, three quarters, so 50 of them in a minute make 150
    // quarters.
    CheckUndoRedo([&] { mark->SetTempoWithUndo(doc.Transaction(), 3, 1, 50); });
    EXPECT_FALSE(mark->IsVisible());
    EXPECT_EQ(mark->GetQuarterTempo(), 150) << "a dotted half at 50";

    // The mark is now hidden as well as invisible, and both flags are printed, so undoing the
    // deletion has to restore both.
    mark->SetHidden(true);
    CheckUndoRedo([&] { EXPECT_TRUE(mark->DeleteWithUndo(doc.Transaction())); });
}

TEST_F(SymbolTest, AnOperationOnASymbolThatIsGoneFails)
{
    CSimpleMeasureChunk* breath = Insert("brth", 0, 0, 100);
    // Both operations are built while their symbols still exist but are not run yet. The symbols
    // are then removed, one through an operation and one directly, before the operations are
    // executed.
    auto again = std::make_unique<COpSimpleMeasureChunkDel>(breath);
    auto* dynamics = dynamic_cast<CDynaSymbolChunk*>(Insert("dyns", 4, 0, 200));
    auto volume = std::make_unique<COpDynamicsSymbolVolume>(dynamics, 3);
    doc.Transaction().Begin(44040);
    EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpSimpleMeasureChunkDel>(breath)));
    doc.Transaction().End();
    doc.At(0).RemoveChunk(dynamics, true, nullptr);
    const std::string after = Symbols(*doc.part);
    // An operation may still hold the pointer it was built with. Forgetting it forces a new lookup
    // by id, which finds nothing, so Execute() returns false instead of using a deleted symbol.
    again->ForgetResolved();
    EXPECT_FALSE(again->Execute());
    volume->ForgetResolved();
    EXPECT_FALSE(volume->Execute());
    EXPECT_FALSE(std::make_unique<COpSimpleMeasureChunkIns>(&doc.At(0), MakeTag("clef"), 0, 99, 0)->Execute())
        << "a tag outside the simple symbols";
    EXPECT_EQ(doc.At(0).FindChunkById(99), nullptr);
    // The string was taken after both removals, so equality shows that none of the three failed
    // operations left a trace in the part.
    EXPECT_EQ(Symbols(*doc.part), after);
}

TEST_F(SymbolTest, PastingCopiesWordTextAndValues)
{
    auto* source = dynamic_cast<CDynaSymbolChunk*>(Insert("dyns", 6, 0, 30000));
    doc.Transaction().Begin(44000);
    source->SetPitchWithUndo(doc.Transaction(), 0x8800800);
    source->SetUncommonNameWithUndo(doc.Transaction(), "sub. mp");
    source->SetVolumeWithUndo(doc.Transaction(), 71);
    doc.Transaction().End();
    CPasteMap map;
    CPasteOptions options;
    // The offset is added to the position in the source measure: 30000 + 5000 = 35000.
    options.offset = 5000;
    std::uint32_t id = 0;
    // The id is assigned inside the edit, which runs once; redo has to bring the copy back under
    // that same id for the lookup below to succeed.
    CheckUndoRedo([&] { id = source->PasteCopy(&doc.At(1), doc.Transaction(), map, options); });
    const auto* copy = dynamic_cast<const CDynaSymbolChunk*>(doc.At(1).FindChunkById(id));
    ASSERT_NE(copy, nullptr);
    // The map leads from the id of the source to the id of its copy.
    EXPECT_EQ(map[source->GetId()], id);
    EXPECT_EQ(copy->GetPosition(), 35000) << "not wrapped into the next measure";
    EXPECT_EQ(copy->GetWord(), 0x8800800u);
    EXPECT_EQ(copy->GetText(), "sub. mp");
    EXPECT_EQ(copy->GetVelocity(), 71);

    CTempoMarkChunk mark(50);
    // The return value 0 stands for no copy. No step is open at this point, and none is needed.
    EXPECT_EQ(mark.PasteCopy(&doc.At(1), doc.Transaction(), map, options), 0u) << "a metronome mark is not pasted";
}

// A MIDI view moves a symbol's event: into the measure of the column twinned with the event's new system, at the
// position of its time there.
TEST_F(SymbolTest, MovingTheEventMovesTheSymbol)
{
    CMidiSystem systems[2] = {CMidiSystem(101, nullptr), CMidiSystem(102, nullptr)};
    CMidiMeasure measures[2] = {CMidiMeasure(201), CMidiMeasure(202)};
    for (int k = 0; k < 2; ++k) {
        // The move finds its way through these links: from the MIDI system to the score system
        // twinned with it, and from there to the column's measure. Both levels have to be linked
        // first.
        systems[k].LinkScorePartner(doc.Grid().GetSystem(k));
        measures[k].SetTrackAndSystem(nullptr, &systems[k]);
        measures[k].LinkScorePartner(&doc.At(k));
    }
    auto* pedal = dynamic_cast<CPedalChunk*>(Insert("pedl", 1, 0, 1000));
    ASSERT_NE(pedal, nullptr);
    // In an empty measure a time of 86016 lies at position 16384, so 43008, half of it, lies at
    // 8192.
    CheckUndoRedo([&] { pedal->MoveEvent(doc.Transaction(), &systems[0], 43008); });
    EXPECT_EQ(pedal->GetPosition(), 8192);
    CheckUndoRedo([&] { pedal->MoveEvent(doc.Transaction(), &systems[1], 86016); });
    EXPECT_EQ(pedal->GetMeasure(), &doc.At(1));
    EXPECT_EQ(pedal->GetPosition(), 16384);
    // The way back from position to time gives the time that was asked for, now counted in the
    // second measure.
    EXPECT_EQ(pedal->GetEventTime(0), 86016);

    // Without a twin on the way nothing moves.
    const std::string before = Symbols(*doc.part);
    CMidiSystem lonely(103, nullptr);
    doc.Transaction().Begin(44000);
    pedal->MoveEvent(doc.Transaction(), &lonely, 0);
    pedal->MoveEvent(doc.Transaction(), nullptr, 0);
    doc.Transaction().End();
    EXPECT_EQ(Symbols(*doc.part), before);
    // The MIDI measures are locals and end before the document, so the score's links to them are
    // cut first.
    for (int k = 0; k < 2; ++k)
        measures[k].LinkScorePartner(nullptr);
}

TEST(Measure, TimeToPositionOfAnEmptyMeasure)
{
    NotationDocument doc;
    EXPECT_EQ(doc.At(0).TimeToPosition(0), 0);
    // Without events there is nothing to measure against, so a fixed scale applies: 86016 of time
    // to 16384 of position.
    EXPECT_EQ(doc.At(0).TimeToPosition(86016), 16384);
    CVerticalEventChunk* event = doc.AddEvent(0, 8000);
    doc.AddVoice(event, 0, 3);  // a half note: the event after it starts at 86016
    CVerticalEventChunk* second = doc.AddEvent(0, 20000);
    doc.AddVoice(second, 0, 3);
    // With events the position is interpolated between its neighbours: time 0 is at 8000 and 86016
    // at 20000, so the middle falls at 14000.
    EXPECT_EQ(doc.At(0).TimeToPosition(43008), 8000 + 12000 / 2);
}

// ---- layout and drawing ----

class SymbolDrawing : public rendertest::DrawingTest {
protected:
    CLayoutRect* LayOut(CMeasureChunk& chunk)
    {
        CLayoutContext context;
        context.pool = &pool;
        context.x = 1000;
        context.staffSpacing = 360;
        context.headWidth = 405;
        context.list = &list;
        // BuildLayout appends to the list when the chunk has something to show. An unchanged size
        // therefore means no rectangle, and the helper returns null.
        const std::size_t before = list.size();
        chunk.BuildLayout(context);
        if (list.size() == before)
            return nullptr;
        // The chunk has to be told which rectangle is its own, because Draw() shows nothing for a
        // rectangle it does not know.
        chunk.AddLayoutRect(&pool, list.back());
        return &pool[list.back()];
    }
    std::vector<QPoint> Texts() const { return notationtest::TextPositions(device); }

    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
};

TEST_F(SymbolDrawing, RectanglesAndWhatIsDrawn)
{
    Begin();
    CDynaSymbolChunk cresc(1, 7);
    cresc.SetText("cresc.");
    CLayoutRect* rect = LayOut(cresc);
    ASSERT_NE(rect, nullptr);
    // The rectangle starts half a head to the left, 1000 - 202 = 798 with integer division, and
    // ends six heads to the right, at 3430, following the width of the text.
    EXPECT_EQ(rect->x1, 1000 - 405 / 2);
    EXPECT_EQ(rect->x2, 1000 + 6 * 405);
    EXPECT_EQ(rect->refX, 1000);
    device.Clear();
    // The same text is drawn directly first to record where its parts should land. The device is
    // cleared before and after, so that neither the layout nor this reference run mixes with what
    // the symbol draws.
    painter.PushColour(0x08, -1, 0);
    painter.DrawDynamicText(1000, 0x8800C00, "cresc.");
    painter.PopAll(1);
    const auto expected = Texts();
    ASSERT_FALSE(expected.empty());
    device.Clear();
    cresc.Draw(painter, *rect, 0x08, 0);
    EXPECT_EQ(Texts(), expected) << "the text is drawn instead of the letters";
    const auto& texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front().text, "cresc.");

    CRehearsalChunk rehearsal(2, 3);
    CLayoutRect* high = LayOut(rehearsal);
    ASSERT_NE(high, nullptr);
    // The two y values are compared through max and min, so the test does not depend on which of
    // them holds the upper edge.
    EXPECT_EQ(std::max(high->y1, high->y2), 0x8800C00 + 3 * 256);
    EXPECT_EQ(std::min(high->y1, high->y2), 0x8800C00 - 256);

    CTempoMarkChunk mark(3);
    mark.SetTempo(4, 0, 120, false);
    EXPECT_EQ(LayOut(mark), nullptr) << "an invisible metronome mark has no rectangle";
    // The same mark gets a rectangle once the flag is on, so the flag alone decided above.
    mark.SetTempo(4, 0, 120, true);
    CLayoutRect* markRect = LayOut(mark);
    ASSERT_NE(markRect, nullptr);
    EXPECT_EQ(markRect->x2, 1000 + 8 * 405);
    device.Clear();
    mark.Draw(painter, *markRect, 0x08, 0);
    EXPECT_FALSE(device.CallsOf(CRecordingDevice::kText).empty());

    CBreathChunk unplaced(4);
    device.Clear();
    // The rectangle belongs to the metronome mark, and the breath mark has been given none.
    unplaced.Draw(painter, *markRect, 0x08, 0);
    EXPECT_TRUE(device.CallsOf(CRecordingDevice::kText).empty()) << "nothing without a rectangle of its own";
    cresc.ReleaseLayout();
    rehearsal.ReleaseLayout();
    mark.ReleaseLayout();
}

}  // namespace
