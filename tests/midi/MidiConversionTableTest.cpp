// Small MIDI files, written here, converted into notation with the "MIDI To ENF" defaults (one voice, a sixteenth
// grid): every note of the file comes back with its pitch, onset and whole tied length, every measure is filled,
// the staves get the instruments of their programs, the score ends where the music ends, and the score's own MIDI
// export plays the notes of the file.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "MidiToScoreFixture.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "midi/MidiEventWalk.h"
#include "tests/support/ScoreMusic.h"
#include "tests/support/SmallMidiFile.h"

using namespace convtest;
using testsupport::SmallMidiFile;

namespace {

constexpr int kDivision = 480;
constexpr std::int32_t kEighth = kDivision / 2;
constexpr std::int32_t kQuarter = kDivision;

// (staff, pitch, onset, length) in ticks of the file's division.
using TNotes = std::multiset<std::tuple<int, int, std::int64_t, std::int64_t>>;

std::string Describe(const TNotes& notes)
{
    std::ostringstream out;
    for (const auto& [staff, pitch, onset, length] : notes)
        out << ' ' << staff << ':' << pitch << '@' << onset << '+' << length;
    return out.str();
}

TNotes FileNotes(const SmallMidiFile& file)
{
    TNotes notes;
    for (std::size_t t = 0; t < file.Tracks().size(); ++t) {
        for (const SmallMidiFile::Note& note : file.Tracks()[t].notes)
            notes.insert({static_cast<int>(t), note.pitch, note.start, note.length});
    }
    return notes;
}

TNotes ScoreNotes(const CPart& part)
{
    TNotes notes;
    const auto toTicks = [](std::int64_t score) { return score * kDivision * 4 / testsupport::kScoreTicksPerWhole; };
    for (const testsupport::SoundingNote& note : testsupport::SoundingNotes(part))
        notes.insert({note.staff, note.pitch, toTicks(note.onset), toTicks(note.length)});
    return notes;
}

// The notes of a MIDI model read from a file: every tie chain once, by track (the conductor track left out),
// brought to the file's division.
TNotes ModelNotes(const CMidi& midi)
{
    TNotes notes;
    const std::int64_t division = std::max<std::int32_t>(1, midi.GetDivision());
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        const CMidiPart* part = midi.GetPart(p);
        int staff = 0;
        for (int t = 0; t < part->GetTrackCount(); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            if (track->IsMaster())
                continue;
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents()) {
                    const auto* note = dynamic_cast<const CMidiNote*>(event);
                    if (!note || note->GetPreviousPiece())
                        continue;
                    notes.insert({staff, note->GetPitch(), note->GetAbsoluteTime() * kDivision / division,
                                  std::int64_t{note->GetChainLength(0)} * kDivision / division});
                }
            }
            ++staff;
        }
    }
    return notes;
}

struct Expected {
    int columns;
    std::vector<std::string> templates;  // per staff: the template's name (the piano's when none matches)
    std::vector<bool> percussion;        // per staff
};

struct Case {
    const char* what;
    SmallMidiFile file;
    Expected expected;
};

