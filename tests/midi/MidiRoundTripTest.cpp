// Small MIDI files of figures that real music is full of (a bass note held under moving eighths, grace-like short
// notes, fast repeated notes, a played-out tremolo, one key in two staves on two channels, tempo changes, the
// sustain pedal), converted into notation with the "MIDI To ENF" defaults and written back through the score's
// MIDI twin: no note of the file is lost, each comes back at its key and onset within the grid, on its channel
// and with its velocity; the tempo map and the pedal come back as they were; and converting the written file
// again gives the same score.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MidiRoundTrip.h"
#include "MidiToScoreFixture.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoMarkChunk.h"
#include "tests/support/ScoreMusic.h"
#include "tests/support/SmallMidiFile.h"

using namespace convtest;
using namespace roundtrip;

namespace {

constexpr int kDivision = 480;
constexpr std::int32_t kQuarter = kDivision;
constexpr std::int32_t kEighth = kDivision / 2;
constexpr std::int32_t kGrid = kDivision / 4;  // the default grid, a sixteenth

std::vector<TNote> ScoreNotes(const CPart& part)
{
    std::vector<TNote> notes;
    const auto toTicks = [](std::int64_t score) { return score * kDivision * 4 / testsupport::kScoreTicksPerWhole; };
    for (const testsupport::SoundingNote& note : testsupport::SoundingNotes(part))
        notes.push_back({note.staff, note.pitch, toTicks(note.onset), toTicks(note.length)});
    return notes;
}

// The converted score in lines: the music of every measure, the velocities of its heads, its tempo and pedal
// marks.
std::vector<std::string> ScoreText(const CPart& part)
{
    std::vector<std::string> lines = testsupport::PartMusic(part);
    const CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        const CStaff* staff = grid.GetStaff(s);
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasure(m);
            if (!measure)
                continue;
            std::ostringstream line;
            line << m << '/' << s << ':';
            for (const CVerticalEventChunk* event : testsupport::EventsInTime(*measure)) {
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    // Heads in pitch order: two heads on one step may stand in either order.
                    const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
                    std::vector<std::pair<int, int>> heads;
                    for (int n = 0; stem && n < stem->GetNoteCount(); ++n)
                        heads.emplace_back(stem->GetNote(n)->GetPitch(), int{stem->GetNote(n)->GetVelocity()});
                    std::sort(heads.begin(), heads.end());
                    for (const auto& [pitch, velocity] : heads)
                        line << ' ' << pitch << 'v' << velocity;
                }
            }
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                if (const auto* pedal = dynamic_cast<const CPedalChunk*>(chunk))
                    line << " pedal" << pedal->GetKind() << '@' << pedal->GetTime();
                if (const auto* tempo = dynamic_cast<const CTempoMarkChunk*>(chunk))
                    line << " tempo" << tempo->GetQuarterTempo() << '/' << tempo->GetExactMicroseconds() << '@'
                         << tempo->GetTime();
            }
            lines.push_back(line.str());
        }
    }
    return lines;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The converted score's MIDI twin, as File > Save As writes it (the notes as played).
bool WriteTwin(CConversionDoc& doc, const std::filesystem::path& path)
{
    doc.target.SetMidi(std::make_unique<CMidi>());
    CMidi& twin = *doc.target.GetMidi();
    twin.SetDocument(&doc.target);
    twin.AttachScore(&doc.Score());
    CMidiFileWriter writer(&twin);
    const bool written = writer.Write(false, path.string());
    EXPECT_TRUE(written) << writer.GetMessage();
    return written;
}

struct TCase {
    const char* what;
    SmallMidiFile file;
    int maxVoiceIndex = 0;   // the "Maximum voices" choice less one
    bool lengths = true;     // every note's length comes back within the grid
};

