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

// A note in ticks from the start of its measure, for cases in which the pitch does not matter;
// these use the fixture's default, which shows as 60 in the pictures.
struct Written {
    std::int32_t start, length;
};

// The same with a pitch, for cases in which chords, voices or spelling depend on it.
struct Note {
    std::int32_t start, length;
    int pitch;
};

// Each case is converted in a document of its own, and voice 0 is compared as a picture of
// start:length, with pitches in brackets, r for a rest and ~ for a tie to the next note.
TEST(MidiMeasureNotation, NotesAreSplitAtTheBeatsAndTied)
{
    // 4/4 at division 120; pictures in wholes / 512 (a quarter is 128).
    struct Case {
        const char* what;
        std::vector<Written> notes;
        const char* expected;
    };
    // Ticks become picture units by 128 / 120. In the second case, tick 60 gives 64 and 240 ticks
    // give 256, written as 64 up to beat 2, 128 for the beat and 64 after it, with ties between.
    // The rest from 320 fills the measure to 512.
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
    // Start and length of 90 ticks both become 96 units. The note is cut at 128, tick 120, into 32
    // and 64 units, ends at 192, and the rest of 192 fills the 6/8 measure of 384.
    doc.Note(0, 90, 90);
    ASSERT_EQ(doc.Convert(), 1);
    EXPECT_EQ(doc.Voice(0), "0:r96 96:32[60]~ 128:64[60] 192:r192");
}

TEST(MidiMeasureNotation, ANoteOverABarlineIsWrittenInEachMeasureAndTiedOverIt)
{
    CConversionDoc doc(2);
    // The note sounds from tick 360 to 600, which is 120 ticks on either side of the barline at
    // 480. The tie mark belongs to the piece it starts from, so the second measure shows none.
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
    // The whole rest is 512 units long. The measure has no note, but it stays visible because the
    // staff plays elsewhere.
    EXPECT_EQ(doc.Voice(1), "0:r512");
    EXPECT_TRUE(doc.Measure(1).IsVisible());
}

// Notes share a chord when start and end agree and the pitches differ. In the other cases the
// notes need two voices, each filled up with its own rests.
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
        // The argument leaves room for more voices than any case needs, so the empty voice 2
        // checked below shows that no extra one is opened.
        ASSERT_EQ(doc.Convert(3), 1) << c.what;
        // Which of the two the score makes its upper voice is the score's own ordering of voices.
        EXPECT_EQ((std::multiset<std::string>{doc.Voice(0, 0), doc.Voice(0, 1)}),
                  (std::multiset<std::string>{c.voice0, c.voice1}))
            << c.what;
        EXPECT_EQ(doc.Voice(0, 2), "") << c.what;
    }
}

