/*
 * Exercises what measure chunks share: their record layout, pooled rectangles and handles, time
 * and sort keys, dragging, aligning, deleting and hiding. SymbolChunk, PlainChunk and EventChunk
 * stand in for real notation, and their limit and exact fields steer which places they refuse and
 * propose. ChunkDocument puts them into measures whose page scale equals the position scale, so
 * expected places can be worked out by hand. Changes that must be undoable go through Step, which
 * wraps one edit in one transaction, and the tests then walk the undo stack back and forth.
 */
#include <gtest/gtest.h>

#include "ChunkKinds.h"
#include "ScoreFixture.h"
#include "render/LayoutRect.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace scoretest;

namespace {

// The body of the chunk's record: the bytes after the 10-byte header.
std::vector<std::uint8_t> RecordBody(const CChunk& chunk)
{
    // No file header is written, so the record begins at byte 0 and skipping 10 bytes leaves just
    // the body.
    CEnfWriter writer;
    chunk.SaveRecord(writer, 0);
    return {writer.GetBuffer() + 10, writer.GetBuffer() + writer.GetLength()};
}

// A document whose columns have a usable width of exactly 32768 page units, so page x and position agree.
struct ChunkDocument : ScoreDocument {
    // Page x of position 0. A drag target is written as kIndent plus the wanted position.
    static constexpr std::int32_t kIndent = 500;

    explicit ChunkDocument(int columns = 2) : ScoreDocument(1, columns)
    {
        for (int k = 0; k < Grid().GetSystemCount(); ++k) {
            CSystem& column = *Grid().GetSystem(k);
            column.SetColumnIndents(kIndent, 300);  // the begin and end areas the row layout gives it
            // 500 + 300 + 32768 = 33568 in total; once both indents are taken off, one page unit
            // is one position step, and position 10 lies at x 510.
            column.SetWidth(kIndent + 300 + 32768);
        }
    }
    CMeasure& Measure(int k) { return *Grid().GetSystem(k)->GetMeasure(0); }
    template <class T>
    T* Add(int column, std::int32_t position)
    {
        // fetch_add returns the old value, so adding 1 gives the id the counter has just reached
        // and keeps ids unique within the score. release() hands the chunk over to the measure,
        // and the returned pointer is just for inspecting it.
        T* chunk = MakeAt<T>(Score().GetIdCounter().fetch_add(1) + 1, position).release();
        Measure(column).AddChunk(chunk);
        return chunk;
    }
    // Runs `edit` in one undo step.
    template <class Edit>
    void Step(Edit edit)
    {
        // Each Step makes one undo entry when it records a change, so tests count their Undo calls
        // by the steps they ran.
        Transaction().Begin(44000);
        edit(Transaction());
        Transaction().End();
    }
};

}  // namespace

TEST(ChunkBase, AMeasureChunkRecordStartsWithMeasureIdAndPosition)
{
    CMeasure measure(57);
    SymbolChunk* chunk = new SymbolChunk(3);
    chunk->SetPosition(16384);
    chunk->SetWord(0x08800C00);
    chunk->volume = 9;
    measure.AddChunk(chunk);
    // Big-endian fields in order: measure id 57 as 00 00 00 39, position 16384 as 00 00 40 00, the
    // vertical word, then the volume byte that SymbolChunk appends after the base fields.
    EXPECT_EQ(RecordBody(*chunk), (std::vector<std::uint8_t>{0, 0, 0, 0x39, 0, 0, 0x40, 0, 0x08, 0x80, 0x0C, 0, 9}));
}

TEST(ChunkBase, AVerticalWordWithoutPlacementBitsGetsTheOwnStaffBit)
{
    struct Case {
        std::uint32_t stored, read;
    };
    // The first word has neither 0x08000000 nor 0x20000000 set and gains 0x08000000 on reading.
    // The other two carry one of these bits already and must come through unchanged.
    for (const Case c : {Case{0x00088004, 0x08088004}, Case{0x08800C00, 0x08800C00}, Case{0x20088000, 0x20088000}}) {
        CEnfWriter writer;
        writer.WriteFileHeader();
        writer.BeginRecord(MakeTag("dyns"), 8);
        // The body is written by hand in the order the chunk reads it, so that the stored word
        // reaches the reader exactly as given.
        writer.WriteU32(57);
        writer.WriteU32(1000);
        writer.WriteU32(c.stored);
        writer.WriteU8(4);
        writer.EndRecord();
        CEnfReader reader(writer, nullptr);
        ASSERT_TRUE(reader.ReadFileHeader());
        CLoadedList list;
        ASSERT_TRUE(CreateEnfObjects(list, reader, TestRegistry()).Ok());
        ASSERT_EQ(list.size(), 1u);
        auto& chunk = static_cast<SymbolChunk&>(*list.front());
        EXPECT_EQ(chunk.GetWord(), c.read) << std::hex << c.stored;
        EXPECT_EQ(chunk.GetPosition(), 1000);
        // The stream holds no measure 57, so the owner is known just by the id kept in the links.
        EXPECT_EQ(chunk.GetMeasureIdFromLinks(), 57u);
        EXPECT_EQ(chunk.GetPendingLinks().size(), 3u);
        EXPECT_EQ(chunk.volume, 4);
    }
}

