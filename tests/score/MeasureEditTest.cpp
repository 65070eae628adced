// Structural edits of measures: split, rescale, merge, key signatures and clefs handed on or set over a range,
// markers kept next to the notes, deletions and the paste of a copied measure. Each edit is checked with undo and
// redo, and made once more without an undo stack on a twin document, which must end in the same state.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TextChunk.h"
#include "score/PasteAssociations.h"
#include "tests/notation/MarkFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace notationtest;

namespace {

using Builder = std::function<void(MarkDocument&)>;
using Edit = std::function<void(MarkDocument&, COperationTransaction&)>;

// Builds two equal documents; runs the edit with undo on the first (compared after the edit, after undo and after
// redo) and without an undo stack on the second. Answers the state after the edit.
std::string CheckBothWays(const Builder& build, const Edit& edit, int columns = 3)
{
    // The callbacks run once for each document, so they must take all they need from the document
    // they are given; a pointer kept from the first run would reach into the wrong document in the
    // second.
    MarkDocument recorded(columns);
    build(recorded);
    // The full state text is kept here as the yardstick for the twin. The recorded document is
    // left with the edit applied, so its state can still be read at the end.
    const std::string after =
        recorded.CheckMarkUndoRedo([&] { edit(recorded, recorded.Transaction()); });

    MarkDocument direct(columns);
    build(direct);
    // The null argument takes the place of the undo stack, so the edit has to change the twin
    // directly. New objects still draw their ids from the twin's own score counter, as the edit
    // may have to create clefs, keys or markers.
    COperationTransaction transaction(&direct.document, nullptr, &direct.Score().GetIdCounter());
    transaction.Begin(44000);
    edit(direct, transaction);
    transaction.End();
    EXPECT_EQ(direct.State(), after) << "without an undo stack";
    // The twin's own stack exists but was never given to the transaction; a count above zero would
    // mean the edit had reached it by another way.
    EXPECT_EQ(direct.Stack().GetUndoCount(), 0u);
    // This is the State(false) form, not the full text compared above. Tests that build a further
    // document to look at its objects must compare it with State(false) too.
    return recorded.State(false);
}

// Runs an edit in one step of the document's own transaction.
template <class Edit>
void InStep(MarkDocument& doc, Edit edit)
{
    // Nothing is compared here, unlike in CheckBothWays. Whatever the edit does between Begin and
    // End forms one step, so a single Undo afterwards takes it back whole.
    doc.Transaction().Begin(44000);
    edit(doc.Transaction());
    doc.Transaction().End();
}

// Every measure that is still in its cell, with its clefs, key and chunks (a deleted measure leaves its cell
// empty, which the part's full state does not allow).
std::string Cells(MarkDocument& doc)
{
    std::string out;
    for (int k = 0; k < doc.Grid().GetSystemCount(); ++k) {
        // A deleted measure leaves a null pointer here, so the cell has to be tested before
        // anything is read. Its index is still written, which keeps the later measures under their
        // own numbers.
        const CMeasure* measure = doc.Grid().GetSystem(k)->GetMeasure(0);
        out += "m" + std::to_string(k);
        if (!measure) {
            out += " empty\n";
            continue;
        }
        // Types are written instead of object numbers, so an inherited clef and a separate clef of
        // the same type read alike; the chunk list after the colon shows whether the measure holds
        // a clef itself.
        const auto type = [](const CClefChunk* clef) { return clef ? std::to_string(clef->GetType()) : "-"; };
        out += " clefs " + type(measure->GetStartClef()) + '/' + type(measure->GetEndClef());
        // The key in force is written even when it comes from an earlier measure, and "starts"
        // marks the measure where it begins. Three flats with courtesy 1 read "key 3/32/1 starts"
        // in their own measure and "key 3/32/1" in the next.
        if (const CKeySignatureChunk* key = measure->GetKeySignature())
            out += " key " + std::to_string(key->GetCount()) + '/' + std::to_string(key->GetMode()) + '/' +
                   std::to_string(key->GetCourtesy()) + (key->StartsIn(measure) ? " starts" : "");
        out += " :";
        for (const CMeasureChunk* chunk : measure->GetChunks())
            out += ' ' + TagToString(chunk->GetTag()) + '@' + std::to_string(chunk->GetPosition());
        out += '\n';
    }
    return out;
}

// The chunks of one measure as "tag@position" words.
std::string Places(CMeasure& measure)
{
    // Each word ends in a space, the last one too, so the expected texts end in a space and a
    // measure without chunks gives an empty text.
    std::string out;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        out += TagToString(chunk->GetTag()) + '@' + std::to_string(chunk->GetPosition()) + ' ';
    return out;
}

CLongPedalStepChunk* AddPedalStep(MarkDocument& doc, int column, std::int32_t position)
{
    // The id comes from the document the step is added to, and the position is set before
    // AddChunk, so the step enters the measure with its place already known.
    auto* step = new CLongPedalStepChunk(doc.NewId());
    step->SetPosition(position);
    doc.At(column).AddChunk(step);
    return step;
}

// The x of the system that gives the position `c` in the measure (the usable width is even in these tests).
std::int32_t XOf(CMeasure& measure, std::int32_t c)
{
    // Inverse of the mapping from x to position: 0 gives the left indent, 16384 half the usable
    // width beyond it, and 32768 the right edge. The product is taken in 64 bits because a usable
    // width of 65536 times 32768 already exceeds a signed 32-bit integer. The division truncates,
    // which is why an even width matters for the half.
    return measure.GetSystemLeftIndent() +
           static_cast<std::int32_t>(std::int64_t{measure.GetUsableWidth()} * c / CMeasureChunk::kMeasureWidth);
}

// Split in the middle, each half is stretched to a full measure, so distances double. On the left
// 8192 becomes 16384; on the right 24576 becomes (24576 - 16384) * 2 = 16384.
TEST(MeasureSplit, ChunksRightOfThePointMoveAndBothHalvesStretch)
{
    const std::string after = CheckBothWays(
        [](MarkDocument& doc) {
            doc.AddRest(0, 0);
            doc.AddRest(0, 8192);
            doc.AddRest(0, 24576);
        },
        [](MarkDocument& doc, COperationTransaction& t) { doc.At(0).SplitWithUndo(XOf(doc.At(0), 16384), doc.At(1), t); });
    // CheckBothWays gives back text only, so the same edit is made on a third document whose
    // measures can be asked for their chunks. The comparison at the end ties the two together.
    MarkDocument doc;
    doc.AddRest(0, 0);
    doc.AddRest(0, 8192);
    doc.AddRest(0, 24576);
    InStep(doc, [&](COperationTransaction& t) { doc.At(0).SplitWithUndo(XOf(doc.At(0), 16384), doc.At(1), t); });
    EXPECT_EQ(Places(doc.At(0)), "vert@0 vert@16384 ");
    EXPECT_EQ(Places(doc.At(1)), "vert@16384 ");
    EXPECT_EQ(doc.State(false), after);
}

// The cut is again at 16384, so what stretches on the left doubles its position. The test mixes
// markers that follow this stretch with markers that do not.
TEST(MeasureSplit, MarkersStayUnlessTheyArePedalStepsOrFollowAnEvent)
{
    MarkDocument doc;
    doc.AddRest(0, 4000);
    doc.AddMarker(MakeTag("slu["), 0, 3999);  // belongs to the event at 4000
    doc.AddMarker(MakeTag("cre["), 0, 1000);  // stands on its own
    // A pedal step is stretched like an event although no event stands beside it: 2000 becomes
    // 4000.
    AddPedalStep(doc, 0, 2000);
    // This marker lies right of the cut and so changes measure, but keeps the number 20000.
    // Stretched like an event it would have come to (20000 - 16384) * 2 = 7232.
    doc.AddMarker(MakeTag("cre]"), 0, 20000);
    doc.Transaction().Begin(44000);
    doc.At(0).SplitWithUndo(XOf(doc.At(0), 16384), doc.At(1), doc.Transaction());
    doc.Transaction().End();
    // The rest goes from 4000 to 8000 and the slur begin stays one unit before it at 7999;
    // doubling its own position would have given 7998. The crescendo begin keeps 1000.
    EXPECT_EQ(Places(doc.At(0)), "cre[@1000 ped^@4000 slu[@7999 vert@8000 ");
    EXPECT_EQ(Places(doc.At(1)), "cre]@20000 ");
}

TEST(MeasureSplit, RecognitionRectangleIsCutAtThePoint)
{
    MarkDocument doc;
    doc.AddRest(0, 24576);
    CChunkRef ref;
    // The arguments are page, left, top, right and bottom, so the rectangle is 1000 wide, from 100
    // to 1100 on page 2.
    ref.CopyWithTag(2, 100, 10, 1100, 90);
    doc.At(0).SetChunkRef(ref);
    const std::int32_t x = XOf(doc.At(0), 16384);
    doc.CheckMarkUndoRedo([&] { doc.At(0).SplitWithUndo(x, doc.At(1), doc.Transaction()); });
    // The cut is found from x as a share of the whole system width, not of the usable width that
    // XOf works with. Were x half the system width, s would be 100 + 500 = 600. The product comes
    // before the integer division; the other order would lose the fraction.
    const std::int32_t s = 100 + 1000 * x / doc.At(0).GetSystem()->GetWidth();
    // The two halves meet at s with no gap or overlap, and the outer edges stay where they were.
    // The right half also takes over the page and the bottom edge.
    EXPECT_EQ(doc.At(0).GetChunkRef().left, 100);
    EXPECT_EQ(doc.At(0).GetChunkRef().right, s);
    EXPECT_EQ(doc.At(1).GetChunkRef().left, s);
    EXPECT_EQ(doc.At(1).GetChunkRef().right, 1100);
    EXPECT_EQ(doc.At(1).GetChunkRef().page, 2);
    EXPECT_EQ(doc.At(1).GetChunkRef().bottom, 90);
}

TEST(MeasureSplit, APointOnTheEdgeChangesNothing)
{
    MarkDocument doc;
    doc.AddRest(0, 8000);
    const std::string before = doc.State();
    doc.Transaction().Begin(44000);
    // The x of position 0, where the left part would have no width; the next call uses the x of
    // 32768, where the right part would have none.
    doc.At(0).SplitWithUndo(doc.At(0).GetSystemLeftIndent(), doc.At(1), doc.Transaction());
    doc.At(0).SplitWithUndo(XOf(doc.At(0), 32768), doc.At(1), doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.State(), before);
    // Both refused splits ran inside a step, and a step in which nothing changed leaves no entry
    // on the stack.
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
}

// The arguments are the new places of the measure's two ends, so a position p goes to 8192 + p *
// 8192 / 32768, which is 8192 + p / 4.
TEST(MeasureRescale, PositionsMapLinearlyAndMarkersKeepTheirPlace)
{
    const std::string after = CheckBothWays(
        [](MarkDocument& doc) {
            doc.AddRest(0, 8000);
            doc.AddRest(0, 32768);
            doc.AddMarker(MakeTag("cre["), 0, 30000);
            AddPedalStep(doc, 0, 16000);
        },
        [](MarkDocument& doc, COperationTransaction& t) { doc.At(0).RescalePositionsWithUndo(8192, 16384, t); });
    // 8000 goes to 8192 + 2000 = 10192, the pedal step at 16000 to 8192 + 4000 = 12192, and the
    // end 32768 to 16384. The crescendo marker keeps 30000, so it now stands after the last rest
    // instead of before it.
    EXPECT_NE(after.find("vert #0 @10192"), std::string::npos) << after;
    EXPECT_NE(after.find("ped^ #2 @12192"), std::string::npos) << after;
    EXPECT_NE(after.find("cre[ #5 @30000"), std::string::npos) << after;
    EXPECT_NE(after.find("vert #3 @16384"), std::string::npos) << after;
}

// With equal widths each measure gets half of the merged one: a left position p becomes p / 2 and
// a right position becomes 16384 + p / 2. Markers are not squeezed.
TEST(MeasureMerge, EqualWidthsSqueezeEachHalf)
{
    const std::string after = CheckBothWays(
        [](MarkDocument& doc) {
            doc.AddRest(0, 0);
            doc.AddRest(0, 20000);
            doc.AddRest(1, 10000);
            doc.AddMarker(MakeTag("cre]"), 1, 30000);
            // The flag is set on the left measure alone, so the merged measure has to lose it.
            doc.At(0).SetRepeatLast(true);
        },
        [](MarkDocument& doc, COperationTransaction& t) { doc.At(0).MergeWithUndo(doc.At(1), t, false); });
    MarkDocument doc;
    doc.AddRest(0, 0);
    doc.AddRest(0, 20000);
    doc.AddRest(1, 10000);
    doc.AddMarker(MakeTag("cre]"), 1, 30000);
    doc.At(0).SetRepeatLast(true);
    InStep(doc, [&](COperationTransaction& t) { doc.At(0).MergeWithUndo(doc.At(1), t, false); });
    // 20000 halves to 10000, and the rest at 10000 in the right measure lands at 16384 + 5000 =
    // 21384. The marker comes over at its old 30000, not at 16384 + 15000 = 31384.
    EXPECT_EQ(Places(doc.At(0)), "vert@0 vert@10000 vert@21384 cre]@30000 ");
    // The right measure gives up its chunks but stays in its cell, so it can still be asked here;
    // taking it away is not part of the merge.
    EXPECT_EQ(Places(doc.At(1)), "");
    EXPECT_FALSE(doc.At(0).IsRepeatLast()) << "only when both measures repeat the last one";
    EXPECT_EQ(doc.State(false), after);
}

TEST(MeasureMerge, RectanglesJoinOnlyWithTheSameTag)
{
    struct Case {
        std::int16_t leftTag;
        std::int16_t rightTag;
        CChunkRef expected;
    };
    CChunkRef joined;
    // The union of the two rectangles below: left is the smaller of 100 and 450, top the smaller
    // of 10 and 5, right the larger of 500 and 900, bottom the larger of 95 and 90.
    joined.CopyWithTag(1, 100, 5, 900, 95);
    // Equal tags alone are not enough: two rectangles tagged -1 are not joined, and the result is
    // then the same as for the different tags 1 and 2.
    const Case cases[] = {{1, 1, joined}, {1, 2, CChunkRef{}}, {-1, -1, CChunkRef{}}};
    for (const Case& c : cases) {
        MarkDocument doc;
        CChunkRef a;
        a.CopyWithTag(c.leftTag, 100, 10, 500, 95);
        CChunkRef b;
        b.CopyWithTag(c.rightTag, 450, 5, 900, 90);
        doc.At(0).SetChunkRef(a);
        doc.At(1).SetChunkRef(b);
        doc.Transaction().Begin(44000);
        doc.At(0).MergeWithUndo(doc.At(1), doc.Transaction(), true);
        doc.Transaction().End();
        EXPECT_EQ(doc.At(0).GetChunkRef().page, c.expected.page) << c.leftTag << '/' << c.rightTag;
        // Without a page the remaining fields are not compared, so the cases that do not join
        // settle the page value alone.
        if (c.expected.page != CChunkRef::kNone) {
            EXPECT_TRUE(doc.At(0).GetChunkRef() == c.expected);
        }
        // The left measure's own rectangle has to return, not a part cut out of the union.
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_TRUE(doc.At(0).GetChunkRef() == a);
    }
}

// Deletes measure 1 with undo (checked after the edit, after undo and after redo) and without an undo stack on
// a twin; answers the cells after each.
std::pair<std::string, std::string> DeleteSecondMeasure(const Builder& build)
{
    // The two results are handed back instead of being compared here, because a deletion does not
    // end the same with and without an undo stack when a key starts in the measure.
    MarkDocument doc;
    build(doc);
    const std::string before = Cells(doc);
    // The measure is gone from its cell after this step, so At(1) must not be used again before an
    // undo; Cells goes through the grid and copes with the empty cell.
    InStep(doc, [&](COperationTransaction& t) { doc.At(1).DeleteWithUndo(t); });
    const std::string after = Cells(doc);
    EXPECT_EQ(doc.Stack().GetUndoCount(), 1u);
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Cells(doc), before) << "after undo";
    EXPECT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(Cells(doc), after) << "after redo";

