// File > Save As "Music XML" of a score of thirty pages in the real program: the files are written beside a progress window,
// and its Cancel leaves no file and the document as it was; the same export run to its end writes the whole score.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "score/Score.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScoreGenerator.h"

// A namespace of its own: the sources of this test program are compiled in batches.
namespace musicxmlsave {

namespace fs = std::filesystem;
constexpr int kMusicXmlSaveTimeoutMs = 180000;
constexpr int kColumns = 240;  // 8 staves: about thirty pages

TEST(MusicXmlSaveProgram, CancelInTheProgressWindowLeavesNoFileAndTheEndWritesTheWholeScore)
{
    e2e::ProgramHome home("musicxml-save");
    const fs::path path = home.Folder() / "long.enf";
    {
        CScore score;
        testsupport::ScoreGeneratorOptions options;
        options.columns = kColumns;
        testsupport::GenerateScore(score, options);
        ASSERT_EQ(score.GetPartCount(), 1);
        ASSERT_TRUE(score.SaveEnfFile(path.string()));
    }
    const fs::path cancelled = home.Folder() / "cancelled.xml";
    const fs::path whole = home.Folder() / "whole.xml";
    // Save As MusicXML with the progress window cancelled; then Save As MusicXML again, left to finish.
    const QString steps = "dialog=2;menu=57604;state;menu=57604;state";
    const QString answers =
        QString::fromStdString("file=" + cancelled.string() + "=3,file=" + whole.string() + "=3");
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kMusicXmlSaveTimeoutMs,
                                    answers))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog")) << "the progress window showed: " << log.toStdString();
    EXPECT_FALSE(fs::exists(cancelled)) << log.toStdString();
    EXPECT_FALSE(log.contains("could not be")) << "a cancel is no failure: " << log.toStdString();
    // The cancelled export renamed nothing: the document is still the score file it was opened from.
    EXPECT_TRUE(log.contains(QString::fromStdString("driver: state path='" + path.string() + "'")))
        << log.toStdString();

    ASSERT_TRUE(fs::exists(whole)) << log.toStdString();
    const std::string text = testsupport::FileText(whole);
    EXPECT_NE(text.find("</score-partwise>"), std::string::npos);
    EXPECT_NE(text.find("<measure number=\"" + std::to_string(kColumns) + "\""), std::string::npos)
        << "the last measure is written";
}

}  // namespace musicxmlsave