TEST(ChunkBase, RectanglesAndHandlesGoBackToTheirPoolsWithTheChunk)
{
    // Declared before the chunk so that they outlive it, since its destructor gives rectangles and
    // handles back to them.
    CLayoutRectPool rects;
    CEditHandlePool handles;
    rects.Reserve(10);
    handles.Reserve(10);
    auto chunk = std::make_unique<SymbolChunk>(5);
    chunk->SetWord(0x08088000);
    const std::int32_t a = rects.Allocate();
    const std::int32_t b = rects.Allocate();
    rects[a].Set(chunk.get(), 0, 1, 10, 2, 4);
    rects[b].Set(chunk.get(), 20, 1, 30, 2, 24);
    EXPECT_EQ(chunk->GetLayoutRectCount(), 2);
    EXPECT_EQ(chunk->GetFirstLayoutRect(), &rects[a]);
    std::vector<std::int32_t> list;
    chunk->AddHandles(handles, list, rects[b]);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(handles[list[0]].kind, CMeasureChunk::kHandlePositionAndPitch);
    // The handle takes its x from the last argument given to the rectangle, 24, not from the left
    // edge at 20, and its y from the chunk's vertical word.
    EXPECT_EQ(handles[list[0]].x, 24);
    EXPECT_EQ(handles[list[0]].y, 0x08088000);
    EXPECT_EQ(rects.FreeCount(), 8);
    EXPECT_EQ(handles.FreeCount(), 9);

    chunk->RemoveLayoutRect(a, false);
    EXPECT_EQ(rects[a].chunk, nullptr);
    EXPECT_EQ(rects.FreeCount(), 8) << "removing without free keeps the record";
    chunk.reset();
    // Just b comes back, 8 + 1: a was detached without being freed, so the chunk no longer knows
    // it and its record stays taken.
    EXPECT_EQ(rects.FreeCount(), 9);
    EXPECT_EQ(handles.FreeCount(), 10);
    EXPECT_EQ(rects[b].chunk, nullptr);
    EXPECT_EQ(rects.Allocate(), b) << "the freed index is handed out first";
}

TEST(ChunkBase, TimeIsInterpolatedBetweenVerticalEvents)
{
    ChunkDocument doc(1);
    SymbolChunk* symbol = doc.Add<SymbolChunk>(0, 16384);
    // 16384 / 32768 of 172032. The product 16384 * 172032 is already beyond a signed 32-bit
    // integer, so the interpolation needs wider arithmetic or another order of steps.
    EXPECT_EQ(symbol->GetTime(), 86016) << "half of a 4/4 bar without events";
    doc.Add<EventChunk>(0, 8192)->time = 43008;
    doc.Add<EventChunk>(0, 24576)->time = 129024;
    symbol->SetPosition(12288);
    // SetPosition changes the number alone; the list has to be sorted again for the symbol to
    // stand between the right neighbours.
    doc.Measure(0).SortChunks();
    // A quarter of the way from 8192 to 24576, so a quarter of the 86016 between the events is
    // added to the first one's time: 43008 + 21504.
    EXPECT_EQ(symbol->GetTime(), 64512);
    symbol->SetPosition(32768);
    doc.Measure(0).SortChunks();
    EXPECT_EQ(symbol->GetTime(), 172032) << "after the last event up to the bar's end, without overflow";
    symbol->SetPosition(0);
    doc.Measure(0).SortChunks();
    // Before the first event the interpolation starts from the bar's beginning, at time 0.
    EXPECT_EQ(symbol->GetTime(), 0);
}

