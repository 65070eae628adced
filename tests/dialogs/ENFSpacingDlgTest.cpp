// The Spacing dialog: lengths in tenths of the display unit, the spin controls, the live preview inside one open
// step per line, Cancel, Copy to the following or all lines, and typed values kept within the spin ranges.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include "core/SettingsOwners.h"
#include "dialogs/document/ENFSpacingDlg.h"
#include "dialogs/document/ScrollListBox.h"
#include "platform/Controls.h"
#include "score/Measure.h"
#include "tests/dialogs/DocumentDialogTestSupport.h"

namespace {

using namespace dialogtest;
using D = CENFSpacingDlg;

// Stored lengths have one scale for both units: 914.4 to a tenth of an inch and 360 to a
// millimetre, so 2286 / 914.4 is 2.5 and 3600 / 360 is 10. On the way back the fraction is
// dropped, so a shown value need not return to the stored number it came from.
TEST(SpacingUnits, TenthsOfAnInchOrMillimetres)
{
    EXPECT_DOUBLE_EQ(D::ToShown(2286, false), 2.5);
    EXPECT_DOUBLE_EQ(D::ToShown(3600, true), 10.0);
    EXPECT_EQ(D::FromShown(2.5, false), 2286);
    EXPECT_EQ(D::FromShown(0.67, false), 612) << "truncated toward zero";
    EXPECT_EQ(D::FromShown(-1.5, true), -540);
}

// A spin control counts whole steps, and the scale depends on the control: hundredths for the line
// spacing (67 is 0.67), tenths for the top and the system spacing (25 is 2.5), whole units for the
// top offset, which may also be negative.
TEST(SpacingUnits, SpinTextsAndRanges)
{
    EXPECT_EQ(D::SpinText(D::kLineSpin, 67), QStringLiteral("0.67"));
    EXPECT_EQ(D::SpinText(D::kTopSpin, 25), QStringLiteral("2.5"));
    EXPECT_EQ(D::SpinText(D::kSystemSpacingSpin, 30), QStringLiteral("3.0"));
    EXPECT_EQ(D::SpinText(D::kTopOffsetSpin, -12), QStringLiteral("-12"));
    int low = 0, high = 0;
    D::SpinRange(D::kTopOffsetSpin, low, high);
    EXPECT_EQ(low, -3200);
    EXPECT_EQ(high, 3200);
    D::SpinRange(D::kSystemSpacingSpin, low, high);
    // The limits are spin steps as well, so 100 means a system spacing of 10.0.
    EXPECT_EQ(high, 100);
}

// The tests count on two staves and two columns to a line, so the first line holds columns 0 and
// 1, the third begins at column 4 and the fourth at column 6.
class SpacingDialogTest : public DocumentDialogTest {
protected:
    void SetUp() override
    {
        DocumentDialogTest::SetUp();
        // The option outlives a single test; without this reset, a test that switched to
        // millimetres would change the numbers the next one expects.
        AppProperties().SetOptionInt(D::kDisplayUnitsOption, 0);
    }
    void TearDown() override
    {
        // The dialog holds the raw editor pointer given in Open, so it is destroyed before the
        // base class takes its fixture down. As a plain member it would live on until after
        // TearDown.
        dialog.reset();
        DocumentDialogTest::TearDown();
    }
    // The editor must be set before OnInitDialog, which fills the dialog from the editor's current
    // line. A second call destroys the earlier dialog only after constructing the new one, so
    // close the earlier one first.
    D& Open()
    {
        dialog = std::make_unique<D>();
        dialog->SetEditor(editor.get());
        dialog->OnInitDialog();
        return *dialog;
    }
    QLineEdit* Edit(int id) { return platform::FindControl<QLineEdit>(dialog.get(), id); }
    QSpinBox* Spin(int id) { return platform::FindControl<QSpinBox>(dialog.get(), id); }
    // Reads the score rather than the dialog, which shows whether an edit really got through.
    std::int32_t Param(int column, int staff, int kind)
    {
        return Part(0).GetSystemManager()->GetSystem(column)->GetMeasure(staff)->GetParam(kind);
    }
    std::vector<std::int32_t> Tops(int staff)
    {
        std::vector<std::int32_t> tops;
        for (int k = 0; k < 12; ++k)
            tops.push_back(Param(k, staff, CMeasure::kSpaceAbove));
        return tops;
    }

