// The staff's property dialog in the real program: Esc for the properties mode, a click left of the second staff's
// lines opens "Staff properties"; hiding the staff in the entire part, after the warning is answered Yes, is saved
// with every measure of that staff hidden, and the first staff untouched.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/ScoreTwinFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kStaffPropertiesTimeoutMs = 90000;

// Per staff, per measure, whether the measure is shown: "1111/1111".
std::string ShownMeasurePattern(const fs::path& path)
{
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    const CSystemManager& grid = *document->GetScore()->GetPart(0)->GetSystemManager();
    std::string shown;
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        if (s > 0)
            shown += '/';
        for (int k = 0; k < grid.GetSystemCount(); ++k)
            shown += grid.GetSystem(k)->GetMeasure(s)->IsVisible() ? '1' : '0';
    }
    return shown;
}

TEST(StaffPropertiesProgram, AClickBesideAStaffInPropertiesModeHidesItInTheEntirePart)
{
    e2e::ProgramHome home("staff-properties");
    const fs::path edited = home.Folder() / "edited.enf";
    {
        twintest::TwinDocument score(2, 4);
        score.AddStem(0, 1000, 4, 4);
        score.AddStem(0, 1000, 4, 4, 1);
        ASSERT_TRUE(score.Score().SaveEnfFile(edited.string()));
    }
    ASSERT_EQ(ShownMeasurePattern(edited), "1111/1111");
    // Visibility on, "Hide Staff", "Entire part", OK; the warning answered Yes; then File > Save.
    const QString steps = QStringLiteral(
        "keys=Esc;dialog=314@1158:1+1179:1+2053:1+1;click=left:2,1,-12000,32772;state;menu=57603;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log,
                                    kStaffPropertiesTimeoutMs, QStringLiteral("checked=6")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 314")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=1")) << log.toStdString();
    EXPECT_EQ(ShownMeasurePattern(edited), "1111/0000") << log.toStdString();
}

}  // namespace
