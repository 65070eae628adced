// The System Manager and the Spacing dialog in the real program, reached through the score window's Edit menu as a
// user reaches them: a staff taken out of the first part and a line's spacing changed, saved, and read back.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
// Drives the real program through its Edit menu dialogs and judges the outcome from the files it
// leaves behind. A test has WriteDuo put a two-part score into its own program home, hands
// DriveProgram a step script, checks the returned log, then loads the saved file with ReadBack and
// inspects the grid. In the scripts the dialog answers stand before the menu step that opens the
// dialog, and state follows save, so modified=0 describes the document after saving.
constexpr int kSystemManagerTimeoutMs = 60000;

// The two parts differ in shape, 2 staves by 4 systems and 1 staff by 3, so the counts read back
// later show which part was changed and which was left alone.
fs::path WriteDuo(e2e::ProgramHome& home)
{
    const fs::path path = home.Folder() / "duo.enf";
    CScore duo;
    duo.SetTitle("Duo");
    scoretest::AddGridPart(duo, 2, 4);
    scoretest::AddGridPart(duo, 1, 3);
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which a function
    // returning a path cannot do. After a failed save the path is still returned.
    EXPECT_TRUE(duo.SaveEnfFile(path.string()));
    return path;
}

// Gives null when reading or loading fails and records no test failure itself, so callers assert
// the pointer before using it.
std::unique_ptr<CParlivento4Doc> ReadBack(const fs::path& path)
{
    auto back = std::make_unique<CParlivento4Doc>();
    // The document needs a score before loading, because LoadEnf is called on the score it holds.
    back->SetScore(std::make_unique<CScore>());
    CEnfReader reader(path.string(), back.get());
    // The order matters: ReadFile has to succeed before LoadEnf takes the score out of the reader,
    // and the short circuit skips loading after a failed read.
    if (!reader.ReadFile() || !back->GetScore()->LoadEnf(back.get(), reader))
        return nullptr;
    return back;
}

TEST(SystemManagerProgram, AStaffClearedWithAllLeavesTheFirstPartAfterTheDataLossQuestion)
{
    e2e::ProgramHome home("system-manager");
    const fs::path score = WriteDuo(home);
    // Box 2 (the first part's second staff) cleared, Visibility ticked, Apply To "All", OK; the data-loss
    // question answered with "OK" (7); then Save.
    const QString log =
        e2e::DriveProgram(home, {QString::fromStdString(score.string())}, "checked=7",
                          "dialog=141@1041:0+1052:1+1138:4+1;menu=32819;save;state", kSystemManagerTimeoutMs);
    EXPECT_TRUE(log.contains("driver: menu 32819 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 141")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1041 enabled=1 set 0")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1052 enabled=1 set 1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: checked question answered 7")) << "the data-loss question\n" << log.toStdString();
    EXPECT_TRUE(log.contains("unscripted 0")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=0")) << "saved\n" << log.toStdString();

    const std::unique_ptr<CParlivento4Doc> back = ReadBack(score);
    ASSERT_TRUE(back);
    const CScore& read = *back->GetScore();
    ASSERT_EQ(read.GetPartCount(), 2);
    // One of the first part's two staves is gone while its 4 systems remain; the second part keeps
    // its 1 by 3 grid although the change was applied to "All".
    EXPECT_EQ(read.GetPart(0)->GetSystemManager()->GetStaffCount(), 1);
    EXPECT_EQ(read.GetPart(0)->GetSystemManager()->GetSystemCount(), 4);
    EXPECT_EQ(read.GetPart(1)->GetSystemManager()->GetStaffCount(), 1);
    EXPECT_EQ(read.GetPart(1)->GetSystemManager()->GetSystemCount(), 3);
}

TEST(SystemManagerProgram, OkNewPutsTheChangesIntoANewDocumentAndLeavesTheScore)
{
    e2e::ProgramHome home("system-manager-new");
    const fs::path score = WriteDuo(home);
    const fs::path extract = home.Folder() / "extract.enf";
    // The same choices, answered with "OK-New" (6): the new document made from the first part is saved.
    const QString log =
        e2e::DriveProgram(home, {QString::fromStdString(score.string())},
                          "checked=6,file=" + QString::fromStdString(extract.string()) + "=0",
                          "dialog=141@1041:0+1052:1+1138:4+1;menu=32819;save;state", kSystemManagerTimeoutMs);
    EXPECT_TRUE(log.contains("driver: checked question answered 6")) << log.toStdString();
    // The path is made canonical to match the form in the log, which would differ if the home
    // folder were reached through a symbolic link. The file must exist for this call, and WriteDuo
    // has already written it.
    EXPECT_TRUE(log.contains("path='" + QString::fromStdString(fs::canonical(score).string()) + "' modified=0"))
        << "the score is left as it was\n" << log.toStdString();

    const std::unique_ptr<CParlivento4Doc> original = ReadBack(score);
    ASSERT_TRUE(original);
    // Both staves are still on disk, so the removal went into the extract alone.
    EXPECT_EQ(original->GetScore()->GetPart(0)->GetSystemManager()->GetStaffCount(), 2);
    const std::unique_ptr<CParlivento4Doc> made = ReadBack(extract);
    ASSERT_TRUE(made) << log.toStdString();
    // The extract holds the first part without its second staff: 1 part, 2 - 1 = 1 staff, and the
    // same 4 systems.
    ASSERT_EQ(made->GetScore()->GetPartCount(), 1);
    const CSystemManager& grid = *made->GetScore()->GetPart(0)->GetSystemManager();
    EXPECT_EQ(grid.GetStaffCount(), 1);
    ASSERT_EQ(grid.GetSystemCount(), 4);
    const CMeasure& measure = *grid.GetSystem(0)->GetMeasure(0);
    EXPECT_EQ(measure.GetParam(CMeasure::kSpaceAbove), 914);
    EXPECT_EQ(measure.GetParam(CMeasure::kStaffSpacing), 457);
}

