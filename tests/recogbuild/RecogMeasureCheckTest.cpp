// The measure check of a recognised score: measures as recognition leaves them (each stem and rest in an event
// of its own, or joined in one event with the voices numbered in order of joining), checked against their time
// signature, and the reading that fills them written back; a measure that no reading fills left as read and
// counted; two columns of a line that fill one measure only together joined into one.
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/TupletChunkData.h"
#include "recogbuild/RecogMeasureCheck.h"
#include "score/Measure.h"
#include "tests/notation/MarkFixture.h"

// A named namespace: the test program is built in batches of sources that share anonymous namespaces.
namespace measurechecktest {

using notationtest::MarkDocument;

constexpr std::int32_t kOwn = 0x80000;
constexpr std::int32_t kMiddleLine = 32772;
// Times in the fixture's descriptions: in 48ths of a whole note (a triplet sixteenth).
constexpr std::int32_t kUnit = CDurationChunk::kWholeNote / 48;

// One stem or rest as recognition reads it.
struct TItem {
    std::int32_t position = 0;  // in the measure, 0 .. 32768; items at one position share their event
    int code = 4;
    int dots = 0;
    bool rest = false;
    int stem = 1;        // +1 up, -1 down
    int beam = 0;        // items with the same beam number (not 0) share one beam
    int head = 40;       // width of the heads' recognised rectangles, in pixels
    int notes = 1;       // heads of the chord
    int restStep = kMiddleLine;
    bool tuplet = false; // a printed 3 over this item and the next two
};

struct TCase {
    const char* what;
    int numerator, denominator;
    bool implied;
    std::vector<TItem> items;
    // Per event in order: "<time in 48ths>:<s|r><code><'.' per dot><t in a tuplet><g grace>v<voice slot>", one
    // space between chunks and " | " between events.
    const char* expected;
    TMeasureCheckResult result;
};

// The middle column of three holds the items (the first and the last measure of a part may be short).
class CCheckDocument : public MarkDocument {
public:
    explicit CCheckDocument(const TCase& c) : MarkDocument(3)
    {
        CTimeSignatureChunk* time = Grid().NewTimeSignature(NewId(), Grid().GetSystem(0));
        Grid().LinkTimeSignatures();
        time->SetValues(c.numerator, c.denominator, true);
        std::map<int, CBeamChunkData*> beams;
        std::vector<CDurationChunk*> made;
        std::map<std::int32_t, CVerticalEventChunk*> events;
        for (const TItem& item : c.items) {
            CVerticalEventChunk*& event = events[item.position];
            if (!event)
                event = AddEvent(1, item.position);
            int slot = 0;
            while (event->GetVoiceChunk(slot))
                ++slot;
            CDurationChunk* chunk = nullptr;
            if (item.rest) {
                auto* rest = new CRestChunk(NewId(), item.code, item.dots);
                rest->SetVerticalPosition(kOwn | item.restStep);
                chunk = rest;
            } else {
                auto* stem = new CStemChunk(NewId(), item.code, item.dots);
                for (int n = 0; n < item.notes; ++n) {
                    CNoteChunk* note = stem->AddNote(NewId(), kOwn | (32770 + 2 * n));
                    CChunkRef rect;
                    rect.CopyWithTag(0, 100, 100, 100 + item.head, 100 + item.head * 3 / 4);
                    note->SetSourceRect(rect);
                }
                stem->SetStoredLength(item.stem > 0 ? 2800 : -2800);
                if (item.beam) {
                    CBeamChunkData*& beam = beams[item.beam];
                    if (!beam) {
                        Transaction().Begin(0);
                        beam = CreateBeamDataWithUndo(Transaction(), &Staff());
                        Transaction().End();
                    }
                    pendingBeams.emplace_back(beam, stem);
                }
                chunk = stem;
            }
            EXPECT_TRUE(event->AddVoiceChunk(chunk, slot)) << c.what;
            made.push_back(chunk);
        }
        for (auto& [beam, stem] : pendingBeams)
            beam->AddStem(stem);
        At(1).UpdateVerticalEvents();
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            if (!c.items[i].tuplet || i + 2 >= made.size())
                continue;
            auto tuplet = std::make_unique<CTupletChunkData>(NewId());
            tuplet->SetRatio(3, 2, "3");
            AddMark(std::move(tuplet), 1, made[i]->GetEventPosition() - 1, 1, made[i + 2]->GetEventPosition() + 1);
        }
        At(1).UpdateVerticalEvents();
    }

