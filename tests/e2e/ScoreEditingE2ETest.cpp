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
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/OssiaChunkData.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kScoreEditingTimeoutMs = 90000;

// A score of one part of `staves` staves and `columns` empty measure columns, saved as an ENF file.
bool WriteGridScore(const fs::path& path, const char* title, int staves, int columns)
{
    CScore score;
    score.SetTitle(title);
    scoretest::AddGridPart(score, staves, columns);
    return score.SaveEnfFile(path.string());
}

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
    ASSERT_TRUE(WriteGridScore(edited, "Editing", 2, 8));
    int events = 0;
    ASSERT_TRUE(QuarterHeads(edited, 0, 1, events).empty());
    ASSERT_EQ(events, 0);

    // "3" chooses the quarter note; the click is on the middle line of measure 2 of staff 1; Ctrl+S saves; Ctrl+Z
    // undoes the insertion; Save As (57604) writes the second file, answered with its name.
    const QString steps = QStringLiteral("keys=3;click=left:1,2,16000,32772;keys=Ctrl+S;keys=Ctrl+Z;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kScoreEditingTimeoutMs,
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
    ASSERT_TRUE(WriteGridScore(edited, "Rulers", 2, 8));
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
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kScoreEditingTimeoutMs,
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
std::vector<bool> ShownMeasuresOfStaff(const fs::path& path, int staff)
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
    ASSERT_TRUE(WriteGridScore(edited, "Staves", 2, 8));
    const std::vector<bool> all(8, true);
    ASSERT_EQ(ShownMeasuresOfStaff(edited, 0), all);

    // Edit > Staff > Remove (32921) on the current staff, the first of the first line; Ctrl+S; Edit > Staff > Insert
    // Above (32917) on the staff row now current shows it again; Save As (57604).
    const QString steps = QStringLiteral("menu=32921;keys=Ctrl+S;menu=32917;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kScoreEditingTimeoutMs,
                                    QString::fromStdString("file=" + restored.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32921 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32917 found=1 enabled=1")) << log.toStdString();

    // The first line's measures of staff 1 are hidden, the later lines keep theirs; staff 2 is untouched.
    const std::vector<bool> removed = ShownMeasuresOfStaff(edited, 0);
    ASSERT_EQ(removed.size(), all.size());
    const auto firstShown = std::find(removed.begin(), removed.end(), true);
    EXPECT_NE(firstShown, removed.begin()) << log.toStdString();
    EXPECT_NE(firstShown, removed.end()) << log.toStdString();
    EXPECT_TRUE(std::all_of(firstShown, removed.end(), [](bool shown) { return shown; }));
    EXPECT_EQ(ShownMeasuresOfStaff(edited, 1), all);

    ASSERT_TRUE(fs::exists(restored)) << log.toStdString();
    EXPECT_EQ(ShownMeasuresOfStaff(restored, 0), all);
    EXPECT_EQ(ShownMeasuresOfStaff(restored, 1), all);
}

// The staves of the file's first part: per staff its ossia kind, and for an ossia staff the columns whose measure
// holds an ossia covering the whole measure (0 to 32768) and the columns it shows.
struct TStaffShot {
    std::int32_t kind = 0;
    std::vector<int> ossias;
    std::vector<int> shown;
    bool operator==(const TStaffShot&) const = default;
};

std::vector<TStaffShot> StaffShots(const fs::path& path)
{
    std::vector<TStaffShot> shots;
    CParlivento4Doc document;
    if (!LoadScore(path, document))
        return shots;
    const CSystemManager& grid = *document.GetScore()->GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff& staff = *grid.GetStaff(s);
        TStaffShot shot;
        shot.kind = staff.GetOssiaKind();
        for (int i = 0; i < staff.GetSpanningCount(); ++i) {
            const auto* ossia = dynamic_cast<const COssiaChunkData*>(staff.GetSpanning(i));
            const CLongChunkEnd* begin = ossia ? ossia->GetBeginMarker() : nullptr;
            const CLongChunkEnd* end = ossia ? ossia->GetEndMarker() : nullptr;
            if (begin && end && begin->GetMeasure() == end->GetMeasure() && begin->GetPosition() == 0 &&
                end->GetPosition() == 32768)
                shot.ossias.push_back(begin->GetMeasure()->GetSystem()->GetIndex());
        }
        for (int k = 0; !staff.IsMainStaff() && k < staff.GetMeasureCount(); ++k)
            if (staff.GetMeasure(k)->IsVisible())
                shot.shown.push_back(k);
        shots.push_back(shot);
    }
    return shots;
}

TEST(ScoreEditingProgram, OssiaFromTheContextMenuAndTheEditMenuSavedAndRemoved)
{
    e2e::ProgramHome home("ossia");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path both = home.Folder() / "both.enf";
    const fs::path removed = home.Folder() / "removed.enf";
    ASSERT_TRUE(WriteGridScore(edited, "Ossia", 2, 8));
    // A right click on measure 1 of staff 1 picks Ossia (bottom) (33214) from the context menu; Ctrl+S saves;
    // Edit > Ossia > Ossia (top) (33213) acts at the same click; Save As (57604); a right click on the ossia
    // staff below (now the third staff) picks Remove Ossia (33215); Save As again.
    const QString steps = QStringLiteral("popup=33214;click=right:1,1,16000,32772;keys=Ctrl+S;menu=33213;menu=57604;"
                                         "popup=33215;click=right:3,1,16000,32772;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kScoreEditingTimeoutMs,
                                    QString::fromStdString("file=" + both.string() + "=0,file=" + removed.string() +
                                                           "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: popup 33214 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33213 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: popup 33215 found=1 enabled=1")) << log.toStdString();

    const TStaffShot main{CStaff::kMainStaff, {}, {}};
    const TStaffShot below{CStaff::kOssiaBelow, {0}, {0}};
    const TStaffShot above{CStaff::kOssiaAbove, {0}, {0}};
    EXPECT_EQ(StaffShots(edited), (std::vector<TStaffShot>{main, below, main})) << log.toStdString();
    EXPECT_EQ(StaffShots(both), (std::vector<TStaffShot>{above, main, below, main})) << log.toStdString();
    EXPECT_EQ(StaffShots(removed), (std::vector<TStaffShot>{above, main, main})) << log.toStdString();
}

TEST(ScoreEditingProgram, ViewPageViewsSetTheLayoutModeAndTheStatusBarsPane)
{
    e2e::ProgramHome home("page-views");
    const fs::path opened = home.Folder() / "opened.enf";
    ASSERT_TRUE(WriteGridScore(opened, "Pages", 2, 60));
    // View > Horizontal Paging (904), then Long View (902), then Vertical Paging (905); the status bar's panes and
    // the score's layout after each.
    const QString steps = QStringLiteral("panes;menu=904;panes;menu=902;panes;menu=905;panes");
    QString log;
    ASSERT_TRUE(
        e2e::RunDriverSteps(home, {QString::fromStdString(opened.string())}, steps, log, kScoreEditingTimeoutMs))
        << log.toStdString();
    for (const char* item : {"904", "902", "905"})
        EXPECT_TRUE(log.contains(QStringLiteral("driver: menu %1 found=1 enabled=1").arg(item))) << log.toStdString();
    struct TPanes {
        int mode = -1;
        int layout = -1;
        QString states;
        int width = 0;
        int height = 0;
    };
    std::vector<TPanes> seen;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("driver: panes mode=(-?\\d+) layout=(-?\\d+) states=([0-9,]*) "
                                          "canvas=(\\d+)x(\\d+)"))
            .globalMatch(log);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        seen.push_back({match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3),
                        match.captured(4).toInt(), match.captured(5).toInt()});
    }
    ASSERT_EQ(seen.size(), 4u) << log.toStdString();
    // The panes in table order: Add New Page, Horizontal, Vertical, Facing, Long View; 2 marks the selected one.
    const std::pair<int, const char*> expected[] = {{CScore::kVertical, "0,0,2,0,0"},
                                                    {CScore::kHorizontal, "0,2,0,0,0"},
                                                    {CScore::kLongView, "0,0,0,0,2"},
                                                    {CScore::kVertical, "0,0,2,0,0"}};
    for (std::size_t n = 0; n < seen.size(); ++n) {
        EXPECT_EQ(seen[n].mode, expected[n].first) << n << log.toStdString();
        EXPECT_EQ(seen[n].layout, expected[n].first) << n << log.toStdString();
        EXPECT_EQ(seen[n].states, QString::fromLatin1(expected[n].second)) << n << log.toStdString();
    }
    // Pages one below the other, then side by side: the canvas turns from tall to wide, and back.
    EXPECT_GT(seen[0].height, seen[0].width) << log.toStdString();
    EXPECT_GT(seen[1].width, seen[1].height) << log.toStdString();
    EXPECT_GT(seen[3].height, seen[3].width) << log.toStdString();
}

