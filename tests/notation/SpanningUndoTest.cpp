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
#include "tests/notation/NotationFixture.h"
#include "undo/ChunkOperations.h"
#include "undo/LongChunkOperations.h"

using namespace notationtest;

namespace {

// A marker-bounded kind with a kind value and plain pieces.
class KindSpan : public CLongChunkData {
public:
    KindSpan(std::uint32_t tag, std::uint32_t id, std::int32_t kind) : CLongChunkData(tag, id), m_kind(kind) {}
    std::int32_t GetKind() const override { return m_kind; }

protected:
    CLongChunk* NewSegment(std::uint32_t id) override
    {
        return new CLongChunk((GetTag() & 0xFFFFFF00u) | '~', id, this);
    }

private:
    std::int32_t m_kind;
};

class SpanningUndo : public ::testing::Test {
protected:
    SpanningUndo() : doc(2, 3)
    {
        RegisterLongChunkDataKind(MakeTag("cre-"), [](std::uint32_t tag, std::uint32_t id, std::int32_t kind) {
            return std::make_unique<KindSpan>(tag, id, kind);
        });
    }
    ~SpanningUndo() override { RegisterLongChunkDataKind(MakeTag("cre-"), {}); }

    CStaff& Staff(int s = 0) { return *doc.Grid().GetStaff(s); }

    // The grid with its chunks, then every spanning object with its id, kind, markers and pieces (rebuilt first,
    // as the layout after an edit does).
    std::string State()
    {
        // Pieces rebuilt and chunks in position order, as the layout after a step leaves them.
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s) {
            Staff(s).BuildSpanningSegments();
            for (int c = 0; c < doc.Grid().GetSystemCount(); ++c)
                doc.At(c, s).SortChunks();
        }
        std::string out = Snapshot(*doc.part);
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s) {
            CStaff& staff = Staff(s);
            for (int i = 0; i < staff.GetSpanningCount(); ++i) {
                const CLongChunkData* data = staff.GetSpanning(i);
                out += "staff " + std::to_string(s) + ' ' + TagToString(data->GetTag()) + " #" +
                       std::to_string(data->GetId()) + " kind " + std::to_string(data->GetKind()) +
                       (data->GetStaff() == &staff ? "" : " wrong staff");
                for (const CLongChunkEnd* marker : {data->GetBeginMarker(), data->GetEndMarker()}) {
                    if (!marker) {
                        out += " | none";
                        continue;
                    }
                    out += " | " + TagToString(marker->GetTag()) + " #" + std::to_string(marker->GetId()) + " col " +
                           std::to_string(marker->GetMeasure()->GetSystem()->GetIndex()) + " @" +
                           std::to_string(marker->GetPosition()) + (marker->GetData() == data ? "" : " unlinked");
                }
                out += " | pieces";
                for (const CLongChunk* piece : data->GetSegments())
                    out += ' ' + std::to_string(piece->GetMeasure()->GetSystem()->GetIndex());
                out += '\n';
            }
        }
        return out;
    }

    // Runs `edit` as one step and compares the whole state after it, after undo and after redo.
    std::string CheckUndoRedo(const std::function<void()>& edit)
    {
        const std::string before = State();
        doc.Transaction().Begin(44000);
        edit();
        doc.Transaction().End();
        const std::string after = State();
        EXPECT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(State(), before) << "after undo";
        EXPECT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(State(), after) << "after redo";
        return after;
    }

    // Creates an object from (column a, pa) to (column b, pb) on `staff` the way an insert command does.
    std::uint32_t Create(int a, std::int32_t pa, int b, std::int32_t pb, std::int32_t kind = 2, int staff = 0)
    {
        COperationTransaction& t = doc.Transaction();
        const std::uint32_t id = doc.NewId();
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkCreate>(&Staff(staff), MakeTag("cre-"), id, kind)));
        CLongChunkData* data = Staff(staff).FindLongChunkById(id);
        EXPECT_NE(data, nullptr);
        if (!data)
            return id;
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndCreate>(data, &doc.At(a, staff), MakeTag("cre["),
                                                                  doc.NewId(), pa)));
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndCreate>(data, &doc.At(b, staff), MakeTag("cre]"),
                                                                  doc.NewId(), pb)));
        return id;
    }
    // Deletes an object the way a delete command does: the markers, then the data.
    void Delete(CLongChunkData* data)
    {
        COperationTransaction& t = doc.Transaction();
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndDel>(data->GetBeginMarker())));
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkEndDel>(data->GetEndMarker())));
        EXPECT_TRUE(t.Add(std::make_unique<COpLongChunkDel>(data)));
    }

    NotationDocument doc;
};

TEST_F(SpanningUndo, CreatedObjectHasItsMarkersAndPiecesAndUndoRemovesAll)
{
    std::uint32_t id = 0;
    const std::string after = CheckUndoRedo([&] { id = Create(0, 1000, 2, 500, 3); });
    const CLongChunkData* data = Staff().FindLongChunkById(id);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetKind(), 3);
    ASSERT_NE(data->GetBeginMarker(), nullptr);
    ASSERT_NE(data->GetEndMarker(), nullptr);
    EXPECT_EQ(data->GetBeginMarker()->GetMeasure(), &doc.At(0));
    EXPECT_EQ(data->GetEndMarker()->GetPosition(), 500);
    EXPECT_EQ(data->GetSegments().size(), 3u);
    EXPECT_NE(after.find("cre[ #"), std::string::npos);
}

