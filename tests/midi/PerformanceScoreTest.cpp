// Performance groups made from a score by its MIDI twin: the articulation marks and fermatas of stems, swing over
// beamed eighths, and what the notation-mode file leaves out.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "midi/DurationMidiGroups.h"
#include "midi/MidiAccent.h"
#include "midi/MidiFileWriter.h"
#include "midi/MidiGroupBases.h"
#include "midi/MidiSpanOrnaments.h"
#include "midi/StyleSwing.h"
#include "notation/BeamChunkData.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "tests/midi/PerformanceFixture.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace twintest;
using perftest::Played;
using perftest::PlayedNotes;

// Builds small scores, lets the MIDI twin derive its performance groups from them, and compares
// the played notes and tempos with the written ones. A test edits the score first and then calls
// Attach, which builds the twin; a later edit takes effect after MarkForRebuild and
// ProcessUpdates. Expected values are in ticks, with 120 to a quarter and 480 to a measure of four
// quarters. One test goes through real files, which an external program turns into text, and the
// swing tests share a document that adds, beams and swings stems in that order.
CMidiNote* Twin(const CStemChunk* stem, int n = 0)
{
    return MidiNoteOf(stem->GetNote(n));
}

// Sets one byte of the stem's articulation record (and an option byte when given).
void Mark(CStemChunk* stem, int byte, std::int8_t value, int optionByte = -1, std::int8_t option = 0)
{
    // The record is copied, changed and set as a whole, so marks set earlier on the stem stay in
    // place.
    CStemArticulations record = stem->GetArticulations();
    record.bytes[static_cast<std::size_t>(byte)] = value;
    if (optionByte >= 0)
        record.bytes[static_cast<std::size_t>(optionByte)] = option;
    stem->SetArticulations(record);
}

TEST(ScorePerformance, ArticulationMarksMakeTheirGroupsWhenTheTwinIsBuilt)
{
    TwinDocument doc;
    CStemChunk* staccato = doc.AddStem(0, 1000, 4, 8);  // another pitch: the tenuto below overlaps no note
    CStemChunk* accent = doc.AddStem(0, 7000, 4);
    CStemChunk* plain = doc.AddStem(0, 13000, 4);
    // Byte 0 switches the staccato on and byte 10 holds its percentage: 50 percent of 120 ticks is
    // the 60 expected below.
    Mark(staccato, 0, -1, 10, 50);
    // Byte 12 holds the accent's increase in percent: 85 raised by 20 percent is 102.
    Mark(accent, 1, -1, 12, 20);
    doc.Attach();

    ASSERT_NE(staccato->GetMidiGroups(), nullptr);
    ASSERT_EQ(staccato->GetMidiGroups()->GetArticulationGroups().size(), 1u);
    EXPECT_EQ(staccato->GetMidiGroups()->GetArticulationGroups()[0]->GetKind(), 7);
    ASSERT_EQ(accent->GetMidiGroups()->GetArticulationGroups().size(), 1u);
    EXPECT_EQ(accent->GetMidiGroups()->GetArticulationGroups()[0]->GetKind(), 6);
    // A stem without marks may have no group holder at all or an empty one; both count as no
    // articulation.
    EXPECT_TRUE(plain->GetMidiGroups() == nullptr || plain->GetMidiGroups()->GetArticulationGroups().empty());

    EXPECT_EQ(Twin(staccato)->GetLength(), 60);
    EXPECT_EQ(Twin(staccato)->GetWrittenLength(), 120) << "the written value stays";
    EXPECT_EQ(Twin(accent)->GetVelocity(), 102);
    EXPECT_EQ(Twin(accent)->GetWrittenVelocity(), 85);
    EXPECT_EQ(Twin(plain)->GetVelocity(), 85);
    EXPECT_EQ(Twin(plain)->GetLength(), 120);

    // A measure rebuilt from the score plays the marks again, not twice.
    doc.Twin(0)->MarkForRebuild(true);
    doc.Midi().ProcessUpdates(true);
    // Marks applied to values already changed would give 30 ticks here and a velocity of 122
    // below, so the rebuild has to start from the written ones.
    EXPECT_EQ(Twin(staccato)->GetLength(), 60);
    EXPECT_EQ(Twin(accent)->GetVelocity(), 102);

    // A changed record changes the groups at the next rebuild.
    Mark(staccato, 0, 0);
    // Byte 10 still holds 50, but with byte 0 cleared it makes no group, so the tenuto is the one
    // left. Its 10 percent in byte 11 lengthens 120 to 132.
    Mark(staccato, 4, -1, 11, 10);
    doc.Twin(0)->MarkForRebuild(true);
    doc.Midi().ProcessUpdates(true);
    ASSERT_EQ(staccato->GetMidiGroups()->GetArticulationGroups().size(), 1u);
    EXPECT_EQ(staccato->GetMidiGroups()->GetArticulationGroups()[0]->GetKind(), 8);
    EXPECT_EQ(Twin(staccato)->GetLength(), 132);
}

