// Recording in the real program: Realtime > Recording > Record Virtual Drum Kit arms a MIDI file's track, Space
// starts the recording, the PC keyboard's Z and X play the bass and the other bass drum after two measures of
// count-in (and the comma, which is Rewind otherwise, the open hi-hat), Space ends it, and File > Save writes the
// drums into the file.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiSystem.h"
#include "midi/MidiTrack.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/e2e/ProgramRunner.h"
#include "tests/support/QuarterScore.h"
#include "tests/support/SmallMidiFile.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 120000;

struct TRecorded {
    std::int32_t tick;
    int key;
    int channel;
};

TEST(RecordingProgram, TheVirtualDrumKitRecordsZAndXOnTheFirstTwoBeats)
{
    e2e::ProgramHome home("record-drum-kit");
    const fs::path path = home.Folder() / "tune.mid";
    {
        testsupport::SmallMidiFile file(120);
        const int track = file.AddTrack("Tune", 0, 0);
        file.AddNote(track, 72, 960, 120);  // in measure 3: the first measures are free for the drums
        const std::vector<std::uint8_t> bytes = file.Bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    const fs::path wav = home.Folder() / "drums.wav";
    // 120 quarters a minute: a 4/4 measure lasts two seconds, the count-in four; Z at beat 1, X at beat 2, each a
    // little late as a hand plays them (the end of the recording puts them on the grid).
    const QString steps = QStringLiteral(
                              "nullmidi=%1;dialog=347@1;menu=32883;keys=Space;render=4.01;keydown=Z;render=0.2;"
                              "keyup=Z;render=0.3;keydown=X;render=0.2;keyup=X;render=0.3;keydown=,;render=0.2;keyup=,;render=0.5;keys=Space;menu=57603;state")
                              .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(path.string())}, steps, log, kTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: renderer ready=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32883 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog 347")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57603 found=1 enabled=1")) << log.toStdString();

    CMidi midi;
    CMidiFileReader reader(path.string());
    ASSERT_TRUE(reader.Read(&midi));
    std::vector<TRecorded> drums;
    bool tuneKept = false;
    for (int p = 0; p < midi.GetPartCount(); ++p)
        for (int t = 0; t < midi.GetPart(p)->GetTrackCount(); ++t) {
            const CMidiTrack* track = midi.GetPart(p)->GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m)
                for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                    const auto* note = dynamic_cast<const CMidiNote*>(event);
                    if (!note || note->GetPreviousPiece())
                        continue;
                    const std::int32_t tick = note->GetMeasure()->GetSystem()->GetStart() + note->GetStart();
                    if (note->GetKey() == 72)
                        tuneKept = tick == 960;
                    else
                        drums.push_back({tick, note->GetKey(), note->GetChannel()});
                }
        }
    EXPECT_TRUE(tuneKept) << log.toStdString();
    ASSERT_EQ(drums.size(), 3u) << log.toStdString();
    std::sort(drums.begin(), drums.end(), [](const TRecorded& a, const TRecorded& b) { return a.tick < b.tick; });
    EXPECT_EQ(drums[0].key, 35);
    EXPECT_EQ(drums[0].tick, 0);
    EXPECT_EQ(drums[1].key, 36);
    EXPECT_EQ(drums[1].tick, 120) << "one beat later";
    // The comma is a drum too (46), not the Rewind key, while the drum keyboard records.
    EXPECT_EQ(drums[2].key, 46);
    EXPECT_EQ(drums[2].tick, 240);
    for (const TRecorded& drum : drums)
        EXPECT_EQ(drum.channel, 9) << "status 0x99";
}

TEST(RecordingProgram, RecordNewTrackOnAScoreAddsAStaffThatIsSaved)
{
    e2e::ProgramHome home("record-new-track-score");
    const fs::path score = home.Folder() / "quarters.enf";
    testsupport::WriteQuarterScore(score, 2);
    const fs::path wav = home.Folder() / "silence.wav";
    // With a MIDI input open, Realtime > Recording > Record New Track arms a new track, which a score gets with a
    // staff of its own; File > Save keeps it.
    const QString steps = QStringLiteral("nullmidiin=%1;menu=33176;menu=57603;state")
                              .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: renderer ready=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 33176 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57603 found=1 enabled=1")) << log.toStdString();

    const auto saved = e2e::ReadSavedScore(score);
    ASSERT_NE(saved, nullptr) << log.toStdString();
    const CSystemManager& grid = *saved->GetScore()->GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2) << "the quarters' staff and the new track's";
    const CStaff* added = grid.GetStaff(1);
    EXPECT_EQ(added->GetName(), "new track");
    ASSERT_EQ(added->GetMeasureCount(), 2);
    for (int m = 0; m < added->GetMeasureCount(); ++m)
        EXPECT_TRUE(added->GetMeasure(m)->IsVisible()) << m;
}

}  // namespace