TEST_F(SpanningUndo, DeletedObjectComesBackWithIdKindMarkersAndPlaceInList)
{
    doc.Transaction().Begin(44000);
    Create(0, 0, 1, 100, 7);
    Create(1, 2000, 2, 300, 5, 1);
    // The last one in the list and in its measures, so that undo, which appends, restores the same order.
    const std::uint32_t first = Create(1, 4000, 2, 9000, 1);
    doc.Transaction().End();
    const std::string after = CheckUndoRedo([&] { Delete(Staff().FindLongChunkById(first)); });
    EXPECT_EQ(Staff().FindLongChunkById(first), nullptr);
    EXPECT_EQ(after.find("kind 1"), std::string::npos);
    EXPECT_NE(after.find("kind 7"), std::string::npos);
    ASSERT_TRUE(doc.Stack().Undo());
    const CLongChunkData* back = Staff().FindLongChunkById(first);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), 1);
    // Re-created at the end of the staff's list.
    EXPECT_EQ(Staff().GetSpanning(Staff().GetSpanningCount() - 1), back);
}

TEST_F(SpanningUndo, DeletingAnObjectNotInItsStaffFailsAndRecordsNothing)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = Create(0, 0, 1, 100);
    doc.Transaction().End();
    CLongChunkData* data = Staff().FindLongChunkById(id);
    auto deletion = std::make_unique<COpLongChunkDel>(data);
    data->Delete(nullptr);  // gone without undo before the operation runs
    const std::string before = State();
    const std::size_t undoCount = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44000);
    EXPECT_FALSE(doc.Transaction().Add(std::move(deletion)));
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), undoCount);
    EXPECT_EQ(State(), before);
}

TEST_F(SpanningUndo, CreationsThatCannotHappenFailAndChangeNothing)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = Create(0, 0, 1, 100);
    doc.Transaction().End();
    CLongChunkData* data = Staff().FindLongChunkById(id);
    const std::string before = State();
    doc.Transaction().Begin(44000);
    // A tag without a kind, an id already listed, a marker of another kind.
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(), MakeTag("oss-"), doc.NewId(), 0)));
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(), MakeTag("cre-"), id, 0)));
    EXPECT_FALSE(doc.Transaction().Add(
        std::make_unique<COpLongChunkEndCreate>(data, &doc.At(2), MakeTag("slu]"), doc.NewId(), 0)));
    doc.Transaction().End();
    EXPECT_EQ(State(), before);
}

TEST_F(SpanningUndo, MarkerOfAnObjectInAnotherStaffOfThePartIsRegistered)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = doc.NewId();
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(0), MakeTag("cre-"), id, 0)));
    doc.Transaction().End();
    CLongChunkData* data = Staff(0).FindLongChunkById(id);
    CheckUndoRedo([&] {
        EXPECT_TRUE(doc.Transaction().Add(
            std::make_unique<COpLongChunkEndCreate>(data, &doc.At(1, 1), MakeTag("cre["), doc.NewId(), 40)));
    });
    ASSERT_NE(data->GetBeginMarker(), nullptr);
    EXPECT_EQ(data->GetBeginMarker()->GetMeasure(), &doc.At(1, 1));
}

TEST_F(SpanningUndo, MovedMarkersChangeThePiecesAndUndoRestoresThem)
{
    doc.Transaction().Begin(44000);
    const std::uint32_t id = Create(0, 1000, 1, 500);
    doc.Transaction().End();
    CLongChunkData* data = Staff().FindLongChunkById(id);
    State();  // pieces built
    const std::uint32_t firstPiece = data->GetLastSegment()->GetId();
    CheckUndoRedo([&] {
        EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpMeasureChunkChangeMeasure>(data->GetEndMarker(), &doc.At(2))));
        EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpMeasureChunkMove>(data->GetEndMarker(), 7000)));
        EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpMeasureChunkMove>(data->GetBeginMarker(), 20)));
    });
    EXPECT_EQ(data->GetEndMarker()->GetMeasure(), &doc.At(2));
    EXPECT_EQ(data->GetEndMarker()->GetPosition(), 7000);
    EXPECT_EQ(data->GetBeginMarker()->GetPosition(), 20);
    ASSERT_EQ(data->GetSegments().size(), 3u);
    EXPECT_EQ(data->GetSegments()[1]->GetId(), firstPiece);  // the surviving piece keeps its object
}

TEST_F(SpanningUndo, HiddenFlagFollowsUndoAndRedo)
{
    doc.Transaction().Begin(44000);
    CLongChunkData* data = Staff().FindLongChunkById(Create(0, 0, 1, 100));
    doc.Transaction().End();
    const std::string shown = State();
    doc.Transaction().Begin(44115);
    EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpHideLongChunk>(data, true)));
    doc.Transaction().End();
    EXPECT_TRUE(data->IsHidden());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_FALSE(Staff().FindLongChunkById(data->GetId())->IsHidden());
    EXPECT_EQ(State(), shown);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_TRUE(Staff().FindLongChunkById(data->GetId())->IsHidden());
}

TEST_F(SpanningUndo, ChangedStaffAndUndoPutTheObjectAtTheEndOfTheFirstList)
{
    doc.Transaction().Begin(44000);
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
    EXPECT_EQ(Staff(0).GetSpanning(0)->GetId(), stays);
    EXPECT_EQ(Staff(0).GetSpanning(1)->GetId(), moved);
    EXPECT_EQ(Staff(0).GetSpanning(1)->GetStaff(), &Staff(0));
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(Staff(1).FindLongChunkById(moved)->GetStaff(), &Staff(1));
}

}  // namespace