// The voices are read from the MIDI notes straight after the assignment, without a conversion to a
// score in between.
TEST(MidiVoiceAssignment, VoicesFollowOverlapsPitchesAndTheMaximum)
{
    struct Case {
        const char* what;
        // The highest voice number allowed, not a count: 0 permits one voice and 1 permits two.
        int maxVoice;
        std::vector<Note> notes;
        std::vector<int> voices;
    };
    // In the last case the notes last from 0 to 480, 60 to 420 and 120 to 240. The first two take
    // voices 0 and 1, the third overlaps both, and with no voice left it goes to voice 0.
    const Case cases[] = {
        {"one voice: the overlapping note shares it", 0, {{0, 240, 60}, {120, 240, 64}}, {0, 0}},
        {"a note after the first ended takes voice 0 again", 0, {{0, 120, 60}, {120, 240, 64}}, {0, 0}},
        {"overlap with room: voice 1", 3, {{0, 240, 60}, {120, 240, 64}}, {0, 1}},
        {"a chord shares its voice", 3, {{0, 240, 60}, {0, 240, 64}, {0, 240, 67}}, {0, 0, 0}},
        {"the same pitch twice in a chord", 3, {{0, 240, 60}, {0, 240, 60}}, {0, 1}},
        {"the same pitch with no voice free keeps the chord's", 0, {{0, 240, 60}, {0, 240, 60}}, {0, 0}},
        {"three overlapping notes with two voices: the third joins the first",
         1,
         {{0, 480, 60}, {60, 360, 62}, {120, 120, 64}},
         {0, 1, 0}},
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
    // These two notes start together but end at 120 and 60, so they can't be one chord and the
    // higher one opens voice 1.
    CMidiNote* low = doc.Note(0, 0, 120, 48);
    CMidiNote* high = doc.Note(0, 0, 60, 72);
    // In a measure that used no second voice, this chord would stay whole in voice 0. Here it is
    // divided, the lower note in voice 0 and the upper one in voice 1.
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
    // The limit is an average of 60: 48 and 72 just reach it and give a treble clef, while 40 and
    // 79 average 59.5 and give a bass clef, so the average must not be rounded up. A measure
    // without notes gets the bass clef.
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

// The written pitch is the sounding 62 minus the transposition: 64 for -2, 60 for 2, 69 for -7 and
// 74 for -12. The key signature moves with it, so that key and notes agree.
TEST(MidiMeasureNotation, KeySignatureAndTranspositionOfTheInstrumentTemplate)
{
    struct Case {
        int key;
        int transposition;
        int count;
        std::uint8_t mode;
        int written;
    };
    // Writing a tone higher adds two sharps and a fifth higher adds one. Six sharps plus two make
    // eight, more than a signature can hold, so the same key is written with 12 - 8 = 4 flats.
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
        // Program 80 links the note's instrument to the template entry below, which is where the
        // conversion finds the transposition.
        CMidiInstrument* instrument = doc.Instrument(0, 80);
        doc.ProgramChange(instrument);
        doc.Note(0, 0, 480, 62, 1, instrument);
        doc.KeySignature(c.key);
        // For a transposition of 0 no entry is added, so these cases also show that an instrument
        // without a transposing template is written as it sounds.
        if (c.transposition) {
            CInstrumentTemplateTable& table = doc.Score().GetInstrumentTemplates();
            const int entry = table.Add();
            table.GetEntry(entry).program = 80;
            table.GetEntry(entry).transposition = static_cast<std::int16_t>(c.transposition);
        }
        ASSERT_EQ(doc.Convert(), 1);
        const CKeySignatureChunk* key = doc.Measure(0).GetKeySignature();
        // A key without accidentals may be written as an empty signature or not at all. Both are
        // accepted, and the mode has no meaning then.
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

// The chord of voice 0 at an event, null when the voice has none there.
const CStemChunk* UpperStem(const CVerticalEventChunk* event)
{
    // The slot number is not the voice number, so the chunk is found by asking each filled slot
    // for its voice. If voice 0 holds something other than a chord, such as a rest, the cast gives
    // null.
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const CDurationChunk* held = event->GetVoiceChunk(slot);
        if (held && held->GetVoice() == 0)
            return dynamic_cast<const CStemChunk*>(held);
    }
    return nullptr;
}

// The notes of voice 0 as a musician reads them, in time order: letter and the accidental written before it
// ("#", "b", "n" for a natural, nothing when none is written), chords in brackets.
std::string SpelledVoice(const CMeasure& measure)
{
    static const char* const kLetters = "CDEFGAB";
    std::string out;
    for (const CVerticalEventChunk* event : testsupport::EventsInTime(measure)) {
        const CStemChunk* stem = UpperStem(event);
        const CClefChunk* clef = event->GetClef();
        // Events without a chord in voice 0 are left out. The clef is needed because a step code
        // becomes a letter only through it.
        if (!stem || !clef)
            continue;
        std::string chord;
        for (int n = 0; n < stem->GetNoteCount(); ++n) {
            const CNoteChunk* note = stem->GetNote(n);
            const std::int32_t index = clef->GetStepIndex(note->GetStepCode());
            // Steps below the reference C are negative and % keeps the sign, so 7 is added before
            // the second %: -1 becomes 6, the letter B.
            chord += (n ? "," : "") + std::string(1, kLetters[((index % 7) + 7) % 7]);
            // The parenthesis flag is masked out, so a sharp in parentheses is read like a plain
            // sharp.
            switch (note->GetAccidental() & ~CNoteChunk::kParenthesis) {
            case CNoteChunk::kSharp: chord += '#'; break;
            case CNoteChunk::kFlat: chord += 'b'; break;
            case CNoteChunk::kNatural: chord += 'n'; break;
            default: break;
            }
        }
        out += (out.empty() ? "" : " ") + (stem->GetNoteCount() > 1 ? "[" + chord + "]" : chord);
    }
    return out;
}

// The reader shows only accidentals that are written, so a bare letter follows the key signature:
// in one flat, pitch 70 reads "B", but after a B natural it needs its sign and reads "Bb".
TEST(MidiMeasureNotation, ChromaticNotesAreSpelledTowardTheNoteTheyMoveTo)
{
    // Eighth notes (or chords) in 4/4 at division 120, in a key of `key` sharps (negative: flats).
    struct Case {
        const char* what;
        int key;
        std::vector<std::vector<int>> line;
        const char* expected;
    };
    // The next note decides: 61 is C sharp when 62 follows and D flat when 60 follows. After a
    // leap, or with no note to come, the key's own choice stays. In the chord of 61 and 62, D flat
    // would share a line with D, so C sharp is taken.
    const Case cases[] = {
        {"rising to D and E: C sharp", 0, {{61}, {62}, {64}}, "C# D E"},
        {"a chromatic scale up: sharps", 0, {{60}, {61}, {62}, {63}, {64}}, "C C# D D# E"},
        {"a chromatic line down: flats", 0, {{64}, {63}, {62}, {61}, {60}}, "E Eb D Db C"},
        {"two chromatic steps up", 0, {{61}, {63}, {64}}, "C# D# E"},
        {"down from G to F: G flat", 0, {{67}, {66}, {65}}, "G Gb F"},
        {"up from F to G keeps the key's F sharp", 0, {{65}, {66}, {67}}, "F F# G"},
        {"a leap keeps the key's choice", 0, {{61}, {67}}, "Db G"},
        {"the last note keeps the key's choice", 0, {{62}, {61}}, "D Db"},
        {"a note of the key stays", -1, {{72}, {70}, {69}}, "C B A"},
        {"a natural outside the key keeps its letter", -1, {{72}, {71}, {70}}, "C Bn Bb"},
        {"D major: D sharp before E", 2, {{62}, {63}, {64}}, "D D# E"},
        {"B flat major: G flat down to F", -2, {{67}, {66}, {65}}, "G Gb F"},
        {"B flat major: A sharp never stands for its B flat", -2, {{69}, {70}, {72}}, "A B C"},
        {"a chord of a second: not two heads on one line", 0, {{61, 62}}, "[C#,D]"},
        {"a chord moving up by step", 0, {{61, 64}, {62, 65}}, "[C#,E] [D,F]"},
    };
    for (const Case& c : cases) {
        CConversionDoc doc;
        doc.KeySignature(c.key);
        // From the second eighth on, clear of the barlines, where a note tied over keeps the key's spelling.
        std::int32_t start = 60;
        for (const auto& chord : c.line) {
            for (int pitch : chord)
                doc.Note(0, start, 60, pitch);
            // Each entry is an eighth of 60 ticks. The longest line has five and ends at 60 + 5 *
            // 60 = 360, well before the barline at 480.
            start += 60;
        }
        ASSERT_EQ(doc.Convert(), 1) << c.what;
        EXPECT_EQ(SpelledVoice(doc.Measure(0)), c.expected) << c.what;
        // The spelling changes how the notes are written, never what they sound.
        std::string sounding;
        for (const auto& chord : c.line)
            for (int pitch : chord)
                sounding += std::to_string(pitch) + ",";
        std::string heard;
        for (const CVerticalEventChunk* event : testsupport::EventsInTime(doc.Measure(0)))
            if (const CStemChunk* stem = UpperStem(event))
                for (int n = 0; n < stem->GetNoteCount(); ++n)
                    heard += std::to_string(stem->GetNote(n)->GetPitch()) + ",";
        // The two lists also show that no note was lost, doubled or moved. Chords are compared in
        // the order given, low to high.
        EXPECT_EQ(heard, sounding) << c.what;
    }
}

TEST(MidiMeasureNotation, KeySignaturesStayInForceUntilTheNextOne)
{
    // Key signatures (sharps positive) of the master track and of the staff's own track per system, and the one in
    // force at each measure of the staff's track; kNone where there is none.
    constexpr int kNone = 99;
    using Keys = std::array<int, 4>;
    // The marker 99 can't be mistaken for a key, as a signature has at most seven sharps or flats.
    struct Case {
        const char* what;
        Keys master, own, expected;
    };
    // Once the track has a key of its own, the master no longer counts for it: in the second case
    // -1 from measure 1 still holds in measure 2, where the master changes to -3.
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
            // Track 0 is the master and track 1 the staff's own. Systems marked kNone get no
            // event, so the key in force there has to come from an earlier measure.
            for (const auto& [track, sharps] : {std::pair{0, c.master[m]}, std::pair{1, c.own[m]}}) {
                if (sharps == kNone)
                    continue;
                auto* key = new CMidiMetaKeySignature(doc.midi->NextObjectId());
                key->SetKey(sharps);
                key->SetTimes(0, 0);
                doc.part->GetTrack(track)->GetMeasureByIndex(m)->AddEvent(key);
            }
        }
        // One walk serves the four measures of a case in rising order. A new one is made for each
        // case so that no key is carried over from the case before.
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
    // With an empty table no template can supply a name, so the staff takes both its name and its
    // abbreviation from the track's name event.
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
    // Without a template there is no transposition either, so the note is written at its sounding
    // pitch.
    EXPECT_EQ(doc.Voice(0), "0:512[67]");
}

TEST(MidiMeasureNotation, TiesHaveTheirPiecesOnceTheStaffIsWritten)
{
    // Notes of five eighths are a half tied to an eighth in every measure; rows of two columns make the part lay
    // its rows out again after the notes are written.
    CConversionDoc doc(4, 2);
    // The 300 ticks are 320 units, written as 256 tied to 64. Each staff therefore gets one tie in
    // each of the four measures.
    for (int m = 0; m < 4; ++m) {
        doc.Note(m, 0, 300, 60, 1);
        doc.Note(m, 0, 300, 48, 2);
    }
    CMidiToScoreOptions options;
    options.measuresPerSystem = 2;
    ASSERT_EQ(doc.Convert(options), 1);
    for (int s = 0; s < 2; ++s) {
        CStaff& staff = doc.Staff(s);
        // No rebuild may be left pending when the conversion returns, or the staff would be shown
        // with missing or outdated tie pieces.
        EXPECT_FALSE(staff.IsSpanningRebuildPending()) << s;
        // Records measure, left and right edge of each piece, which is enough to notice a tie laid
        // out for other column widths.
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
                // Each tie lies within a single measure, so it needs exactly one piece: none would
                // mean it was never laid out, and two that it was split at a row.
                EXPECT_EQ(staff.GetSpanning(i)->GetSegments().size(), 1u) << s << " " << i;
            }
        }
        EXPECT_EQ(ties, 4) << s;
        const auto written = pieces();
        // Laying the pieces out a second time must change nothing. If the first layout had used
        // column widths from before the rows were arranged, the edges would differ here.
        staff.BuildSpanningSegments();
        EXPECT_EQ(pieces(), written) << "the pieces are laid out for the final column widths: " << s;
    }
}

