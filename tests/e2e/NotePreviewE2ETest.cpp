// The audition of notes in the real program: a quarter note chosen by its key and clicked into a score is heard on
// the MIDI output (the program's timer over devices without hardware that record what they are sent): its note-on
// at the preview's velocity, then its note-off. Without a MIDI output the same click makes the note in silence and
// asks nothing, and the transport commands are grey.
#include <filesystem>
#include <string>
#include <vector>

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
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
constexpr int kPreviewTimeoutMs = 90000;

void WriteGridScore(const fs::path& path)
{
    CScore score;
    score.SetTitle("Preview");
    scoretest::AddGridPart(score, 2, 8);
    ASSERT_TRUE(score.SaveEnfFile(path.string()));
}

// The MIDI pitches of the notes in measure 2 of staff 1 of the saved score.
std::vector<int> PitchesOfMeasureTwo(const fs::path& path)
{
    std::vector<int> pitches;
    const auto document = e2e::ReadSavedScore(path);
    if (!document)
        return pitches;
    const CMeasure* measure = document->GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1);
    std::vector<CVerticalEventChunk*> events;
    if (measure)
        const_cast<CMeasure*>(measure)->CollectVerticalEvents(events);
    for (const CVerticalEventChunk* event : events)
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                for (int n = 0; n < stem->GetNoteCount(); ++n)
                    pitches.push_back(stem->GetNote(n)->GetPitch());
    return pitches;
}

// The MIDI messages the driver logged ("driver: midi out <port> <bytes>"), as their hexadecimal bytes.
QStringList SentMessages(const QString& log)
{
    QStringList messages;
    const QRegularExpression line(QStringLiteral("driver: midi out \\d+ ([0-9a-f ]+)\\n"));
    for (auto match = line.globalMatch(log); match.hasNext();)
        messages << match.next().captured(1).trimmed();
    return messages;
}

TEST(NotePreviewProgram, AClickedNoteIsHeardOnTheMidiOutput)
{
    e2e::ProgramHome home("note-preview");
    const fs::path score = home.Folder() / "preview.enf";
    WriteGridScore(score);
    const fs::path wav = home.Folder() / "preview.wav";
    // The devices first (what the program sent before is left out), then "3" chooses the quarter note and the
    // click puts one on the middle line of measure 2 of staff 1; the messages sent are logged; Ctrl+S saves.
    const QString steps =
        QStringLiteral("nullmidi=%1;midiout;keys=3;click=left:1,2,16000,32772;midiout;keys=Ctrl+S;state")
            .arg(QString::fromStdString(wav.string()));
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {QString::fromStdString(score.string())}, steps, log, kPreviewTimeoutMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: renderer ready=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: clicked left")) << log.toStdString();
    const std::vector<int> pitches = PitchesOfMeasureTwo(score);
    ASSERT_EQ(pitches.size(), 1u) << log.toStdString();

    // Only what the click sent: the messages logged after the first "done" line.
    const int before = log.indexOf("driver: midi out done");
    ASSERT_GE(before, 0) << log.toStdString();
    const QStringList sent = SentMessages(log.mid(before));
    const QString pitch = QStringLiteral("%1").arg(pitches[0], 2, 16, QLatin1Char('0'));
    int on = -1, off = -1;
    for (int i = 0; i < sent.size(); ++i) {
        const QStringList bytes = sent[i].split(' ');
        if (bytes.size() != 3 || bytes[1] != pitch)
            continue;
        if (bytes[0].startsWith('9') && bytes[2] == "55" && on < 0)
            on = i;
        else if (on >= 0 && (bytes[0].startsWith('8') || (bytes[0].startsWith('9') && bytes[2] == "00")))
            off = i;
    }
    EXPECT_GE(on, 0) << "the note-on of pitch " << pitches[0] << " at velocity 85: " << log.toStdString();
    EXPECT_GT(off, on) << "and its note-off after it: " << log.toStdString();
}

// The program without MIDI: no SoundFont anywhere (the system's data folders hidden), so the timer does not load
// (said once at start). A clicked note is made in silence without a further message, and Playback's Play/Pause,
// Stop and Rewind are grey.
TEST(NotePreviewProgram, WithoutAMidiOutputTheClickedNoteIsMadeSilently)
{
    e2e::ProgramHome home("note-preview-silent");
    const fs::path score = home.Folder() / "silent.enf";
    WriteGridScore(score);
    const fs::path noData = home.Folder() / "no-system-data";
    fs::create_directories(noData);
    e2e::ProgramHome::Options options;
    options.program = QStringLiteral(PARLIVENTO_DRIVER);
    options.environment = {
        {"XDG_DATA_DIRS", QString::fromStdString(noData.string())},
        {"PARLIVENTO_DRIVER_STEPS",
         QStringLiteral("keys=3;click=left:1,2,16000,32772;menu=32869;menu=32870;menu=32871;keys=Ctrl+S;"
                        "state")},
        {"PARLIVENTO_DRIVER_ANSWERS", QStringLiteral("ok")},
    };
    auto program = home.Start({QString::fromStdString(score.string())}, options);
    QString log;
    ASSERT_TRUE(e2e::WaitForLog(*program, "driver: done", log, kPreviewTimeoutMs)) << log.toStdString();
    program->waitForFinished(kPreviewTimeoutMs);
    log += QString::fromUtf8(program->readAllStandardError());
    const int clicked = log.indexOf("driver: clicked left");
    ASSERT_GE(clicked, 0) << log.toStdString();
    EXPECT_FALSE(log.mid(clicked).contains("message:")) << "the note asks nothing: " << log.toStdString();
    for (const unsigned command : {32869u, 32870u, 32871u})
        EXPECT_TRUE(log.contains(QStringLiteral("driver: menu %1 found=1 enabled=0").arg(command)))
            << command << " " << log.toStdString();
    EXPECT_EQ(PitchesOfMeasureTwo(score).size(), 1u) << log.toStdString();
}

}  // namespace