    MarkDocument direct;
    build(direct);
    COperationTransaction transaction(&direct.document, nullptr, &direct.Score().GetIdCounter());
    transaction.Begin(44000);
    direct.At(1).DeleteWithUndo(transaction);
    transaction.End();
    return {after, Cells(direct)};
}

TEST(MeasureDelete, KeyIsHandedOnWithAnUndoStackAndOnlyDeletedWithout)
{
    const auto [recorded, direct] = DeleteSecondMeasure([](MarkDocument& doc) {
        // AddKey sets the count and mode, SetValues adds the courtesy value 1. That value turns up
        // in the expected text, which shows that the key handed on keeps it.
        doc.AddKey(1, 3, CKeySignatureChunk::kFlats)->SetValues(3, CKeySignatureChunk::kFlats, 1);
        doc.AddRest(1, 5000);
    });
    // Measure 2 only inherited the key before; now that measure 1 is gone, the key starts in
    // measure 2. Without a stack it vanishes along with its measure.
    EXPECT_EQ(recorded, "m0 clefs -/- :\nm1 empty\nm2 clefs -/- key 3/32/1 starts :\n");
    EXPECT_EQ(direct, "m0 clefs -/- :\nm1 empty\nm2 clefs -/- :\n");
}

TEST(MeasureDelete, AClefChangeInsideGoesOnInTheNextMeasure)
{
    const auto [recorded, direct] = DeleteSecondMeasure([](MarkDocument& doc) {
        doc.AddClef(0, 0, CClefChunk::kTreble);
        doc.AddClef(1, 12000, CClefChunk::kBass);
        doc.AddRest(1, 20000);
    });
    // The bass clef, type 2, was in force from 12000 of the deleted measure, so measure 2 now
    // holds it at position 0; otherwise the treble clef of measure 0 would run on into it. Unlike
    // the key, the clef is handed on without an undo stack too.
    EXPECT_EQ(recorded, "m0 clefs 1/1 : clef@0\nm1 empty\nm2 clefs 2/2 : clef@0\n");
    EXPECT_EQ(direct, recorded);
}

