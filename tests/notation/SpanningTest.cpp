// Spanning data objects: their begin and end markers, the staff's list, and the "staf" record that lists them and
// carries their records.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "notation/LongChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/MarkerBoundedWalk.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "core/EnfStream.h"
#include "tests/notation/NotationFixture.h"

using namespace notationtest;

namespace {

// A marker-bounded kind with plain pieces (its tag's stem with "~").
class TestSpan : public CLongChunkData {
public:
    using CLongChunkData::CLongChunkData;
    // Counts the calls of RelayoutSegments, so a test can tell how many layouts one BuildSegments
    // causes.
    int relayouts = 0;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override
    {
        // The last character of a tag sits in its low byte, so clearing that byte and putting '~'
        // there turns "slu-" into "slu~" and "cre-" into "cre~". The piece gets the object itself
        // as its owner.
        return new CLongChunk((GetTag() & 0xFFFFFF00u) | '~', id, this);
    }
    void RelayoutSegments() override { ++relayouts; }
};

// The default registry with the data records of two spanning kinds read as the test kind.
CEnfRecordRegistry SpanningRegistry()
{
    CEnfRecordRegistry registry = VoiceRegistry();
    // The factory receives the id before the tag, while the constructor of TestSpan takes the tag
    // first. Both are plain integers, so the compiler would not report a swap.
    for (const std::uint32_t tag : {MakeTag("slu-"), MakeTag("cre-")})
        registry.Register(tag, [](std::uint32_t id, std::uint32_t tag) { return std::make_unique<TestSpan>(tag, id); });
    return registry;
}

class Spanning : public ::testing::Test {
protected:
    // Two staves and three columns: the tests may use staff 0 or 1 and columns 0 to 2.
    Spanning() : doc(2, 3) {}

    // Dereferences what the grid returns, so `s` must be a staff that exists.
    CStaff& Staff(int s = 0) { return *doc.Grid().GetStaff(s); }

    // Puts a marker into a measure without joining it to an object; that takes a separate
    // AttachEnd. The array type of `tag` admits just four characters and the closing zero, so a
    // tag of the wrong length does not compile.
    CLongChunkEnd* AddMarker(const char (&tag)[5], int column, std::int32_t position, int staff = 0)
    {
        auto* marker = new CLongChunkEnd(MakeTag(tag), doc.NewId());
        marker->SetPosition(position);
        doc.At(column, staff).AddChunk(marker);
        return marker;
    }
    // A data object of `tag` on `staff` from (column a, position pa) to (column b, position pb).
    TestSpan* AddSpan(const char (&tag)[5], const char (&begin)[5], const char (&end)[5], int a,
                            std::int32_t pa, int b, std::int32_t pb, int staff = 0)
    {
        // The object is listed in its staff first and then given its two markers. AttachEnd gets
        // no hint which end it is handed; it tells by the marker's tag. The checks are EXPECT
        // because the ASSERT macros return without a value and cannot stand in a function that has
        // a result.
        auto* data = new TestSpan(MakeTag(tag), doc.NewId());
        EXPECT_TRUE(data->SetStaff(&Staff(staff)));
        EXPECT_TRUE(data->AttachEnd(AddMarker(begin, a, pa, staff)));
        EXPECT_TRUE(data->AttachEnd(AddMarker(end, b, pb, staff)));
        return data;
    }

