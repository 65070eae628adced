// Creating and deleting spanning data objects and their markers with undo, and moving the markers: the whole part
// and its spanning objects are compared after the edit, after undo and after redo.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "notation/LongChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "score/Staff.h"
#include "tests/notation/SpanningFixture.h"
#include "undo/ChunkOperations.h"
#include "undo/LongChunkOperations.h"

using namespace notationtest;

namespace {

// The delete command's raw operations: the markers, then the data.
class SpanningUndoOps : public SpanningUndo {
protected:
    // Deletes an object the way a delete command does: the markers, then the data.
    void Delete(CLongChunkData* data)
    {
        // Adds to a transaction that must already be open; beginning and ending it is left to the
        // caller. The object must have both markers, and it goes last because the markers are
        // fetched through it.
        COperationTransaction& t = doc.Transaction();
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndDel>(data->GetBeginMarker())));
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndDel>(data->GetEndMarker())));
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkDel>(data)));
    }
};

TEST_F(SpanningUndoOps, CreatedObjectHasItsMarkersAndPiecesAndUndoRemovesAll)
{
    // The id is carried out of the lambda instead of a pointer, because undo removes the object
    // and redo makes it anew. A pointer from the first creation would be stale by the time of the
    // checks below.
    std::uint32_t id = 0;
    const std::string after = CheckUndoRedo([&] { id = Create(0, 1000, 2, 500, 3); });
    // CheckUndoRedo leaves the edit redone, so these checks look at the object that redo created
    // and not at the one first made.
    const CLongChunkData* data = Staff().FindLongChunkById(id);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetKind(), 3);
    ASSERT_NE(data->GetBeginMarker(), nullptr);
    ASSERT_NE(data->GetEndMarker(), nullptr);
    EXPECT_EQ(data->GetBeginMarker()->GetMeasure(), &doc.At(0));
    EXPECT_EQ(data->GetEndMarker()->GetPosition(), 500);
    // From column 0 to column 2, one piece in each measure.
    EXPECT_EQ(data->GetSegments().size(), 3u);
    EXPECT_NE(after.find("cre[ #"), std::string::npos);
}

TEST_F(SpanningUndoOps, DeletedObjectComesBackWithIdKindMarkersAndPlaceInList)
{
    // The set-up has a transaction of its own, so that the Undo further down takes back the
    // deletion and leaves the three creations alone.
    doc.Transaction().Begin(44000);
    Create(0, 0, 1, 100, 7);
    Create(1, 2000, 2, 300, 5, 1);
    // The last one in the list and in its measures, so that undo, which appends, restores the same order.
    const std::uint32_t first = Create(1, 4000, 2, 9000, 1);
    doc.Transaction().End();
    const std::string after = CheckUndoRedo([&] { Delete(Staff().FindLongChunkById(first)); });
    EXPECT_EQ(Staff().FindLongChunkById(first), nullptr);
    // The kinds 7, 5 and 1 differ so that the text shows which object is missing. The search is
    // for a plain substring, so a kind such as 10 in the set-up would match "kind 1" as well.
    EXPECT_EQ(after.find("kind 1"), std::string::npos);
    EXPECT_NE(after.find("kind 7"), std::string::npos);
    // The deletion stands redone at this point; one more undo brings the object back, to be found
    // under its old id.
    ASSERT_TRUE(doc.Stack().Undo());
    const CLongChunkData* back = Staff().FindLongChunkById(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), 1);
    // Re-created at the end of the staff's list.
    EXPECT_EQ(Staff().GetSpanning(Staff().GetSpanningCount() - 1), back);
}

TEST_F(SpanningUndoOps, DeletingAnObjectNotInItsStaffFailsAndRecordsNothing)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = Create(0, 0, 1, 100);
    doc.Transaction().End();
    CLongChunkData* data = Staff().FindLongChunkById(id);
    // Built while the object is still listed, so that the failure can come only from running the
    // operation.
    auto deletion = std::make_unique<COpLongChunkDel>(data);
    data->Delete(nullptr);  // gone without undo before the operation runs
    // Taken after the direct deletion: the failed operation is measured against a staff that no
    // longer has the object.
    const std::string before = State();
    const std::size_t undoCount = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44000);
    EXPECT_FALSE(doc.Transaction().Add(std::move(deletion)));
    doc.Transaction().End();
    // A transaction in which no operation succeeded leaves no entry on the undo stack when it
    // ends.
    EXPECT_EQ(doc.Stack().GetUndoCount(), undoCount);
    EXPECT_EQ(State(), before);
}

TEST_F(SpanningUndoOps, CreationsThatCannotHappenFailAndChangeNothing)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = Create(0, 0, 1, 100);
    doc.Transaction().End();
    CLongChunkData* data = Staff().FindLongChunkById(id);
    const std::string before = State();
    doc.Transaction().Begin(44000);
    // A tag that is no spanning kind, an id already listed, a marker of another kind.
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(), MakeTag("vert"), doc.NewId(), 0)));
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(), MakeTag("cre-"), id, 0)));
    EXPECT_FALSE(doc.Transaction().Add(
        std::make_unique<COpLongChunkEndCreate>(data, &doc.At(2), MakeTag("slu]"), doc.NewId(), 0)));
    doc.Transaction().End();
    EXPECT_EQ(State(), before);
}

