// Editing with the mouse in the real program: a note tool chosen by its key, a click on the score, Save, Undo and
// Save As; the two files read back hold the inserted note and the original notes.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/EnfStream.h"
#include "core/TypeTags.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 90000;

// The quarter notes of measure `column` of staff `staff` in the file, as their position words.
std::vector<std::int32_t> QuarterHeads(const fs::path& path, int staff, int column, int& events)
{
    std::vector<std::int32_t> heads;
    events = -1;
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    CEnfReader reader(path.string(), &document);
    if (!reader.ReadFile() || !document.GetScore()->LoadEnf(&document, reader)) {
        ADD_FAILURE() << "cannot read " << path;
        return heads;
    }
    const CStaff* row = document.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(staff);
    const CMeasure* measure = row ? row->GetMeasure(column) : nullptr;
    if (!measure) {
        ADD_FAILURE() << "no measure in " << path;
        return heads;
    }
    events = 0;
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        ++events;
        for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v));
                stem && stem->GetDurationCode() == 4)
                for (int n = 0; n < stem->GetNoteCount(); ++n)
                    heads.push_back(stem->GetNote(n)->GetPosition());
    }
    return heads;
}

TEST(ScoreEditingProgram, InsertsANoteByClickSavesUndoesAndSavesAgain)
{
    e2e::ProgramHome home("score-editing");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path original = home.Folder() / "original.enf";
    {
        CScore score;
        score.SetTitle("Editing");
        scoretest::AddGridPart(score, 2, 8);
        ASSERT_TRUE(score.SaveEnfFile(edited.string()));
    }
    int events = 0;
    ASSERT_TRUE(QuarterHeads(edited, 0, 1, events).empty());
    ASSERT_EQ(events, 0);

    // "3" chooses the quarter note; the click is on the middle line of measure 2 of staff 1; Ctrl+S saves; Ctrl+Z
    // undoes the insertion; Save As (57604) writes the second file, answered with its name.
    const QString steps = QStringLiteral("keys=3;click=left:1,2,16000,32772;keys=Ctrl+S;keys=Ctrl+Z;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTimeoutMs,
                                    QString::fromStdString("file=" + original.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: clicked left")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: typed Ctrl+Z")) << log.toStdString();

    const std::vector<std::int32_t> inserted = QuarterHeads(edited, 0, 1, events);
    EXPECT_EQ(events, 1) << log.toStdString();
    EXPECT_EQ(inserted, std::vector<std::int32_t>{0x88004}) << log.toStdString();

    ASSERT_TRUE(fs::exists(original)) << log.toStdString();
    EXPECT_TRUE(QuarterHeads(original, 0, 1, events).empty());
    EXPECT_EQ(events, 0);
}

} // namespace
