// Walks of the model in time order: one track, merged tracks, repeat-last measures and play sequences with jumps,
// forward and backward, and seeks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MidiFixture.h"
#include "midi/MidiIterator.h"
#include "midi/PlaySequence.h"

using namespace miditest;

namespace {

// One step of a walk: the time and the event's id, or -1 for a boundary without event.
struct CStep {
    std::int32_t time;
    std::int32_t id;
    // Member-wise equality lets a whole walk be compared with a list of expected steps in one
    // check.
    bool operator==(const CStep&) const = default;
};

// With this operator a failed comparison prints steps as time:id instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const CStep& step)
{
    return out << step.time << ":" << step.id;
}

// Collects steps from wherever the iterator stands, so it can be used again after a seek. The
// limit ends the walk if an iterator never reports its end, and the test then fails instead of
// hanging.
template <typename Iterator> std::vector<CStep> Walk(Iterator& iterator, int limit = 100)
{
    std::vector<CStep> steps;
    while (limit-- > 0 && iterator.Next()) {
        const CMidiTrackEvent* event = iterator.GetPosition().GetEvent();
        steps.push_back({iterator.GetTime(0), event ? event->GetId() : -1});
    }
    return steps;
}

// Two tracks over four 4/4 systems (480 ticks each).
struct CWalkFixture : CTrackDoc {
    CWalkFixture() : CTrackDoc(2, 4) { second = part->GetTrack(2); }
    CMidiMeasure* M2(int i) const { return second->GetMeasureByIndex(i); }
    std::vector<CMidiSystem*> Systems(const std::vector<int>& indexes) const
    {
        std::vector<CMidiSystem*> systems;
        for (int i : indexes)
            systems.push_back(part->GetSystem(i));
        return systems;
    }
    CMidiTrack* second;
};

}  // namespace

TEST(MidiIterator, OneTrackForwardAndBackwardSkippingEmptyMeasures)
{
    CWalkFixture f;
    const int a = f.AddEvent(f.M(0), 0xB0, 10)->GetId();
    const int b = f.AddEvent(f.M(0), 0xB0, 20)->GetId();
    const int c = f.AddEvent(f.M(2), 0xB0, 5)->GetId();
    // The first argument is the direction, 1 for forward and 0 for backward. Measure 1 is empty
    // and adds no step, and the event at offset 5 of measure 2 is met at 2 * 480 + 5 = 965.
    CMidiTrackIterator forward(1, f.track, nullptr, false);
    EXPECT_TRUE(forward.IsReset());
    EXPECT_EQ(Walk(forward), (std::vector<CStep>{{10, a}, {20, b}, {965, c}}));
    EXPECT_TRUE(forward.IsAtEnd());

    CMidiTrackIterator backward(0, f.track, nullptr, false);
    EXPECT_EQ(Walk(backward), (std::vector<CStep>{{965, c}, {20, b}, {10, a}}));

    CMidiTrackIterator sought(1, f.track, nullptr, false);
    sought.Seek(0, 960);
    EXPECT_EQ(Walk(sought), (std::vector<CStep>{{965, c}})) << "a seek to a system's start delivers its first event";
    sought.Seek(0, 15);
    EXPECT_EQ(Walk(sought), (std::vector<CStep>{{20, b}, {965, c}}));
    // This turns the iterator round, though it was built to walk forward. The event at tick 20
    // itself is left out, so the sought tick is an exclusive bound going backward.
    sought.SeekInDirection(0, 0, 20);
    EXPECT_EQ(Walk(sought), (std::vector<CStep>{{10, a}})) << "backward from a tick delivers what lies before it";
}

TEST(MidiIterator, ARepeatLastMeasurePlaysTheEarlierMeasureAtItsOwnTime)
{
    CWalkFixture f;
    const int a = f.AddEvent(f.M(0), 0xB0, 10)->GetId();
    // Measure 1 holds no events of its own. The event at offset 10 of measure 0 is delivered a
    // second time, at 480 + 10 = 490, and then the walk ends.
    f.M(1)->SetRepeatLast(true);
    CMidiTrackIterator walk(1, f.track, nullptr, false);
    ASSERT_TRUE(walk.Next());
    ASSERT_TRUE(walk.Next());
    EXPECT_EQ(walk.GetTime(0), 490);
    EXPECT_EQ(walk.GetPosition().GetEvent()->GetId(), a);
    EXPECT_EQ(walk.GetPosition().GetMeasure(), f.M(1)) << "the position records its own measure";
    EXPECT_FALSE(walk.Next());
}

