/*
 * Checks the predicates that sort events and measures, and the stable merge sort. The predicates
 * are tried on pairs in both directions, because a pair for which both answers are false counts as
 * equal and keeps the order it already had. This is why stability matters: events of one tick that
 * no rule separates must stay as they were inserted. The sort is compared with the standard
 * library's and also given a predicate that contradicts itself.
 */
#include "midi/MidiOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/ObjectArena.h"

#include "tests/midi/MidiFixture.h"

namespace {

using namespace miditest;

constexpr int kEot = CMidiTrackEvent::kMetaEndOfTrack;

// The meaning of subKind depends on the status: the controller number for 0xB0 and the meta type
// for 0xFF. The value is used by the controller cases only.
struct CEventSpec {
    int status;
    std::int32_t start;
    int subKind = 0;
    int value = 0;
};

// aFirst and bFirst are the expected answers for (a, b) and (b, a). Both false means that neither
// has to go first.
struct COrderCase {
    const char* what;
    CEventSpec a, b;
    bool aFirst, bFirst;
};

TEST(MidiOrder, EventOrderTable)
{
    // The start decides before the kind does, as the first case shows. At one start the order is
    // note-offs, program changes, then controllers and note-ons, with the end of track last. Among
    // controllers only number 64 is sorted, by its value.
    const COrderCase cases[] = {
        {"earlier start first", {0x90, 10}, {0x80, 20}, true, false},
        {"note-off before note-on at one start", {0x80, 5}, {0x90, 5}, true, false},
        {"two note-offs keep their order", {0x80, 5}, {0x80, 5}, false, false},
        {"end of track after a note-on", {0x90, 5}, {0xFF, 5, kEot}, true, false},
        {"end of track after a note-off", {0x80, 5}, {0xFF, 5, kEot}, true, false},
        {"end of track after a program change", {0xC0, 5}, {0xFF, 5, kEot}, true, false},
        {"two ends of track keep their order", {0xFF, 5, kEot}, {0xFF, 5, kEot}, false, false},
        {"program change before a controller", {0xC0, 5}, {0xB0, 5, 7, 100}, true, false},
        {"program change before a note-on", {0xC0, 5}, {0x90, 5}, true, false},
        {"two program changes keep their order", {0xC0, 5}, {0xC0, 5}, false, false},
        {"note-off before a program change", {0x80, 5}, {0xC0, 5}, true, false},
        {"pedal up before pedal down", {0xB0, 5, 64, 0}, {0xB0, 5, 64, 127}, true, false},
        {"equal pedals keep their order", {0xB0, 5, 64, 0}, {0xB0, 5, 64, 0}, false, false},
        {"other controllers keep their order", {0xB0, 5, 7, 0}, {0xB0, 5, 7, 127}, false, false},
        {"two note-ons keep their order", {0x90, 5}, {0x90, 5}, false, false},
    };
    for (const auto& c : cases) {
        CTestEvent a(1, c.a.status, c.a.start, c.a.subKind, c.a.value);
        CTestEvent b(2, c.b.status, c.b.start, c.b.subKind, c.b.value);
        EXPECT_EQ(EventBefore(&a, &b), c.aFirst) << c.what;
        EXPECT_EQ(EventBefore(&b, &a), c.bFirst) << c.what << " (reversed)";
        // Sorting needs an order that is never true both ways, otherwise its result would depend
        // on which element is asked about first.
        EXPECT_FALSE(EventBefore(&a, &b) && EventBefore(&b, &a)) << c.what << ": never both ways";
    }
}

TEST(MidiOrder, WrittenOrderUsesWrittenStartsAndNoPedalRule)
{
    CTestEvent a(1, 0x90, 50);
    CTestEvent b(2, 0x90, 10);
    // a is played at 50 but written at 0, so it follows b in the played order and precedes it in
    // the written one.
    a.SetWrittenStart(0);
    EXPECT_TRUE(EventBeforeByWrittenStart(&a, &b));
    EXPECT_FALSE(EventBefore(&a, &b));
    CTestEvent up(3, 0xB0, 0, 64, 0);
    CTestEvent down(4, 0xB0, 0, 64, 127);
    EXPECT_FALSE(EventBeforeByWrittenStart(&up, &down));
    CTestEvent off(5, 0x80, 0);
    CTestEvent on(6, 0x90, 0);
    EXPECT_TRUE(EventBeforeByWrittenStart(&off, &on));
}

TEST(MidiOrder, AcrossMeasuresAndInTheQueue)
{
    CMidiDoc d;
    CMidiPart* a = d.MakePart(0, 4);  // global tracks 0
    CMidiPart* b = d.MakePart(3, 4);  // global tracks 1 to 4
    // late has the smaller start within its measure, 0 against 400, so comparing starts alone
    // would give the wrong order. A null event sorts behind any real one.
    CMidiTrackEvent* late = d.AddEvent(b->GetTrack(1)->GetMeasureByIndex(1), 0x90, 0);
    CMidiTrackEvent* early = d.AddEvent(b->GetTrack(1)->GetMeasureByIndex(0), 0x90, 400);
    EXPECT_TRUE(EventBeforeInTrack(early, late)) << "system index decides first";
    EXPECT_FALSE(EventBeforeInTrack(late, early));
    EXPECT_FALSE(EventBeforeInTrack(nullptr, early));
    EXPECT_TRUE(EventBeforeInTrack(early, nullptr));

    CMidiMeasure* onTrack1 = b->GetTrack(0)->GetMeasureByIndex(3);
    CMidiMeasure* onTrack4 = b->GetTrack(3)->GetMeasureByIndex(3);
    ASSERT_EQ(b->GetTrack(0)->GetGlobalNumber(), 1);
    ASSERT_EQ(b->GetTrack(3)->GetGlobalNumber(), 4);
    EXPECT_TRUE(MeasureBeforeInQueue(onTrack4, onTrack1)) << "the larger global track number goes first";
    EXPECT_FALSE(MeasureBeforeInQueue(onTrack1, onTrack4));
    // Track 0 would lose to track 4 within one column, so this shows that the column, 2 against 3,
    // is compared first.
    EXPECT_TRUE(MeasureBeforeInQueue(a->GetTrack(0)->GetMeasureByIndex(2), onTrack4)) << "smaller column first";
}

// The merge sort orders as std::stable_sort does, for lists of every length from empty to past a few powers of two
// (an odd and an even number of merge passes) with many equal keys; and the list keeps its own room (a list of an
// arena would leave a block behind at every sort).
TEST(MidiOrder, TheMergeSortAgreesWithTheStandardStableSortAndKeepsItsRoom)
{
    std::uint32_t state = 12345;
    // A fixed seed makes each run use the same keys. They come from the upper half of the state,
    // because the low bits of such a generator repeat quickly, and there are just seven values, so
    // longer lists have many ties.
    const auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) % 7);
    };
    for (std::size_t size = 0; size <= 70; ++size) {
        for (int round = 0; round < 3; ++round) {
            TArenaVector<std::pair<int, int>> items;
            // Rounds 0 and 1 take random keys, round 2 falling ones in groups: seven items get 2,
            // 2, 1, 1, 1, 0, 0. The second member is the original position, which the predicate
            // ignores but the comparison of results does not, so swapped ties are noticed.
            for (std::size_t k = 0; k < size; ++k)
                items.emplace_back(round == 2 ? static_cast<int>(size - k) / 3 : next(), static_cast<int>(k));
            std::vector<std::pair<int, int>> expected(items.begin(), items.end());
            const auto byKey = [](const auto& x, const auto& y) { return x.first < y.first; };
            std::stable_sort(expected.begin(), expected.end(), byKey);
            // Taken after the list is filled, so growth while adding items cannot change it; a
            // different address after the sort would mean the list had exchanged its storage.
            const auto* room = items.data();
            StableMergeSort(items, byKey);
            EXPECT_TRUE(std::equal(items.begin(), items.end(), expected.begin(), expected.end()))
                << size << " items, round " << round;
            EXPECT_EQ(items.data(), room) << size << " items";
        }
    }
}

TEST(MidiOrder, TheMergeSortIsStable)
{
    // The second numbers are the original positions, so within each key they must still rise after
    // sorting.
    std::vector<std::pair<int, int>> items = {{3, 0}, {1, 1}, {3, 2}, {2, 3}, {1, 4}, {3, 5}, {2, 6}};
    StableMergeSort(items, [](const auto& x, const auto& y) { return x.first < y.first; });
    EXPECT_EQ(items, (std::vector<std::pair<int, int>>{{1, 1}, {1, 4}, {2, 3}, {2, 6}, {3, 0}, {3, 2}, {3, 5}}));
    // A predicate that answers true both ways must not take the sort out of bounds.
    std::vector<int> any = {5, 4, 3, 2, 1, 0, 9};
    StableMergeSort(any, [](int, int) { return true; });
    EXPECT_EQ(any.size(), 7u);
}

}  // namespace