    std::unique_ptr<D> dialog;
};

TEST_F(SpacingDialogTest, TheRowsShowTheLineInTheDisplayUnit)
{
    Open();
    ASSERT_EQ(dialog->GetList()->GetCount(), 2);
    EXPECT_TRUE(dialog->GetList()->GetText(0).endsWith(QStringLiteral("\t2.5\t2.5\t0.67"))) << dialog->GetList()->GetText(0).toStdString();
    dialog->reject();
    AppProperties().SetOptionInt(D::kDisplayUnitsOption, 1);
    Open();
    // One stored length has to fit both texts: 609, for example, is 0.666 tenths of an inch (609 /
    // 914.4) and 1.692 mm (609 / 360). The rows therefore round, whereas FromShown truncates.
    EXPECT_TRUE(dialog->GetList()->GetText(0).endsWith(QStringLiteral("\t1.69"))) << "millimetres";
}

TEST_F(SpacingDialogTest, TypingChangesTheScoreAtOnceAndCancelRestoresThisLineOnly)
{
    Open();
    // Row 0 is the first staff. Column 3 is the top distance, 4 the bottom distance and 5 the line
    // spacing.
    ASSERT_TRUE(dialog->EditCell(0, 3));
    EXPECT_FALSE(Edit(D::kTopEdit)->isHidden());
    EXPECT_FALSE(Spin(D::kTopSpin)->isHidden());
    EXPECT_EQ(Edit(D::kTopEdit)->text(), QStringLiteral("2.5"));
    Edit(D::kTopEdit)->setText(QStringLiteral("5.0"));
    EXPECT_EQ(Param(0, 0, CMeasure::kSpaceAbove), 4572);
    EXPECT_EQ(Param(1, 0, CMeasure::kSpaceAbove), 4572);
    EXPECT_EQ(Param(2, 0, CMeasure::kSpaceAbove), 2286) << "the current line only";
    EXPECT_EQ(Spin(D::kTopSpin)->value(), 50);
    // 4.0 * 914.4 is 3657.6, stored as 3657. It is measured from nothing but the typed value, not
    // added to the earlier 4572.
    Edit(D::kTopEdit)->setText(QStringLiteral("4.0"));
    EXPECT_EQ(Param(0, 0, CMeasure::kSpaceAbove), 3657) << "the preview replaces itself";

    // The next line: the first line's step stays; Cancel takes back only what the second line's step holds.
    dialog->Navigate(D::kNextSystem);
    // Leaving the line closes its step, and the two values typed into the same field count as one
    // undo.
    EXPECT_EQ(UndoCount(), 1u);
    EXPECT_EQ(LastStepName(), platform::LoadString(D::kSpacingStep));
    ASSERT_TRUE(dialog->EditCell(1, 4));
    Edit(D::kBottomEdit)->setText(QStringLiteral("7.5"));
    EXPECT_EQ(Param(2, 1, CMeasure::kSpaceBelow), 6858);
    // Rejecting drops the step still open on the second line, so 6858 (7.5 * 914.4) goes back to
    // 2286 while the closed step stays on the stack.
    dialog->reject();
    EXPECT_EQ(Param(2, 1, CMeasure::kSpaceBelow), 2286);
    EXPECT_EQ(Param(0, 0, CMeasure::kSpaceAbove), 3657);
    EXPECT_EQ(UndoCount(), 1u);
}

TEST_F(SpacingDialogTest, EveryLineVisitedIsOneStepAndAnUnchangedOneNone)
{
    Open();
    dialog->Navigate(D::kNextSystem);
    dialog->Navigate(D::kNextSystem);
    EXPECT_EQ(UndoCount(), 0u);
    Edit(D::kSystemSpacingEdit)->setText(QStringLiteral("2.0"));
    EXPECT_EQ(Part(0).GetSystemManager()->GetSystem(4)->GetParam(CSystem::kLineMargin), 1828);
    QApplication::processEvents();  // the layout follows the keystrokes
    EXPECT_EQ(editor->GetCurrentPageSystem()->GetFirstSystem()->GetIndex(), 4)
        << "the editor stays on the line whose spacing changed, wherever the line went";
    dialog->Navigate(D::kNextSystem);
    Edit(D::kTopOffsetEdit)->setText(QStringLiteral("12"));
    // The offset is typed in whole units but converted like the other lengths: 12 * 914.4 is
    // 10972.8, stored as 10972.
    EXPECT_EQ(Part(0).GetSystemManager()->GetSystem(6)->GetParam(CSystem::kSpaceAbove), 10972);
    dialog->accept();
    EXPECT_EQ(UndoCount(), 2u);
    // The fourth line's step was closed last, so a single Undo takes back column 6 and leaves the
    // third line's margin alone.
    doc.Stack().Undo();
    EXPECT_NE(Part(0).GetSystemManager()->GetSystem(6)->GetParam(CSystem::kSpaceAbove), 10972);
    EXPECT_EQ(Part(0).GetSystemManager()->GetSystem(4)->GetParam(CSystem::kLineMargin), 1828);
}

TEST_F(SpacingDialogTest, TheSpinsStepAndTypedValuesStayInTheirRanges)
{
    Open();
    ASSERT_TRUE(dialog->EditCell(0, 5));
    // A spin change reaches both the edit field and the score: 68 steps read 0.68, and 0.68 *
    // 914.4 = 621.79 is stored as 621.
    Spin(D::kLineSpin)->setValue(68);
    EXPECT_EQ(Edit(D::kLineEdit)->text(), QStringLiteral("0.68"));
    EXPECT_EQ(Param(0, 0, CMeasure::kStaffSpacing), 621);
    Spin(D::kTopOffsetSpin)->setValue(-4000);
    EXPECT_EQ(Edit(D::kTopOffsetEdit)->text(), QStringLiteral("-3200"));
    dialog->EndEdit();
    ASSERT_TRUE(dialog->EditCell(1, 3));
    // Typed values are held to the limits of the top spin: -50 ends at 0.1 (91 stored) and 1e9 at
    // 100.0 (91440 stored).
    Edit(D::kTopEdit)->setText(QStringLiteral("-50"));
    EXPECT_EQ(Param(0, 1, CMeasure::kSpaceAbove), D::FromShown(0.1, false)) << "no negative length";
    Edit(D::kTopEdit)->setText(QStringLiteral("1e9"));
    EXPECT_EQ(Param(0, 1, CMeasure::kSpaceAbove), D::FromShown(100.0, false)) << "no huge length";
    Edit(D::kTopEdit)->setText(QStringLiteral("abc"));
    EXPECT_EQ(Param(0, 1, CMeasure::kSpaceAbove), D::FromShown(100.0, false)) << "text that is no number keeps the value";
}

TEST_F(SpacingDialogTest, CopyToTheFollowingLinesOrToAll)
{
    // Makes the second line current, so columns 0 and 1 lie before it and must keep 2286 when
    // copying to the following lines.
    editor->MoveTo(0, 1, 0);
    Open();
    ASSERT_TRUE(dialog->EditCell(0, 3));
    Edit(D::kTopEdit)->setText(QStringLiteral("5.0"));
    platform::FindControl<QComboBox>(dialog.get(), D::kCopyTarget)->setCurrentIndex(0);
    // The copy joins the step already open for the typed value, so one undo covers both.
    dialog->OnCopy();
    std::vector<std::int32_t> expected(12, 4572);
    expected[0] = expected[1] = 2286;
    EXPECT_EQ(Tops(0), expected);
    EXPECT_EQ(UndoCount(), 1u);

    ASSERT_TRUE(dialog->EditCell(0, 3));
    Edit(D::kTopEdit)->setText(QStringLiteral("6.0"));
    Edit(D::kSystemSpacingEdit)->setText(QStringLiteral("4.0"));
    platform::FindControl<QComboBox>(dialog.get(), D::kCopyTarget)->setCurrentIndex(1);
    // Both changed fields are copied, now to the line before the current one too: 6.0 is stored as
    // 5486 and 4.0 as 3657.
    dialog->OnCopy();
    EXPECT_EQ(Tops(0), std::vector<std::int32_t>(12, 5486));
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(Part(0).GetSystemManager()->GetSystem(k)->GetParam(CSystem::kLineMargin), 3657) << k;
    EXPECT_EQ(UndoCount(), 2u);
    dialog->accept();
    EXPECT_EQ(UndoCount(), 2u) << "the step opened after Copy holds nothing";
}

}  // namespace
