// The System Manager's table: which rows and cells may be edited under each controlling system, the staff and
// voice check boxes beside the rows, the names typed or chosen, and the staff-set buttons.

#include <QApplication>
#include <QTimer>

#include "core/instruments/InstrumentTemplateTable.h"
#include "dialogs/instruments/InstrumentTemplatesDialog.h"
#include "tests/dialogs/SystemManagerTestSupport.h"

namespace {

using namespace dialogtest;
using Caps = CEMFSystemDlg::TCapabilities;

struct CapsCase {
    const char* name;
    // 0 is Active and 1 is Super, the same numbers as the indexes of the controlling list.
    int controlling;
    int applyTo;
    // Under Active the staff set cannot change, and names need the Part, Super System or All
    // scope. Under Super, inserting and removing open up while visibility and the voice boxes
    // close.
    Caps expected;
};

class CapabilitiesTest : public ::testing::TestWithParam<CapsCase> {};

TEST_P(CapabilitiesTest, TheTableAndItsAdjustments)
{
    const CapsCase& c = GetParam();
    // Called without an object, so the whole table is tested without building a dialog or a score.
    const Caps got = CEMFSystemDlg::CapabilitiesFor(c.controlling, c.applyTo);
    const Caps& want = c.expected;
    EXPECT_EQ(got.visibility, want.visibility);
    EXPECT_EQ(got.voiceBoxes, want.voiceBoxes);
    EXPECT_EQ(got.names, want.names);
    EXPECT_EQ(got.instruments, want.instruments);
    EXPECT_EQ(got.insertAbove, want.insertAbove);
    EXPECT_EQ(got.insertBelow, want.insertBelow);
    EXPECT_EQ(got.remove, want.remove);
    EXPECT_EQ(got.visibilityBox, want.visibilityBox);
    EXPECT_EQ(got.namesBox, want.namesBox);
    EXPECT_EQ(got.voicesBox, want.voicesBox);
}

// visibility, voice boxes, names, instruments, insert above, insert below, remove, and the three apply boxes.
INSTANTIATE_TEST_SUITE_P(
    Rows, CapabilitiesTest,
    ::testing::Values(
        CapsCase{"ActiveSystem", 0, 0, {true, true, false, true, false, false, false, true, false, true}},
        CapsCase{"ActiveSystemOnward", 0, 1, {true, true, false, true, false, false, false, true, false, true}},
        CapsCase{"ActivePartNames", 0, 2, {true, true, true, true, false, false, false, true, false, true}},
        CapsCase{"ActiveAllNames", 0, 4, {true, true, true, true, false, false, false, true, false, true}},
        CapsCase{"ActiveSuperSystem", 0, 3, {false, true, true, true, false, false, false, true, false, true}},
        CapsCase{"Super", 1, 0, {false, false, true, true, true, true, true, false, true, true}},
        CapsCase{"SuperAll", 1, 4, {false, false, true, true, true, true, true, false, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

class SystemManagerTableTest : public SystemManagerTest {};

TEST_F(SystemManagerTableTest, OnlyTheRowsOfTheCurrentPartCanBeEdited)
{
    AddStaff(0, CStaff::kOssiaAbove);  // an ossia staff in the part before the current one
    editor->MoveTo(FirstPageOf(1), 0, 0);
    Open();
    // Part 1 now has three staves but two rows, since an ossia staff gets none of its own; the
    // staff of part 2 is row 2.
    ASSERT_EQ(dialog->GetTotalRows(), 3);
    EXPECT_EQ(dialog->GetFirstRow(), 2);
    for (int row : {0, 1}) {
        // The flags are bits and a row may carry others, so the one in question is masked out
        // before comparing.
        EXPECT_EQ(dialog->GetRowFlags(row) & CEMFSystemDlg::kRowOtherPart, CEMFSystemDlg::kRowOtherPart);
        EXPECT_EQ(dialog->GetList()->IsItemEnabled(row), 0);
        EXPECT_FALSE(dialog->EditCell(row, 1));
        EXPECT_FALSE(dialog->EditCell(row, 2));
    }
    EXPECT_TRUE(dialog->EditCell(2, 1));
    EXPECT_EQ(dialog->GetOpenEditor(), CEMFSystemDlg::kNameEditor);
    EXPECT_FALSE(platform::FindControl(dialog.get(), CEMFSystemDlg::kNameEditor)->isHidden());
    EXPECT_FALSE(dialog->GetList()->isEnabled()) << "the list waits while a cell is edited";
}

TEST_F(SystemManagerTableTest, WithActiveAStaffOutsideTheLineOpensNoCell)
{
    // Hides staff 2 in columns 0 and 1, the first line, where the editor stands. It is still shown
    // further on, so its row is listed but unchecked.
    SetShown(1, 0, 1, false);
    Open();
    EXPECT_FALSE(dialog->IsChecked(1));
    EXPECT_EQ(dialog->GetRowFlags(1) & CEMFSystemDlg::kRowChecked, 0);
    for (int column = 1; column <= 6; ++column)
        EXPECT_FALSE(dialog->EditCell(1, column)) << "column " << column;
    EXPECT_TRUE(dialog->EditCell(0, 1));
    // The open edit is closed before the controlling system changes, so the last check starts
    // without an editor.
    dialog->CommitEdit();
    // With "Super" the same row is editable.
    Controlling(1);
    EXPECT_TRUE(dialog->EditCell(1, 1));
}

TEST_F(SystemManagerTableTest, TwelveStavesGiveEightBoxesThatFollowTheScroll)
{
    // Ten more make 12 staves; with the row of part 2 the list has 13, more than the eight boxes
    // can cover at once.
    for (int s = 0; s < 10; ++s)
        AddStaff(2, CStaff::kMainStaff);
    ASSERT_EQ(StaffCount(), 12);
    // Only staff 5 is missing from the first line, so the one unchecked box shows where row 5
    // stands.
    for (int s = 0; s < 12; ++s)
        SetShown(s, 0, 1, s != 5);
    Open();
    // The low fixed height leaves part of the 13 rows out of view, so the list can scroll. The
    // dialog is shown and its events processed so that this size is in effect before the boxes are
    // read.
    dialog->GetList()->setFixedHeight(80);
    dialog->show();
    QApplication::processEvents();
    ASSERT_EQ(dialog->GetTotalRows(), 13);
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(Box(CEMFSystemDlg::kFirstStaffBox + k)->isHidden()) << k;
    // Box ids count up from 1040, and a box stands for the top row plus its offset: with the top
    // at 0, 1045 is row 5.
    EXPECT_FALSE(Box(1045)->isChecked()) << "row 5 is not in the line";
    EXPECT_TRUE(Box(1044)->isChecked());

    dialog->GetList()->SetTopIndex(5);
    QApplication::processEvents();
    // Fatal on failure, because the checks below count from a top of 5: box 1040 is row 5, 1041 is
    // row 6 and 1047 is row 12.
    ASSERT_EQ(dialog->GetList()->GetTopIndex(), 5);
    EXPECT_FALSE(Box(1040)->isChecked()) << "box 1 now stands beside row 5";
    EXPECT_TRUE(Box(1041)->isChecked());
    EXPECT_TRUE(Box(1047)->isHidden() || !Box(1047)->isEnabled()) << "row 12 belongs to the other part";
    // The box follows its row: clearing box 1 clears row 5's neighbour, row 6.
    Box(1041)->setChecked(false);
    EXPECT_FALSE(dialog->IsChecked(6));
    // Clearing a staff that is shown counts as data loss as soon as the box changes, before
    // anything is applied.
    EXPECT_TRUE(dialog->HasDataLoss());
    dialog->hide();
}

TEST_F(SystemManagerTableTest, VoiceBoxesOnlyForACheckedRowOfThePartOutsideSuperSystem)
{
    Open();
    Select(0);
    EXPECT_TRUE(Enabled(CEMFSystemDlg::kFirstVoiceBox));
    EXPECT_TRUE(Box(CEMFSystemDlg::kFirstVoiceBox)->isChecked());
    Select(2);  // the row of part 2
    EXPECT_FALSE(Enabled(CEMFSystemDlg::kFirstVoiceBox));
    Select(0);
    ApplyTo(CEMFSystemDlg::kApplySuper);
    // Selected again after the change, so the result does not hang on whether the change kept the
    // selection.
    Select(0);
    EXPECT_FALSE(Enabled(CEMFSystemDlg::kFirstVoiceBox));
    // Back to a scope that allows voice boxes, so that Super alone accounts for the next refusal.
    ApplyTo(CEMFSystemDlg::kApplySystem);
    Controlling(1);
    Select(0);
    EXPECT_FALSE(Enabled(CEMFSystemDlg::kFirstVoiceBox));
    EXPECT_FALSE(Box(CEMFSystemDlg::kFirstVoiceBox)->isChecked());
}

TEST_F(SystemManagerTableTest, TheRecognitionSummaryStartsItInSuperOnce)
{
    // The request is static and good for one dialog: the next Open() uses it up, and the one after
    // starts in Active.
    CEMFSystemDlg::RequestSuperStart();
    Open();
    EXPECT_TRUE(dialog->IsSuper());
    EXPECT_EQ(Combo(CEMFSystemDlg::kControllingList)->currentIndex(), 1);
    Open();
    EXPECT_FALSE(dialog->IsSuper());
}

TEST_F(SystemManagerTableTest, PartNamesSetsAndClearsVoicesWithIt)
{
    Open();
    ASSERT_TRUE(Enabled(CEMFSystemDlg::kNamesBox)) << "names are editable with Active and All";
    // setChecked() emits the same toggle signal as a click, so the dialog reacts as it would to
    // the user.
    Box(CEMFSystemDlg::kNamesBox)->setChecked(true);
    EXPECT_TRUE(dialog->GetApplyFlag(CEMFSystemDlg::kVoicesBox));
    EXPECT_TRUE(Box(CEMFSystemDlg::kVoicesBox)->isChecked());
    EXPECT_TRUE(Enabled(CEMFSystemDlg::kApply));
    Box(CEMFSystemDlg::kNamesBox)->setChecked(false);
    EXPECT_FALSE(dialog->GetApplyFlag(CEMFSystemDlg::kNamesBox));
    EXPECT_FALSE(dialog->GetApplyFlag(CEMFSystemDlg::kVoicesBox));
    EXPECT_FALSE(Box(CEMFSystemDlg::kVoicesBox)->isChecked());
    // The names box is not usable where names are not editable, and its flag goes with it.
    Box(CEMFSystemDlg::kNamesBox)->setChecked(true);
    // Active with the System scope does not allow names, so the tick set just before has to be
    // dropped along with the box.
    ApplyTo(CEMFSystemDlg::kApplySystem);
    EXPECT_FALSE(Enabled(CEMFSystemDlg::kNamesBox));
    EXPECT_FALSE(dialog->GetApplyFlag(CEMFSystemDlg::kNamesBox));
}

TEST_F(SystemManagerTableTest, TypedNamesTheirAbbreviationsAndNamesThatTakeOver)
{
    // Sixteen characters are over the limit of 15: the first 14 are kept and a full stop added.
    // Exactly 15 stay as they are.
    EXPECT_EQ(CEMFSystemDlg::AbbreviationOf("Fifteen chars ok"), "Fifteen chars .");
    EXPECT_EQ(CEMFSystemDlg::AbbreviationOf("Exactly fifteen"), "Exactly fifteen");
    CInstrumentTemplateTable& table = Score().GetInstrumentTemplates();
    const int celesta = table.Add();
    table.SetName(celesta, "Nova Celesta");
    table.SetAbbreviation(celesta, "Cel.");
    table.GetEntry(celesta).program = 8;
    // Set before Open(), because the dialog works on rows it fills from the score when it opens.
    Part(0).GetSystemManager()->GetStaff(0)->SetName("Flute");
    Part(0).GetSystemManager()->GetStaff(0)->SetAbbreviation("Fl.");
    Open();
    // Types a name as the user would: open the cell, fill the editor, commit. A failed ASSERT
    // leaves just this lambda, and the test goes on.
    auto type = [this](int row, const char* text) {
        ASSERT_TRUE(dialog->EditCell(row, 1));
        platform::FindControl<QComboBox>(dialog.get(), CEMFSystemDlg::kNameEditor)->setEditText(QString::fromUtf8(text));
        dialog->CommitEdit();
    };
    type(1, "A twenty char name!!");
    // This reference is read again after the next edit, so committing a name has to change the row
    // in place.
    const CStaffRow& second = dialog->GetWorkingRows().Row(1);
    EXPECT_EQ(second.name, "A twenty char name!!");
    EXPECT_EQ(second.abbreviation, "A twenty char .");
    EXPECT_TRUE(dialog->IsPending());
    EXPECT_TRUE(dialog->GetApplyFlag(CEMFSystemDlg::kNamesBox));
    EXPECT_TRUE(dialog->GetApplyFlag(CEMFSystemDlg::kVoicesBox));
    EXPECT_EQ(dialog->GetOpenEditor(), 0);
    EXPECT_TRUE(dialog->GetList()->isEnabled());

    // The match ignores surrounding blanks and case; row 1 then takes the spelling and
    // abbreviation of row 0, not the typed text.
    type(1, "  fLUTE ");  // another row's name, in other letters
    EXPECT_EQ(second.name, "Flute");
    EXPECT_EQ(second.abbreviation, "Fl.");

    // A match with a template also brings its index and puts its program, 8, in all four voices.
    type(0, "nova celesta");  // a template's name
    const CStaffRow& first = dialog->GetWorkingRows().Row(0);
    EXPECT_EQ(first.name, "Nova Celesta");
    EXPECT_EQ(first.templateIndex, celesta);
    EXPECT_EQ(first.programs, (std::array<int, 4>{8, 8, 8, 8}));
    EXPECT_TRUE(dialog->GetList()->GetText(0).contains(QStringLiteral("Nova Celesta")));
    EXPECT_EQ(Part(0).GetSystemManager()->GetStaff(0)->GetName(), "Flute") << "nothing reaches the score yet";
}

TEST_F(SystemManagerTableTest, InsertingWithoutASelectionGoesToTheTopOrTheBottom)
{
    Open();
    Controlling(1);
    Select(-1);
    const std::uint32_t oldFirst = Part(0).GetSystemManager()->GetStaff(0)->GetId();
    const std::uint32_t oldLast = Part(0).GetSystemManager()->GetStaff(1)->GetId();
    // False inserts above, which without a selection means index 0: the old first staff moves to
    // 1.
    dialog->InsertStaff(false);
    ASSERT_EQ(StaffCount(), 3);
    EXPECT_EQ(Part(0).GetSystemManager()->GetStaff(1)->GetId(), oldFirst);
    EXPECT_EQ(LastStepName(), platform::LoadString(44112));
    EXPECT_EQ(dialog->GetWorkingRows().GetCount(), 3) << "the dialog reloads";
    Select(-1);
    // True inserts below, which without a selection means the end: the old last staff stays at 2
    // and the new one becomes 3.
    dialog->InsertStaff(true);
    ASSERT_EQ(StaffCount(), 4);
    EXPECT_EQ(Part(0).GetSystemManager()->GetStaff(2)->GetId(), oldLast);
    EXPECT_EQ(UndoCount(), 2u);
    // A row of another part inserts nothing.
    Select(dialog->GetTotalRows() - 1);
    dialog->InsertStaff(true);
    EXPECT_EQ(StaffCount(), 4);
}

TEST_F(SystemManagerTableTest, RemovingTakesTheOssiaStavesOfTheStaffInOneStep)
{
    // The ossia staff below goes in first, at index 1; the one inserted at 0 then shifts the rest,
    // giving ossia, main, ossia, main. Index 3 is therefore the second main staff.
    AddStaff(1, CStaff::kOssiaBelow);  // below the first main staff
    AddStaff(0, CStaff::kOssiaAbove);  // above it
    ASSERT_EQ(StaffCount(), 4);
    const std::uint32_t kept = Part(0).GetSystemManager()->GetStaff(3)->GetId();
    Open();
    Controlling(1);
    // Row 0 is the main staff at index 1, as ossia staves have no rows. Removing it takes indexes
    // 0 to 2.
    Select(0);
    ASSERT_TRUE(Enabled(CEMFSystemDlg::kRemove));
    dialog->RemoveStaff();
    ASSERT_EQ(StaffCount(), 1);
    EXPECT_EQ(Part(0).GetSystemManager()->GetStaff(0)->GetId(), kept);
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(LastStepName(), platform::LoadString(44004));
    doc.Stack().Undo();
    EXPECT_EQ(StaffCount(), 4);
    EXPECT_EQ(Part(0).GetSystemManager()->GetStaff(0)->GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_EQ(Part(0).GetSystemManager()->GetStaff(2)->GetOssiaKind(), CStaff::kOssiaBelow);
}

TEST_F(SystemManagerTableTest, TheOnlyPresentStaffCannotBeRemoved)
{
    // Hidden in all 12 columns, staff 2 is present nowhere in the part, which leaves staff 1 as
    // the only present one.
    SetShown(1, 0, 11, false);
    Open();
    Controlling(1);
    Select(0);
    EXPECT_FALSE(dialog->IsPresent(1));
    EXPECT_FALSE(Enabled(CEMFSystemDlg::kRemove));
    Select(1);
    EXPECT_TRUE(Enabled(CEMFSystemDlg::kRemove)) << "the hidden staff may go: another one is present";
}

TEST_F(SystemManagerTableTest, PendingEditsAreAskedAboutBeforeTheStaffSetChanges)
{
    Open();
    Controlling(1);
    ASSERT_TRUE(dialog->EditCell(0, 1));
    platform::FindControl<QComboBox>(dialog.get(), CEMFSystemDlg::kNameEditor)->setEditText("Renamed");
    dialog->CommitEdit();
    ASSERT_TRUE(dialog->IsPending());
    // Setting 0 makes InsertStaff() ask about the pending name, by the same rule that guards a
    // move.
    AppProperties().SetOptionInt(CEMFPrevNextDialog::kPendingOption, 0);
    ui.QueueChecked(2, false);  // Cancel
    Select(0);
    dialog->InsertStaff(false);
    EXPECT_EQ(CheckedQuestions(), 1);
    EXPECT_EQ(StaffCount(), 2) << "cancelled: nothing inserted";
    EXPECT_EQ(dialog->GetWorkingRows().Row(0).name, "Renamed") << "and the edit is still there";
    ui.QueueChecked(6, false);  // Apply
    // Apply writes the name to the score before the new staff goes in above row 0, hence "Renamed"
    // at index 1.
    dialog->InsertStaff(false);
    EXPECT_EQ(StaffCount(), 3);
    EXPECT_EQ(Part(0).GetSystemManager()->GetStaff(1)->GetName(), "Renamed");
}

TEST_F(SystemManagerTableTest, OpenInstrumentTemplatesEditsTheScoresTemplatesInOneStep)
{
    Open();
    const std::size_t before = UndoCount();
    const int count = Score().GetInstrumentTemplates().GetCount();
    // The user adds a template in the instrument templates dialog and confirms it.
    QTimer::singleShot(0, [] {
        // Queued before the click, this runs inside the modal dialog's own event loop, because
        // click() does not return until that dialog closes.
        auto* templates = dynamic_cast<CInstrumentTemplatesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(templates, nullptr);
        templates->OnAdd();
        templates->CommitEdit();
        templates->accept();
    });
    auto* button = platform::FindControl<QPushButton>(dialog.get(), CEMFSystemDlg::kTemplates);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(Score().GetInstrumentTemplates().GetCount(), count + 1);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(LastStepName(), "Change score voices");
}

TEST_F(SystemManagerTableTest, AddNewPartTakesTheTemplatePickedForTheEditedRow)
{
    Part(0).GetSystemManager()->GetStaff(0)->SetName("Flute");
    Open();
    const std::size_t before = UndoCount();
    const int count = Score().GetInstrumentTemplates().GetCount();
    auto* names = platform::FindControl<QComboBox>(dialog.get(), CEMFSystemDlg::kNameEditor);

    // Cancelled: nothing changes and the editor shows the row's name again.
    ASSERT_TRUE(dialog->EditCell(0, 1));
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // Emitted by hand, as when the user picks the first entry; setCurrentIndex() would not send
    // activated(). The call returns once the modal dialog has closed.
    names->activated(0);
    EXPECT_EQ(names->currentText(), "Flute");
    EXPECT_EQ(dialog->GetOpenEditor(), CEMFSystemDlg::kNameEditor);
    EXPECT_EQ(Score().GetInstrumentTemplates().GetCount(), count);
    EXPECT_EQ(UndoCount(), before);

    // Picked: the dialog begins by adding a template; the new template becomes the row's part.
    // The dialog's own start (its queued Add) runs before the user's answer, which comes a turn later.
    QTimer::singleShot(0, [] {
        QTimer::singleShot(0, [] {
            auto* templates = dynamic_cast<CInstrumentTemplatesDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(templates, nullptr);
            EXPECT_TRUE(templates->IsEditing()) << "the dialog opened on a new template";
            platform::FindControl<QLineEdit>(templates, 1153)->setText("Glass Harmonica");
            templates->CommitEdit();
            templates->accept();
        });
    });
    names->activated(0);
    const CInstrumentTemplateTable& table = Score().GetInstrumentTemplates();
    // Fatal on failure: the old count is a valid index, that of the added template, only if the
    // table grew.
    ASSERT_EQ(table.GetCount(), count + 1);
    const CStaffRow& row = dialog->GetWorkingRows().Row(0);
    EXPECT_EQ(row.templateIndex, count);
    EXPECT_EQ(table.GetName(count), "Glass Harmonica");
    EXPECT_EQ(row.name, "Glass Harmonica");
    EXPECT_EQ(dialog->GetOpenEditor(), 0) << "the edit is committed";
    EXPECT_TRUE(dialog->IsPending());
    // The one step is the template added to the score; the row's new name is still pending in the
    // dialog and not part of it.
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(LastStepName(), "Change score voices");
}

}  // namespace
