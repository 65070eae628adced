/*
 * Runs structural edits on small documents and compares the resulting grid with values worked out
 * by hand: columns are split, deleted, detached, merged and inserted, staves reordered, and keys,
 * clefs and time signatures unified. Most tests hand CheckEdit one lambda that makes the edit
 * through the document's transaction and a second one that inspects the outcome. The document is
 * addressed by column first and staff second. Columns are looked up anew after an edit, because
 * their indices shift; several tests therefore compare ids noted beforehand.
 */
#include <gtest/gtest.h>

#include "notation/RestChunk.h"
#include "tests/score/EditFixture.h"

namespace {

using namespace edittest;

// Gives each kind its own value, base + kind, so that a value left behind or copied to the wrong
// kind shows as a wrong number. The kinds from kLineMargin to kSpaceAbove must be consecutive
// integers for this.
void SetParams(CSystem& system, std::int32_t base)
{
    for (int kind = CSystem::kLineMargin; kind <= CSystem::kSpaceAbove; ++kind)
        system.SetParam(kind, base + kind);
}

// Positions run over 32768 units of the usable width, so an event keeps its place only if it is
// rescaled to the part it ends up in. One event on either side of the cut checks both directions.
TEST(SystemEdits, SplittingAColumnOfWidth10000At3000)
{
    EditDocument doc(2, 2);
    CSystem& column = doc.Column(0);
    column.SetWidth(10000);
    SetParams(column, 100);
    // The column's indents in its row of music (the begin and end areas the row layout leaves).
    column.SetColumnIndents(101, 102);
    // An event before the split stays, one after it moves.
    CVerticalEventChunk* early = doc.AddEvent(0, 4915, 1);
    doc.AddVoice(early, 0);
    CVerticalEventChunk* late = doc.AddEvent(0, 16384, 1);
    doc.AddVoice(late, 0);
    CSystem* made = nullptr;
    doc.CheckEdit([&] { made = column.SplitWithUndo(3000, doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 3);
                      CSystem& right = doc.Column(1);
                      EXPECT_EQ(doc.Column(0).GetWidth(), 3000);
                      EXPECT_EQ(right.GetWidth(), 7000);
                      for (int kind = CSystem::kLineMargin; kind <= CSystem::kNameOffset; ++kind)
                          EXPECT_EQ(right.GetParam(kind), 100 + kind) << kind;
                      // Unlike the kinds up to kNameOffset, this one is not carried over: the
                      // split column had 100 + kSpaceAbove, the new one starts at 0.
                      EXPECT_EQ(right.GetParam(CSystem::kSpaceAbove), 0) << "keeps its own space above";
                      EXPECT_EQ(doc.At(0, 1).GetChunks().size(), 1u);
                      ASSERT_EQ(doc.At(1, 1).GetChunks().size(), 1u);
                      // Row indents 101 and 102: the split lies at (3000 - 101) of the usable 9797.
                      const int split = (3000 - 101) * 32768 / 9797;
                      // In whole numbers, split is 2899 * 32768 / 9797 = 9696. The late event at
                      // 16384 lies 6688 past it, in a right part 23072 long, and lands at 6688 *
                      // 32768 / 23072 = 9498.
                      EXPECT_EQ(doc.At(1, 1).GetChunks().front()->GetPosition(),
                                (16384 - split) * 32768 / (32768 - split));
                      // The early event spreads out, as the left part is now its full range: 4915
                      // * 32768 / 9696 = 16610.
                      EXPECT_EQ(doc.At(0, 1).GetChunks().front()->GetPosition(), 4915 * 32768 / split);
                      EXPECT_TRUE(doc.At(1, 0).IsVisible()) << "the new measures of visible ones are shown";
                  },
                  44012);
    EXPECT_NE(made, nullptr);
}

// The middle column gets its own width, parameters, repeat barlines, time signature and event, so
// that the undo at the end has each of them to bring back.
TEST(SystemEdits, DeletingAColumnHandsItsTimeSignatureToTheNextAndUndoRestoresEverything)
{
    EditDocument doc(2, 3);
    CSystem& doomed = doc.Column(1);
    doomed.SetWidth(12345);
    SetParams(doomed, 50);
    doomed.GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
    doomed.GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    doc.Grid().NewTimeSignature(doc.NewId(), &doomed)->SetValues(3, 0, true);
    // Lets column 2 join the signature that starts in column 1; after the deletion it has to start
    // in column 2, by then at index 1.
    doc.Grid().LinkTimeSignatures();
    doc.AddVoice(doc.AddEvent(1, 2000, 0), 0);
    const std::uint32_t nextId = doc.Column(2).GetId();
    doc.CheckEdit([&] { doomed.DeleteWithUndo(doc.Transaction()); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
                      CSystem& next = doc.Column(1);
                      EXPECT_EQ(next.GetId(), nextId);
                      ASSERT_TRUE(next.TimeSignatureStartsHere());
                      EXPECT_EQ(next.GetTimeSignature()->GetNumerator(), 3);
                      EXPECT_EQ(next.GetTimeSignature()->GetDenominator(), 0) << "a stored 0 stays 0";
                      EXPECT_TRUE(next.GetTimeSignature()->HasCourtesy());
                  },
                  44003);
    // The whole state before (parameters, width, barline kinds) came back on undo; check by name.
    ASSERT_TRUE(doc.Stack().Undo());
    CSystem& back = doc.Column(1);
    EXPECT_EQ(back.GetWidth(), 12345);
    for (int kind = CSystem::kLineMargin; kind <= CSystem::kSpaceAbove; ++kind)
        EXPECT_EQ(back.GetParam(kind), 50 + kind) << kind;
    EXPECT_EQ(back.GetBeginBarline()->GetKind(), CBarlineChunk::kRightRepeat);
    EXPECT_EQ(back.GetEndBarline()->GetKind(), CBarlineChunk::kLeftRepeat);
    EXPECT_EQ(doc.At(1, 0).GetChunks().size(), 1u);
}

// A deleted column hands its signature on only when the next column has no start of its own: here
// 5/8 already starts there, so 3/4 is dropped.
TEST(SystemEdits, ATimeSignatureStartingInTheNextColumnIsNotReplaced)
{
    EditDocument doc(1, 3);
    doc.Grid().NewTimeSignature(doc.NewId(), &doc.Column(1))->SetValues(3, 4, false);
    doc.Grid().NewTimeSignature(doc.NewId(), &doc.Column(2))->SetValues(5, 8, false);
    doc.CheckEdit([&] { doc.Column(1).DeleteWithUndo(doc.Transaction()); },
                  [&] {
                      ASSERT_TRUE(doc.Column(1).TimeSignatureStartsHere());
                      EXPECT_EQ(doc.Column(1).GetTimeSignature()->GetNumerator(), 5);
                  });
}

// With true, an empty column goes unless there is music both before and after it; with false, its
// neighbours do not matter.
TEST(SystemEdits, DetachingEmptyColumnsKeepsThoseBetweenMusic)
{
    // Columns: empty, music, empty, music, empty.
    EditDocument doc(1, 5);
    for (int k : {1, 3})
        doc.AddVoice(doc.AddEvent(k, 1000), 0);
    doc.AddClef(0, 0, CClefChunk::kBass);  // a clef alone leaves a column complete
    std::vector<std::uint32_t> ids;
    for (int k = 0; k < 5; ++k)
        ids.push_back(doc.Column(k).GetId());
    EXPECT_TRUE(doc.Column(0).IsComplete());
    EXPECT_FALSE(doc.Column(1).IsComplete());
    doc.Column(2).DetachIfComplete(true);
    EXPECT_EQ(doc.Grid().GetSystemCount(), 5) << "music before and after it";
    doc.Column(4).DetachIfComplete(true);
    doc.Column(0).DetachIfComplete(true);
    ASSERT_EQ(doc.Grid().GetSystemCount(), 3);
    EXPECT_EQ(doc.Column(0).GetId(), ids[1]);
    EXPECT_EQ(doc.Column(1).GetId(), ids[2]);
    EXPECT_EQ(doc.Column(2).GetId(), ids[3]);
    std::string why;
    EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << why;
    // Index 1 is now the former column 2, which the call with true left in place.
    doc.Column(1).DetachIfComplete(false);
    EXPECT_EQ(doc.Grid().GetSystemCount(), 2) << "one way only: any complete column goes";
}

// Neither column has music, so the 2/4 that starts in column 1 is what keeps that one from being
// complete.
TEST(SystemEdits, AColumnWithAStartingTimeSignatureIsNotComplete)
{
    EditDocument doc(1, 2);
    doc.Grid().NewTimeSignature(doc.NewId(), &doc.Column(1))->SetValues(2, 4, false);
    EXPECT_TRUE(doc.Column(0).IsComplete());
    EXPECT_FALSE(doc.Column(1).IsComplete());
}

// Mode 0 moves the measures of the column it is called on, mode 8 those of the columns after it as
// well: one or three columns here.
TEST(SystemEdits, ReorderingStavesInOneColumnOrInEveryFollowingColumn)
{
    struct Case {
        int mode;
        int reordered;  // columns whose measures move
    };
    for (const Case c : {Case{0, 1}, Case{8, 3}}) {
        SCOPED_TRACE(c.mode);
        EditDocument doc(3, 3);
        std::vector<std::vector<std::uint32_t>> ids(3);
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 3; ++s)
                ids[static_cast<std::size_t>(k)].push_back(doc.At(k, s).GetId());
        // Measure 0 goes to place 2, measure 1 to place 0, measure 2 to place 1.
        const int order[] = {2, 0, 1};
        // order[s] is the place measure s goes to, not the measure that comes to place s. Read the
        // other way round, {2, 0, 1} would put measure 2 at place 0, where measure 1 is expected.
        doc.CheckEdit([&] { doc.Column(0).ReorderStaves(order, 3, doc.Transaction(), c.mode); },
                      [&] {
                          for (int k = 0; k < 3; ++k) {
                              const auto& was = ids[static_cast<std::size_t>(k)];
                              const bool moved = k < c.reordered;
                              EXPECT_EQ(doc.At(k, 2).GetId(), moved ? was[0] : was[2]) << k;
                              EXPECT_EQ(doc.At(k, 0).GetId(), moved ? was[1] : was[0]) << k;
                              EXPECT_EQ(doc.At(k, 1).GetId(), moved ? was[2] : was[1]) << k;
                          }
                      });
    }
    EditDocument doc(3, 1);
    const WholeState before = doc.State();
    // Two entries for three staves: the order is refused as a whole, so not even the two staves it
    // names may move.
    const int wrong[] = {1, 0};
    doc.Transaction().Begin(44000);
    doc.Column(0).ReorderStaves(wrong, 2, doc.Transaction(), 0);
    doc.Transaction().End();
    EXPECT_EQ(doc.State(), before) << "a count that does not match changes nothing";
}

