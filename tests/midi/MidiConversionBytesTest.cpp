// The bytes that reading a MIDI file and converting it into notation produce, pinned by their digests: the
// reader's model written back as a MIDI file, and the converted score saved as ENF, for a few files that cover
// many tracks and channels, chords, a karaoke file with texts, a note held over many bars and a dense stream of
// controllers, and chromatic notes tied across beats and barlines with a held chord (spelling and ties). The reader and the conversion are tuned for speed (how events are allocated, which passes run
// per measure); a change there must leave every byte as it was. A digest that changes on purpose (the file
// format or the conversion changed) is written down anew from the failure message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "core/EnfStream.h"
#include "tests/support/GeneratedMidiFile.h"
#include "tests/support/SmallMidiFile.h"
#include "tests/support/TestFolders.h"

namespace {

// FNV-1a over the bytes, as 16 hex digits.
std::string Digest(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

struct TDigests {
    std::string midi;  // the model written back as a MIDI file of its format
    std::string enf;   // the converted score saved
    bool operator==(const TDigests&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TDigests& digests)
{
    return out << "{\"" << digests.midi << "\", \"" << digests.enf << "\"}";
}

TDigests ReadWriteAndConvert(const std::vector<std::uint8_t>& file, const std::string& name)
{
    const std::string path = benchmidi::WriteTemporary("parlivento-conversion-bytes-" + name + ".mid", file);
    benchmidi::CLoaded loaded;
    CMidiFileReader reader(path);
    const bool read = reader.Read(loaded.midi);
    std::remove(path.c_str());
    if (!read) {
        ADD_FAILURE() << name << " did not read: " << reader.FormatFailure();
        return {};
    }
    TDigests digests;
    CMidiFileWriter writer(loaded.midi);
    if (!writer.WriteToBuffer(false)) {
        ADD_FAILURE() << name << " did not write";
        return {};
    }
    digests.midi = Digest(writer.GetData(), static_cast<std::size_t>(writer.GetSize()));

    CMidiToScoreSession session(*loaded.midi, CMidiToScoreOptions());
    CParlivento4Doc target;
    target.SetScore(std::make_unique<CScore>());
    if (!session.IsReady() || session.Run(*target.GetScore(), nullptr) != 1) {
        ADD_FAILURE() << name << " did not convert";
        return {};
    }
    CEnfWriter enf;
    target.GetScore()->SaveEnf(enf, false);
    EXPECT_FALSE(enf.HasOverflow()) << name;
    digests.enf = Digest(enf.GetBuffer(), enf.GetLength());
    return digests;
}

std::vector<std::uint8_t> DataFile(const std::string& name)
{
    std::ifstream in(testsupport::TestDataFile("midi/" + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One track whose note is held over 40 bars of 4/4, under a pitch bend on every 24th tick of the first 8 bars,
// and a second track of short notes in a chord now and then.
std::vector<std::uint8_t> HeldNoteUnderBends()
{
    testsupport::SmallMidiFile file(96);
    file.Meter(0, 4, 4);
    file.Meter(16 * 96, 3, 4);
    const int held = file.AddTrack("held", 0, 48);
    file.AddNote(held, 43, 0, 40 * 4 * 96);
    const int tune = file.AddTrack("tune", 1, 73);
    for (int k = 0; k < 60; ++k) {
        file.AddNote(tune, 60 + (k * 7) % 19, k * 72, 60 + (k % 3) * 30);
        if (k % 5 == 0)
            file.AddNote(tune, 64 + (k * 7) % 19, k * 72, 150);
    }
    std::vector<std::uint8_t> bytes = file.Bytes();
    // A third track of pitch bends, appended by hand (the small file writes notes only).
    std::vector<std::uint8_t> track{0, 0xE2, 0, 0x40};
    for (int e = 1; e < 8 * 4 * 4; ++e)
        track.insert(track.end(), {24, static_cast<std::uint8_t>((e * 5) & 0x7F), static_cast<std::uint8_t>((e >> 2) & 0x7F)});
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    bytes.insert(bytes.end(), {'M', 'T', 'r', 'k'});
    benchmidi::Put32(bytes, static_cast<std::uint32_t>(track.size()));
    bytes.insert(bytes.end(), track.begin(), track.end());
    bytes[11] = static_cast<std::uint8_t>(bytes[11] + 1);  // one track more in the header
    return bytes;
}

// Chromatic notes that cross the beats and the barlines of 4/4 (pieces tied inside a measure and over the
// barline, each spelled against the accidentals of the pieces before it), a sharp and a natural of one step in one
// measure, clusters of semitones in chords, and a chord of twelve keys held over three bars.
std::vector<std::uint8_t> ChromaticTies()
{
    testsupport::SmallMidiFile file(96);
    file.Meter(0, 4, 4);
    const int tune = file.AddTrack("tune", 0, 0);
    const int pitches[] = {66, 65, 66, 70, 68, 61, 63, 61, 73, 72, 66, 67};
    for (int k = 0; k < 12; ++k)
        file.AddNote(tune, pitches[k], 48 + k * 144, 144);
    const int chords = file.AddTrack("chords", 1, 0);
    for (int k = 0; k < 6; ++k) {
        for (int key = 0; key < 3; ++key)
            file.AddNote(chords, 49 + k * 2 + key, k * 240, 240);
    }
    for (int key = 0; key < 12; ++key)
        file.AddNote(chords, 54 + key, 6 * 4 * 96, 3 * 4 * 96);
    return file.Bytes();
}

}  // namespace

TEST(MidiConversionBytes, ReadingAndConvertingWriteTheBytesTheyWrote)
{
    struct TCase {
        std::string name;
        std::vector<std::uint8_t> file;
        TDigests expected;
    };
    const std::vector<TCase> cases = {
        {"generated-16x1600", benchmidi::GenerateFile(1600), {"d477f3379b977bfd", "ba6be2bb68057eca"}},
        {"karaoke", DataFile("test-karaoke-kar.mid"), {"b995e4c86b95eca7", "d2d29717dc9b5959"}},
        {"chords", DataFile("test-multichannel-chords-1.mid"), {"d064ee782bcc17fb", "4ddc1b92053271a7"}},
        {"held-under-bends", HeldNoteUnderBends(), {"bc534540fc6f4fba", "3f7cc0e387de9a56"}},
        {"chromatic-ties", ChromaticTies(), {"d5f26c05e3151125", "03d5e37e9ec7e381"}},
    };
    for (const TCase& test : cases) {
        ASSERT_FALSE(test.file.empty()) << test.name;
        const TDigests first = ReadWriteAndConvert(test.file, test.name);
        EXPECT_EQ(first, test.expected) << test.name;
        // The same file read and converted again gives the same bytes: the digests depend on nothing else.
        EXPECT_EQ(ReadWriteAndConvert(test.file, test.name), first) << test.name;
    }
}
