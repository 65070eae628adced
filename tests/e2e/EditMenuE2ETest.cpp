// The Edit menu's selection commands in the real program: Select All (Ctrl+A), a step up (Ctrl+Up), Flip Stem
// (key S, after which nothing is selected), Ctrl+S, then Delete in the Edit menu (nothing selected: nothing goes),
// Select All again, Delete and Save As; the files read back hold the raised and flipped notes, and then no note.
// Hidden Symbols asks its notice once, until its box is ticked. In nudge mode a note head is dragged up, and the
// lyric line by its handle.

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "notation/LyricEntry.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VeBaseChunk.h"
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
constexpr int kEditMenuTimeoutMs = 120000;

// One stem of the saved part: its measure column, event position, stored stem length and head words.
struct TSavedStem {
    int column = 0;
    std::int32_t position = 0;
    std::int32_t length = 0;
    std::vector<std::int32_t> heads;
};

std::vector<TSavedStem> SavedStems(const fs::path& path)
{
    std::vector<TSavedStem> stems;
    std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return stems;
    }
    const CSystemManager* grid = document->GetScore()->GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid->GetStaffCount(); ++s)
        for (int k = 0; k < grid->GetSystemCount(); ++k)
            for (const CMeasureChunk* chunk : grid->GetStaff(s)->GetMeasure(k)->GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                for (int v = 0; event && v < CVerticalEventChunk::kVoiceSlots; ++v)
                    if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v))) {
                        TSavedStem saved{k, event->GetPosition(), stem->GetStoredLength(), {}};
                        for (int n = 0; n < stem->GetNoteCount(); ++n)
                            saved.heads.push_back(stem->GetNote(n)->GetPosition());
                        stems.push_back(saved);
                    }
            }
    return stems;
}

// Saves a score of one staff and four measures with a quarter note on the second line at each (column, position),
// each sung to "la" when `sung`.
void SaveQuarters(const fs::path& path, const char* title, const std::vector<std::pair<int, std::int32_t>>& placed,
                  bool sung = false)
{
    CScore score;
    score.SetTitle(title);
    CPart* part = scoretest::AddGridPart(score, 1, 4);
    auto next = [&score] { return score.GetIdCounter().fetch_add(1) + 1; };
    for (const auto& [column, position] : placed) {
        CMeasure* measure = part->GetSystemManager()->GetStaff(0)->GetMeasure(column);
        auto* event = new CVerticalEventChunk(next());
        event->SetPosition(position);
        measure->AddChunk(event);
        auto* stem = new CStemChunk(next(), 4, 0);
        event->AddVoiceChunk(stem, 0);
        stem->AddNote(next(), kStaffPartOwn | 32770);
        if (sung)
            event->SetLyric(CLyricEntry("la", ' ', 0), 0);
        measure->UpdateVerticalEvents();
    }
    ASSERT_TRUE(score.SaveEnfFile(path.string()));
}

TEST(EditMenuProgram, SelectAllFlipsRaisesAndDeletesEveryNote)
{
    e2e::ProgramHome home("editmenu");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path deleted = home.Folder() / "deleted.enf";
    const std::vector<std::pair<int, std::int32_t>> placed{{0, 3000}, {0, 19000}, {2, 8000}};
    ASSERT_NO_FATAL_FAILURE(SaveQuarters(edited, "Edit menu", placed));
    const std::vector<TSavedStem> original = SavedStems(edited);
    ASSERT_EQ(original.size(), placed.size());
    for (const TSavedStem& stem : original)
        ASSERT_NE(stem.length, 0) << "a quarter has a stem to flip";

    const QString steps = QStringLiteral(
        "keys=Ctrl+A;keys=Ctrl+Up;keys=S;keys=Ctrl+S;menu=57632;keys=Ctrl+A;menu=57632;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kEditMenuTimeoutMs,
                                    QString::fromStdString("file=" + deleted.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57632 found=1 enabled=1")) << log.toStdString();

    // Every note of the part was selected: each stem points the other way and each head stands a step higher.
    const std::vector<TSavedStem> changed = SavedStems(edited);
    ASSERT_EQ(changed.size(), original.size()) << log.toStdString();
    for (std::size_t n = 0; n < original.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(changed[n].column, original[n].column);
        EXPECT_EQ(changed[n].position, original[n].position);
        EXPECT_EQ(changed[n].length, -original[n].length);
        EXPECT_EQ(changed[n].heads, std::vector<std::int32_t>{kStaffPartOwn | 32771});
    }
    ASSERT_TRUE(fs::exists(deleted)) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("driver: menu 57632 found=1 enabled=1")), 2) << log.toStdString();
    EXPECT_TRUE(SavedStems(deleted).empty()) << "Delete takes the whole selection";
}

