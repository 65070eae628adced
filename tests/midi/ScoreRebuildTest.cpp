// Score measures written again from their MIDI twins after MIDI edits: only the measures asked for change, marks
// and ties of the old notes survive, the twin equals one built afresh, and Undo takes score and twin back in one
// step.

#include <functional>
#include <string>
#include <vector>

#include "core/TypeTags.h"
#include "midi/MidiEventChange.h"
#include "midi/MidiEventInsert.h"
#include "midi/ScoreRebuild.h"
#include "notation/LongChunkEnd.h"
#include "notation/MidiChunkKinds.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "tests/midi/MidiToScoreFixture.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "tests/notation/NotationFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace twintest;

namespace {

constexpr std::int32_t kCutStep = 44183;

// Three measures of 4/4, each of four quarters (pitches rising by a step); with `staccato` the second note of
// measure 2 is staccato.
struct RebuildDocument : TwinDocument {
    explicit RebuildDocument(bool staccato = false) : TwinDocument(1, 3)
    {
        for (int column = 0; column < 3; ++column)
            for (int beat = 0; beat < 4; ++beat)
                stems.push_back(AddStem(column, 1000 + beat * 6000, 4, beat + 2 * column));
        if (staccato) {
            CStemArticulations marks;
            marks.Init();
            marks.bytes[0] = -1;  // staccato above
            stems[5]->SetArticulations(marks);
        }
        Attach();
    }

    std::string Picture(int column) { return convtest::VoicePicture(At(column), 0); }
    std::vector<std::string> Pictures() { return {Picture(0), Picture(1), Picture(2)}; }
    CMidiNote* NoteOf(CStemChunk* stem) { return MidiNoteOf(stem->GetNote(0)); }

    // A MIDI edit as the views make it on a score-linked part: the MIDI side changes in a transaction of its own
    // that records nothing, then the measures are rebuilt in one step of the document.
    void EditAndRebuild(const std::function<void(COperationTransaction&)>& edit, std::vector<CMidiMeasure*> measures)
    {
        {
            COperationTransaction local(&document, nullptr, &document.GetObjectIdCounter());
            local.Begin(kCutStep);
            edit(local);
            local.End();
        }
        Transaction().Begin(kCutStep);
        RebuildScoreFromMidiMeasures(measures, Transaction());
        Transaction().End();
    }

    std::vector<CStemChunk*> stems;
};

const CStemChunk* StemAt(const CMeasure& measure, std::int32_t time)
{
    for (const CVerticalEventChunk* event : testsupport::EventsInTime(measure))
        if (event->GetTimePosition() / convtest::kScoreTicksPerUnit == time)
            if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)))
                return stem;
    return nullptr;
}

}  // namespace

TEST(ScoreRebuild, ErasingANoteRewritesOnlyItsMeasureAndUndoTakesScoreAndTwinBack)
{
    RebuildDocument doc;
    const std::vector<std::string> before = doc.Pictures();
    const std::string twinBefore = TwinShot(doc.Midi());
    CMidiNote* erased = doc.NoteOf(doc.stems[6]);
    ASSERT_NE(erased, nullptr);
    std::vector<CMidiMeasure*> measures;
    CollectNoteChainMeasures(*erased, measures);
    ASSERT_EQ(measures, std::vector<CMidiMeasure*>{doc.Twin(1)});
    const std::size_t steps = doc.Stack().GetUndoCount();

    doc.EditAndRebuild([&](COperationTransaction& t) { ASSERT_TRUE(DeleteEventWithValues(t, erased)); }, measures);

    EXPECT_EQ(doc.Picture(0), before[0]);
    EXPECT_EQ(doc.Picture(2), before[2]);
    // The third quarter of measure 2 became a rest; the rest of the measure is as it was.
    EXPECT_NE(doc.Picture(1), before[1]);
    EXPECT_EQ(doc.Picture(1).find("256:128["), std::string::npos) << doc.Picture(1);
    EXPECT_NE(doc.Picture(1).find("0:128["), std::string::npos) << doc.Picture(1);
    EXPECT_NE(doc.Picture(1).find("384:128["), std::string::npos) << doc.Picture(1);
    doc.ExpectTwinInStep("after the rebuild");
    ASSERT_EQ(doc.Stack().GetUndoCount(), steps + 1);

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.Pictures(), before);
    doc.ExpectTwinInStep("after undo");
    EXPECT_EQ(TwinShot(doc.Midi()), twinBefore);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_NE(doc.Picture(1), before[1]);
    doc.ExpectTwinInStep("after redo");
}