    std::string Events()
    {
        std::vector<CVerticalEventChunk*> events;
        At(1).CollectVerticalEvents(events);
        std::ostringstream out;
        for (std::size_t e = 0; e < events.size(); ++e) {
            // The notated time: a grace note sounded on the beat delays its main note's sound, not its place.
            out << (e ? " | " : "") << (events[e]->GetTimePosition() - events[e]->GetGraceDelay()) / kUnit << ':';
            bool first = true;
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* chunk = events[e]->GetVoiceChunk(slot);
                if (!chunk)
                    continue;
                out << (first ? "" : " ") << (chunk->AsStem() ? 's' : 'r') << chunk->GetDurationCode()
                    << std::string(static_cast<std::size_t>(chunk->GetDots()), '.')
                    << (chunk->GetTupletCount() ? "t" : "") << (events[e]->IsGrace() ? "g" : "") << 'v' << slot;
                first = false;
            }
        }
        return out.str();
    }

private:
    std::vector<std::pair<CBeamChunkData*, CStemChunk*>> pendingBeams;
};

// Nine eighths beamed in threes, from `at` across the measure; the first group with its 3 printed.
std::vector<TItem> RunningTriplets()
{
    std::vector<TItem> items;
    for (int i = 0; i < 9; ++i)
        items.push_back({.position = 1000 + 3400 * i, .code = 5, .beam = 1 + i / 3, .tuplet = i == 0});
    return items;
}

