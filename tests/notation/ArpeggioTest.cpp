// Arpeggios: chains over several staves, their record, the spread of their MIDI twin and the edits with undo.

#include <vector>

#include <gtest/gtest.h>

#include "midi/MidiArpeggio.h"
#include "notation/ArpeggioChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "tests/notation/MeasureChunkStates.h"
#include "undo/ArpeggioOperations.h"

namespace {

using namespace notationtest;

constexpr std::int32_t kOwn = 0x80000;

// Three staves and two columns; an event at 8000 on every staff of the first column, each with an arpeggio,
// linked top to bottom into one chain.
class Arpeggios : public ::testing::Test {
protected:
    Arpeggios() : doc(3, 2)
    {
        for (int s = 0; s < 3; ++s)
            events[s] = doc.AddEvent(0, 8000, s);
        doc.Transaction().Begin(44118);
        for (int s = 0; s < 3; ++s) {
            chain[s] = CreateArpeggioWithUndo(doc.Transaction(), events[s], s == 1 ? CArpeggioChunk::kDownwards : 0);
            chain[s]->SetRangeWithUndo(doc.Transaction(), kOwn | (0x8008 - s), kOwn | (0x8000 + s));
        }
        EXPECT_TRUE(chain[0]->ConnectWithUndo(doc.Transaction(), chain[1]));
        EXPECT_TRUE(chain[1]->ConnectWithUndo(doc.Transaction(), chain[2]));
        chain[1]->SetSpreadWithUndo(doc.Transaction(), 96);
        doc.Transaction().End();
    }

    NotationDocument doc;
    CVerticalEventChunk* events[3] = {};
    CArpeggioChunk* chain[3] = {};
};

TEST_F(Arpeggios, AChainIsLinkedBothWaysAndSharesItsSpread)
{
    EXPECT_EQ(chain[0]->GetBelow(), chain[1]);
    EXPECT_EQ(chain[1]->GetAbove(), chain[0]);
    EXPECT_EQ(chain[2]->GetAbove(), chain[1]);
    for (CArpeggioChunk* member : chain)
        EXPECT_EQ(member->GetSpread(), 96);
    // Only the top member's twin plays the chain.
    EXPECT_TRUE(chain[0]->GetMidiArpeggio()->Plays());
    EXPECT_FALSE(chain[1]->GetMidiArpeggio()->Plays());
    EXPECT_EQ(chain[2]->GetChainTop(), chain[0]);
    EXPECT_EQ(chain[0]->GetChainBottom(), chain[2]);
    // Selecting one member selects the chain.
    chain[2]->Select();
    EXPECT_TRUE(chain[0]->IsSelected());
    chain[0]->Deselect();
    EXPECT_FALSE(chain[2]->IsSelected());
}

TEST_F(Arpeggios, DeletingTheMiddleDeletesTheChainAndUndoRestoresIt)
{
    const std::string before = ChunkState(*doc.part);
    const std::string after = CheckChunkSteps(doc, [&] { chain[1]->DeleteWithUndo(doc.Transaction()); }, 44119);
    EXPECT_EQ(after.find("arpeggio"), std::string::npos) << after;
    // Undo brings back direction, range, spread and links under the same ids.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(ChunkState(*doc.part), before);
    for (int s = 0; s < 3; ++s)
        chain[s] = events[s]->GetArpeggio();
    ASSERT_NE(chain[1], nullptr);
    EXPECT_EQ(chain[1]->GetDirection(), CArpeggioChunk::kDownwards);
    EXPECT_EQ(chain[1]->GetAbove(), chain[0]);
    EXPECT_EQ(chain[1]->GetBelow(), chain[2]);
    EXPECT_EQ(chain[2]->GetSpread(), 96);
}

TEST_F(Arpeggios, LinkingAcrossSystemsFailsAndChangesNothing)
{
    CVerticalEventChunk* other = doc.AddEvent(1, 8000, 1);
    doc.Transaction().Begin(44118);
    CArpeggioChunk* lone = CreateArpeggioWithUndo(doc.Transaction(), other, 0);
    doc.Transaction().End();
    ASSERT_NE(lone, nullptr);
    const std::string before = ChunkState(*doc.part);
    const std::size_t steps = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44118);
    EXPECT_FALSE(chain[0]->ConnectWithUndo(doc.Transaction(), lone));
    doc.Transaction().End();
    EXPECT_EQ(ChunkState(*doc.part), before);
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps);
    EXPECT_EQ(lone->GetAbove(), nullptr);
}

TEST_F(Arpeggios, TheRecordsKeepTheChain)
{
    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    EXPECT_EQ(ChunkState(*loaded.GetScore()->GetPart(0), false), ChunkState(*doc.part, false));
}

TEST_F(Arpeggios, DraggingTheTopBelowTheBottomMovesTheBottom)
{
    CEditHandle handle;
    handle.subIndex = 0;
    handle.y = (kOwn | 0x7FFE) * 256;
    CheckChunkSteps(doc, [&] { chain[0]->MoveHandle(handle, 0, handle.y, &doc.Transaction()); });
    EXPECT_EQ(chain[0]->GetTop(), kOwn | 0x7FFE);
    EXPECT_EQ(chain[0]->GetBottom(), kOwn | 0x7FFE);
}