    // Everything the spanning objects of the part's staves hold, without ids.
    static std::string Describe(const CPart& part)
    {
        // Builds one line of text per object, in list order, so that two parts can be compared as
        // strings. Broken links show up as extra words: "wrong staff" for an object whose staff is
        // not the one that lists it, "unlinked" for a marker that does not point back.
        std::string out;
        const CSystemManager& grid = *part.GetSystemManager();
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            const CStaff& staff = *grid.GetStaff(s);
            for (int i = 0; i < staff.GetSpanningCount(); ++i) {
                const CLongChunkData* data = staff.GetSpanning(i);
                out += "staff " + std::to_string(s) + ' ' + TagToString(data->GetTag()) +
                       (data->IsHidden() ? " hidden" : "") + (data->GetStaff() == &staff ? "" : " wrong staff");
                // Begin marker first, then end marker; a missing one is written as "none", so that
                // the position in the line still tells which of the two is absent.
                for (const CLongChunkEnd* marker : {data->GetBeginMarker(), data->GetEndMarker()}) {
                    if (!marker) {
                        out += " | none";
                        continue;
                    }
                    // A marker can exist outside any measure; it is then shown with column -1.
                    const CMeasure* measure = marker->GetMeasure();
                    out += " | " + TagToString(marker->GetTag()) + " col " +
                           std::to_string(measure ? measure->GetSystem()->GetIndex() : -1) + " @" +
                           std::to_string(marker->GetPosition()) + (marker->GetData() == data ? "" : " unlinked") +
                           (marker->IsBeginMarker() ? " begin" : "") + (marker->IsEndMarker() ? " end" : "");
                }
                out += " | pieces in";
                // A piece is expected to be in a measure here, as its column is read without a
                // check for null.
                for (const CLongChunk* piece : data->GetSegments())
                    out += ' ' + std::to_string(piece->GetMeasure()->GetSystem()->GetIndex());
                out += '\n';
            }
        }
        return out;
    }

    // gtest makes a new fixture for each test, so no test sees the staves or ids of another.
    NotationDocument doc;
};

TEST_F(Spanning, MarkersAndDataPointAtEachOtherUntilEitherGoes)
{
    CLongChunkData* slur = AddSpan("slu-", "slu[", "slu]", 0, 100, 2, 9000);
    CLongChunkEnd* begin = slur->GetBeginMarker();
    CLongChunkEnd* end = slur->GetEndMarker();
    ASSERT_TRUE(begin && end);
    // Which end a marker is depends on its object as well as on its tag, as the last check of this
    // test shows.
    EXPECT_TRUE(begin->IsBeginMarker());
    EXPECT_FALSE(begin->IsEndMarker());
    EXPECT_TRUE(end->IsEndMarker());
    EXPECT_EQ(slur->GetBeginTag(), MakeTag("slu["));
    EXPECT_EQ(slur->GetEndTag(), MakeTag("slu]"));

    // A marker of another kind is no anchor.
    CLongChunkEnd* foreign = AddMarker("cre[", 1, 0);
    // The refusal must leave both sides alone: the foreign marker gets no object, and the slur
    // keeps the begin marker it had.
    EXPECT_FALSE(slur->AttachEnd(foreign));
    EXPECT_EQ(foreign->GetData(), nullptr);
    EXPECT_EQ(slur->GetBeginMarker(), begin);

    // A marker that goes away clears its anchor.
    ASSERT_TRUE(end->DetachFromMeasure(end->GetMeasure(), true, nullptr));
    // Detaching with true as second argument also cuts the marker from its object, and `end` is
    // not used after that. With false, as in the tests that move a marker, the link stays.
    EXPECT_EQ(slur->GetEndMarker(), nullptr);
    EXPECT_EQ(slur->GetBeginMarker(), begin);

    // A data object that goes away clears the back link of its markers.
    std::unique_ptr<CLongChunkData> owned = Staff().RemoveSpanning(slur);
    // RemoveSpanning hands the ownership to the caller: the object is out of the list but lives
    // on, still joined to its begin marker, until `owned` is reset.
    ASSERT_EQ(owned.get(), slur);
    EXPECT_EQ(Staff().GetSpanningCount(), 0);
    owned.reset();
    EXPECT_EQ(begin->GetData(), nullptr);
    // The tag is still "slu[", yet without an object the marker counts as no begin marker.
    EXPECT_FALSE(begin->IsBeginMarker());
}

