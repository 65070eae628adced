// The staff rows of the System Manager: the part's main staves, the staves of a line, and both merged, in parts
// whose ossia staves stand between the main staves.

#include "dialogs/document/StaffRowList.h"
#include "render/PageSystem.h"
#include "tests/dialogs/DocumentDialogTestSupport.h"

namespace {

using namespace dialogtest;

class StaffRowListTest : public DocumentDialogTest {};

std::vector<std::uint32_t> Ids(const CStaffRowList& rows)
{
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < rows.GetCount(); ++i)
        ids.push_back(rows.Row(i).staff->GetId());
    return ids;
}

TEST_F(StaffRowListTest, OssiaStavesBeforeAMainStaffDoNotShiftTheRows)
{
    CSystemManager& grid = *Part(0).GetSystemManager();
    const std::uint32_t first = grid.GetStaff(0)->GetId();
    const std::uint32_t second = grid.GetStaff(1)->GetId();
    AddStaff(1, CStaff::kOssiaAbove);  // above the second main staff
    AddStaff(0, CStaff::kOssiaAbove);  // above the first
    ASSERT_EQ(grid.GetStaffCount(), 4);

    CStaffRowList part;
    part.BuildFromPart(&Part(0));
    EXPECT_EQ(Ids(part), (std::vector<std::uint32_t>{first, second}));

    // The line shows only the second main staff (and the ossia staves).
    SetShown(1, 0, 1, false);
    CStaffRowList line;
    line.BuildFromPageSystem(editor->GetCurrentPageSystem());
    ASSERT_GE(line.GetCount(), 1);
    EXPECT_EQ(line.GetPart(), &Part(0));
    CStaffRowList merged;
    merged.BuildMerged(line);
    ASSERT_EQ(merged.GetCount(), 2);
    EXPECT_FALSE(merged.Row(0).inSystem);
    EXPECT_TRUE(merged.Row(1).inSystem);
    EXPECT_NE(merged.Row(1).pageStaff, nullptr);
    EXPECT_EQ(merged.Row(1).pageStaff->GetStaff()->GetId(), second);

    // The first main staff is found by its main-staff index, not its place among all staves, and goes first.
    CStaffRowList lineRows;
    lineRows.BuildFromPageSystem(editor->GetCurrentPageSystem());
    const int existing = lineRows.IndexOfStaff(1);
    ASSERT_GE(existing, 0);
    EXPECT_EQ(lineRows.FindOrInsertStaff(1), existing);
    const int made = lineRows.FindOrInsertStaff(0);
    ASSERT_GE(made, 0);
    EXPECT_EQ(lineRows.Row(made).staff->GetId(), first);
    EXPECT_LT(made, lineRows.IndexOfStaff(1));
    EXPECT_EQ(lineRows.FindOrInsertStaff(5), -1) << "no such staff";
}

TEST_F(StaffRowListTest, RowsTakeTemplatesAndOtherRows)
{
    CInstrumentTemplateTable& table = Score().GetInstrumentTemplates();
    const int entry = table.Add();
    ASSERT_GE(entry, 0);
    table.SetName(entry, "Celesta");
    table.SetAbbreviation(entry, "Cel.");
    table.GetEntry(entry).program = 8;
    CStaffRowList rows;
    rows.BuildFromPart(&Part(0));
    rows.SetFromTemplate(0, entry, table);
    EXPECT_EQ(rows.Row(0).name, "Celesta");
    EXPECT_EQ(rows.Row(0).abbreviation, "Cel.");
    EXPECT_EQ(rows.Row(0).templateIndex, entry);
    EXPECT_EQ(rows.Row(0).programs, (std::array<int, 4>{8, 8, 8, 8}));
    rows.CopyFrom(1, rows.Row(0));
    EXPECT_EQ(rows.Row(1).name, "Celesta");
    EXPECT_EQ(rows.Row(1).staff, Part(0).GetSystemManager()->GetStaff(1)) << "the row keeps its staff";
    rows.SetFromTemplate(1, table.GetCount(), table);
    EXPECT_EQ(rows.Row(1).templateIndex, entry) << "an index outside the table changes nothing";
}

}  // namespace
