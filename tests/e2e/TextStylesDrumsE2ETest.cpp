// Text styles, expressions and the drum dialogs in the real program: Edit > Text Styles... removes a score style
// and its text falls back to the default style; the expression tool's click asks the Expression dialog; Edit >
// Automatic Drum Track... lays a pattern over the score; Playback > Drum Set... puts the default drum set back;
// Edit > Generate Drum Pattern... makes a pattern file of the drums the score then plays.
// Each result is read back from the saved file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

#include "notation/SimpleMeasureChunk.h"
#include "notation/TextChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/ScoreTwinFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTextStylesDrumsTimeoutMs = 90000;

// The texts of the score's measures: text and style.
std::vector<std::pair<std::string, int>> Texts(CScore& score)
{
    std::vector<std::pair<std::string, int>> texts;
    const CSystemManager& grid = *score.GetPart(0)->GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        for (const CMeasureChunk* chunk : grid.GetSystem(k)->GetMeasure(0)->GetChunks())
            if (const auto* text = dynamic_cast<const CTextChunk*>(chunk))
                texts.emplace_back(text->Lines().lines.empty() ? "" : text->Lines().lines.front(), text->Lines().style);
    return texts;
}

std::vector<std::string> Expressions(CScore& score)
{
    std::vector<std::string> found;
    const CSystemManager& grid = *score.GetPart(0)->GetSystemManager();
    for (int k = 0; k < grid.GetSystemCount(); ++k)
        for (const CMeasureChunk* chunk : grid.GetSystem(k)->GetMeasure(0)->GetChunks())
            if (const auto* expression = dynamic_cast<const CExpressionChunk*>(chunk))
                found.push_back(expression->GetText());
    return found;
}