TEST(RecogMeasureCheck, ReadingsThatFillTheMeasure)
{
    const std::vector<TCase> cases = {
        {"running triplet eighths in 3/4, a 3 printed on the first group only: every group a triplet", 3, 4, true,
         RunningTriplets(),
         "0:s5tv0 | 4:s5tv0 | 8:s5tv0 | 12:s5tv0 | 16:s5tv0 | 20:s5tv0 | 24:s5tv0 | 28:s5tv0 | 32:s5tv0",
         {1, 1, 0, 1}},
        {"the same with \"Implied\" off: the printed triplet only, the measure left as read and counted", 3, 4, false,
         RunningTriplets(),
         "0:s5tv0 | 4:s5tv0 | 8:s5tv0 | 12:s5v0 | 18:s5v0 | 24:s5v0 | 30:s5v0 | 36:s5v0 | 42:s5v0",
         {1, 0, 1, 0}},
        {"three beamed eighths that fill 3/8 stay eighths with \"Implied\" on", 3, 8, true,
         {{.position = 2000, .code = 5, .beam = 1}, {.position = 12000, .code = 5, .beam = 1},
          {.position = 22000, .code = 5, .beam = 1}},
         "0:s5v0 | 6:s5v0 | 12:s5v0", {1, 0, 0, 0}},
        {"a small head before a whole note: a grace note, the whole note on beat 1", 4, 4, false,
         {{.position = 1500, .code = 5, .head = 26}, {.position = 6000, .code = 2, .stem = 1, .notes = 2}},
         "0:s5gv0 | 0:s2v0", {1, 1, 0, 1}},
        {"sixteenths whose second flag was not seen: the eighth among them is a sixteenth again", 2, 4, false,
         {{.position = 1000, .code = 4}, {.position = 10000, .code = 6}, {.position = 15000, .code = 5},
          {.position = 20000, .code = 6}, {.position = 25000, .code = 6}},
         "0:s4v0 | 12:s6v0 | 15:s6v0 | 18:s6v0 | 21:s6v0", {1, 1, 0, 1}},
        {"a staccato dot beside a head read as a rhythm dot: the quarter loses it", 3, 4, false,
         {{.position = 1000, .code = 4}, {.position = 11000, .code = 4, .dots = 1}, {.position = 22000, .code = 4}},
         "0:s4v0 | 12:s4v0 | 24:s4v0", {1, 1, 0, 1}},
        {"a dotted eighth whose dot was lost, beamed to its sixteenth: the dot comes back", 2, 4, false,
         {{.position = 1000, .code = 5, .beam = 1}, {.position = 8000, .code = 6, .beam = 1},
          {.position = 16000, .code = 4}},
         "0:s5.v0 | 9:s6v0 | 12:s4v0", {1, 1, 0, 1}},
        {"a dotted rhythm twice, both dots lost: both come back as one change", 2, 4, false,
         {{.position = 1000, .code = 5, .beam = 1}, {.position = 8000, .code = 6, .beam = 1},
          {.position = 16000, .code = 5, .beam = 2}, {.position = 24000, .code = 6, .beam = 2}},
         "0:s5.v0 | 9:s6v0 | 12:s5.v0 | 21:s6v0", {1, 1, 0, 1}},
        {"an eighth and a sixteenth under two beams are no dotted pair: kept as read and counted", 2, 4, false,
         {{.position = 1000, .code = 5, .beam = 1}, {.position = 4000, .code = 5, .beam = 1},
          {.position = 8000, .code = 6, .beam = 2}, {.position = 12000, .code = 6, .beam = 2},
          {.position = 16000, .code = 4}},
         "0:s5v0 | 6:s5v0 | 12:s6v0 | 15:s6v0 | 18:s4v0", {1, 0, 1, 0}},
        {"two voices: half notes up; a quarter rest, a half chord and a quarter down, each at its own time", 4, 4,
         false,
         {{.position = 1000, .code = 3, .stem = 1},
          {.position = 1000, .code = 4, .rest = true, .restStep = kMiddleLine - 4},
          {.position = 8000, .code = 3, .stem = -1, .notes = 2},
          {.position = 16000, .code = 3, .stem = 1},
          {.position = 24000, .code = 4, .stem = -1}},
         "0:s3v0 r4v1 | 12:s3v1 | 24:s3v0 | 36:s4v1", {1, 1, 0, 1}},
        {"four unbeamed dotted quarters in 2/2, tremolo notes written three in the time of two: one triplet over "
         "them, printed or not, \"Implied\" off",
         2, 2, false,
         {{.position = 1000, .code = 4, .dots = 1}, {.position = 9000, .code = 4, .dots = 1},
          {.position = 17000, .code = 4, .dots = 1}, {.position = 25000, .code = 4, .dots = 1}},
         "0:s4.tv0 | 12:s4.tv0 | 24:s4.tv0 | 36:s4.tv0", {1, 1, 0, 1}},
        {"dotted sixteenths one after another under one beam: staccato dots read as rhythm dots, all lost at once", 2,
         4, false,
         {{.position = 1000, .code = 6, .dots = 1, .beam = 1}, {.position = 4000, .code = 6, .dots = 1, .beam = 1},
          {.position = 7000, .code = 6, .dots = 1, .beam = 1}, {.position = 10000, .code = 6, .dots = 1, .beam = 1},
          {.position = 16000, .code = 4}},
         "0:s6v0 | 3:s6v0 | 6:s6v0 | 9:s6v0 | 12:s4v0", {1, 1, 0, 1}},
        {"three quarters in 4/4 with nothing to read otherwise: kept as read and counted", 4, 4, true,
         {{.position = 1000, .code = 4}, {.position = 11000, .code = 4}, {.position = 22000, .code = 4}},
         "0:s4v0 | 12:s4v0 | 24:s4v0", {1, 0, 1, 0}},
    };
    for (const TCase& c : cases) {
        CCheckDocument doc(c);
        const TMeasureCheckResult got = CheckRecognisedMeasures(doc.Score(), {.impliedTuplets = c.implied});
        EXPECT_EQ(doc.Events(), c.expected) << c.what;
        EXPECT_EQ(got.checked, c.result.checked) << c.what;
        EXPECT_EQ(got.mended, c.result.mended) << c.what;
        EXPECT_EQ(got.unfilled, c.result.unfilled) << c.what;
        EXPECT_EQ(got.changes, c.result.changes) << c.what;
    }
}

