// The conversion of a MIDI model into a new score: parts, columns, staves, time signatures and tempos, progress
// and cancelling, the user's model left as it was, the test files, and the score's MIDI twin giving back the
// pitches and onsets that were converted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <tuple>

#include "MidiToScoreFixture.h"
#include "midi/MidiEventWalk.h"
#include "midi/MidiFileReader.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "midi/MidiFileWriter.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiMetaEvent.h"
#include "notation/ClefChunk.h"
#include "notation/TempoMarkChunk.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "shell/MidiToScoreDocument.h"
#include "notation/TimeSignatureChunk.h"
#include "tests/support/TestFolders.h"

using namespace convtest;
using testsupport::TestDataFile;

namespace {

// (onset in ticks, pitch) of every note piece of the model, over all tracks: a note held over a barline counts once
// per measure, as the notation writes it (it ties no notes across barlines).
using COnsets = std::multiset<std::pair<std::int32_t, int>>;

// Walks the whole model and keeps only events that dynamic_cast to CMidiNote, each as its absolute
// time and pitch. The multiset keeps duplicates, so two equal notes struck together count as two.
COnsets Onsets(const CMidi& midi)
{
    COnsets onsets;
    ForEachMidiEvent(midi, [&](const CMidiTrackEvent* event) {
        if (const auto* note = dynamic_cast<const CMidiNote*>(event))
            onsets.insert({note->GetAbsoluteTime(), note->GetPitch()});
    });
    return onsets;
}

// Onsets brought to another division.
COnsets Rescaled(const COnsets& onsets, std::int32_t from, std::int32_t to)
{
    // The product is taken in 64 bits before the division, so a late tick times a large division
    // cannot overflow 32 bits. The division truncates: tick 48 from 96 to 480 gives exactly 240,
    // but tick 7 from 100 to 480 gives 33, not 33.6. Onsets that fall on one tick after rescaling
    // both stay in the multiset.
    COnsets rescaled;
    for (const auto& [tick, pitch] : onsets)
        rescaled.insert({static_cast<std::int32_t>(std::int64_t{tick} * to / from), pitch});
    return rescaled;
}

// Every onset of `expected` has one of `actual` with the same pitch within `tolerance` ticks, and the counts agree.
void ExpectSameOnsets(const COnsets& expected, const COnsets& actual, std::int32_t tolerance)
{
    // With equal counts, giving each expected onset its own partner also proves that nothing extra
    // is in `actual`. A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size());
    // A working copy from which matches are removed, so that one actual onset cannot answer for
    // two expected ones.
    COnsets left = actual;
    for (const auto& [tick, pitch] : expected) {
        // The set is ordered by tick, so this finds the earliest remaining candidate. `tick` and
        // `pitch` are captured by name with initialisers because C++17 does not let a lambda
        // capture structured bindings directly.
        auto match = std::find_if(left.begin(), left.end(), [&, tick = tick, pitch = pitch](const auto& other) {
            return other.second == pitch && std::abs(other.first - tick) <= tolerance;
        });
        if (match == left.end()) {
            // Both full lists go into the message as pitch@tick, since a single missing onset
            // seldom shows whether the rest is shifted or absent.
            std::ostringstream both;
            for (const auto& [t, p] : expected)
                both << ' ' << p << '@' << t;
            both << "\n vs";
            for (const auto& [t, p] : actual)
                both << ' ' << p << '@' << t;
            FAIL() << "pitch " << pitch << " at " << tick << " is missing:" << both.str();
        }
        // Erases by iterator, which removes this one element; erasing by value would take all
        // equal onsets out of the multiset.
        left.erase(match);
    }
}


TEST(MidiToScoreSession, OnePartOneColumnPerSystemOneStaffPerTrack)
{
    CConversionDoc doc(3, 2);
    // Only system 1 is given 3/4, and the expected signatures below show it still in force in
    // system 2.
    doc.TimeSignature(1, 3, 4);
    doc.Note(0, 0, 480, 60, 1);
    // 360 ticks at division 120 are three quarters, so the note exactly fills a 3/4 measure: 3 *
    // 128 = 384 units in the picture, a dotted half.
    doc.Note(2, 0, 360, 48, 2);
    // A title set beforehand shows that the conversion clears what the target score held.
    doc.Score().SetTitle("old title");
    ASSERT_EQ(doc.Convert(), 1);

    EXPECT_EQ(doc.Score().GetTitle(), "");
    ASSERT_EQ(doc.Score().GetPartCount(), 1);
    EXPECT_EQ(doc.Grid().GetSystemCount(), 3);
    // The model has a master track 0 beside the two note tracks; it gets no staff of its own.
    EXPECT_EQ(doc.Grid().GetStaffCount(), 2);
    std::string why;
    EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << why;
    const std::pair<int, int> signatures[] = {{4, 4}, {3, 4}, {3, 4}};
    for (int k = 0; k < 3; ++k) {
        const CTimeSignatureChunk* signature = doc.Grid().GetSystem(k)->GetTimeSignature();
        ASSERT_NE(signature, nullptr) << k;
        EXPECT_EQ(std::make_pair(int(signature->GetNumerator()), int(signature->GetDenominator())), signatures[k]);
    }
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetParam(CSystem::kLeftIndent), 6705);
    EXPECT_EQ(doc.Grid().GetSystem(1)->GetParam(CSystem::kLeftIndent), 2133);
    EXPECT_EQ(doc.Grid().GetSystem(2)->GetParam(CSystem::kNameOffset), -1524);
    EXPECT_EQ(doc.Voice(0, 0, 0), "0:512[60]");
    EXPECT_EQ(doc.Voice(2, 0, 1), "0:384[48]");
    // The column is in 3/4, yet the rest reads 512 and not 384: the picture takes the length from
    // the rest's duration code, and a whole-measure rest carries the code of a whole (2048 >> 2).
    EXPECT_EQ(doc.Voice(1, 0, 1), "0:r512") << "a measure without notes holds the whole-measure rest";
}

