// The editor's commands on its current line of music: Insert Below adds a line of its own after it, Remove takes
// the line's columns away and empties the part's last column instead of removing it; each in one named step that
// Undo takes back whole.

#include <string>
#include <vector>

#include "core/EnfStream.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace {

using namespace editortest;

class ScoreEditorRowsTest : public ScoreEditorTest {
protected:
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    std::vector<std::uint8_t> Bytes()
    {
        CEnfWriter writer;
        Score().SaveEnf(writer, false);
        return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
    }
    CSystemManager& Grid(int part) { return *Part(part).GetSystemManager(); }
    static int Events(const CSystem& column)
    {
        int events = 0;
        for (int s = 0; s < column.GetSlotCount(); ++s)
            if (const CMeasure* measure = column.GetMeasure(s))
                for (const CMeasureChunk* chunk : measure->GetChunks())
                    events += dynamic_cast<const CVerticalEventChunk*>(chunk) != nullptr;
        return events;
    }
};

TEST_F(ScoreEditorRowsTest, InsertBelowAddsALineOfThePrintableWidthAfterTheCurrentLine)
{
    editor->MoveTo(0, 1, 0);  // the second line: columns 2 and 3
    ASSERT_TRUE(editor->ValidateIfStale());
    Grid(0).GetSystem(3)->SetParam(CSystem::kLineMargin, 345);
    const scoretest::GridShot before = scoretest::Shoot(Part(0));
    const std::vector<std::uint8_t> bytes = Bytes();
    const int count = Grid(0).GetSystemCount();

    ASSERT_TRUE(editor->InsertSystemBelow());
    EXPECT_EQ(LastStep(), "Insert system");
    ASSERT_EQ(Grid(0).GetSystemCount(), count + 1);
    const CSystem& added = *Grid(0).GetSystem(4);
    EXPECT_EQ(added.GetWidth(), kLineWidth);
    EXPECT_EQ(added.GetParam(CSystem::kLineMargin), 345);
    EXPECT_EQ(Events(added), 0);
    // The column after it is the one that followed the line before.
    EXPECT_EQ(Grid(0).GetSystem(5)->GetId(), before.columns[4].id);
    // The new column fills a line by itself: the third line of the first page.
    ASSERT_TRUE(editor->ValidateIfStale());
    const CPageSystem* third = editor->GetCurrentPage()->GetRow(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetSystems(), std::vector<CSystem*>{Grid(0).GetSystem(4)});

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(scoretest::Shoot(Part(0)), before);
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(ScoreEditorRowsTest, RemoveTakesTheLinesColumnsAndKeepsThePartsLastColumnEmpty)
{
    editor->MoveTo(0, 1, 0);
    ASSERT_TRUE(editor->ValidateIfStale());
    const scoretest::GridShot before = scoretest::Shoot(Part(0));
    const std::vector<std::uint8_t> bytes = Bytes();
    ASSERT_TRUE(editor->RemoveSystems());
    EXPECT_EQ(LastStep(), "Delete system");
    ASSERT_EQ(Grid(0).GetSystemCount(), 10);
    EXPECT_EQ(Grid(0).GetSystem(2)->GetId(), before.columns[4].id);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(scoretest::Shoot(Part(0)), before);
    EXPECT_EQ(Bytes(), bytes);

    // The second part's lines removed one after the other: its last column stays, emptied.
    editor->GoTo(CScoreEditor::kGoToPart, 1);
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(editor->ValidateIfStale());
        ASSERT_EQ(editor->GetCurrentPartIndex(), 1);
        ASSERT_TRUE(editor->RemoveSystems()) << n;
    }
    ASSERT_EQ(Grid(1).GetSystemCount(), 1);
    EXPECT_EQ(Events(*Grid(1).GetSystem(0)), 0);
    // Once more on the one column left: it stays.
    ASSERT_TRUE(editor->RemoveSystems());
    EXPECT_EQ(Grid(1).GetSystemCount(), 1);
}

