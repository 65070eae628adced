// The editor's commands on its current line of music: Insert Below (Above) adds a line of its own after (before)
// it, Remove takes the line's columns away and empties the part's last column instead of removing it; each in one
// named step that Undo takes back whole.

#include <string>
#include <vector>

#include "core/EnfStream.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/OssiaChunkData.h"
#include "score/Staff.h"
#include "notation/TimeSignatureChunk.h"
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

// 3/4 without courtesy and two sharps at the start, 6/8 from the second line on. Insert Above on the first line
// hands the new first column the 3/4 and each staff's key; on the second line the new column is already in 3/4
// and the 6/8 stays where it starts. Undo gives the bytes back each time.
TEST_F(ScoreEditorRowsTest, InsertAboveCarriesTheSignaturesIntoTheNewFirstColumn)
{
    {
        COperationTransaction& transaction = doc.Transaction();
        transaction.Begin(44002);
        CTimeSignatureChunk::InsertWithUndo(transaction, Grid(0).GetSystem(0), transaction.NewObjectId())
            ->ChangeWithUndo(transaction, 3, 4, false);
        CTimeSignatureChunk::InsertWithUndo(transaction, Grid(0).GetSystem(2), transaction.NewObjectId())
            ->ChangeWithUndo(transaction, 6, 8, true);
        for (int s = 0; s < 2; ++s)
            Grid(0).GetStaff(s)->GetMeasure(0)->SetKeySignatureWithUndo(transaction, 2, 0, false);
        transaction.End();
    }
    Score().Repaginate();
    editor->MoveTo(0, 0, 0);
    ASSERT_TRUE(editor->ValidateIfStale());
    const std::vector<std::uint8_t> bytes = Bytes();
    const int count = Grid(0).GetSystemCount();
    const std::uint32_t oldFirst = Grid(0).GetSystem(0)->GetId();

    ASSERT_TRUE(editor->InsertSystemAbove());
    EXPECT_EQ(LastStep(), "Insert system");
    ASSERT_EQ(Grid(0).GetSystemCount(), count + 1);
    const CSystem& added = *Grid(0).GetSystem(0);
    EXPECT_EQ(Grid(0).GetSystem(1)->GetId(), oldFirst);
    EXPECT_EQ(added.GetWidth(), kLineWidth);
    EXPECT_EQ(Events(added), 0);
    const CTimeSignatureChunk* time = added.GetTimeSignature();
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->StartsIn(&added));
    EXPECT_EQ(std::make_pair(time->GetNumerator(), time->GetDenominator()), std::make_pair(3, 4));
    EXPECT_FALSE(time->HasCourtesy());
    // The old first column no longer starts one: it counts in the moved signature.
    EXPECT_FALSE(Grid(0).GetSystem(1)->TimeSignatureStartsHere());
    EXPECT_EQ(Grid(0).GetSystem(1)->GetTimeSignature(), time);
    for (int s = 0; s < 2; ++s) {
        const CMeasure* measure = added.GetMeasure(s);
        ASSERT_NE(measure, nullptr);
        ASSERT_TRUE(measure->KeySignatureStartsHere()) << s;
        EXPECT_EQ(measure->GetKeySignature()->GetCount(), 2) << s;
    }
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Bytes(), bytes);
    Score().Repaginate();  // as the views do after Undo

    // The second line: the new column joins the 3/4 in force; the 6/8 keeps starting at the old first column.
    editor->MoveTo(0, 1, 0);
    ASSERT_TRUE(editor->ValidateIfStale());
    ASSERT_TRUE(editor->InsertSystemAbove());
    const CSystem& between = *Grid(0).GetSystem(2);
    ASSERT_NE(between.GetTimeSignature(), nullptr);
    EXPECT_EQ(between.GetTimeSignature(), Grid(0).GetSystem(0)->GetTimeSignature());
    ASSERT_TRUE(Grid(0).GetSystem(3)->TimeSignatureStartsHere());
    EXPECT_EQ(Grid(0).GetSystem(3)->GetTimeSignature()->GetNumerator(), 6);
    ASSERT_TRUE(doc.Stack().Undo());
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

// Remove Part on the first part makes the new first part current at its first page, line and staff; on the second
// part the first becomes current. One step "Delete part" each, which Undo takes back to the bytes; with one part
// left the command is refused.
TEST_F(ScoreEditorRowsTest, RemovePartMakesThePartBeforeItCurrent)
{
    const std::vector<std::uint8_t> bytes = Bytes();
    const std::uint32_t second = Part(1).GetId();
    editor->MoveTo(1, 1, 1);  // the first part: its second page, second line, second staff
    ASSERT_TRUE(editor->CanRemoveCurrentPart());
    ASSERT_TRUE(editor->RemoveCurrentPart());
    EXPECT_EQ(LastStep(), "Delete part");
    EXPECT_EQ(doc.Stack().GetUndoCount(), 1u);
    ASSERT_EQ(Score().GetPartCount(), 1);
    EXPECT_EQ(Part(0).GetId(), second);
    EXPECT_EQ(editor->GetCurrentPartIndex(), 0);
    EXPECT_EQ(Where(), std::vector<int>({0, 0, 0}));
    // The one part left stays.
    EXPECT_FALSE(editor->CanRemoveCurrentPart());
    EXPECT_FALSE(editor->RemoveCurrentPart());
    EXPECT_EQ(doc.Stack().GetUndoCount(), 1u);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Bytes(), bytes);
    Score().Repaginate();

    // The second part removed: the first one is current again.
    const std::uint32_t first = Part(0).GetId();
    editor->GoTo(CScoreEditor::kGoToPart, 1);
    ASSERT_EQ(editor->GetCurrentPartIndex(), 1);
    ASSERT_TRUE(editor->RemoveCurrentPart());
    ASSERT_EQ(Score().GetPartCount(), 1);
    EXPECT_EQ(Part(0).GetId(), first);
    EXPECT_EQ(editor->GetCurrentPartIndex(), 0);
    EXPECT_EQ(Where(), std::vector<int>({0, 0, 0}));
}

