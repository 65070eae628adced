// Editing with the mouse in the real program: a note tool chosen by its key, a click on the score, Save, Undo and
// Save As; the two files read back hold the inserted note and the original notes. A ruler marker dragged the same
// way changes the staff spacing of the line and the context menu's System > Insert Below adds a line, saved,
// undone and saved again.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QRegularExpression>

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

// The score of an ENF file read into `document`; false (with a failure noted) when it cannot be read.
bool LoadScore(const fs::path& path, CParlivento4Doc& document)
{
    document.SetScore(std::make_unique<CScore>());
    CEnfReader reader(path.string(), &document);
    if (reader.ReadFile() && document.GetScore()->LoadEnf(&document, reader))
        return true;
    ADD_FAILURE() << "cannot read " << path;
    return false;
}

// The quarter notes of measure `column` of staff `staff` in the file, as their position words.
std::vector<std::int32_t> QuarterHeads(const fs::path& path, int staff, int column, int& events)
{
    std::vector<std::int32_t> heads;
    events = -1;
    CParlivento4Doc document;
    if (!LoadScore(path, document))
        return heads;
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

// The spaces below staff 1 and above staff 2 of the first `columns` measures in the file, in column order.
std::vector<std::pair<std::int32_t, std::int32_t>> SpacesBetweenStaves(const fs::path& path, int columns)
{
    std::vector<std::pair<std::int32_t, std::int32_t>> spaces;
    CParlivento4Doc document;
    if (!LoadScore(path, document))
        return spaces;
    const CSystemManager& grid = *document.GetScore()->GetPart(0)->GetSystemManager();
    for (int k = 0; k < columns; ++k)
        spaces.emplace_back(grid.GetStaff(0)->GetMeasure(k)->GetParam(CMeasure::kSpaceBelow),
                            grid.GetStaff(1)->GetMeasure(k)->GetParam(CMeasure::kSpaceAbove));
    return spaces;
}

// The number of columns of the file's first part; -1 when it cannot be read.
int ColumnCount(const fs::path& path)
{
    CParlivento4Doc document;
    if (!LoadScore(path, document))
        return -1;
    return document.GetScore()->GetPart(0)->GetSystemManager()->GetSystemCount();
}

TEST(ScoreEditingProgram, DragsStaffTwoOnTheRulerAddsALineFromTheContextMenuSavesUndoesAndSavesAgain)
{
    e2e::ProgramHome home("ruler-drag");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path original = home.Folder() / "original.enf";
    {
        CScore score;
        score.SetTitle("Rulers");
        scoretest::AddGridPart(score, 2, 8);
        ASSERT_TRUE(score.SaveEnfFile(edited.string()));
    }
    // Every column of the first line and the one after it.
    constexpr int kColumns = 8;
    const auto before = SpacesBetweenStaves(edited, kColumns);
    ASSERT_EQ(before.size(), static_cast<std::size_t>(kColumns));

    // The vertical ruler's "top of staff 2" marker (1281) goes 100 page units down; a right click on staff 1 picks
    // System > Insert Below (32830) from the context menu; Ctrl+S saves; two Ctrl+Z undo both steps; Save As
    // (57604) writes the second file.
    const QString steps = QStringLiteral("ruler=1281:100;popup=32830;click=right:1,1,16000,32772;keys=Ctrl+S;"
                                         "keys=Ctrl+Z;keys=Ctrl+Z;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTimeoutMs,
                                    QString::fromStdString("file=" + original.string() + "=0")))
        << log.toStdString();
    // The drop lands on the page position of a whole pixel, within a pixel's worth of units of 100 below.
    const QRegularExpressionMatch drop =
        QRegularExpression(QStringLiteral("driver: ruler 1281 dragged from (\\d+) to (\\d+) picked=1")).match(log);
    ASSERT_TRUE(drop.hasMatch()) << log.toStdString();
    const int moved = drop.captured(2).toInt() - drop.captured(1).toInt();
    EXPECT_GT(moved, 0) << log.toStdString();
    EXPECT_LT(moved, 200) << log.toStdString();

    // The columns of the first line share the gap grown by the move in two equal halves; the later ones keep
    // theirs.
    const auto after = SpacesBetweenStaves(edited, kColumns);
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (int k = 0; k < kColumns; ++k) {
        if (after[k] == before[k])
            continue;
        ++changed;
        const std::int32_t half = (before[k].first + before[k].second + moved) / 2;
        EXPECT_EQ(after[k], std::make_pair(half, half)) << k << log.toStdString();
    }
    EXPECT_NE(after[0], before[0]);
    EXPECT_LT(changed, kColumns) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: popup 32830 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(ColumnCount(edited), kColumns + 1) << log.toStdString();

    ASSERT_TRUE(fs::exists(original)) << log.toStdString();
    EXPECT_EQ(SpacesBetweenStaves(original, kColumns), before);
    EXPECT_EQ(ColumnCount(original), kColumns);
}

// Which measures of staff `staff` in the file are shown, column by column.
std::vector<bool> ShownMeasures(const fs::path& path, int staff)
{
    std::vector<bool> shown;
    CParlivento4Doc document;
    if (!LoadScore(path, document))
        return shown;
    const CStaff* row = document.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(staff);
    for (int k = 0; row && k < row->GetMeasureCount(); ++k)
        shown.push_back(row->GetMeasure(k)->IsVisible());
    return shown;
}

TEST(ScoreEditingProgram, EditStaffRemovesTheFirstStaffFromTheLineAndInsertAboveShowsItAgain)
{
    e2e::ProgramHome home("edit-staff");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path restored = home.Folder() / "restored.enf";
    {
        CScore score;
        score.SetTitle("Staves");
        scoretest::AddGridPart(score, 2, 8);
        ASSERT_TRUE(score.SaveEnfFile(edited.string()));
    }
    const std::vector<bool> all(8, true);
    ASSERT_EQ(ShownMeasures(edited, 0), all);

    // Edit > Staff > Remove (32921) on the current staff, the first of the first line; Ctrl+S; Edit > Staff > Insert
    // Above (32917) on the staff row now current shows it again; Save As (57604).
    const QString steps = QStringLiteral("menu=32921;keys=Ctrl+S;menu=32917;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kTimeoutMs,
                                    QString::fromStdString("file=" + restored.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32921 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32917 found=1 enabled=1")) << log.toStdString();

    // The first line's measures of staff 1 are hidden, the later lines keep theirs; staff 2 is untouched.
    const std::vector<bool> removed = ShownMeasures(edited, 0);
    ASSERT_EQ(removed.size(), all.size());
    const auto firstShown = std::find(removed.begin(), removed.end(), true);
    EXPECT_NE(firstShown, removed.begin()) << log.toStdString();
    EXPECT_NE(firstShown, removed.end()) << log.toStdString();
    EXPECT_TRUE(std::all_of(firstShown, removed.end(), [](bool shown) { return shown; }));
    EXPECT_EQ(ShownMeasures(edited, 1), all);

    ASSERT_TRUE(fs::exists(restored)) << log.toStdString();
    EXPECT_EQ(ShownMeasures(restored, 0), all);
    EXPECT_EQ(ShownMeasures(restored, 1), all);
}

} // namespace
