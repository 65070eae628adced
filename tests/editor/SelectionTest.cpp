/*
 * Builds selections by hand from layout rectangles, notation objects and measures, then checks
 * what the selection derives from them. Hits, objects and measures are separate lists: AddObject
 * feeds the first, AddToSecondList the second and AddMeasure the third. FilterByTool derives
 * objects from hits, CollectParents derives measures from objects, and CollectInRect widens the
 * measures to a block. The order inside a list matters, so most comparisons are against whole
 * vectors. Small recording doubles stand in for tools and drawing.
 */
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "editor/PaletteSet.h"
#include "editor/Selection.h"
#include "editor/SelectionRect.h"
#include "notation/StemChunk.h"
#include "render/LayoutRect.h"
#include "tests/editor/PaletteTestSupport.h"
#include "tests/notation/NotationFixture.h"

namespace {

using notationtest::NotationDocument;

// A notation object that accepts the tools of a list and records what it was asked.
class ToolChunk : public CChunk {
public:
    ToolChunk(std::uint32_t id, std::vector<int> tools)
        : CChunk(MakeTag("text"), id)
        , m_tools(std::move(tools))
    {
    }
    // Logs the question before answering, so a refusal leaves a trace too. The layout rectangle is
    // ignored; the answer depends on the tool list alone.
    bool AcceptsTool(std::uint32_t mode, std::int32_t tool, std::int32_t extra, const CLayoutRect&) const override
    {
        asked.push_back({ mode, tool, extra });
        return std::find(m_tools.begin(), m_tools.end(), tool) != m_tools.end();
    }
    struct Question {
        std::uint32_t mode;
        std::int32_t tool;
        std::int32_t extra;
    };
    // Mutable because AcceptsTool is const and still has to record.
    mutable std::vector<Question> asked;

private:
    std::vector<int> m_tools;
};

// Layout rectangles of a pool, each bound to an object (or to none) without listing it with the object.
struct Rects {
    CLayoutRectPool pool;
    // Selections keep these pointers while further rectangles are added, so the tests rely on the
    // pool leaving allocated rectangles where they are. A null chunk gives a hit that belongs to
    // no object.
    CLayoutRect* Add(ILayoutChunk* chunk)
    {
        CLayoutRect& rect = pool[pool.Allocate()];
        rect.chunk = chunk;
        return &rect;
    }
};

TEST(Selection, FilterByToolKeepsTheObjectsThatAcceptTheToolUnderTheExclusiveMask)
{
    FakeKeyState keys;
    CPaletteSet palette(keys);
    ASSERT_TRUE(palette.SelectTool(PaletteTool::kNote1_4));
    ASSERT_EQ(palette.GetSelectedTool(), PaletteTool::kNote1_4);
    // The question put to the objects must still carry kExclusive after this call, as checked on
    // the recorded mode below.
    palette.ModifyModeFlags(0, 0xFFFFFFFFu);

    ToolChunk takes(1, { PaletteTool::kNote1_4 });
    ToolChunk refuses(2, { PaletteTool::kNote1_8 });
    // The wanted tool comes second in its list, so a match on the first entry alone would miss
    // this object.
    ToolChunk alsoTakes(3, { PaletteTool::kNote1_8, PaletteTool::kNote1_4 });
    Rects rects;
    CSelection selection;
    selection.AddObject(rects.Add(&refuses));
    selection.AddObject(rects.Add(&takes));
    selection.AddObject(rects.Add(nullptr));
    selection.AddObject(rects.Add(&alsoTakes));
    // What was there before the filter goes.
    selection.AddToSecondList(&refuses);

    selection.FilterByTool(palette);
    // The result follows the order of the hits. The refusing object is gone although it was put in
    // the list beforehand, and the hit without an object is passed over.
    EXPECT_EQ(selection.GetObjects(), (std::vector<CChunk*> { &takes, &alsoTakes }));
    // Filtering rebuilds the objects and leaves the four hits alone, including those that yielded
    // nothing.
    EXPECT_EQ(selection.GetHits().size(), 4u);
    ASSERT_EQ(takes.asked.size(), 1u);
    EXPECT_EQ(takes.asked[0].mode, EditMode::kExclusive);
    EXPECT_EQ(takes.asked[0].tool, PaletteTool::kNote1_4);
    EXPECT_EQ(takes.asked[0].extra, 0);
}

// A part of three staves and seven columns with a vertical event, a stem and a note in some measures.
class SelectionDocument : public NotationDocument {
public:
    SelectionDocument()
        : NotationDocument(3, 7)
    {
    }
    // The slot decides both the time and the voice: slot 0 sits at 4000, slot 1 at 5000, and stems
    // in slots 1 and 2 have different voices. The stem is put into its event before the note is
    // added. A failed insertion is reported with EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    CStemChunk* AddStem(int column, int staff, int slot)
    {
        CVerticalEventChunk* event = AddEvent(column, 4000 + 1000 * slot, staff);
        auto* stem = new CStemChunk(NewId(), 4, 0);
        EXPECT_TRUE(event->AddVoiceChunk(stem, slot));
        stem->AddNote(NewId(), 0x80000 | 32768);
        return stem;
    }
};

TEST(Selection, MeasuresOfTheObjectsAreListedOnceInTheirOrder)
{
    SelectionDocument doc;
    CStemChunk* stem = doc.AddStem(2, 1, 0);
    CStemChunk* other = doc.AddStem(0, 0, 0);
    CSelection selection;
    // A stem and its note, the stem's event, and a stem of another measure.
    selection.AddToSecondList(stem);
    // The note adds no measure and the event repeats the stem's one, so these two must leave the
    // result unchanged.
    selection.AddToSecondList(stem->GetNote(0));
    selection.AddToSecondList(stem->GetOwnerEvent());
    selection.AddToSecondList(other);
    selection.AddMeasure(&doc.At(5, 2)); // replaced
    selection.CollectParents();
    // Order is that of first appearance, not of position: column 2 stays ahead of column 0 because
    // its stem was added first.
    EXPECT_EQ(selection.GetMeasures(), (std::vector<CMeasure*> { &doc.At(2, 1), &doc.At(0, 0) }));

    // A note alone has no measure of its own here.
    CSelection noteOnly;
    noteOnly.AddToSecondList(stem->GetNote(0));
    noteOnly.CollectParents();
    EXPECT_TRUE(noteOnly.GetMeasures().empty());
}

TEST(Selection, BlockOfMeasuresCoversTheStavesAndSystemsTouchedStaffByStaff)
{
    // Four staves: the block of staves 1 and 3 leaves staff 0 out.
    NotationDocument doc(4, 8);
    CSelection selection;
    // The two corners are given last one first, so the block has to come from minimum and maximum:
    // columns 4 to 6 on staves 1 to 3, nine measures in all.
    selection.AddMeasure(&doc.At(6, 3));
    selection.AddMeasure(&doc.At(4, 1));
    selection.CollectInRect(doc.Grid());
    std::vector<CMeasure*> expected;
    for (int staff = 1; staff <= 3; ++staff) {
        for (int column = 4; column <= 6; ++column)
            expected.push_back(&doc.At(column, staff));
    }
    EXPECT_EQ(selection.GetMeasures(), expected);
    // Goes over the whole grid, so a highlight outside the block fails as surely as one missing
    // inside it.
    for (int staff = 0; staff < 4; ++staff) {
        for (int column = 0; column < 8; ++column)
            EXPECT_EQ(doc.At(column, staff).IsHighlighted(), staff >= 1 && column >= 4 && column <= 6)
                << column << "," << staff;
    }
    EXPECT_EQ(selection.GetMinSystemIndex(), 4);
    EXPECT_EQ(selection.GetMaxSystemIndex(), 6);

    // A measure of another part has no place in the block.
    NotationDocument other(2, 2);
    CSelection foreign;
    foreign.AddMeasure(&other.At(1, 1));
    // With the foreign measure dropped, one measure is left and the block shrinks to it; the
    // foreign column and staff must not stretch it.
    foreign.AddMeasure(&doc.At(2, 2));
    foreign.CollectInRect(doc.Grid());
    EXPECT_EQ(foreign.GetMeasures(), std::vector<CMeasure*>{&doc.At(2, 2)});

    CSelection empty;
    empty.CollectInRect(doc.Grid());
    EXPECT_TRUE(empty.IsEmpty());
    // The start values of a minimum and maximum search remain when there is nothing to compare, so
    // callers have to test for an empty selection before using them as columns.
    EXPECT_EQ(empty.GetMinSystemIndex(), std::numeric_limits<int>::max());
    EXPECT_EQ(empty.GetMaxSystemIndex(), -1);
    EXPECT_EQ(empty.FindFirstItem(-1), nullptr);
}

TEST(Selection, FirstItemIsTheLowestStaffThenTheLowestSystem)
{
    SelectionDocument doc;
    CSelection selection;
    // Neither staves nor columns are in order here, so taking the first or last entry would give a
    // wrong answer.
    for (auto [column, staff] : { std::pair { 3, 2 }, { 5, 1 }, { 2, 2 }, { 4, 1 }, { 0, 2 } })
        selection.AddMeasure(&doc.At(column, staff));
    // With -1 the staff is free: staff 1 beats staff 2, then column 4 beats column 5, even though
    // column 0 exists on staff 2.
    EXPECT_EQ(selection.FindFirstItem(-1), &doc.At(4, 1));
    // A given staff limits the search to its own measures: of columns 3, 2 and 0 the last wins. A
    // staff without measures gives null.
    EXPECT_EQ(selection.FindFirstItem(2), &doc.At(0, 2));
    EXPECT_EQ(selection.FindFirstItem(0), nullptr);
}

TEST(Selection, CommonVoiceOfTheObjects)
{
    SelectionDocument doc;
    CStemChunk* first = doc.AddStem(0, 0, 1);
    CStemChunk* second = doc.AddStem(1, 0, 2);
    CStemChunk* third = doc.AddStem(2, 0, 1);
    ASSERT_NE(first->GetNote(0)->GetVoice(), second->GetNote(0)->GetVoice());
    ASSERT_EQ(first->GetNote(0)->GetVoice(), third->GetNote(0)->GetVoice());

    CSelection mixed;
    // The two agreeing notes come first, so the difference shows only at the last object and an
    // early stop would miss it.
    for (CStemChunk* stem : { first, third, second })
        mixed.AddToSecondList(stem->GetNote(0));
    EXPECT_EQ(mixed.GetCommonValue(), -1);

    CSelection same;
    same.AddToSecondList(first->GetNote(0));
    // A stem counts as well as a note, so the two kinds can be mixed when asking for the voice.
    same.AddToSecondList(third);
    EXPECT_EQ(same.GetCommonValue(), first->GetVoice());

    // An empty selection answers -2, which keeps it apart from the -1 of differing voices.
    EXPECT_EQ(CSelection().GetCommonValue(), -2);
}

TEST(Selection, MarkSelectedSelectsObjectsAndMeasures)
{
    SelectionDocument doc;
    CStemChunk* stem = doc.AddStem(1, 0, 0);
    CStemChunk* other = doc.AddStem(0, 0, 0);
    CSelection selection;
    selection.AddToSecondList(stem);
    // Has to run before MarkSelected, which marks the measures already listed; the stem alone
    // would not bring its measure in.
    selection.CollectParents();
    selection.MarkSelected();
    EXPECT_TRUE(stem->IsSelected());
    EXPECT_FALSE(other->IsSelected());
    EXPECT_TRUE(doc.At(1, 0).IsWholeSelected());
    EXPECT_FALSE(doc.At(0, 0).IsWholeSelected());
}

TEST(Selection, CloneKeepsOnlyWhatTheOtherLacks)
{
    SelectionDocument doc;
    ToolChunk chunk(1, {});
    Rects rects;
    CLayoutRect* a = rects.Add(&chunk);
    // Three rectangles share one object, so the difference has to be taken by rectangle; comparing
    // objects would remove them all.
    CLayoutRect* b = rects.Add(&chunk);
    CLayoutRect* c = rects.Add(&chunk);
    CSelection previous;
    for (CLayoutRect* rect : { c, a, b })
        previous.AddObject(rect);
    for (int column : { 3, 1, 2 })
        previous.AddMeasure(&doc.At(column, 0));
    previous.AddToSecondList(&chunk);
    CSelection next;
    next.AddObject(a);
    next.AddMeasure(&doc.At(1, 0));
    // Present in the newer selection only, so it must not turn up in the result: the difference
    // runs one way.
    next.AddMeasure(&doc.At(6, 0));

    const std::unique_ptr<CSelection> gone = previous.Clone(next);
    // The order c, b is that of the older selection with a taken out. Its object list is not
    // carried over.
    EXPECT_EQ(gone->GetHits(), (std::vector<CLayoutRect*> { c, b }));
    EXPECT_EQ(gone->GetMeasures(), (std::vector<CMeasure*> { &doc.At(3, 0), &doc.At(2, 0) }));
    EXPECT_TRUE(gone->GetObjects().empty());
    EXPECT_TRUE(previous.Clone(previous)->IsEmpty());
}

// Records what the selection asks to draw.
struct RecordingHighlighter : ISelectionHighlighter {
    std::vector<std::pair<CLayoutRect*, bool>> rects;
    std::vector<std::pair<CMeasure*, bool>> measures;
    void DrawElementMarker(CLayoutRect& rect, bool on) override { rects.emplace_back(&rect, on); }
    void DrawMeasureMarker(CMeasure& measure, bool on) override { measures.emplace_back(&measure, on); }
};

TEST(Selection, HighlightDrawsEveryHitAndEveryMeasure)
{
    SelectionDocument doc;
    ToolChunk chunk(1, {});
    Rects rects;
    CLayoutRect* a = rects.Add(&chunk);
    CSelection selection;
    selection.AddObject(a);
    selection.AddMeasure(&doc.At(2, 1));
    RecordingHighlighter editor;
    // The flag is passed on unchanged to both kinds of marker, here false.
    selection.DrawHighlight(editor, false);
    EXPECT_EQ(editor.rects, (std::vector<std::pair<CLayoutRect*, bool>> { { a, false } }));
    EXPECT_EQ(editor.measures, (std::vector<std::pair<CMeasure*, bool>> { { &doc.At(2, 1), false } }));
}

TEST(Selection, BoundBandGivesItsCornersAsBounds)
{
    CSelectionRect band;
    band.Init(300, 200, 3000, 2000);
    // The band runs leftwards, from x 300 to 120. The bounds keep anchor and moving corner as they
    // are, so the rectangle is not normalised and its right edge lies left of its left edge.
    band.MoveTo(120, 260, 1200, 2600);
    CSelection selection;
    EXPECT_EQ(selection.GetKind(), 0);
    selection.SetRect(&band);
    EXPECT_EQ(selection.GetRect(), &band);
    EXPECT_EQ(selection.GetBounds().topLeft(), QPoint(300, 200));
    EXPECT_EQ(selection.GetBounds().bottomRight(), QPoint(120, 260));
    // Unbinding keeps the bounds.
    selection.SetRect(nullptr);
    EXPECT_EQ(selection.GetRect(), nullptr);
    EXPECT_EQ(selection.GetBounds().topLeft(), QPoint(300, 200));
}

} // namespace