TEST(SystemManagerProgram, TheSpacingDialogChangesTheLineItStandsOn)
{
    e2e::ProgramHome home("staff-spacing");
    const fs::path score = WriteDuo(home);
    // Read from the file before the program runs, since the save overwrites it. The block lets the
    // loaded document go and keeps just the number.
    std::int32_t before = 0;
    {
        const std::unique_ptr<CParlivento4Doc> original = ReadBack(score);
        ASSERT_TRUE(original);
        before = original->GetScore()->GetPart(0)->GetSystemManager()->GetSystem(0)->GetParam(CSystem::kLineMargin);
    }
    // No click comes before the menu step, so the dialog works on the line the program starts on,
    // which the checks below take to be system 0.
    const QString log = e2e::DriveProgram(home, {QString::fromStdString(score.string())}, "",
                                          "dialog=312@1155:2.0+1;menu=35025;save;state", kSystemManagerTimeoutMs);
    EXPECT_TRUE(log.contains("driver: menu 35025 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 312")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1155 enabled=1 set 2.0")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=0")) << log.toStdString();

    const std::unique_ptr<CParlivento4Doc> back = ReadBack(score);
    ASSERT_TRUE(back);
    // The two accepted values share one scale: 720 for 2.0 mm is 360 units per millimetre. Two
    // tenths of an inch are 5.08 mm, or 1828.8 units, and the expected 1828 leaves off the
    // fraction.
    const std::int32_t after =
        back->GetScore()->GetPart(0)->GetSystemManager()->GetSystem(0)->GetParam(CSystem::kLineMargin);
    // 2.0 tenths of an inch, or 2.0 millimetres when the display unit is metric.
    EXPECT_TRUE(after == 1828 || after == 720) << before << " -> " << after;
    // Without this check a margin that already stood at 1828 or 720 would pass even if the dialog
    // had changed nothing.
    EXPECT_NE(after, before);
}

// System Manager, the first staff's name cell clicked twice (the first click selects the row, the second opens
// its name editor) and "Add New Part..." chosen: the instrument templates open on a new template, named there;
// the staff becomes that part, and the saved score holds the template and the staff's new name.
TEST(SystemManagerProgram, AddNewPartMakesTheStaffAPartNamedInTheTemplates)
{
    e2e::ProgramHome home("system-manager-add-part");
    const fs::path score = WriteDuo(home);
    // Dialog 137 opens from within dialog 141, so its answers are also listed before the menu
    // step. Its "accept" leaves the dialog open, and the final 1 then closes it.
    const QString log = e2e::DriveProgram(
        home, {QString::fromStdString(score.string())}, "",
        "dialog=141@1120:cell=0,1+1120:cell=0,1+1139:show+1139:choose=0+1139:show+1;"
        "dialog=137@1153:Glass Harmonica+accept+1;menu=32819;save;state",
        kSystemManagerTimeoutMs);
    EXPECT_TRUE(log.contains("driver: menu 32819 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 141")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1139 shown=1")) << "the name editor opened\n" << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1139 chose 0 found=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 137")) << "the templates opened\n" << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1153 enabled=1 set Glass Harmonica")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog accepted open=1")) << "the first Enter stores the name\n"
                                                                 << log.toStdString();
    EXPECT_TRUE(log.contains("modified=0")) << "saved\n" << log.toStdString();

    const std::unique_ptr<CParlivento4Doc> back = ReadBack(score);
    ASSERT_TRUE(back);
    const CScore& read = *back->GetScore();
    const CInstrumentTemplateTable& table = read.GetInstrumentTemplates();
    // The whole table is searched by name, so the test does not depend on where the new template
    // is placed.
    bool listed = false;
    for (int t = 0; t < table.GetCount(); ++t)
        listed = listed || table.GetName(t) == "Glass Harmonica";
    EXPECT_TRUE(listed) << "the new template is the score's";
    // The count stays at the two parts WriteDuo made; the new name is looked for on the first
    // staff of part 0.
    ASSERT_EQ(read.GetPartCount(), 2);
    EXPECT_EQ(read.GetPart(0)->GetSystemManager()->GetStaff(0)->GetName(), "Glass Harmonica");
}

}  // namespace
