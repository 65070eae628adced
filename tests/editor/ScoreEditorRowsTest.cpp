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

}  // namespace
