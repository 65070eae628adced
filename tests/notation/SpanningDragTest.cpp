// The generic handles of spanning pieces and the marker drags they make: where the handles sit, how a dragged
// marker stops at the other marker and at the edges of the row or moves into the neighbouring measure, and that
// each drag is undone and redone whole.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/LayoutRect.h"
#include "score/System.h"
#include "tests/notation/SpanningFixture.h"

using namespace notationtest;

namespace {

// A row whose line spacing is 160 and whose pieces' measures start at its x 0.
class Row : public ILayoutRow {
public:
    const CPageStaff* GetPainterKey() const override { return nullptr; }
    void RemoveRect(std::int32_t) override {}
    void RemoveHandle(std::int32_t) override {}
    std::int32_t GetLineSpacing() const override { return 160; }
    bool IsHidden() const override { return false; }
    std::int32_t GetOriginX() const override { return 0; }
    bool GetOffsetInMeasure(const ILayoutChunk&, std::int32_t x, std::int32_t& offset) const override
    {
        offset = x;
        return true;
    }
    bool HitTestMeasure(std::int32_t, std::int32_t&) const override { return false; }
    void DragSelectedHandles(const CEditHandle&, std::int32_t, std::int32_t, COperationTransaction*) override {}
};

// The row and the score's pools; a base, so that it outlives the document whose pieces hold handles in it.
struct Pools {
    Row row;
    CLayoutRectPool rects;
    CEditHandlePool handles;
};

class SpanningDrag : protected Pools, public SpanningUndo {
protected:
    SpanningDrag()
    {
        // Page x equals the position in every measure: usable width 32768, no indents.
        for (int c = 0; c < 3; ++c)
            doc.Grid().GetSystem(c)->SetWidth(CMeasureChunk::kMeasureWidth);
    }

    // The handles a piece makes for a rectangle from x1 to x2 on the test row.
    std::vector<CEditHandle*> Handles(CLongChunk& piece, std::int32_t x1, std::int32_t x2)
    {
        const std::int32_t r = rects.Allocate();
        CLayoutRect& rect = rects[r];
        rect.x1 = x1;
        rect.x2 = x2;
        rect.staff = &row;
        std::vector<std::int32_t> list;
        piece.AddHandles(handles, list, rect);
        std::vector<CEditHandle*> out;
        for (const std::int32_t index : list) {
            handles[index].staff = &row;
            out.push_back(&handles[index]);
        }
        return out;
    }
};

TEST_F(SpanningDrag, FirstPieceHasTheBeginHandleLastPieceTheEndHandleAndOnePieceBoth)
{
    KindSpan* data = Find(CreateStep(0, 1000, 2, 500));
    State();
    data->SetBasePitch(0x8800600);
    ASSERT_EQ(data->GetSegments().size(), 3u);
    const auto first = Handles(*data->GetSegments()[0], 100, 900);
    const auto middle = Handles(*data->GetSegments()[1], 0, 900);
    const auto last = Handles(*data->GetSegments()[2], 0, 700);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(middle.empty());
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(first[0]->subIndex, CLongChunk::kBeginHandle);
    EXPECT_EQ(first[0]->x, 100);
    EXPECT_EQ(first[0]->y, 0x8800600);
    EXPECT_EQ(first[0]->kind, CEditHandle::kFree);
    EXPECT_EQ(first[0]->reserved[0], 80);  // the begin overhang at spacing 160
    EXPECT_NE(first[0]->flags & 2u, 0u);
    EXPECT_EQ(first[0]->chunk, data->GetSegments()[0]);
    EXPECT_EQ(last[0]->subIndex, CLongChunk::kEndHandle);
    EXPECT_EQ(last[0]->x, 700);
    EXPECT_EQ(last[0]->reserved[0], 180);  // the end overhang

    KindSpan* one = Find(CreateStep(1, 4000, 1, 9000));
    State();
    const auto both = Handles(*one->GetFirstSegment(), 4000, 9000);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0]->subIndex, CLongChunk::kBeginHandle);
    EXPECT_EQ(both[1]->subIndex, CLongChunk::kEndHandle);
}

TEST_F(SpanningDrag, DraggedHandleMovesItsMarkerLessTheOverhangAndSetsTheBasePitch)
{
    const std::uint32_t id = CreateStep(1, 4000, 1, 9000);
    State();
    const auto both = Handles(*Find(id)->GetFirstSegment(), 4000, 9000);
    ASSERT_EQ(both.size(), 2u);
    CEditHandle* end = both[1];
    CheckUndoRedo([&] { end->MoveTo(12180, 0x8800800, &doc.Transaction()); });
    EXPECT_EQ(Find(id)->GetEndMarker()->GetPosition(), 12000);
    EXPECT_EQ(Find(id)->GetBeginMarker()->GetPosition(), 4000);
    EXPECT_EQ(Find(id)->GetBasePitch(), 0x8800800);
}

struct MarkerDrag {
    const char* name;
    bool end;          // drags the end marker, else the begin marker
    std::int32_t x;    // offset in the marker's measure
    bool wholeRow;     // the row holds all three measures, else only the marker's own
    int column;        // where the marker lands
    std::int32_t position;
};

