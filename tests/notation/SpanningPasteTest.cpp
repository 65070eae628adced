// Spanning objects re-created elsewhere with undo (pasting, moving to the staff of their markers), their copy
// selection, attaching them to the events they act on, the list callbacks and the staff's removal of objects that
// are no longer in use.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/notation/SpanningFixture.h"
#include "undo/ChunkOperations.h"
#include "undo/LongChunkAttachOperations.h"

using namespace notationtest;

namespace {

// A kind attached to vertical events (the pedal line's tag), which lists what it is attached to.
class AttachSpan : public KindSpan {
public:
    using KindSpan::KindSpan;
    // Refuses an object that is already a member, so the list holds no pointer twice and one
    // removal is enough to detach it.
    bool Associate(CScoreObject* object) override
    {
        if (std::find(members.begin(), members.end(), object) != members.end())
            return false;
        members.push_back(object);
        return true;
    }
    // The result is false when nothing was removed, which lets detaching an object that was never
    // attached fail.
    bool Deassociate(CScoreObject* object) override { return std::erase(members, object) > 0; }

    std::vector<CScoreObject*> members;
};

// A kind that copies its values when re-created, and that is in use only with both markers.
class CopySpan : public KindSpan {
public:
    using KindSpan::KindSpan;
    // Goes through the setters with undo, so the copied values are recorded along with the
    // creation of the copy. Base pitch, property 1 and visibility are not carried over here.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override
    {
        SetVoiceWithUndo(transaction, source.GetVoice());
        SetMainValueWithUndo(transaction, source.GetMainValue());
    }
    // Losing one marker is enough to put the object out of use; the clean-up test at the end
    // depends on this.
    bool IsInUse() const override { return GetBeginMarker() && GetEndMarker(); }
};

class SpanningCopy : public SpanningUndo {
protected:
    // The base constructor has already put KindSpan under "cre-" and saved the maker found before
    // it. UseKind saves a maker only the first time it sees a tag, so registering CopySpan here
    // leaves that saved maker intact, and the base destructor restores both tags.
    SpanningCopy()
    {
        UseKind(MakeTag("cre-"), [](std::uint32_t tag, std::uint32_t id, std::int32_t kind) {
            return std::make_unique<CopySpan>(tag, id, kind);
        });
        UseKind(MakeTag("ped-"), [](std::uint32_t tag, std::uint32_t id, std::int32_t kind) {
            return std::make_unique<AttachSpan>(tag, id, kind);
        });
    }

    // Copied measures land in the same columns of `staff`, or in `column` when one is given.
    CPasteMeasureFinder ToStaff(int staff, int column = -1)
    {
        // The lambda holds a pointer to the fixture, so the finder must not outlive the test. With
        // a fixed column, markers from different columns land in the same measure.
        return [this, staff, column](const CMeasure* copied) -> CMeasure* {
            return &doc.At(column >= 0 ? column : copied->GetSystem()->GetIndex(), staff);
        };
    }
    // The one object that `staff` holds besides `except`.
    CLongChunkData* Other(int staff, std::uint32_t except = 0)
    {
        // Returns the first match in list order, so the answer is definite only while the staff
        // holds at most one object besides `except`. An id of 0 is meant to exclude nothing.
        for (int i = 0; i < Staff(staff).GetSpanningCount(); ++i) {
            if (Staff(staff).GetSpanning(i)->GetId() != except)
                return Staff(staff).GetSpanning(i);
        }
        return nullptr;
    }
};

TEST_F(SpanningCopy, PastedObjectHasItsMarkersAtTheMappedPlacesAndItsValues)
{
    const std::uint32_t id = CreateStep(0, 1000, 1, 2000, 4);
    doc.Transaction().Begin(44000);
    Find(id)->SetVoiceWithUndo(doc.Transaction(), 2);
    Find(id)->SetMainValueWithUndo(doc.Transaction(), 30);
    doc.Transaction().End();
    CPasteMap map;
    std::uint32_t pasted = 0;
    // The offset of 500 is added to both positions, 1000 to 1500 and 2000 to 2500. The id is
    // caught inside the edit, and redo must bring the copy back under that same id.
    CheckUndoRedo([&] { pasted = Find(id)->PasteCopy(&Staff(1), doc.Transaction(), map, ToStaff(1), 500); });
    ASSERT_NE(pasted, 0u);
    EXPECT_EQ(map.at(id), pasted);
    const CLongChunkData* copy = Staff(1).FindLongChunkById(pasted);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKind(), 4);
    EXPECT_EQ(copy->GetVoice(), 2);
    EXPECT_EQ(copy->GetMainValue(), 30);
    EXPECT_EQ(copy->GetBeginMarker()->GetMeasure(), &doc.At(0, 1));
    EXPECT_EQ(copy->GetBeginMarker()->GetPosition(), 1500);
    EXPECT_EQ(copy->GetEndMarker()->GetMeasure(), &doc.At(1, 1));
    EXPECT_EQ(copy->GetEndMarker()->GetPosition(), 2500);
    EXPECT_NE(Find(id), nullptr);  // the original stays
}