TEST(MeasureDelete, RecognitionRectangleAndParametersComeBackWithUndo)
{
    MarkDocument doc;
    CChunkRef ref;
    ref.CopyWithTag(3, 1, 2, 3, 4);
    doc.At(1).SetChunkRef(ref);
    doc.At(1).SetParam(CMeasure::kLyricsPosition, 0x087FF000);
    InStep(doc, [&](COperationTransaction& t) { doc.At(1).DeleteWithUndo(t); });
    ASSERT_TRUE(doc.Stack().Undo());
    // An empty cell must stop the test here, since the checks below go through At(1) and read from
    // the measure.
    ASSERT_NE(doc.Grid().GetSystem(1)->GetMeasure(0), nullptr);
    EXPECT_TRUE(doc.At(1).GetChunkRef() == ref);
    EXPECT_EQ(doc.At(1).GetParam(CMeasure::kLyricsPosition), 0x087FF000);
    EXPECT_TRUE(doc.At(1).IsVisible());
}

// Measure 1 begins with both a key and a clef, and both must arrive in measure 2 with their
// properties, including the clef's hidden flag.
TEST(MeasureSignatures, StartSignaturesMoveToAnotherMeasure)
{
    const std::string after = CheckBothWays(
        [](MarkDocument& doc) {
            doc.AddKey(1, 2, CKeySignatureChunk::kSharps);
            CClefChunk* clef = doc.AddClef(1, 0, CClefChunk::kAlto);
            clef->SetHidden(true);
        },
        [](MarkDocument& doc, COperationTransaction& t) { doc.At(1).MoveStartSignaturesTo(t, doc.At(2)); });
    // The text is cut at the third measure so that matches in earlier measures do not count. If
    // "m2.0" were missing, substr would throw and the test would fail.
    const std::string third = after.substr(after.find("m2.0"));
    EXPECT_NE(third.find("key #1 2 128 starts"), std::string::npos) << after;
    EXPECT_NE(third.find("  clef #0 @0 h type 4"), std::string::npos) << after;
    // The next measure's heading follows directly on this one, so measure 1 is left with no clef,
    // no key and no chunk.
    EXPECT_NE(after.find("m1.0 clefs -/-\nm2.0"), std::string::npos) << after;
}