// The number of columns in each row of music of the part's pages.
std::vector<std::size_t> RowSizes(const CPart& part)
{
    // Pages are flattened into one list of rows, so a page break between two rows does not show in
    // the result.
    std::vector<std::size_t> sizes;
    for (const auto& page : part.GetPages()) {
        for (int r = 0; r < page->GetRowCount(); ++r)
            sizes.push_back(page->GetRow(r)->GetSystems().size());
    }
    return sizes;
}

TEST(MidiToScoreSession, MeasuresPerSystemSetsTheColumnsOfEachRow)
{
    // Each value divides 6, so the rows all come out full and no shorter last row has to be
    // expected.
    for (int perRow : {1, 2, 3, 6}) {
        CConversionDoc doc(6);
        for (int m = 0; m < 6; ++m)
            doc.Note(m, 0, 480);
        CMidiToScoreOptions options;
        options.measuresPerSystem = perRow;
        ASSERT_EQ(doc.Convert(options), 1);
        // The parentheses choose the count-and-value constructor: for 3 per row this is two rows
        // of 3, {3, 3}.
        EXPECT_EQ(RowSizes(*doc.Score().GetPart(0)), std::vector<std::size_t>(6 / perRow, perRow)) << perRow;
    }
}

TEST(MidiToScoreSession, TemposBecomeTheDefaultTempoAndTempoMarks)
{
    CConversionDoc doc(2);
    // 960 ticks are two 4/4 measures of 480, so the note sounds through both columns, including
    // the point where the tempo changes.
    doc.Note(0, 0, 960);
    CMidiTrack* master = doc.part->GetTrack(0);
    auto* first = new CMidiTempo(doc.midi->NextObjectId());
    first->SetBpm(90);
    first->SetTimes(0, 0);
    master->GetMeasureByIndex(0)->AddEvent(first);
    auto* second = new CMidiTempo(doc.midi->NextObjectId());
    second->SetBpm(132);
    // Tick 240 of measure 1 is the middle of the measure, so the mark must land inside the column
    // and not on its barline.
    second->SetTimes(240, 240);
    master->GetMeasureByIndex(1)->AddEvent(second);
    ASSERT_EQ(doc.Convert(), 1);

    int beat = 0, dots = 0, rate = 0;
    doc.Score().GetDefaultTempo(beat, dots, rate);
    // The beat is a duration code as in UnitsOf: 4 is a quarter, 2048 >> 4 = 128 units. The tempo
    // at tick 0 serves twice, as the default tempo here and as a mark in column 0 below.
    EXPECT_EQ(std::make_tuple(beat, dots, rate), std::make_tuple(4, 0, 90));
    std::vector<std::tuple<int, std::int32_t, int>> marks;  // column, position, beats per minute
    for (int k = 0; k < 2; ++k) {
        for (const CMeasureChunk* chunk : doc.Measure(k).GetChunks()) {
            if (const auto* mark = dynamic_cast<const CTempoMarkChunk*>(chunk)) {
                int value = 0, markDots = 0, bpm = 0;
                mark->GetTempo(value, markDots, bpm);
                EXPECT_EQ(value, 4);
                marks.emplace_back(k, mark->GetPosition(), bpm);
            }
        }
    }
    // The mark's position is not in the score ticks that VoicePicture divides: half of a 4/4
    // measure would be 86016 there, while it is 16384 here.
    const std::vector<std::tuple<int, std::int32_t, int>> expected = {{0, 0, 90}, {1, 16384, 132}};
    EXPECT_EQ(marks, expected);
}

