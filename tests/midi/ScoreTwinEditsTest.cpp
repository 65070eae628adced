// MIDI edits that act through the score side, the play sequence of a linked part, and notes moved in time with
// a new duration.

#include "midi/MidiEventChange.h"
#include "midi/PlaySequence.h"
#include "notation/BarlineChunk.h"
#include "tests/midi/MidiFixture.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "undo/MidiEventOps.h"
#include "undo/MidiInstrumentOps.h"

using namespace twintest;

// Every row starts from a new document and writes the text through the MIDI event, then reads the
// outcome from the score's lyric, so the whole path from twin to score and back is covered.
TEST(ScoreTwinEdits, ALyricEditedOnTheMidiSideChangesTheScoreLyric)
{
    struct Case {
        const char* text;
        const char* syllable;
        char separator;
        const char* twin;
    };
    // A trailing space is split off as the separator: "lo " gives the syllable "lo" with ' ',
    // while "lo" without one gives '-'. An empty text is held in the score as the syllable "_",
    // which the twin shows as empty again.
    const Case cases[] = {
        {"lo ", "lo", ' ', "lo "},
        {"lo", "lo", '-', "lo"},
        {"", "_", '-', ""},
    };
    for (const Case& c : cases) {
        TwinDocument doc;
        CVerticalEventChunk* event = doc.AddAfterRests(0, 0, 4)->GetOwnerEvent();
        // The lyric goes in before Attach(), which builds the twin from the score as it stands;
        // the event then has a lyric partner to edit.
        event->SetLyric(CLyricEntry("la", ' ', 0), 0);
        doc.Attach();
        auto* lyric = dynamic_cast<CMidiLyricText*>(event->GetMidiPartner());
        ASSERT_NE(lyric, nullptr);
        doc.Transaction().Begin(44126);
        ASSERT_TRUE(ChangeText(doc.Transaction(), lyric, c.text)) << c.text;
        doc.Transaction().End();
        EXPECT_EQ(event->GetLyric(0).text, c.syllable) << c.text;
        EXPECT_EQ(event->GetLyric(0).separator, c.separator) << c.text;
        // The partner is asked for again, since following the edit may put another event in place
        // of the one held before.
        lyric = dynamic_cast<CMidiLyricText*>(event->GetMidiPartner());
        ASSERT_NE(lyric, nullptr);
        EXPECT_EQ(lyric->GetText(), c.twin) << c.text;
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(event->GetLyric(0).text, "la");
        EXPECT_EQ(dynamic_cast<CMidiLyricText*>(event->GetMidiPartner())->GetText(), "la ");
    }
}