// A first measure (a pickup) and a last one may be short; only running over is mended there.
TEST(RecogMeasureCheck, APickupMayBeShort)
{
    TCase c{"pickup", 3, 4, true, {}, "", {}};
    CCheckDocument doc(c);
    doc.AddStem(0, 20000, 0, 4);
    doc.AddStem(2, 5000, 0, 4);
    const TMeasureCheckResult got = CheckRecognisedMeasures(doc.Score(), {.impliedTuplets = true});
    EXPECT_EQ(got.checked, 2);
    EXPECT_EQ(got.unfilled, 0);
    EXPECT_EQ(got.changes, 0);
}

// A barline read inside a measure of 6/8 (the stems of a chord standing one above the other on every staff) cuts
// it after its first eighth: the second and the third column of the fixture hold `before` and `after` eighths.
// Together they fill the measure and become one when the third column goes on the second's line; not when they
// run over or fall short together, nor across a line's end.
TEST(RecogMeasureCheck, TwoColumnsOfALineThatFillOneMeasureTogetherAreJoined)
{
    struct TJoin {
        const char* what;
        int before, after;
        bool sameLine;
        int joined;
    };
    const std::vector<TJoin> cases{
        {"one eighth and five", 1, 5, true, 1},
        {"three and three", 3, 3, true, 1},
        {"two and five run over", 2, 5, true, 0},
        {"one and four fall short", 1, 4, true, 0},
        {"one and five across a line's end", 1, 5, false, 0},
    };
    for (const TJoin& j : cases) {
        TCase c{j.what, 6, 8, false, {}, "", {}};
        CCheckDocument doc(c);
        doc.Grid().GetSystem(2)->GetBeginBarline()->SetParam(
            CBarlineChunk::kParamBreak, j.sameLine ? CBarlineChunk::kBreakJoin : CBarlineChunk::kBreakNone);
        for (int i = 0; i < j.before; ++i)
            doc.AddStem(1, 2000 + 5000 * i);
        for (int i = 0; i < j.after; ++i)
            doc.AddStem(2, 2000 + 5000 * i);
        const TMeasureCheckResult got = CheckRecognisedMeasures(doc.Score(), {});
        EXPECT_EQ(got.joined, j.joined) << j.what;
        ASSERT_EQ(doc.Grid().GetSystemCount(), 3 - j.joined) << j.what;
        if (j.joined) {
            std::vector<CVerticalEventChunk*> events;
            doc.At(1).CollectVerticalEvents(events);
            EXPECT_EQ(events.size(), static_cast<std::size_t>(j.before + j.after)) << j.what;
            EXPECT_EQ(got.unfilled, 0) << j.what << ": the joined measure fills its time";
            EXPECT_EQ(events.back()->GetTimePosition(), 5 * CDurationChunk::kWholeNote / 8) << j.what;
        }
        std::string why;
        EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << j.what << ": " << why;
    }
}