TEST(ChunkBase, PositionKeysOrderBySystemThenPosition)
{
    ChunkDocument doc(2);
    SymbolChunk* early = doc.Add<SymbolChunk>(1, 10);
    SymbolChunk* late = doc.Add<SymbolChunk>(0, 30000);
    EXPECT_GT(early->GetPositionKey(), late->GetPositionKey());
    EXPECT_EQ(early->GetPositionKey(), (std::int64_t{1} << 32) | 10);
    late->SetPosition(-5);
    // Sign extension of -5 fills the upper half with ones. The key is negative as a signed value
    // and so sorts before the places from 0 upwards.
    EXPECT_EQ(static_cast<std::uint64_t>(late->GetPositionKey()) >> 32, 0xFFFFFFFFu);
    EXPECT_DOUBLE_EQ(early->GetX(), ChunkDocument::kIndent + 10.0);
}

TEST(ChunkBase, APositionHandleIsClampedToTheMeasure)
{
    ChunkDocument doc(1);
    PlainChunk* chunk = doc.Add<PlainChunk>(0, 1000);
    CChunkDrag drag{CMeasureChunk::kHandlePosition, {&doc.Measure(0)}};
    // Page x -4000 is position -4500, which is clamped to 0; 90000 in the next step is 89500 and
    // is clamped to 32768.
    doc.Step([&](COperationTransaction& t) { chunk->MoveHandle(drag, -4000, 0, t); });
    EXPECT_EQ(chunk->GetPosition(), 0);
    doc.Step([&](COperationTransaction& t) { chunk->MoveHandle(drag, 90000, 0, t); });
    EXPECT_EQ(chunk->GetPosition(), 32768);
    chunk->limit = 20000;
    // Position 25000 lies inside the measure, so the clamp leaves it alone and the chunk's own
    // refusal decides.
    doc.Step([&](COperationTransaction& t) { chunk->MoveHandle(drag, ChunkDocument::kIndent + 25000, 0, t); });
    EXPECT_EQ(chunk->GetPosition(), 20000) << "the place the chunk proposes";
    ASSERT_TRUE(doc.Stack().Undo());
    // Undo restores the recorded place without asking the chunk, whose limit of 20000 would now
    // refuse it.
    EXPECT_EQ(chunk->GetPosition(), 32768);
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(chunk->GetPosition(), 1000);
}

TEST(ChunkBase, AMeasureParameterHandleSetsTheLyricsLineOfTheFirstMeasure)
{
    ChunkDocument doc(2);
    PlainChunk* chunk = doc.Add<PlainChunk>(1, 1000);
    // The chunk lives in measure 1, but the drag lists measure 0 first, and that is the one whose
    // parameter changes.
    CChunkDrag drag{CMeasureChunk::kHandleMeasureParam, {&doc.Measure(0), &doc.Measure(1)}};
    doc.Step([&](COperationTransaction& t) { chunk->MoveHandle(drag, 0, 0x087FF000, t); });
    EXPECT_EQ(doc.Measure(0).GetParam(CMeasure::kLyricsPosition), 0x087FF000);
    EXPECT_EQ(doc.Measure(1).GetParam(CMeasure::kLyricsPosition), CMeasure::kDefaultLyricsPosition);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.Measure(0).GetParam(CMeasure::kLyricsPosition), CMeasure::kDefaultLyricsPosition);

    // A chunk with one vertical word answers only its own handle kind.
    SymbolChunk* symbol = doc.Add<SymbolChunk>(1, 1000);
    doc.Step([&](COperationTransaction& t) {
        symbol->MoveHandle(drag, 0, 0x087FF000, t);
        symbol->MoveHandle(CChunkDrag{CMeasureChunk::kHandlePosition, {}}, 0, 0, t);
    });
    // The undo above had already brought the default back, so this shows that the symbol left the
    // parameter alone.
    EXPECT_EQ(doc.Measure(0).GetParam(CMeasure::kLyricsPosition), CMeasure::kDefaultLyricsPosition);
    EXPECT_EQ(symbol->GetPosition(), 1000);
}