// Measure 0 sets one sharp, which runs through the staff. Four flats for measure 1 alone therefore
// need a second change, a new key in measure 2 that brings the one sharp back.
TEST(MeasureSignatures, KeyChangeInThisMeasureOnlyEndsThere)
{
    const std::string after = CheckBothWays(
        [](MarkDocument& doc) { doc.AddKey(0, 1, CKeySignatureChunk::kSharps); },
        [](MarkDocument& doc, COperationTransaction& t) {
            const CKeySignatureChunk* key = doc.At(1).SetKeySignatureWithUndo(t, 4, CKeySignatureChunk::kFlats, true);
            // ASSERT_NE returns from the enclosing function, here the lambda, so it guards the
            // line below but does not end the test itself.
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->GetCount(), 4);
        });
    MarkDocument doc;
    doc.AddKey(0, 1, CKeySignatureChunk::kSharps);
    InStep(doc, [&](COperationTransaction& t) {
        doc.At(1).SetKeySignatureWithUndo(t, 4, CKeySignatureChunk::kFlats, true);
    });
    EXPECT_EQ(doc.At(1).GetKeySignature()->GetCount(), 4);
    // The restored key has to start in measure 2 itself; without it the four flats would run on
    // there.
    ASSERT_TRUE(doc.At(2).KeySignatureStartsHere());
    EXPECT_EQ(doc.At(2).GetKeySignature()->GetCount(), 1);
    EXPECT_EQ(doc.At(2).GetKeySignature()->GetMode(), CKeySignatureChunk::kSharps);
    EXPECT_EQ(doc.At(0).GetKeySignature()->GetCount(), 1);
    EXPECT_EQ(doc.State(false), after);

    // Without "this measure only" the new key runs on, and asking for the key in force changes nothing.
    MarkDocument on;
    on.AddKey(0, 1, CKeySignatureChunk::kSharps);
    InStep(on, [&](COperationTransaction& t) {
        on.At(1).SetKeySignatureWithUndo(t, 4, CKeySignatureChunk::kFlats, false);
    });
    EXPECT_EQ(on.At(2).GetKeySignature()->GetCount(), 4);
    const std::string state = on.State();
    InStep(on, [&](COperationTransaction& t) {
        // Four flats already reach measure 2 from measure 1, so the answer is the key that measure
        // 1 holds and no new one is made, even though the flag for "this measure only" is set.
        EXPECT_EQ(on.At(2).SetKeySignatureWithUndo(t, 4, CKeySignatureChunk::kFlats, true),
                  on.At(1).GetKeySignature());
    });
    EXPECT_EQ(on.State(), state);
}

