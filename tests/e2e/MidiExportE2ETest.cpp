// A MIDI file through notation and back in the real program: File > Open of the file, Convert MIDI to ENF with
// the "MIDI To ENF" dialog's defaults, then File > Save As a MIDI file (format 1, articulations left in). The
// saved file holds every note of the opened one (a bass note held over the barline under moving notes, a note
// much shorter than the grid) at its key and onset within the grid, on its channel and with its velocity, under
// the same tempo map.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/MidiRoundTrip.h"
#include "tests/midi/MidiToScoreFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 120000;
constexpr int kDivision = 480;
constexpr int kGrid = kDivision / 4;  // the dialog's default grid, a sixteenth

testsupport::SmallMidiFile HeldBassAndTune()
{
    testsupport::SmallMidiFile file(kDivision);
    file.Meter(0, 4, 4);
    file.Tempo(0, 526316);               // 114 beats a minute
    file.Tempo(4 * kDivision, 428571);   // 140
    const int tune = file.AddTrack("Tune", 0, 73);
    const int bass = file.AddTrack("Bass", 5, 32);
    for (int i = 0; i < 14; ++i)
        file.AddNoteWithVelocity(tune, 67 + (i * 3) % 8, i * kDivision / 2, kDivision / 2, 60 + 4 * i);
    file.AddNoteWithVelocity(tune, 79, 7 * kDivision - 24, 12, 35);  // far shorter than a sixteenth
    file.AddNoteWithVelocity(tune, 78, 7 * kDivision, kDivision, 99);
    file.AddNoteWithVelocity(bass, 36, 0, 9 * kDivision / 2, 110);  // held over the barline
    file.AddNoteWithVelocity(bass, 43, 6 * kDivision, 2 * kDivision, 87);
    return file;
}

TEST(MidiExportProgram, AConvertedMidiFileIsSavedAsMidiWithEveryNoteChannelVelocityAndTempo)
{
    e2e::ProgramHome home("midi-export");
    const fs::path opened = home.Folder() / "held.mid";
    const fs::path saved = home.Folder() / "saved.mid";
    const testsupport::SmallMidiFile file = HeldBassAndTune();
    ASSERT_TRUE(file.WriteTo(opened));

    // File > Open (the "MIDI Files" filter), View > Convert MIDI to ENF... answered with OK, File > Save As
    // "MIDI Format 1" with the articulations left in.
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, QStringLiteral("menu=57601;dialog=1;menu=32890;menu=57604"), log,
                                    kTimeoutMs,
                                    QString::fromStdString("file=" + opened.string() + "=1,file=" + saved.string() +
                                                           "=2,checked=7")))
        << log.toStdString();
    // The one message is the export's question about articulations, answered "leave them".
    EXPECT_EQ(log.count("message:"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: checked question answered 7")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57601 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32890 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog ends with 1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 57604 found=1 enabled=1")) << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();

    miditest::CMidiDoc back;
    ASSERT_TRUE(convtest::Read(*back.midi, saved));
    const std::vector<std::string> faults = roundtrip::Unmatched(
        roundtrip::FileNotes(file), roundtrip::ModelNotes(*back.midi, kDivision), kGrid, false);
    std::string text;
    for (const std::string& fault : faults)
        text += "\n  " + fault;
    EXPECT_EQ(text, "");
    miditest::CMidiDoc source;
    ASSERT_TRUE(convtest::Read(*source.midi, opened));
    EXPECT_EQ(roundtrip::TempoMap(*back.midi, kDivision), roundtrip::TempoMap(*source.midi, kDivision));
    EXPECT_EQ(roundtrip::TempoEventCount(*back.midi), 2) << "no second tempo at the start";
}

}  // namespace
