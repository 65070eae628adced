// Triplets through notation in the real program: File > Open of a MIDI file, Convert MIDI to ENF with "Interpret
// Tuplets" ticked in the "MIDI To ENF" dialog, then File > Save As MusicXML and File > Save As a MIDI file. The
// file's first bar holds two beats of eighth triplets over a bass note held through them, then straight quarters;
// the second straight eighths. The MusicXML writes each triplet beat as a triplet (three in the time of two, one
// bracket a beat) with the bass tied through, the straight beats plain; the MIDI plays every note as the file did.
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/ProgramRunner.h"
#include "tests/midi/MidiRoundTrip.h"
#include "tests/midi/MidiToScoreFixture.h"
#include "tests/support/FileBytes.h"

namespace miditriplets {

namespace fs = std::filesystem;
constexpr int kTimeoutMs = 120000;
constexpr int kDivision = 480;
constexpr int kTriplet = kDivision / 3;

testsupport::SmallMidiFile TripletsOverAHeldBass()
{
    testsupport::SmallMidiFile file(kDivision);
    file.Meter(0, 4, 4);
    const int piano = file.AddTrack("Piano", 0, 0);
    file.AddNote(piano, 36, 0, 2 * kDivision);  // held under the triplets
    for (int i = 0; i < 6; ++i)
        file.AddNote(piano, 72 + (i % 3) * 2, i * kTriplet, kTriplet);
    file.AddNote(piano, 77, 2 * kDivision, kDivision);
    file.AddNote(piano, 79, 3 * kDivision, kDivision);
    for (int i = 0; i < 8; ++i)
        file.AddNote(piano, 67 + i % 4, 4 * kDivision + i * kDivision / 2, kDivision / 2);
    return file;
}

std::ptrdiff_t Count(const std::string& text, const std::string& pattern)
{
    const std::regex expression(pattern);
    return std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator());
}

TEST(MidiTripletsProgram, TripletsConvertedWithInterpretTupletsAreSavedAsTripletsInMusicXmlAndMidi)
{
    e2e::ProgramHome home("midi-triplets");
    const fs::path opened = home.Folder() / "triplets.mid";
    const fs::path xml = home.Folder() / "triplets.xml";
    const fs::path saved = home.Folder() / "saved.mid";
    const testsupport::SmallMidiFile file = TripletsOverAHeldBass();
    ASSERT_TRUE(file.WriteTo(opened));

    // File > Open, Convert MIDI to ENF... with "Interpret Tuplets" (1041) ticked and OK, File > Save As "Music XML",
    // File > Save As "MIDI Format 1" with the articulations left in.
    QString log;
    ASSERT_TRUE(e2e::RunDriverSteps(home, {}, QStringLiteral("menu=57601;dialog=1041:1+1;menu=32890;menu=57604;menu=57604"),
                                    log, kTimeoutMs,
                                    QString::fromStdString("file=" + opened.string() + "=1,file=" + xml.string() +
                                                           "=3,file=" + saved.string() + "=2,checked=7")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("driver: menu 32890 found=1 enabled=1")) << log.toStdString();
    EXPECT_TRUE(log.contains("driver: dialog ends with 1")) << log.toStdString();
    ASSERT_TRUE(fs::exists(xml)) << log.toStdString();
    ASSERT_TRUE(fs::exists(saved)) << log.toStdString();

    const std::string text = testsupport::FileText(xml);
    // Two triplet beats, each one bracket over three eighths (with the bass in their chords), nothing else.
    EXPECT_EQ(Count(text, R"(<tuplet[^>]*type="start")"), 2) << text;
    EXPECT_EQ(Count(text, R"(<tuplet[^>]*type="stop")"), 2) << text;
    EXPECT_EQ(Count(text, "<actual-notes>3</actual-notes>"), 12) << "six triplet eighths and six pieces of the bass";
    EXPECT_EQ(Count(text, "<normal-notes>2</normal-notes>"), 12);
    EXPECT_GE(Count(text, R"(<tie type="start")"), 5) << "the bass tied through the six triplet eighths";

    miditest::CMidiDoc back;
    ASSERT_TRUE(convtest::Read(*back.midi, saved));
    const std::vector<std::string> faults =
        roundtrip::Unmatched(roundtrip::FileNotes(file), roundtrip::ModelNotes(*back.midi, kDivision), 1, true);
    std::string faultText;
    for (const std::string& fault : faults)
        faultText += "\n  " + fault;
    EXPECT_EQ(faultText, "");
}

}  // namespace miditriplets