TEST_F(Spanning, StaffListsEachObjectOnceInOrder)
{
    CLongChunkData* first = AddSpan("slu-", "slu[", "slu]", 0, 0, 1, 0);
    CLongChunkData* second = AddSpan("cre-", "cre[", "cre]", 1, 0, 2, 0);
    EXPECT_TRUE(first->SetStaff(&Staff()));  // the same staff again: listed once
    ASSERT_EQ(Staff().GetSpanningCount(), 2);
    EXPECT_EQ(Staff().GetSpanning(0), first);
    EXPECT_EQ(Staff().GetSpanning(1), second);
    // An index past the end gives null. With two objects listed, 2 is the first such index.
    EXPECT_EQ(Staff().GetSpanning(2), nullptr);
    EXPECT_EQ(Staff().FindLongChunkById(second->GetId()), second);
    // Neither an id of 0 nor the removal of a null object is an error; both give null.
    EXPECT_EQ(Staff().FindLongChunkById(0), nullptr);
    EXPECT_EQ(Staff().RemoveSpanning(nullptr), nullptr);

    // Taken out and given to another staff: it goes to the end of that staff's list.
    std::unique_ptr<CLongChunkData> moved = Staff().RemoveSpanning(first);
    // Put on staff 1 before `first` is, so that the order checked below shows where a newcomer
    // lands.
    CLongChunkData* third = AddSpan("slu-", "slu[", "slu]", 0, 0, 0, 500, 1);
    // The staff that lists an object owns it, so the pointer has to be released here; otherwise
    // `moved` would delete the same object again at the end of the test.
    EXPECT_TRUE(moved.release()->SetStaff(&Staff(1)));
    ASSERT_EQ(Staff(1).GetSpanningCount(), 2);
    EXPECT_EQ(Staff(1).GetSpanning(0), third);
    EXPECT_EQ(Staff(1).GetSpanning(1), first);
    EXPECT_EQ(first->GetStaff(), &Staff(1));
    EXPECT_EQ(Staff().GetSpanningCount(), 1);
    // Found by id on the staff that holds it now, and no longer on the one it left.
    EXPECT_EQ(Staff(1).FindLongChunkById(first->GetId()), first);
    EXPECT_EQ(Staff().FindLongChunkById(first->GetId()), nullptr);
    EXPECT_EQ(Staff().FindLongChunkById(second->GetId()), second);
}

// Objects that share an id (a damaged file, a paste that kept one): the one listed last is found by the id, and
// the earlier one again once the later is taken out; each is listed once however often it is given to the staff.
TEST_F(Spanning, ObjectsSharingAnIdAreFoundLastListedFirst)
{
    // The lookup by id cannot tell these objects apart, so any check for "already listed" has to
    // compare the objects themselves. A check by id would find `later` when `earlier` is given
    // again, and would list `earlier` twice.
    const std::uint32_t id = doc.NewId();
    auto* earlier = new TestSpan(MakeTag("slu-"), id);
    auto* later = new TestSpan(MakeTag("cre-"), id);
    auto* other = new TestSpan(MakeTag("slu-"), doc.NewId());
    earlier->SetStaff(&Staff());
    later->SetStaff(&Staff());
    other->SetStaff(&Staff());
    Staff().AppendSpanning(earlier);  // listed already, behind another object with its id
    Staff().AppendSpanning(later);
    // Three SetStaff calls and two more appends leave three entries, in the order earlier, later,
    // other. The id then finds `later`, the second of the two that share it.
    ASSERT_EQ(Staff().GetSpanningCount(), 3);
    EXPECT_EQ(Staff().FindLongChunkById(id), later);

    // With `later` out of the list, the id must lead to `earlier` again and not to nothing, and
    // the object with an id of its own must stay findable.
    std::unique_ptr<CLongChunkData> taken = Staff().RemoveSpanning(later);
    ASSERT_EQ(taken.get(), later);
    EXPECT_EQ(Staff().FindLongChunkById(id), earlier);
    EXPECT_EQ(Staff().FindLongChunkById(other->GetId()), other);
    // Appending makes `later` the last one listed once more, so it takes the id back from
    // `earlier`.
    Staff().AppendSpanning(taken.release());
    EXPECT_EQ(Staff().FindLongChunkById(id), later);

    // The opposite order of removal: the object that the id does not currently find goes first,
    // and the entry for `later` must survive that.
    std::unique_ptr<CLongChunkData> first = Staff().RemoveSpanning(earlier);
    EXPECT_EQ(Staff().FindLongChunkById(id), later) << "taking out the earlier leaves the later found";
    std::unique_ptr<CLongChunkData> second = Staff().RemoveSpanning(later);
    EXPECT_EQ(Staff().FindLongChunkById(id), nullptr);
    // Just `other` remains; `first` and `second` own the two removed objects until the test ends.
    EXPECT_EQ(Staff().GetSpanningCount(), 1);
}

