// Small MIDI files a new user converts first: a piano on two tracks, whose staves must be told apart, and pieces
// that begin with a pickup, which must keep its own length.

#include <gtest/gtest.h>

#include <fstream>

#include "MidiToScoreFixture.h"
#include "notation/TimeSignatureChunk.h"
#include "score/System.h"
#include "tests/support/ScoreMusic.h"
#include "tests/support/SmallMidiFile.h"

using namespace convtest;
using testsupport::SmallMidiFile;

namespace {

constexpr int kFileDivision = 480;

// Writes the file into the test's folder, reads it and converts it with the dialog's defaults.
void ConvertSmallFile(const SmallMidiFile& file, const std::string& name, CConversionDoc& doc)
{
    const auto path = testsupport::FreshOutputFolder("midifirstday-" + name) / (name + ".mid");
    ASSERT_TRUE(file.WriteTo(path));
    ASSERT_TRUE(Read(*doc.midi, path));
    ASSERT_EQ(doc.Convert(CMidiToScoreOptions()), 1);
}

TEST(MidiFirstDayConversion, TheStavesOfOneInstrumentAreNamedApart)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, int>> tracks;  // name and program
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a piano's hands named", {{"Right Hand", 0}, {"Left Hand", 0}}, {"Right Hand", "Left Hand"}},
        {"a piano's hands unnamed", {{"", 0}, {"", 0}}, {"PianoR", "PianoL"}},
        {"both hands named alike", {{"Piano", 0}, {"Piano", 0}}, {"PianoR", "PianoL"}},
        {"three staves of one instrument", {{"", 0}, {"", 0}, {"", 0}}, {"Piano 1", "Piano 2", "Piano 3"}},
        {"two instruments keep their names", {{"", 0}, {"", 40}}, {"Piano", "Violin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallMidiFile file(kFileDivision);
        file.Meter(0, 4, 4);
        for (std::size_t t = 0; t < c.tracks.size(); ++t) {
            const int track = file.AddTrack(c.tracks[t].first, static_cast<int>(t), c.tracks[t].second);
            file.AddNote(track, 72 - 12 * static_cast<int>(t), 0, 4 * kFileDivision);
        }
        CConversionDoc doc(0, 0);
        ConvertSmallFile(file, "names", doc);
        ASSERT_EQ(doc.Grid().GetStaffCount(), static_cast<int>(c.names.size()));
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s)
            EXPECT_EQ(doc.Staff(s).GetName(), c.names[static_cast<std::size_t>(s)]) << "staff " << s;
    }
}

TEST(MidiFirstDayConversion, APickupKeepsItsLength)
{
    struct Case {
        const char* what;
        int numerator, denominator;  // the pickup's meter
        int fullNumerator, fullDenominator;
        std::int32_t pickupTicks;
    };
    const Case cases[] = {
        {"a quarter before 4/4", 1, 4, 4, 4, kFileDivision},
        {"an eighth before 6/8", 1, 8, 6, 8, kFileDivision / 2},
        {"three eighths before 4/4", 3, 8, 4, 4, 3 * kFileDivision / 2},
        {"a half before 3/2", 1, 2, 3, 2, 2 * kFileDivision},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallMidiFile file(kFileDivision);
        file.Meter(0, c.numerator, c.denominator);
        file.Meter(c.pickupTicks, c.fullNumerator, c.fullDenominator);
        const int track = file.AddTrack("Tune", 0, 0);
        file.AddNote(track, 67, 0, c.pickupTicks);
        const std::int32_t measure = kFileDivision * 4 * c.fullNumerator / c.fullDenominator;
        file.AddNote(track, 72, c.pickupTicks, measure);
        CConversionDoc doc(0, 0);
        ConvertSmallFile(file, "pickup", doc);
        ASSERT_GE(doc.Grid().GetSystemCount(), 2);
        // The pickup stands in the piece's meter, as a pickup is printed, and plays as written.
        const CSystem& first = *doc.Grid().GetSystem(0);
        const CTimeSignatureChunk* meter = first.GetTimeSignature();
        ASSERT_NE(meter, nullptr);
        EXPECT_EQ(meter->GetNumerator(), c.fullNumerator);
        EXPECT_EQ(meter->GetDenominator(), c.fullDenominator);
        EXPECT_EQ(first.GetParam(CSystem::kTimeLock), 0);
        EXPECT_FALSE(doc.Grid().GetSystem(1)->TimeSignatureStartsHere()) << "the piece's meter is printed once";
        // The first full bar starts where the pickup ends.
        const std::vector<testsupport::SoundingNote> notes = testsupport::SoundingNotes(*doc.Score().GetPart(0));
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[1].onset, testsupport::kScoreTicksPerWhole * c.pickupTicks / (4 * kFileDivision));
        const std::vector<std::string> unfilled = testsupport::UnfilledMeasures(*doc.Score().GetPart(0));
        EXPECT_TRUE(unfilled.empty()) << unfilled.front();
    }
}

}  // namespace