TEST(MeasureClefs, StartClefType)
{
    struct Case {
        const char* name;
        int column;
        bool ownClef;
        // The text runs across line ends, so it also proves that no further chunk stands between
        // the lines it names.
        const char* expected;  // in the state after the edit
    };
    const Case cases[] = {
        // The first measure's clef changes itself, the later measures follow it.
        {"first measure", 0, false, "m0.0 clefs #0/#0\n  clef #0 @0 type 2\nm1.0 clefs #0/#0\nm2.0 clefs #0/#0"},
        // A later measure without a clef of its own changes the clef it shares with the first.
        {"inherited", 1, false, "m0.0 clefs #0/#0\n  clef #0 @0 type 2\nm1.0 clefs #0/#0\nm2.0"},
        // An own clef at 0 changes its type; no second clef is made beside it.
        {"own clef", 1, true, "clef #0 @0 type 1\nm1.0 clefs #1/#1\n  clef #1 @0 type 2\nm2.0"},
    };
    for (const Case& c : cases) {
        const std::string after = CheckBothWays(
            [&](MarkDocument& doc) {
                doc.AddClef(0, 0, CClefChunk::kTreble);
                if (c.ownClef)
                    doc.AddClef(1, 0, CClefChunk::kTenor);
            },
            [&](MarkDocument& doc, COperationTransaction& t) {
                // The clef that comes back may belong to another measure: asked through measure 1
                // without a clef of its own, it is the one in measure 0, and that measure changes
                // with it.
                CClefChunk* clef = doc.At(c.column).SetStartClefTypeWithUndo(t, CClefChunk::kBass);
                ASSERT_NE(clef, nullptr);
                EXPECT_EQ(clef->GetType(), CClefChunk::kBass);
            });
        EXPECT_NE(after.find(c.expected), std::string::npos) << c.name << '\n' << after;
    }
}

// A clef change over a range has to leave what follows the range as it was, whether that is the
// rest of the same measure or the next measure.
TEST(MeasureClefs, ClefRangeRestoresTheClefThatFollowed)
{
    // A bass clef over the middle of the measure; the treble clef returns after it.
    const std::string inside = CheckBothWays(
        [](MarkDocument& doc) { doc.AddClef(0, 0, CClefChunk::kTreble); },
        [](MarkDocument& doc, COperationTransaction& t) {
            EXPECT_NE(doc.At(0).SetClefInRangeWithUndo(t, CClefChunk::kBass, 8000, 20000), nullptr);
        });
    // Three clefs result: treble at 0, bass where the range begins at 8000, and a new treble at
    // 20000 where it ends. That last one is the measure's end clef, so the following measures
    // still read treble.
    EXPECT_NE(inside.find("m0.0 clefs #0/#1\n  clef #0 @0 type 1\n  clef #2 @8000 type 2\n  clef #1 @20000 type 1"),
              std::string::npos)
        << inside;

    // Over the whole measure with the clef already in force: nothing at 0, and the bass clef that the change
    // inside the measure handed to the next measure is restored there.
    const std::string whole = CheckBothWays(
        [](MarkDocument& doc) {
            doc.AddClef(0, 0, CClefChunk::kTreble);
            doc.AddClef(1, 16000, CClefChunk::kBass);
        },
        [](MarkDocument& doc, COperationTransaction& t) {
            // The range -1, -1 covers the whole measure. The null answer is no failure: treble
            // already reaches measure 1 from measure 0, so no clef has to be made.
            EXPECT_EQ(doc.At(1).SetClefInRangeWithUndo(t, CClefChunk::kTreble, -1, -1), nullptr);
        });
    EXPECT_EQ(whole.find("@16000"), std::string::npos) << whole;
    // Measure 1 now shares the clef of measure 0 from start to end. Bass used to reach measure 2
    // from position 16000 of measure 1, so measure 2 gets a bass clef of its own at 0.
    EXPECT_NE(whole.find("m1.0 clefs #0/#0\nm2.0 clefs #1/#1\n  clef #1 @0 type 2"), std::string::npos) << whole;
}

TEST(MeasureClefs, UselessClefsAtTheStartGo)
{
    const std::string after = CheckBothWays(
        [](MarkDocument& doc) {
            doc.AddClef(0, 0, CClefChunk::kBass);
            doc.AddClef(1, 0, CClefChunk::kBass);   // repeats the clef in force
            doc.AddClef(1, 9000, CClefChunk::kBass);  // not at the start: stays
            doc.AddClef(2, 0, CClefChunk::kAlto);   // a real change: stays
        },
        [](MarkDocument& doc, COperationTransaction& t) {
            // The measures are taken from left to right, and the first is included: its clef has
            // none before it to repeat, so it stays.
            for (int k = 0; k < 3; ++k)
                doc.At(k).RemoveUselessClefsWithUndo(t);
        });
    // The clef at 9000 repeats the bass clef as well but is kept, as the method looks at the start
    // of the measure alone.
    EXPECT_NE(after.find("m1.0 clefs #0/#1\n  clef #1 @9000 type 2\nm2.0 clefs #2/#2\n  clef #2 @0 type 4"),
              std::string::npos)
        << after;
}

TEST(MeasureClefs, CreateStartClefCopiesTheModelsType)
{
    MarkDocument doc;
    const CClefChunk model(999, CClefChunk::kTenor);
    CClefChunk* clef = doc.At(1).CreateStartClef(model, 4242);
    // The id is the one passed in, not the model's 999; the type is what comes from the model.
    EXPECT_EQ(clef->GetId(), 4242u);
    EXPECT_EQ(clef->GetType(), CClefChunk::kTenor);
    EXPECT_EQ(doc.At(1).GetStartClef(), clef);
    // With no other clef in the measure, the new one is in force at its end as well as at its
    // start.
    EXPECT_EQ(doc.At(1).GetEndClef(), clef);
}

