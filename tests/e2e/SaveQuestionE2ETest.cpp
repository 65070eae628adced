// The save question that guards unsaved work in the real program: File > Exit with two changed scores asks about
// the first, and Cancel there stops the exit: no second question, both documents and the program stay, still
// changed. A changed score exported as MIDI or MusicXML is still changed (an export is no save): closing it asks,
// and Cancel keeps it open.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "score/Score.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"

// A namespace of its own: the sources of this test program are compiled in batches.
namespace savequestion {

namespace fs = std::filesystem;
constexpr int kSaveQuestionTimeoutMs = 90000;

bool WriteScore(const fs::path& path, const char* title)
{
    CScore score;
    score.SetTitle(title);
    scoretest::AddGridPart(score, 1, 4);
    return score.SaveEnfFile(path.string());
}

// How many times the program asked whether to save the changes.
int SaveQuestions(const QString& log)
{
    return static_cast<int>(log.count(QRegularExpression(QStringLiteral("driver: message Save changes to"))));
}

TEST(SaveQuestionProgram, CancelInTheExitsSaveQuestionKeepsTheProgramAndEveryDocument)
{
    e2e::ProgramHome home("exit-cancel");
    const fs::path first = home.Folder() / "first.enf";
    const fs::path second = home.Folder() / "second.enf";
    ASSERT_TRUE(WriteScore(first, "First"));
    ASSERT_TRUE(WriteScore(second, "Second"));
    // The first score gets a new tempo, the second (the active window) a clicked quarter note; then File > Exit,
    // whose first save question is cancelled; then the program is asked what is still open.
    const QString steps
        = QStringLiteral("edit=1;keys=3;click=left:1,1,8000,32772;documents;menu=57665;documents;state");
    QString log;
    ASSERT_TRUE(
        e2e::RunDriverSteps(home, { QString::fromStdString(first.string()), QString::fromStdString(second.string()) },
            steps, log, kSaveQuestionTimeoutMs, QStringLiteral("cancel")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57665 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(log.count("driver: documents first.enf:1 second.enf:1"), 2) << log.toStdString();
    EXPECT_EQ(SaveQuestions(log), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: state path=")) << log.toStdString();
    EXPECT_TRUE(log.contains("unscripted 0")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: done")) << log.toStdString();
}

struct TExportCase {
    const char* name;
    const char* file;
    int filter; // the Save As list's entry: 1 MIDI format 0, 2 MIDI format 1, 3 Music XML
};

class ExportIsNoSave : public ::testing::TestWithParam<TExportCase> { };

TEST_P(ExportIsNoSave, AChangedScoreExportedStaysChangedAndClosingItAsks)
{
    const TExportCase& test = GetParam();
    e2e::ProgramHome home(std::string("export-close-") + test.name);
    home.AddSettings("5a3=0\n"); // the MIDI export asks nothing about articulations
    const fs::path path = home.Folder() / "score.enf";
    const fs::path exported = home.Folder() / test.file;
    ASSERT_TRUE(WriteScore(path, "Exported"));
    // A quarter note clicked in; Save As in the export's format; the window's Close, whose save question is
    // cancelled; then once more, answered No.
    const QString steps = QStringLiteral(
        "keys=3;click=left:1,1,8000,32772;menu=57604;state;command=57602;documents;command=57602;documents");
    const QString answers
        = QString::fromStdString("file=" + exported.string() + "=" + std::to_string(test.filter)) + ",cancel,no";
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(
        home, { QString::fromStdString(path.string()) }, steps, log, kSaveQuestionTimeoutMs, answers))
        << log.toStdString();
    EXPECT_TRUE(fs::exists(exported)) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=1")) << log.toStdString();
    EXPECT_EQ(SaveQuestions(log), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: documents score.enf:1")) << log.toStdString();
    // Answered No, the document closes unsaved.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("driver: documents *\\n")))) << log.toStdString();
    EXPECT_TRUE(log.contains("unscripted 0")) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportIsNoSave,
    ::testing::Values(TExportCase { "midi0", "score.mid", 1 }, TExportCase { "midi1", "score1.mid", 2 },
        TExportCase { "musicxml", "score.xml", 3 }),
    [](const ::testing::TestParamInfo<TExportCase>& info) { return std::string(info.param.name); });

}  // namespace savequestion