std::vector<TCase> Cases()
{
    std::vector<TCase> cases;
    {
        // A grace-like note just before the beat, two fast notes of one key within a sixteenth, a played-out
        // tremolo of 32nds between two keys; velocities of every kind.
        SmallMidiFile file(kDivision);
        file.Meter(0, 4, 4);
        const int piano = file.AddTrack("Piano", 0, 0);
        file.AddNoteWithVelocity(piano, 72, 0, kQuarter, 90);
        file.AddNoteWithVelocity(piano, 71, kQuarter - 20, 15, 40);  // grace-like
        file.AddNoteWithVelocity(piano, 72, kQuarter, kQuarter, 110);
        file.AddNoteWithVelocity(piano, 67, 2 * kQuarter, 30, 64);  // two fast notes of one key
        file.AddNoteWithVelocity(piano, 67, 2 * kQuarter + 50, 30, 66);
        for (int i = 0; i < 8; ++i)  // a tremolo of 32nds: two keys, a 32nd each
            file.AddNoteWithVelocity(piano, i % 2 ? 64 : 60, 4 * kQuarter + i * kEighth / 4, kEighth / 4, 50 + i);
        file.AddNoteWithVelocity(piano, 60, 5 * kQuarter, 3 * kQuarter, 127);
        cases.push_back({"short notes, fast repeats and a tremolo", file});
    }
    {
        // One key in two staves on two channels, overlapping: each staff plays on its own channel, so that the
        // note-offs find their own note-ons.
        SmallMidiFile file(kDivision);
        file.Meter(0, 4, 4);
        const int right = file.AddTrack("Right", 0, 0);
        const int left = file.AddTrack("Left", 3, 32);
        file.AddNoteWithVelocity(right, 60, 0, 2 * kQuarter, 80);
        file.AddNoteWithVelocity(right, 64, 2 * kQuarter, 2 * kQuarter, 81);
        file.AddNoteWithVelocity(left, 60, kQuarter, 2 * kQuarter, 70);
        file.AddNoteWithVelocity(left, 48, 3 * kQuarter, kQuarter, 71);
        cases.push_back({"one key on two channels", file});
    }
    {
        // Tempi that a tempo mark's whole beats cannot say exactly, in 2/2, where the default tempo counts halves;
        // the sustain pedal down, changed and up.
        SmallMidiFile file(kDivision);
        file.Meter(0, 2, 2);
        file.Tempo(0, 526316);             // 114 beats a minute, to the microsecond
        file.Tempo(4 * kQuarter, 337079);  // 178
        file.Tempo(8 * kQuarter, 480000);  // 125
        const int piano = file.AddTrack("Piano", 2, 0);
        for (int i = 0; i < 12; ++i)
            file.AddNoteWithVelocity(piano, 60 + i, i * kQuarter, kQuarter, 60 + 5 * i);
        file.AddController(piano, 0, kSustain, 127);
        file.AddController(piano, 2 * kQuarter, kSustain, 0);
        file.AddController(piano, 2 * kQuarter, kSustain, 127);  // a change: up and down at once
        file.AddController(piano, 3 * kQuarter, kSustain, 100);  // still down
        file.AddController(piano, 5 * kQuarter, kSustain, 0);
        file.AddController(piano, 8 * kQuarter, kSustain, 127);
        file.AddController(piano, 11 * kQuarter, kSustain, 0);
        cases.push_back({"tempi and the pedal in 2/2", file});
    }
    {
        // A bass note held four and a half beats, over the barline, under moving eighths: with more than one
        // voice it takes a voice of its own and keeps its length.
        SmallMidiFile file(kDivision);
        file.Meter(0, 4, 4);
        const int piano = file.AddTrack("Piano", 0, 0);
        file.AddNoteWithVelocity(piano, 36, 0, 9 * kEighth, 100);
        for (int i = 0; i < 12; ++i)
            file.AddNoteWithVelocity(piano, 60 + (i * 5) % 12, i * kEighth, kEighth, 70 + i);
        file.AddNoteWithVelocity(piano, 43, 6 * kQuarter, 2 * kQuarter, 90);
        cases.push_back({"a held bass note in voices of its own", file, 3});
        // In one voice it is tied on through the eighths' chords, over the barline too.
        cases.push_back({"a held bass note in one voice", file});
    }
    {
        // Clusters of every semitone held together: F and F sharp, C and C sharp stand on one step of a chord,
        // and each must sound as its own key, plain head and altered head alike.
        SmallMidiFile file(kDivision);
        file.Meter(0, 4, 4);
        const int piano = file.AddTrack("Piano", 0, 0);
        for (int key = 0; key < 12; ++key)
            file.AddNoteWithVelocity(piano, 54 + key, 0, 2 * kQuarter, 80);
        for (int key = 0; key < 3; ++key)
            file.AddNoteWithVelocity(piano, 65 + key, 2 * kQuarter, 2 * kQuarter, 80);
        cases.push_back({"chromatic clusters", file});
    }
    {
        // A pickup of three eighths written in a meter of its own length, then 4/4: the score prints it in 4/4 as
        // a short first bar, and every note after it keeps its time.
        SmallMidiFile file(kDivision);
        file.Meter(0, 3, 8);
        file.Meter(3 * kEighth, 4, 4);
        const int piano = file.AddTrack("Piano", 0, 0);
        for (int i = 0; i < 3; ++i)
            file.AddNoteWithVelocity(piano, 67 + i, i * kEighth, kEighth, 80);
        for (int i = 0; i < 8; ++i)
            file.AddNoteWithVelocity(piano, 72 - i, 3 * kEighth + i * kQuarter, kQuarter, 80);
        cases.push_back({"a pickup before 4/4", file});
    }
    return cases;
}

