// The transposition run over built scores: a key change moves the notes and the key signatures in one step that
// undo reverts, a clef change keeps the sounding pitch, tied notes move together, rests and stems follow on
// request, a chosen voice leaves the others, and shifted keys fold back within seven accidentals.
#include <gtest/gtest.h>

#include "editor/transpose/TransposeEngine.h"
#include "notation/ClefChunk.h"
#include "notation/GuitarChordChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/RestChunk.h"
#include "tests/notation/ArcFixture.h"

namespace {

using namespace notationtest;
using namespace transpose;

constexpr std::int32_t kBottom = 32768;  // E4 on the treble staff
// Positions count staff steps, one for each line or space, and not semitones, so F4 is one above
// E4 and G4 two.
constexpr std::int32_t kF4 = kBottom + 1, kG4 = kBottom + 2;

class TransposeEngineTest : public ::testing::Test {
protected:
    ArcDocument doc{1, 2};

    std::vector<CMeasure*> Measures() { return {&doc.At(0), &doc.At(1)}; }

    // Does the run as one undoable edit on the fixture's document and hands back the engine's
    // result. The meaning of the amount depends on the run type: semitones for keys and pitches,
    // the number of the target clef for a clef change.
    int Run(const TTransposeRun& run, int amount, int direction)
    {
        CTransposeEngine engine(Measures(), run);
        int result = 0;
        // The edit is passed as a callable, so the result leaves it through the captured variable.
        doc.CheckUndoRedo([&] { result = engine.Transpose(doc.Transaction(), amount, direction, false); }, 44184);
        EXPECT_FALSE(engine.Failed());
        return result;
    }
    // Folds kind and count into one signed number: two sharps are 2, three flats are -3. A missing
    // signature and an empty one both give 0.
    static int Key(const CMeasure& measure)
    {
        const CKeySignatureChunk* key = measure.GetKeySignature();
        return !key ? 0 : key->IsFlats() ? -key->GetCount() : key->GetCount();
    }
    // Masks the staff flags out of the position, so that comparisons see the vertical step alone.
    static std::int32_t Step(const CNoteChunk* note) { return note->GetPosition() & ~CNoteChunk::kStaffFlags; }
};

TEST_F(TransposeEngineTest, CToDMovesNotesAndKeysInOneStep)
{
    CStemChunk* plain = doc.AddChord(0, 1000, {kF4});
    // The sharp stands after the plain note in the same measure, so it must affect neither that
    // earlier note nor the one in the next measure.
    CStemChunk* sharp = doc.AddChord(0, 2000, {kF4});
    sharp->GetNote(0)->SetAccidental(CNoteChunk::kSharp);
    CStemChunk* next = doc.AddChord(1, 1000, {kF4});
    TTransposeRun run;
    run.oldKey = 0;
    run.newKey = 2;
    EXPECT_EQ(Run(run, 2, kClosest), 1);
    EXPECT_EQ(Step(plain->GetNote(0)), kG4);
    EXPECT_EQ(plain->GetNote(0)->GetAccidental(), 0);
    EXPECT_EQ(Step(sharp->GetNote(0)), kG4);
    EXPECT_EQ(sharp->GetNote(0)->GetAccidental(), CNoteChunk::kSharp) << "F sharp in C is G sharp in D, written";
    EXPECT_EQ(Step(next->GetNote(0)), kG4);
    EXPECT_EQ(next->GetNote(0)->GetAccidental(), 0) << "the sharp held only in its own measure";
    EXPECT_EQ(Key(doc.At(0)), 2);
    EXPECT_EQ(Key(doc.At(1)), 2);
}

TEST_F(TransposeEngineTest, TrebleToBassKeepsThePitchAndSetsTheClef)
{
    CStemChunk* stem = doc.AddChord(0, 1000, {kBottom});
    const int pitch = stem->GetNote(0)->GetPitch();
    TTransposeRun run;
    run.type = kChangeClef;
    // The 2 is the bass clef here, not a distance, and the direction plays no part in what is
    // expected.
    EXPECT_EQ(Run(run, 2, 0), 1);
    // The bottom line is E4 in treble and G2 in bass. From G2 up to E4 is an octave of 7 steps and
    // 5 more, hence 12.
    EXPECT_EQ(Step(stem->GetNote(0)), kBottom + 12);
    ASSERT_NE(doc.At(0).GetStartClef(), nullptr);
    EXPECT_EQ(doc.At(0).GetStartClef()->GetType(), 2);
    EXPECT_EQ(stem->GetNote(0)->GetPitch(), pitch) << "the same sounding pitch under the bass clef";
}

TEST_F(TransposeEngineTest, TiedNotesMoveTogetherAndTheirTieFollows)
{
    CStemChunk* first = doc.AddChord(0, 1000, {kBottom + 4});
    CStemChunk* second = doc.AddChord(0, 2000, {kBottom + 4});
    CTieChunkData* tie = doc.AddTie(first->GetNote(0), second->GetNote(0));
    // Starts the tie with the opposite value, so the 0 expected after the move is a real change
    // and not a leftover default.
    tie->SetProperty(1, 1);
    TTransposeRun run;
    run.type = kChangePitch;
    // Seven semitones from B4 reach F sharp 5, four steps higher: from step 4 to step 8.
    EXPECT_EQ(Run(run, 7, 0), 1);  // a fifth up: from the middle line to above it
    EXPECT_EQ(Step(first->GetNote(0)), kBottom + 8);
    EXPECT_EQ(Step(second->GetNote(0)), kBottom + 8) << "a tie never joins two pitches";
    EXPECT_EQ(tie->GetProperty(1), 0) << "above the middle line the tie curves the other way";

    // A flat tied on, from C to D: both notes are C, the first with its natural, not a C flat.
    ArcDocument flat{1, 1};
    CStemChunk* from = flat.AddChord(0, 1000, {kBottom + 4});
    CStemChunk* to = flat.AddChord(0, 2000, {kBottom + 4});
    from->GetNote(0)->SetAccidental(32);
    flat.AddTie(from->GetNote(0), to->GetNote(0));
    TTransposeRun run2;
    run2.newKey = 2;
    CTransposeEngine engine({&flat.At(0)}, run2);
    // Run works on the fixture's own document, so this second one opens and closes its transaction
    // by hand around the engine call.
    flat.Transaction().Begin(44184);
    engine.Transpose(flat.Transaction(), 2, kClosest, false);
    flat.Transaction().End();
    EXPECT_EQ(Step(from->GetNote(0)), kBottom + 5);
    EXPECT_EQ(Step(to->GetNote(0)), kBottom + 5);
    // B flat raised by two semitones is C natural, but the new key has C sharp, so the first note
    // needs a written natural. The second takes it over through the tie and shows none.
    EXPECT_EQ(from->GetNote(0)->GetAccidental(), 8);
    EXPECT_EQ(to->GetNote(0)->GetAccidental(), 0);
}

TEST_F(TransposeEngineTest, RestsStemsAndVoicesAsAsked)
{
    CRestChunk* rest = doc.AddQuarterRest(0, 3000);
    // A known starting height makes the seven steps of the octave checkable.
    rest->SetVerticalPosition(notationtest::kMiddleLine);
    CStemChunk* low = doc.AddChord(1, 1000, {kBottom});
    const std::int32_t length = low->GetStoredLength();
    TTransposeRun run;
    run.type = kChangePitch;
    run.moveRests = true;
    run.adjustStems = true;
    EXPECT_EQ(Run(run, 12, 0), 1);  // an octave: seven steps
    EXPECT_EQ(rest->GetVerticalPosition(), notationtest::kMiddleLine + 7);
    EXPECT_EQ(Step(low->GetNote(0)), kBottom + 7);
    // The sign of the stored length is the stem's direction. E4 moves to E5, above the middle
    // line, so a positive length turns negative with its size kept; one already negative stays.
    EXPECT_EQ(low->GetStoredLength(), length > 0 ? -length : length) << "above the middle line the stem points down";

    // Only voice 1 moves: voice 0 stays.
    ArcDocument two{1, 1};
    // Both chords share measure and time, so the voice is the one thing that can tell them apart.
    CStemChunk* upper = two.AddChord(0, 1000, {kBottom + 6}, 0);
    CStemChunk* lower = two.AddChord(0, 1000, {kBottom}, 1);
    TTransposeRun voiceRun;
    voiceRun.type = kChangePitch;
    // Read from the stem itself, so the filter uses the voice the document really gave it.
    voiceRun.voice = lower->GetVoice();
    CTransposeEngine engine({&two.At(0)}, voiceRun);
    two.Transaction().Begin(44184);
    engine.Transpose(two.Transaction(), 2, 0, false);
    two.Transaction().End();
    EXPECT_EQ(Step(lower->GetNote(0)), kBottom + 1);
    EXPECT_EQ(Step(upper->GetNote(0)), kBottom + 6);
}

TEST_F(TransposeEngineTest, ChordSymbolsAndSlurEndsMoveLikeNotes)
{
    CSlurChunkData* slur = doc.AddSlur(0, 1000, 1, 3000);
    // Both ends are read before the run, since the slur is changed in place and the checks need
    // the old values.
    const std::int32_t begin = slur->GetPointValue(true);
    const std::int32_t end = slur->GetPointValue(false);
    auto* chord = new CGuitarChordChunk(doc.NewId());
    chord->SetPosition(2000);
    // The vertical position is stored from bit 8 up, which is why one staff step adds 256 to the
    // word: 0x800000 becomes 0x800100 under the same high bit.
    chord->SetWord(0x08000000u | (static_cast<std::uint32_t>(kBottom) << 8));
    CGuitarChordInfo info = chord->GetInfo();
    info.root = 1;         // C
    // Roots and basses count note letters from C as 1, so 5 is G, and 0x40 adds the sharp. Moving
    // up a tone gives 6 with the same sharp, spelled A sharp and not B flat.
    info.bass = 5 | 0x40;  // G sharp
    chord->SetChord(info, chord->GetDisplayMode());
    doc.At(0).AddChunk(chord);
    TTransposeRun run;
    run.newKey = 2;
    run.transposeSymbols = true;
    EXPECT_EQ(Run(run, 2, kClosest), 1);
    // One step up, the placement bits and low bytes kept.
    EXPECT_EQ(slur->GetPointValue(true), begin + 256);
    EXPECT_EQ(slur->GetPointValue(false), end + 256);
    EXPECT_EQ(chord->GetWord(), 0x08000000u | (static_cast<std::uint32_t>(kBottom + 1) << 8));
    EXPECT_EQ(chord->GetInfo().root, 2) << "C becomes D";
    EXPECT_EQ(chord->GetInfo().bass, 6 | 0x40) << "G sharp becomes A sharp in a sharp key";
}

TEST_F(TransposeEngineTest, ShiftedKeysFoldWithinSevenAccidentals)
{
    doc.AddKey(0, 6, CKeySignatureChunk::kSharps);
    CTransposeEngine engine(Measures(), TTransposeRun{});
    doc.Transaction().Begin(44184);
    // Six sharps plus three make nine, beyond the limit of seven; taking off twelve gives -3. The
    // shift is called directly, without moving notes, and needs the open transaction.
    engine.ShiftKeySignatures(doc.Transaction(), 3);
    doc.Transaction().End();
    EXPECT_EQ(Key(doc.At(0)), -3) << "nine sharps are three flats";
    EXPECT_TRUE(doc.At(0).GetKeySignature()->IsFlats());

    doc.Transaction().Begin(44184);
    engine.ShiftKeySignatures(doc.Transaction(), 3);
    doc.Transaction().End();
    // Both measures must hold a signature object even with no accidentals left: -3 plus 3 is 0,
    // kept as an empty signature instead of being removed.
    ASSERT_NE(doc.At(1).GetKeySignature(), nullptr);
    EXPECT_EQ(doc.At(0).GetKeySignature()->GetCount(), 0);
    EXPECT_EQ(doc.At(0).GetKeySignature()->GetMode(), CKeySignatureChunk::kSharps) << "no accidentals: the sharp kind";
}

}  // namespace
