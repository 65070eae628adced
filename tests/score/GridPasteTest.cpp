// Column edits that reach every measure: the paste of a clipboard column into a part, the relink of a column into
// its neighbour, the split of recognition rectangles, clef changes carried forward in a fragment, the part's
// staff insertion after a template staff and the deletion of a part's whole content. Each edit is compared whole
// after it ran, after undo and after redo.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/PasteAssociations.h"
#include "tests/score/EditFixture.h"

namespace {

using namespace edittest;

// Gives each parameter kind its own number, so a check can tell both which column a value came
// from and which kind it is. With base 200 the four kinds from kLineMargin to kNameOffset hold
// 200, 201, 202 and 203.
void SetParams(CSystem& system, std::int32_t base)
{
    for (int kind = CSystem::kLineMargin; kind <= CSystem::kNameOffset; ++kind)
        system.SetParam(kind, base + kind);
}

// A target of two staves (templates 3 and 5) and three columns, and a clipboard part of one column whose staves
// have the templates the other way round (5, then 3); the clipboard's template-3 measure is hidden.
struct PasteDocument : EditDocument {
    // The base class builds the target grid first, since the body numbers its staves and columns.
    // The clipboard's order is reversed against the target's, so a paste that matched staves by
    // position instead of template would put the music on the wrong staff.
    PasteDocument() : EditDocument(2, 3)
    {
        StaffAt(0).SetTemplateIndex(3);
        StaffAt(1).SetTemplateIndex(5);
        // The target columns get bases 100, 200 and 300 and the clipboard column gets 10, so no
        // value occurs twice in the document's four columns.
        for (int k = 0; k < 3; ++k)
            SetParams(Column(k), 100 * (k + 1));
        clip = AddPart(2, 1);
        CSystemManager& grid = *clip->GetSystemManager();
        grid.GetStaff(0)->SetTemplateIndex(5);
        grid.GetStaff(1)->SetTemplateIndex(3);
        source = grid.GetSystem(0);
        SetParams(*source, 10);
        // Staff 0 of the clipboard gets its event at 8000 and staff 1 at 8001. The position alone
        // therefore shows which clipboard measure arrived in a target measure.
        for (int s = 0; s < 2; ++s) {
            auto* event = new CVerticalEventChunk(NewId());
            event->SetPosition(8000 + s);
            source->GetMeasure(s)->AddChunk(event);
            AddVoice(event, 0);
        }
        source->GetMeasure(1)->SetVisible(false);
    }
    // The clipboard part and its single column, both set once in the constructor; tests that build
    // another clipboard make their own part and leave these alone.
    CPart* clip = nullptr;
    CSystem* source = nullptr;
};

// The clipboard column goes in before target column 1, whose parameters are 200 to 203. The new
// column keeps its own kinds 0 and 3 (10 and 13) but takes kinds 1 and 2 (201 and 202) from the
// column it pushed to the right.
TEST(ColumnPaste, WithoutWholeColumnsHiddenMeasuresStayBehindAndTheNextColumnGivesParametersOneAndTwo)
{
    PasteDocument doc;
    CSystemPasteOptions options;
    options.insert = true;
    options.interactive = true;
    CPasteAssociationsMap map;
    int index = 1;
    std::uint32_t made = 0;
    // The edit keeps the new column's id, not its pointer, so it can still be compared once undo
    // and redo have run. The index is passed by reference and advanced by the paste.
    doc.CheckEdit([&] { made = doc.source->PasteInto(doc.Grid(), index, doc.Transaction(), map, options)->GetId(); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 4);
                      CSystem& column = doc.Column(1);
                      EXPECT_EQ(column.GetParam(CSystem::kLineMargin), 10);
                      EXPECT_EQ(column.GetParam(CSystem::kNameOffset), 13);
                      EXPECT_EQ(column.GetParam(CSystem::kLeftIndent), 201) << "from the next target column";
                      EXPECT_EQ(column.GetParam(CSystem::kRightIndent), 202);
                      // The visible template-5 measure went to the template-5 staff (the second one).
                      EXPECT_EQ(doc.At(1, 1).GetChunks().size(), 1u);
                      EXPECT_TRUE(doc.At(1, 1).IsVisible());
                      EXPECT_TRUE(doc.At(1, 0).GetChunks().empty()) << "the hidden measure is not pasted";
                      EXPECT_EQ(doc.Grid().GetStaffCount(), 2);
                  });
    EXPECT_EQ(index, 2) << "the running index moves on";
    EXPECT_EQ(made, doc.Grid().GetSystem(1)->GetId()) << "the answer is the new column";
}