TEST_F(Spanning, JoinedStaffTakesTheMeasuresAndSpanningObjectsOfTheOther)
{
    // Two staves outside the document's grid. They borrow measures of the document, and
    // SetMeasureAt makes a measure point to its new staff, which is why the test has to put that
    // right at its end.
    CStaff target(doc.NewId());
    CStaff source(doc.NewId());
    target.SetMeasureAt(0, &doc.At(0, 0));
    source.SetMeasureAt(0, &doc.At(1, 1));
    source.SetMeasureAt(1, &doc.At(2, 1));
    auto* own = new TestSpan(MakeTag("slu-"), doc.NewId());
    auto* first = new TestSpan(MakeTag("cre-"), doc.NewId());
    auto* second = new TestSpan(MakeTag("slu-"), doc.NewId());
    own->SetStaff(&target);
    first->SetStaff(&source);
    second->SetStaff(&source);

    // The measures of the source go behind those the target has: 1 + 2 = 3, with the source's
    // measures 0 and 1 at index 1 and 2. The spanning objects are appended in the same way, in
    // their old order.
    target.AppendMeasuresFrom(source);
    EXPECT_EQ(target.GetMeasureCount(), 3);
    EXPECT_EQ(target.GetMeasure(1), &doc.At(1, 1));
    EXPECT_EQ(target.GetMeasure(2), &doc.At(2, 1));
    EXPECT_EQ(doc.At(2, 1).GetStaff(), &target);
    // The source keeps its two places, but both are empty now; the measures are moved and not
    // shared.
    EXPECT_EQ(source.GetMeasureCount(), 2);
    EXPECT_EQ(source.GetMeasure(0), nullptr);
    EXPECT_EQ(source.GetMeasure(1), nullptr);
    ASSERT_EQ(target.GetSpanningCount(), 3);
    EXPECT_EQ(target.GetSpanning(0), own);
    EXPECT_EQ(target.GetSpanning(1), first);
    EXPECT_EQ(target.GetSpanning(2), second);
    EXPECT_EQ(second->GetStaff(), &target);
    EXPECT_EQ(source.GetSpanningCount(), 0);
    // The lookup by id has to move along with the list, on both staves.
    EXPECT_EQ(target.FindLongChunkById(second->GetId()), second);
    EXPECT_EQ(source.FindLongChunkById(second->GetId()), nullptr);

    // The document's measures go back to their own staves before the stand-alone ones go.
    doc.At(0, 0).SetStaff(&Staff(0));
    // `target` and `source` are locals and are destroyed before the document, whose measures would
    // otherwise keep pointing to a staff that no longer exists.
    doc.At(1, 1).SetStaff(&Staff(1));
    doc.At(2, 1).SetStaff(&Staff(1));
}

TEST_F(Spanning, ScoreSavedAndReadBackKeepsEverySpanningObject)
{
    AddSpan("slu-", "slu[", "slu]", 0, 100, 2, 9000);
    CLongChunkData* line = AddSpan("cre-", "cre[", "cre]", 1, 2000, 1, 30000);
    line->SetHidden(true);
    AddSpan("slu-", "slu[", "slu]", 0, 0, 1, 0, 1);
    // AddSpan makes no pieces; they are built in the refresh, and without it the text would end in
    // "pieces in" with no columns.
    doc.part->Refresh();
    const std::string before = Describe(*doc.part);
    // The text is spelled out before it is used as the yardstick. Comparing the two documents
    // alone would also pass if both described nothing.
    ASSERT_EQ(before,
              "staff 0 slu- | slu[ col 0 @100 begin | slu] col 2 @9000 end | pieces in 0 1 2\n"
              "staff 0 cre- hidden | cre[ col 1 @2000 begin | cre] col 1 @30000 end | pieces in 1\n"
              "staff 1 slu- | slu[ col 0 @0 begin | slu] col 1 @0 end | pieces in 0 1\n");

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded, SpanningRegistry()));
    ASSERT_EQ(loaded.GetScore()->GetPartCount(), 1);
    // The loaded side is not refreshed here, so equal text also means that reading restores the
    // pieces, the hidden flag and the links in both directions.
    EXPECT_EQ(Describe(*loaded.GetScore()->GetPart(0)), before);
}

