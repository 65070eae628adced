// The typed lists that editing commands gather from a selection: collecting by kind, keeping one staff, sorting
// into score order, and the position queries.

#include <gtest/gtest.h>

#include "notation/RestChunk.h"
#include "score/ChunkListManager.h"
#include "tests/notation/NotationFixture.h"

using namespace notationtest;

namespace {
// Fills documents of two staves and three systems with stems, rests and clefs, collects them into
// the typed list managers and checks what the lists hold. Collect filters a mixed object list by
// kind and appends; KeepStaff and KeepEvent then narrow the list, and Sort brings it into score
// order. The queries for lowest and highest position work on vertical words, not on places along
// the measure. Collected order matters throughout, because narrowing preserves it and sorting
// falls back on it for equal keys.
struct ListDocument : NotationDocument {
    ListDocument() : NotationDocument(2, 3) {}

    CStemChunk* Stem(CVerticalEventChunk* event, std::initializer_list<std::int32_t> words, int slot = -1)
    {
        auto* stem = new CStemChunk(NewId(), 4, 0);
        for (std::int32_t word : words)
            stem->AddNote(NewId(), word);
        EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
        return stem;
    }
};
}  // namespace

TEST(ChunkListManager, CollectTakesOnlyItsKinds)
{
    ListDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 1000);
    CStemChunk* stem = doc.Stem(event, {0x88004});
    auto* rest = new CRestChunk(doc.NewId());
    ASSERT_TRUE(event->AddVoiceChunk(rest, -1));
    CClefChunk* clef = doc.AddClef(0, 0, CClefChunk::kBass);
    const CScoreObjectList source{stem, rest, stem->GetNote(0), clef};

    CDurationChunkListManager durations;
    CNoteChunkListManager notes;
    CStemListManager stems;
    CVeListManager events;
    EXPECT_EQ(durations.Collect(source), 2);
    EXPECT_EQ(notes.Collect(source), 1);
    EXPECT_EQ(stems.Collect(source), 1);
    // The stem's event is not in the source list, and Collect does not climb from a stem to the
    // event that holds it.
    EXPECT_EQ(events.Collect(source), 0);
    EXPECT_EQ(durations.GetFirst(), stem);
    EXPECT_EQ(durations.GetLast(), rest);
    EXPECT_EQ(events.Collect({event}), 1) << "a further collect appends";
    // The same source a second time lists the stem and the rest again, giving 2 + 2 entries:
    // duplicates are not dropped.
    EXPECT_EQ(durations.Collect(source), 2);
    EXPECT_EQ(durations.GetCount(), 4) << "entries already listed stay";
}

TEST(ChunkListManager, KeepStaffKeepsTheOrderOfTheStaffsEntries)
{
    ListDocument doc;
    CStemChunk* a = doc.Stem(doc.AddEvent(1, 1000, 0), {0x88004});
    CStemChunk* b = doc.Stem(doc.AddEvent(0, 1000, 1), {0x88004});
    CStemChunk* c = doc.Stem(doc.AddEvent(0, 5000, 0), {0x88004});
    CStemListManager stems;
    stems.Collect({a, b, c});
    const CStaff* top = doc.At(0, 0).GetStaff();
    EXPECT_EQ(stems.KeepStaff(top), 2);
    // In score order c comes before a, as it lies in system 0 and a in system 1; the collected
    // order wins here.
    EXPECT_EQ(stems.GetList(), (std::list<CStemChunk*>{a, c}));

    CStemListManager other;
    other.Collect({a, c});
    EXPECT_EQ(other.KeepStaff(doc.At(0, 1).GetStaff()), 0);
    EXPECT_TRUE(other.IsEmpty());
}

TEST(ChunkListManager, SortOrdersBySystemThenPositionAndKeepsEqualKeysInOrder)
{
    ListDocument doc;
    CStemChunk* later = doc.Stem(doc.AddEvent(1, 100), {0x88004});
    CStemChunk* earlier = doc.Stem(doc.AddEvent(0, 30000), {0x88004});
    CVerticalEventChunk* shared = doc.AddEvent(2, 5000);
    CStemChunk* second = doc.Stem(shared, {0x88002}, 1);
    CStemChunk* first = doc.Stem(shared, {0x88008}, 0);
    CStemListManager stems;
    stems.Collect({second, later, first, earlier});
    stems.Sort();
    EXPECT_EQ(stems.GetList(), (std::list<CStemChunk*>{earlier, later, second, first}))
        << "system 1 at 100 after system 0 at 30000; stems of one event keep their collected order";

    CDurationChunkListManager durations;
    // The two stems of the shared event are now collected the other way round and come out the
    // other way round, so neither slot nor word decides between them.
    durations.Collect({first, earlier, second});
    durations.Sort();
    EXPECT_EQ(durations.GetFirst(), earlier);
    EXPECT_EQ(durations.GetLast(), second);
}

TEST(ChunkListManager, NotesOfAChordSortByTheirWordAndGiveTheirRange)
{
    ListDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 1000);
    CStemChunk* chord = doc.Stem(event, {0x88002, 0x88006, 0x88004});
    CStemChunk* other = doc.Stem(doc.AddEvent(0, 9000), {0x88001});
    CNoteChunkListManager notes;
    notes.Collect({other->GetNote(0), chord->GetNote(2), chord->GetNote(0), chord->GetNote(1)});
    notes.Sort();
    std::vector<std::int32_t> words;
    for (const CNoteChunk* note : notes.GetList())
        words.push_back(note->GetPosition());
    // The event's place comes first and the word orders notes within it: 0x88001 is the lowest
    // word but belongs to the event at 9000, after the chord at 1000.
    EXPECT_EQ(words, (std::vector<std::int32_t>{0x88002, 0x88004, 0x88006, 0x88001}));
    std::int32_t low = 0;
    std::int32_t high = 0;
    notes.GetPositionRange(low, high);
    EXPECT_EQ(low, 0x88001);
    EXPECT_EQ(high, 0x88006);
    EXPECT_EQ(notes.KeepEvent(event), 3);
}

TEST(ChunkListManager, PositionQueriesOfEmptyLists)
{
    CStemListManager stems;
    EXPECT_EQ(stems.GetLowestPosition(), 2147483647);
    EXPECT_EQ(stems.GetHighestPosition(), 0);
    CVeListManager events;
    EXPECT_EQ(events.GetLowestPosition(), 2147483647);
    CNoteChunkListManager notes;
    std::int32_t low = 0;
    // Start values that differ from the expected results show that the call overwrites both. For
    // an empty list the lowest exceeds the highest, so callers can't treat the pair as a real
    // range.
    std::int32_t high = 1;
    notes.GetPositionRange(low, high);
    EXPECT_EQ(low, 2147483647);
    EXPECT_EQ(high, 0);

    ListDocument doc;
    CStemChunk* stem = doc.Stem(doc.AddEvent(0, 1000), {0x88002, 0x88008});
    stems.Collect({stem});
    // The stem's event stands at 1000, yet the answers are the outer words of its chord.
    EXPECT_EQ(stems.GetHighestPosition(), stem->GetTopWord(false));
    EXPECT_EQ(stems.GetLowestPosition(), stem->GetBottomWord(false));
    EXPECT_LT(stems.GetLowestPosition(), stems.GetHighestPosition());
}
