// Cells of the event list edited on events that are twins of score objects: the edit changes the score, with
// undo, and the twin follows it; tempos and time signatures copied into measures of score columns become score
// objects.

#include <functional>

#include "midi/MidiEventInsert.h"
#include "midi/MidiInstrument.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiParam.h"
#include "midi/MidiParamKinds.h"
#include "midi/ScoreLinkedEdits.h"
#include "platform/Strings.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/MidiChunkKinds.h"
#include "notation/TempoMarkChunk.h"
#include "tests/midi/ScoreTwinFixture.h"

using namespace twintest;

namespace {

// Column numbers of the event list's cells. The tests below also use 2 for an event's time and 3
// for a note's duration.
constexpr int kChannelColumn = 1;
constexpr int kPitchColumn = 4;
// What this cell means depends on the event: velocity, beats per minute, bend, pressure, program
// or a time signature's numerator. For a dynamics mark it is the volume in units of 128, so 30
// gives the mark an event value of 3840.
constexpr int kValueColumn = 5;

// A score of two columns: a quarter note on beat 2 of column 0, a tempo mark and a dynamics mark in column 1.
struct LinkedDoc {
    LinkedDoc()
    {
        // One quarter rest puts the note on beat 2, at tick 120, so a change of its start could go
        // either way.
        stem = doc.AddAfterRests(0, 1, 4);
        head = stem->GetNote(0);
        tempo = new CTempoMarkChunk(doc.NewId());
        tempo->SetTempo(4, 0, 100, true);
        doc.At(1).AddChunk(tempo);
        dynamic = new CDynaSymbolChunk(doc.NewId(), 3);
        doc.At(1).AddChunk(dynamic);
        bend = new CPitchBendChunk(doc.NewId());
        pressure = new CChanPressureChunk(doc.NewId());
        keyPressure = new CKeyPressureChunk(doc.NewId());
        program = new CProgramChangeChunk(doc.NewId());
        for (CMidiChunk* chunk : std::initializer_list<CMidiChunk*>{bend, pressure, keyPressure, program})
            doc.At(1).AddChunk(chunk);
        // Attaching comes last because the twin is built from what the score holds at that moment;
        // the cases then ask these objects for their MIDI events.
        doc.Attach();
    }
    TwinDocument doc{1, 2};
    // The pointers are borrowed from the document's score and are not deleted here.
    CStemChunk* stem = nullptr;
    CNoteChunk* head = nullptr;
    CTempoMarkChunk* tempo = nullptr;
    CDynaSymbolChunk* dynamic = nullptr;
    CPitchBendChunk* bend = nullptr;
    CChanPressureChunk* pressure = nullptr;
    CKeyPressureChunk* keyPressure = nullptr;
    CProgramChangeChunk* program = nullptr;
};

}  // namespace