TEST(MidiToScoreSession, ProgressStepsAndCancelKeepWhatWasConverted)
{
    CConversionDoc doc(4);
    // A different pitch in each measure lets the pictures below tell which measures were
    // converted.
    for (int m = 0; m < 4; ++m)
        doc.Note(m, 0, 480, 60 + m);
    const std::string before = miditest::Picture(*doc.midi);

    CRecordingProgress whole;
    ASSERT_EQ(doc.Convert(CMidiToScoreOptions(), &whole), 1);
    EXPECT_EQ(whole.depth, 0) << "every stage is closed";
    // Four measures, the master track and one note track, and the part make 7. This is a lower
    // bound, so further steps do not break it.
    EXPECT_GE(whole.steps, 4 + 2 + 1) << "one per measure, one per track, one per part";

    CConversionDoc cancelled(4);
    for (int m = 0; m < 4; ++m)
        cancelled.Note(m, 0, 480, 60 + m);
    const std::string cancelledBefore = miditest::Picture(*cancelled.midi);
    CRecordingProgress stop;
    stop.stopAfter = 3;  // the master track's step, then two measures
    // Run gives 0 when cancelled, although the score then holds a part; the return value alone
    // does not tell whether the score is empty.
    ASSERT_EQ(cancelled.Convert(CMidiToScoreOptions(), &stop), 0);
    ASSERT_EQ(cancelled.Score().GetPartCount(), 1) << "the part converted so far stays";
    EXPECT_EQ(cancelled.Voice(0), "0:512[60]");
    EXPECT_EQ(cancelled.Voice(1), "0:512[61]");
    // An unconverted measure is empty. A converted measure without notes would show its rest,
    // "0:r512", so this tells the two apart.
    EXPECT_EQ(cancelled.Voice(2), "");
    EXPECT_EQ(miditest::Picture(*cancelled.midi), cancelledBefore) << "cancelling leaves the user's model too";
    EXPECT_EQ(miditest::Picture(*doc.midi), before) << "the user's model is never changed";
}

TEST(MidiToScoreSession, TheUsersModelStaysAsItWas)
{
    // Quantisation, the chord pass and the split act on the session's copy only.
    CConversionDoc doc(1);
    doc.Note(0, 44, 50, 60);
    doc.Note(0, 44, 90, 64);
    doc.midi->SetFileFormat(0);
    const std::string before = miditest::Picture(*doc.midi);
    {
        // The inner block ends the session's life before the checks after it: GetCurrent gives
        // this session while it exists and null once it is destroyed.
        CMidiToScoreSession session(*doc.midi, CMidiToScoreOptions());
        ASSERT_TRUE(session.IsReady());
        EXPECT_EQ(CMidiToScoreSession::GetCurrent(), &session);
        // Read before Run, because Run empties the note tracks of the copy as it writes them.
        const COnsets prepared = Onsets(*session.GetMidi());
        // At division 120 a sixteenth is 30 ticks; tick 44 lies 14 from 30 and 16 from 60, so both
        // notes move back to 30.
        EXPECT_EQ(prepared, (COnsets{{30, 60}, {30, 64}})) << "the copy is quantised";
        EXPECT_EQ(session.Run(doc.Score(), nullptr), 1);
    }
    EXPECT_EQ(CMidiToScoreSession::GetCurrent(), nullptr);
    EXPECT_EQ(miditest::Picture(*doc.midi), before);
}