TEST_F(SpanningUndoOps, MarkerOfAnObjectInAnotherStaffOfThePartIsRegistered)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = doc.NewId();
    // The object starts without markers, on staff 0; the marker created next goes into a measure
    // of staff 1.
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(0), MakeTag("cre-"), id, 0)));
    doc.Transaction().End();
    CLongChunkData* data = Staff(0).FindLongChunkById(id);
    CheckUndoRedo([&] {
        EXPECT_TRUE(doc.Transaction().Add(
            std::make_unique<COpLongChunkEndCreate>(data, &doc.At(1, 1), MakeTag("cre["), doc.NewId(), 40)));
    });
    // `data` may be used again because undo and redo touched just the marker. The marker itself is
    // fetched anew through the object.
    ASSERT_NE(data->GetBeginMarker(), nullptr);
    EXPECT_EQ(data->GetBeginMarker()->GetMeasure(), &doc.At(1, 1));
}

TEST_F(SpanningUndoOps, MovedMarkersChangeThePiecesAndUndoRestoresThem)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = Create(0, 1000, 1, 500);
    doc.Transaction().End();
    CLongChunkData* data = Staff().FindLongChunkById(id);
    State();  // pieces built
    const std::uint32_t firstPiece = data->GetLastSegment()->GetId();
    CheckUndoRedo([&] {
        // The marker changes its measure first and then its position, from column 1 at 500 to
        // column 2 at 7000. The begin marker stays in column 0 and moves from 1000 to 20.
        EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpMeasureChunkChangeMeasure>(data->GetEndMarker(), &doc.At(2))));
        EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpMeasureChunkMove>(data->GetEndMarker(), 7000)));
        EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpMeasureChunkMove>(data->GetBeginMarker(), 20)));
    });
    EXPECT_EQ(data->GetEndMarker()->GetMeasure(), &doc.At(2));
    EXPECT_EQ(data->GetEndMarker()->GetPosition(), 7000);
    EXPECT_EQ(data->GetBeginMarker()->GetPosition(), 20);
    // The span has grown from columns 0 and 1 to columns 0, 1 and 2.
    ASSERT_EQ(data->GetSegments().size(), 3u);
    EXPECT_EQ(data->GetSegments()[1]->GetId(), firstPiece);  // the surviving piece keeps its object
}

TEST_F(SpanningUndoOps, HiddenFlagFollowsUndoAndRedo)
{
    doc.Transaction().Begin(44000);
    CLongChunkData* data = Staff().FindLongChunkById(Create(0, 0, 1, 100));
    doc.Transaction().End();
    // The state while the object is shown; after undo the whole text must match it again, not just
    // the flag.
    const std::string shown = State();
    doc.Transaction().Begin(44115);
    EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpHideLongChunk>(data, true)));
    doc.Transaction().End();
    EXPECT_TRUE(data->IsHidden());
    ASSERT_TRUE(doc.Stack().Undo());
    // Looked up again by id, so the check is on the object the staff lists now.
    EXPECT_FALSE(Staff().FindLongChunkById(data->GetId())->IsHidden());
    EXPECT_EQ(State(), shown);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_TRUE(Staff().FindLongChunkById(data->GetId())->IsHidden());
}

TEST_F(SpanningUndoOps, ChangedStaffAndUndoPutTheObjectAtTheEndOfTheFirstList)
{
    doc.Transaction().Begin(44000);
    // Created first and so at the head of the list. Were it the last one, its return to the end
    // could not be told from a return to its old place.
    const std::uint32_t moved = Create(0, 0, 1, 100);
    const std::uint32_t stays = Create(1, 0, 2, 100);
    doc.Transaction().End();
    doc.Transaction().Begin(44000);
    EXPECT_TRUE(doc.Transaction().Add(
        std::make_unique<COpLongChunkChangeStaff>(Staff(0).FindLongChunkById(moved), &Staff(1))));
    doc.Transaction().End();
    ASSERT_EQ(Staff(0).GetSpanningCount(), 1);
    ASSERT_EQ(Staff(1).GetSpanningCount(), 1);
    EXPECT_EQ(Staff(1).GetSpanning(0)->GetId(), moved);
    EXPECT_EQ(Staff(1).GetSpanning(0)->GetStaff(), &Staff(1));
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_EQ(Staff(0).GetSpanningCount(), 2);
    EXPECT_EQ(Staff(1).GetSpanningCount(), 0);
    // Undo appends: the list was moved, stays and is now stays, moved. The state before the edit
    // is thus not restored exactly, and the order is checked entry by entry here instead of
    // through CheckUndoRedo.
    EXPECT_EQ(Staff(0).GetSpanning(0)->GetId(), stays);
    EXPECT_EQ(Staff(0).GetSpanning(1)->GetId(), moved);
    EXPECT_EQ(Staff(0).GetSpanning(1)->GetStaff(), &Staff(0));
    ASSERT_TRUE(doc.Stack().Redo());
    // Redo works although the object now stands at another index than when the operation first
    // ran.
    EXPECT_EQ(Staff(1).FindLongChunkById(moved)->GetStaff(), &Staff(1));
}

}  // namespace