TEST_F(SpanningDrag, MarkersStopAtEachOtherAndAtTheRowEdgesOrCrossIntoTheNeighbour)
{
    // The object runs from column 1 @ 10000 to column 1 @ 20000.
    const MarkerDrag cases[] = {
        {"begin past the end", false, 25000, true, 1, 19999},
        {"end before the begin", true, 3000, true, 1, 10001},
        {"end past the row's last measure", true, 40000, false, 1, 32768},
        {"begin before the row's first measure", false, -5000, false, 1, 0},
        {"end into the next measure", true, 40000, true, 2, 40000 - 32768},
        {"begin into the previous measure", false, -5000, true, 0, 32768 - 5000},
    };
    for (const MarkerDrag& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t id = CreateStep(1, 10000, 1, 20000);
        State();
        CLongChunk* piece = Find(id)->GetFirstSegment();
        ASSERT_NE(piece, nullptr);
        std::vector<CMeasure*> rowMeasures{&doc.At(1)};
        if (c.wholeRow)
            rowMeasures = {&doc.At(0), &doc.At(1), &doc.At(2)};
        CheckUndoRedo([&] {
            piece->MoveAnchors(c.end ? CLongChunk::kMovesEnd : CLongChunk::kMovesBegin, c.x, 0, rowMeasures,
                               doc.Transaction());
        });
        const CLongChunkEnd* marker = c.end ? Find(id)->GetEndMarker() : Find(id)->GetBeginMarker();
        EXPECT_EQ(marker->GetMeasure(), &doc.At(c.column));
        EXPECT_EQ(marker->GetPosition(), c.position);
        EXPECT_EQ(Find(id)->GetBasePitch(), KindSpan::kNewPitch);  // no pitch flag: the pitch stays
        ASSERT_TRUE(Find(id)->DeleteWithUndo(doc.Transaction()));
    }
}

TEST_F(SpanningDrag, MarkerMovedIntoAHiddenMeasureShowsIt)
{
    doc.At(2).SetVisible(false);
    const std::uint32_t id = CreateStep(0, 10000, 1, 20000);
    State();
    std::vector<CMeasure*> rowMeasures{&doc.At(0), &doc.At(1), &doc.At(2)};
    CheckUndoRedo([&] {
        Find(id)->GetLastSegment()->MoveAnchors(CLongChunk::kMovesEnd, 33000, 0, rowMeasures, doc.Transaction());
    });
    EXPECT_TRUE(doc.At(2).IsVisible());
    EXPECT_EQ(Find(id)->GetEndMarker()->GetMeasure(), &doc.At(2));
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_FALSE(doc.At(2).IsVisible());
}

TEST_F(SpanningDrag, MovingTheEndIntoTheNextMeasureKeepsThePiecesStillCrossed)
{
    const std::uint32_t id = CreateStep(0, 10000, 1, 20000);
    State();
    KindSpan* data = Find(id);
    ASSERT_EQ(data->GetSegments().size(), 2u);
    const CLongChunk* first = data->GetSegments()[0];
    const CLongChunk* second = data->GetSegments()[1];
    std::vector<CMeasure*> rowMeasures{&doc.At(0), &doc.At(1), &doc.At(2)};
    doc.Transaction().Begin(44000);
    data->GetLastSegment()->MoveAnchors(CLongChunk::kMovesEnd, 40000, 0, rowMeasures, doc.Transaction());
    doc.Transaction().End();
    // Rebuilt inside the drag: the two crossed pieces are the same objects, and a third was added.
    ASSERT_EQ(data->GetSegments().size(), 3u);
    EXPECT_EQ(data->GetSegments()[0], first);
    EXPECT_EQ(data->GetSegments()[1], second);
    // Moving the begin marker on past its measure drops only the first piece.
    doc.Transaction().Begin(44000);
    data->GetFirstSegment()->MoveAnchors(CLongChunk::kMovesBegin, 33000, 0, rowMeasures, doc.Transaction());
    doc.Transaction().End();
    ASSERT_EQ(data->GetSegments().size(), 2u);
    EXPECT_EQ(data->GetSegments()[0], second);
    EXPECT_TRUE(doc.At(0).GetChunks().empty());
}

struct ToolCase {
    std::uint32_t mode;
    std::int32_t tool;
    std::int32_t extra;
    bool accepted;
};

TEST_F(SpanningDrag, PiecesAcceptTheToolsOfTheirModes)
{
    KindSpan* data = Find(CreateStep(0, 100, 1, 200));
    State();
    const CLongChunk& piece = *data->GetFirstSegment();
    const CLayoutRect rect;
    const ToolCase cases[] = {
        {0, 16400, 1, true},        // a hit handle
        {0x40, 0, 0, true},         // insertion without a tool
        {0x40, 16400, 0, false},    // another kind's tool
        {0x100, 16400, 0, true},    {0x100000, 0, 0, true},
        {0x400, 0, 0, false},       // not for this kind
        {0x10 | 0x10000, 0, 0, true},
        {0x10 | 0x10000, 16400, 0, false},
        {0x10, 0, 0, false},
        {0, 0, 0, false},
    };
    for (const ToolCase& c : cases)
        EXPECT_EQ(piece.AcceptsTool(c.mode, c.tool, c.extra, rect), c.accepted) << std::hex << c.mode << ' ' << c.tool;
}

}  // namespace
