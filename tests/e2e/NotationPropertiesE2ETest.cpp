// A note's property dialog in the real program: Esc for the properties mode, a click on a quarter note opens its
// dialog, which makes it a dotted eighth; Save keeps that, and one Undo brings the quarter back.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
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
constexpr int kNotationPropertiesTimeoutMs = 90000;

// Duration code and dots of every stem in measure 2 of the first staff of the file.
std::vector<std::pair<int, int>> StemsOfSecondMeasure(const fs::path& path)
{
    std::vector<std::pair<int, int>> stems;
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return stems;
    }
    const CMeasure* measure = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1);
    for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{})
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v)))
                    stems.emplace_back(stem->GetDurationCode(), stem->GetDots());
    return stems;
}

TEST(NotationPropertiesProgram, AClickInPropertiesModeOpensTheNotesDialogAndItsChangeIsOneStep)
{
    e2e::ProgramHome home("note-properties");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    {
        // A quarter note on the middle line at the start of measure 2.
        twintest::TwinDocument score(1, 4);
        score.AddStem(1, 1000, 4, 4);
        ASSERT_TRUE(score.Score().SaveEnfFile(edited.string()));
    }
    ASSERT_EQ(StemsOfSecondMeasure(edited), (std::vector<std::pair<int, int>>{{4, 0}}));
    // Esc gives the properties mode, and a click on the note head opens its dialog: duration "1/8", one dot, OK.
    // File > Save; Edit > Undo takes back the dialog's change; Save As writes the second file.
    const QString steps = QStringLiteral(
        "keys=Esc;dialog=298@2038:4+2039:1+1;click=left:1,2,1200,32772;state;menu=57603;menu=57643;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log,
                                    kNotationPropertiesTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 298")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=1")) << "the change is an edit of the document\n" << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57643 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(StemsOfSecondMeasure(edited), (std::vector<std::pair<int, int>>{{5, 1}})) << log.toStdString();
    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    EXPECT_EQ(StemsOfSecondMeasure(undone), (std::vector<std::pair<int, int>>{{4, 0}})) << log.toStdString();
}

}  // namespace