TEST(ScoreTwinParams, EditedCellsOfScoreTwinsChangeTheScoreAndUndoRedoKeepBothInStep)
{
    struct Case {
        const char* what;
        // A function and not a pointer, because the event exists only once the case has built its
        // own document.
        std::function<CMidiTrackEvent*(LinkedDoc&)> event;
        int column;
        std::int32_t value;
        std::function<void(LinkedDoc&)> check;  // the score holds the value
        bool shownInTheTwinsPicture = true;       // a voice shows only in the note's instrument
    };
    const Case cases[] = {
        {"a note's pitch", [](LinkedDoc& d) { return MidiNoteOf(d.head); }, kPitchColumn, 74,
         [](LinkedDoc& d) { EXPECT_EQ(MidiNoteOf(d.head)->GetPitch(), 74); }},
        {"a note's velocity", [](LinkedDoc& d) { return MidiNoteOf(d.head); }, kValueColumn, 40,
         [](LinkedDoc& d) { EXPECT_EQ(d.head->GetVelocity(), 40); }},
        {"a note's channel is its voice", [](LinkedDoc& d) { return MidiNoteOf(d.head); }, kChannelColumn, 5,
         [](LinkedDoc& d) {
             // Channel 5 stands for voice 1. The whole stem changes voice, and the note's event
             // must then play through that voice's instrument.
             EXPECT_EQ(d.stem->GetVoice(), 1);
             EXPECT_EQ(MidiNoteOf(d.head)->GetChannelInstrument()->GetVoice(), 1);
         },
         false},
        {"a tempo mark's tempo", [](LinkedDoc& d) { return d.tempo->GetMidiTempo(); }, kValueColumn, 66,
         [](LinkedDoc& d) {
             int beat = 0, dots = 0, bpm = 0;
             d.tempo->GetTempo(beat, dots, bpm);
             EXPECT_EQ(bpm, 66);
         }},
        {"the score's default tempo",
         [](LinkedDoc& d) { return d.doc.Midi().FindTempoEvent(1); }, kValueColumn, 90,
         [](LinkedDoc& d) {
             // Column 0 has no tempo mark, so its tempo comes from the score's default; the edit
             // has to land there and not in a mark.
             int beat = 0, dots = 0, bpm = 0;
             d.doc.Score().GetDefaultTempo(beat, dots, bpm);
             EXPECT_EQ(bpm, 90);
         }},
        {"a dynamics mark's volume",
         [](LinkedDoc& d) { return d.dynamic->GetMidiEvent(0); }, kValueColumn, 30,
         [](LinkedDoc& d) { EXPECT_EQ(d.dynamic->GetEventValue(0), 30 * 128); }},
        {"a pitch bend chunk's bend", [](LinkedDoc& d) { return d.bend->GetMidiEvent(); }, kValueColumn, 1000,
         [](LinkedDoc& d) { EXPECT_EQ(d.bend->GetBend(), 1000); }},
        {"a channel pressure chunk's pressure", [](LinkedDoc& d) { return d.pressure->GetMidiEvent(); },
         kValueColumn, 90, [](LinkedDoc& d) { EXPECT_EQ(d.pressure->GetPressure(), 90); }},
        {"a key pressure chunk's key", [](LinkedDoc& d) { return d.keyPressure->GetMidiEvent(); }, kPitchColumn, 70,
         [](LinkedDoc& d) {
             EXPECT_EQ(d.keyPressure->GetKey(), 70);
             // TwinShot prints only the value of such an event and not its key, so the key is read
             // from the event itself.
             EXPECT_EQ(d.keyPressure->GetMidiEvent()->GetKey(), 70) << "the twin's key (not in its picture)";
         },
         false},
        {"a program change chunk's program", [](LinkedDoc& d) { return d.program->GetMidiEvent(); }, kValueColumn,
         41, [](LinkedDoc& d) { EXPECT_EQ(d.program->GetProgram(), 41); }},
        {"a column's time signature",
         [](LinkedDoc& d) { return d.doc.MidiPart().GetSystem(0)->GetTimeSignatureEvent(); }, kValueColumn, 3,
         [](LinkedDoc& d) {
             // ASSERT_NE leaves only this function: without a signature the two reads below are
             // skipped, but the case goes on.
             ASSERT_NE(d.doc.Grid().GetSystem(0)->GetTimeSignature(), nullptr);
             EXPECT_EQ(d.doc.Grid().GetSystem(0)->GetTimeSignature()->GetNumerator(), 3);
             EXPECT_EQ(d.doc.MidiPart().GetSystem(0)->GetNumerator(), 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedDoc d;
        CMidiTrackEvent* event = c.event(d);
        ASSERT_NE(event, nullptr);
        // Both pictures are taken before the edit, so that undo can be held against the exact
        // earlier state of score and twin, ids of score objects included.
        const std::string score = notationtest::Snapshot(*d.doc.part);
        const std::string twin = TwinShot(d.doc.Midi());
        CMidiNumericParam param(c.column, std::string(), event, c.value);
        // No transaction is begun here: ApplyParam opens and closes its own, which is why it must
        // not be open afterwards and why a single undo takes the edit back.
        ASSERT_TRUE(event->ApplyParam(d.doc.Transaction(), &param));
        EXPECT_FALSE(d.doc.Transaction().IsOpen());
        c.check(d);
        const std::string editedScore = notationtest::Snapshot(*d.doc.part);
        const std::string editedTwin = TwinShot(d.doc.Midi());
        // TwinShot leaves out a note's voice and a key pressure's key, so those pictures stay
        // equal; their check functions look at the twin directly.
        if (c.shownInTheTwinsPicture) {
            EXPECT_NE(editedTwin, twin) << "the twin followed";
        }
        // The comparison attaches a second twin to the score for a while and then the live one
        // again, so undo and redo below also run on a twin that was attached anew.
        d.doc.ExpectTwinInStep("after the edit");

        ASSERT_TRUE(d.doc.Stack().Undo());
        EXPECT_EQ(notationtest::Snapshot(*d.doc.part), score);
        EXPECT_EQ(TwinShot(d.doc.Midi()), twin);
        ASSERT_TRUE(d.doc.Stack().Redo());
        EXPECT_EQ(notationtest::Snapshot(*d.doc.part), editedScore);
        EXPECT_EQ(TwinShot(d.doc.Midi()), editedTwin);
        d.doc.ExpectTwinInStep("after redo");
    }
}

TEST(ScoreTwinParams, ANoteOfTheScoreKeepsItsTimesToTheNotation)
{
    LinkedDoc d;
    CMidiNote* note = MidiNoteOf(d.head);
    // Column 3 is the duration. The quarter note lasts 120 ticks, and the asked 240 would no
    // longer fit its notation.
    CMidiNumericParam length(3, std::string(), note, 240);
    EXPECT_FALSE(note->ApplyParam(d.doc.Transaction(), &length));
    EXPECT_EQ(note->GetLength(), 120);
    // A refused edit must not leave an empty step on the undo stack.
    EXPECT_EQ(d.doc.Stack().GetUndoCount(), 0u);
}

TEST(ScoreTwinParams, TheStartAndDurationCellsOfAScoreNoteAreRefusedWithTheReason)
{
    const std::string reason = platform::LoadString(64810);
    // The text itself is checked first; otherwise two lookups that fail alike would make the
    // comparison in the loop pass.
    ASSERT_NE(reason.find("follow its notation"), std::string::npos);
    struct Case {
        const char* what;
        bool noteOffRow;
        int column;
        std::int32_t value;
    };
    // Each value differs from what the note has, so a refusal cannot come from there being nothing
    // to change: the duration is 120, the start 120 and the end 240. Moving the note-off would
    // change the duration by another way.
    const Case cases[] = {
        {"the note's duration", false, 3, 240},
        {"the note's start", false, 2, 60},
        {"the note-off row's time (the note's end)", true, 2, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkedDoc d;
        CMidiNote* note = MidiNoteOf(d.head);
        CMidiTrackEvent* row = c.noteOffRow ? static_cast<CMidiTrackEvent*>(note->GetEndEvent()) : note;
        ASSERT_NE(row, nullptr);
        const std::string score = notationtest::Snapshot(*d.doc.part);
        const std::string twin = TwinShot(d.doc.Midi());
        std::unique_ptr<CMidiParam> param = row->CreateParam(c.column);
        // A cell may offer no parameter for editing at all. One is then made by hand, so that
        // ApplyParam has to refuse by itself and not rely on the cell being closed.
        if (!param)
            param = std::make_unique<CMidiNumericParam>(c.column, std::string(), row, c.value);
        auto* numeric = dynamic_cast<CMidiNumericParam*>(param.get());
        ASSERT_NE(numeric, nullptr);
        numeric->SetValue(c.value);
        EXPECT_FALSE(row->ApplyParam(d.doc.Transaction(), param.get()));
        // LinkedEditRefusal answers the number of a string, with 0 for no reason; the texts are
        // compared, as a user would read them.
        EXPECT_EQ(platform::LoadString(static_cast<unsigned>(LinkedEditRefusal(*row, c.column))), reason);
        EXPECT_EQ(TwinShot(d.doc.Midi()), twin);
        EXPECT_EQ(notationtest::Snapshot(*d.doc.part), score);
        EXPECT_EQ(d.doc.Stack().GetUndoCount(), 0u);
        EXPECT_FALSE(d.doc.Transaction().IsOpen());
    }

    // Cells the note takes, and notes of no score, give no reason.
    LinkedDoc d;
    CMidiNote* note = MidiNoteOf(d.head);
    EXPECT_EQ(LinkedEditRefusal(*note, kPitchColumn), 0);
    EXPECT_EQ(LinkedEditRefusal(*note, kValueColumn), 0);
    // This note is never put into a measure, so it has no score partner whose notation could bind
    // it.
    CMidiNote free(d.doc.Midi().NextObjectId(), 60, 80, 0, 120);
    EXPECT_EQ(LinkedEditRefusal(free, 3), 0);
}

TEST(ScoreTwinParams, TemposAndSignaturesCopiedIntoScoreColumnsBecomeScoreObjects)
{
    LinkedDoc d;
    // The source belongs to no measure; it only supplies the values for the copy.
    CMidiTempo source(d.doc.Midi().NextObjectId());
    source.SetMicroseconds(750000);  // 80 a minute
    d.doc.Transaction().Begin(44000);
    // Tick 240 is beat 3 of the first column.
    CMidiTrackEvent* copy = InsertEventCopy(d.doc.Transaction(), source, d.doc.Twin(0), 240);
    d.doc.Transaction().End();
    ASSERT_NE(copy, nullptr);
    auto* mark = dynamic_cast<CTempoMarkChunk*>(copy->GetScorePartner());
    ASSERT_NE(mark, nullptr) << "a metronome mark in the column's first measure";
    EXPECT_EQ(mark->GetMeasure(), &d.doc.At(0));
    // The mark made for a copied tempo sets the tempo without being shown in the score.
    EXPECT_FALSE(mark->IsVisible());
    int beat = 0, dots = 0, bpm = 0;
    mark->GetTempo(beat, dots, bpm);
    // The mark counts quarters without dots: 60,000,000 microseconds a minute divided by 750,000 a
    // quarter gives 80.
    EXPECT_EQ((std::vector<int>{beat, dots, bpm}), (std::vector<int>{4, 0, 80}));
    // The mark stands at the position of that time in the measure; read back, the position gives the time to a
    // tick.
    EXPECT_NEAR(copy->GetAbsoluteTime(), 240, 1);
    d.doc.ExpectTwinInStep("after the tempo copy");

    CMidiTimeSignature signature(d.doc.Midi().NextObjectId());
    signature.SetValues(6, 8, 24, 8);
    d.doc.Transaction().Begin(44000);
    CMidiTrackEvent* placed = InsertEventCopy(d.doc.Transaction(), signature, d.doc.Twin(1), 0);
    d.doc.Transaction().End();
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(d.doc.Grid().GetSystem(1)->GetTimeSignature(), nullptr);
    EXPECT_TRUE(d.doc.Grid().GetSystem(1)->TimeSignatureStartsHere());
    EXPECT_EQ(d.doc.Grid().GetSystem(1)->GetTimeSignature()->GetNumerator(), 6);
    EXPECT_EQ(d.doc.MidiPart().GetSystem(1)->GetNumerator(), 6);
    // Six eighths of 60 ticks make 360, where the 4/4 column had 480.
    EXPECT_EQ(d.doc.MidiPart().GetSystem(1)->GetLengthTicks(), 360);
    // The answer is the event the twin holds for the score's new signature, not a separate copy
    // beside it.
    EXPECT_EQ(placed, d.doc.MidiPart().GetSystem(1)->GetTimeSignatureEvent());
    EXPECT_EQ(d.doc.MidiPart().GetTrack(1)->GetEndOfTrack()->GetAbsoluteTime(), 480 + 360)
        << "the tracks end with the shorter column";
    d.doc.ExpectTwinInStep("after the signature copy");

    // The two copies were made in two transactions, so the first undo takes back the signature and
    // the second the tempo.
    ASSERT_TRUE(d.doc.Stack().Undo());
    ASSERT_TRUE(d.doc.Stack().Undo());
    // Column 1 has no signature of its own again, so the 4/4 of column 0 is in force there.
    EXPECT_EQ(d.doc.MidiPart().GetSystem(1)->GetNumerator(), 4);
    int marks = 0;
    // The fixture's own tempo mark stands in column 1, so a mark found in column 0 could only be
    // the copied one.
    for (const CMeasureChunk* chunk : d.doc.At(0).GetChunks())
        marks += dynamic_cast<const CTempoMarkChunk*>(chunk) ? 1 : 0;
    EXPECT_EQ(marks, 0) << "the copied tempo's mark is gone";
    d.doc.ExpectTwinInStep("after undo");
}

namespace {

// Playing all measures as written is a document option that the twin systems learn only when the score hands its
// systems' parameters on, as it does after the preferences were applied.
TEST(ScoreTwinParams, PlayingAsWrittenReachesTheTwinSystemsWhenTheSystemParametersAreHandedOn)
{
    TwinDocument doc(1, 2);
    doc.AddAfterRests(0, 1, 4);
    doc.Attach();
    // The same system object is watched through all the changes, which shows that the option
    // reaches a twin already attached and needs no new one.
    const CMidiSystem* first = doc.MidiPart().GetSystem(0);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->FollowsTimeSignature());
    doc.Score().SetPlayAllMeasuresAsWritten(true);
    EXPECT_TRUE(first->FollowsTimeSignature()) << "setting the option tells nobody";
    // This call hands the option on to the twin; the loop then checks that every system got it,
    // not only the first.
    doc.Score().UpdateSystemParams();
    for (int s = 0; s < doc.MidiPart().GetSystemCount(); ++s)
        EXPECT_FALSE(doc.MidiPart().GetSystem(s)->FollowsTimeSignature()) << "system " << s;
    doc.Score().SetPlayAllMeasuresAsWritten(false);
    // On the way back the refresh after preferences is enough, with no separate call to
    // UpdateSystemParams() here.
    doc.Score().RefreshAfterPreferences();
    EXPECT_TRUE(first->FollowsTimeSignature());
    doc.ExpectTwinInStep("after the refresh");
}

}  // namespace