// Staff 0 is hidden and has one flat, staff 1 shows two sharps, staff 2 gets no key. The first
// visible staff decides, and the hidden measure takes over its key too.
TEST(SystemEdits, UnifyingTheKeySignaturesOfAColumn)
{
    EditDocument doc(3, 1);
    doc.At(0, 0).SetVisible(false);
    doc.AddKey(0, 1, CKeySignatureChunk::kFlats, 0);
    doc.AddKey(0, 2, CKeySignatureChunk::kSharps, 1);
    doc.CheckEdit([&] { doc.Column(0).UnifyKeySignatures(doc.Transaction()); },
                  [&] {
                      for (int s = 0; s < 3; ++s) {
                          const CKeySignatureChunk* key = doc.At(0, s).GetKeySignature();
                          ASSERT_NE(key, nullptr) << s;
                          EXPECT_EQ(key->GetCount(), 2) << s;
                          EXPECT_EQ(key->GetMode(), CKeySignatureChunk::kSharps) << s;
                      }
                  },
                  44157);
}

// The merged column is 4000 + 12000 = 16000 wide, and the events keep their distance from its left
// edge.
TEST(SystemEdits, MergingColumnsThroughTheirBarline)
{
    EditDocument doc(1, 3);
    doc.Column(0).SetWidth(4000);
    doc.Column(1).SetWidth(12000);
    doc.AddVoice(doc.AddEvent(0, 16384), 0);
    doc.AddVoice(doc.AddEvent(1, 16384), 0);
    CBarlineChunk* between = doc.Column(0).GetEndBarline();
    between->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kDouble);
    const std::uint32_t lastId = doc.Column(2).GetId();
    doc.CheckEdit([&] { EXPECT_TRUE(between->MergeColumnsWithUndo(doc.Transaction(), false)); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
                      EXPECT_EQ(doc.Column(0).GetWidth(), 16000);
                      EXPECT_EQ(doc.Column(1).GetId(), lastId);
                      const auto& chunks = doc.At(0).GetChunks();
                      ASSERT_EQ(chunks.size(), 2u);
                      // Halfway through the first column is 2000 from the left edge, and 2000 *
                      // 32768 / 16000 = 4096.
                      EXPECT_EQ(chunks[0]->GetPosition(), 16384 * 4000 / 16000);
                      // Halfway through the second column is 4000 + 6000 = 10000 from the left
                      // edge, and 10000 * 32768 / 16000 = 20480.
                      EXPECT_EQ(chunks[1]->GetPosition(), (4000 + 6000) * 32768 / 16000);
                  });
    EXPECT_FALSE(doc.Grid().GetFirstSystem()->GetBeginBarline()->MergeColumnsWithUndo(doc.Transaction(), false))
        << "no column on the left";
}

