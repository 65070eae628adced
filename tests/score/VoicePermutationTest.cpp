// The voice order of a vertical event: the cheapest permutation of its four slots against the neighbouring event,
// the rules that bind a chunk to a slot, the default assignment and the operation recorded for a reorder.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "notation/BeamChunkData.h"
#include "score/VoicePermutation.h"
#include "tests/notation/NotationFixture.h"

using namespace notationtest;

namespace {
using TPermutation = TVoicePermutation::TPermutation;

// A voice at one staff height: its lowest and its highest word.
class HeightVoice : public TestVoice {
public:
    HeightVoice(std::uint32_t id, std::int32_t code, std::int32_t height) : TestVoice(id, code) { lowest = height; }
    std::int32_t GetHighestWord() const override { return lowest; }
};

struct VoiceDocument : NotationDocument {
    TestVoice* Voice(CVerticalEventChunk* event, int slot, std::int32_t height, std::int32_t code = 4)
    {
        auto* voice = new HeightVoice(NewId(), code, height);
        EXPECT_TRUE(event->AddVoiceChunk(voice, slot));
        event->GetMeasure()->UpdateVerticalEvents();
        return voice;
    }
    CStemChunk* Stem(CVerticalEventChunk* event, int slot, std::int32_t word)
    {
        auto* stem = new CStemChunk(NewId(), 4, 0);
        stem->AddNote(NewId(), word);
        EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
        event->GetMeasure()->UpdateVerticalEvents();
        return stem;
    }
    static TPermutation Compute(const CVerticalEventChunk* event)
    {
        TPermutation out{-1, -1, -1, -1};
        EXPECT_EQ(TVoicePermutation().Compute(event, out), 1);
        return out;
    }
};
}  // namespace

TEST(VoicePermutation, AFirstEventTakesTheDefaultAssignment)
{
    VoiceDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 1000);
    doc.Voice(event, 2, 100);
    EXPECT_EQ(VoiceDocument::Compute(event)[0], 2) << "a single stem moves to voice 0";

    VoiceDocument fixed;
    CVerticalEventChunk* held = fixed.AddEvent(0, 1000);
    fixed.Voice(held, 2, 100)->SetPermanentVoice(2);
    EXPECT_EQ(VoiceDocument::Compute(held), (TPermutation{0, 1, 2, 3})) << "a fixed voice stays";
}

TEST(VoicePermutation, TheDefaultPutsTheHigherChunkFirst)
{
    VoiceDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 1000);
    doc.Voice(event, 2, 100);
    doc.Voice(event, 3, 300);
    const TPermutation out = VoiceDocument::Compute(event);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 2);
}

TEST(VoicePermutation, EachVoiceContinuesTheNearestVoiceOfThePreviousEvent)
{
    VoiceDocument doc;
    CVerticalEventChunk* previous = doc.AddEvent(0, 1000);
    doc.Voice(previous, 0, 300);
    doc.Voice(previous, 1, 100);
    CVerticalEventChunk* event = doc.AddEvent(0, 9000);
    doc.Voice(event, 0, 110);
    doc.Voice(event, 1, 290);
    EXPECT_EQ(VoiceDocument::Compute(event), (TPermutation{1, 0, 2, 3}));
}

TEST(VoicePermutation, ABeamContinuationWinsOverCost)
{
    VoiceDocument doc;
    CVerticalEventChunk* previous = doc.AddEvent(0, 1000);
    doc.Stem(previous, 0, 0x88010);
    CStemChunk* beamed = doc.Stem(previous, 1, 0x88002);
    CVerticalEventChunk* event = doc.AddEvent(0, 9000);
    CStemChunk* high = doc.Stem(event, 0, 0x88010);
    EXPECT_EQ(VoiceDocument::Compute(event)[0], 0) << "alone, the high stem continues the high voice";

    auto* beam = new CBeamChunkData(doc.NewId());  // the staff owns it
    beam->SetStaff(doc.Grid().GetStaff(0));
    beam->AddStem(beamed);
    beam->AddStem(high);
    EXPECT_EQ(VoiceDocument::Compute(event)[1], 0) << "the beam keeps its stems in its voice";
}

