// The shared editing of spanning objects: the geometry of the pieces, the value setters with undo and their
// merging, and deletion with undo through the data object, a piece or a marker. Whole states are compared after
// the edit, after undo and after redo.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "score/System.h"
#include "tests/notation/SpanningFixture.h"
#include "undo/LongChunkValueOperations.h"
#include "undo/MultiOperation.h"
#include "undo/OperationStack.h"

using namespace notationtest;

namespace {

using SpanningEdit = SpanningUndo;

// Relies on the list putting the newest step first. An empty list gives an empty string, so a
// missing step shows as a failed name comparison.
std::string TopUndoName(COperationStack& stack)
{
    const auto names = stack.FillListBox(COperationStack::kUndoCommand);
    return names.empty() ? std::string() : names.front();
}

// A measure is 32768 units long. The begin at 16384 is half of it, so half of the usable 8000 puts
// it 4000 past the indent; the end at 8192 is a quarter, and a quarter of 10000 gives 2500.
TEST_F(SpanningEdit, PiecesSpanFromTheBeginMarkerToTheEndMarkerWithRunningLengths)
{
    for (int c = 0; c < 3; ++c) {
        doc.Grid().GetSystem(c)->SetWidth(10000 + 1000 * c);
        doc.Grid().GetSystem(c)->SetColumnIndents(500, 1500);
    }
    const std::uint32_t id = CreateStep(0, 16384, 2, 8192);
    // Called for its side effect: State rebuilds the pieces from the markers, and the checks below
    // read those pieces.
    State();
    const KindSpan* data = Find(id);
    ASSERT_EQ(data->GetSegments().size(), 3u);
    const CLongChunk* first = data->GetSegments()[0];
    const CLongChunk* middle = data->GetSegments()[1];
    const CLongChunk* last = data->GetSegments()[2];
    // Usable widths 8000, 9000, 10000 after the 500 left indent.
    EXPECT_EQ(first->GetBeginX(), 500 + 4000);
    // A piece that runs on reaches the full width of its column, past the right indent, and the
    // next one starts at 0, before the left indent.
    EXPECT_EQ(first->GetEndX(), 10000);
    EXPECT_EQ(middle->GetBeginX(), 0);
    EXPECT_EQ(middle->GetEndX(), 11000);
    EXPECT_EQ(last->GetBeginX(), 0);
    EXPECT_EQ(last->GetEndX(), 500 + 2500);
    EXPECT_EQ(first->GetLengthBefore(), 0);
    // The pieces are 10000 - 4500 = 5500, 11000 and 3000 long. The length before a piece adds up
    // those to its left, the length after it those to its right.
    EXPECT_EQ(middle->GetLengthBefore(), 5500);
    EXPECT_EQ(last->GetLengthBefore(), 5500 + 11000);
    EXPECT_EQ(first->GetLengthAfter(), 11000 + 3000);
    EXPECT_EQ(middle->GetLengthAfter(), 3000);
    EXPECT_EQ(last->GetLengthAfter(), 0);
    // The overhangs of the figure belong to the outer ends only (spacing 160: begin 80, end 180).
    EXPECT_EQ(first->GetBeginAnchorOffset(160), 80);
    // KindSpan supplies both overhangs: 160 / 2 = 80 and 160 * 9 / 8 = 180. An end that merely
    // meets a column edge must report 0, or the overhang would count again at each break.
    EXPECT_EQ(middle->GetBeginAnchorOffset(160), 0);
    EXPECT_EQ(last->GetAnchorOffset(160), 180);
    EXPECT_EQ(first->GetAnchorOffset(160), 0);
    EXPECT_EQ(first->GetBeginPosition(160), 0);
    // The begin overhang shortens the run before the piece, 5500 - 80 = 5420, while the end
    // overhang lengthens the run after it, 3000 + 180 = 3180.
    EXPECT_EQ(middle->GetBeginPosition(160), 5500 - 80);
    EXPECT_EQ(middle->GetEndPosition(160), 3000 + 180);
    EXPECT_EQ(last->GetEndPosition(160), 0);
}

TEST_F(SpanningEdit, OneMeasureObjectHasOnePieceBetweenItsMarkers)
{
    const std::uint32_t id = CreateStep(1, 8192, 1, 24576);
    State();
    const KindSpan* data = Find(id);
    ASSERT_EQ(data->GetSegments().size(), 1u);
    const CLongChunk* piece = data->GetFirstSegment();
    // With both markers in one column, neither end falls on a column edge, so the piece takes both
    // x positions from the markers.
    EXPECT_EQ(piece->GetBeginX(), static_cast<std::int32_t>(data->GetBeginMarker()->GetX()));
    EXPECT_EQ(piece->GetEndX(), static_cast<std::int32_t>(data->GetEndMarker()->GetX()));
    EXPECT_LT(piece->GetBeginX(), piece->GetEndX());
    EXPECT_EQ(piece->GetLengthBefore(), 0);
    EXPECT_EQ(piece->GetLengthAfter(), 0);
    EXPECT_TRUE(piece->IsFirstSegment());
    EXPECT_TRUE(piece->IsLastSegment());
}

// One row of the table below. `applied` must be false for a newly created object, because the test
// also checks it after the undo.
struct SetterCase {
    const char* name;
    std::function<void(KindSpan&, COperationTransaction&)> edit;
    std::function<bool(const KindSpan&)> applied;
};

TEST_F(SpanningEdit, EachSetterWithUndoChangesOneValueAndUndoRestoresIt)
{
    const SetterCase cases[] = {
        {"voice", [](KindSpan& d, COperationTransaction& t) { d.SetVoiceWithUndo(t, 2); },
         [](const KindSpan& d) { return d.GetVoice() == 2; }},
        {"base pitch", [](KindSpan& d, COperationTransaction& t) { d.SetBasePitchWithUndo(t, 0x87FF000); },
         [](const KindSpan& d) { return d.GetBasePitch() == 0x87FF000; }},
        {"main value", [](KindSpan& d, COperationTransaction& t) { d.SetMainValueWithUndo(t, 77); },
         [](const KindSpan& d) { return d.GetMainValue() == 77 && d.GetProperty(0) == 77; }},
        {"property 1", [](KindSpan& d, COperationTransaction& t) { d.SetPropertyWithUndo(t, 1, -5); },
         [](const KindSpan& d) { return d.GetProperty(1) == -5 && d.GetMainValue() == 0; }},
        {"hidden", [](KindSpan& d, COperationTransaction& t) { d.Hide(t, true); },
         [](const KindSpan& d) { return d.IsHidden(); }},
    };
    const std::uint32_t id = CreateStep(0, 100, 1, 200);
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckUndoRedo([&] { c.edit(*Find(id), doc.Transaction()); });
        EXPECT_TRUE(c.applied(*Find(id)));
        // CheckUndoRedo leaves the change redone, so this undo is what takes it back and lets the
        // next row start from a new object's values.
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_FALSE(c.applied(*Find(id)));
    }
}