// A marker is moved to one unit from a note: the begin just before the first, the end just after
// the last. If that leaves no sensible span, the whole object goes.
TEST(MeasureMarkers, SnapMarkers)
{
    struct Case {
        const char* name;
        std::function<void(MarkDocument&)> build;
        int column;         // the measure whose markers snap
        bool leading;
        const char* found;  // in the state after
        const char* gone;   // not in the state after ("" for none)
    };
    // The first pair is the column and position of the begin, the second pair that of the end.
    const auto trill = [](MarkDocument& doc, int a, std::int32_t pa, int b, std::int32_t pb) {
        doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), a, pa, b, pb);
    };
    const Case cases[] = {
        {"begin before the first note moves next to it",
         [&](MarkDocument& doc) {
             // The begin moves up from 1000 to 9000 - 1 = 8999 and still lies before its end at
             // 20000.
             doc.AddRest(0, 9000);
             trill(doc, 0, 1000, 0, 20000);
         },
         0, true, "tri[ #0 @8999", ""},
        {"end after the last note moves next to it",
         [&](MarkDocument& doc) {
             // The end moves back from 30000 to 9000 + 1 = 9001 and still lies after its begin at
             // 5000.
             doc.AddRest(0, 9000);
             trill(doc, 0, 5000, 0, 30000);
         },
         0, false, "tri] #3 @9001", ""},
        {"a begin whose partner stands before the note goes with its object",
         [&](MarkDocument& doc) {
             // Moved to 8999, the begin would stand after its own end at 2000, so the trill is
             // removed while the rest stays.
             doc.AddRest(0, 9000);
             trill(doc, 0, 1000, 0, 2000);
         },
         0, true, "vert", "tri-"},
        {"no notes and the partner in the measure: the object goes",
         [&](MarkDocument& doc) { trill(doc, 0, 1000, 0, 2000); }, 0, true, "m0.0", "tri-"},
        {"no notes: the begin goes before the first plain chunk of the next measure",
         [&](MarkDocument& doc) {
             // Measure 0 has no event to move to, but the trill ends in measure 2, so the begin
             // can pass into measure 1 and stand at 6000 - 1 = 5999.
             doc.AddRest(1, 6000);
             trill(doc, 0, 1000, 2, 2000);
         },
         0, true, "tri[ col 1 @5999", ""},
        {"no notes: the end goes after the last plain chunk of the previous measure",
         [&](MarkDocument& doc) {
             // The mirrored case: measure 2 is empty, so the end goes back into measure 1, to 6000
             // + 1 = 6001, still after the begin in measure 0.
             doc.AddRest(1, 6000);
             trill(doc, 0, 1000, 2, 2000);
         },
         2, false, "tri] col 1 @6001", ""},
    };
    for (const Case& c : cases) {
        const std::string after = CheckBothWays(c.build, [&](MarkDocument& doc, COperationTransaction& t) {
            // The list starts empty, so no marker is passed over. It is made anew in each run
            // because the snapping adds the objects it deletes, and those belong to one document.
            CScoreObjectList exclusions;
            if (c.leading)
                doc.At(c.column).SnapLeadingMarkersWithUndo(t, &exclusions);
            else
                doc.At(c.column).SnapTrailingMarkersWithUndo(t, &exclusions);
        });
        EXPECT_NE(after.find(c.found), std::string::npos) << c.name << '\n' << after;
        // A case without such a text skips the check, because searching for an empty text always
        // succeeds at position 0.
        if (*c.gone) {
            EXPECT_EQ(after.find(c.gone), std::string::npos) << c.name << '\n' << after;
        }
    }
}

// The measure holds no notes and both ends of the trill, a setting in which snapping deletes the
// object. Whatever survives the first call therefore does so through the exclusions.
TEST(MeasureMarkers, ExcludedMarkersArePassedOverAndDeletionsListed)
{
    MarkDocument doc;
    doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 1000, 0, 2000);
    CLongChunkEnd* begin = static_cast<CLongChunkEnd*>(doc.At(0).FindFirstChunkOfType(MakeTag("tri[")));
    CScoreObjectList exclusions{begin, doc.At(0).FindFirstChunkOfType(MakeTag("tri]"))};
    const std::string before = doc.State();
    doc.Transaction().Begin(44000);
    doc.At(0).SnapLeadingMarkersWithUndo(doc.Transaction(), &exclusions);
    doc.Transaction().End();
    EXPECT_EQ(doc.State(), before) << "both markers are excluded";
    // The list still holds just the two markers put in, so nothing was deleted and recorded.
    EXPECT_EQ(exclusions.size(), 2u);

    CScoreObjectList listed;
    doc.Transaction().Begin(44000);
    // The begin is now snapped directly with a fresh list. The trill is deleted and the list
    // reports its parts, so a caller going through several markers can tell which are gone.
    doc.At(0).SnapMarkerWithUndo(doc.Transaction(), *begin, &listed);
    doc.Transaction().End();
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    EXPECT_GE(listed.size(), 3u) << "pieces, data and both markers";
}

