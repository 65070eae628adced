// The score's own dialogs in the real program: Edit > Default Tempo, Add Empty Pages, Bracketing, Unify Signatures,
// Go To, Format Score and Score Header on a new piano score, which is then saved and read back.
#include <filesystem>

#include <QStringList>

#include <gtest/gtest.h>

#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
constexpr int kScoreDialogsTimeoutMs = 90000;

TEST(ScoreDialogsProgram, TheScoreDialogsReachTheSavedScore)
{
    e2e::ProgramHome home("score-dialogs");
    const fs::path saved = home.Folder() / "dialogs.enf";
    // A piano score from the new-score dialog; the default tempo to half notes (the tempo follows: 60); Format
    // Score with a first-line indent of 2 (inches or centimetres by the preferences) and four measures a line; two
    // more lines of four measures; Brace over both staves; Unify Signatures with time signatures; Go To measure 3; the
    // header's title and composer; then File > Save As.
    const QString steps =
        "dialog=153@1136:1+1;command=57600;"
        "dialog=171@1136:3+1;menu=32889;state;"
        "dialog=346@2008:1+1162:2+1158:1+1185:4+1;menu=32947;"
        "dialog=345@1185:2+1162:4+1;command=906;"
        "command=32952;"
        "dialog=157@1041:1+1;menu=32853;"
        "dialog=158@1058:click+1152:3+1;command=32876;"
        "dialog=170@1152:Allegro+1153:Anon.+1;menu=32888;"
        "menu=57604";
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, steps, log, kScoreDialogsTimeoutMs,
                                    QString::fromStdString("file=" + saved.string() + "=0")))
        << log.toStdString();
    for (const char* served : {"driver: dialog 171", "driver: dialog 345", "driver: dialog 157", "driver: dialog 158",
                               "driver: dialog 346", "driver: dialog 170"})
        EXPECT_TRUE(log.contains(served)) << served << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32889 found=1 enabled=1")) << log.toStdString();
    for (const char* menu : {"32853", "32947", "32888"})
        EXPECT_TRUE(log.contains(QStringLiteral("driver: menu %1 found=1 enabled=1").arg(menu)))
            << menu << "\n" << log.toStdString();
    EXPECT_TRUE(log.contains("tempo=60")) << log.toStdString();
    for (const char* command : {"906", "32952", "32876"})
        EXPECT_TRUE(log.contains(QStringLiteral("driver: command %1 enabled=1 done=1").arg(command)))
            << command << "\n" << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();

    const auto reread = e2e::ReadSavedScore(saved);
    ASSERT_NE(reread, nullptr);
    CScore& score = *reread->GetScore();
    int beat = 0, dots = 0, rate = 0;
    score.GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(beat, 3) << "a half note";
    EXPECT_EQ(dots, 0);
    EXPECT_EQ(rate, 60);

    CPart& part = *score.GetPart(0);
    const CSystemManager& manager = *part.GetSystemManager();
    ASSERT_EQ(manager.GetStaffCount(), 2);
    EXPECT_EQ((manager.GetStaff(0)->GetConnectionFlags() >> 4) & 7u, 3u) << "Brace starts at the upper staff";
    EXPECT_EQ((manager.GetStaff(1)->GetConnectionFlags() >> 4) & 7u, 5u) << "and ends at the lower";
    EXPECT_EQ((manager.GetStaff(0)->GetConnectionFlags() >> 8) & 7u, 0u) << "the grand staff gave way";
    EXPECT_NE(manager.GetFirstSystem()->GetTimeSignature(), nullptr);
    const std::int32_t indent = manager.GetFirstSystem()->GetParam(CSystem::kLeftIndent);
    EXPECT_TRUE(indent == 2 * 9144 || indent == 2 * 3600) << indent;
    EXPECT_EQ(score.GetTitle(), "Allegro");
    EXPECT_EQ(score.GetComposer(), "Anon.");

    // Every line holds four measures: those Format Score made and the two added last.
    score.Repaginate();
    std::vector<CPageSystem*> rows;
    for (CScorePage* page : score.GetAllPages())
        for (int r = 0; r < page->GetRowCount(); ++r)
            rows.push_back(page->GetRow(r));
    ASSERT_GE(rows.size(), 3u);
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r]->GetSystems().size(), 4u) << "line " << r;
    EXPECT_EQ(manager.GetSystemCount() % 4, 0);
}

// Go To (Ctrl+G), Format > Format Score and Edit > Transpose on a new piano score: every label shows its mnemonic as
// a mnemonic (no "&" and no "¬" in what it shows) and is wide enough for its text.
TEST(ScoreDialogsProgram, DialogLabelsShowMnemonicsAndFit)
{
    e2e::ProgramHome home("dialog-labels");
    const QString log = e2e::DriveProgram(home, {}, "",
                                          "dialog=153@1050:1+1;command=57600;dialog=158@labels+2;keys=Ctrl+G;"
                                          "dialog=346@labels+2;menu=32947;dialog=156@labels+2;menu=32851",
                                          kScoreDialogsTimeoutMs);
    for (const char* id : {"158", "346", "156"})
        EXPECT_TRUE(log.contains(QStringLiteral("driver: dialog %1\n").arg(id))) << id << "\n" << log.toStdString();
    QStringList labels;
    for (const QString& line : log.split('\n'))
        if (line.contains("driver: label "))
            labels << line.section("driver: label ", 1);
    EXPECT_GE(labels.size(), 10) << log.toStdString();
    EXPECT_TRUE(labels.contains("number: fits=1")) << labels.join('\n').toStdString();
    EXPECT_TRUE(labels.contains("Indent of first system: fits=1")) << labels.join('\n').toStdString();
    for (const QString& label : labels) {
        EXPECT_FALSE(label.contains(u'&') || label.contains(QChar(0xAC))) << label.toStdString();
        EXPECT_TRUE(label.endsWith("fits=1")) << label.toStdString();
    }
}

}  // namespace