TEST_F(SpanningEdit, VoiceChangeCollectsTheMembersAgain)
{
    KindSpan* data = Find(CreateStep(0, 100, 1, 200));
    // Taken after the creation, so that the comparison sees just the one call of RecollectMembers
    // that the voice change adds.
    const int before = data->recollections;
    doc.Transaction().Begin(44000);
    data->SetVoiceWithUndo(doc.Transaction(), 1);
    doc.Transaction().End();
    EXPECT_EQ(data->recollections, before + 1);
}

TEST_F(SpanningEdit, HidingAloneIsItsOwnNamedStepAndInsideAnotherStepTakesItsName)
{
    KindSpan* data = Find(CreateStep(0, 100, 1, 200));
    // No step is open here, so Hide has to open and close one itself for the change to reach the
    // stack.
    data->Hide(doc.Transaction(), true);
    EXPECT_EQ(TopUndoName(doc.Stack()), "Change chunk visibility");
    doc.Transaction().Begin(44063);
    data->Hide(doc.Transaction(), false);
    doc.Transaction().End();
    EXPECT_EQ(TopUndoName(doc.Stack()), "Delete crescendo");
}

TEST_F(SpanningEdit, DragOfTheBasePitchIsOneOperationUndoneInOneMove)
{
    const std::uint32_t id = CreateStep(0, 100, 1, 200);
    const std::string start = State();
    doc.Transaction().Begin(44000);
    // Each setter call starts from the pitch the one before it left. The single undo must pass
    // over the values in between and return to 0x8801000, the pitch of a new object.
    for (const std::int32_t word : {0x8800400, 0x8800800, 0x8800C00})
        Find(id)->SetBasePitchWithUndo(doc.Transaction(), word);
    doc.Transaction().End();
    EXPECT_EQ(Find(id)->GetBasePitch(), 0x8800C00);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(State(), start);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(Find(id)->GetBasePitch(), 0x8800C00);
}