TEST(MidiIterator, APlaySequenceRepeatsWithABoundaryAtTheJump)
{
    CWalkFixture f;
    const int a = f.AddEvent(f.M(0), 0xB0, 0)->GetId();
    const int b = f.AddEvent(f.M(3), 0xB0, 100)->GetId();
    // One pass over four systems takes 1920 ticks, so the event at 3 * 480 + 100 = 1540 returns at
    // 1920 + 1540 = 3460. At the jump the boundary comes before the event of the same tick, and
    // after it when walking backward.
    CPlaySequence sequence(f.Systems({0, 1, 2, 3, 0, 1, 2, 3}));
    CMidiTrackIterator walk(1, f.track, &sequence, false);
    EXPECT_EQ(Walk(walk), (std::vector<CStep>{{0, a}, {1540, b}, {1920, -1}, {1920, a}, {3460, b}}));

    CMidiTrackIterator back(0, f.track, &sequence, false);
    EXPECT_EQ(Walk(back), (std::vector<CStep>{{3460, b}, {1920, a}, {1920, -1}, {1540, b}, {0, a}}))
        << "the backward walk starts from the last entry's own start";

    CMidiTrackIterator second(1, f.track, &sequence, false);
    second.Seek(0, 1920);
    EXPECT_EQ(Walk(second), (std::vector<CStep>{{1920, a}, {3460, b}}))
        << "nothing of the first pass after a seek into the second";
    // A seek past the jump skips the boundary step, but the walk must still know which system was
    // played before it.
    second.Seek(0, 1920);
    ASSERT_TRUE(second.Next());
    EXPECT_EQ(second.GetPreviousPlayedSystem(), f.part->GetSystem(3)) << "the entry played before the jump";
}

TEST(MidiIterator, FlatWalkMergesTracksInTimeAndTrackOrder)
{
    CWalkFixture f;
    // The second track's event is added first, yet at the shared tick 50 the first track's event
    // is delivered first: order follows the tracks and not the ids. The backward walk is the exact
    // reverse.
    const int second = f.AddEvent(f.M2(0), 0xB0, 50)->GetId();
    const int first = f.AddEvent(f.M(0), 0xB0, 50)->GetId();
    const int early = f.AddEvent(f.M2(0), 0xB0, 5)->GetId();
    const int late = f.AddEvent(f.M(1), 0xB0, 0)->GetId();
    CMidiFlatIterator flat(1, f.midi, false);
    EXPECT_EQ(Walk(flat), (std::vector<CStep>{{5, early}, {50, first}, {50, second}, {480, late}}));
    EXPECT_TRUE(flat.IsAtEnd());

    CMidiFlatIterator back(0, f.midi, false);
    EXPECT_EQ(Walk(back), (std::vector<CStep>{{480, late}, {50, second}, {50, first}, {5, early}}));
}

TEST(MidiIterator, FlatWalkAlongASequenceDeliversOneBoundaryPerJump)
{
    CWalkFixture f;
    const int a = f.AddEvent(f.M(0), 0xB0, 0)->GetId();
    const int b = f.AddEvent(f.M2(1), 0xB0, 0)->GetId();
    // Both tracks pass the jump at tick 960, but the merged walk reports it once. In the second
    // pass b comes at 960 + 480 = 1440.
    CMidiFlatIterator flat(1, f.part, new CPlaySequence(f.Systems({0, 1, 0, 1})), true);
    EXPECT_EQ(Walk(flat), (std::vector<CStep>{{0, a}, {480, b}, {960, -1}, {960, a}, {1440, b}}));
}

TEST(MidiIterator, AModelWithoutTracksIsAtEndAtOnce)
{
    CMidiDoc doc;
    // With no track to walk, the iterator is at its end from the start and not in the reset state.
    // Its time is the largest value, later than the tick of a real event.
    CMidiFlatIterator flat(1, doc.midi, true);
    EXPECT_TRUE(flat.IsAtEnd());
    EXPECT_FALSE(flat.IsReset());
    EXPECT_FALSE(flat.Next());
    EXPECT_EQ(flat.GetTime(0), std::numeric_limits<std::int32_t>::max());
}