// The stems of a chord read as a barline take their heads' time with them: on two staves of 6/8 a column of one
// eighth and one of `after` eighths. Short of the measure by the same eighth on both staves, they are one measure
// with its chord lost; short by different times, or by more than a quarter of the measure, they stay apart.
TEST(RecogMeasureCheck, ColumnsShortOfAMeasureAlikeOnEveryStaffAreJoined)
{
    struct TLost {
        const char* what;
        std::vector<int> after;  // per staff
        int joined;
    };
    const std::vector<TLost> cases{
        {"an eighth lost on both staves", {4, 4}, 1},
        {"an eighth lost on one, two on the other", {4, 3}, 0},
        {"three eighths lost on both", {2, 2}, 0},
    };
    for (const TLost& c : cases) {
        notationtest::NotationDocument doc(2, 3);
        CTimeSignatureChunk* time = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(0));
        doc.Grid().LinkTimeSignatures();
        time->SetValues(6, 8, true);
        doc.Grid().GetSystem(2)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakJoin);
        const auto eighth = [&](int column, int staff, std::int32_t position) {
            CVerticalEventChunk* event = doc.AddEvent(column, position, staff);
            auto* stem = new CStemChunk(doc.NewId(), 5, 0);
            EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
            stem->AddNote(doc.NewId(), kOwn | 32772);
        };
        for (int staff = 0; staff < 2; ++staff) {
            eighth(1, staff, 2000);
            for (int i = 0; i < c.after[static_cast<std::size_t>(staff)]; ++i)
                eighth(2, staff, 2000 + 5000 * i);
            doc.At(1, staff).UpdateVerticalEvents();
            doc.At(2, staff).UpdateVerticalEvents();
        }
        const TMeasureCheckResult got = CheckRecognisedMeasures(doc.Score(), {});
        EXPECT_EQ(got.joined, c.joined) << c.what;
        EXPECT_EQ(doc.Grid().GetSystemCount(), 3 - c.joined) << c.what;
        std::string why;
        EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << c.what << ": " << why;
    }
}

// Only some staves keep the chord whose stems were read as the barline (on the others the stems took their heads
// with them): on three staves of 6/8 the second column holds `before` eighths and the third `after`, per staff.
// Where the staves that keep the chord fill the measure together and the others fall short of it by one same time,
// a quarter of the measure at most, the columns are one measure; not where a staff fills a column alone (the
// barline is real), nor where the staves fall short by different times or by more.
TEST(RecogMeasureCheck, ColumnsThatSomeStavesFillAndOthersFallShortOfAlikeAreJoined)
{
    struct TLost {
        const char* what;
        std::vector<int> before, after;  // per staff
        int joined;
    };
    const std::vector<TLost> cases{
        {"kept on one staff, an eighth lost on two", {1, 0, 0}, {5, 5, 5}, 1},
        {"kept on two staves, lost on one", {1, 1, 0}, {5, 5, 5}, 1},
        {"lost on two by different times", {1, 0, 0}, {5, 5, 4}, 0},
        {"a staff fills the third column alone", {1, 0, 0}, {5, 6, 5}, 0},
        {"two eighths lost", {2, 0, 0}, {4, 4, 4}, 0},
        {"nothing kept whole", {0, 0, 0}, {5, 5, 5}, 0},
    };
    for (const TLost& c : cases) {
        notationtest::NotationDocument doc(3, 3);
        CTimeSignatureChunk* time = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(0));
        doc.Grid().LinkTimeSignatures();
        time->SetValues(6, 8, true);
        doc.Grid().GetSystem(2)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakJoin);
        const auto eighth = [&](int column, int staff, std::int32_t position) {
            CVerticalEventChunk* event = doc.AddEvent(column, position, staff);
            auto* stem = new CStemChunk(doc.NewId(), 5, 0);
            EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
            stem->AddNote(doc.NewId(), kOwn | 32772);
        };
        for (int staff = 0; staff < 3; ++staff) {
            const auto s = static_cast<std::size_t>(staff);
            for (int i = 0; i < c.before[s]; ++i)
                eighth(1, staff, 2000 + 5000 * i);
            for (int i = 0; i < c.after[s]; ++i)
                eighth(2, staff, 2000 + 5000 * i);
            doc.At(1, staff).UpdateVerticalEvents();
            doc.At(2, staff).UpdateVerticalEvents();
        }
        const TMeasureCheckResult got = CheckRecognisedMeasures(doc.Score(), {});
        EXPECT_EQ(got.joined, c.joined) << c.what;
        EXPECT_EQ(doc.Grid().GetSystemCount(), 3 - c.joined) << c.what;
        if (c.joined) {
            std::vector<CVerticalEventChunk*> events;
            doc.At(1, 0).CollectVerticalEvents(events);
            EXPECT_EQ(events.size(), static_cast<std::size_t>(c.before[0] + c.after[0])) << c.what;
        }
        std::string why;
        EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << c.what << ": " << why;
    }
}

}  // namespace measurechecktest
