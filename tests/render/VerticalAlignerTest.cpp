// Aligning the events of a measure column across its staves by onset, and spacing them by time.

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/VerticalAligner.h"
#include "score/Staff.h"
#include "score/System.h"
#include "tests/notation/NotationFixture.h"

namespace {

using notationtest::NotationDocument;

// Builds small documents with stems, rests and clefs at rough positions and checks where the
// layout puts them. Some tests feed CVerticalAligner by hand through AddEvent, then call
// ComputePositions and read GetColumns, which isolates the spacing arithmetic. Others run Relayout
// on one system, or on the selected systems of the grid, inside a transaction and read the
// positions back from the chunks. Positions run from 0 to 32768 across a measure, and onsets count
// 43008 to the quarter.
constexpr std::int32_t kQuarter = 43008;

// An event that refuses every place it is asked about and offers one 100 further right.
class StubbornEvent : public CVerticalEventChunk {
public:
    using CVerticalEventChunk::CVerticalEventChunk;
    // The offer is measured from the current position, so taking it leads to another refusal 100
    // further on. Nothing but a pass limit can end such an exchange.
    bool CanPlaceAt(std::int32_t, std::int32_t* alternative) const override
    {
        ++asked;
        *alternative = GetPosition() + 100;
        return false;
    }
    mutable int asked = 0;
};

class Aligner : public ::testing::Test {
protected:
    // Code 4 lasts a quarter and code 3 a half; two stems of code 4 give the content of 2 *
    // kQuarter that the first test asserts. A caller may pass its own event, such as a
    // StubbornEvent, in place of the one AddEvent would make.
    CVerticalEventChunk* Stem(int staff, std::int32_t position, std::int32_t code = 4, CVerticalEventChunk* event = nullptr)
    {
        if (!event)
            event = doc->AddEvent(0, position, staff);
        else {
            event->SetPosition(position);
            doc->At(0, staff).AddChunk(event);
        }
        auto* stem = new CStemChunk(doc->NewId(), code, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, 0));
        stem->AddNote(doc->NewId(), 0x88004);
        doc->At(0, staff).UpdateVerticalEvents();
        return event;
    }
    CVerticalEventChunk* Rest(int staff, std::int32_t position, std::int32_t code)
    {
        CVerticalEventChunk* event = doc->AddEvent(0, position, staff);
        EXPECT_TRUE(event->AddVoiceChunk(new CRestChunk(doc->NewId(), code, 0), 0));
        doc->At(0, staff).UpdateVerticalEvents();
        return event;
    }
    CSystem& Column() { return *doc->Grid().GetSystem(0); }
    void Relayout()
    {
        doc->Transaction().Begin(44000);
        Column().Relayout(doc->Transaction());
        doc->Transaction().End();
    }

    // Held by pointer so that a test can swap in a document with more staves or columns. The swap
    // has to come before the first chunk is added, as the old document's content goes with it.
    std::unique_ptr<NotationDocument> doc = std::make_unique<NotationDocument>(1, 1);
};

TEST_F(Aligner, PositionsAreTheFixedWidthsBeforePlusTheShareOfTheFreeWidth)
{
    Stem(0, 1000);
    Stem(0, 10000);
    // The share is onset divided by content duration, so the stems must exist even though the
    // aligner gets its events by hand: 43008 / 86016 gives the second onset one half.
    ASSERT_EQ(Column().GetContentDuration(), 2 * kQuarter);
    CVerticalAligner aligner(&Column(), doc->Transaction());
    aligner.AddEvent(0, 1000, 500, 0, 1000);
    aligner.AddEvent(kQuarter, 200, 300, 0, 10000);
    ASSERT_TRUE(aligner.ComputePositions());
    // free = 32768 - 2000 = 30768: the second onset gets half of it after 1500 + 200 of fixed width.
    EXPECT_EQ(aligner.GetColumns()[0].position, 1000);
    EXPECT_EQ(aligner.GetColumns()[1].position, 1500 + 15384 + 200);
}

TEST_F(Aligner, AnOnsetBeforeTheStartIsSpacedAsTheStart)
{
    Stem(0, 1000);
    Stem(0, 10000);
    CVerticalAligner aligner(&Column(), doc->Transaction());
    aligner.AddEvent(0, 1000, 500, 0, 1000);
    // A signed share would give this onset -1/2 of the free 31068 and put it at -15434. Its share
    // counts as 0, so it stands at its own left width, 100, and onset 0 follows at 200 + 1000.
    aligner.AddEvent(-kQuarter, 100, 100, 0, 500);
    ASSERT_TRUE(aligner.ComputePositions());
    ASSERT_EQ(aligner.GetColumns().front().onset, -kQuarter) << "onsets sort as signed values";
    EXPECT_EQ(aligner.GetColumns()[0].position, 100);
    EXPECT_EQ(aligner.GetColumns()[1].position, 1200);
}

