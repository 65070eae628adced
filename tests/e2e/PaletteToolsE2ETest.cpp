// The notation palettes in the real program: a palette shown from the View menu, a key signature chosen in its
// flyout and clicked into a measure, the file saved and read back.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QRect>
#include <QStringList>

#include <gtest/gtest.h>

#include "notation/KeySignatureChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/score/ScoreFixture.h"
#include "tests/support/SmallMidiFile.h"

namespace {

namespace fs = std::filesystem;

// The (count, kind) of the key signature that starts in measure `column` of staff `staff`; (-1, -1) when none starts
// there.
std::pair<int, int> KeyStartingIn(const CParlivento4Doc& document, int staff, int column)
{
    const CStaff* row = document.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(staff);
    const CMeasure* measure = row ? row->GetMeasure(column) : nullptr;
    if (!measure || !measure->KeySignatureStartsHere())
        return {-1, -1};
    return {measure->GetKeySignature()->GetCount(), measure->GetKeySignature()->GetMode()};
}

// View > Palettes > "Hide all" (32898) and "Clefs & Signatures" (16386) leave that palette alone on screen; its
// key-signature flyout gives "D Major / B Minor" (16484); a click in measure 3 of staff 1 puts the key there;
// Ctrl+S saves.
TEST(PaletteToolsProgram, KeySignatureFromThePaletteIsClickedIntoAMeasureAndSaved)
{
    e2e::ProgramHome home("palette-tools");
    const fs::path file = home.Folder() / "keys.enf";
    {
        CScore score;
        score.SetTitle("Keys");
        scoretest::AddGridPart(score, 2, 8);
        ASSERT_TRUE(score.SaveEnfFile(file.string()));
    }
    {
        const auto before = e2e::ReadSavedScore(file);
        ASSERT_NE(before, nullptr);
        for (int column = 0; column < 3; ++column)
            ASSERT_NE(KeyStartingIn(*before, 0, column).first, 2);
    }
    QString log;
    const QString steps =
        QStringLiteral("menu=32898;menu=16386;palette=16484;click=left:1,3,12000,32772;keys=Ctrl+S;state");
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, 90000))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: palette 16484 shown=1 enabled=1 face=16484")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: clicked left")) << log.toStdString();

    const auto saved = e2e::ReadSavedScore(file);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(KeyStartingIn(*saved, 0, 2), (std::pair<int, int>{2, CKeySignatureChunk::kSharps}))
        << log.toStdString();
    // The first two measures keep their key: no accidentals.
    for (int column = 0; column < 2; ++column) {
        const CMeasure* measure = saved->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(column);
        ASSERT_NE(measure, nullptr);
        const CKeySignatureChunk* key = measure->GetKeySignature();
        EXPECT_TRUE(key == nullptr || key->GetCount() == 0) << column;
    }
}

// The multi-measure rest of the "Notes & Rests" palette (16431) asks its bars in "Multiple-measure Rest" (146): 5
// typed there, a click in measure 2 of staff 1 makes that measure a rest of 5 bars; Ctrl+S saves.
TEST(PaletteToolsProgram, AMultiMeasureRestTakesTheBarsTypedInItsDialog)
{
    e2e::ProgramHome home("palette-multirest");
    const fs::path file = home.Folder() / "rests.enf";
    {
        CScore score;
        score.SetTitle("Rests");
        scoretest::AddGridPart(score, 2, 8);
        ASSERT_TRUE(score.SaveEnfFile(file.string()));
    }
    QString log;
    const QString steps = QStringLiteral(
        "menu=32898;menu=16384;dialog=146@1000:5+1;palette=16431;click=left:1,2,12000,32772;keys=Ctrl+S;state");
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, steps, log, 90000))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 146")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: palette 16431 shown=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: clicked left")) << log.toStdString();

    const auto saved = e2e::ReadSavedScore(file);
    ASSERT_NE(saved, nullptr);
    const CSystemManager& grid = *saved->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_GE(grid.GetSystemCount(), 2);
    EXPECT_EQ(grid.GetSystem(1)->GetMeasureCount(), 5) << log.toStdString();
    EXPECT_LE(grid.GetSystem(0)->GetMeasureCount(), 1) << "the other measures stay single";
}

// A score and a MIDI file open: the "Notes & Rests" palette shown over the score is a tool window of the main
// window, titled in full; it steps away while the MIDI window is active and comes back with the score window.
TEST(PaletteToolsProgram, PalettesStayWithScoreWindows)
{
    e2e::ProgramHome home("palette-windows");
    const fs::path file = home.Folder() / "score.enf";
    const fs::path midi = home.Folder() / "tune.mid";
    {
        CScore score;
        score.SetTitle("Windows");
        scoretest::AddGridPart(score, 2, 4);
        ASSERT_TRUE(score.SaveEnfFile(file.string()));
        testsupport::SmallMidiFile tune(120);
        const int track = tune.AddTrack("Tune", 0, 0);
        for (int i = 0; i < 4; ++i)
            tune.AddNote(track, 60 + i, i * 480, 480);
        const std::vector<std::uint8_t> bytes = tune.Bytes();
        std::ofstream(midi, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    QString log;
    const QString steps =
        QStringLiteral("activate=1;menu=32898;menu=16384;palettes;activate=2;palettes;activate=1;palettes");
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string()), QString::fromStdString(midi.string())},
                                    steps, log, 90000))
        << log.toStdString();
    QStringList shown;
    for (const QString& line : log.split('\n'))
        if (line.contains("driver: palettes shown="))
            shown << line.section("driver: palettes shown=", 1).trimmed();
    EXPECT_EQ(shown, (QStringList{"16384", "", "16384"})) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: palette window 16384 title=Notes & Rests full=1 tool=1")) << log.toStdString();
}

// A "<x>,<y>,<width>,<height>" rectangle of the driver's log; an empty one when the text is not one.
QRect RectOf(const QString& text)
{
    const QStringList parts = text.trimmed().split(',');
    if (parts.size() != 4)
        return QRect();
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// A score named on the command line with a title and two systems: the palettes that its first window brings out
// stand beside its title and first line, not over them, and each shows its whole title.
TEST(PaletteToolsProgram, PalettesFirstShownLeaveTheTitleAndFirstLineClear)
{
    e2e::ProgramHome home("palette-placement");
    const fs::path file = home.Folder() / "titled.enf";
    {
        CScore score;
        score.SetTitle("A Title To Keep In Sight");
        scoretest::AddGridPart(score, 2, 8);
        ASSERT_TRUE(score.SaveEnfFile(file.string()));
    }
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(file.string())}, QStringLiteral("palettes"), log,
                                    90000))
        << log.toStdString();
    const QRect firstLine = RectOf(log.section("driver: first line ", 1).section('\n', 0, 0));
    ASSERT_FALSE(firstLine.isEmpty()) << log.toStdString();
    int shown = 0;
    for (const QString& line : log.split('\n')) {
        if (!line.contains("driver: palette window "))
            continue;
        ++shown;
        const QRect frame = RectOf(line.section("frame=", 1));
        ASSERT_FALSE(frame.isEmpty()) << line.toStdString();
        EXPECT_FALSE(frame.intersects(firstLine))
            << "covers the title or the first line " << line.toStdString() << "\n" << log.toStdString();
        EXPECT_TRUE(line.contains(" full=1 ")) << line.toStdString();
    }
    EXPECT_EQ(shown, 4) << "the first four palettes come out\n" << log.toStdString();
}

}  // namespace
