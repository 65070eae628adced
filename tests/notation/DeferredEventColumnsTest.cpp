#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "notation/DeferredEventColumns.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "tests/notation/NotationFixture.h"

namespace {

using namespace notationtest;

constexpr std::int32_t kDeferBottomLine = 0x80000 | 32768;  // bottom line of the own staff

// Two events whose chords crowd each other: an up chord with a second over a down chord, sharps on every head.
class CrowdedEvents : public NotationDocument {
public:
    CrowdedEvents()
    {
        for (std::int32_t position : {4000, 12000}) {
            CVerticalEventChunk* event = AddEvent(0, position);
            events.push_back(event);
            stems.push_back(AddStem(*event, 0, {kDeferBottomLine + 4, kDeferBottomLine + 5, kDeferBottomLine + 6}, 1792));
            stems.push_back(AddStem(*event, 1, {kDeferBottomLine + 2, kDeferBottomLine + 4}, -1792));
        }
    }

    CStemChunk* AddStem(CVerticalEventChunk& event, int slot, const std::vector<std::int32_t>& words,
                        std::int32_t length)
    {
        auto* stem = new CStemChunk(NewId(), 4, 0);
        EXPECT_TRUE(event.AddVoiceChunk(stem, slot));
        stem->SetStoredLength(length);
        for (std::int32_t word : words)
            stem->AddNote(NewId(), word);
        for (int i = 0; i < stem->GetNoteCount(); ++i)
            stem->GetNote(i)->SetAccidental(CNoteChunk::kSharp);
        return stem;
    }

    // Every voice's x offset and every note's accidental offset, read without asking for a layout.
    std::vector<std::int32_t> Placing() const
    {
        std::vector<std::int32_t> placing;
        for (const CStemChunk* stem : stems) {
            placing.push_back(stem->GetXOffset());
            for (int i = 0; i < stem->GetNoteCount(); ++i)
                placing.push_back(stem->GetNote(i)->GetAccidentalOffset());
        }
        return placing;
    }

    std::vector<CVerticalEventChunk*> events;
    std::vector<CStemChunk*> stems;
};

TEST(DeferredEventColumns, ChordsBuiltInsideAScopeArePlacedAsWithoutIt)
{
    const CrowdedEvents eager;
    const std::vector<std::int32_t> expected = eager.Placing();
    ASSERT_NE(expected, std::vector<std::int32_t>(expected.size(), 0)) << "the fixture crowds nothing";

    std::vector<std::int32_t> deferred;
    {
        const CDeferredEventColumns scope;
        CrowdedEvents built;
        for (const CVerticalEventChunk* event : built.events)
            EXPECT_TRUE(event->AreColumnsPending());
        // Reading an offset lays that event out first.
        deferred = built.Placing();
        for (const CVerticalEventChunk* event : built.events)
            EXPECT_FALSE(event->AreColumnsPending());
        EXPECT_EQ(deferred, expected);
    }
}

TEST(DeferredEventColumns, TheScopesEndLaysOutWhatWaits)
{
    auto doc = std::make_unique<CrowdedEvents>();
    const std::vector<std::int32_t> expected = doc->Placing();
    {
        const CDeferredEventColumns outer;
        {
            const CDeferredEventColumns inner;
            // A change that moves the heads of the first event's down chord a step: it waits for its layout.
            doc->stems[1]->GetNote(1)->SetPosition(kDeferBottomLine + 3);
            doc->stems[1]->GetNote(1)->SetPosition(kDeferBottomLine + 4);
            EXPECT_TRUE(doc->events[0]->AreColumnsPending());
            EXPECT_FALSE(doc->events[1]->AreColumnsPending());
        }
        // The inner scope's end laid it out, with the nesting still open.
        EXPECT_FALSE(doc->events[0]->AreColumnsPending());
        EXPECT_EQ(doc->Placing(), expected);
    }
    EXPECT_FALSE(CDeferredEventColumns::Active());
    doc->events[0]->LayoutColumns();
    EXPECT_FALSE(doc->events[0]->AreColumnsPending()) << "outside every scope a layout is done at once";
}

TEST(DeferredEventColumns, AnEventRemovedWhileItWaitsIsForgotten)
{
    CrowdedEvents doc;
    const CDeferredEventColumns scope;
    doc.stems[0]->GetNote(0)->SetAccidental(CNoteChunk::kFlat);
    doc.stems[2]->GetNote(0)->SetAccidental(CNoteChunk::kFlat);
    ASSERT_TRUE(doc.events[0]->AreColumnsPending());
    ASSERT_TRUE(doc.At(0).RemoveChunk(doc.events[0], true, nullptr));
    // The remaining event is laid out when the scope ends; the removed one must not be touched (the sanitizer
    // build reports it).
    CDeferredEventColumns::Flush();
    EXPECT_FALSE(doc.events[1]->AreColumnsPending());
}

// An event laid out while it waited (an offset was read) and asking again waits in a new place; removed then, it
// is forgotten in both.
TEST(DeferredEventColumns, AnEventThatAskedTwiceIsForgottenWhenRemoved)
{
    CrowdedEvents doc;
    const std::vector<std::int32_t> expected = doc.Placing();
    const CDeferredEventColumns scope;
    doc.stems[0]->GetNote(0)->SetAccidental(CNoteChunk::kFlat);
    doc.stems[2]->GetNote(0)->SetAccidental(CNoteChunk::kFlat);
    ASSERT_TRUE(doc.events[0]->AreColumnsPending());
    doc.stems[0]->GetXOffset();  // laid out on the way
    EXPECT_FALSE(doc.events[0]->AreColumnsPending());
    doc.stems[0]->GetNote(0)->SetAccidental(CNoteChunk::kSharp);
    EXPECT_TRUE(doc.events[0]->AreColumnsPending()) << "asking again after the layout waits again";
    ASSERT_TRUE(doc.At(0).RemoveChunk(doc.events[0], true, nullptr));
    CDeferredEventColumns::Flush();
    EXPECT_FALSE(doc.events[1]->AreColumnsPending());
    doc.stems[2]->GetNote(0)->SetAccidental(CNoteChunk::kSharp);
    CDeferredEventColumns::Flush();
    // After the first event's chords' offsets: 1 + 3 and 1 + 2 entries.
    EXPECT_EQ(doc.stems[2]->GetXOffset(), expected[7]) << "the second event placed as before";
}

}  // namespace