// A two-note tremolo between two half notes gets its MIDI group when the twin is built: each note lasts a
// quarter in the tremolo, and the two alternate in notes of 40 ticks every 60 over both.
TEST(ScorePerformance, ATwoNoteTremoloAlternatesItsHalfNotes)
{
    TwinDocument doc;
    CStemChunk* first = doc.AddStem(0, 1000, 3, 4);
    CStemChunk* second = doc.AddStem(0, 13000, 3, 8);
    // The tremolo is created with undo, so it needs an open transaction.
    doc.Transaction().Begin(44000);
    ASSERT_NE(CreateTremoloWithUndo(doc.Transaction(), first, second), nullptr);
    doc.Transaction().End();
    // The tremolo changes how long its stems last, so the measure's events are brought up to date
    // before the twin is built from them.
    doc.At(0).UpdateVerticalEvents();
    doc.Attach();
    ASSERT_NE(first->GetTremolo(), nullptr);
    auto* group = dynamic_cast<CMidiAltTremolo*>(first->GetTremolo()->GetMidiPartner());
    ASSERT_NE(group, nullptr);
    const int low = Twin(first)->GetPitch();
    const int high = Twin(second)->GetPitch();
    std::vector<Played> played = PlayedNotes(*doc.Twin(0));
    std::sort(played.begin(), played.end(), [](const Played& a, const Played& b) { return a.start < b.start; });
    // With each note counting as a quarter, the pair covers 240 ticks, which gives four notes 60
    // apart. The second note itself plays the last one, at 180.
    EXPECT_EQ(played, (std::vector<Played>{{0, 40, low}, {60, 40, high}, {120, 40, low}, {180, 40, high}}));
}

// Note-ons of a file as midicsv reads them: (tick, key, length up to the note's note-off).
std::vector<Played> NotesInFile(const std::filesystem::path& path)
{
    QProcess midicsv;
    midicsv.start("midicsv", QStringList{QString::fromStdString(path.string())});
    // Waits at most 20 seconds. The midicsv program has to be installed where the system finds it,
    // or the test fails here.
    EXPECT_TRUE(midicsv.waitForFinished(20000));
    EXPECT_EQ(midicsv.exitCode(), 0) << midicsv.readAllStandardError().toStdString();
    std::istringstream csv(midicsv.readAllStandardOutput().toStdString());
    std::vector<Played> notes;
    for (std::string line; std::getline(csv, line);) {
        std::istringstream fields(line);
        std::string track, time, kind, channel, key, velocity;
        std::getline(fields, track, ',');
        std::getline(fields, time, ',');
        std::getline(fields, kind, ',');
        // The fields are split at the commas alone, so the space that midicsv writes after a comma
        // stays in the name. Other records are skipped before their fields are converted to
        // numbers.
        if (kind != " Note_on_c" && kind != " Note_off_c")
            continue;
        std::getline(fields, channel, ',');
        std::getline(fields, key, ',');
        std::getline(fields, velocity, ',');
        const int tick = std::stoi(time);
        const int pitch = std::stoi(key);
        // A note-on with velocity zero is a note-off by the MIDI standard, so it falls through to
        // the search below.
        if (kind == " Note_on_c" && std::stoi(velocity) > 0) {
            // A length of -1 marks a note still sounding. One that is never ended keeps it and so
            // fails the comparison.
            notes.push_back({tick, -1, pitch});
            continue;
        }
        // Ends the earliest open note of this pitch and stops, so one note-off never closes two
        // notes. Track and channel are not compared, which suffices for a file with a single
        // voice.
        for (Played& open : notes) {
            if (open.pitch == pitch && open.length < 0) {
                open.length = tick - open.start;
                break;
            }
        }
    }
    return notes;
}