// The second track has no notes, but its staff is still made and its measures are filled like any
// other. Only their visibility differs.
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
    // Lengths are in wholes / 512, so the shortest value, a 128th, is 4. Up to two dots are
    // allowed: 6 is 4 + 2, 7 is 4 + 2 + 1 and 224 is 128 + 64 + 32. 320 is 256 + 64 and needs a
    // tie. Zero, negative lengths and 2048 are refused.
    const Case cases[] = {{0, false},    {3, false},     {4, true},     {5, false},   {6, true},    {7, true},
                          {128, true},   {192, true},    {224, true},   {320, false}, {1024, true}, {1536, true},
                          {2047, false}, {2048, false}, {-128, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSingleNoteValue(c.length), c.single) << c.length;
}

// The writer is used directly here, so that lengths can be given in units that need not come from
// whole ticks.
TEST(MidiMeasureNotation, PiecesShorterThanA128thAreLeftOutAndNeverBecomeQuarters)
{
    CConversionDoc doc;
    // Converting the empty document gives the test a finished measure to write into. The notes go
    // to voice 1, which is also the voice read back at the end.
    ASSERT_EQ(doc.Convert(), 1);
    COperationTransaction transaction(nullptr, nullptr, &doc.Score().GetIdCounter());
    transaction.SetExplicitScore(&doc.Score());
    transaction.Begin(0);
    CMidiVoiceWriter writer(doc.Measure(0), transaction, 1, 4, 4, {});
    CNoteChunk* first = nullptr;
    CNoteChunk* last = nullptr;
    writer.WriteNote(72, -1, 0, 4, first, last);
    EXPECT_NE(first, nullptr);
    // Three units are less than a 128th, so nothing is written. The first note must be set back to
    // null, or the caller would go on with the note of the previous call.
    writer.WriteNote(74, -1, 128, 3, first, last);
    EXPECT_EQ(first, nullptr);
    writer.WriteNote(76, -1, 256, 5, first, last);  // a 128th; the unit left over cannot be written
    // Of the five units four are written as a single piece, so the first and last note are the
    // same and no tie is needed.
    EXPECT_EQ(first, last);
    transaction.End();
    // Pitch 74 is missing altogether, and the other two have length 4: a remainder too short to
    // write is dropped and not turned into some longer value.
    EXPECT_EQ(VoicePicture(doc.Measure(0), 1), "0:4[72] 256:4[76]");
}

}  // namespace
