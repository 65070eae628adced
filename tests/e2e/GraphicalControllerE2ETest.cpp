// The graphical controllers in the real program: Shift+V shows the velocity bars over the staves (the view's
// picture changes), Playback > Graphical Controller > Normalize Velocity evens the note velocities and Reset
// Velocity puts them back to the default, and a line drawn over the lane sets them; Shift+T and a press place a
// hidden tempo mark. File > Save keeps each.
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>

#include <gtest/gtest.h>

#include "core/TypeTags.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/ScoreTwinFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kGraphicalControllerTimeoutMs = 120000;

// The velocities of the first notes of the events of the first measure of the first staff, in order.
std::vector<int> FirstMeasureVelocities(const fs::path& path)
{
    std::vector<int> velocities;
    const auto document = e2e::ReadSavedScore(path);
    if (!document) {
        ADD_FAILURE() << "cannot read " << path;
        return velocities;
    }
    const CMeasure* measure = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(0);
    for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{})
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)))
                velocities.push_back(stem->GetNote(0)->GetVelocity());
    return velocities;
}

// Pixels that are clearly coloured (neither grey nor black nor white).
int ColouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
            count += spread > 60 ? 1 : 0;
        }
    return count;
}

TEST(GraphicalControllerProgram, VelocityViewIsDrawnAndNormaliseAndResetReachTheSavedFile)
{
    e2e::ProgramHome home("graphical-controller");
    const fs::path edited = home.Folder() / "edited.enf";
    {
        twintest::TwinDocument score(1, 2);
        const std::uint8_t velocities[] = {40, 60, 100, 120};
        for (int n = 0; n < 4; ++n)
            score.AddStem(0, 1000 + 7000 * n, 4, 4)->GetNote(0)->SetVelocity(velocities[n]);
        ASSERT_TRUE(score.Score().SaveEnfFile(edited.string()));
    }
    ASSERT_EQ(FirstMeasureVelocities(edited), (std::vector<int>{40, 60, 100, 120}));

    // Shift+V shows the velocity view in line view; then Normalize Velocity by 40 % and File > Save.
    const fs::path plain = home.Folder() / "plain.png";
    const fs::path velocity = home.Folder() / "velocity.png";
    const QString steps = QStringLiteral("grab=%1;keys=Shift+V;grab=%2;menu=33141;menu=57603;state")
                              .arg(QString::fromStdString(plain.string()), QString::fromStdString(velocity.string()));
    QString log;
    ASSERT_TRUE(
        e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())}, steps, log, kGraphicalControllerTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33141 found=1 enabled=1")) << log.toStdString();
    const QImage before(QString::fromStdString(plain.string()));
    const QImage after(QString::fromStdString(velocity.string()));
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());
    EXPECT_NE(before, after) << "the velocity bars are drawn";
    EXPECT_GT(ColouredPixels(after), ColouredPixels(before));
    // 40..120 around their middle 80, 0.4 of the way.
    EXPECT_EQ(FirstMeasureVelocities(edited), (std::vector<int>{56, 68, 93, 105})) << log.toStdString();

    // Playback > Graphical Controller > Velocity, then Reset Velocity, then File > Save.
    log.clear();
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())},
                                    QStringLiteral("menu=32988;menu=32991;menu=57603;state"), log,
                                    kGraphicalControllerTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32988 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32991 found=1 enabled=1")) << log.toStdString();
    EXPECT_EQ(FirstMeasureVelocities(edited), (std::vector<int>{85, 85, 85, 85})) << log.toStdString();

    // Shift+V, a line drawn from the lane's bottom before the first note to above its top after the fourth,
    // Ctrl+S: the velocities rise from note to note and none passes 127.
    log.clear();
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())},
                                    QStringLiteral("keys=Shift+V;drag=left:1,1,500,32761:1,1,24000,32785;"
                                                   "keys=Ctrl+S;state"),
                                    log, kGraphicalControllerTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dragged")) << log.toStdString();
    const std::vector<int> drawn = FirstMeasureVelocities(edited);
    ASSERT_EQ(drawn.size(), 4u);
    for (std::size_t n = 1; n < drawn.size(); ++n)
        EXPECT_LT(drawn[n - 1], drawn[n]) << "note " << n;
    EXPECT_LT(drawn.front(), 20);
    EXPECT_LE(drawn.back(), 127);
    EXPECT_GT(drawn.back(), 100);

    // Shift+T and a press on the middle line of the second measure: one hidden metronome mark, a quarter at the
    // tempo of that height ((0x800400 - 0x7FF900) / 33 + 30), drawn on the tempo curve.
    const fs::path tempo = home.Folder() / "tempo.png";
    log.clear();
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())},
                                    QStringLiteral("keys=Shift+T;click=left:1,2,16000,32772;grab=%1;keys=Ctrl+S;state")
                                        .arg(QString::fromStdString(tempo.string())),
                                    log, kGraphicalControllerTimeoutMs))
        << log.toStdString();
    const auto saved = e2e::ReadSavedScore(edited);
    ASSERT_TRUE(saved);
    const CMeasure* second = saved->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1);
    std::vector<const CTempoMarkChunk*> marks;
    for (const CMeasureChunk* chunk : second->GetChunks())
        if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk))
            marks.push_back(mark);
    ASSERT_EQ(marks.size(), 1u) << log.toStdString();
    EXPECT_TRUE(marks[0]->IsHidden());
    EXPECT_NEAR(marks[0]->GetQuarterTempo(), 115, 1);
    const QImage curve(QString::fromStdString(tempo.string()));
    ASSERT_FALSE(curve.isNull());
    EXPECT_GT(ColouredPixels(curve), ColouredPixels(before)) << "the tempo curve is drawn";
}

}  // namespace