TEST(VoicePermutation, WhenNoPermutationKeepsTheRulesTheDefaultIsTheAnswer)
{
    VoiceDocument doc;
    doc.Voice(doc.AddEvent(0, 1000), 0, 100);
    CVerticalEventChunk* event = doc.AddEvent(0, 9000);
    doc.Voice(event, 0, 300)->SetPermanentVoice(0);
    doc.Voice(event, 1, 200)->SetPermanentVoice(0);
    doc.Voice(event, 3, 100);
    TVoicePermutation computation;
    TPermutation out{};
    computation.Compute(event, out);
    EXPECT_TRUE(computation.GetValid().empty());
    EXPECT_EQ(out, (TPermutation{0, 1, 3, 2}));
}

TEST(VoicePermutation, EqualCostsKeepTheLexicographicallyFirstPermutation)
{
    // The new voice is as far from both voices of the previous event: putting it into slot 1 or slot 2 costs the
    // same, and 0132 comes before 0312.
    VoiceDocument doc;
    CVerticalEventChunk* previous = doc.AddEvent(0, 1000);
    doc.Voice(previous, 1, 50);
    doc.Voice(previous, 2, 50);
    CVerticalEventChunk* event = doc.AddEvent(0, 9000);
    doc.Voice(event, 3, 100);
    EXPECT_EQ(VoiceDocument::Compute(event), (TPermutation{0, 1, 3, 2}));
}

TEST(VoicePermutation, AGraceEventFollowsTheEventAfterIt)
{
    VoiceDocument doc;
    CVerticalEventChunk* previous = doc.AddEvent(0, 1000);
    doc.Voice(previous, 0, 100);
    CVerticalEventChunk* grace = doc.AddEvent(0, 9000);
    doc.Voice(grace, 3, 100, 5)->grace = true;
    grace->SetGrace(true);
    CVerticalEventChunk* following = doc.AddEvent(0, 17000);
    doc.Voice(following, 0, 300);
    doc.Voice(following, 1, 100);
    EXPECT_EQ(VoiceDocument::Compute(grace)[1], 3) << "matched with the voice of its height in the next event";
}

TEST(VoicePermutation, OnlyAReorderThatChangesSomethingIsRecorded)
{
    VoiceDocument doc;
    CVerticalEventChunk* event = doc.AddEvent(0, 1000);
    TestVoice* voice = doc.Voice(event, 0, 100);
    const std::size_t steps = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44000);
    event->ReorderVoicesWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps) << "the identity records nothing";
    EXPECT_EQ(event->GetVoiceChunk(0), voice);

    event->MoveVoiceSlot(0, 2);
    doc.CheckUndoRedo([&] { event->ReorderVoicesWithUndo(doc.Transaction()); });
    EXPECT_EQ(event->GetVoiceChunk(0), voice);
}

// The candidates are every assignment of chunks to slots that keeps the rules, each once, in the order of the
// first of the 24 permutations that makes it: worked out here from all 24 by the chunk in each slot.
TEST(VoicePermutation, EveryAssignmentIsACandidateOnceInTheOrderItFirstComes)
{
    struct TCase {
        const char* name;
        std::vector<int> slots;  // the slots that hold a chunk
        int fixedSlot;           // a slot whose chunk keeps its voice, -1 for none
    };
    const std::vector<TCase> cases = {
        {"one chunk", {2}, -1},
        {"two chunks", {0, 3}, -1},
        {"three chunks, one fixed", {1, 2, 3}, 2},
        {"four chunks", {0, 1, 2, 3}, -1},
    };
    for (const TCase& test : cases) {
        VoiceDocument doc;
        CVerticalEventChunk* event = doc.AddEvent(0, 1000);
        for (int slot : test.slots) {
            TestVoice* voice = doc.Voice(event, slot, 100 * (slot + 1));
            if (slot == test.fixedSlot)
                voice->SetPermanentVoice(slot);
        }
        std::vector<std::array<const CDurationChunk*, 4>> expected;
        std::vector<TPermutation> expectedOrders;
        TPermutation order{0, 1, 2, 3};
        do {
            std::array<const CDurationChunk*, 4> placed{};
            bool keeps = true;
            for (int i = 0; i < 4; ++i) {
                placed[static_cast<std::size_t>(i)] = event->GetVoiceChunk(order[static_cast<std::size_t>(i)]);
                const CDurationChunk* chunk = placed[static_cast<std::size_t>(i)];
                if (chunk && chunk->GetPermanentVoice() != -1 && chunk->GetPermanentVoice() != i)
                    keeps = false;
            }
            if (keeps && std::find(expected.begin(), expected.end(), placed) == expected.end()) {
                expected.push_back(placed);
                expectedOrders.push_back(order);
            }
        } while (std::next_permutation(order.begin(), order.end()));

        TVoicePermutation computation;
        computation.AddAllCandidates(event);
        std::vector<TPermutation> orders;
        for (const auto& candidate : computation.GetValid())
            orders.push_back(candidate.GetPermutation());
        EXPECT_EQ(orders, expectedOrders) << test.name;
    }
}