TEST(ScoreEditingProgram, EditSystemInsertAboveAndRemovePartSaved)
{
    e2e::ProgramHome home("rows-parts");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path onePart = home.Folder() / "one-part.enf";
    {
        CScore score;
        score.SetTitle("Parts");
        scoretest::AddGridPart(score, 2, 8);
        scoretest::AddGridPart(score, 1, 5);
        ASSERT_TRUE(score.SaveEnfFile(edited.string()));
    }
    // Edit > System > Insert Above (32827) on the first line; Ctrl+S; Edit > Remove Part (32831) on the first
    // part; Save As (57604).
    const QString steps = QStringLiteral("menu=32827;keys=Ctrl+S;menu=32831;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kScoreEditingTimeoutMs,
                                    QString::fromStdString("file=" + onePart.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32827 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32831 found=1 enabled=1")) << log.toStdString();
    {
        CParlivento4Doc document;
        ASSERT_TRUE(LoadScore(edited, document));
        ASSERT_EQ(document.GetScore()->GetPartCount(), 2);
        const CSystemManager& grid = *document.GetScore()->GetPart(0)->GetSystemManager();
        ASSERT_EQ(grid.GetSystemCount(), 9) << log.toStdString();
        // The new column comes first, as wide as the page's printable width; the old ones follow as they were.
        EXPECT_GT(grid.GetSystem(0)->GetWidth(), CSystem::kDefaultWidth);
        for (int k = 1; k < 9; ++k)
            EXPECT_EQ(grid.GetSystem(k)->GetWidth(), CSystem::kDefaultWidth) << k;
    }
    {
        CParlivento4Doc document;
        ASSERT_TRUE(LoadScore(onePart, document));
        ASSERT_EQ(document.GetScore()->GetPartCount(), 1) << log.toStdString();
        const CSystemManager& grid = *document.GetScore()->GetPart(0)->GetSystemManager();
        EXPECT_EQ(grid.GetStaffCount(), 1);
        EXPECT_EQ(grid.GetSystemCount(), 5);
    }
}

} // namespace