TEST_F(SpanningCopy, PasteOffsetCarriesAMarkerIntoTheFollowingMeasures)
{
    const std::uint32_t id = CreateStep(0, 20000, 0, 30000);
    CPasteMap map;
    const std::uint32_t pasted = Find(id)->PasteCopy(&Staff(1), doc.Transaction(), map, ToStaff(1), 0);
    ASSERT_EQ(pasted, 0u) << "no step open: nothing is made";
    doc.Transaction().Begin(44000);
    // The offset is longer than a measure, so both markers are carried on. For the begin, 20000 +
    // 40000 = 60000 falls at 27232 in column 1; for the end, 30000 + 40000 = 70000 falls at 4464
    // in column 2.
    const std::uint32_t moved = Find(id)->PasteCopy(&Staff(1), doc.Transaction(), map, ToStaff(1), 40000);
    // Past the staff's last measure the marker stays at the end of it.
    const std::uint32_t far = Find(id)->PasteCopy(&Staff(1), doc.Transaction(), map, ToStaff(1, 2), 40000);
    doc.Transaction().End();
    const CLongChunkData* copy = Staff(1).FindLongChunkById(moved);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBeginMarker()->GetMeasure(), &doc.At(1, 1));
    EXPECT_EQ(copy->GetBeginMarker()->GetPosition(), 60000 - 32768);
    EXPECT_EQ(copy->GetEndMarker()->GetMeasure(), &doc.At(2, 1));
    EXPECT_EQ(copy->GetEndMarker()->GetPosition(), 70000 - 65536);
    const CLongChunkData* clamped = Staff(1).FindLongChunkById(far);
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->GetBeginMarker()->GetMeasure(), &doc.At(2, 1));
    // Mapped to column 2, the begin again comes to 60000, but no measure follows to take the rest,
    // so it stops at 32768, the measure's end.
    EXPECT_EQ(clamped->GetBeginMarker()->GetPosition(), 32768);
}

TEST_F(SpanningCopy, PasteIntoOneMeasureKeepsTheEndAfterTheBeginAndWithoutMeasuresMakesOnlyTheObject)
{
    const std::uint32_t id = CreateStep(0, 20000, 1, 1000);
    CPasteMap map;
    doc.Transaction().Begin(44000);
    // Both markers are mapped to column 2, where the end's own position of 1000 would lie before
    // the begin at 20000. The end goes to the measure's end, 32768, instead.
    const std::uint32_t squeezed = Find(id)->PasteCopy(&Staff(1), doc.Transaction(), map, ToStaff(1, 2), 0);
    // The finder returns null for both measures. The object is still created and its id returned,
    // but it gets no markers.
    const std::uint32_t bare = Find(id)->PasteCopy(&Staff(1), doc.Transaction(), map,
                                                   [](const CMeasure*) { return nullptr; }, 0);
    doc.Transaction().End();
    const CLongChunkData* copy = Staff(1).FindLongChunkById(squeezed);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBeginMarker()->GetPosition(), 20000);
    EXPECT_EQ(copy->GetEndMarker()->GetPosition(), 32768);
    const CLongChunkData* alone = Staff(1).FindLongChunkById(bare);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetBeginMarker(), nullptr);
    EXPECT_EQ(alone->GetEndMarker(), nullptr);
}