// Here the paste overwrites column 2 instead of inserting one. Template 5 finds target staff 1,
// while template 7 matches neither 3 nor 5 and so gets a third staff, which takes its name and
// connection flags from the clipboard staff.
TEST(ColumnPaste, WholeColumnsBringEveryMeasureTheTimeSignatureAndANewStaffForAnUnknownTemplate)
{
    PasteDocument doc;
    CSystemManager& grid = *doc.clip->GetSystemManager();
    grid.GetStaff(1)->SetTemplateIndex(7);
    grid.GetStaff(1)->SetName("Viola");
    grid.GetStaff(1)->SetConnectionFlags(0x11);
    // The signature has its values before the linking pass runs, and both come before the paste,
    // so the clipboard is complete when it is read.
    grid.NewTimeSignature(doc.NewId(), doc.source)->SetValues(3, 4, false);
    grid.LinkTimeSignatures();
    CSystemPasteOptions options;
    options.wholeColumns = true;
    CPasteAssociationsMap map;
    int index = 2;
    doc.CheckEdit([&] { doc.source->PasteInto(doc.Grid(), index, doc.Transaction(), map, options); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 3) << "pasted into the existing column";
                      ASSERT_EQ(doc.Grid().GetStaffCount(), 3);
                      CStaff& added = doc.StaffAt(2);
                      EXPECT_EQ(added.GetTemplateIndex(), 7);
                      EXPECT_EQ(added.CopyName(), "Viola");
                      EXPECT_EQ(added.GetConnectionFlags(), 0x11u);
                      EXPECT_EQ(doc.At(2, 2).GetChunks().size(), 1u) << "the hidden measure comes too";
                      EXPECT_EQ(doc.At(2, 1).GetChunks().size(), 1u);
                      CSystem& column = doc.Column(2);
                      ASSERT_TRUE(column.TimeSignatureStartsHere());
                      EXPECT_EQ(column.GetTimeSignature()->GetNumerator(), 3);
                      // Unlike the insertion without whole columns, all four kinds come from the
                      // clipboard, 10 to 13; nothing of the old 300 to 303 remains.
                      for (int kind = CSystem::kLineMargin; kind <= CSystem::kNameOffset; ++kind)
                          EXPECT_EQ(column.GetParam(kind), 10 + kind) << kind;
                  });
}

// Goes through the grid's own paste, which takes a part and a position, where the two tests above
// paste a single column. Position 3 equals the target's column count, so the new column is
// appended at the end.
TEST(ColumnPaste, TheGridPasteFillsStaffContentAndConnections)
{
    PasteDocument doc;
    CSystemPasteOptions options;
    options.insert = true;
    CPasteAssociationsMap map;
    doc.CheckEdit([&] { doc.clip->GetSystemManager()->PasteInto(*doc.part, 3, doc.Transaction(), map, options); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 4);
                      EXPECT_EQ(doc.At(3, 1).GetChunks().size(), 1u);
                  });
    // The map is keyed by the id of the clipboard's staff, and the paste fills it as it matches
    // staves. Only the presence of an entry is checked, not which target staff it names.
    EXPECT_NE(map.FindStaff(doc.clip->GetSystemManager()->GetStaff(0)->GetId()), nullptr);
}