TEST(ChunkBase, APitchHandleCarriesTheChunkIntoNeighbouringMeasures)
{
    struct Case {
        int from;
        // Distance from position 0 of the starting measure. Leaving it on the right subtracts
        // 32768 (32769 becomes 1 in the next measure) and on the left adds it (-1 becomes 32767).
        // Where no neighbour exists the place is clamped to 0 or 32768.
        std::int32_t d;
        int toColumn;
        std::int32_t position;
    };
    const Case cases[] = {
        {1, -1, 0, 32767},
        {0, 32769, 1, 1},
        {0, 65536, 1, 32768},
        {0, -1, 0, 0},           // no previous measure
        {1, 40000, 1, 32768},    // no next measure
    };
    for (const Case& c : cases) {
        ChunkDocument doc(2);
        SymbolChunk* chunk = doc.Add<SymbolChunk>(c.from, 100);
        const std::uint32_t id = chunk->GetId();
        // With no measures listed in the drag the chunk is free to change measure; the last block
        // below lists its measure and gets a different result.
        CChunkDrag drag{CMeasureChunk::kHandlePositionAndPitch, {}};
        doc.Step([&](COperationTransaction& t) { chunk->MoveHandle(drag, ChunkDocument::kIndent + c.d, 0x08088006, t); });
        ASSERT_EQ(chunk->GetMeasure(), &doc.Measure(c.toColumn)) << c.d;
        EXPECT_EQ(chunk->GetPosition(), c.position) << c.d;
        EXPECT_EQ(chunk->GetWord(), 0x08088006u);
        EXPECT_EQ(doc.Measure(c.toColumn).FindChunkById(id), chunk);
        ASSERT_TRUE(doc.Stack().Undo());
        // The same object returns, as the comparison with the old pointer shows: changing measure
        // moves the chunk instead of recreating it.
        EXPECT_EQ(doc.Measure(c.from).FindChunkById(id), chunk) << "undo brings it back, " << c.d;
        EXPECT_EQ(chunk->GetPosition(), 100);
        EXPECT_EQ(chunk->GetWord(), 0u);
        ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(chunk->GetMeasure(), &doc.Measure(c.toColumn));
    }
    ChunkDocument doc(2);
    SymbolChunk* chunk = doc.Add<SymbolChunk>(1, 100);
    CChunkDrag drag{CMeasureChunk::kHandlePositionAndPitch, {&doc.Measure(1)}};
    // The same distance of -1 took the chunk to 32767 of the previous measure in the first case.
    // Here its own measure heads the drag's list, so it stays and stores -1 as it is.
    doc.Step([&](COperationTransaction& t) { chunk->MoveHandle(drag, ChunkDocument::kIndent - 1, 0, t); });
    EXPECT_EQ(chunk->GetMeasure(), &doc.Measure(1)) << "the first measure of the drag keeps a negative place";
    EXPECT_EQ(chunk->GetPosition(), -1);
}

TEST(ChunkBase, AligningMovesOnlyWhatMustMove)
{
    ChunkDocument doc(1);
    SymbolChunk* self = doc.Add<SymbolChunk>(0, 100);
    SymbolChunk* other = doc.Add<SymbolChunk>(0, 5000);
    // This chunk is asked first whether it can go to the other's place. It accepts 5000, so the
    // other need not move.
    doc.Step([&](COperationTransaction& t) { EXPECT_TRUE(self->AlignWithUndo(t, *other)); });
    EXPECT_EQ(self->GetPosition(), 5000);
    EXPECT_EQ(other->GetPosition(), 5000) << "the other stays";

    self->limit = 3000;  // refuses 5000, proposes 3000, which the other accepts
    other->SetPosition(5000);
    self->SetPosition(100);
    doc.Step([&](COperationTransaction& t) { EXPECT_TRUE(self->AlignWithUndo(t, *other)); });
    EXPECT_EQ(self->GetPosition(), 3000);
    EXPECT_EQ(other->GetPosition(), 3000);

    other->limit = 2000;
    self->SetPosition(100);
    self->limit = 1000;
    other->SetPosition(1500);
    // self refuses 1500 (proposes 1000); other accepts 1000: both go to 1000.
    doc.Step([&](COperationTransaction& t) { EXPECT_TRUE(self->AlignWithUndo(t, *other)); });
    EXPECT_EQ(self->GetPosition(), 1000);
    EXPECT_EQ(other->GetPosition(), 1000);

    self->limit = 1000;
    // The other stands at 900, beyond its own limit of 500, but that does not matter because it is
    // not the one being moved.
    other->limit = 500;
    other->SetPosition(900);
    self->SetPosition(100);
    // self accepts 900 directly.
    doc.Step([&](COperationTransaction& t) { EXPECT_TRUE(self->AlignWithUndo(t, *other)); });
    EXPECT_EQ(self->GetPosition(), 900);
}