TEST_F(Spanning, CopyOfStaffListsOnlyCopySelectedObjects)
{
    CLongChunkData* kept = AddSpan("slu-", "slu[", "slu]", 0, 100, 2, 9000);
    CLongChunkData* left = AddSpan("cre-", "cre[", "cre]", 1, 0, 1, 500);
    // Selecting the object is enough: its markers answer as selected too, while those of the other
    // object do not.
    kept->SetCopySelected(true);
    EXPECT_TRUE(kept->GetBeginMarker()->IsCopySelected());  // the markers follow their object
    EXPECT_TRUE(kept->GetEndMarker()->IsCopySelected());
    EXPECT_FALSE(left->GetBeginMarker()->IsCopySelected());

    // Mode 0 writes both objects, mode 1 just the one selected for copying.
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        CEnfWriter writer;
        Staff().Write(writer, mode);
        CEnfReader reader(writer, nullptr);
        CLoadedList list;
        ASSERT_TRUE(CreateEnfObjects(list, reader, SpanningRegistry()).Ok());
        std::vector<std::uint32_t> listed;
        std::vector<std::uint32_t> records;
        for (const auto& object : list) {
            // The third group of links in a "staf" record holds the ids of the spanning objects.
            // The size is checked first because the group is read by index.
            if (object->GetTag() == MakeTag("staf") && object->GetPendingLinks().size() > 2)
                listed.assign(object->GetPendingLinks()[2].begin(), object->GetPendingLinks()[2].end());
            else if (CLongChunkData::IsSpanningDataTag(object->GetTag()))
                records.push_back(object->GetId());
        }
        // The ids listed in the staff and the records that follow are collected apart and must
        // agree in content and order, so that no listed id lacks its record and no record is left
        // unlisted.
        const std::vector<std::uint32_t> expected =
            mode == 0 ? std::vector<std::uint32_t>{kept->GetId(), left->GetId()} : std::vector<std::uint32_t>{kept->GetId()};
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(records, expected);
    }
}

TEST_F(Spanning, RecordBodiesRoundTrip)
{
    CLongChunkData* slur = AddSpan("slu-", "slu[", "slu]", 0, 100, 2, 9000);
    slur->SetHidden(true);
    // Has the tag of an end marker but is never attached, so the slur's own end marker stays the
    // one in column 2.
    CLongChunkEnd* orphan = AddMarker("slu]", 1, 700);

    CEnfWriter writer;
    // The objects come back in the order in which the records are written: data, begin marker,
    // orphan. The iterator below relies on that order. The slur's real end marker is deliberately
    // not among them.
    slur->SaveRecord(writer, 0);
    slur->GetBeginMarker()->SaveRecord(writer, 0);
    orphan->SaveRecord(writer, 0);
    CEnfReader reader(writer, nullptr);
    CLoadedList list;
    ASSERT_TRUE(CreateEnfObjects(list, reader, SpanningRegistry()).Ok());
    ASSERT_EQ(list.size(), 3u);
    auto it = list.begin();
    auto* data = dynamic_cast<CLongChunkData*>(it->get());
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsHidden());
    // Links are read as ids first and joined later. For the data object, group 0 names the staff
    // and group 1 the markers, begin before end.
    EXPECT_EQ(data->GetPendingLinks()[0], std::vector<std::uint32_t>{Staff().GetId()});
    EXPECT_EQ(data->GetPendingLinks()[1],
              (std::vector<std::uint32_t>{slur->GetBeginMarker()->GetId(), slur->GetEndMarker()->GetId()}));
    auto* begin = dynamic_cast<CLongChunkEnd*>((++it)->get());
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->GetPosition(), 100);
    // For a marker, group 0 names its measure and group 1 its data object.
    EXPECT_EQ(begin->GetPendingLinks()[0], std::vector<std::uint32_t>{doc.At(0).GetId()});
    EXPECT_EQ(begin->GetPendingLinks()[1], std::vector<std::uint32_t>{slur->GetId()});
    // A marker without its object is saved with an empty body and read without damage.
    auto* empty = dynamic_cast<CLongChunkEnd*>((++it)->get());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetPendingLinks()[1].empty());

    // Linking joins data and markers, from either side; a marker the object does not name stays apart.
    begin->Link(data);
    EXPECT_EQ(data->GetBeginMarker(), begin);
    EXPECT_EQ(begin->GetData(), data);
    // The tag fits and the marker names the slur, but 999999 is not among the marker ids the
    // object read. One side's word is not enough, so the object still has no end marker.
    auto stray = std::make_unique<CLongChunkEnd>(MakeTag("slu]"), 999999);
    stray->AddPendingLink(1, slur->GetId());
    stray->Link(data);
    EXPECT_EQ(stray->GetData(), nullptr);
    EXPECT_EQ(data->GetEndMarker(), nullptr);
}