TEST(EditMenuProgram, HiddenSymbolsAsksItsNoticeUntilTheBoxIsTicked)
{
    e2e::ProgramHome home("hiddensymbols");
    const fs::path file = home.Folder() / "score.enf";
    ASSERT_NO_FATAL_FAILURE(SaveQuarters(file, "Hidden", {}));
    // On (asks; the box is ticked), off, on again (no question any more).
    const QString steps = QStringLiteral("menu=33159;menu=33159;menu=33159;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kEditMenuTimeoutMs,
                                    QStringLiteral("checked=1:1,checked=1:1")))
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("driver: checked question answered")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("driver: menu 33159 found=1 enabled=1")), 3) << log.toStdString();
}

// Nudge mode (its palette command) and a drag from a note head two steps up: the saved file holds the head there,
// and Undo with Save As gives it back.
TEST(EditMenuProgram, NudgeModeDragsANoteHeadInOneUndoStep)
{
    e2e::ProgramHome home("nudgedrag");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    ASSERT_NO_FATAL_FAILURE(SaveQuarters(edited, "Nudge", {{0, 8000}}));
    // The head's handle stands at the middle of the head, a little right of the event's place: the drag starts there.
    const QString steps = QStringLiteral(
        "command=32957;drag=left:1,1,8300,32770:1,1,8300,32772;keys=Ctrl+S;keys=Ctrl+Z;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kEditMenuTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dragged left")) << log.toStdString();
    const std::vector<TSavedStem> moved = SavedStems(edited);
    ASSERT_EQ(moved.size(), 1u) << log.toStdString();
    EXPECT_EQ(moved[0].position, 8000);
    EXPECT_EQ(moved[0].heads, std::vector<std::int32_t>{kStaffPartOwn | 32772}) << log.toStdString();
    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    const std::vector<TSavedStem> back = SavedStems(undone);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].heads, std::vector<std::int32_t>{kStaffPartOwn | 32770});
}

// Nudge mode shows the handle of the staff's lyric line at the start of the row; dragged three steps down, the line
// stands there in the saved file (the row's first measure holds it for the whole row), and Undo with Save As gives back where it was.
TEST(EditMenuProgram, NudgeModeDragsTheLyricLineByItsHandle)
{
    e2e::ProgramHome home("lyricdrag");
    const fs::path edited = home.Folder() / "edited.enf";
    const fs::path undone = home.Folder() / "undone.enf";
    ASSERT_NO_FATAL_FAILURE(SaveQuarters(edited, "Sung", {{0, 8000}, {1, 8000}}, true));
    const auto lyricLine = [](const fs::path& path) {
        std::unique_ptr<CParlivento4Doc> document = e2e::ReadSavedScore(path);
        if (!document) {
            ADD_FAILURE() << "cannot read " << path;
            return std::int32_t{0};
        }
        const CStaff* staff = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
        return staff->GetMeasure(0)->GetParam(CMeasure::kLyricsPosition);
    };
    const std::int32_t before = lyricLine(edited);

    const QString steps = QStringLiteral("command=32957;lyricdrag=1:-3;keys=Ctrl+S;keys=Ctrl+Z;menu=57604;state");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kEditMenuTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    ASSERT_TRUE(log.contains("driver: lyric line dragged")) << log.toStdString();
    EXPECT_EQ(lyricLine(edited), before - 3 * 256) << log.toStdString();
    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    EXPECT_EQ(lyricLine(undone), before);
}

} // namespace