TEST(ScoreRebuild, AMovedNoteKeepsItsStaccato)
{
    RebuildDocument doc(true);
    CMidiNote* moved = doc.NoteOf(doc.stems[5]);
    ASSERT_NE(moved, nullptr);
    const std::int32_t eighth = doc.Midi().GetDivision() / 2;
    // The staccato quarter of measure 2 starts an eighth later; the quarter before it sounds an eighth longer.
    CMidiNote* before = doc.NoteOf(doc.stems[4]);
    doc.EditAndRebuild(
        [&](COperationTransaction& t) {
            ASSERT_TRUE(moved->ChangeLength(t, eighth));
            ASSERT_TRUE(moved->MoveToTime(t, moved->GetAbsoluteTime() + eighth));
            ASSERT_TRUE(before->ChangeLength(t, 3 * eighth));
        },
        {doc.Twin(1)});

    const CStemChunk* stem = StemAt(doc.At(1), 192);
    ASSERT_NE(stem, nullptr) << doc.Picture(1);
    EXPECT_EQ(stem->GetArticulations().bytes[0], -1) << doc.Picture(1);
    // The longer first note is written across the beat as a quarter tied to an eighth.
    EXPECT_EQ(doc.Picture(1), "0:128[67]~ 128:64[67] 192:64[69] 256:128[71] 384:128[72]");
    EXPECT_EQ(StemAt(doc.At(1), 128)->GetArticulations().bytes[0], 0);
    // The twin plays the new staccato note shorter than written.
    CMidiNote* twin = MidiNoteOf(stem->GetNote(0));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetWrittenStart(), 3 * eighth);
    EXPECT_LT(twin->GetLength(), twin->GetWrittenLength());

    // Undo brings the staccato quarter back, and it plays shorter than written again.
    ASSERT_TRUE(doc.Stack().Undo());
    const CStemChunk* back = StemAt(doc.At(1), 128);
    ASSERT_NE(back, nullptr) << doc.Picture(1);
    ASSERT_EQ(back->GetArticulations().bytes[0], -1) << doc.Picture(1);
    CMidiNote* restored = MidiNoteOf(back->GetNote(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetWrittenStart(), 2 * eighth);
    EXPECT_LT(restored->GetLength(), restored->GetWrittenLength());
}