TEST_F(Spanning, PiecesFollowTheMarkersAndSurvivingOnesKeepTheirObjects)
{
    TestSpan* slur = AddSpan("slu-", "slu[", "slu]", 0, 100, 2, 9000);
    // New pieces take their own ids from this counter.
    auto* counter = &doc.Score().GetIdCounter();
    slur->BuildSegments(counter);
    ASSERT_EQ(slur->GetSegments().size(), 3u);
    // A copy of the list, kept to compare later pieces with by pointer. Entries whose pieces have
    // gone may be compared but not dereferenced.
    const CLongChunkData::TSegmentList first = slur->GetSegments();
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        CLongChunk* piece = first[static_cast<std::size_t>(k)];
        EXPECT_EQ(piece->GetMeasure(), &doc.At(k));
        EXPECT_EQ(piece->GetTag(), MakeTag("slu~"));
        EXPECT_EQ(piece->GetId(), slur->GetId());  // operations reach the object through any piece
        // The qualified call goes round the piece's own GetId, which answers with the id of the
        // object, and reaches the id of the piece itself.
        EXPECT_NE(piece->CScoreObject::GetId(), slur->GetId());
        EXPECT_EQ(piece->IsFirstSegment(), k == 0);
        EXPECT_EQ(piece->IsLastSegment(), k == 2);
        EXPECT_EQ(piece->GetPosition(), CLongChunk::kNewPiecePosition);
    }
    // Three new pieces, but one layout for the whole build.
    EXPECT_EQ(slur->relayouts, 1);
    slur->SetHidden(true);
    EXPECT_TRUE(first[1]->IsHidden());

    // The begin marker moves into column 1: only column 0's piece goes.
    CLongChunkEnd* begin = slur->GetBeginMarker();
    // False as second argument: the marker is being moved and stays joined to the slur. It has to
    // leave its old measure before it can be attached to the next.
    ASSERT_TRUE(begin->DetachFromMeasure(&doc.At(0), false, nullptr));
    ASSERT_TRUE(begin->AttachToMeasure(&doc.At(1)));
    slur->BuildSegments(counter);
    // Compared by pointer, so the two pieces must be the same objects as before and not equal new
    // ones. The piece in column 1 now reports itself as the first.
    EXPECT_EQ(slur->GetSegments(), (CLongChunkData::TSegmentList{first[1], first[2]}));
    EXPECT_TRUE(first[1]->IsFirstSegment());
    for (const CMeasureChunk* chunk : doc.At(0).GetChunks())
        EXPECT_NE(chunk->GetTag(), MakeTag("slu~"));

    // Back to column 0: a new piece there, the others kept.
    ASSERT_TRUE(begin->DetachFromMeasure(&doc.At(1), false, nullptr));
    ASSERT_TRUE(begin->AttachToMeasure(&doc.At(0)));
    slur->BuildSegments(counter);
    ASSERT_EQ(slur->GetSegments().size(), 3u);
    EXPECT_EQ(slur->GetSegments()[0]->GetMeasure(), &doc.At(0));
    EXPECT_EQ(slur->GetSegments()[1], first[1]);
    EXPECT_EQ(slur->GetSegments()[2], first[2]);

    // Without an id counter the missing measures get no piece.
    slur->GetSegments()[0]->DetachFromMeasure(&doc.At(0), true, nullptr);
    // Detaching a piece for good also takes it out of the object's list, so the list holds no
    // piece without a measure.
    EXPECT_EQ(slur->GetSegments().size(), 2u);
    // Without a counter the build can still keep or drop pieces, but it cannot create the one
    // missing in column 0.
    slur->BuildSegments(nullptr);
    EXPECT_EQ(slur->GetSegments(), (CLongChunkData::TSegmentList{first[1], first[2]}));

    // The object deleted takes its pieces out of their measures and names them, then itself.
    const std::size_t chunksBefore = doc.At(2).GetChunks().size();
    // Receives the pieces in column order and the object last. The pointers are compared and not
    // followed.
    CScoreObjectList removed;
    slur->Delete(&removed);
    EXPECT_EQ(removed, (CScoreObjectList{first[1], first[2], slur}));
    EXPECT_EQ(Staff().GetSpanningCount(), 0);
    // One chunk fewer in column 2: the piece goes, while the end marker stays there. The markers
    // outlive their object and lose just the link to it.
    EXPECT_EQ(doc.At(2).GetChunks().size(), chunksBefore - 1);
    EXPECT_EQ(begin->GetData(), nullptr);
}

