// The notation of converted MIDI measures: note values split at the beats and tied, rests, chords and voices,
// clefs, key signatures and transposition, hidden measures and staves.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>
#include <utility>
#include <string>

#include "MidiToScoreFixture.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "midi/MidiMetaEvent.h"
#include "midi/convert/MidiTrackConversion.h"
#include "midi/convert/MidiVoiceAssignment.h"
#include "midi/convert/MidiVoiceWriter.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunk.h"
#include "notation/TieChunkData.h"
#include "undo/OperationTransaction.h"

using namespace convtest;

namespace {

struct Written {
    std::int32_t start, length;
};

struct Note {
    std::int32_t start, length;
    int pitch;
};

TEST(MidiMeasureNotation, NotesAreSplitAtTheBeatsAndTied)
{
    // 4/4 at division 120; pictures in wholes / 512 (a quarter is 128).
    struct Case {
        const char* what;
        std::vector<Written> notes;
        const char* expected;
    };
    const Case cases[] = {
        {"a quarter on beat 1", {{0, 120}}, "0:128[60] 128:r384"},
        {"a half from the second eighth", {{60, 240}}, "0:r64 64:64[60]~ 128:128[60]~ 256:64[60] 320:r192"},
        {"a dotted half on beat 1", {{0, 360}}, "0:384[60] 384:r128"},
        {"five eighths on beat 1", {{0, 300}}, "0:256[60]~ 256:64[60] 320:r192"},
        {"a half on beat 2", {{120, 240}}, "0:r128 128:256[60] 384:r128"},
        {"a whole", {{0, 480}}, "0:512[60]"},
        {"two quarters apart", {{0, 120}, {360, 120}}, "0:128[60] 128:r256 384:128[60]"},
    };
    for (const Case& c : cases) {
        CConversionDoc doc;
        for (const Written& note : c.notes)
            doc.Note(0, note.start, note.length);
        ASSERT_EQ(doc.Convert(), 1) << c.what;
        EXPECT_EQ(doc.Voice(0), c.expected) << c.what;
    }
}

TEST(MidiMeasureNotation, InEighthTimesPositionsAndLengthsShareOneUnit)
{
    // 6/8 at division 120: a dotted eighth at tick 90 is a sixteenth tied to an eighth on the next beat.
    CConversionDoc doc;
    doc.TimeSignature(0, 6, 8);
    doc.Note(0, 90, 90);
    ASSERT_EQ(doc.Convert(), 1);
    EXPECT_EQ(doc.Voice(0), "0:r96 96:32[60]~ 128:64[60] 192:r192");
}

TEST(MidiMeasureNotation, ANoteOverABarlineIsWrittenInEachMeasureAndTiedOverIt)
{
    CConversionDoc doc(2);
    doc.Note(0, 360, 240);  // the last beat of measure 1 and the first of measure 2
    ASSERT_EQ(doc.Convert(), 1);
    EXPECT_EQ(doc.Voice(0), "0:r384 384:128[60]~");
    EXPECT_EQ(doc.Voice(1), "0:128[60] 128:r384");
}

TEST(MidiMeasureNotation, AnEmptyMeasureOfAPlayingStaffGetsItsWholeRestAndStaysShown)
{
    CConversionDoc doc(2);
    doc.Note(0, 0, 480);
    ASSERT_EQ(doc.Convert(), 1);
    EXPECT_EQ(doc.Voice(1), "0:r512");
    EXPECT_TRUE(doc.Measure(1).IsVisible());
}

TEST(MidiMeasureNotation, ChordsAndVoices)
{
    struct Case {
        const char* what;
        std::vector<Note> notes;
        const char* voice0;
        const char* voice1;
    };
    const Case cases[] = {
        {"same start and end: one chord", {{0, 480, 60}, {0, 480, 64}}, "0:512[60,64]", ""},
        {"same start, other ends: two voices", {{0, 480, 60}, {0, 240, 64}}, "0:256[64] 256:r256", "0:512[60]"},
        {"equal pitches: two voices", {{0, 480, 60}, {0, 480, 60}}, "0:512[60]", "0:512[60]"},
        {"an overlapping later note: a second voice",
         {{0, 480, 60}, {120, 240, 67}},
         "0:r128 128:256[67] 384:r128",
         "0:512[60]"},
        {"a lower later note", {{0, 480, 67}, {120, 240, 60}}, "0:512[67]", "0:r128 128:256[60] 384:r128"},
    };
    for (const Case& c : cases) {
        CConversionDoc doc;
        for (const Note& note : c.notes)
            doc.Note(0, note.start, note.length, note.pitch);
        ASSERT_EQ(doc.Convert(3), 1) << c.what;
        // Which of the two the score makes its upper voice is the score's own ordering of voices.
        EXPECT_EQ((std::multiset<std::string>{doc.Voice(0, 0), doc.Voice(0, 1)}),
                  (std::multiset<std::string>{c.voice0, c.voice1}))
            << c.what;
        EXPECT_EQ(doc.Voice(0, 2), "") << c.what;
    }
}

TEST(MidiVoiceAssignment, VoicesFollowOverlapsPitchesAndTheMaximum)
{
    struct Case {
        const char* what;
        int maxVoice;
        std::vector<Note> notes;
        std::vector<int> voices;
    };
    const Case cases[] = {
        {"one voice: the overlapping note gets none", 0, {{0, 240, 60}, {120, 240, 64}}, {0, -1}},
        {"a note after the first ended takes voice 0 again", 0, {{0, 120, 60}, {120, 240, 64}}, {0, 0}},
        {"overlap with room: voice 1", 3, {{0, 240, 60}, {120, 240, 64}}, {0, 1}},
        {"a chord shares its voice", 3, {{0, 240, 60}, {0, 240, 64}, {0, 240, 67}}, {0, 0, 0}},
        {"the same pitch twice in a chord", 3, {{0, 240, 60}, {0, 240, 60}}, {0, 1}},
        {"the same pitch with no voice free keeps the chord's", 0, {{0, 240, 60}, {0, 240, 60}}, {0, 0}},
        {"three overlapping notes with two voices", 1, {{0, 480, 60}, {60, 360, 62}, {120, 120, 64}}, {0, 1, -1}},
    };
    for (const Case& c : cases) {
        CConversionDoc doc;
        std::vector<CMidiNote*> notes;
        for (const Note& note : c.notes)
            notes.push_back(doc.Note(0, note.start, note.length, note.pitch));
        AssignTrackVoices(*doc.Track(), c.maxVoice);
        std::vector<int> voices;
        for (const CMidiNote* note : notes)
            voices.push_back(note->GetVoice());
        EXPECT_EQ(voices, c.voices) << c.what;
    }
}

TEST(MidiVoiceAssignment, AChordAloneSpreadsOverTheVoicesTheMeasureUses)
{
    // Voice 1 is used earlier in the measure; the chord on beat 3 stands alone, so its last note moves there.
    CConversionDoc doc;
    CMidiNote* low = doc.Note(0, 0, 120, 48);
    CMidiNote* high = doc.Note(0, 0, 60, 72);
    CMidiNote* chordLow = doc.Note(0, 240, 120, 60);
    CMidiNote* chordHigh = doc.Note(0, 240, 120, 64);
    AssignTrackVoices(*doc.Track(), 3);
    EXPECT_EQ(low->GetVoice(), 0);
    EXPECT_EQ(high->GetVoice(), 1);
    EXPECT_EQ(chordLow->GetVoice(), 0);
    EXPECT_EQ(chordHigh->GetVoice(), 1);
}

TEST(MidiMeasureNotation, TheClefFollowsTheAveragePitch)
{
    struct Case {
        std::vector<int> pitches;
        std::uint8_t clef;
    };
    const Case cases[] = {{{60}, CClefChunk::kTreble}, {{48, 72}, CClefChunk::kTreble}, {{59}, CClefChunk::kBass},
                          {{40, 79}, CClefChunk::kBass}, {{}, CClefChunk::kBass}};
    for (const Case& c : cases) {
        CConversionDoc doc;
        std::int32_t start = 0;
        for (int pitch : c.pitches) {
            doc.Note(0, start, 120, pitch);
            start += 120;
        }
        ASSERT_EQ(doc.Convert(), 1);
        const CClefChunk* clef = doc.Measure(0).GetStartClef();
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(clef->GetType(), c.clef) << c.pitches.size() << " notes";
    }
}

TEST(MidiMeasureNotation, KeySignatureAndTranspositionOfTheInstrumentTemplate)
{
    struct Case {
        int key;
        int transposition;
        int count;
        std::uint8_t mode;
        int written;
    };
    const Case cases[] = {
        {2, 0, 2, CKeySignatureChunk::kSharps, 62},  // no template transposition
        {-3, 0, 3, CKeySignatureChunk::kFlats, 62},
        // A B flat instrument sounds a tone lower than written (-2): C major is written as D major, a tone higher.
        {0, -2, 2, CKeySignatureChunk::kSharps, 64},
        {-2, -2, 0, 0, 64},
        {6, -2, 4, CKeySignatureChunk::kFlats, 64},  // 8 sharps are written as 4 flats
        {0, 2, 2, CKeySignatureChunk::kFlats, 60},   // sounding a tone higher: written a tone lower, in B flat
        {0, -7, 1, CKeySignatureChunk::kSharps, 69}, // a horn in F: a fifth higher, in G
        {0, -12, 0, 0, 74},                          // an octave changes no key
    };
    for (const Case& c : cases) {
        CConversionDoc doc;
        CMidiInstrument* instrument = doc.Instrument(0, 80);
        doc.ProgramChange(instrument);
        doc.Note(0, 0, 480, 62, 1, instrument);
        doc.KeySignature(c.key);
        if (c.transposition) {
            CInstrumentTemplateTable& table = doc.Score().GetInstrumentTemplates();
            const int entry = table.Add();
            table.GetEntry(entry).program = 80;
            table.GetEntry(entry).transposition = static_cast<std::int16_t>(c.transposition);
        }
        ASSERT_EQ(doc.Convert(), 1);
        const CKeySignatureChunk* key = doc.Measure(0).GetKeySignature();
        if (c.count == 0) {
            EXPECT_TRUE(!key || key->GetCount() == 0) << c.key << "+" << c.transposition;
        } else {
            ASSERT_NE(key, nullptr) << c.key << "+" << c.transposition;
            EXPECT_EQ(key->GetCount(), c.count) << c.key << "+" << c.transposition;
            EXPECT_EQ(key->GetMode(), c.mode) << c.key << "+" << c.transposition;
        }
        EXPECT_EQ(doc.Voice(0), "0:512[" + std::to_string(c.written) + "]") << c.key << "+" << c.transposition;
    }
}

TEST(MidiMeasureNotation, KeySignaturesStayInForceUntilTheNextOne)
{
    // Key signatures (sharps positive) of the master track and of the staff's own track per system, and the one in
    // force at each measure of the staff's track; kNone where there is none.
    constexpr int kNone = 99;
    using Keys = std::array<int, 4>;
    struct Case {
        const char* what;
        Keys master, own, expected;
    };
    const Case cases[] = {
        {"the master's keys", {2, kNone, -3, kNone}, {kNone, kNone, kNone, kNone}, {2, 2, -3, -3}},
        {"the track's own key wins over the master's", {2, kNone, -3, kNone}, {kNone, -1, kNone, kNone},
         {2, -1, -1, -1}},
        {"the track's own keys", {kNone, kNone, kNone, kNone}, {4, kNone, kNone, 1}, {4, 4, 4, 1}},
        {"a master key after the first measure", {kNone, 5, kNone, kNone}, {kNone, kNone, kNone, kNone},
         {kNone, 5, 5, 5}},
        {"none", {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}, {kNone, kNone, kNone, kNone}},
    };
    for (const Case& c : cases) {
        CConversionDoc doc(4);
        for (int m = 0; m < 4; ++m) {
            for (const auto& [track, sharps] : {std::pair{0, c.master[m]}, std::pair{1, c.own[m]}}) {
                if (sharps == kNone)
                    continue;
                auto* key = new CMidiMetaKeySignature(doc.midi->NextObjectId());
                key->SetKey(sharps);
                key->SetTimes(0, 0);
                doc.part->GetTrack(track)->GetMeasureByIndex(m)->AddEvent(key);
            }
        }
        CKeySignatureWalk walk;
        for (int m = 0; m < 4; ++m) {
            const CMidiTrackEvent* key = walk.At(*doc.Track()->GetMeasureByIndex(m));
            EXPECT_EQ(key ? key->GetKey() : kNone, c.expected[m]) << c.what << ", measure " << m;
        }
    }
}

TEST(MidiMeasureNotation, WithoutInstrumentTemplatesTheStaffIsNamedAfterTheInstrument)
{
    CConversionDoc doc;
    doc.Score().SetInstrumentTemplates(CInstrumentTemplateTable::Empty());
    CMidiInstrument* instrument = doc.Instrument(0, 40);
    doc.ProgramChange(instrument);
    doc.Note(0, 0, 480, 67, 1, instrument);
    auto* name = new CMidiMetaText(doc.midi->NextObjectId(), 3);  // the track's name
    name->SetText("Violin");
    name->SetTimes(0, 0);
    doc.Track()->GetMeasureByIndex(0)->AddEvent(name);
    ASSERT_EQ(doc.Convert(), 1);
    EXPECT_EQ(doc.Staff().GetName(), "Violin");
    EXPECT_EQ(doc.Staff().GetAbbreviation(), "Violin");
    EXPECT_EQ(doc.Voice(0), "0:512[67]");
}

TEST(MidiMeasureNotation, TiesHaveTheirPiecesOnceTheStaffIsWritten)
{
    // Notes of five eighths are a half tied to an eighth in every measure; rows of two columns make the part lay
    // its rows out again after the notes are written.
    CConversionDoc doc(4, 2);
    for (int m = 0; m < 4; ++m) {
        doc.Note(m, 0, 300, 60, 1);
        doc.Note(m, 0, 300, 48, 2);
    }
    CMidiToScoreOptions options;
    options.measuresPerSystem = 2;
    ASSERT_EQ(doc.Convert(options), 1);
    for (int s = 0; s < 2; ++s) {
        CStaff& staff = doc.Staff(s);
        EXPECT_FALSE(staff.IsSpanningRebuildPending()) << s;
        auto pieces = [&staff] {
            std::vector<std::tuple<const CMeasure*, std::int32_t, std::int32_t>> all;
            for (int i = 0; i < staff.GetSpanningCount(); ++i) {
                for (const CLongChunk* piece : staff.GetSpanning(i)->GetSegments())
                    all.emplace_back(piece->GetMeasure(), piece->GetBeginX(), piece->GetEndX());
            }
            return all;
        };
        int ties = 0;
        for (int i = 0; i < staff.GetSpanningCount(); ++i) {
            if (dynamic_cast<const CTieChunkData*>(staff.GetSpanning(i))) {
                ++ties;
                EXPECT_EQ(staff.GetSpanning(i)->GetSegments().size(), 1u) << s << " " << i;
            }
        }
        EXPECT_EQ(ties, 4) << s;
        const auto written = pieces();
        staff.BuildSpanningSegments();
        EXPECT_EQ(pieces(), written) << "the pieces are laid out for the final column widths: " << s;
    }
}

TEST(MidiMeasureNotation, EmptyTracksGiveHiddenStaves)
{
    CConversionDoc doc(2, 2);
    doc.Note(0, 0, 480, 60, 1);
    ASSERT_EQ(doc.Convert(), 1);
    ASSERT_EQ(doc.Grid().GetStaffCount(), 2);
    EXPECT_TRUE(doc.Staff(0).HasVisibleMeasure());
    EXPECT_FALSE(doc.Staff(1).HasVisibleMeasure());
    EXPECT_EQ(doc.Voice(0, 0, 1), "0:r512") << "the hidden measures still hold their rest";
}

TEST(MidiMeasureNotation, SingleNoteValues)
{
    struct Case {
        std::int32_t length;
        bool single;
    };
    const Case cases[] = {{0, false},    {3, false},     {4, true},     {5, false},   {6, true},    {7, true},
                          {128, true},   {192, true},    {224, true},   {320, false}, {1024, true}, {1536, true},
                          {2047, false}, {2048, false}, {-128, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSingleNoteValue(c.length), c.single) << c.length;
}

TEST(MidiMeasureNotation, PiecesShorterThanA128thAreLeftOutAndNeverBecomeQuarters)
{
    CConversionDoc doc;
    ASSERT_EQ(doc.Convert(), 1);
    COperationTransaction transaction(nullptr, nullptr, &doc.Score().GetIdCounter());
    transaction.SetExplicitScore(&doc.Score());
    transaction.Begin(0);
    CMidiVoiceWriter writer(doc.Measure(0), transaction, 1, 4, 4, {});
    CNoteChunk* first = nullptr;
    CNoteChunk* last = nullptr;
    writer.WriteNote(72, 0, 4, first, last);
    EXPECT_NE(first, nullptr);
    writer.WriteNote(74, 128, 3, first, last);
    EXPECT_EQ(first, nullptr);
    writer.WriteNote(76, 256, 5, first, last);  // a 128th; the unit left over cannot be written
    EXPECT_EQ(first, last);
    transaction.End();
    EXPECT_EQ(VoicePicture(doc.Measure(0), 1), "0:4[72] 256:4[76]");
}

}  // namespace
