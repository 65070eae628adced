// What the marks bounded by markers share: the members collected between the markers in the mark's voice, the
// total length, and the pieces that hand selection, voice and tool questions to their mark.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "notation/LongChunkEnd.h"
#include "notation/MarkChunk.h"
#include "notation/MarkChunkData.h"
#include "score/Staff.h"
#include "tests/notation/NotationFixture.h"

using namespace notationtest;

namespace {

class TestMark;

// A piece whose kind inserts with tool 17000.
class TestMarkPiece : public CMarkChunk {
public:
    TestMarkPiece(std::uint32_t id, CMarkChunkData* data) : CMarkChunk(MakeTag("oss~"), id, data) {}

protected:
    bool IsOwnTool(std::int32_t toolId) const override { return toolId == 17000; }
};

// A mark that takes every duration object as member (the tuplet's rule) and a position word of its own.
class TestMark : public CMarkChunkData {
public:
    explicit TestMark(std::uint32_t id) : CMarkChunkData(MakeTag("oss-"), id) {}
    ~TestMark() override { DropMembers(); }
    std::int32_t GetBasePitch() const override { return 0x8800400; }
    int delisted = 0;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override { return new TestMarkPiece(id, this); }
    bool TakesAsMember(const CDurationChunk&) const override { return true; }
    void Enlist(CDurationChunk& chunk) override { AddMember(&chunk); }
    void Delist(CDurationChunk& chunk) override
    {
        ++delisted;
        RemoveMember(&chunk);
    }
};

class Marks : public ::testing::Test {
protected:
    Marks() : doc(1, 3) {}

    CLongChunkEnd* AddMarker(std::uint32_t tag, int column, std::int32_t position)
    {
        auto* marker = new CLongChunkEnd(tag, doc.NewId());
        marker->SetPosition(position);
        doc.At(column).AddChunk(marker);
        return marker;
    }
    TestMark* AddMark(int a, std::int32_t pa, int b, std::int32_t pb)
    {
        auto* mark = new TestMark(doc.NewId());
        mark->SetStaff(doc.Grid().GetStaff(0));
        EXPECT_TRUE(mark->AttachEnd(AddMarker(mark->GetBeginTag(), a, pa)));
        EXPECT_TRUE(mark->AttachEnd(AddMarker(mark->GetEndTag(), b, pb)));
        return mark;
    }
    // Two voices (slots 0 and 1) in an event at `position` of `column`.
    std::vector<CDurationChunk*> AddChord(int column, std::int32_t position)
    {
        CVerticalEventChunk* event = doc.AddEvent(column, position);
        return {doc.AddVoice(event, 0, 5), doc.AddVoice(event, 1, 5)};
    }
    void Build(CMarkChunkData& mark) { mark.BuildSegments(&doc.Score().GetIdCounter()); }