TEST_F(SpanningCopy, ObjectWhoseMarkersStandInAnotherStaffMovesThereWithItsValues)
{
    // Made on staff 0 with both markers in staff 1, as after measures changed staff.
    doc.Transaction().Begin(44000);
    // Built from single operations because CreateStep puts the markers in the object's own staff.
    // Creation, markers and main value share one step.
    const std::uint32_t id = doc.NewId();
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(0), MakeTag("cre-"), id, 3)));
    ASSERT_TRUE(doc.Transaction().Add(
        std::make_unique<COpLongChunkEndCreate>(Find(id), &doc.At(0, 1), MakeTag("cre["), doc.NewId(), 100)));
    ASSERT_TRUE(doc.Transaction().Add(
        std::make_unique<COpLongChunkEndCreate>(Find(id), &doc.At(2, 1), MakeTag("cre]"), doc.NewId(), 200)));
    Find(id)->SetMainValueWithUndo(doc.Transaction(), 12);
    doc.Transaction().End();
    CheckUndoRedo([&] { Find(id)->MoveToStaffWithUndo(doc.Transaction()); });
    EXPECT_EQ(Find(id), nullptr);
    EXPECT_EQ(Staff(0).GetSpanningCount(), 0);
    // The move re-creates the object on staff 1 and deletes the old one, so it is looked up as the
    // sole object there and not by its old id.
    const CLongChunkData* moved = Other(1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetKind(), 3);
    EXPECT_EQ(moved->GetMainValue(), 12);
    EXPECT_EQ(moved->GetBeginMarker()->GetMeasure(), &doc.At(0, 1));
    EXPECT_EQ(moved->GetEndMarker()->GetPosition(), 200);
    EXPECT_EQ(moved->GetSegments().size(), 3u);
}

TEST_F(SpanningCopy, ObjectAcrossTwoStavesIsDeletedAndOneAtHomeStays)
{
    const std::uint32_t home = CreateStep(0, 100, 1, 200);
    doc.Transaction().Begin(44000);
    const std::uint32_t split = Create(0, 100, 1, 200);
    // Sends the end marker alone to staff 1. The two markers then name no common staff to move to,
    // so the move deletes the object and makes nothing on staff 1.
    doc.Transaction().Add(std::make_unique<COpMeasureChunkChangeMeasure>(Find(split)->GetEndMarker(), &doc.At(1, 1)));
    doc.Transaction().End();
    const std::size_t count = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44000);
    Find(home)->MoveToStaffWithUndo(doc.Transaction());
    doc.Transaction().End();
    // A step to which nothing was added leaves no entry on the stack.
    EXPECT_EQ(doc.Stack().GetUndoCount(), count) << "nothing recorded for an object at home";
    CheckUndoRedo([&] { Find(split)->MoveToStaffWithUndo(doc.Transaction()); });
    EXPECT_EQ(Find(split), nullptr);
    EXPECT_NE(Find(home), nullptr);
    EXPECT_EQ(Staff(1).GetSpanningCount(), 0);
}

TEST_F(SpanningCopy, CopySelectionFollowsTheObjectItsMarkersAndWholeMeasures)
{
    const std::uint32_t id = CreateStep(0, 100, 2, 200);
    KindSpan* data = Find(id);
    EXPECT_FALSE(data->CopySelectionState());
    data->Select();
    EXPECT_TRUE(data->CopySelectionState());
    EXPECT_TRUE(data->GetBeginMarker()->IsCopySelected());
    EXPECT_TRUE(data->GetEndMarker()->IsCopySelected());
    // Selection and copy selection are separate marks, so both are cleared before the next case.
    // Clearing the copy selection on the object clears it on the markers too.
    data->Deselect();
    data->SetCopySelected(false);
    EXPECT_FALSE(data->GetEndMarker()->IsCopySelected());
    // Column 2 holds the end marker but not the begin, yet one wholly selected measure is enough
    // to mark the object and, through it, the begin marker in column 0.
    doc.At(2).SetWholeSelected();
    EXPECT_TRUE(data->CopySelectionState());
    EXPECT_TRUE(data->GetBeginMarker()->IsCopySelected());
    doc.At(2).ClearWholeSelected();
    data->SetCopySelected(false);
    // The qualified call runs the base class version, which marks this marker alone.
    // CopySelectionState then has to notice it and pass the mark on to the object and the other
    // marker.
    data->GetBeginMarker()->CMeasureChunk::SetCopySelected(true);
    EXPECT_TRUE(data->CopySelectionState());
    EXPECT_TRUE(data->GetEndMarker()->IsCopySelected());

    data->SetCopySelected(false);
    const int voices[] = {1, 3};
    // The voice is still -1, which matches any list of voices for the object itself. Below, 2 is
    // not in {1, 3} and leaves it unmarked, while 3 marks it.
    data->MarkIfVoice(voices, 2);
    EXPECT_TRUE(data->IsCopySelected()) << "all voices";
    data->SetCopySelected(false);
    data->SetVoice(2);
    data->MarkIfVoice(voices, 2);
    EXPECT_FALSE(data->IsCopySelected());
    data->SetVoice(3);
    data->MarkIfVoice(voices, 2);
    EXPECT_TRUE(data->IsCopySelected());
    // A marker is marked only for its object's own voice, and takes its object with it.
    data->SetCopySelected(false);
    data->SetVoice(-1);
    // For a marker, -1 does not count as a match, unlike for the object above; voice 1, being in
    // the list, marks both.
    data->GetEndMarker()->MarkIfVoice(voices, 2);
    EXPECT_FALSE(data->GetEndMarker()->IsCopySelected());
    data->SetVoice(1);
    data->GetEndMarker()->MarkIfVoice(voices, 2);
    EXPECT_TRUE(data->GetEndMarker()->IsCopySelected());
    EXPECT_TRUE(data->IsCopySelected());
}

