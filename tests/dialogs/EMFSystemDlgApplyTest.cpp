// Applying the System Manager's changes: staff visibility in one line, the following lines, the part or the staff
// set; voice visibility by the same codes; names and instruments; the checks and the data-loss question; the one
// undo step; and the changes applied to a new document's part.

#include "core/SettingsOwners.h"
#include "midi/MidiInstrument.h"
#include "render/PageSystem.h"
#include "score/Measure.h"
#include "tests/dialogs/SystemManagerTestSupport.h"

namespace {

using namespace dialogtest;

class SystemManagerApplyTest : public SystemManagerTest {
protected:
    // Clears the staff box of row `row` (the list at its top), ticks Visibility and chooses Apply To.
    void Uncheck(int row) { Box(CEMFSystemDlg::kFirstStaffBox + row)->setChecked(false); }
    void Visibility(int applyTo)
    {
        // The scope comes first because it decides whether the Visibility box is enabled.
        // setChecked() works on a disabled box too, so the Super System case can still try the
        // tick and find that no staff is hidden.
        ApplyTo(applyTo);
        Box(CEMFSystemDlg::kVisibilityBox)->setChecked(true);
    }
    std::vector<int> ShownColumns(int staff)
    {
        std::vector<int> shown;
        // The part has 12 measure columns. Scanning them upwards gives a sorted list that can be
        // compared with a literal one.
        for (int k = 0; k < 12; ++k)
            if (IsShown(staff, k))
                shown.push_back(k);
        return shown;
    }
};

TEST_F(SystemManagerApplyTest, SuperSystemAppliesNamesOnly)
{
    Open();
    // Under a wider or narrower scope this cleared box would hide or delete staff 2; here it must
    // have no effect while the name goes through.
    Uncheck(1);
    ASSERT_TRUE(dialog->EditCell(0, 1));
    platform::FindControl<QComboBox>(dialog.get(), CEMFSystemDlg::kNameEditor)->setEditText("Horn");
    dialog->CommitEdit();
    Visibility(CEMFSystemDlg::kApplySuper);
    EXPECT_FALSE(Enabled(CEMFSystemDlg::kVisibilityBox));
    ASSERT_TRUE(dialog->ApplyChanges());
    EXPECT_EQ(StaffName(0), "Horn");
    EXPECT_EQ(ShownColumns(1).size(), 12u) << "no staff was hidden";
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(LastStepName(), platform::LoadString(44113));
    EXPECT_FALSE(dialog->IsPending());
}

TEST_F(SystemManagerApplyTest, AllDeletesConsecutiveUncheckedStavesAndUndoBringsThemBack)
{
    AddStaff(2, CStaff::kMainStaff);
    AddStaff(2, CStaff::kMainStaff);
    CSystemManager& grid = *Part(0).GetSystemManager();
    // Ids identify the survivors, since deleting rows 1 and 2 moves the last staff from index 3 to
    // 1.
    const std::uint32_t first = grid.GetStaff(0)->GetId();
    const std::uint32_t last = grid.GetStaff(3)->GetId();
    // The added staves are shown in all 12 columns so that their rows open checked; row 3 has to
    // be checked to be kept.
    SetShown(2, 0, 11, true);
    SetShown(3, 0, 11, true);
    Open();
    ASSERT_EQ(dialog->GetWorkingRows().GetCount(), 4);
    // Two neighbours are cleared because deleting one moves the next into its index, where a pass
    // that simply steps on would skip it.
    Uncheck(1);
    Uncheck(2);
    Visibility(CEMFSystemDlg::kApplyAll);
    ASSERT_TRUE(dialog->ApplyChanges());
    EXPECT_EQ(CheckedQuestions(), 0) << "Apply never asks about data loss";
    ASSERT_EQ(StaffCount(), 2);
    EXPECT_EQ(grid.GetStaff(0)->GetId(), first);
    EXPECT_EQ(grid.GetStaff(1)->GetId(), last);
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(dialog->GetWorkingRows().GetCount(), 2) << "the dialog shows the new staff set";
    doc.Stack().Undo();
    EXPECT_EQ(StaffCount(), 4);
}

TEST_F(SystemManagerApplyTest, ScoreOrPartHidesAndShowsEveryMeasure)
{
    // A gap in the staff that stays checked: the apply has to fill column 5 as well as hide staff
    // 2, so checked rows are shown and not merely left alone.
    SetShown(0, 5, 5, false);
    Open();
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplyPart);
    ASSERT_TRUE(dialog->ApplyChanges());
    EXPECT_TRUE(ShownColumns(1).empty());
    EXPECT_EQ(ShownColumns(0).size(), 12u);
}