namespace {

// Insert mode with the Legato tool (16436 through the main window, as its palette button sends it) and a band
// dragged over the first four notes of staff 1, then Ctrl+S: the saved file holds one slur from the first note's
// event to the fourth's.
TEST(SpanningMarksProgram, ALegatoBandOverFourNotesSavesOneSlurFromTheFirstToTheFourth)
{
    e2e::ProgramHome home("spanning-marks");
    const fs::path edited = home.Folder() / "slur.enf";
    {
        twintest::TwinDocument score(1, 2);
        for (int n = 0; n < 4; ++n)
            score.AddStem(0, 1000 + 7000 * n, 4, 4);
        ASSERT_TRUE(score.Score().SaveEnfFile(edited.string()));
    }
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(edited.string())},
                                    QStringLiteral("command=16436;drag=left:1,1,200,32788:1,1,24000,32760;"
                                                   "keys=Ctrl+S;state"),
                                    log, kGraphicalControllerTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 16436 enabled=1 done=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dragged left")) << log.toStdString();
    const auto saved = e2e::ReadSavedScore(edited);
    ASSERT_TRUE(saved);
    const CStaff* staff = saved->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
    std::vector<const CLongChunkData*> slurs;
    for (int i = 0; i < staff->GetSpanningCount(); ++i)
        if (staff->GetSpanning(i)->GetTag() == MakeTag("slu-"))
            slurs.push_back(staff->GetSpanning(i));
    ASSERT_EQ(slurs.size(), 1u) << log.toStdString();
    std::vector<const CVerticalEventChunk*> events;
    const CMeasure* measure = staff->GetMeasure(0);
    for (const CMeasureChunk* chunk : measure->GetChunks())
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            events.push_back(event);
    ASSERT_EQ(events.size(), 4u);
    const CLongChunkEnd* begin = slurs[0]->GetBeginMarker();
    const CLongChunkEnd* end = slurs[0]->GetEndMarker();
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(begin->GetMeasure(), measure);
    EXPECT_EQ(end->GetMeasure(), measure);
    EXPECT_EQ(begin->GetPosition(), events.front()->GetPosition() - 1);
    EXPECT_EQ(end->GetPosition(), events.back()->GetPosition() + 1);
}

}  // namespace