TEST_F(Aligner, FixedWidthsOf32768OrMoreLeaveTheColumnAsItIs)
{
    Stem(0, 1000);
    CVerticalAligner aligner(&Column(), doc->Transaction());
    // 20000 + 12768 is exactly 32768, which leaves a free width of 0 and is already refused.
    aligner.AddEvent(0, 20000, 12768, 0, 1000);
    EXPECT_FALSE(aligner.ComputePositions());
    // A real column so narrow that one note head fills it.
    Stem(0, 20000);
    Column().SetWidth(1500);
    const std::string before = notationtest::Snapshot(*doc->part);
    Relayout();
    EXPECT_EQ(notationtest::Snapshot(*doc->part), before);
    EXPECT_EQ(doc->Stack().GetUndoCount(), 0u) << "nothing was recorded";
}

TEST_F(Aligner, EqualOnsetsStandAboveEachOtherOnEveryMainStaffWithUndoAndRedo)
{
    doc = std::make_unique<NotationDocument>(3, 1);
    doc->Grid().GetStaff(2)->SetOssiaKind(CStaff::kOssiaBelow);
    std::vector<CVerticalEventChunk*> upper, lower;
    for (const std::int32_t position : {1000, 9000, 17000, 25000})
        upper.push_back(Stem(0, position));
    // The halves start at onsets 0 and 86016, the first and third of the quarters above, hence
    // upper[2] pairs with lower[1].
    for (const std::int32_t position : {3000, 20000})
        lower.push_back(Stem(1, position, 3));
    CVerticalEventChunk* ossia = Stem(2, 7777);
    // Calls the column directly, because the fixture's Relayout would begin a transaction of its
    // own.
    doc->CheckUndoRedo([this] { Column().Relayout(doc->Transaction()); });
    EXPECT_EQ(upper[0]->GetPosition(), lower[0]->GetPosition()) << "onset 0";
    EXPECT_EQ(upper[2]->GetPosition(), lower[1]->GetPosition()) << "onset of the second half";
    for (std::size_t n = 1; n < upper.size(); ++n)
        EXPECT_LT(upper[n - 1]->GetPosition(), upper[n]->GetPosition());
    EXPECT_LT(upper.back()->GetPosition(), 32768);
    EXPECT_EQ(ossia->GetPosition(), 7777) << "an ossia staff takes no part";
}

TEST_F(Aligner, ARefusedPlaceTakesTheOfferAndThePassesStopAfterTen)
{
    auto* event = new StubbornEvent(doc->NewId());
    Stem(0, 5000, 4, event);
    Relayout();
    // Each pass asks once and takes the offer, so the place climbs 5100, 5200 and so on, one step
    // per pass.
    EXPECT_EQ(event->asked, CVerticalAligner::kMaxPasses);
    EXPECT_EQ(event->GetPosition(), 5000 + 100 * CVerticalAligner::kMaxPasses);
}

TEST_F(Aligner, AClefKeepsItsPlaceBetweenTheEventsAroundIt)
{
    std::vector<CVerticalEventChunk*> events;
    for (const std::int32_t position : {2000, 6000, 20000, 28000})
        events.push_back(Stem(0, position));
    CClefChunk* clef = doc->AddClef(0, 4000, 2);
    Relayout();
    const std::int32_t a = events[0]->GetPosition(), b = events[1]->GetPosition();
    // Without any movement the clef at 4000 would still lie halfway between 2000 and 6000, and the
    // check below would pass for nothing.
    ASSERT_NE(a, 2000) << "the events moved";
    EXPECT_NEAR(clef->GetPosition(), a + (b - a) / 2, 1);
}

TEST_F(Aligner, ALoneWholeMeasureRestIsCentred)
{
    doc = std::make_unique<NotationDocument>(2, 1);
    for (const std::int32_t position : {1000, 9000, 17000, 25000})
        Stem(0, position);
    // By onset the rest would stand under the first quarter, since both start at 0. Alone in its
    // measure it goes to half of 32768 instead.
    CVerticalEventChunk* rest = Rest(1, 3000, 2);
    Relayout();
    EXPECT_EQ(rest->GetPosition(), 0x4000);
}

TEST_F(Aligner, RelayoutOfSelectedColumnsTouchesOnlyThoseWithAWholeSelectedMeasure)
{
    doc = std::make_unique<NotationDocument>(1, 2);
    CVerticalEventChunk* first = doc->AddEvent(0, 5000);
    first->AddVoiceChunk(new CStemChunk(doc->NewId(), 4, 0), 0);
    CVerticalEventChunk* second = doc->AddEvent(1, 5000);
    second->AddVoiceChunk(new CStemChunk(doc->NewId(), 4, 0), 0);
    doc->Transaction().Begin(44000);
    // No measure is selected yet, so the call reports that it laid out nothing.
    EXPECT_FALSE(doc->Grid().RelayoutSelectedSystemsWithUndo(doc->Transaction()));
    doc->At(1).SetWholeSelected();
    EXPECT_TRUE(doc->Grid().RelayoutSelectedSystemsWithUndo(doc->Transaction()));
    doc->Transaction().End();
    EXPECT_EQ(first->GetPosition(), 5000);
    EXPECT_NE(second->GetPosition(), 5000);
}

}  // namespace