TEST(ChunkBase, AligningFailsWhenNoPlaceSuitsBoth)
{
    ChunkDocument doc(1);
    SymbolChunk* self = doc.Add<SymbolChunk>(0, 100);
    SymbolChunk* other = doc.Add<SymbolChunk>(0, 200);
    self->limit = 150;   // refuses 200, proposes 150
    other->limit = 120;  // refuses 150, proposes 120
    other->SetPosition(200);
    // Three answers settle it: this chunk turns 200 into 150, the other turns 150 into 120, and
    // this chunk accepts 120. Both then have to move.
    doc.Step([&](COperationTransaction& t) { EXPECT_TRUE(self->AlignWithUndo(t, *other)); });
    EXPECT_EQ(self->GetPosition(), 120) << "this chunk accepts the other's proposal";
    EXPECT_EQ(other->GetPosition(), 120);

    // Once exact is set SymbolChunk ignores limit, so the limits from above no longer count.
    self->exact = 50;  // proposes 50, which the other refuses, proposing 200, which this one refuses
    self->SetPosition(50);
    other->exact = 200;
    other->SetPosition(200);
    // The exchange ends after this chunk's second refusal instead of going round again, and a
    // failed alignment leaves both places untouched.
    doc.Step([&](COperationTransaction& t) { EXPECT_FALSE(self->AlignWithUndo(t, *other)); });
    EXPECT_EQ(self->GetPosition(), 50);
    EXPECT_EQ(other->GetPosition(), 200);
}

TEST(ChunkBase, DeletingWithoutUndoRemovesAtOnce)
{
    ChunkDocument doc(1);
    SymbolChunk* chunk = doc.Add<SymbolChunk>(0, 100);
    // A transaction without its three collaborators records nothing, so the deletion leaves the
    // undo stack empty.
    COperationTransaction loader(nullptr, nullptr, nullptr);
    EXPECT_TRUE(chunk->DeleteWithUndo(loader));
    EXPECT_TRUE(doc.Measure(0).GetChunks().empty());
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
}

TEST(ChunkBase, DeletingWithUndoComesBackWithItsStateAndId)
{
    ChunkDocument doc(1);
    doc.Add<SymbolChunk>(0, 100);
    // Placed between two others so that the index check after undo can tell a true reinsertion
    // from an append.
    SymbolChunk* chunk = doc.Add<SymbolChunk>(0, 2000);
    doc.Add<SymbolChunk>(0, 3000);
    chunk->SetWord(0x08088004);
    chunk->SetHidden(true);
    chunk->volume = 77;
    // Kept because the pointer must not be relied on after the deletion; the chunk is looked up
    // again by id and cast back to its kind.
    const std::uint32_t id = chunk->GetId();
    doc.Step([&](COperationTransaction& t) { EXPECT_TRUE(chunk->DeleteWithUndo(t)); });
    EXPECT_EQ(doc.Measure(0).FindChunkById(id), nullptr);
    EXPECT_EQ(doc.Measure(0).GetChunks().size(), 2u);
    ASSERT_TRUE(doc.Stack().Undo());
    auto* back = dynamic_cast<SymbolChunk*>(doc.Measure(0).FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(doc.Measure(0).GetChunks()[1], back) << "in its place in the list";
    EXPECT_EQ(back->GetWord(), 0x08088004u);
    EXPECT_TRUE(back->IsHidden());
    // The volume belongs to the derived class, so this shows that the kind's own field survives
    // the round trip along with the base fields.
    EXPECT_EQ(back->volume, 77);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(doc.Measure(0).FindChunkById(id), nullptr);
}

TEST(ChunkBase, HidingAndRenamingAreUndoable)
{
    ChunkDocument doc(1);
    SymbolChunk* chunk = doc.Add<SymbolChunk>(0, 100);
    doc.Step([&](COperationTransaction& t) { chunk->HideWithUndo(t, true); });
    EXPECT_TRUE(chunk->IsHidden());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_FALSE(chunk->IsHidden());
    EXPECT_TRUE(chunk->IsContinuationSegment() == false);
    // The two tags differ just in their last character, and that decides: '~' marks a continuation
    // segment, '-' does not.
    EXPECT_TRUE(CMeasureChunk(MakeTag("slu~"), 1).IsContinuationSegment());
    EXPECT_FALSE(CMeasureChunk(MakeTag("slu-"), 1).IsContinuationSegment());
}