// Ossia (bottom) on the first staff's first measure makes an ossia staff below it with an ossia over that whole
// measure; the second measure reuses that staff, which has no ossia there; the first measure again needs a new
// staff. Remove Ossia takes one ossia and hides its measure, and the staff goes with its last one. Ossia (top)
// makes a staff above. One named step each; Undo gives the bytes back.
TEST_F(ScoreEditorRowsTest, OssiaInsertReuseAndRemove)
{
    editor->MoveTo(0, 0, 0);
    ASSERT_TRUE(editor->ValidateIfStale());
    const std::vector<std::uint8_t> bytes = Bytes();
    // The device point in measure `column` (0 or 1) of staff row `row` of the first line, as drawn.
    auto at = [&](int row, int column) {
        DrawAll();
        const CPageStaff* staff = editor->GetCurrentPage()->GetRow(0)->GetStaff(row);
        return PointOnStaff(staff, staff->GetMeasureX(column) + 1500, 32772);
    };
    auto ossiaOf = [](const CStaff& staff, int column) -> const CLongChunkData* {
        for (int i = 0; i < staff.GetSpanningCount(); ++i)
            if (staff.GetSpanning(i)->GetBeginMarker()->GetMeasure() == staff.GetMeasure(column))
                return staff.GetSpanning(i);
        return nullptr;
    };
    EXPECT_FALSE(editor->IsOssiaCurrent());

    ASSERT_TRUE(editor->InsertOssia(at(0, 0), false));
    EXPECT_EQ(LastStep(), "Insert ossia");
    ASSERT_EQ(Grid(0).GetStaffCount(), 3);
    const CStaff& below = *Grid(0).GetStaff(1);
    EXPECT_EQ(below.GetOssiaKind(), CStaff::kOssiaBelow);
    const CLongChunkData* first = ossiaOf(below, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<const COssiaChunkData*>(first), nullptr);
    EXPECT_EQ(first->GetBeginMarker()->GetPosition(), 0);
    EXPECT_EQ(first->GetEndMarker()->GetMeasure(), below.GetMeasure(0));
    EXPECT_EQ(first->GetEndMarker()->GetPosition(), 0x8000);
    EXPECT_TRUE(below.GetMeasure(0)->IsVisible());
    EXPECT_FALSE(below.GetMeasure(1)->IsVisible());
    ASSERT_EQ(editor->GetCurrentPage()->GetRow(0)->GetStaffCount(), 3);

    // The second measure: the ossia staff has none there and takes it.
    ASSERT_TRUE(editor->InsertOssia(at(0, 1), false));
    ASSERT_EQ(Grid(0).GetStaffCount(), 3);
    EXPECT_NE(ossiaOf(below, 1), nullptr);
    EXPECT_TRUE(below.GetMeasure(1)->IsVisible());
    // The first measure once more: its ossia staff is taken there, so a second one comes under the first staff.
    ASSERT_TRUE(editor->InsertOssia(at(0, 0), false));
    ASSERT_EQ(Grid(0).GetStaffCount(), 4);
    EXPECT_EQ(Grid(0).GetStaff(1)->GetOssiaKind(), CStaff::kOssiaBelow);
    EXPECT_EQ(Grid(0).GetStaff(2), &below);
    ASSERT_TRUE(doc.Stack().Undo());
    Score().Repaginate();

    // Remove Ossia is on over the ossia staff only.
    editor->MoveTo(0, 0, 1);
    EXPECT_TRUE(editor->IsOssiaCurrent());
    editor->MoveTo(0, 0, 0);
    EXPECT_FALSE(editor->IsOssiaCurrent());
    EXPECT_FALSE(editor->RemoveOssia(at(0, 0))) << "no ossia on a main staff";
    ASSERT_TRUE(editor->RemoveOssia(at(1, 1)));
    EXPECT_EQ(LastStep(), "Delete ossia");
    ASSERT_EQ(Grid(0).GetStaffCount(), 3);
    EXPECT_EQ(ossiaOf(below, 1), nullptr);
    EXPECT_FALSE(below.GetMeasure(1)->IsVisible());
    EXPECT_TRUE(below.GetMeasure(0)->IsVisible());
    const std::uint32_t belowId = below.GetId();
    ASSERT_TRUE(editor->RemoveOssia(at(1, 0)));
    ASSERT_EQ(Grid(0).GetStaffCount(), 2);
    EXPECT_EQ(Grid(0).FindStaffById(belowId), nullptr);
    EXPECT_TRUE(Grid(0).GetStaff(1)->IsMainStaff());
    ASSERT_TRUE(editor->ValidateIfStale());
    EXPECT_EQ(editor->GetCurrentPage()->GetRow(0)->GetStaffCount(), 2);

    // Ossia (top) on the second staff: a staff between the two main ones.
    ASSERT_TRUE(editor->InsertOssia(at(1, 1), true));
    ASSERT_EQ(Grid(0).GetStaffCount(), 3);
    EXPECT_EQ(Grid(0).GetStaff(1)->GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_NE(ossiaOf(*Grid(0).GetStaff(1), 1), nullptr);

    for (int n = 0; n < 5; ++n)
        ASSERT_TRUE(doc.Stack().Undo()) << n;
    EXPECT_EQ(Bytes(), bytes);
}

}  // namespace