TEST(MidiToScoreSession, EachTrackIsFreedOnceWrittenAndItsNotesStayKnown)
{
    // A note of the second track held over two barlines, written after the first track was converted and freed:
    // its pieces are still tied to each other, the master track (read for the key of every track) keeps its
    // events, and every piece written is known by its start and key afterwards.
    CConversionDoc doc(3, 3);
    doc.KeySignature(1);
    doc.Note(0, 0, 480, 60, 1);
    doc.Note(1, 0, 480, 62, 1);
    // The note ends at 240 + 1200 = 1440, the end of the third measure, and is laid out as pieces
    // of 240, 480 and 480 ticks.
    doc.Note(0, 240, 1200, 67, 2);
    // The session is made here and not through doc.Convert, whose session is gone on return,
    // because its copy and its list of notes are examined after Run.
    CMidiToScoreSession session(*doc.midi, CMidiToScoreOptions());
    ASSERT_TRUE(session.IsReady());
    ASSERT_EQ(session.Run(doc.Score(), nullptr), 1);
    EXPECT_EQ(VoicePicture(doc.Measure(0, 0), 0), "0:512[60]");
    EXPECT_EQ(VoicePicture(doc.Measure(1, 0), 0), "0:512[62]");
    EXPECT_EQ(VoicePicture(doc.Measure(0, 1), 0), "0:r256 256:256[67]~");
    EXPECT_EQ(VoicePicture(doc.Measure(1, 1), 0), "0:512[67]~");
    // The last piece has no "~": the mark stands for a tie leaving a note, and nothing follows
    // this one.
    EXPECT_EQ(VoicePicture(doc.Measure(2, 1), 0), "0:512[67]");
    // The key was put on the master track only, so finding it on the second staff shows that the
    // master track was still readable when that staff was written.
    EXPECT_NE(doc.Measure(2, 1).GetKeySignature(), nullptr);
    const CMidiPart& copy = *session.GetMidi()->GetPart(0);
    const auto events = [&copy](int t) {
        int count = 0;
        for (int m = 0; m < copy.GetTrack(t)->GetMeasureCount(); ++m)
            count += copy.GetTrack(t)->GetMeasureByIndex(m)->GetEventCount();
        return count;
    };
    ASSERT_GE(copy.GetTrackCount(), 3);
    EXPECT_GT(events(0), 0);
    // Starts at 1 to leave out the master track, which must keep its events.
    for (int t = 1; t < copy.GetTrackCount(); ++t)
        EXPECT_EQ(events(t), 0) << "track " << t;
    COnsets known;
    for (const CConvertedNote& note : session.GetScoreNotes()) {
        EXPECT_NE(note.span.first, nullptr);
        known.insert({note.time, note.pitch});
    }
    // Five entries for three notes: the held note is listed once per piece, at 240, 480 and 960.
    EXPECT_EQ(known, (COnsets{{0, 60}, {480, 62}, {240, 67}, {480, 67}, {960, 67}}));
}

TEST(MidiToScoreSession, TheCopyDropsSystemsMadeOnlyByAnEndOfTrackOnTheirBarline)
{
    struct Case {
        const char* what;
        std::int32_t endOfTrack;  // offset in the last of three systems; -1 for none
        bool note;                // a note in the last system too
        bool text;                // a text on the last barline
        int systems;
    };
    const Case cases[] = {
        {"end of track on the barline", 0, false, false, 2},
        {"end of track and a text on the barline", 0, false, true, 2},
        {"no end of track: the empty measures stay", -1, false, false, 3},
        {"end of track after a silent measure", 240, false, false, 3},
        {"a note in the last measure", 0, true, false, 3},
    };
    for (const Case& c : cases) {
        CConversionDoc doc(3);
        // System 1 is silent in each case and is expected to stay, so only the last system is at
        // stake.
        doc.Note(0, 0, 480);
        if (c.note)
            doc.Note(2, 0, 120);
        if (c.endOfTrack >= 0) {
            auto* end = new CMidiMetaEOT(doc.midi->NextObjectId());
            end->SetTimes(c.endOfTrack, c.endOfTrack);
            // The end of track goes on the note track, while the text below goes on the master
            // track, so the decision to drop a system has to look across tracks.
            doc.Track()->GetMeasureByIndex(2)->AddEvent(end);
        }
        if (c.text) {
            auto* text = new CMidiMetaText(doc.midi->NextObjectId(), 1);
            text->SetText("fine");
            doc.part->GetTrack(0)->GetMeasureByIndex(2)->AddEvent(text);
        }
        miditest::CMidiDoc copy;
        // Calls the copying step directly, without a session or a score, so the system count is
        // that of the copy before any notation is made.
        ASSERT_TRUE(CopyMidiModel(*doc.midi, *copy.midi)) << c.what;
        ASSERT_EQ(copy.midi->GetPartCount(), 1);
        EXPECT_EQ(copy.midi->GetPart(0)->GetSystemCount(), c.systems) << c.what;
    }
}

