// Edit > Transpose in the real program: a two-staff score in C major is transposed to D major by key with its
// notes moved to the closest, saved, and read back: every measure of both staves has two sharps and every note
// sounds two semitones higher. Undo and Save As give the notes back as they were.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "notation/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/notation/ArcFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTransposeTimeoutMs = 90000;
constexpr int kArcColumns = 3;

// Pitch of every note by staff, column and place in the column.
std::vector<int> Pitches(const CScore& score)
{
    std::vector<int> pitches;
    const CSystemManager& grid = *score.GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (int c = 0; c < grid.GetSystemCount(); ++c) {
            std::vector<CVerticalEventChunk*> events;
            grid.GetSystem(c)->GetMeasure(s)->CollectVerticalEvents(events);
            for (const CVerticalEventChunk* event : events)
                if (auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)))
                    for (int n = 0; n < stem->GetNoteCount(); ++n)
                        pitches.push_back(stem->GetNote(n)->GetPitch());
        }
    return pitches;
}

TEST(TransposeProgram, KeyChangeToDMajorMovesEveryNoteAndUndoBringsThemBack)
{
    e2e::ProgramHome home("transpose");
    const fs::path path = home.Folder() / "c-major.enf";
    std::vector<int> before;
    {
        notationtest::ArcDocument doc(2, kArcColumns);
        for (int c = 0; c < kArcColumns; ++c) {
            doc.AddChord(c, 1000, {32768, 32770}, 0, 0);  // E and G
            doc.AddChord(c, 5000, {32769 + c}, 0, 0);     // F, G, A
            doc.AddChord(c, 1000, {32766}, 0, 1);         // C
        }
        before = Pitches(doc.Score());
        ASSERT_EQ(before.size(), static_cast<std::size_t>(4 * kArcColumns));
        ASSERT_TRUE(doc.Score().SaveEnfFile(path.string()));
    }
    const fs::path undone = home.Folder() / "undone.enf";
    // Key; the bar to D major (two sharps: position -2); Move notes, Closest; OK. Save; Undo; Save As.
    const QString steps = "dialog=156@156/1057:1+156/1168:-2+156/1040:1+156/1061:1+1;menu=32851;"
                          "command=57603;command=57643;menu=57604";
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kTransposeTimeoutMs,
                                    QString::fromStdString("file=" + undone.string() + "=0")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32851 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 156")) << log.toStdString();
    EXPECT_FALSE(log.contains("missing")) << log.toStdString();

    const auto transposed = e2e::ReadSavedScore(path);
    ASSERT_NE(transposed, nullptr);
    const CSystemManager& grid = *transposed->GetScore()->GetPart(0)->GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s)
        for (int c = 0; c < grid.GetSystemCount(); ++c) {
            const CKeySignatureChunk* key = grid.GetSystem(c)->GetMeasure(s)->GetKeySignature();
            ASSERT_NE(key, nullptr) << s << ',' << c;
            EXPECT_EQ(key->GetCount(), 2) << s << ',' << c;
            EXPECT_FALSE(key->IsFlats());
        }
    const std::vector<int> after = Pitches(*transposed->GetScore());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t n = 0; n < before.size(); ++n)
        EXPECT_EQ(after[n], before[n] + 2) << n;

    ASSERT_TRUE(fs::exists(undone)) << log.toStdString();
    const auto back = e2e::ReadSavedScore(undone);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Pitches(*back->GetScore()), before);
}

}  // namespace