// A main event is weighed against the previous main event, whose empty slots take the chunks of earlier events that
// still sound. Given the measure's earlier main events, the answer is the one the walk through the measure finds;
// here a half note two events back fills the previous event's empty slot 0 and draws the new voice to it, where
// the previous event alone would leave it in slot 1.
TEST(VoicePermutation, TheEarlierEventsGivenAgreeWithTheWalk)
{
    VoiceDocument doc;
    CVerticalEventChunk* first = doc.AddEvent(0, 1000);
    doc.Voice(first, 0, 100, 3);  // a half note, low
    doc.Voice(first, 1, 500);
    CVerticalEventChunk* second = doc.AddEvent(0, 9000);
    doc.Voice(second, 1, 500);
    CVerticalEventChunk* third = doc.AddEvent(0, 17000);
    doc.Voice(third, 2, 100);
    ASSERT_LT(first->GetTimePosition(), second->GetTimePosition());
    ASSERT_LT(second->GetTimePosition(), third->GetTimePosition());

    const std::vector<CVerticalEventChunk*> earlier = {first, second};
    const auto after = [&](std::vector<CVerticalEventChunk*> events) {
        TPermutation out{-1, -1, -1, -1};
        EXPECT_EQ(TVoicePermutation().ComputeAfter(third, events, out), 1);
        return out;
    };
    EXPECT_EQ(after(earlier), VoiceDocument::Compute(third));
    EXPECT_EQ(after(earlier)[0], 2) << "the new voice continues the held half note";
    EXPECT_EQ(after({second})[1], 2) << "without the half note it continues the only voice before it";

    // The first main event of a measure has nothing before it and takes the default assignment.
    TPermutation alone{-1, -1, -1, -1};
    TVoicePermutation().ComputeAfter(first, {}, alone);
    EXPECT_EQ(alone, VoiceDocument::Compute(first));
}

// Reordering the voices of a measure gathers its main events on the way: the result is the one of reordering each
// event by itself, in order.
TEST(VoicePermutation, AMeasureReordersAsItsEventsOneByOne)
{
    const auto build = [](VoiceDocument& doc) {
        CVerticalEventChunk* first = doc.AddEvent(0, 1000);
        doc.Voice(first, 0, 100, 3);
        doc.Voice(first, 1, 500);
        CVerticalEventChunk* second = doc.AddEvent(0, 9000);
        doc.Voice(second, 1, 500);
        CVerticalEventChunk* third = doc.AddEvent(0, 17000);
        doc.Voice(third, 2, 100);
        doc.Voice(third, 3, 520);
        return std::vector<CVerticalEventChunk*>{first, second, third};
    };
    const auto order = [](const std::vector<CVerticalEventChunk*>& events) {
        std::vector<std::int32_t> heights;
        for (const CVerticalEventChunk* event : events) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const CDurationChunk* chunk = event->GetVoiceChunk(slot);
                heights.push_back(chunk ? chunk->GetLowestWord() : -1);
            }
        }
        return heights;
    };

    VoiceDocument whole;
    const std::vector<CVerticalEventChunk*> wholeEvents = build(whole);
    const std::vector<std::int32_t> built = order(wholeEvents);
    whole.Transaction().Begin(44000);
    whole.At(0).RefreshOwnVerticalEvents(whole.Transaction());
    whole.Transaction().End();

    VoiceDocument single;
    const std::vector<CVerticalEventChunk*> singleEvents = build(single);
    single.Transaction().Begin(44000);
    for (CVerticalEventChunk* event : singleEvents)
        event->ReorderVoicesWithUndo(single.Transaction());
    single.At(0).UpdateVerticalEvents();
    single.Transaction().End();

    EXPECT_EQ(order(wholeEvents), order(singleEvents));
    EXPECT_NE(order(wholeEvents), built) << "the voices were moved";
}