TEST_F(SpanningEdit, OnlyChainedChangesOfOneValueOfOneObjectMerge)
{
    KindSpan* a = Find(CreateStep(0, 100, 1, 200));
    KindSpan* b = Find(CreateStep(1, 100, 2, 200));
    // Operations built as a drag builds them: each from the value the previous one left.
    const auto pitch = std::make_unique<COpLongChunkBasePitchEx>(a, 0x8800400);
    a->SetBasePitch(0x8800400);
    const auto chained = std::make_unique<COpLongChunkBasePitchEx>(a, 0x8800800);
    const auto otherObject = std::make_unique<COpLongChunkBasePitchEx>(b, 0x8800800);
    // Sets a pitch that no operation led to. The next operation starts from 0x8801400 while the
    // first ended at 0x8800400, so the two do not chain.
    a->SetBasePitch(0x8801400);
    const auto broken = std::make_unique<COpLongChunkBasePitchEx>(a, 0x8801800);
    EXPECT_TRUE(pitch->CanMerge(*chained));
    EXPECT_FALSE(pitch->CanMerge(*broken));
    EXPECT_FALSE(pitch->CanMerge(*otherObject));

    const auto main = std::make_unique<COpLongChunkProperty>(a, 0, 5);
    a->SetMainValue(5);
    a->SetProperty(1, 5);
    const auto mainAgain = std::make_unique<COpLongChunkProperty>(a, 0, 6);
    const auto second = std::make_unique<COpLongChunkProperty>(a, 1, 6);
    EXPECT_TRUE(main->CanMerge(*mainAgain));
    EXPECT_FALSE(main->CanMerge(*second));   // another property, though its old value chains
    EXPECT_FALSE(main->CanMerge(*chained));  // another class
    EXPECT_FALSE(pitch->CanMerge(*mainAgain));
    const auto voice = std::make_unique<COpLongChunkVoice>(a, 1);
    EXPECT_FALSE(voice->CanMerge(*std::make_unique<COpLongChunkVoice>(a, 1)));  // the voice never merges

    // A step keeps one operation for the chained pair and a second for the broken one.
    CMultiOperation step(44000);
    step.Add(std::make_unique<COpLongChunkBasePitchEx>(b, 0x8800400));
    b->SetBasePitch(0x8800400);
    step.Add(std::make_unique<COpLongChunkBasePitchEx>(b, 0x8800800));
    EXPECT_EQ(step.GetCount(), 1u);
    b->SetBasePitch(0x8801400);
    // The joined operation now ends at 0x8800800 and this one starts from 0x8801400, so it is kept
    // apart and the count rises to 2.
    step.Add(std::make_unique<COpLongChunkBasePitchEx>(b, 0x8801800));
    EXPECT_EQ(step.GetCount(), 2u);
}

TEST_F(SpanningEdit, MergedPropertyDragIsUndoneInOneMove)
{
    const std::uint32_t id = CreateStep(0, 100, 1, 200);
    const std::string start = State();
    doc.Transaction().Begin(44000);
    for (const std::int32_t value : {3, 4, 5})
        Find(id)->SetMainValueWithUndo(doc.Transaction(), value);
    doc.Transaction().End();
    EXPECT_EQ(Find(id)->GetMainValue(), 5);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(State(), start);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(Find(id)->GetMainValue(), 5);
}