TEST_F(Spanning, IncompleteObjectsHaveNoPieces)
{
    auto* counter = &doc.Score().GetIdCounter();
    TestSpan* one = AddSpan("slu-", "slu[", "slu]", 1, 100, 1, 9000);
    one->BuildSegments(counter);
    ASSERT_EQ(one->GetSegments().size(), 1u);
    // With both markers in column 1 there is a single piece, and it is first and last at once.
    EXPECT_TRUE(one->GetSegments()[0]->IsFirstSegment());
    EXPECT_TRUE(one->GetSegments()[0]->IsLastSegment());

    // An end marker in an earlier measure than the begin marker: no piece, nothing left over.
    TestSpan* backwards = AddSpan("slu-", "slu[", "slu]", 2, 100, 0, 9000);
    // Begin in column 2 and end in column 0 leave no measure in the range, though both markers are
    // present.
    backwards->BuildSegments(counter);
    EXPECT_TRUE(backwards->GetSegments().empty());

    // A missing marker: the pieces it had go.
    CLongChunkEnd* end = one->GetEndMarker();
    ASSERT_TRUE(end->DetachFromMeasure(end->GetMeasure(), true, nullptr));
    one->BuildSegments(counter);
    EXPECT_TRUE(one->GetSegments().empty());
    // The markers that are left still stand in these measures, so this also relies on IsLongChunk
    // being false for a marker and true for a piece.
    for (int k = 0; k < 3; ++k) {
        for (const CMeasureChunk* chunk : doc.At(k).GetChunks())
            EXPECT_FALSE(chunk->IsLongChunk()) << k;
    }
}

TEST(SpanningPieces, AnObjectOverManyMeasuresHasOnePieceInEachInOrder)
{
    // Spans from one measure to all seven of the staff: short ranges and ranges longer than a few measures.
    for (int last = 0; last < 7; ++last) {
        SCOPED_TRACE(last);
        // A new document for each length, so nothing of the previous round is left in the
        // measures.
        NotationDocument doc(1, 7);
        auto* span = new TestSpan(MakeTag("slu-"), doc.NewId());
        ASSERT_TRUE(span->SetStaff(doc.Grid().GetStaff(0)));
        for (const auto& [tag, column] : {std::pair{MakeTag("slu["), 0}, std::pair{MakeTag("slu]"), last}}) {
            auto* marker = new CLongChunkEnd(tag, doc.NewId());
            marker->SetPosition(1000);
            doc.At(column).AddChunk(marker);
            ASSERT_TRUE(span->AttachEnd(marker));
        }
        span->BuildSegments(&doc.Score().GetIdCounter());
        const CLongChunkData::TSegmentList pieces = span->GetSegments();
        // Both end columns count: with `last` at 3 the pieces stand in columns 0, 1, 2 and 3.
        ASSERT_EQ(pieces.size(), static_cast<std::size_t>(last + 1));
        for (int k = 0; k <= last; ++k)
            EXPECT_EQ(pieces[static_cast<std::size_t>(k)]->GetMeasure(), &doc.At(k)) << k;

        // The end marker one measure back: the last piece goes, the others stay the same objects.
        if (last == 0)
            continue;
        CLongChunkEnd* end = span->GetEndMarker();
        // With `last` at 3 the end marker goes to column 2 and the first three pieces must remain,
        // compared by pointer. A span of one measure was skipped above, as there is no column
        // before 0.
        ASSERT_TRUE(end->DetachFromMeasure(&doc.At(last), false, nullptr));
        ASSERT_TRUE(end->AttachToMeasure(&doc.At(last - 1)));
        span->BuildSegments(&doc.Score().GetIdCounter());
        EXPECT_EQ(span->GetSegments(), CLongChunkData::TSegmentList(pieces.begin(), pieces.end() - 1));
    }
}