TEST_F(ScoreEditorRowsTest, RemoveStaffHidesItInTheLineAndInsertBelowShowsItAgain)
{
    editor->MoveTo(0, 0, 1);
    ASSERT_TRUE(editor->ValidateIfStale());
    const std::vector<std::uint8_t> bytes = Bytes();
    // Both staves shown: nothing to insert on either side, and either can go.
    EXPECT_FALSE(editor->CanInsertStaffAbove());
    EXPECT_FALSE(editor->CanInsertStaffBelow());
    EXPECT_TRUE(editor->CanRemoveStaff());

    ASSERT_TRUE(editor->RemoveStaff());
    EXPECT_EQ(LastStep(), "Delete staff");
    ASSERT_TRUE(editor->ValidateIfStale());
    ASSERT_EQ(editor->GetCurrentPageSystem()->GetStaffCount(), 1);
    EXPECT_EQ(Grid(0).GetStaffCount(), 2);  // the staff stays in the part
    // The other lines still show both staves.
    EXPECT_EQ(editor->GetCurrentPage()->GetRow(1)->GetStaffCount(), 2);
    editor->MoveTo(0, 0, 0);
    EXPECT_FALSE(editor->CanRemoveStaff());
    EXPECT_FALSE(editor->CanInsertStaffAbove());
    ASSERT_TRUE(editor->CanInsertStaffBelow());

    ASSERT_TRUE(editor->InsertStaffBelow());
    EXPECT_EQ(LastStep(), "Insert staff");
    ASSERT_TRUE(editor->ValidateIfStale());
    EXPECT_EQ(editor->GetCurrentPageSystem()->GetStaffCount(), 2);
    EXPECT_EQ(Grid(0).GetStaffCount(), 2);  // shown again, not a new one

    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(ScoreEditorRowsTest, StaffInsertEnablingAsATable)
{
    // The second part has one staff: both inserts are on.
    editor->GoTo(CScoreEditor::kGoToPart, 1);
    ASSERT_TRUE(editor->ValidateIfStale());
    EXPECT_TRUE(editor->CanInsertStaffAbove());
    EXPECT_TRUE(editor->CanInsertStaffBelow());
    EXPECT_FALSE(editor->CanRemoveStaff());
    // Two new staves below it, then the third taken out of the first line.
    ASSERT_TRUE(editor->InsertStaffBelow());
    ASSERT_TRUE(editor->InsertStaffBelow());
    ASSERT_EQ(Grid(1).GetStaffCount(), 3);
    const int page = editor->GetPageIndex();
    editor->MoveTo(page, 0, 2);
    ASSERT_TRUE(editor->RemoveStaff());
    ASSERT_TRUE(editor->ValidateIfStale());
    ASSERT_EQ(editor->GetCurrentPageSystem()->GetStaffCount(), 2);

    struct Case {
        int row;
        bool above;
        bool below;
    };
    // The second staff's next staff is left out of the line: Insert Below is on there too, not only on the first.
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}}) {
        editor->MoveTo(page, 0, c.row);
        EXPECT_EQ(editor->CanInsertStaffAbove(), c.above) << c.row;
        EXPECT_EQ(editor->CanInsertStaffBelow(), c.below) << c.row;
    }
    // The second line never showed the third staff: the same there.
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}}) {
        editor->MoveTo(page, 1, c.row);
        ASSERT_TRUE(editor->ValidateIfStale());
        ASSERT_EQ(editor->GetCurrentPageSystem()->GetStaffCount(), 2);
        EXPECT_EQ(editor->CanInsertStaffAbove(), c.above) << c.row;
        EXPECT_EQ(editor->CanInsertStaffBelow(), c.below) << c.row;
    }
    // Shown again under the second staff, nothing is left to insert there.
    editor->MoveTo(page, 1, 1);
    ASSERT_TRUE(editor->InsertStaffBelow());
    ASSERT_EQ(Grid(1).GetStaffCount(), 3);
    ASSERT_TRUE(editor->ValidateIfStale());
    ASSERT_EQ(editor->GetCurrentPageSystem()->GetStaffCount(), 3);
    EXPECT_FALSE(editor->CanInsertStaffBelow());
    editor->MoveTo(page, 1, 2);
    EXPECT_FALSE(editor->CanInsertStaffAbove());
    EXPECT_FALSE(editor->CanInsertStaffBelow());
}

}  // namespace