TEST(TextStylesProgram, RemovingAScoreStyleGivesItsTextTheDefaultStyle)
{
    e2e::ProgramHome home("text-styles");
    const fs::path file = home.Folder() / "chorus.enf";
    {
        // Six styles; the text "Chorus" in measure 2 uses the sixth (index 5), "Verse" the lyric style.
        twintest::TwinDocument score(1, 4);
        tagETextStyle chorus = score.Score().GetTextStyles().GetAt(0);
        chorus.SetName("Chorus");
        chorus.font.height = -24;
        score.Score().GetTextStyles().Add(chorus);
        for (auto [words, style] : {std::pair{"Chorus", 5}, std::pair{"Verse", 1}}) {
            auto* text = new CTextChunk(score.NewId());
            text->SetPosition(style == 5 ? 2000 : 9000);
            text->SetLines(CTextLines(words, style));
            score.At(1).AddChunk(text);
        }
        ASSERT_TRUE(score.Score().SaveEnfFile(file.string()));
    }
    // Edit > Document Preferences...: its "Text styles" button opens the dialog too (grabbed, then cancelled).
    // Edit > Text Styles...: the sixth item, Remove (its warning answered OK), OK; then File > Save.
    const fs::path grabbed = home.Folder() / "styles.png";
    const QString steps = QStringLiteral("dialog=305@8292:click+2;dialog=208@grab:%1+2;menu=35024;"
                                         "dialog=208@1120:5+1026:click+1;menu=33212;state;menu=57603")
                              .arg(QString::fromStdString(grabbed.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log,
                                    kTextStylesDrumsTimeoutMs, QStringLiteral("ok")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33212 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(log.count("driver: dialog 208"), 2) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 8292 enabled=1 clicked open=1")) << log.toStdString();
    // The grabbed dialog shows the preview's sample text on white.
    const QImage picture(QString::fromStdString(grabbed.string()));
    ASSERT_FALSE(picture.isNull()) << log.toStdString();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            dark += qGray(picture.pixel(x, y)) < 80 ? 1 : 0;
    EXPECT_GT(dark, 200);
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1026 enabled=1 clicked open=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("modified=1")) << log.toStdString();

    const auto reread = e2e::ReadSavedScore(file);
    ASSERT_NE(reread, nullptr);
    CScore& score = *reread->GetScore();
    EXPECT_EQ(score.GetTextStyles().GetSize(), 6) << "the removed style keeps its slot";
    EXPECT_EQ(Texts(score), (std::vector<std::pair<std::string, int>>{{"Chorus", 0}, {"Verse", 1}}));
}

TEST(TextStylesProgram, TheExpressionToolAsksTheExpressionDialog)
{
    e2e::ProgramHome home("expression");
    const fs::path file = home.Folder() / "expression.enf";
    {
        twintest::TwinDocument score(1, 4);
        score.AddStem(1, 1000, 4, 4);
        ASSERT_TRUE(score.Score().SaveEnfFile(file.string()));
    }
    // The expression tool, a click in measure 2, the dialog's text "dolce", OK; then File > Save.
    const QString steps =
        QStringLiteral("palette=16563;dialog=349@2036:dolce+1;click=left:1,2,1200,32772;state;menu=57603");
    QString log;
    ASSERT_TRUE(
        e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kTextStylesDrumsTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 349")) << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();
    const auto reread = e2e::ReadSavedScore(file);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(Expressions(*reread->GetScore()), std::vector<std::string>{"dolce"}) << log.toStdString();
}

TEST(DrumDialogsProgram, TheDrumTrackAndTheDrumSetReachTheSavedScore)
{
    e2e::ProgramHome home("drums");
    const fs::path file = home.Folder() / "drums.enf";
    {
        twintest::TwinDocument score(1, 8);
        score.AddStem(0, 1000, 4, 4);
        CDrumSet changed;
        changed.SetEntry(5, 0);
        score.Score().SetDrumSet(changed);
        ASSERT_TRUE(score.Score().SaveEnfFile(file.string()));
    }
    // Edit > Generate Drum Pattern... is grey: the score plays no percussion. Edit > Automatic Drum Track...: the
    // pattern list's second row ("Rock" of the program folder's patterns, sorted by name), from measure 5, Insert,
    // OK. Playback > Drum Set...: Default, OK. Now the drum track plays percussion: Generate Drum Pattern... makes
    // "Copied" of measures 5 and 6. Then File > Save.
    const QString steps = QStringLiteral(
        "menu=22466;"
        "dialog=275@1173:1+2022:5+2012:click+1;menu=33174;"
        "dialog=102@grab:%1+1024:click+1;menu=32789;"
        "dialog=274@1172:Copied+1167:5+1169:2+1;menu=22466;state;menu=57603")
                              .arg(QString::fromStdString((home.Folder() / "drumset.png").string()));
    QString log;
    ASSERT_TRUE(
        e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, kTextStylesDrumsTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33174 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32789 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(log.count("driver: menu 22466 found=1 enabled=0"), 1) << log.toStdString();
    EXPECT_EQ(log.count("driver: menu 22466 found=1 enabled=1"), 1) << log.toStdString();
    for (const char* served : {"driver: dialog 275", "driver: dialog 102", "driver: dialog 274"})
        EXPECT_TRUE(log.contains(served)) << served << "\n" << log.toStdString();
    EXPECT_FALSE(log.contains("driver: dialog expected")) << log.toStdString();

    // The grabbed grid shows the staff and the labels in ink.
    const QImage grid(QString::fromStdString((home.Folder() / "drumset.png").string()));
    ASSERT_FALSE(grid.isNull()) << log.toStdString();
    int dark = 0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            dark += qGray(grid.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 500);

    const auto reread = e2e::ReadSavedScore(file);
    ASSERT_NE(reread, nullptr);
    CScore& score = *reread->GetScore();
    EXPECT_TRUE(score.GetDrumSet() == CDrumSet()) << "Default put the default table back";
    const CDrumPatternList& track = score.GetDrumPatterns();
    ASSERT_EQ(track.GetCount(), 2) << log.toStdString();
    EXPECT_EQ(track.GetEntry(0).GetName(), "");
    EXPECT_EQ(track.GetEntry(0).GetLast(), 3);
    EXPECT_EQ(track.GetEntry(1).GetName(), "Rock");
    EXPECT_EQ(track.GetEntry(1).GetFirst(), 4);

    // The generated pattern lies in the user's data folder: Rock's notes of two measures.
    fs::path generated;
    for (const auto& entry : fs::recursive_directory_iterator(home.Folder()))
        if (entry.path().filename() == "Copied.pvd")
            generated = entry.path();
    ASSERT_FALSE(generated.empty()) << log.toStdString();
    EXPECT_EQ(generated.parent_path().filename(), "Style");
    std::ifstream in(generated, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    CDrumData copied;
    ASSERT_TRUE(copied.FromFileBytes(bytes, true));
    EXPECT_EQ(copied.GetLength(), 2);
    EXPECT_TRUE(copied.HasEvents());
}

}  // namespace