// All cases start from the same measure, and the positions are chosen so that a text such as
// "@20000" or "@24000" points to one chunk.
TEST(MeasureDeletions, ByKindRangeVoiceAndSelection)
{
    struct Case {
        const char* name;
        Edit edit;
        const char* gone;
        const char* kept;
    };
    const auto build = [](MarkDocument& doc) {
        // Voices 0 and 1 both have a stem at 2000, while the rest at 12000 belongs to voice 1
        // alone. Deleting voice 1 has to treat the two places differently.
        doc.AddStem(0, 2000, 0);
        doc.AddStem(0, 2000, 1);
        doc.AddRest(0, 12000, 1);
        doc.AddClef(0, 0, CClefChunk::kTreble);
        doc.AddMark(std::make_unique<CTrillChunkData>(doc.NewId()), 0, 3000, 0, 16000);
        auto* mark = new CTempoMarkChunk(doc.NewId());
        mark->SetPosition(20000);
        // This mark, with a tempo set and false as the last argument, is the one
        // DeleteTempoChangesWithUndo takes; the one at 24000, left as constructed, stays.
        mark->SetTempo(4, 0, 90, false);
        doc.At(0).AddChunk(mark);
        auto* shown = new CTempoMarkChunk(doc.NewId());
        shown->SetPosition(24000);
        doc.At(0).AddChunk(shown);
    };
    const Case cases[] = {
        {"hidden tempo marks", [](MarkDocument& doc, COperationTransaction& t) {
             EXPECT_TRUE(doc.At(0).DeleteTempoChangesWithUndo(t));
         }, "@20000", "@24000"},
        {"vertical events", [](MarkDocument& doc, COperationTransaction& t) {
             doc.At(0).DeleteVerticalEventsWithUndo(t);
         }, "vert", "@20000"},
        {"voice 1; the rest's event goes with it", [](MarkDocument& doc, COperationTransaction& t) {
             // The event at 2000 loses the stem of voice 1 but stays for voice 0; the event at
             // 12000 has nothing left and goes. The second call names a voice with no notes here
             // and must do no harm.
             doc.At(0).DeleteVoiceWithUndo(t, 1);
             doc.At(0).DeleteVoiceWithUndo(t, 7);
         }, "@12000", "vert #1 @2000 t0 voices #2:0,-1,1,5.0 len 1792 notes #3=557060/0 - - -"},
        {"range without spanning keeps markers", [](MarkDocument& doc, COperationTransaction& t) {
             // The range 2500 to 21000 contains both trill markers, at 3000 and 16000, yet they
             // stay because the first flag is false. The tempo mark at 20000 goes and the one at
             // 24000 is out of reach.
             doc.At(0).DeleteRangeWithUndo(t, 0, 2500, 21000, false, false);
         }, "@20000", "tri[ #6 @3000"},
        {"range with spanning takes the object", [](MarkDocument& doc, COperationTransaction& t) {
             doc.At(0).DeleteRangeWithUndo(t, 0, 2500, 21000, true, false);
         }, "tri-", "@24000"},
        {"all of one kind", [](MarkDocument& doc, COperationTransaction& t) {
             doc.At(0).DeleteAllOfTypeWithUndo(t, MakeTag("temk"), false);
         }, "temk", "@12000"},
        {"all except vertical events", [](MarkDocument& doc, COperationTransaction& t) {
             doc.At(0).DeleteAllExceptWithUndo(t, {MakeTag("vert")});
         }, "temk", "@12000"},
        {"the selection", [](MarkDocument& doc, COperationTransaction& t) {
             // The selection is made inside the edit so that it exists on both documents. The
             // first tempo mark is the one at 20000, so the one at 24000 has to survive.
             doc.At(0).FindFirstChunkOfType(MakeTag("temk"))->Select();
             doc.At(0).DeleteSelectedWithUndo(t);
         }, "@20000", "@24000"},
    };
    for (const Case& c : cases) {
        const std::string after = CheckBothWays(build, c.edit);
        EXPECT_EQ(after.find(c.gone), std::string::npos) << c.name << '\n' << after;
        EXPECT_NE(after.find(c.kept), std::string::npos) << c.name << '\n' << after;
    }
}

// Deleting a selected whole measure empties and hides it, but it stays in its cell, unlike after
// DeleteWithUndo, so At(0) remains usable.
TEST(MeasureDeletions, AWholeSelectedMeasureIsClearedAndHidden)
{
    MarkDocument doc;
    doc.AddRest(0, 2000);
    doc.At(0).SetRepeatLast(true);
    doc.At(0).SetWholeSelected();
    doc.CheckMarkUndoRedo([&] { doc.At(0).DeleteSelectedWithUndo(doc.Transaction()); });
    EXPECT_TRUE(doc.At(0).GetChunks().empty());
    EXPECT_FALSE(doc.At(0).IsVisible());
    EXPECT_FALSE(doc.At(0).IsRepeatLast());
    // The check above ended with a redo, so this one undo takes the deletion back and must return
    // the two flags as well.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_TRUE(doc.At(0).IsVisible());
    EXPECT_TRUE(doc.At(0).IsRepeatLast());
}

TEST(MeasureChunksMove, TemposAndTextsGoToAnotherMeasure)
{
    const std::string after = CheckBothWays(
        [](MarkDocument& doc) {
            auto* mark = new CTempoMarkChunk(doc.NewId());
            mark->SetPosition(5000);
            doc.At(0).AddChunk(mark);
            auto* text = new CTextChunk(doc.NewId());
            text->SetPosition(7000);
            doc.At(0).AddChunk(text);
            // The rest stands between the two chunks that move, so the move has to pick by kind
            // and not take a stretch of the measure.
            doc.AddRest(0, 6000);
        },
        [](MarkDocument& doc, COperationTransaction& t) { doc.At(0).MoveTemposAndTextsTo(t, doc.At(2)); });
    // Both chunks keep their positions in the new measure; the rest alone stays behind.
    EXPECT_NE(after.find("m2.0 clefs -/-\n  temk #2 @5000\n  text #3 @7000"), std::string::npos) << after;
    EXPECT_NE(after.find("m0.0 clefs -/-\n  vert"), std::string::npos) << after;
}

// An offset of 40000 is one measure of 32768 plus 7232, so the copy begins at 7232 in the measure
// after the one named as target.
TEST(MeasurePaste, AnOffsetPastTheMeasureLandsInTheNextOne)
{
    MarkDocument source(1);
    source.AddRest(0, 0);
    source.At(0).SetParam(CMeasure::kSpaceAbove, 3000);
    MarkDocument doc;
    CPasteAssociationsMap map;
    doc.CheckMarkUndoRedo([&] { source.At(0).PasteInto(&doc.At(0), doc.Transaction(), map, nullptr, 40000); });
    EXPECT_TRUE(doc.At(0).GetChunks().empty());
    ASSERT_EQ(doc.At(1).GetChunks().size(), 1u);
    EXPECT_EQ(doc.At(1).GetChunks()[0]->GetPosition(), 7232);
    // The measure parameters go where the chunks land, not to the measure that was passed in.
    EXPECT_EQ(doc.At(1).GetParam(CMeasure::kSpaceAbove), 3000);
    ASSERT_EQ(map.GetMeasures().size(), 2u);
    EXPECT_EQ(map.GetMeasures()[0].target, &doc.At(1));
    EXPECT_EQ(map.GetMeasures()[1].target, &doc.At(2));
    // The source measure is spread over two target measures. Its first 32768 - 7232 = 25536 units
    // fit into measure 1, and from that source position on it belongs to measure 2.
    EXPECT_EQ(map.GetMeasures()[1].offset, 32768 - 7232);
    EXPECT_EQ(map.FindStaff(source.Staff().GetId()), &doc.Staff());

    // Past the end of the staff nothing is pasted.
    CPasteAssociationsMap none;
    const std::string state = doc.State();
    doc.Transaction().Begin(44000);
    // Measure 2 is the last of three, so the offset points to a measure that does not exist. The
    // document and the map both have to stay untouched.
    source.At(0).PasteInto(&doc.At(2), doc.Transaction(), none, nullptr, 40000);
    doc.Transaction().End();
    EXPECT_EQ(doc.State(), state);
    EXPECT_TRUE(none.GetMeasures().empty());
}