TEST_F(SpanningCopy, AttachedKindIsAssociatedWithAnEventAndUndoDetachesIt)
{
    CVerticalEventChunk* event = doc.AddEvent(1, 5000);
    doc.Transaction().Begin(44000);
    const std::uint32_t id = doc.NewId();
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(), MakeTag("ped-"), id, 1)));
    doc.Transaction().End();
    // The creation was a step of its own, so the undo below takes back the attachment alone and
    // this pointer stays valid.
    auto* pedal = static_cast<AttachSpan*>(Find(id));
    doc.Transaction().Begin(44000);
    EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkAssociate>(pedal, event)));
    doc.Transaction().End();
    EXPECT_EQ(pedal->members, std::vector<CScoreObject*>{event});
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_TRUE(pedal->members.empty());
    // Redo attaches the event again, which AttachSpan accepts because the undo took it out of the
    // list.
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(pedal->members, std::vector<CScoreObject*>{event});
    doc.Transaction().Begin(44000);
    EXPECT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkDeassociate>(pedal, event)));
    doc.Transaction().End();
    EXPECT_TRUE(pedal->members.empty());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(pedal->members, std::vector<CScoreObject*>{event});
}

TEST_F(SpanningCopy, AttachingFailsForOtherKindsAndOtherObjects)
{
    CVerticalEventChunk* event = doc.AddEvent(1, 5000);
    const std::uint32_t line = CreateStep(0, 100, 1, 200);
    doc.Transaction().Begin(44000);
    const std::uint32_t id = doc.NewId();
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpLongChunkCreate>(&Staff(), MakeTag("ped-"), id, 1)));
    doc.Transaction().End();
    const std::string before = State();
    doc.Transaction().Begin(44000);
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpLongChunkAssociate>(Find(line), event)));
    // A marker is no vertical event, and a pedal line needs one.
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpLongChunkAssociate>(Find(id), Find(line)->GetBeginMarker())));
    // The event was never attached to this object, so Deassociate removes nothing and the
    // operation fails.
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpLongChunkDeassociate>(Find(id), event)));
    doc.Transaction().End();
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(AssociateLongChunkData(Find(line), event));
    EXPECT_FALSE(AssociateLongChunkData(Find(id), nullptr));
}

TEST_F(SpanningCopy, ListCallbacksDeleteAtOnce)
{
    const std::uint32_t a = CreateStep(0, 100, 1, 200);
    EXPECT_TRUE(DeleteLongChunkDataCallback(nullptr));
    CLongChunkEnd* marker = Find(a)->GetEndMarker();
    // Removing the marker also clears the object's pointer to it. The object is then left with its
    // begin marker alone and can still be deleted by the second callback, all without an open
    // step.
    EXPECT_TRUE(MeasureChunkRemoveCallback(marker));
    EXPECT_EQ(Find(a)->GetEndMarker(), nullptr);
    EXPECT_TRUE(doc.At(1).GetChunks().empty());
    EXPECT_TRUE(DeleteLongChunkDataCallback(Find(a)));
    EXPECT_EQ(Find(a), nullptr);
    EXPECT_EQ(Staff().GetSpanningCount(), 0);
}

TEST_F(SpanningCopy, StaffCleanUpDeletesObjectsNoLongerInUseWithUndo)
{
    const std::uint32_t whole = CreateStep(0, 100, 1, 200);
    const std::uint32_t broken = CreateStep(1, 100, 2, 200);
    // CheckUndoRedo takes its first state after this loss, so undo has to bring the object back
    // with its end marker alone. CopySpan reports such an object as not in use, which is why the
    // clean-up picks it and leaves the whole one.
    MeasureChunkRemoveCallback(Find(broken)->GetBeginMarker());  // lost without undo, as a removed measure does
    CheckUndoRedo([&] { Staff().DeleteUnusedSpanningWithUndo(doc.Transaction()); });
    EXPECT_NE(Find(whole), nullptr);
    EXPECT_EQ(Find(broken), nullptr);
}

}  // namespace