struct LineCase {
    const char* name;
    int applyTo;
    std::vector<int> shown;  // columns of staff 2 still shown; the editor stands on the second line
};

class LineVisibilityTest : public SystemManagerApplyTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineVisibilityTest, ThisLineOrThisAndTheFollowingLines)
{
    editor->MoveTo(0, 1, 0);
    Open();
    Uncheck(1);
    Visibility(GetParam().applyTo);
    ASSERT_TRUE(dialog->ApplyChanges());
    EXPECT_EQ(ShownColumns(1), GetParam().shown);
    EXPECT_EQ(ShownColumns(0).size(), 12u);
}

// The second line holds columns 2 and 3. Code 0 hides those two and leaves ten; code 1 hides 2 to
// 11 and leaves 0 and 1.
INSTANTIATE_TEST_SUITE_P(Lines, LineVisibilityTest,
                         ::testing::Values(LineCase{"System", 0, {0, 1, 4, 5, 6, 7, 8, 9, 10, 11}},
                                           LineCase{"SystemOnward", 1, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct VoiceCase {
    const char* name;
    int applyTo;
    std::vector<int> kept;  // columns whose staff-1 measure keeps voice 2; the editor stands on the second line
};

class VoiceVisibilityTest : public SystemManagerApplyTest, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(VoiceVisibilityTest, AClearedVoiceGoesByTheApplyToCode)
{
    // One rest in voice 2 before, on and after the second line (columns 0, 2 and 4), so the
    // surviving columns show how far a scope reached.
    for (int column : {0, 2, 4})
        AddRest(0, column, 0, 1);
    editor->MoveTo(0, 1, 0);
    Open();
    // The voice boxes belong to the selected row, so the selection comes before a box is used.
    Select(0);
    ASSERT_TRUE(Enabled(CEMFSystemDlg::kFirstVoiceBox + 1));
    Box(CEMFSystemDlg::kFirstVoiceBox + 1)->setChecked(false);
    EXPECT_TRUE(dialog->HasDataLoss());
    Visibility(GetParam().applyTo);
    ASSERT_TRUE(dialog->ApplyChanges());
    std::vector<int> kept;
    for (int column : {0, 2, 4})
        if (HasVoice(0, column, 0, 1))
            kept.push_back(column);
    EXPECT_EQ(kept, GetParam().kept);
    doc.Stack().Undo();
    for (int column : {0, 2, 4})
        EXPECT_TRUE(HasVoice(0, column, 0, 1)) << column;
}

// Code 0 empties column 2, code 1 columns 2 and 4, and codes 2 and 4 all three. All deletes
// unchecked staves, but for a cleared voice it does the same as Part.
INSTANTIATE_TEST_SUITE_P(Codes, VoiceVisibilityTest,
                         ::testing::Values(VoiceCase{"System128", 0, {0, 4}}, VoiceCase{"SystemOnward4", 1, {0}},
                                           VoiceCase{"Part32", 2, {}}, VoiceCase{"AllAsPart", 4, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SystemManagerApplyTest, VisibilityWithoutACheckedStaffChangesNothing)
{
    Open();
    Uncheck(0);
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplyAll);
    // The refusal comes before any change, so both staves remain and there is no undo step.
    EXPECT_FALSE(dialog->ApplyChanges()) << "All would leave the part without staves";
    EXPECT_EQ(Messages(167), 1);
    EXPECT_EQ(StaffCount(), 2);
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(SystemManagerApplyTest, InAScoreOfOnePartEveryRowUncheckedIsRefused)
{
    Score().DeletePartWithUndo(&Part(1), doc.Transaction());
    // Deleting the part was itself a step; the stack is cleared so that UndoCount() sees the
    // dialog's work alone.
    doc.Stack().Clear();
    Score().Repaginate();
    // The pages change with the deletion, so the score is repaginated and the editor's layout
    // dropped before the dialog opens on them.
    editor->InvalidateLayout();
    Open();
    ASSERT_EQ(dialog->GetTotalRows(), 2);
    Uncheck(0);
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplySystem);
    EXPECT_FALSE(dialog->ApplyChanges());
    EXPECT_EQ(Messages(167), 1);
    EXPECT_EQ(ShownColumns(0).size(), 12u);
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(SystemManagerApplyTest, OkAsksAboutDataLossWhileTheSettingIsOn)
{
    // Option 770 switches the data-loss question; setting it here keeps the test independent of
    // its default.
    AppProperties().SetOptionBool(770, true);
    Open();
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplyAll);
    ui.QueueChecked(7, true);  // "OK", and the box ticked
    dialog->accept();
    ASSERT_EQ(CheckedQuestions(), 1);
    const platform::CheckedRequest asked = ui.Requests().front().checked;
    EXPECT_EQ(asked.text, platform::LoadString(47));
    EXPECT_EQ(asked.buttonTexts, (std::array<std::string, 3>{"OK-New", "OK", "Cancel"}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(StaffCount(), 1);
    EXPECT_FALSE(AppProperties().GetOptionBool(770)) << "the ticked box turns the question off";

    // Turned off: the next OK does not ask.
    doc.Stack().Undo();
    Open();
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplyAll);
    // No answer is queued this time: the count staying at 1 shows that accept() went through
    // without asking.
    dialog->accept();
    EXPECT_EQ(CheckedQuestions(), 1);
    EXPECT_EQ(StaffCount(), 1);
}

TEST_F(SystemManagerApplyTest, CancelInTheQuestionKeepsTheDialogAndTheScore)
{
    AppProperties().SetOptionBool(770, true);
    Open();
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplyAll);
    // Button 2 is Cancel. accept() then returns without finishing the dialog, so result() is still
    // 0.
    ui.QueueChecked(2, false);
    dialog->accept();
    EXPECT_EQ(dialog->result(), 0) << "still open";
    EXPECT_EQ(StaffCount(), 2);
    EXPECT_TRUE(AppProperties().GetOptionBool(770));
}

TEST_F(SystemManagerApplyTest, OkNewEndsTheDialogForANewDocumentAndLeavesTheScore)
{
    AppProperties().SetOptionBool(770, true);
    Open();
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplyAll);
    // Button 6 is OK-New. The dialog ends with a result code of its own, by which a caller can
    // tell it from a plain OK, and leaves its changes unapplied.
    ui.QueueChecked(6, false);
    dialog->accept();
    EXPECT_EQ(dialog->result(), CEMFSystemDlg::kApplyToNewAnswer);
    EXPECT_EQ(StaffCount(), 2);
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_TRUE(dialog->GetApplyFlag(CEMFSystemDlg::kNamesBox)) << "a new document always takes the names";
}

TEST_F(SystemManagerApplyTest, OkWithAnOpenEditorOnlyCommits)
{
    Open();
    ASSERT_TRUE(dialog->EditCell(0, 1));
    platform::FindControl<QComboBox>(dialog.get(), CEMFSystemDlg::kNameEditor)->setEditText("Tuba");
    // With a cell open, accept() commits the edit to the working row and stops there; the second
    // call applies the row and closes the dialog.
    dialog->accept();
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(dialog->GetOpenEditor(), 0);
    EXPECT_EQ(dialog->GetWorkingRows().Row(0).name, "Tuba");
    EXPECT_EQ(UndoCount(), 0u);
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(StaffName(0), "Tuba");
}

TEST_F(SystemManagerApplyTest, OneStepWhoseUndoRestoresNamesInstrumentsAndStaves)
{
    CStaff& staff = *Part(0).GetSystemManager()->GetStaff(0);
    // A stored transposition of 5 gives the undo something to restore, because the program change
    // below turns it into kFollowTransposition.
    staff.GetInstrument(0)->SetTransposition(5);
    const std::string oldName = staff.GetName();
    const int oldProgram = staff.GetVoiceProgram(0);
    AddRest(0, 0, 0, 0);
    Open();
    ASSERT_TRUE(dialog->EditCell(0, 1));
    platform::FindControl<QComboBox>(dialog.get(), CEMFSystemDlg::kNameEditor)->setEditText("Tuba");
    dialog->CommitEdit();
    // Column 3 is the first voice's cell. The index in its list is the program number, so entry 58
    // gives program 58.
    ASSERT_TRUE(dialog->EditCell(0, 3));
    platform::FindControl<QComboBox>(dialog.get(), CEMFSystemDlg::kVoiceEditor)->setCurrentIndex(58);
    dialog->CommitEdit();
    Uncheck(1);
    Visibility(CEMFSystemDlg::kApplyAll);
    ASSERT_TRUE(dialog->ApplyChanges());
    // Fetched again and not reused from above: a reference is good only while its staff object
    // lives, and both the apply and the undo change the staff set.
    CStaff& renamed = *Part(0).GetSystemManager()->GetStaff(0);
    EXPECT_EQ(renamed.GetName(), "Tuba");
    EXPECT_EQ(renamed.GetVoiceProgram(0), 58);
    EXPECT_EQ(renamed.FindInstrument(0)->GetStoredTransposition(), CMidiInstrument::kFollowTransposition);
    EXPECT_EQ(StaffCount(), 1);
    ASSERT_EQ(UndoCount(), 1u);
    doc.Stack().Undo();
    CStaff& back = *Part(0).GetSystemManager()->GetStaff(0);
    EXPECT_EQ(StaffCount(), 2);
    EXPECT_EQ(back.GetName(), oldName);
    EXPECT_EQ(back.GetVoiceProgram(0), oldProgram);
    EXPECT_EQ(back.FindInstrument(0)->GetStoredTransposition(), 5) << "the transposition is part of the step";
}

TEST_F(SystemManagerApplyTest, ANewDocumentsPartGetsItsOwnSpacing)
{
    Open();
    Uncheck(1);
    Box(CEMFSystemDlg::kVisibilityBox)->setChecked(true);
    // The document's own first part serves as the new part. The unchecked staff is deleted and the
    // spacing set within one step.
    dialog->ApplyToNewDocument(doc.Transaction(), &Part(0));
    ASSERT_EQ(StaffCount(), 1);
    EXPECT_EQ(UndoCount(), 1u);
    const CSystemManager& grid = *Part(0).GetSystemManager();
    // Every line is checked, because the spacing is stored in the measures and the margin in the
    // line. Measure 0 is that of the one staff left.
    for (int k = 0; k < grid.GetSystemCount(); ++k) {
        const CMeasure& measure = *grid.GetSystem(k)->GetMeasure(0);
        EXPECT_EQ(measure.GetParam(CMeasure::kSpaceAbove), 914);
        EXPECT_EQ(measure.GetParam(CMeasure::kSpaceBelow), 2743);
        EXPECT_EQ(measure.GetParam(CMeasure::kStaffSpacing), 457);
        EXPECT_EQ(grid.GetSystem(k)->GetParam(CSystem::kLineMargin), 2743);
    }
}

}  // namespace