TEST(ScorePerformance, TheNotationFileLeavesOutWhatGroupsMade)
{
    TwinDocument doc;
    CStemChunk* stem = doc.AddStem(0, 1000, 4);
    Mark(stem, 5, -1);  // an inverted mordent: three played notes
    doc.Attach();
    const int pitch = Twin(stem)->GetPitch();
    const std::filesystem::path folder = testsupport::FreshOutputFolder("midi-performance");

    CMidiFileWriter played(&doc.Midi());
    ASSERT_TRUE(played.Write(false, (folder / "played.mid").string()));
    const std::vector<Played> heard = NotesInFile(folder / "played.mid");
    // An assertion, because the three entries are indexed next.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].start, 0);
    EXPECT_EQ(heard[0].length, 15);
    EXPECT_EQ(heard[1].start, 15);
    EXPECT_EQ(heard[2].start, 30);
    EXPECT_EQ(heard[2].length, 90);
    EXPECT_EQ(heard[2].pitch, pitch);

    // The same twin is written again with the flag set: the two made notes are left out, and the
    // source appears with its written 120 ticks instead of the 15 it plays.
    CMidiFileWriter written(&doc.Midi());
    ASSERT_TRUE(written.Write(true, (folder / "written.mid").string()));
    EXPECT_EQ(NotesInFile(folder / "written.mid"), (std::vector<Played>{{0, 120, pitch}}));
}

TEST(ScorePerformance, AFermataSlowsTheTempoOfItsStem)
{
    TwinDocument doc;
    // One quarter rest comes first, so the stem starts at tick 120.
    CStemChunk* stem = doc.AddAfterRests(0, 1, 4);
    stem->SetFermata(-1);
    stem->SetFermataSlowdown(50);
    doc.Attach();
    std::vector<perftest::TempoFact> made;
    // Keeps the tempo events that a group made, so any other tempo in the part does not matter.
    for (const perftest::TempoFact& fact : perftest::TempoFacts(doc.MidiPart()))
        if (fact.made)
            made.push_back(fact);
    // The slowdown of 50 percent turns 120 beats per minute into 60 for the stem's quarter, and
    // the old tempo returns where it ends, at 240.
    EXPECT_EQ(made, (std::vector<perftest::TempoFact>{{120, 60, true}, {240, 120, true}}));
    EXPECT_NE(stem->GetMidiGroups()->GetFermata(), nullptr);
}

// A measure of eighths (code 5) and other values, the eighths beamed as asked, with swing switched on.
struct SwingDocument : TwinDocument {
    explicit SwingDocument(int columns = 1) : TwinDocument(1, columns) {}
    CStemChunk* Add(int column, std::int32_t code, std::int32_t dots = 0)
    {
        // The count moves each new stem 2000 units to the right of the one before, so stems added
        // in a row keep their order.
        CStemChunk* stem = AddStem(column, 1000 + 2000 * count++, code);
        if (dots)
            stem->SetDots(dots);
        // Runs after the dots are set, since they change where the following stems fall in time.
        At(column).UpdateVerticalEvents();
        return stem;
    }
    void Beam(const std::vector<CStemChunk*>& stems)
    {
        auto* beam = new CBeamChunkData(NewId());  // the staff owns it
        beam->SetStaff(At(0).GetStaff());
        for (CStemChunk* stem : stems)
            beam->AddStem(stem);
    }
    void Swing()
    {
        // The twin must exist before swing can be switched on, and the notes change when the
        // updates are processed.
        Attach();
        Midi().ToggleSwing();
        Midi().ProcessUpdates(true);
    }
    int count = 0;
};