// The undoable insert leaves the new measure hidden, while CreateSystem shows it. The new measure
// refers to the very key and clef objects of the measure before, not to copies, as the pointer
// comparisons require.
TEST(SystemEdits, ANewMeasureStartsHiddenWithTheKeyAndClefOfTheMeasureBefore)
{
    EditDocument doc(1, 1);
    CKeySignatureChunk* key = doc.AddKey(0, 4, CKeySignatureChunk::kSharps);
    CClefChunk* clef = doc.AddClef(0, 0, CClefChunk::kAlto);
    doc.CheckEdit([&] { doc.Grid().InsertSystemWithUndo(doc.Transaction(), 1, false); },
                  [&] {
                      ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
                      const CMeasure& made = doc.At(1);
                      EXPECT_FALSE(made.IsVisible());
                      EXPECT_EQ(made.GetKeySignature(), key);
                      EXPECT_EQ(made.GetStartClef(), clef);
                      EXPECT_EQ(made.GetEndClef(), clef);
                  },
                  44002);
    doc.Grid().CreateSystem(2, 1000, CBarlineChunk::kSingle);
    EXPECT_TRUE(doc.At(2).IsVisible()) << "a column made whole by the grid shows its measures";
}

}  // namespace

namespace {

// Runs a whole clean-up as one edit and checks the combined result, not the single passes. The
// score starts with differing keys, a repeated bass clef on staff 1, an alto clef inside a measure
// of staff 0 and two time signatures.
TEST(PartEdits, UnifyScoreLeavesOneKeyOneClefAndOneTimeSignature)
{
    EditDocument doc(2, 3);
    doc.AddKey(0, 1, CKeySignatureChunk::kSharps, 0);
    doc.AddKey(2, 3, CKeySignatureChunk::kFlats, 0);
    doc.AddKey(1, 2, CKeySignatureChunk::kSharps, 1);
    doc.AddClef(0, 0, CClefChunk::kBass, 1);
    doc.AddClef(1, 0, CClefChunk::kBass, 1);
    doc.AddClef(2, 8000, CClefChunk::kAlto, 0);
    doc.Grid().NewTimeSignature(doc.NewId(), &doc.Column(1))->SetValues(3, 4, false);
    doc.Grid().NewTimeSignature(doc.NewId(), &doc.Column(2))->SetValues(6, 8, false);
    doc.CheckEdit(
        [&] {
            // The passes share one transaction, and each works on what the ones before it left, so
            // their order is part of what is tested.
            COperationTransaction& t = doc.Transaction();
            for (int s = 0; s < 2; ++s)
                doc.StaffAt(s).RemoveUselessClefs(t);
            doc.part->RemoveUselessKeySignatures(t);
            doc.part->UnifyKeySignaturesInColumns(t);
            doc.part->ResetKeySignatures(t);
            doc.part->KeepFirstTimeSignature(t);
            doc.part->ResetClefs(t, true);
        },
        [&] {
            for (int s = 0; s < 2; ++s) {
                const CKeySignatureChunk* key = doc.At(0, s).GetKeySignature();
                ASSERT_NE(key, nullptr) << s;
                EXPECT_EQ(key->GetCount(), 1) << "the first visible measure's key: " << s;
                EXPECT_EQ(key->GetMode(), CKeySignatureChunk::kSharps);
                int clefs = 0;
                for (int k = 0; k < 3; ++k) {
                    EXPECT_EQ(doc.At(k, s).GetKeySignature(), key) << k;
                    for (const CMeasureChunk* chunk : doc.At(k, s).GetChunks())
                        clefs += chunk->GetTag() == MakeTag("clef") ? 1 : 0;
                }
                EXPECT_EQ(clefs, 1) << s;
            }
            EXPECT_EQ(doc.At(0, 1).FindClefAtStart()->GetType(), CClefChunk::kBass);
            // The alto clef of staff 0 stands at 8000 in column 2, too late to set the clef at the
            // start of column 0.
            EXPECT_EQ(doc.At(0, 0).FindClefAtStart()->GetType(), CClefChunk::kTreble) << "none before: treble";
            // 3/4 starts only in column 1, so column 0 has no signature to keep; it gets 4/4,
            // which columns 1 and 2 then join in place of 3/4 and 6/8.
            ASSERT_TRUE(doc.Column(0).TimeSignatureStartsHere()) << "4/4 made for the columns without one";
            EXPECT_EQ(doc.Column(0).GetTimeSignature()->GetNumerator(), 4);
            for (int k = 1; k < 3; ++k) {
                EXPECT_FALSE(doc.Column(k).TimeSignatureStartsHere()) << k;
                EXPECT_EQ(doc.Column(k).GetTimeSignature(), doc.Column(0).GetTimeSignature()) << k;
            }
        },
        44157);
}

}  // namespace