TEST_F(SpanningEdit, DeletionRecordsValuesThenMarkersThenDataAndUndoBringsAllBack)
{
    // Shares columns 1 and 2 with the object to be deleted, and has the default kind 2, so "kind
    // 6" in the state text can only mean the other one.
    const std::uint32_t keep = CreateStep(1, 300, 2, 400);
    const std::uint32_t id = CreateStep(0, 1000, 2, 500, 6);
    doc.Transaction().Begin(44000);
    KindSpan* data = Find(id);
    // Every value is moved off what a new object has (voice -1, pitch 0x8801000, main value 0,
    // property 1 at 0, visible). Otherwise an object made again by undo would look right even with
    // its values unrecorded.
    data->SetVoiceWithUndo(doc.Transaction(), 3);
    data->SetBasePitchWithUndo(doc.Transaction(), 0x8800200);
    data->SetMainValueWithUndo(doc.Transaction(), 40);
    data->SetPropertyWithUndo(doc.Transaction(), 1, 9);
    data->Hide(doc.Transaction(), true);
    doc.Transaction().End();
    const std::string with = State();
    const std::string after = CheckUndoRedo([&] { EXPECT_TRUE(Find(id)->DeleteWithUndo(doc.Transaction())); });
    EXPECT_EQ(Find(id), nullptr);
    EXPECT_NE(Find(keep), nullptr);
    EXPECT_EQ(after.find("kind 6"), std::string::npos);
    // The outer step names the command; alone, the deletion names its own step.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(State(), with);
    const std::size_t count = doc.Stack().GetUndoCount();
    EXPECT_TRUE(Find(id)->DeleteWithUndo(doc.Transaction()));
    // Values, markers and object are separate operations; one more entry shows that the deletion
    // gathers them into a single step when none is open.
    EXPECT_EQ(doc.Stack().GetUndoCount(), count + 1);
    EXPECT_EQ(TopUndoName(doc.Stack()), "Delete crescendo");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(State(), with);
    const KindSpan* back = Find(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVoice(), 3);
    EXPECT_EQ(back->GetBasePitch(), 0x8800200);
    EXPECT_EQ(back->GetProperty(1), 9);
    EXPECT_TRUE(back->IsHidden());
}

TEST_F(SpanningEdit, DeletingAPieceOrAMarkerDeletesTheWholeObject)
{
    for (int through = 0; through < 3; ++through) {
        SCOPED_TRACE(through);
        const std::uint32_t id = CreateStep(0, 1000, 2, 500);
        State();
        CheckUndoRedo([&] {
            // CheckUndoRedo has rebuilt the pieces before it runs this, so index 1 is the piece in
            // the middle column. The casts give the three branches one pointer type.
            KindSpan* data = Find(id);
            CMeasureChunk* target = through == 0   ? static_cast<CMeasureChunk*>(data->GetSegments()[1])
                                    : through == 1 ? static_cast<CMeasureChunk*>(data->GetBeginMarker())
                                                   : static_cast<CMeasureChunk*>(data->GetEndMarker());
            EXPECT_TRUE(target->DeleteWithUndo(doc.Transaction()));
        });
        EXPECT_EQ(Find(id), nullptr);
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(doc.At(c).GetChunks().empty()) << "column " << c;
    }
}

TEST_F(SpanningEdit, MarkerWithoutDataDeletesNothing)
{
    // Placed straight into the measure with no object linked to it. The deletion has to report
    // false and leave the marker itself where it is, which the equal states show.
    auto* marker = new CLongChunkEnd(MakeTag("cre["), doc.NewId());
    doc.At(0).AddChunk(marker);
    const std::string before = State();
    doc.Transaction().Begin(44000);
    EXPECT_FALSE(marker->DeleteWithUndo(doc.Transaction()));
    doc.Transaction().End();
    EXPECT_EQ(State(), before);
}

TEST_F(SpanningEdit, ObjectMissingAMarkerIsDeletedAndComesBackWithTheOther)
{
    const std::uint32_t id = CreateStep(0, 1000, 2, 500);
    doc.Transaction().Begin(44000);
    // Leaves an object with an end marker alone. Its deletion must cope with the null begin
    // marker, and undo must restore that one-sided state, not a complete object.
    doc.Transaction().Add(std::make_unique<COpLongChunkEndDel>(Find(id)->GetBeginMarker()));
    doc.Transaction().End();
    ASSERT_EQ(Find(id)->GetBeginMarker(), nullptr);
    CheckUndoRedo([&] { EXPECT_TRUE(Find(id)->DeleteWithUndo(doc.Transaction())); });
    EXPECT_EQ(Find(id), nullptr);
}

TEST_F(SpanningEdit, WithoutAnUndoStackTheObjectAndItsMarkersGoAtOnce)
{
    const std::uint32_t id = CreateStep(0, 1000, 2, 500);
    State();
    const std::size_t count = doc.Stack().GetUndoCount();
    // The null takes the place of the undo stack. Nothing can be recorded, so the deletion acts at
    // once without an open step, and the document's own undo count stays the same.
    COperationTransaction direct(&doc.document, nullptr, &doc.Score().GetIdCounter());
    EXPECT_TRUE(Find(id)->DeleteWithUndo(direct));
    EXPECT_EQ(Find(id), nullptr);
    EXPECT_EQ(Staff().GetSpanningCount(), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(doc.At(c).GetChunks().empty()) << "column " << c;
    EXPECT_EQ(doc.Stack().GetUndoCount(), count);
}

}  // namespace