TEST(ScoreRebuild, TiesIntoAndOutOfAMeasureNotRebuiltAreMadeAgain)
{
    RebuildDocument doc;
    // Measure 1's last quarter is tied into measure 2, measure 2's last into measure 3 (same pitches).
    doc.stems[3]->GetNote(0)->SetPitchWithUndo(doc.stems[4]->GetNote(0)->GetPitch(), doc.Transaction());
    doc.stems[7]->GetNote(0)->SetPitchWithUndo(doc.stems[8]->GetNote(0)->GetPitch(), doc.Transaction());
    doc.Transaction().Begin(kCutStep);
    ASSERT_NE(doc.stems[3]->GetNote(0)->TieTo(doc.Transaction(), doc.stems[4]->GetNote(0), false), nullptr);
    ASSERT_NE(doc.stems[7]->GetNote(0)->TieTo(doc.Transaction(), doc.stems[8]->GetNote(0), false), nullptr);
    doc.Transaction().End();
    doc.ExpectTwinInStep("tied");

    // The tied notes join the chain: erasing a note of measure 2 collects measures 1 to 3 through them, but only
    // measure 2 is rebuilt here, so both ties must be restored across its barlines.
    std::vector<CMidiMeasure*> chain;
    CMidiNote* tiedIn = doc.NoteOf(doc.stems[4]);
    ASSERT_NE(tiedIn, nullptr);
    CollectNoteChainMeasures(*tiedIn, chain);
    EXPECT_EQ(chain, (std::vector<CMidiMeasure*>{doc.Twin(0), doc.Twin(1)}));

    CMidiNote* erased = doc.NoteOf(doc.stems[6]);
    doc.EditAndRebuild([&](COperationTransaction& t) { ASSERT_TRUE(DeleteEventWithValues(t, erased)); },
                       {doc.Twin(1)});

    const CStemChunk* first = StemAt(doc.At(1), 0);
    const CStemChunk* last = StemAt(doc.At(1), 384);
    ASSERT_NE(first, nullptr) << doc.Picture(1);
    ASSERT_NE(last, nullptr) << doc.Picture(1);
    EXPECT_EQ(first->GetNote(0)->GetTiedFromNote(), doc.stems[3]->GetNote(0));
    EXPECT_EQ(last->GetNote(0)->GetTiedToNote(), doc.stems[8]->GetNote(0));
    doc.ExpectTwinInStep("after the rebuild");
    ASSERT_TRUE(doc.Stack().Undo());
    // The old notes of measure 2 are back (objects of their own again), tied as before.
    const CStemChunk* restored = StemAt(doc.At(1), 0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(doc.stems[3]->GetNote(0)->GetTiedToNote(), restored->GetNote(0));
    EXPECT_EQ(StemAt(doc.At(1), 384)->GetNote(0)->GetTiedToNote(), doc.stems[8]->GetNote(0));
    doc.ExpectTwinInStep("after undo");
}

TEST(ScoreRebuild, MeasuresWithoutScoreTwinAndEmptyListsChangeNothing)
{
    RebuildDocument doc;
    const std::vector<std::string> before = doc.Pictures();
    const std::size_t steps = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(kCutStep);
    RebuildScoreFromMidiMeasures({}, doc.Transaction());
    RebuildScoreFromMidiMeasures({nullptr}, doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps);
    EXPECT_EQ(doc.Pictures(), before);
    // An unchanged twin rebuilds into the same notation.
    doc.Transaction().Begin(kCutStep);
    RebuildScoreForPart(doc.MidiPart(), doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.Pictures(), before);
    doc.ExpectTwinInStep("after rebuilding everything");
}

// A slur over measure 2 keeps its ends when the measure is written again, takes the new stems under it (the erased
// note's rest is none), and the twin plays them as a fresh build of the score does.
TEST(ScoreRebuild, ASlurOverARewrittenMeasureTakesItsNewStems)
{
    RebuildDocument doc;
    doc.Transaction().Begin(kCutStep);
    CSlurChunkData* slur = CreateSlurData(doc.Transaction(), &doc.At(1), 999, &doc.At(1), 19001);
    doc.Transaction().End();
    ASSERT_NE(slur, nullptr);
    slur->RecollectMembers();
    ASSERT_EQ(slur->GetStems().size(), 4u);
    doc.ExpectTwinInStep("slurred");

    CMidiNote* erased = doc.NoteOf(doc.stems[5]);
    ASSERT_NE(erased, nullptr);
    doc.EditAndRebuild([&](COperationTransaction& t) { ASSERT_TRUE(DeleteEventWithValues(t, erased)); },
                       {doc.Twin(1)});
    ASSERT_EQ(doc.Grid().GetStaff(0)->GetSpanningCount(), 1);
    EXPECT_EQ(doc.Grid().GetStaff(0)->GetSpanning(0), slur);
    EXPECT_EQ(slur->GetBeginMarker()->GetPosition(), 999);
    EXPECT_EQ(slur->GetEndMarker()->GetPosition(), 19001);
    std::vector<const CStemChunk*> under;
    for (const CStemChunk* stem : slur->GetStems()) {
        EXPECT_EQ(stem->GetOwnerEvent()->GetMeasure(), &doc.At(1));
        under.push_back(stem);
    }
    EXPECT_EQ(under.size(), 3u) << doc.Picture(1);
    doc.ExpectTwinInStep("after the rebuild");
}

namespace {

// The events of a twin measure made from a MIDI chunk of the score, as "status:partner-tag".
std::string ChunkTwinsOf(const CMidiMeasure& measure)
{
    std::string text;
    for (const CMidiTrackEvent* event : measure.GetEvents())
        if (const auto* chunk = dynamic_cast<const CMidiChunk*>(event->GetScorePartner()))
            text += std::to_string(event->GetStatusKind()) + ":" + TagToString(chunk->GetTag()) + " ";
    return text;
}

}  // namespace

// Events without notation that an edit of the twin brings into a measure (a paste, a recording) are kept by the
// score as MIDI chunks of the measure, at their time and in the voice that plays their instrument: the twin made
// again from the score plays them, the saved file holds them, Undo takes them out of score and twin, Redo brings
// them back.
TEST(ScoreRebuild, EventsWithoutNotationBroughtIntoTheTwinAreKeptByTheScore)
{
    struct Case {
        const char* name;
        std::function<CMidiTrackEvent*(COperationTransaction&, CMidiMeasure*, CMidiInstrument*, std::int32_t)> insert;
        std::string chunks;  // the measure's chunks afterwards (a half bar is 86016 units)
        std::string twins;
    };
    const Case cases[] = {
        {"program change",
         [](COperationTransaction& t, CMidiMeasure* m, CMidiInstrument* i, std::int32_t at) -> CMidiTrackEvent* {
             return InsertProgramChange(t, m, i, at);
         },
         "pchg t86016 v1 p0 0,0; ", "192:pchg "},
        {"controller",
         [](COperationTransaction& t, CMidiMeasure* m, CMidiInstrument* i, std::int32_t at) -> CMidiTrackEvent* {
             return InsertControl(t, m, i, at, 11, 90);
         },
         "ctrl t86016 v1 p0 11,90; ", ""},
        {"pitch bend",
         [](COperationTransaction& t, CMidiMeasure* m, CMidiInstrument* i, std::int32_t at) -> CMidiTrackEvent* {
             return InsertBend(t, m, i, at, -2000);  // bends run from -8192 to 8191
         },
         "bend t86016 v1 p0 -2000,0; ", "224:bend "},
        {"cue text",
         [](COperationTransaction& t, CMidiMeasure* m, CMidiInstrument*, std::int32_t at) -> CMidiTrackEvent* {
             return InsertMetaText(t, m, at, 7, "go");
         },
         "meta t86016 v-1 p7 0,0 103 111; ", "255:meta "},
        {"system exclusive",
         [](COperationTransaction& t, CMidiMeasure* m, CMidiInstrument*, std::int32_t at) -> CMidiTrackEvent* {
             return InsertSysEx(t, m, at, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
         },
         "sysx t86016 v-1 p240 0,0 126 127 9 1 247; ", "240:sysx "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RebuildDocument doc;
        const std::string twinBefore = TwinShot(doc.Midi());
        CMidiMeasure* twin = doc.Twin(1);
        // A pasted event plays an instrument of the MIDI model's list (the clipboard maps it there by channel);
        // this one shares its channel with the staff's second voice.
        CMidiInstrument* instrument = doc.Midi().GetInstrumentList().CreateInstrument();
        ASSERT_NE(instrument, nullptr);
        doc.Grid().GetStaff(0)->GetInstrument(1)->SetChannel(5);
        instrument->SetChannel(5);
        ASSERT_NE(instrument, nullptr);
        const std::int32_t half = twin->GetLengthTicks() / 2;
        doc.EditAndRebuild([&](COperationTransaction& t) { ASSERT_NE(c.insert(t, twin, instrument, half), nullptr); },
                           {twin});
        EXPECT_EQ(MidiChunksOf(doc.At(1)), c.chunks);
        EXPECT_EQ(MidiChunksOf(doc.At(0)), "");
        EXPECT_EQ(ChunkTwinsOf(*doc.Twin(1)), c.twins);
        EXPECT_NE(TwinShot(doc.Midi()), twinBefore);
        doc.ExpectTwinInStep("after the rebuild");

        CModelDocument loaded;
        ASSERT_TRUE(notationtest::ReadBack(doc.Score(), loaded));
        EXPECT_EQ(MidiChunksOf(*loaded.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0)->GetMeasure(1)),
                  c.chunks);

        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(MidiChunksOf(doc.At(1)), "");
        EXPECT_EQ(TwinShot(doc.Midi()), twinBefore);
        ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(MidiChunksOf(doc.At(1)), c.chunks);
        doc.ExpectTwinInStep("after redo");
    }
}

// A MIDI chunk whose event an edit of the twin erased goes from the score in the edit's step; Undo brings it back
// with its values.
TEST(ScoreRebuild, AChunkWhoseEventIsErasedInTheTwinGoes)
{
    RebuildDocument doc;
    doc.Transaction().Begin(kCutStep);
    ASSERT_NE(CreateProgramChangeEventWithUndo(doc.Transaction(), &doc.At(1), doc.NewId(), 43008, 0, 40), nullptr);
    doc.Transaction().End();
    doc.Midi().ProcessUpdates(true);
    const std::string chunks = MidiChunksOf(doc.At(1));
    ASSERT_EQ(chunks, "pchg t43008 v0 p0 40,0; ");
    CMidiTrackEvent* change = nullptr;
    for (CMidiTrackEvent* event : doc.Twin(1)->GetEvents())
        if (dynamic_cast<CMidiChunk*>(event->GetScorePartner()))
            change = event;
    ASSERT_NE(change, nullptr);
    const std::string twinBefore = TwinShot(doc.Midi());

    doc.EditAndRebuild([&](COperationTransaction& t) { ASSERT_TRUE(DeleteEventWithValues(t, change)); },
                       {doc.Twin(1)});
    EXPECT_EQ(MidiChunksOf(doc.At(1)), "");
    EXPECT_EQ(ChunkTwinsOf(*doc.Twin(1)), "");
    doc.ExpectTwinInStep("after the rebuild");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(MidiChunksOf(doc.At(1)), chunks);
    EXPECT_EQ(TwinShot(doc.Midi()), twinBefore);
}