TEST(Swing, BeamedPairsOfEighthsPlayLongShort)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> codes;  // 5 eighth, 4 quarter, 6 sixteenth; negative: dotted
        std::vector<std::vector<int>> beams;  // indexes of beamed stems
        std::vector<Played> expected;
    };
    // Two beamed eighths share their 120 ticks as 80 and 40 instead of 60 and 60. An eighth left
    // over in a beam of three stays at 60, and a dotted eighth with a sixteenth keeps 90 and 30.
    // The zero pitches are filled in below.
    const std::vector<Case> cases{
        {"pair", {5, 5}, {{0, 1}}, {{0, 80, 0}, {80, 40, 0}}},
        {"unbeamed", {5, 5}, {}, {{0, 60, 0}, {60, 60, 0}}},
        {"four", {5, 5, 5, 5}, {{0, 1, 2, 3}}, {{0, 80, 0}, {80, 40, 0}, {120, 80, 0}, {200, 40, 0}}},
        {"three", {5, 5, 5}, {{0, 1, 2}}, {{0, 80, 0}, {80, 40, 0}, {120, 60, 0}}},
        {"dotted", {-5, 6}, {{0, 1}}, {{0, 90, 0}, {90, 30, 0}}},
        {"quarters", {4, 4}, {{0, 1}}, {{0, 120, 0}, {120, 120, 0}}},
        {"after a quarter", {4, 5, 5}, {{1, 2}}, {{0, 120, 0}, {120, 80, 0}, {200, 40, 0}}},
    };
    for (const Case& c : cases) {
        SwingDocument doc;
        std::vector<CStemChunk*> stems;
        // A negative code carries one dot: -5 becomes an eighth with a dot, 60 + 30 = 90 ticks.
        for (std::int32_t code : c.codes)
            stems.push_back(doc.Add(0, code < 0 ? -code : code, code < 0 ? 1 : 0));
        for (const auto& beam : c.beams) {
            std::vector<CStemChunk*> members;
            for (int i : beam)
                members.push_back(stems[static_cast<std::size_t>(i)]);
            doc.Beam(members);
        }
        doc.Swing();
        std::vector<Played> expected = c.expected;
        // Works by index because each stem here plays exactly one note, in the order the stems
        // were added.
        for (std::size_t i = 0; i < expected.size(); ++i)
            expected[i].pitch = Twin(stems[i])->GetPitch();
        EXPECT_EQ(PlayedNotes(*doc.Twin(0)), expected) << c.name;
        for (const CStemChunk* stem : stems) {
            EXPECT_EQ(Twin(stem)->GetWrittenLength(), doc.Twin(0)->ScoreUnitsToTicks(stem->GetDurationTicks(false)))
                << c.name << ": the written length stays";
        }
    }
}

TEST(Swing, ATiedPairIsNotSwungAndTheNextEighthStartsANewPair)
{
    SwingDocument doc;
    std::vector<CStemChunk*> stems;
    for (int i = 0; i < 4; ++i)
        stems.push_back(doc.Add(0, 5));
    doc.Beam(stems);
    doc.Transaction().Begin(44000);
    // The tie joins the first two of the four beamed eighths, so they stay at 60 each and the
    // pairing starts afresh with the third.
    stems[0]->GetNote(0)->TieTo(doc.Transaction(), stems[1]->GetNote(0), false);
    doc.Transaction().End();
    doc.Swing();
    const int pitch = Twin(stems[0])->GetPitch();
    EXPECT_EQ(PlayedNotes(*doc.Twin(0)),
              (std::vector<Played>{{0, 60, pitch}, {60, 60, pitch}, {120, 80, pitch}, {200, 40, pitch}}));
}