// In the second case template 5 stands for 3 and so lands on target staff 0. In the third it
// stands for 9, which no target staff has, so a staff with index 2 is added for it while template
// 3 still finds staff 0.
TEST(ColumnPaste, TheTemplateMapChoosesTheTargetStavesAndMarksTheTemplatesUsed)
{
    // The clipboard's staves have templates 5 (first) and 3 (second, hidden); the target's 3 (first) and 5.
    struct Case {
        const char* what;
        int mapFive;         // the target template the clipboard's template 5 stands for
        int mapThree;        // and its template 3
        int filledStaff;     // the target staff that receives the template-5 measure
        int staves;          // staves of the target afterwards
        int newTemplate;     // template of an added staff, -1 without one
    };
    const Case cases[] = {
        {"each template its own", 5, 3, 1, 2, -1},
        {"the templates swapped by the merge", 3, 5, 0, 2, -1},
        {"a template the merge appended", 9, 3, 2, 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs a new document, because the paste changes the target and the third case
        // even adds a staff to it.
        PasteDocument doc;
        CSystemPasteOptions options;
        options.wholeColumns = true;
        options.templateMap[5] = c.mapFive;
        options.templateMap[3] = c.mapThree;
        options.templateUsed[42] = 1;  // left over from another paste: the grid paste starts afresh
        CPasteAssociationsMap map;
        doc.CheckEdit([&] { doc.clip->GetSystemManager()->PasteInto(*doc.part, 1, doc.Transaction(), map, options); },
                      [&] {
                          ASSERT_EQ(doc.Grid().GetStaffCount(), c.staves);
                          // The template-5 measure's event stands at 8000, the template-3 one's at 8001.
                          const auto& chunks = doc.At(1, c.filledStaff).GetChunks();
                          ASSERT_EQ(chunks.size(), 1u);
                          EXPECT_EQ(chunks.front()->GetPosition(), 8000);
                          if (c.newTemplate >= 0) {
                              EXPECT_EQ(doc.StaffAt(c.staves - 1).GetTemplateIndex(), c.newTemplate);
                          }
                      });
        std::vector<int> used;
        // Scanning by index yields the used templates in ascending order, which is why the
        // expected pair is sorted before the comparison: the third case's 9 and 3 become 3 and 9.
        // A mark left at 42 would show up as an extra element.
        for (std::size_t t = 0; t < options.templateUsed.size(); ++t) {
            if (options.templateUsed[t])
                used.push_back(static_cast<int>(t));
        }
        std::vector<int> expected{c.mapFive, c.mapThree};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(used, expected) << "whole columns paste the hidden measure too, so both templates are used";
    }
}

// Guards the marks across the columns of one paste. The first column makes a staff for template
// 12; the second has nothing visible to put on it, and must not clear the mark the first one set.
TEST(ColumnPaste, ATemplateUsedInAnEarlierColumnStaysMarkedWhenALaterColumnHidesItsMeasure)
{
    PasteDocument doc;
    // A clipboard of two columns (templates 5 and 3); the template-3 measure of the second column is hidden.
    CPart* clip = doc.AddPart(2, 2);
    CSystemManager& grid = *clip->GetSystemManager();
    grid.GetStaff(0)->SetTemplateIndex(5);
    grid.GetStaff(1)->SetTemplateIndex(3);
    grid.GetSystem(1)->GetMeasure(1)->SetVisible(false);
    CSystemPasteOptions options;
    // With whole columns left off, the hidden measure is skipped, which this case depends on.
    // Template 5 gets no entry in the map below and still counts as used under its own number.
    options.insert = true;
    options.templateMap[3] = 12;  // the clipboard's template 3 became the target's template 12
    CPasteAssociationsMap map;
    // The transaction is opened and closed by hand, so only the result of the paste is checked
    // here, without undo and redo.
    doc.Transaction().Begin(44000);
    grid.PasteInto(*doc.part, 3, doc.Transaction(), map, options);
    doc.Transaction().End();
    // Three target columns plus two pasted ones; the staves go from two to three because template
    // 12 is new to the target.
    ASSERT_EQ(doc.Grid().GetSystemCount(), 5);
    ASSERT_EQ(doc.Grid().GetStaffCount(), 3);
    EXPECT_EQ(doc.StaffAt(2).GetTemplateIndex(), 12);
    EXPECT_EQ(options.templateUsed[12], 1) << "the staff made in the first column keeps its template";
    EXPECT_EQ(options.templateUsed[5], 1);
    EXPECT_EQ(options.templateUsed[3], 0) << "the unmapped template is not the target's";
}

// The cut follows the split's share of the column width, and only horizontally: both halves keep
// the page, top and bottom, and they meet at the same edge.
TEST(ColumnSplit, TheRecognitionRectangleIsCutAtTheSplit)
{
    EditDocument doc(2, 1);
    CSystem& column = doc.Column(0);
    column.SetWidth(10000);
    CChunkRef ref;
    ref.page = 2;
    ref.left = 100;
    ref.top = 50;
    ref.right = 1100;
    ref.bottom = 900;
    doc.At(0, 0).SetChunkRef(ref);
    // The event lies past the split at 3000, so it has to end up in the right-hand column.
    doc.AddVoice(doc.AddEvent(0, 20000), 0);
    doc.CheckEdit([&] { column.SplitWithUndo(3000, doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
                      const CChunkRef left = doc.At(0, 0).GetChunkRef();
                      const CChunkRef right = doc.At(1, 0).GetChunkRef();
                      // 100 + 1000 × 3000 / 10000.
                      EXPECT_EQ(left.left, 100);
                      EXPECT_EQ(left.right, 400);
                      EXPECT_EQ(right.left, 400);
                      EXPECT_EQ(right.right, 1100);
                      EXPECT_EQ(right.page, 2);
                      EXPECT_EQ(right.top, 50);
                      EXPECT_EQ(right.bottom, 900);
                      EXPECT_TRUE(doc.At(0, 1).GetChunkRef().IsEmpty()) << "a measure without one gets none";
                      EXPECT_EQ(doc.At(1, 0).GetChunks().size(), 1u);
                  },
                  44012);
}

// Only staff 0 is visible in either column, so the measure of column 1 moves to staff 1 of column
// 0 and makes it visible. Column 1 then disappears, while column 0 survives under its old id.
TEST(ColumnRelink, AColumnMovesBelowTheLastVisibleMeasureOfItsNeighbour)
{
    EditDocument doc(3, 2);
    for (int k = 0; k < 2; ++k) {
        doc.At(k, 1).SetVisible(false);
        doc.At(k, 2).SetVisible(false);
    }
    doc.AddVoice(doc.AddEvent(1, 3000, 0), 0);
    const std::uint32_t keptId = doc.Column(0).GetId();
    bool moved = false;
    doc.CheckEdit([&] { moved = doc.Column(1).RelinkInto(&doc.Column(0), doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 1);
                      EXPECT_EQ(doc.Column(0).GetId(), keptId);
                      EXPECT_TRUE(doc.At(0, 1).IsVisible());
                      EXPECT_EQ(doc.At(0, 1).GetChunks().size(), 1u) << "the measure took its music along";
                      EXPECT_FALSE(doc.At(0, 2).IsVisible());
                  });
    EXPECT_TRUE(moved);
}

// The measures are left visible, so the first free staff below would have index 2, which a part of
// two staves lacks. The relink must refuse and keep both columns.
TEST(ColumnRelink, NoStaffLeftBelowAnswersFalse)
{
    EditDocument doc(2, 2);
    doc.AddVoice(doc.AddEvent(1, 3000, 1), 0);
    // The other column's last measure is visible and the part has two staves: nowhere to go.
    doc.Transaction().Begin(44000);
    EXPECT_FALSE(doc.Column(1).RelinkInto(&doc.Column(0), doc.Transaction()));
    doc.Transaction().End();
    EXPECT_EQ(doc.Grid().GetSystemCount(), 2);
}

// The bass clef at 5000 stands in a column without events, so it must appear at the start of
// column 2 as a clef with an id of its own. The call takes the id counter and no transaction, so
// there is no undo to check.
TEST(ColumnClefs, AClefChangeOfAnEmptyColumnIsCarriedIntoTheNextMeasure)
{
    EditDocument doc(1, 3);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    doc.AddClef(1, 5000, CClefChunk::kBass);
    doc.Column(1).CarryClefChangesForward(doc.Score().GetIdCounter());
    CClefChunk* carried = doc.At(2).FindClefAtStart();
    ASSERT_NE(carried, nullptr);
    EXPECT_EQ(carried->GetType(), CClefChunk::kBass);
    EXPECT_EQ(doc.At(2).GetStartClef(), carried);
    EXPECT_NE(carried->GetId(), 0u);

    // A column with music carries nothing.
    EditDocument music(1, 3);
    music.AddClef(0, 0, CClefChunk::kTreble);
    music.AddClef(1, 5000, CClefChunk::kBass);
    // One event is enough to stop the carrying, even though it stands at 1000, ahead of the clef
    // change at 5000.
    music.AddVoice(music.AddEvent(1, 1000), 0);
    music.Column(1).CarryClefChangesForward(music.Score().GetIdCounter());
    EXPECT_EQ(music.At(2).FindClefAtStart(), nullptr);
}

// The space above differs by column, 3000 and 3001, so the check proves that each new measure
// copied the template staff's measure in its own column and not just the first one.
TEST(PartStaves, ANewStaffAfterATemplateStaffIsFormattedLikeItAndHidden)
{
    EditDocument doc(1, 2);
    doc.AddClef(0, 0, CClefChunk::kBass);
    for (int k = 0; k < 2; ++k)
        doc.At(k).SetParam(CMeasure::kSpaceAbove, 3000 + k);
    CStaff* made = nullptr;
    // The new staff goes to index 1, directly below its template. The returned pointer is only
    // tested for null afterwards and never followed, as undo and redo have run by then.
    doc.CheckEdit([&] { made = doc.part->InsertStaffWithUndo(doc.Transaction(), 1, CStaff::kMainStaff, &doc.StaffAt(0)); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetStaffCount(), 2);
                      for (int k = 0; k < 2; ++k) {
                          EXPECT_FALSE(doc.At(k, 1).IsVisible());
                          EXPECT_EQ(doc.At(k, 1).GetParam(CMeasure::kSpaceAbove), 3000 + k);
                      }
                      ASSERT_NE(doc.At(0, 1).FindClefAtStart(), nullptr);
                      EXPECT_EQ(doc.At(0, 1).FindClefAtStart()->GetType(), CClefChunk::kBass);
                  });
    EXPECT_NE(made, nullptr);
}

// The events lie on the diagonal, one in each column and each staff, so undo has to restore
// content in every row and column. Measure (0, 0) also holds a clef, so the one remaining measure
// must really be emptied.
TEST(PartContent, DeletingEverythingLeavesOneEmptyStaffAndColumn)
{
    EditDocument doc(3, 3);
    for (int k = 0; k < 3; ++k)
        doc.AddVoice(doc.AddEvent(k, 1000 * (k + 1), k), 0);
    doc.AddClef(0, 0, CClefChunk::kBass, 0);
    // The selected measure is in the middle of the grid, among those that go away; the measure
    // that remains must not come out selected.
    doc.At(1, 1).SetWholeSelected();
    doc.CheckEdit([&] { doc.Grid().DeleteAllWithUndo(doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetStaffCount(), 1);
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 1);
                      EXPECT_TRUE(doc.At(0, 0).GetChunks().empty());
                      EXPECT_FALSE(doc.At(0, 0).IsWholeSelected());
                  });
}

}  // namespace