TEST(SpanningWalk, TheChunksBetweenTheMarkersComeMeasureAfterMeasureByPosition)
{
    // Other chunks of the staff (trill markers serve), each named by column and position.
    struct Place {
        int column;
        std::int32_t position;
    };
    // `others` is in the order of insertion, `between` in the order the walk must give.
    struct Case {
        const char* what;
        Place begin, end;
        std::vector<Place> others;
        std::vector<Place> between;
    };
    // The range takes in the begin position and leaves out the end position: with markers at
    // 0@1000 and 1@1000, a chunk at 0@1000 is found and one at 1@1000 is not. In a measure between
    // the two, positions are not held against the markers: 1@100 and 1@9000 both count in a span
    // from 0@1000 to 2@3000.
    const Case cases[] = {
        {"in one measure", {1, 1000}, {1, 5000},
         {{1, 4000}, {1, 500}, {1, 2000}, {1, 5000}, {0, 3000}, {2, 100}},
         {{1, 2000}, {1, 4000}}},
        {"over three measures", {0, 1000}, {2, 3000},
         {{0, 500}, {0, 2000}, {1, 9000}, {1, 100}, {2, 3000}, {2, 2999}},
         {{0, 2000}, {1, 100}, {1, 9000}, {2, 2999}}},
        {"with chunks at the markers' own positions", {0, 1000}, {1, 1000},
         {{0, 1000}, {1, 1000}, {1, 999}},
         {{0, 1000}, {1, 999}}},
        {"ending in an earlier measure", {2, 100}, {0, 9000}, {{1, 100}, {2, 200}}, {}},
        // Each measure's list (the markers come last) in position order, as in a loaded score.
        {"over measures already in position order", {0, 2500}, {2, 3001},
         {{0, 2000}, {0, 2500}, {1, 100}, {1, 4000}, {1, 9000}, {2, 2999}, {2, 3000}},
         {{0, 2500}, {1, 100}, {1, 4000}, {1, 9000}, {2, 2999}, {2, 3000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NotationDocument doc(1, 3);
        auto addMarker = [&doc](const char(&tag)[5], const Place& place) {
            auto* marker = new CLongChunkEnd(MakeTag(tag), doc.NewId());
            marker->SetPosition(place.position);
            doc.At(place.column).AddChunk(marker);
            return marker;
        };
        auto name = [](const Place& place) {
            return std::to_string(place.column) + "@" + std::to_string(place.position);
        };
        std::vector<std::pair<const CMeasureChunk*, std::string>> names;
        // Added before the span's own markers, which therefore stand last in their measures
        // whatever their positions. The walk cannot take the order in the list for the order by
        // position.
        for (const Place& place : c.others)
            names.emplace_back(addMarker("tri[", place), name(place));
        auto* span = new TestSpan(MakeTag("slu-"), doc.NewId());
        ASSERT_TRUE(span->SetStaff(doc.Grid().GetStaff(0)));
        ASSERT_TRUE(span->AttachEnd(addMarker("slu[", c.begin)));
        ASSERT_TRUE(span->AttachEnd(addMarker("slu]", c.end)));
        std::vector<std::string> found;
        for (const CMeasureChunk* chunk : ChunksBetweenMarkers(*span)) {
            // The chunks are traced back by pointer, since the trill markers all have the same
            // tag. A chunk not in `names` gets a text that matches no expected entry, so a walk
            // that returned a marker of the span would fail readably.
            const auto named = std::find_if(names.begin(), names.end(),
                                            [chunk](const auto& entry) { return entry.first == chunk; });
            found.push_back(named == names.end() ? "a marker of the span" : named->second);
        }
        std::vector<std::string> expected;
        for (const Place& place : c.between)
            expected.push_back(name(place));
        EXPECT_EQ(found, expected);
    }
}

}  // namespace