// A note lies in its event's arpeggio when the range covers it; the range is open toward a linked neighbour. The
// outer notes an arpeggio covers are found from the top and from the bottom of the chord.
TEST_F(Arpeggios, TheOuterNotesInTheRangeAreFoundFromEitherEnd)
{
    const auto chord = [this](int staff, std::vector<std::int32_t> steps) {
        auto* stem = new CStemChunk(doc.NewId(), 4, 0);
        EXPECT_TRUE(events[staff]->AddVoiceChunk(stem, 0));
        for (std::int32_t step : steps)
            stem->AddNote(doc.NewId(), kOwn | step);
        return stem;
    };
    // The top member covers 0x8000..0x8008 and everything below (a member is linked under it).
    CStemChunk* top = chord(0, {0x7FFE, 0x8004, 0x800A});
    EXPECT_EQ(top->GetTopArpeggioNote(), top->GetNote(1));
    EXPECT_EQ(top->GetBottomArpeggioNote(), top->GetNote(0));
    EXPECT_FALSE(top->GetNote(2)->IsInArpeggioRange());
    // The bottom member covers 0x8002 and everything above.
    CStemChunk* bottom = chord(2, {0x8001, 0x8003, 0x8010});
    EXPECT_EQ(bottom->GetTopArpeggioNote(), bottom->GetNote(2));
    EXPECT_EQ(bottom->GetBottomArpeggioNote(), bottom->GetNote(1));
    EXPECT_FALSE(bottom->GetNote(0)->IsInArpeggioRange());
    // Without an arpeggio no note is covered.
    CVerticalEventChunk* plain = doc.AddEvent(1, 8000, 0);
    auto* stem = new CStemChunk(doc.NewId(), 4, 0);
    ASSERT_TRUE(plain->AddVoiceChunk(stem, 0));
    stem->AddNote(doc.NewId(), kOwn | 0x8004);
    EXPECT_EQ(stem->GetTopArpeggioNote(), nullptr);
    EXPECT_EQ(stem->GetBottomArpeggioNote(), nullptr);
}

TEST(ArpeggioSpread, NoSpreadPlaysTheChordAtOnceAndFullSpreadUsesTheWholeDuration)
{
    EXPECT_EQ(CMidiArpeggio::SpreadDelays(3, 43008, 0), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(CMidiArpeggio::SpreadDelays(3, 43008, 128), (std::vector<std::int32_t>{0, 14336, 28672}));
    EXPECT_EQ(CMidiArpeggio::SpreadDelays(4, 43008, 64), (std::vector<std::int32_t>{0, 5376, 10752, 16128}));
    EXPECT_TRUE(CMidiArpeggio::SpreadDelays(0, 43008, 64).empty());
    // A spread beyond 128 counts as 128.
    EXPECT_EQ(CMidiArpeggio::SpreadDelays(2, 100, 255), CMidiArpeggio::SpreadDelays(2, 100, 128));
}

// A chain moves as one: moving the top event moves the events of every staff of the chain, and a place that is
// too close to a neighbour of another member's event is refused with the present position as the proposal.
TEST_F(Arpeggios, TheChainMovesTogetherAndEveryMembersNeighboursLimitTheMove)
{
    const std::int32_t w = doc.At(0, 2).GetWidthAsPosition();
    ASSERT_GT(w, 0) << "a laid-out measure gives the note-head width";
    const std::int32_t g = w + w / 4;
    // A neighbour on the bottom staff only.
    CVerticalEventChunk* neighbour = doc.AddEvent(0, 20000, 2);

    std::int32_t proposal = -1;
    EXPECT_TRUE(events[2]->KeepsSpacingAt(20000 - g / 2 - 4000, nullptr));
    EXPECT_FALSE(events[0]->CanPlaceAt(20000 - g / 2, &proposal)) << "the bottom member would crowd its neighbour";
    EXPECT_EQ(proposal, 8000) << "the present position";
    EXPECT_TRUE(events[0]->KeepsSpacingAt(20000 - g / 2, nullptr)) << "the top staff alone has room";
    EXPECT_TRUE(events[0]->CanPlaceAt(20000 - g - 1, nullptr));
    // The bottom member's own refusal proposes its own limit when the rest of the chain takes it.
    EXPECT_FALSE(events[2]->CanPlaceAt(20000 - g / 2, &proposal));
    EXPECT_EQ(proposal, 20000 - g);
    // Without other members the chain tests the member itself unless both directions are asked.
    EXPECT_FALSE(chain[2]->ChainAcceptsPosition(20000 - g / 2, true, false));
    EXPECT_TRUE(chain[2]->ChainAcceptsPosition(20000 - g / 2, true, true));

    doc.Transaction().Begin(44090);
    events[0]->MoveWithUndo(doc.Transaction(), 12000);
    doc.Transaction().End();
    for (CVerticalEventChunk* event : events)
        EXPECT_EQ(event->GetPosition(), 12000);
    EXPECT_EQ(neighbour->GetPosition(), 20000);
    ASSERT_TRUE(doc.Stack().Undo());
    for (CVerticalEventChunk* event : events)
        EXPECT_EQ(event->GetPosition(), 8000);
}

}  // namespace
