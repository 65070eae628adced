// A metronome mark in the real program: the "Metronome Mark" tool of its palette (shown from View > Palettes) asks its
// tempo in the Tempo dialog and a click puts it into measure 2; in properties mode (Esc) a click on the mark opens the
// Tempo dialog again with the mark's values, and the tempo chosen there is what File > Save writes.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/TempoMarkChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/ScoreTwinFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTempoMarkPropertiesTimeoutMs = 90000;

// Beat value, dots and beats per minute of every metronome mark in measure 2 of the first staff.
std::vector<std::vector<int>> MarksOfSecondMeasure(const fs::path& path)
{
    std::vector<std::vector<int>> marks;
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return marks;
    }
    const CMeasure* measure = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1);
    for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{})
        if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk)) {
            int beat = 0, dots = 0, rate = 0;
            mark->GetTempo(beat, dots, rate);
            marks.push_back({beat, dots, rate});
        }
    return marks;
}

TEST(TempoMarkPropertiesProgram, AMetronomeMarkPutByItsToolIsRetimedByAPropertiesClick)
{
    e2e::ProgramHome home("tempo-mark-properties");
    const fs::path edited = home.Folder() / "edited.enf";
    {
        twintest::TwinDocument score(1, 4);
        ASSERT_TRUE(score.Score().SaveEnfFile(edited.string()));
    }
    ASSERT_TRUE(MarksOfSecondMeasure(edited).empty());
    const QString steps = QStringLiteral(
        "menu=32898;menu=16389;palette=16528;dialog=171@1152:96+1;click=left:1,2,8000,32772;"
        "keys=Esc;dialog=171@1152:72+1;click=left:1,2,8000,32780;menu=57603;state");
    QString log;
    ASSERT_TRUE(
        e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTempoMarkPropertiesTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: palette 16528 shown=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(log.count("driver: dialog 171"), 2) << "the tool's dialog, then the properties click's\n"
                                                   << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_EQ(MarksOfSecondMeasure(edited), (std::vector<std::vector<int>>{{4, 0, 72}})) << log.toStdString();
}

}  // namespace