TEST(MidiRoundTrip, EveryNoteChannelVelocityTempoAndPedalComesBackAndConvertsAlike)
{
    const auto folder = testsupport::FreshOutputFolder("midiroundtrip");
    int n = 0;
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string stem = "case" + std::to_string(n++);
        const auto path = folder / (stem + ".mid");
        ASSERT_TRUE(c.file.WriteTo(path));
        CMidiToScoreOptions options;
        options.maxVoiceIndex = c.maxVoiceIndex;

        CConversionDoc doc(0, 0);
        ASSERT_TRUE(Read(*doc.midi, path));
        ASSERT_EQ(doc.Convert(options), 1);
        ASSERT_EQ(doc.Score().GetPartCount(), 1);
        const std::vector<TNote> expected = FileNotes(c.file);
        EXPECT_EQ(Lines(Unmatched(expected, ScoreNotes(*doc.Score().GetPart(0)), kGrid, c.lengths)), "") << "in the score";

        // The score's MIDI, written and read back.
        const auto twinPath = folder / (stem + "-twin.mid");
        ASSERT_TRUE(WriteTwin(doc, twinPath));
        miditest::CMidiDoc back;
        ASSERT_TRUE(Read(*back.midi, twinPath));
        EXPECT_EQ(Lines(Unmatched(expected, ModelNotes(*back.midi, kDivision), kGrid, c.lengths)), "") << "in the written file";
        EXPECT_EQ(TempoMap(*back.midi, kDivision), TempoMap(*doc.midi, kDivision));
        EXPECT_EQ(TempoEventCount(*back.midi), static_cast<int>(c.file.Tempos().size()));
        EXPECT_EQ(PedalChanges(*back.midi, kDivision), FilePedalChanges(c.file));

        // The written file converted again gives the same score.
        CConversionDoc again(0, 0);
        ASSERT_TRUE(Read(*again.midi, twinPath));
        ASSERT_EQ(again.Convert(options), 1);
        ASSERT_EQ(again.Score().GetPartCount(), 1);
        EXPECT_EQ(Lines(ScoreText(*again.Score().GetPart(0))), Lines(ScoreText(*doc.Score().GetPart(0))));
    }
}

}  // namespace