    NotationDocument doc;
};

TEST_F(Marks, MembersAreTheVoicesBetweenTheMarkersInTheMarksVoice)
{
    const auto before = AddChord(0, 1000);
    const auto first = AddChord(0, 5000);
    const auto second = AddChord(1, 2000);
    const auto after = AddChord(1, 9000);
    TestMark* mark = AddMark(0, 3000, 1, 8000);
    Build(*mark);
    EXPECT_EQ(mark->GetSegments().size(), 2u);
    EXPECT_EQ(mark->GetMembers(), (std::vector<CDurationChunk*>{first[0], first[1], second[0], second[1]}));

    // Voice 1: only slot 1 of each event, collected again with the pieces.
    mark->SetVoice(1);
    Build(*mark);
    EXPECT_EQ(mark->GetMembers(), (std::vector<CDurationChunk*>{first[1], second[1]}));
    EXPECT_EQ(mark->GetVoice(), 1);
    mark->SetVoice(9);  // no such voice: all voices
    EXPECT_EQ(mark->GetVoice(), -1);

    // The end marker moved before the last event: it joins; every old member was dropped first.
    mark->delisted = 0;
    mark->GetEndMarker()->SetPosition(9500);
    doc.At(1).SortChunks();
    mark->RecollectMembers();
    EXPECT_EQ(mark->delisted, 2);
    EXPECT_EQ(mark->GetMembers(), (std::vector<CDurationChunk*>{first[0], first[1], second[0], second[1], after[0],
                                                                 after[1]}));
    EXPECT_NE(before[0], nullptr);

    // Marking through a piece marks the members.
    mark->GetSegments()[0]->SetMembersMarked(true);
    EXPECT_TRUE(first[0]->IsMarked());
    EXPECT_TRUE(after[1]->IsMarked());
    EXPECT_FALSE(before[0]->IsMarked());
    mark->SetMembersMarked(false);
    EXPECT_FALSE(first[0]->IsMarked());
}

TEST_F(Marks, AnIncompleteMarkHasNoPiecesAndNoMembers)
{
    AddChord(1, 5000);
    AddChord(2, 5000);
    TestMark* mark = AddMark(1, 3000, 2, 8000);
    Build(*mark);
    ASSERT_EQ(mark->GetMembers().size(), 4u);

    // The end marker in an earlier measure: no pieces, no members.
    CLongChunkEnd* end = mark->GetEndMarker();
    ASSERT_TRUE(end->DetachFromMeasure(&doc.At(2), false, nullptr));
    ASSERT_TRUE(end->AttachToMeasure(&doc.At(0)));
    Build(*mark);
    EXPECT_TRUE(mark->GetSegments().empty());
    EXPECT_TRUE(mark->GetMembers().empty());

    // In the begin marker's measure but before it: still nothing between them.
    ASSERT_TRUE(end->DetachFromMeasure(&doc.At(0), false, nullptr));
    end->SetPosition(1000);
    ASSERT_TRUE(end->AttachToMeasure(&doc.At(1)));
    doc.At(1).SortChunks();
    Build(*mark);
    EXPECT_TRUE(mark->GetMembers().empty());
    end->SetPosition(6000);
    doc.At(1).SortChunks();
    Build(*mark);
    EXPECT_EQ(mark->GetMembers().size(), 2u);

    // A missing marker: the members go.
    ASSERT_TRUE(end->DetachFromMeasure(&doc.At(1), true, nullptr));
    Build(*mark);
    EXPECT_TRUE(mark->GetSegments().empty());
    EXPECT_TRUE(mark->GetMembers().empty());
}

TEST_F(Marks, OneMeasureMarkHasOnePieceAndATotalLengthOfAtLeastOne)
{
    const auto inside = AddChord(1, 5000);
    AddChord(1, 9000);
    TestMark* mark = AddMark(1, 4000, 1, 6000);
    Build(*mark);
    ASSERT_EQ(mark->GetSegments().size(), 1u);
    EXPECT_TRUE(mark->GetSegments()[0]->IsFirstSegment());
    EXPECT_TRUE(mark->GetSegments()[0]->IsLastSegment());
    EXPECT_EQ(mark->GetMembers(), inside);

    // Both markers at one place: the length is 1, not 0.
    mark->GetEndMarker()->SetPosition(4000);
    mark->RelayoutSegments();
    EXPECT_EQ(mark->GetTotalLength(), 1);

    CScoreObjectList pieces;
    mark->CollectSegments(pieces);
    EXPECT_EQ(pieces, CScoreObjectList{mark->GetSegments()[0]});
}

TEST_F(Marks, PiecesAnswerForTheirMark)
{
    TestMark* mark = AddMark(0, 3000, 2, 8000);
    mark->SetVoice(2);
    Build(*mark);
    ASSERT_EQ(mark->GetSegments().size(), 3u);
    auto* piece = static_cast<CMarkChunk*>(mark->GetSegments()[1]);
    EXPECT_EQ(piece->GetMark(), mark);
    EXPECT_EQ(piece->GetVoice(), 2);
    EXPECT_EQ(piece->GetBasePitch(), 0x8800400);
    EXPECT_TRUE(piece->IsSpanningSegment());

    // Selecting one piece selects the mark and so every piece.
    piece->Select();
    EXPECT_TRUE(mark->IsSelected());
    EXPECT_TRUE(mark->GetSegments()[0]->IsSelected());
    mark->GetSegments()[2]->Deselect();
    EXPECT_FALSE(piece->IsSelected());

    // Tool acceptance: a handle hit; the own tool or none in insertion mode; select-like modes; both free modes
    // with no tool.
    struct Case {
        std::uint32_t mode;
        std::int32_t tool;
        std::int32_t extra;
        bool accepted;
    };
    const Case cases[] = {
        {0, 16440, 1, true},          {0x40, 0, 0, true},        {0x40, 17000, 0, true},
        {0x40, 16440, 0, false},      {0x100, 16440, 0, true},   {0x400, 5, 0, true},
        {0x100000, 5, 0, true},       {0x10 | 0x10000, 0, 0, true}, {0x10 | 0x10000, 5, 0, false},
        {0x10, 0, 0, false},          {0, 0, 0, false},
    };
    const CLayoutRect rect;
    for (const Case& c : cases)
        EXPECT_EQ(piece->AcceptsTool(c.mode, c.tool, c.extra, rect), c.accepted) << std::hex << c.mode << ' ' << c.tool;
}

TEST_F(Marks, LayoutRectangleRunsOneStepAroundTheBasePitchAndPastTheLastPiecesEnd)
{
    TestMark* mark = AddMark(0, 3000, 1, 8000);
    Build(*mark);
    ASSERT_EQ(mark->GetSegments().size(), 2u);
    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &pool;
    context.list = &list;
    context.x = 500;
    context.staffSpacing = 360;
    for (CLongChunk* piece : mark->GetSegments())
        piece->SetSpan(100, 2000);
    mark->GetSegments()[0]->BuildLayout(context);
    mark->GetSegments()[1]->BuildLayout(context);
    ASSERT_EQ(list.size(), 2u);
    const CLayoutRect& first = pool[list[0]];
    const CLayoutRect& last = pool[list[1]];
    EXPECT_EQ(first.x1, 600);
    EXPECT_EQ(first.x2, 2500);
    EXPECT_EQ(first.refX, 600);
    EXPECT_EQ(first.y1, 0x8800400 - 256);
    EXPECT_EQ(first.y2, 0x8800400 + 256);
    EXPECT_EQ(last.x2, 2500 + 360 * 9 / 8) << "the last piece runs a note-head width past its end";
    for (CLongChunk* piece : mark->GetSegments())
        piece->ReleaseLayout();
}

}  // namespace