TEST(Swing, APairAcrossTheBarlineIsSwungByTheSecondMeasureAndSwitchingOffPlaysStraight)
{
    SwingDocument doc(2);
    for (int i = 0; i < 3; ++i)
        doc.Add(0, 4);
    // This eighth fills the measure up to 420 and stays out of the beam, so the pair is the last
    // eighth of one measure and the first of the next.
    doc.Add(0, 5);
    CStemChunk* first = doc.Add(0, 5);
    // The horizontal places start over in the new measure.
    doc.count = 0;
    CStemChunk* second = doc.Add(1, 5);
    doc.Beam({first, second});
    doc.Swing();
    CMidiNote* a = Twin(first);
    CMidiNote* b = Twin(second);
    // The long note needs 80 ticks from 420 but the barline is at 480, so 60 stay here and the
    // other 20 become a tied piece in the next measure. The short note then starts at 20 and plays
    // 40, up to its written end at 60.
    EXPECT_EQ(a->GetLength(), 60) << "it fills its measure";
    auto* piece = dynamic_cast<CMidiNote*>(a->GetNextPiece());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetMeasure(), doc.Twin(1));
    EXPECT_EQ(piece->GetLength(), 20);
    EXPECT_EQ(piece->GetOwnerGroup(), doc.Midi().GetSwing());
    EXPECT_EQ(b->GetStart(), 20);
    EXPECT_EQ(b->GetLength(), 40);

    // Changing either measure marks the other one.
    doc.Twin(1)->MarkForRebuild(true);
    EXPECT_TRUE(doc.Twin(0)->IsRebuildPending());
    doc.Midi().ProcessUpdates(true);
    EXPECT_EQ(b->GetStart(), 20) << "swung again, not twice";
    // The whole chain is 60 + 20, counted over both pieces.
    EXPECT_EQ(a->GetChainLength(0), 80);

    doc.Midi().ToggleSwing();
    // The swing is gone at once, but the notes go back to their straight lengths when the updates
    // are processed.
    EXPECT_EQ(doc.Midi().GetSwing(), nullptr);
    doc.Midi().ProcessUpdates(true);
    EXPECT_EQ(a->GetChainLength(0), 60);
    EXPECT_EQ(b->GetStart(), 0);
    EXPECT_EQ(b->GetLength(), 60);
}

TEST(Swing, TupletEighthsAreNotSwung)
{
    // A triplet of eighths: the tuplet makes them 40 ticks each.
    struct Triplet : ITupletGroup {
        // Three notes in the time of two make an eighth 60 * 2 / 3 = 40 ticks.
        std::int32_t GetTupletNotes() const override { return 3; }
        std::int32_t GetTupletInTimeOf() const override { return 2; }
        void AddMember(CDurationChunk*) override {}
        void RemoveMember(CDurationChunk*) override {}
    } triplet;
    SwingDocument doc;
    std::vector<CStemChunk*> stems;
    for (int i = 0; i < 3; ++i) {
        stems.push_back(doc.Add(0, 5));
        stems.back()->AddTuplet(&triplet);
    }
    // The tuplet was set after Add had updated the measure, so the places in time are worked out
    // again.
    doc.At(0).UpdateVerticalEvents();
    doc.Beam(stems);
    doc.Swing();
    const int pitch = Twin(stems[0])->GetPitch();
    EXPECT_EQ(PlayedNotes(*doc.Twin(0)), (std::vector<Played>{{0, 40, pitch}, {40, 40, pitch}, {80, 40, pitch}}));
    // The stems refer to a local object of this test, so they are released from it before it goes.
    for (CStemChunk* stem : stems)
        stem->RemoveTuplet(&triplet);
}

}  // namespace
