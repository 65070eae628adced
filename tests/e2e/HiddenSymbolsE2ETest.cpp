// Hidden symbols in the real program: a hidden note is not drawn until View > Hidden Symbols shows it; then, in
// insert mode without a tool, a click on it makes it visible again, which File > Save keeps.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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
constexpr int kTimeoutMs = 90000;

// Whether the first stem of measure 2 of the first staff is hidden; -1 when there is none.
int SecondMeasureStemHidden(const fs::path& path)
{
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return -1;
    }
    const CMeasure* measure = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1);
    for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{})
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)))
                return stem->IsHidden() ? 1 : 0;
    return -1;
}

TEST(HiddenSymbolsProgram, AHiddenNoteShownByHiddenSymbolsIsMadeVisibleByAClick)
{
    e2e::ProgramHome home("hidden-symbols");
    const fs::path edited = home.Folder() / "edited.enf";
    {
        twintest::TwinDocument score(1, 4);
        score.AddStem(1, 1000, 4, 4)->SetHidden(true);
        ASSERT_TRUE(score.Score().SaveEnfFile(edited.string()));
    }
    ASSERT_EQ(SecondMeasureStemHidden(edited), 1);
    // View > Hidden Symbols (its notice answered OK), the Insert mode of the tool box without a tool, a click on
    // the note head, File > Save.
    const QString steps =
        QStringLiteral("menu=33159;command=32834;click=left:1,2,1200,32772;menu=57603;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTimeoutMs,
                                    QStringLiteral("checked=1")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33159 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: clicked left")) << log.toStdString();
    EXPECT_EQ(SecondMeasureStemHidden(edited), 0) << log.toStdString();
}

}  // namespace
