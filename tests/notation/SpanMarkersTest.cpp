// Spanning objects follow the events they begin or end at: a moved event takes the begin markers of its slurs to
// the position before it and their end markers to the position after it, within its measure unless asked across
// measures, and with the keep-outward rule leaves markers that already lie beyond the event.

#include <gtest/gtest.h>

#include "notation/LongChunkEnd.h"
#include "notation/SlurChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "tests/notation/ArcFixture.h"

using namespace notationtest;

namespace {

constexpr std::int32_t kStep = 44090;

class SpanMarkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = doc.AddChord(0, 4000, {32770});
        middle = doc.AddChord(0, 12000, {32772});
        last = doc.AddChord(0, 24000, {32774});
    }
    CVerticalEventChunk* Event(CStemChunk* stem) { return stem->GetOwnerEvent(); }
    // Runs the edit as one step.
    template <class Edit>
    void InStep(Edit edit)
    {
        doc.Transaction().Begin(kStep);
        edit(doc.Transaction());
        doc.Transaction().End();
    }
    static std::pair<const CMeasure*, std::int32_t> Where(const CLongChunkEnd* marker)
    {
        return {marker->GetMeasure(), marker->GetPosition()};
    }

    ArcDocument doc;
    CStemChunk* first = nullptr;
    CStemChunk* middle = nullptr;
    CStemChunk* last = nullptr;
};

TEST_F(SpanMarkers, AMovedEventTakesTheMarkersOfTheSlursAnchoredAtItAlong)
{
    CSlurChunkData* slur = doc.AddSlur(0, 3000, 0, 13000);
    doc.Rebuild();
    ASSERT_EQ(slur->GetStems().size(), 2u);
    ASSERT_EQ(slur->GetLastStem(), middle);

    InStep([&](COperationTransaction& t) { Event(middle)->MoveWithUndo(t, 16000); });
    EXPECT_EQ(Event(middle)->GetPosition(), 16000);
    EXPECT_EQ(Where(slur->GetEndMarker()), std::make_pair<const CMeasure*>(&doc.At(0), 16001));
    EXPECT_EQ(slur->GetBeginMarker()->GetPosition(), 3000) << "the slur does not begin at the moved event";

    InStep([&](COperationTransaction& t) { Event(first)->MoveWithUndo(t, 6000); });
    EXPECT_EQ(slur->GetBeginMarker()->GetPosition(), 5999);
    EXPECT_EQ(slur->GetEndMarker()->GetPosition(), 16001);

    // Each move is one step; undo gives the markers back with the events.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(slur->GetBeginMarker()->GetPosition(), 3000);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(slur->GetEndMarker()->GetPosition(), 13000);
    EXPECT_EQ(Event(middle)->GetPosition(), 12000);
}

TEST_F(SpanMarkers, KeepOutwardLeavesMarkersBeyondTheEventAndOtherMeasuresNeedTheAcrossFlag)
{
    // Ends at the middle event; its marker stands after it at 13000.
    CSlurChunkData* slur = doc.AddSlur(0, 3000, 0, 13000);
    doc.Rebuild();
    struct Case {
        const char* name;
        std::int32_t position;
        bool across;
        bool keepOutward;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"already beyond: stays", 12500, false, true, 13000},
        {"short of the position: moves", 14000, false, true, 14000},
        {"without the rule every marker moves", 12500, false, false, 12500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InStep([&](COperationTransaction& t) {
            Event(middle)->MoveEndMarkers(t, c.position, c.across, c.keepOutward);
        });
        EXPECT_EQ(slur->GetEndMarker()->GetPosition(), c.expected);
        if (c.expected != 13000) {
            ASSERT_TRUE(doc.Stack().Undo());
        }
        EXPECT_EQ(slur->GetEndMarker()->GetPosition(), 13000);
    }

    // An end marker in the next measure (no stem before it there) comes back only across measures.
    CSlurChunkData* over = doc.AddSlur(0, 20000, 1, 500);
    doc.Rebuild();
    ASSERT_EQ(over->GetLastStem(), last);
    InStep([&](COperationTransaction& t) { Event(last)->MoveEndMarkers(t, 25000, false, false); });
    EXPECT_EQ(Where(over->GetEndMarker()), std::make_pair<const CMeasure*>(&doc.At(1), 500));
    InStep([&](COperationTransaction& t) { Event(last)->MoveEndMarkers(t, 25000, true, false); });
    EXPECT_EQ(Where(over->GetEndMarker()), std::make_pair<const CMeasure*>(&doc.At(0), 25000));
}

TEST_F(SpanMarkers, ASlurOfOneStemKeepsItsMarkersOutwardEvenWithoutTheRule)
{
    CSlurChunkData* slur = doc.AddSlur(0, 11000, 0, 13000);
    doc.Rebuild();
    ASSERT_EQ(slur->GetStems().size(), 1u);
    InStep([&](COperationTransaction& t) { Event(middle)->RefreshNeighbours(t); });
    EXPECT_EQ(slur->GetBeginMarker()->GetPosition(), 11000) << "before the event already";
    EXPECT_EQ(slur->GetEndMarker()->GetPosition(), 13000) << "after the event already";
    InStep([&](COperationTransaction& t) { Event(middle)->MoveWithUndo(t, 15000); });
    EXPECT_EQ(slur->GetEndMarker()->GetPosition(), 15001) << "a marker left behind the event is brought after it";
    EXPECT_EQ(slur->GetBeginMarker()->GetPosition(), 11000);
}

} // namespace
