// The MIDI overview in the real program: a MIDI file opened from the command line is shown as its overview, and
// the View menu's "Convert MIDI to ENF..." makes a score of it, which is saved as ENF and read back.
#include <filesystem>
#include <fstream>
#include <map>

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/MidiToScoreFixture.h"
#include "tests/support/SmallMidiFile.h"

namespace {

namespace fs = std::filesystem;
constexpr int kMidiViewTimeoutMs = 90000;
constexpr int kLeft = 50;  // the overview's header column
constexpr int kTop = 20;   // and ruler
constexpr int kRow = 64;   // a row at the overview's first scale

const int kScale[] = {60, 62, 64, 65, 67, 69, 71, 72};

// Format 1 at 120 ticks a quarter: an eighth-note scale up and down on track 1, whole notes on track 2.
void WriteScaleFile(const fs::path& path)
{
    testsupport::SmallMidiFile file(120);
    const int scale = file.AddTrack("Scale", 0, 0);
    const int bass = file.AddTrack("Bass", 1, 32);
    for (int i = 0; i < 8; ++i) {
        file.AddNote(scale, kScale[i], i * 60, 60);
        file.AddNote(scale, kScale[7 - i], 480 + i * 60, 60);
    }
    file.AddNote(bass, 48, 0, 480);
    file.AddNote(bass, 43, 480, 480);
    const std::vector<std::uint8_t> bytes = file.Bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

bool IsInk(QRgb pixel)
{
    return qGray(pixel) < 200;
}

// What each voice of the measure holds, the voices with notes joined by " | ".
std::string MeasurePicture(const CMeasure& measure)
{
    std::string text;
    for (int voice = 0; voice < 8; ++voice) {
        const std::string picture = convtest::VoicePicture(measure, voice);
        if (picture.empty() || picture.find('[') == std::string::npos)
            continue;
        text += (text.empty() ? "" : " | ") + picture;
    }
    return text;
}

TEST(MidiViewProgram, AMidiFileOpensInItsOverviewAndConvertsIntoAScore)
{
    e2e::ProgramHome home("midi-overview");
    const fs::path midi = home.Folder() / "scale.mid";
    WriteScaleFile(midi);
    const fs::path saved = home.Folder() / "scale.enf";
    const fs::path picture = home.Folder() / "overview.png";
    const fs::path converted = home.Folder() / "converted.png";
    // The overview is grabbed, then the View menu's conversion runs with note starts on eighths, and the new score
    // is saved through File > Save As.
    const QString steps =
        QStringLiteral("grab=%1;dialog=1136:1/8+1;menu=32890;grab=%2;menu=57604")
            .arg(QString::fromStdString(picture.string()), QString::fromStdString(converted.string()));
    e2e::ProgramHome::Options options;
    options.program = QStringLiteral(PARLIVENTO_DRIVER);
    options.environment = {{"PARLIVENTO_DRIVER_STEPS", steps},
                           {"PARLIVENTO_DRIVER_ANSWERS", QString::fromStdString("file=" + saved.string() + "=0")}};
    auto program = home.Start({QString::fromStdString(midi.string())}, options);
    QString log;
    ASSERT_TRUE(e2e::WaitForLog(*program, "driver: done", log, kMidiViewTimeoutMs)) << log.toStdString();
    program->waitForFinished(kMidiViewTimeoutMs);
    log += QString::fromUtf8(program->readAllStandardError());
    EXPECT_FALSE(log.contains("message:")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32890 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: control 1136 enabled=1 set 1/8")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog ends with 1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57604 found=1 enabled=1")) << log.toStdString();

    // The overview: two rows of bars, each bar at x = 50 + tick / 4.
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << log.toStdString();
    ASSERT_GT(image.width(), kLeft + 240);
    ASSERT_GT(image.height(), kTop + 2 * kRow);
    // Each eighth of the scale: ink somewhere in the first row between its start and its end.
    for (int i = 0; i < 16; ++i) {
        const int x = kLeft + (i * 60) / 4 + 7;
        bool ink = false;
        for (int y = kTop + 3; y < kTop + kRow - 3 && !ink; ++y)
            ink = IsInk(image.pixel(x, y));
        EXPECT_TRUE(ink) << "scale note " << i;
    }
    // The whole notes: one bar across each measure of the second row, ending a pixel before the barline.
    for (int m = 0; m < 2; ++m) {
        int inkColumns = 0;
        for (int x = kLeft + 120 * m + 3; x < kLeft + 120 * (m + 1) - 1; ++x) {
            bool ink = false;
            for (int y = kTop + kRow + 3; y < kTop + 2 * kRow - 3 && !ink; ++y)
                ink = IsInk(image.pixel(x, y)) && image.pixel(x, y) != qRgb(128, 128, 224);
            inkColumns += ink ? 1 : 0;
        }
        EXPECT_GT(inkColumns, 110) << "whole note " << m;
    }
    // Below the second row nothing but the empty content area.
    EXPECT_EQ(image.pixel(kLeft + 60, kTop + 2 * kRow + 20) & 0xFFFFFF, 0xFFFFFFu);

    // The score read back: one part of two staves, the scale as eighths, the whole notes.
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();
    const auto reread = e2e::ReadSavedScore(saved);
    ASSERT_NE(reread, nullptr);
    CScore& score = *reread->GetScore();
    ASSERT_EQ(score.GetPartCount(), 1);
    CSystemManager* manager = score.GetPart(0)->GetSystemManager();
    ASSERT_EQ(manager->GetStaffCount(), 2);
    const CStaff* upper = manager->GetStaff(0);
    const CStaff* lower = manager->GetStaff(1);
    ASSERT_NE(upper->GetMeasure(1), nullptr);
    EXPECT_EQ(MeasurePicture(*upper->GetMeasure(0)),
              "0:64[60] 64:64[62] 128:64[64] 192:64[65] 256:64[67] 320:64[69] 384:64[71] 448:64[72]");
    EXPECT_EQ(MeasurePicture(*upper->GetMeasure(1)),
              "0:64[72] 64:64[71] 128:64[69] 192:64[67] 256:64[65] 320:64[64] 384:64[62] 448:64[60]");
    EXPECT_EQ(MeasurePicture(*lower->GetMeasure(0)), "0:512[48]");
    EXPECT_EQ(MeasurePicture(*lower->GetMeasure(1)), "0:512[43]");
}

// The time under the pointer in the status bar's position pane (40000), as the application's time display says:
// measure, beat and tick at first; after the "time display in ticks" command (22416) ticks from the start; after
// "measure, beat and tick" (22417) the first form again. The pointer rests a quarter (120 ticks) into the first
// measure, a pixel being four ticks.
TEST(MidiViewProgram, TheTimeUnderThePointerFollowsTheTimeDisplayCommands)
{
    e2e::ProgramHome home("midi-time-display");
    const fs::path midi = home.Folder() / "scale.mid";
    WriteScaleFile(midi);
    const QString hover = QStringLiteral("hover=%1,%2;statuspane=40000;").arg(kLeft + 120 / 4).arg(kTop + kRow / 2);
    const QString steps = hover + QStringLiteral("command=22416;") + hover + QStringLiteral("command=22417;") + hover;
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(midi.string())}, steps, log, kMidiViewTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 22416 enabled=1 done=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: command 22417 enabled=1 done=1")) << log.toStdString();
    QStringList texts;
    const QRegularExpression line(QStringLiteral("driver: status 40000 text=([^\\n]*)"));
    for (auto match = line.globalMatch(log); match.hasNext();)
        texts << match.next().captured(1).trimmed();
    EXPECT_EQ(texts, (QStringList{"1:2:0000", "120", "1:2:0000"})) << log.toStdString();
}

}  // namespace