SmallMidiFile OneTrack(int numerator, int denominator)
{
    SmallMidiFile file(kDivision);
    file.Meter(0, numerator, denominator);
    file.AddTrack("Piano", 0, 0);
    return file;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    {
        // Five eighths from the downbeat in 6/8: a dotted quarter tied to a quarter, not nothing.
        SmallMidiFile file = OneTrack(6, 8);
        file.AddNote(0, 60, 0, 5 * kEighth);
        file.AddNote(0, 62, 5 * kEighth, kEighth);
        file.AddNote(0, 64, 6 * kEighth, 6 * kEighth);
        cases.push_back({"five eighths in 6/8", file, {2, {"Piano"}, {false}}});
    }
    {
        // Nine eighths fill a 9/8 measure; a dotted half from the second beat group.
        SmallMidiFile file = OneTrack(9, 8);
        file.AddNote(0, 60, 0, 9 * kEighth);
        file.AddNote(0, 62, 9 * kEighth, 3 * kEighth);
        file.AddNote(0, 64, 12 * kEighth, 6 * kEighth);
        cases.push_back({"nine eighths in 9/8", file, {2, {"Piano"}, {false}}});
    }
    {
        // Dotted values that start off the beat group and cross it, in 6/8, 12/8 and 3/4.
        SmallMidiFile file = OneTrack(6, 8);
        file.AddNote(0, 60, 0, kEighth);
        file.AddNote(0, 62, kEighth, 3 * kEighth);
        file.AddNote(0, 64, 4 * kEighth, 2 * kEighth);
        file.Meter(6 * kEighth, 12, 8);
        file.AddNote(0, 65, 6 * kEighth, kEighth);
        file.AddNote(0, 67, 7 * kEighth, 6 * kEighth);  // a dotted half from the second eighth
        file.AddNote(0, 69, 13 * kEighth, 5 * kEighth);
        file.Meter(18 * kEighth, 3, 4);
        file.AddNote(0, 71, 18 * kEighth, kQuarter);
        file.AddNote(0, 72, 18 * kEighth + kQuarter, 3 * kEighth);  // a dotted quarter on the second beat
        file.AddNote(0, 74, 18 * kEighth + kQuarter + 3 * kEighth, kEighth);
        cases.push_back({"dotted values across beat groups", file, {3, {"Piano"}, {false}}});
    }
    {
        // A five-note cluster on the fourth beat held over the barline, then a chord later in the second measure:
        // in one voice the cluster is tied over the barline, not merged into a chord of the next measure.
        SmallMidiFile file = OneTrack(4, 4);
        file.AddNote(0, 55, 0, 3 * kQuarter);
        for (int pitch : {60, 62, 64, 65, 67})
            file.AddNote(0, pitch, 3 * kQuarter, 2 * kQuarter);
        for (int pitch : {72, 76})
            file.AddNote(0, pitch, 6 * kQuarter, 2 * kQuarter);
        cases.push_back({"chords at a barline", file, {2, {"Piano"}, {false}}});
    }
    {
        // A note tied from a 3/8 measure into a 4/4 measure.
        SmallMidiFile file = OneTrack(3, 8);
        file.Meter(3 * kEighth, 4, 4);
        file.AddNote(0, 59, 0, kEighth);
        file.AddNote(0, 60, kEighth, 2 * kEighth + kQuarter);
        file.AddNote(0, 62, 3 * kEighth + kQuarter, 3 * kQuarter);
        cases.push_back({"tie across a meter change", file, {2, {"Piano"}, {false}}});
    }
    {
        // Strings, a violin, a program without a template and a drum track on channel 10 (no drum template: both
        // stay on the piano's, which transposes nothing).
        SmallMidiFile file(kDivision);
        file.Meter(0, 4, 4);
        const int strings = file.AddTrack("Strings", 0, 48);
        const int violin = file.AddTrack("Solo", 1, 40);
        const int lead = file.AddTrack("Lead", 2, 80);
        const int drums = file.AddTrack("Drums", 9, 0);
        file.AddNote(strings, 55, 0, 4 * kQuarter);
        file.AddNote(violin, 76, 0, 2 * kQuarter);
        file.AddNote(violin, 79, 2 * kQuarter, 2 * kQuarter);
        file.AddNote(lead, 72, 0, 4 * kQuarter);
        for (int beat = 0; beat < 4; ++beat) {
            file.AddNote(drums, 36, beat * kQuarter, kEighth);
            file.AddNote(drums, 42, beat * kQuarter, kEighth);
            file.AddNote(drums, 38, beat * kQuarter + kEighth, kEighth);
        }
        cases.push_back({"strings and a drum track", file,
                         {1, {"Strings", "Violin", "Piano", "Piano"}, {false, false, false, true}}});
    }
    {
        // The end of track in the second measure: the score ends with that measure, filled with rests.
        SmallMidiFile file = OneTrack(4, 4);
        file.AddNote(0, 60, 0, 4 * kQuarter);
        file.AddNote(0, 62, 4 * kQuarter, kQuarter);
        file.EndOfTrack(6 * kQuarter);
        cases.push_back({"end of track inside a bar", file, {2, {"Piano"}, {false}}});
    }
    {
        // The music and the tracks end on a barline: no empty measure after it.
        SmallMidiFile file = OneTrack(4, 4);
        file.AddNote(0, 60, 0, 4 * kQuarter);
        file.AddNote(0, 62, 4 * kQuarter, 4 * kQuarter);
        cases.push_back({"end of track on the barline", file, {2, {"Piano"}, {false}}});
    }
    return cases;
}

TEST(MidiConversionTable, EveryNoteEveryMeasureAndEveryInstrumentComesThrough)
{
    const auto folder = testsupport::FreshOutputFolder("midiconvtable");
    int n = 0;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const auto path = folder / ("case" + std::to_string(n++) + ".mid");
        {
            const std::vector<std::uint8_t> bytes = c.file.Bytes();
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        CConversionDoc doc(0, 0);
        ASSERT_TRUE(Read(*doc.midi, path));
        ASSERT_EQ(doc.Convert(CMidiToScoreOptions()), 1);
        ASSERT_EQ(doc.Score().GetPartCount(), 1);
        const CPart& part = *doc.Score().GetPart(0);

        const TNotes expected = FileNotes(c.file);
        EXPECT_EQ(ScoreNotes(part), expected) << "score:" << Describe(ScoreNotes(part))
                                              << "\nfile: " << Describe(expected);
        const std::vector<std::string> unfilled = testsupport::UnfilledMeasures(part);
        EXPECT_TRUE(unfilled.empty()) << unfilled.front();
        EXPECT_EQ(doc.Grid().GetSystemCount(), c.expected.columns);

        ASSERT_EQ(doc.Grid().GetStaffCount(), static_cast<int>(c.expected.templates.size()));
        const CInstrumentTemplateTable& templates = doc.Score().GetInstrumentTemplates();
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s) {
            CStaff& staff = doc.Staff(s);
            ASSERT_NE(staff.GetTemplateEntry(), nullptr) << "staff " << s;
            const std::string name = templates.GetName(staff.GetTemplateIndex());
            EXPECT_EQ(name, c.expected.templates[static_cast<std::size_t>(s)]) << "staff " << s;
            EXPECT_EQ(staff.GetInstrument(0)->IsPercussion(), c.expected.percussion[static_cast<std::size_t>(s)])
                << "staff " << s;
            EXPECT_EQ(staff.GetInstrument(0)->GetProgram(), c.file.Tracks()[static_cast<std::size_t>(s)].program)
                << "staff " << s;
        }

        miditest::CMidiDoc back;
        ASSERT_TRUE(TwinThroughFile(doc, back, "twin" + std::to_string(n) + ".mid"));
        EXPECT_EQ(ModelNotes(*back.midi), expected) << "export:" << Describe(ModelNotes(*back.midi));
    }
}

}  // namespace