TEST(MeasurePaste, SignaturesAndParametersFollowTheOptions)
{
    struct Case {
        std::uint8_t bytes[5];
        bool format;
    };
    // Judging by these rows, the last byte alone brings the format over, and so does the fourth
    // together with the second, while the second alone does not.
    const Case cases[] = {{{0, 0, 0, 0, 1}, true}, {{0, 1, 0, 1, 0}, true}, {{0, 1, 0, 0, 0}, false}};
    for (const Case& c : cases) {
        MarkDocument source(1);
        source.AddKey(0, 2, CKeySignatureChunk::kSharps);
        source.At(0).SetParam(CMeasure::kSpaceBelow, 1234);
        MarkDocument doc;
        // The source has no clef, so a clef found at the start of measure 0 after the paste can
        // only stem from this one.
        doc.AddClef(1, 0, CClefChunk::kBass);
        CPasteAssociationsMap map;
        doc.Transaction().Begin(44000);
        source.At(0).PasteInto(&doc.At(0), doc.Transaction(), map, c.bytes, 0);
        doc.Transaction().End();
        EXPECT_EQ(doc.At(0).KeySignatureStartsHere(), c.format);
        EXPECT_EQ(doc.At(0).GetParam(CMeasure::kSpaceBelow) == 1234, c.format);
        // The first measure without a clef takes the first clef further on.
        EXPECT_EQ(doc.At(0).FindClefAtStart() != nullptr, c.format);
        // The clef is moved, not copied: measure 1 loses it exactly when measure 0 gains it.
        EXPECT_EQ(doc.At(1).FindClefAtStart() == nullptr, c.format);
        if (c.format) {
            EXPECT_EQ(doc.At(0).FindClefAtStart()->GetType(), CClefChunk::kBass);
        }
    }
}

TEST(MeasurePaste, WithoutAnUndoStackThePasteIsTheSame)
{
    // One source serves both runs, so the paste must leave it as it was; otherwise the second
    // document would receive something else.
    MarkDocument source(1);
    source.AddRest(0, 0);
    source.AddStem(0, 20000);
    source.AddKey(0, 3, CKeySignatureChunk::kSharps);
    source.At(0).SetParam(CMeasure::kStaffSpacing, 700);
    const std::string after = CheckBothWays([](MarkDocument&) {},
                                            [&](MarkDocument& doc, COperationTransaction& t) {
                                                // The map points to measures of the document pasted
                                                // into, so each run needs its own.
                                                CPasteAssociationsMap map;
                                                source.At(0).PasteInto(&doc.At(0), t, map, nullptr, 40000);
                                            });
    // The rest lands at 7232 and the stem at 27232, both in measure 1. This line merely looks for
    // that measure; the comparison of the two ways is made in CheckBothWays.
    EXPECT_NE(after.find("m1.0"), std::string::npos) << after;
}

}  // namespace

namespace {

// The other measure gets a key of its own with the same values, whether it had one before or not;
// the key in measure 0 is not shared or moved.
TEST(MeasureKeyCopy, TheKeyThatStartsHereIsGivenToTheOtherMeasure)
{
    struct Case {
        const char* what;
        bool otherHasKey;
    };
    for (const Case c : {Case{"a key inserted", false}, Case{"its own key changed", true}}) {
        SCOPED_TRACE(c.what);
        const std::string after = CheckBothWays(
            [&](MarkDocument& doc) {
                doc.AddKey(0, 3, CKeySignatureChunk::kFlats)->SetValues(3, CKeySignatureChunk::kFlats, 1);
                if (c.otherHasKey)
                    doc.AddKey(2, 1, CKeySignatureChunk::kSharps);
            },
            [](MarkDocument& doc, COperationTransaction& t) { doc.At(0).CopyKeySignatureTo(t, doc.At(2)); });
        // Both cases end in the same text, so a key that was there already is changed and not
        // doubled.
        EXPECT_NE(after.find("m2.0 clefs -/- key #1 3 32 starts"), std::string::npos) << after;
    }
    // The state text above shows count and mode but no courtesy, so the copy is made again and
    // read through Cells. The third number of measure 2 goes from 0 to 1 along with the key.
    MarkDocument doc(3);
    doc.AddKey(0, 3, CKeySignatureChunk::kFlats)->SetValues(3, CKeySignatureChunk::kFlats, 1);
    doc.AddKey(2, 1, CKeySignatureChunk::kSharps)->SetValues(1, CKeySignatureChunk::kSharps, 0);
    const std::string before = Cells(doc);
    EXPECT_EQ(before, "m0 clefs -/- key 3/32/1 starts :\nm1 clefs -/- key 3/32/1 :\nm2 clefs -/- key 1/128/0 starts :\n");
    InStep(doc, [&](COperationTransaction& t) { doc.At(0).CopyKeySignatureTo(t, doc.At(2)); });
    EXPECT_EQ(Cells(doc), "m0 clefs -/- key 3/32/1 starts :\nm1 clefs -/- key 3/32/1 :\nm2 clefs -/- key 3/32/1 starts :\n");
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Cells(doc), before);
    // A measure in which no key signature starts gives nothing.
    InStep(doc, [&](COperationTransaction& t) { doc.At(1).CopyKeySignatureTo(t, doc.At(2)); });
    // Measure 1 has three flats in force but merely inherits them, so measure 2 keeps its one
    // sharp.
    EXPECT_EQ(Cells(doc), before);
}

}  // namespace