TEST(MidiToScoreSession, ADocumentIsMadeOnlyForACurrentConversion)
{
    CParlivento4Doc document;
    document.CreateTransaction();
    // No session is alive here, so there is no current conversion to take a score from; the call
    // must report failure and leave the document without a score.
    EXPECT_FALSE(ConvertMidiToScoreForDocument(document));
    EXPECT_EQ(document.GetScore(), nullptr);
}

TEST(MidiToScoreFiles, TheCMajorScaleBecomesTwoMeasuresOfQuarters)
{
    // No tracks and no systems, since the file read next supplies the music.
    CConversionDoc doc(0, 0);
    ASSERT_TRUE(Read(*doc.midi, TestDataFile("midi/test-c-major-scale.mid")));
    ASSERT_EQ(doc.midi->GetFileFormat(), 0);
    ASSERT_EQ(doc.midi->GetDivision(), 96);
    ASSERT_EQ(doc.Convert(), 1);
    ASSERT_EQ(doc.Score().GetPartCount(), 1);
    ASSERT_EQ(doc.Grid().GetStaffCount(), 1);
    ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
    const CTimeSignatureChunk* signature = doc.Grid().GetSystem(0)->GetTimeSignature();
    ASSERT_NE(signature, nullptr);
    EXPECT_EQ(signature->GetNumerator(), 4);
    EXPECT_EQ(signature->GetDenominator(), 4);
    EXPECT_EQ(doc.Voice(0), "0:128[60] 128:128[62] 256:128[64] 384:128[65]");
    EXPECT_EQ(doc.Voice(1), "0:128[67] 128:128[69] 256:128[71] 384:128[72]");
    EXPECT_EQ(doc.Measure(0).GetStartClef()->GetType(), CClefChunk::kTreble);

    miditest::CMidiDoc back;
    ASSERT_TRUE(TwinThroughFile(doc, back, "scale.mid"));
    // A second session prepares the same notes afresh for comparison. It is not run, as that would
    // empty its tracks, and the session used by Convert no longer exists.
    CMidiToScoreSession again(*doc.midi, CMidiToScoreOptions());
    ExpectSameOnsets(Rescaled(Onsets(*again.GetMidi()), 96, back.midi->GetDivision()), Onsets(*back.midi), 0);
}

TEST(MidiToScoreFiles, MultichannelChordsSplitByChannelGiveThreeStaves)
{
    CConversionDoc doc(0, 0);
    ASSERT_TRUE(Read(*doc.midi, TestDataFile("midi/test-multichannel-chords-0.mid")));
    ASSERT_EQ(doc.midi->GetFileFormat(), 0);
    CMidiToScoreOptions options;
    options.maxVoiceIndex = 3;
    CMidiToScoreSession session(*doc.midi, options);
    ASSERT_TRUE(session.IsReady());
    // The prepared notes, read before the conversion frees the converted tracks' events.
    const COnsets prepared = Onsets(*session.GetMidi());
    ASSERT_EQ(session.Run(doc.Score(), nullptr), 1);
    ASSERT_EQ(doc.Score().GetPartCount(), 1);
    EXPECT_EQ(doc.Grid().GetStaffCount(), 3);

    miditest::CMidiDoc back;
    ASSERT_TRUE(TwinThroughFile(doc, back, "chords.mid"));
    // The twin's onsets may differ from the prepared ones by one step of the note-on grid, which
    // is in ticks of the session's copy and so has to be converted to the twin's division as well.
    const std::int32_t grid = options.NoteOnGridTicks(*session.GetMidi());
    ExpectSameOnsets(Rescaled(prepared, session.GetMidi()->GetDivision(), back.midi->GetDivision()),
                     Onsets(*back.midi), grid * back.midi->GetDivision() / session.GetMidi()->GetDivision());
}