TEST(ScoreTwinEdits, AChannelEditedOnALinkedNoteMovesItsStemToThatVoice)
{
    TwinDocument doc;
    CStemChunk* stem = doc.AddAfterRests(0, 0, 4);
    doc.Attach();
    CMidiNote* note = MidiNoteOf(stem->GetNote(0));
    ASSERT_NE(note, nullptr);
    doc.Transaction().Begin(44095);
    ASSERT_TRUE(ChangeChannel(doc.Transaction(), note, 6));  // channel 6 is voice 2
    doc.Transaction().End();
    EXPECT_EQ(stem->GetVoice(), 2);
    // Following the voice change may also replace the note's event, so the pointer from before the
    // edit is not used any further.
    note = MidiNoteOf(stem->GetNote(0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetInstrument(), doc.At(0).GetStaff()->GetInstrument(2));
    doc.ExpectTwinInStep("after the voice change");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(stem->GetVoice(), 0);
    EXPECT_EQ(MidiNoteOf(stem->GetNote(0))->GetInstrument(), doc.At(0).GetStaff()->GetInstrument(0));
    // An event that belongs to no score object has no voice to change.
    auto* loose = new CMidiControlEvent(doc.NewId());
    doc.Twin(0)->AddEvent(loose);
    EXPECT_FALSE(ChangeVoice(doc.Transaction(), loose, 1));
}

TEST(ScoreTwinEdits, TheTrackNameOfAStaffsTrackNamesTheStaff)
{
    TwinDocument doc;
    doc.Attach();
    CMidiTrack* track = doc.MidiPart().GetTrack(1);
    auto* name = new CMidiTrackNameText(doc.NewId());
    doc.Twin(0)->AddEvent(name);
    doc.Transaction().Begin(44126);
    ASSERT_TRUE(ChangeText(doc.Transaction(), name, "Viola"));
    doc.Transaction().End();
    EXPECT_EQ(doc.At(0).GetStaff()->GetName(), "Viola");
    EXPECT_EQ(track->GetName(), "Viola");
}

TEST(ScoreTwinEdits, ALinkedPartPlaysAlongTheScoresRepeats)
{
    TwinDocument doc(1, 3);
    // The repeat runs from the start of column 0 to the end of column 1, so column 2 is played
    // once, after the second pass.
    doc.Grid().GetSystem(0)->GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    doc.Grid().GetSystem(1)->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
    doc.Attach();
    std::unique_ptr<CPlaySequence> sequence = BuildPlaySequence(doc.MidiPart());
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->GetCount(), 5);
    const int played[] = {0, 1, 0, 1, 2};
    for (int i = 0; i < 5; ++i) {
        // An entry names the score's system, while GetSystem() answers the MIDI system of the same
        // column; both have to follow the repeats.
        EXPECT_EQ(sequence->GetEntry(i).system, doc.Grid().GetSystem(played[i])) << i;
        EXPECT_EQ(sequence->GetSystem(i), doc.MidiPart().GetSystem(played[i])) << i;
        // A 4/4 column lasts 480 ticks and start times count on through the repeat: the second
        // pass of column 0, at i = 2, starts at 960 and not at 0.
        EXPECT_EQ(sequence->GetStartTicks(i), 480 * i) << i;
    }
}

TEST(MidiEventTimeDuration, ANoteMovesWithANewDurationAndBackKeepingTheIdsOfItsPieces)
{
    miditest::CInstrumentDoc f;
    // The note lies wholly inside the first measure, so it starts out as a single piece; the later
    // piece comes from the move.
    auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 80, 100, 50);
    f.M(0)->AddEvent(note);
    const std::string before = miditest::Picture(*f.midi);

    // To the middle of the second measure, sounding into the third.
    ASSERT_TRUE(f.Step(std::make_unique<COpMidiEventTimeDurationChg>(note, 480 + 240, 480)));
    // Time 720 is 240 ticks into the second measure, which starts at 480. A duration of 480 ends
    // at 1200, past the barline at 960, so the note is split into two tied pieces of 240 ticks.
    EXPECT_EQ(note->GetMeasure(), f.M(1));
    EXPECT_EQ(note->GetStart(), 240);
    EXPECT_EQ(note->GetTiedChainDuration(0), 480);
    ASSERT_NE(note->GetNextPiece(), nullptr);
    EXPECT_EQ(note->GetNextPiece()->GetMeasure(), f.M(2));
    const std::int32_t pieceId = note->GetNextPiece()->GetId();
    const std::string after = miditest::Picture(*f.midi);

    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(miditest::Picture(*f.midi), before) << "the note-off marker keeps its id too";
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(miditest::Picture(*f.midi), after) << "the later piece comes back with its id";
    EXPECT_EQ(note->GetNextPiece()->GetId(), pieceId);

    // A piece that an earlier operation named is found again after the note was laid out anew.
    auto* piece = static_cast<CMidiNote*>(note->GetNextPiece());
    ASSERT_TRUE(f.Step(std::make_unique<COpMidiEventChanChg>(piece, 5)));
    ASSERT_TRUE(f.Stack().Undo());
    // The second undo takes back the move and with it the piece the channel operation was made
    // for. The redos must lay the note out again first, then find that piece for the channel
    // change.
    ASSERT_TRUE(f.Stack().Undo());
    ASSERT_TRUE(f.Stack().Redo());
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(note->GetNextPiece()->GetChannelNumber(), 5);

    // A note that is gone cannot be moved.
    auto gone = std::make_unique<COpMidiEventTimeDurationChg>(note, 0, 10);
    // The operation was made while the note still stood in its measure; it has to notice the
    // removal when it is executed.
    f.M(1)->RemoveEvent(note, true);
    EXPECT_FALSE(gone->Execute());
}