TEST(MidiToScoreFiles, AKaraokeFileConvertsAtASixteenthGrid)
{
    CConversionDoc doc(0, 0);
    ASSERT_TRUE(Read(*doc.midi, TestDataFile("midi/test-karaoke-kar.mid")));
    ASSERT_EQ(doc.midi->GetDivision(), 100);
    CMidiToScoreOptions options;
    options.noteOnGrid = options.durationGrid = 6;  // "1/16"
    options.maxVoiceIndex = 3;
    // With templates that transpose nothing, the twin sounds the pitches the score shows.
    CInstrumentTemplateTable& templates = doc.Score().GetInstrumentTemplates();
    // Done before Run, since the conversion is what gives a staff its template.
    for (int n = 0; n < templates.GetCount(); ++n)
        templates.GetEntry(n).transposition = 0;
    CMidiToScoreSession session(*doc.midi, options);
    ASSERT_TRUE(session.IsReady());
    ASSERT_EQ(session.Run(doc.Score(), nullptr), 1);
    ASSERT_GE(doc.Score().GetPartCount(), 1);
    std::string why;
    EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << why;

    miditest::CMidiDoc back;
    ASSERT_TRUE(TwinThroughFile(doc, back, "karaoke.mid"));
    const std::int32_t grid = options.NoteOnGridTicks(*session.GetMidi());
    // Notes that no voice could take are not written: the twin holds the others.
    COnsets written;
    for (const CConvertedNote& note : session.GetScoreNotes()) {
        // A null first element of the span marks a note that was not written, so it must not be
        // expected in the twin.
        if (note.span.first)
            written.insert({note.time, note.pitch});
    }
    // Two empty sets would compare as equal, so without this check a conversion that wrote nothing
    // would pass.
    ASSERT_FALSE(written.empty());
    // The literal 100 is the file's division asserted above. A sixteenth is 25 ticks there, which
    // for a twin at division 480 would allow 120 ticks.
    ExpectSameOnsets(Rescaled(written, 100, back.midi->GetDivision()), Onsets(*back.midi),
                     grid * back.midi->GetDivision() / 100);
}

TEST(MidiToScoreFiles, ATransposingTemplateWritesLowerAndTheTwinSoundsAsTheFilePlayed)
{
    // A B flat instrument (template transposition 2): the score shows the notes 2 lower, and its twin, saved as a
    // MIDI file, sounds the pitches that were converted.
    CConversionDoc doc;
    CMidiInstrument* instrument = doc.Instrument(0, 80);
    doc.ProgramChange(instrument);
    doc.Note(0, 0, 240, 62, 1, instrument);
    doc.Note(0, 240, 240, 65, 1, instrument);
    CInstrumentTemplateTable& table = doc.Score().GetInstrumentTemplates();
    const int entry = table.Add();
    // Guards the GetEntry calls below against a negative index.
    ASSERT_GE(entry, 0);
    // The same program as the instrument's, which is what ties the entry to the track; both it and
    // the transposition are set before Convert.
    table.GetEntry(entry).program = 80;
    table.GetEntry(entry).transposition = 2;
    ASSERT_EQ(doc.Convert(), 1);
    const CInstrumentTemplate* applied = doc.Staff().GetTemplateEntry();
    ASSERT_NE(applied, nullptr);
    ASSERT_EQ(applied->transposition, 2);
    // 62 - 2 = 60 and 65 - 2 = 63; each note of 240 ticks is a half, 256 units.
    EXPECT_EQ(doc.Voice(0), "0:256[60] 256:256[63]");

    miditest::CMidiDoc back;
    ASSERT_TRUE(TwinThroughFile(doc, back, "transposing.mid"));
    const std::int32_t division = back.midi->GetDivision();
    // The original pitches return, as the twin adds the transposition back. The second onset, tick
    // 240 at division 120, is two quarters in, hence 2 * division whatever the twin's division is.
    ExpectSameOnsets(COnsets{{0, 62}, {2 * division, 65}}, Onsets(*back.midi), 0);
}

}  // namespace
