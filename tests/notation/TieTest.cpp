// Ties: their notes and chains, the curve computed from the notes, the pieces, loading with refused circles, and
// slurs and ties read back from a saved score.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "notation/GlissChunkData.h"
#include "notation/TieChunk.h"
#include "score/SpanningSegmentHold.h"
#include "tests/notation/ArcFixture.h"
#include "tests/render/RenderTestSupport.h"

using namespace notationtest;

namespace {

constexpr std::int32_t kStep = 32770;

class Tie : public ::testing::Test {
protected:
    ArcDocument doc;
};

TEST_F(Tie, CurvatureGrowsWithTheLengthAndBendsDownBelowTheNotes)
{
    const struct {
        std::int32_t length, curvature;
    } cases[] = {{0, 48},     {99, 48},   {100, 128}, {399, 128}, {400, 256},
                 {800, 256},  {801, 512}, {1600, 512}, {1601, 768}, {100000, 768}};
    CTieChunkData tie(1);
    for (const auto& c : cases) {
        EXPECT_EQ(tie.GetCurvature(100, c.length), -c.curvature) << c.length;
        tie.SetProperty(CTieChunkData::kDirectionProperty, 0);
        EXPECT_EQ(tie.GetCurvature(100, c.length), c.curvature) << c.length;
        tie.SetProperty(CTieChunkData::kDirectionProperty, 1);
    }
}

TEST_F(Tie, OneMeasureTieRunsFromStemToStemAndTheDirectionFlipsIt)
{
    CStemChunk* from = doc.AddChord(0, 4000, {kStep});
    CStemChunk* to = doc.AddChord(0, 20000, {kStep});
    CTieChunkData* tie = doc.AddTie(from->GetNote(0), to->GetNote(0));
    doc.Rebuild();
    ASSERT_EQ(tie->GetSegments().size(), 1u);
    const CLongChunk* piece = tie->GetFirstSegment();
    EXPECT_EQ(piece->GetBeginX(), from->GetStemX());
    EXPECT_EQ(piece->GetEndX(), to->GetStemX());
    const std::int32_t length = to->GetStemX() - from->GetStemX();
    ASSERT_GT(length, 0);
    const std::int32_t word = (kOwnStaff | kStep) * 256;
    const std::int32_t spacing = doc.At(0).GetParam(CMeasure::kStaffSpacing);
    EXPECT_EQ(tie->GetPoint(0).y, word - 288);
    EXPECT_EQ(tie->GetPoint(3), (TArcPoint{length, word - 288}));
    EXPECT_EQ(tie->GetPoint(1), (TArcPoint{length / 3, tie->GetCurvature(spacing, length)}));
    EXPECT_LT(tie->GetPoint(1).y, 0);
    EXPECT_EQ(tie->GetPoint(2), tie->GetPoint(1));
    // Heads left of their stems: the curve keeps clear of the end note's head.
    EXPECT_DOUBLE_EQ(tie->GetBeginGap(), 0.2);
    EXPECT_DOUBLE_EQ(tie->GetEndGap(), 1.2);

    EXPECT_EQ(tie->GetProperty(CTieChunkData::kDirectionProperty), 1);
    tie->SetProperty(CTieChunkData::kDirectionProperty, 0);
    doc.Rebuild();
    EXPECT_EQ(tie->GetProperty(CTieChunkData::kDirectionProperty), 0);
    EXPECT_EQ(tie->GetPoint(0).y, word + 288);
    EXPECT_EQ(tie->GetPoint(3).y, word + 288);
    EXPECT_GT(tie->GetPoint(1).y, 0);
    EXPECT_EQ(tie->GetProperty(0), 0);
}

TEST_F(Tie, ATieHasAPieceInEveryMeasureFromItsBeginNoteToItsEndNote)
{
    CStemChunk* from = doc.AddChord(0, 16000, {kStep});
    CStemChunk* to = doc.AddChord(2, 8000, {kStep});
    CTieChunkData* tie = doc.AddTie(from->GetNote(0), to->GetNote(0));
    const std::string arcs = doc.Arcs();
    ASSERT_EQ(tie->GetSegments().size(), 3u);
    const std::int32_t width = doc.At(0).GetSystem()->GetWidth();
    const CLongChunk* middle = tie->GetSegments()[1];
    EXPECT_EQ(middle->GetBeginX(), 0);
    EXPECT_EQ(middle->GetEndX(), width);
    EXPECT_EQ(middle->GetLengthBefore(), width - from->GetStemX());
    EXPECT_EQ(middle->GetLengthAfter(), to->GetStemX());
    EXPECT_EQ(tie->GetPoint(3).x, width - from->GetStemX() + width + to->GetStemX());
    EXPECT_NE(arcs.find("pieces 0:"), std::string::npos) << arcs;

    // A tie whose end note comes before its begin note has no pieces.
    CStemChunk* early = doc.AddChord(1, 100, {32774});
    CStemChunk* late = doc.AddChord(2, 100, {32774});
    CTieChunkData* backward = doc.AddTie(late->GetNote(0), early->GetNote(0));
    doc.Rebuild();
    EXPECT_TRUE(backward->GetSegments().empty());
}

TEST_F(Tie, AChainOfTiedNotesIsSearchedFromAnyOfItsTies)
{
    CNoteChunk* notes[4];
    const int columns[] = {0, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
        notes[i] = doc.AddChord(columns[i], 1000 + 8000 * i, {kStep})->GetNote(0);
    CTieChunkData* ties[3];
    for (int i = 0; i < 3; ++i)
        ties[i] = doc.AddTie(notes[i], notes[i + 1]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(notes[i]->GetTieOut(), ties[i]);
        EXPECT_EQ(notes[i + 1]->GetTieIn(), ties[i]);
        EXPECT_EQ(notes[i]->GetTiedToNote(), notes[i + 1]);
        EXPECT_EQ(notes[i + 1]->GetTiedFromNote(), notes[i]);
    }
    const struct {
        int tie, note, direction;
        bool found;
    } cases[] = {
        {0, 3, 0, true},  {0, 3, 1, true},  {0, 3, -1, false},  // forward from the first tie
        {2, 0, 0, true},  {2, 0, -1, true}, {2, 0, 1, false},   // backward from the last
        {1, 0, 0, true},  {1, 3, 0, true},  {1, 0, 1, false},   {1, 3, -1, false},
        {1, 1, 1, true},  {1, 2, -1, true},                     // its own notes whatever the direction
    };
    for (const auto& c : cases)
        EXPECT_EQ(ties[c.tie]->ChainContainsNote(notes[c.note], c.direction), c.found)
            << c.tie << ' ' << c.note << ' ' << c.direction;
    CNoteChunk* stranger = doc.AddChord(2, 30000, {32780})->GetNote(0);
    EXPECT_FALSE(ties[1]->ChainContainsNote(stranger, 0));
    EXPECT_FALSE(ties[1]->ChainContainsNote(nullptr, 0));

    // Closing the chain into a circle is refused; so is a third note.
    CTieChunkData closing(doc.NewId());
    EXPECT_TRUE(closing.AddNote(notes[3]));
    EXPECT_FALSE(closing.AddNote(notes[0]));
    EXPECT_EQ(closing.GetEndNote(), nullptr);
    EXPECT_EQ(notes[0]->GetTieIn(), nullptr);
    EXPECT_TRUE(closing.AddNote(stranger));
    EXPECT_FALSE(closing.AddNote(notes[1]));
    EXPECT_FALSE(closing.SetNote(1, notes[3]));  // a tie from a note to itself
}

TEST_F(Tie, InsertingATieJoinsTheNotesOnTheSideOfTheirHeight)
{
    CNoteChunk* low = doc.AddChord(0, 4000, {kStep, 32780})->GetNote(0);
    CStemChunk* next = doc.AddChord(1, 4000, {kStep, 32780});
    CTieChunkData* tie = nullptr;
    doc.CheckArcUndoRedo([&] { tie = low->TieTo(doc.Transaction(), next->GetNote(0), false); });
    tie = low->GetTieOut();
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->GetEndNote(), next->GetNote(0));
    EXPECT_TRUE(tie->IsBelow());  // under the middle line
    EXPECT_FALSE(tie->IsHidden());
    EXPECT_EQ(tie->GetSegments().size(), 2u);
    // Tied onward already, and a note tied to already: nothing more.
    EXPECT_EQ(low->TieTo(doc.Transaction(), next->GetNote(1), false), nullptr);
    CNoteChunk* high = low->GetStem()->GetNote(1);
    EXPECT_EQ(high->TieTo(doc.Transaction(), next->GetNote(0), false), nullptr);
    EXPECT_EQ(high->TieTo(doc.Transaction(), nullptr, false), nullptr);
    CTieChunkData* above = high->CreateTieWithUndo(doc.Transaction(), next->GetNote(1), true, false);
    ASSERT_NE(above, nullptr);
    EXPECT_FALSE(above->IsBelow());
    EXPECT_TRUE(above->IsHidden());
    EXPECT_EQ(high->TieTo(doc.Transaction(), next->GetNote(1), false), nullptr);
}

// The pieces of every spanning object of the staff as they stand, without a rebuild: column and span of each.
std::string Pieces(const CStaff& staff)
{
    std::string out;
    for (int i = 0; i < staff.GetSpanningCount(); ++i) {
        for (const CLongChunk* piece : staff.GetSpanning(i)->GetSegments())
            out += std::to_string(piece->GetMeasure()->GetSystem()->GetIndex()) + ':' +
                   std::to_string(piece->GetBeginX()) + '-' + std::to_string(piece->GetEndX()) + ' ';
        out += '|';
    }
    return out;
}

TEST_F(Tie, WhileTheStaffHoldsItsRebuildNewTiesGetTheirPiecesWhenTheLastHoldEnds)
{
    // The same two ties made at once and under two nested holds end with the same pieces; under the holds no
    // piece is made until the outer one ends.
    std::string direct;
    for (const bool held : {false, true}) {
        ArcDocument score;
        CNoteChunk* a = score.AddChord(0, 4000, {kStep})->GetNote(0);
        CNoteChunk* b = score.AddChord(1, 4000, {kStep})->GetNote(0);
        CNoteChunk* c = score.AddChord(1, 20000, {kStep})->GetNote(0);
        CStaff& staff = score.Staff();
        auto tie = [&] {
            score.Transaction().Begin(44000);
            EXPECT_NE(a->TieTo(score.Transaction(), b, false), nullptr);
            EXPECT_NE(b->TieTo(score.Transaction(), c, false), nullptr);
            score.Transaction().End();
        };
        if (!held) {
            tie();
            direct = Pieces(staff);
            EXPECT_EQ(a->GetTieOut()->GetSegments().size(), 2u);
            EXPECT_EQ(b->GetTieOut()->GetSegments().size(), 1u);
            continue;
        }
        {
            CSpanningSegmentHold outer(staff);
            {
                CSpanningSegmentHold inner(score.Grid());
                tie();
                EXPECT_TRUE(staff.IsSpanningRebuildPending());
            }
            EXPECT_EQ(Pieces(staff), "||") << "the inner hold's end leaves the rebuild to the outer one";
            staff.BuildSpanningSegments();  // an explicit rebuild is never held off
            EXPECT_EQ(Pieces(staff), direct);
        }
        EXPECT_FALSE(staff.IsSpanningRebuildPending());
        EXPECT_EQ(Pieces(staff), direct);
        // Without a request nothing is rebuilt when a hold ends: a piece changed by hand stays as it is.
        a->GetTieOut()->GetSegments().front()->SetSpan(1, 2);
        const std::string changed = Pieces(staff);
        { CSpanningSegmentHold idle(staff); }
        EXPECT_EQ(Pieces(staff), changed);
        ASSERT_TRUE(score.Stack().Undo());
        EXPECT_EQ(staff.GetSpanningCount(), 0);
        EXPECT_EQ(a->GetTieOut(), nullptr);
    }
}

TEST_F(Tie, DeletingTheStartingNoteAndUndoingBringsTheTieBackWithItsDirectionAndLinks)
{
    CNoteChunk* from = doc.AddChord(0, 4000, {kStep, 32776})->GetNote(0);
    CNoteChunk* to = doc.AddChord(1, 4000, {kStep})->GetNote(0);
    CTieChunkData* tie = doc.AddTie(from, to);
    tie->SetProperty(CTieChunkData::kDirectionProperty, 0);
    tie->SetHidden(true);
    const std::uint32_t tieId = tie->GetId();
    const std::uint32_t fromId = from->GetId();
    const std::string before = doc.Arcs();
    doc.CheckArcUndoRedo([&] { EXPECT_TRUE(from->DeleteWithUndo(doc.Transaction())); });
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    EXPECT_EQ(to->GetTieIn(), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.Arcs(), before);
    auto* back = dynamic_cast<CTieChunkData*>(doc.Staff().FindLongChunkById(tieId));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsBelow());
    ASSERT_NE(back->GetBeginNote(), nullptr);
    EXPECT_EQ(back->GetBeginNote()->GetId(), fromId);
    EXPECT_EQ(back->GetBeginNote()->GetTieOut(), back);
    EXPECT_EQ(back->GetEndNote(), to);
    EXPECT_EQ(to->GetTieIn(), back);
    EXPECT_TRUE(back->IsHidden());
}

TEST_F(Tie, DeletingATieWithoutAnUndoStackLetsItsNotesGo)
{
    CNoteChunk* from = doc.AddChord(0, 4000, {kStep})->GetNote(0);
    CNoteChunk* to = doc.AddChord(1, 4000, {kStep})->GetNote(0);
    CTieChunkData* tie = doc.AddTie(from, to);
    COperationTransaction bare(nullptr, nullptr, nullptr);
    EXPECT_TRUE(tie->DeleteWithUndo(bare));
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    EXPECT_EQ(from->GetTieOut(), nullptr);
    EXPECT_EQ(to->GetTieIn(), nullptr);
}

TEST_F(Tie, APastedTieJoinsThePastedNotes)
{
    CNoteChunk* from = doc.AddChord(0, 4000, {kStep})->GetNote(0);
    CNoteChunk* to = doc.AddChord(0, 20000, {kStep})->GetNote(0);
    CNoteChunk* newFrom = doc.AddChord(1, 4000, {kStep})->GetNote(0);
    CNoteChunk* newTo = doc.AddChord(2, 4000, {kStep})->GetNote(0);
    CTieChunkData* tie = doc.AddTie(from, to);
    CPasteMap map{{from->GetId(), newFrom->GetId()}, {to->GetId(), newTo->GetId()}};
    doc.CheckArcUndoRedo([&] { tie->PasteCopy(&doc.Staff(), doc.Transaction(), map, {}, 0); });
    auto* copy = dynamic_cast<CTieChunkData*>(doc.Staff().FindLongChunkById(map[tie->GetId()]));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetBeginNote(), newFrom);
    EXPECT_EQ(copy->GetEndNote(), newTo);
    EXPECT_EQ(newTo->GetTieIn(), copy);
}

TEST(TieStaves, ATieFollowsItsNotesToAnotherStaffOrGoesWhenTheyPart)
{
    ArcDocument doc(2, 3);
    CNoteChunk* from = doc.AddChord(0, 4000, {kStep}, 0, 1)->GetNote(0);
    CNoteChunk* to = doc.AddChord(1, 4000, {kStep}, 0, 1)->GetNote(0);
    CTieChunkData* tie = doc.AddTie(from, to, 0);
    doc.CheckArcUndoRedo([&] { tie->MoveToStaffWithUndo(doc.Transaction()); });
    EXPECT_EQ(doc.Staff(0).GetSpanningCount(), 0);
    ASSERT_EQ(doc.Staff(1).GetSpanningCount(), 1);
    EXPECT_EQ(tie->GetStaff(), &doc.Staff(1));

    // Its own staff already: nothing to do.
    doc.Transaction().Begin(44000);
    tie->MoveToStaffWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(tie->GetStaff(), &doc.Staff(1));

    CNoteChunk* elsewhere = doc.AddChord(2, 4000, {kStep}, 0, 0)->GetNote(0);
    CTieChunkData* parted = doc.AddTie(to, elsewhere, 1);
    doc.Transaction().Begin(44000);
    parted->MoveToStaffWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.Staff(1).GetSpanningCount(), 1);
    EXPECT_EQ(to->GetTieOut(), nullptr);
    EXPECT_EQ(elsewhere->GetTieIn(), nullptr);
}

TEST_F(Tie, ATieIsCopiedWithBothItsNotes)
{
    CNoteChunk* from = doc.AddChord(0, 4000, {kStep})->GetNote(0);
    CNoteChunk* to = doc.AddChord(1, 4000, {kStep})->GetNote(0);
    CTieChunkData* tie = doc.AddTie(from, to);
    from->Select();
    EXPECT_FALSE(tie->CopySelectionState());
    EXPECT_FALSE(tie->IsCopySelected());
    to->Select();
    EXPECT_TRUE(tie->CopySelectionState());
    EXPECT_TRUE(from->IsCopySelected());
    to->SetCopySelected(false);
    EXPECT_FALSE(tie->IsCopySelected());
}

TEST_F(Tie, ANoteThatMovesTakesTheWholeChainAlong)
{
    CNoteChunk* notes[3];
    for (int i = 0; i < 3; ++i)
        notes[i] = doc.AddChord(i, 4000, {kStep, 32780})->GetNote(0);
    doc.AddTie(notes[0], notes[1]);
    doc.AddTie(notes[1], notes[2]);
    const std::int32_t word = kOwnStaff | (kStep + 3);
    notes[1]->SetPosition(word);
    for (const CNoteChunk* note : notes)
        EXPECT_EQ(note->GetPosition(), word);
    EXPECT_EQ(notes[2]->GetStem()->GetNote(0), notes[2]);  // still the lowest of its chord
}

TEST_F(Tie, ANoteThatGoesAwayLeavesItsTieWhichThenRemovesItself)
{
    CNoteChunk* from = doc.AddChord(0, 4000, {kStep})->GetNote(0);
    CNoteChunk* to = doc.AddChord(1, 4000, {kStep})->GetNote(0);
    CTieChunkData* tie = doc.AddTie(from, to);
    EXPECT_FALSE(tie->IsHidden());
    EXPECT_FALSE(tie->RemoveIfEmpty(nullptr));
    EXPECT_EQ(tie->GetVoice(), from->GetVoice());
    from->DeleteNow();
    EXPECT_EQ(tie->GetBeginNote(), nullptr);
    EXPECT_EQ(to->GetTieIn(), tie);
    EXPECT_FALSE(tie->IsInUse());
    EXPECT_TRUE(tie->IsHidden());
    EXPECT_EQ(tie->GetVoice(), -1);
    doc.Rebuild();
    EXPECT_TRUE(tie->GetSegments().empty());
    CScoreObjectList removed;
    EXPECT_TRUE(tie->RemoveIfEmpty(&removed));
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    EXPECT_EQ(to->GetTieIn(), nullptr);
    EXPECT_EQ(removed.size(), 1u);
}

class TieDrawing : public rendertest::DrawingTest {
protected:
    // Lays the tie's two pieces out, the second at `secondX` on `secondRow`; answers their rectangles.
    std::array<CLayoutRect*, 2> LayOut(CTieChunkData& tie, ILayoutRow* secondRow, std::int32_t secondX)
    {
        CLayoutContext context;
        context.pool = &pool;
        context.list = &list;
        context.staffSpacing = kSpacing;
        context.row = &firstRow;
        tie.GetSegments()[0]->BuildLayout(context);
        context.row = secondRow;
        context.x = secondX;
        tie.GetSegments()[1]->BuildLayout(context);
        return {&pool[list[0]], &pool[list[1]]};
    }
    void TearDown() override
    {
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s) {
            for (int i = 0; i < doc.Staff(s).GetSpanningCount(); ++i) {
                for (CLongChunk* piece : doc.Staff(s).GetSpanning(i)->GetSegments())
                    piece->ReleaseLayout();
            }
        }
        DrawingTest::TearDown();
    }

    static constexpr std::int32_t kSpacing = 600;
    ArcDocument doc;
    FakeRow firstRow;
    FakeRow secondRow;
    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
};

TEST_F(TieDrawing, OneRowDrawsOneArcAndALineBreakTwo)
{
    CStemChunk* from = doc.AddChord(0, 20000, {kStep});
    CStemChunk* to = doc.AddChord(1, 6000, {kStep});
    CTieChunkData* tie = doc.AddTie(from->GetNote(0), to->GetNote(0));
    doc.Rebuild();
    ASSERT_EQ(tie->GetSegments().size(), 2u);
    const auto* first = static_cast<const CTieChunk*>(tie->GetSegments()[0]);
    auto* second = static_cast<CTieChunk*>(tie->GetSegments()[1]);
    const std::int32_t width = doc.At(0).GetSystem()->GetWidth();

    // Both measures on one row: each piece draws the same arc, from gap to gap.
    const auto same = LayOut(*tie, &firstRow, width);
    const auto a = first->ComputeCurve(*same[0], kSpacing);
    const auto b = second->ComputeCurve(*same[1], kSpacing);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].word, b[i].word) << i;
    }
    EXPECT_EQ(a[0].x, from->GetStemX() + kSpacing / 5);             // 0.2 spacings after a left-column head
    EXPECT_EQ(a[3].x, width + to->GetStemX() - kSpacing * 6 / 5);    // 1.2 spacings before the end note's head
    EXPECT_EQ(a[1].word, tie->GetPoint(0).y + tie->GetCurvature(kSpacing, same[1]->x2 - same[0]->x1));
    for (CLongChunk* piece : tie->GetSegments())
        piece->ReleaseLayout();
    list.clear();

    // A line break between them: two arcs, the first running to its row's end, the second coming in from before
    // its row's start, each bent for its own width.
    const auto split = LayOut(*tie, &secondRow, 0);
    const auto c = first->ComputeCurve(*split[0], kSpacing);
    const auto d = second->ComputeCurve(*split[1], kSpacing);
    EXPECT_EQ(c[0].x, a[0].x);
    EXPECT_EQ(c[3].x, split[0]->x2);
    const CMeasure& next = doc.At(1);
    const std::int32_t lead = next.GetParam(CMeasure::kStaffSpacing) / 2 - next.GetSystemLeftIndent();
    EXPECT_EQ(d[0].x, split[1]->x1 - lead);
    EXPECT_EQ(d[3].x, to->GetStemX() - kSpacing * 6 / 5);
    EXPECT_EQ(c[1].word - c[0].word, tie->GetCurvature(kSpacing, split[0]->x2 - split[0]->x1));

    Begin();
    second->Draw(painter, *split[1], 0, 0);
    const auto clips = device.CallsOf(CRecordingDevice::kClip);
    ASSERT_FALSE(clips.empty());
    EXPECT_FALSE(device.CallsOf(CRecordingDevice::kPolygon).empty() && device.CallsOf(CRecordingDevice::kBezier).empty());
}

// A "tie-" record written the way the file holds it: no staff, no markers, level points, two note ids, below.
void WriteTieRecord(CEnfWriter& writer, std::uint32_t id, std::uint32_t from, std::uint32_t to)
{
    writer.BeginRecord(MakeTag("tie-"), id);
    for (int i = 0; i < 3; ++i)
        writer.WriteU32(0);
    writer.WriteU8(0);
    for (int i = 0; i < 8; ++i)
        writer.WriteU32(0);
    writer.WriteU32(from);
    writer.WriteU32(to);
    writer.WriteU8(1);
    writer.EndRecord();
}

TEST_F(Tie, TiesOfAFileThatWouldCloseACircleOrDoubleATieAreRefused)
{
    CStemChunk* stems[3];
    for (int i = 0; i < 3; ++i)
        stems[i] = doc.AddChord(i, 4000, {kStep});
    CEnfWriter writer;
    for (CStemChunk* stem : stems)
        stem->SaveRecord(writer, 0);
    const std::uint32_t n[3] = {stems[0]->GetNote(0)->GetId(), stems[1]->GetNote(0)->GetId(),
                                stems[2]->GetNote(0)->GetId()};
    WriteTieRecord(writer, 9001, n[0], n[1]);
    WriteTieRecord(writer, 9002, n[1], n[2]);
    WriteTieRecord(writer, 9003, n[2], n[0]);  // back to the start: a circle
    WriteTieRecord(writer, 9004, n[0], n[2]);  // a second tie out of the first note
    WriteTieRecord(writer, 9005, n[1], n[1]);  // a note tied to itself
    RecordsReadBack back(writer, 530);
    ASSERT_TRUE(back.ok);
    std::map<std::uint32_t, CTieChunkData*> ties;
    for (auto& object : back.list) {
        if (auto* tie = dynamic_cast<CTieChunkData*>(object.get()))
            ties[tie->GetId()] = tie;
    }
    ASSERT_EQ(ties.size(), 5u);
    EXPECT_TRUE(ties[9001]->IsInUse());
    EXPECT_TRUE(ties[9002]->IsInUse());
    for (std::uint32_t refused : {9003u, 9004u, 9005u})
        EXPECT_FALSE(ties[refused]->IsInUse()) << refused;
    // Every note agrees with the tie that holds it, and a walk along the chain ends.
    for (auto& object : back.list) {
        if (const auto* note = dynamic_cast<const CNoteChunk*>(object.get())) {
            if (note->GetTieIn()) {
                EXPECT_EQ(note->GetTieIn()->GetEndNote(), note);
            }
            if (note->GetTieOut()) {
                EXPECT_EQ(note->GetTieOut()->GetBeginNote(), note);
            }
        }
    }
    EXPECT_FALSE(ties[9001]->ChainContainsNote(nullptr, 0));
    EXPECT_TRUE(ties[9001]->ChainContainsNote(ties[9002]->GetEndNote(), 1));
}

TEST_F(Tie, AStaffWithSlursAndTiesSavedAndReadBackKeepsThem)
{
    CStemChunk* a = doc.AddChord(0, 4000, {kStep, 32776});
    CStemChunk* b = doc.AddChord(1, 4000, {kStep, 32776});
    CStemChunk* c = doc.AddChord(2, 4000, {kStep});
    doc.AddTie(a->GetNote(0), b->GetNote(0));
    CTieChunkData* above = doc.AddTie(b->GetNote(0), c->GetNote(0));
    above->SetProperty(CTieChunkData::kDirectionProperty, 0);
    above->SetHidden(true);
    CSlurChunkData* slur = doc.AddSlur(0, 1000, 2, 9000);
    slur->SetPoint(1, 444, -900);
    slur->SetPoint(2, 333, -700);
    slur->SetVoice(0);
    slur->SetExtendDurationValue(33, false);
    CSlurChunkData* second = doc.AddSlur(1, 0, 1, 30000);
    second->SetHidden(true);
    second->SetPoint(0, 5, 0x800A00);  // no staff relation: read back as on its own staff
    const std::string before = doc.Arcs(false);

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    ASSERT_EQ(loaded.GetScore()->GetPartCount(), 1);
    CPart& part = *loaded.GetScore()->GetPart(0);
    std::string expected = before;
    const std::string bare = "5," + std::to_string(0x800A00);
    expected.replace(expected.find(bare), bare.size(), "5," + std::to_string(0x8800A00));
    EXPECT_EQ(DescribeArcs(part, false), expected);
    EXPECT_EQ(Snapshot(part, false), Snapshot(*doc.part, false));
}


// The tie candidate is the next note at the same place in the voice (or another voice) within two columns: any
// place one column on, two columns on only up to the note's own position.
TEST(TieCandidate, LiesAtMostTwoColumnsOnAndNotPastTheSamePosition)
{
    const struct {
        int column;
        std::int32_t position;
        bool candidate;
    } cases[] = {{0, 12000, true}, {1, 30000, true}, {2, 4000, true}, {2, 8000, true}, {2, 8001, false},
                 {3, 100, false}};
    for (const auto& c : cases) {
        ArcDocument doc(1, 4);
        CNoteChunk* note = doc.AddChord(0, 8000, {kStep})->GetNote(0);
        CNoteChunk* next = doc.AddChord(c.column, c.position, {kStep})->GetNote(0);
        EXPECT_EQ(note->GetTieCandidate(), c.candidate ? next : nullptr) << c.column << ' ' << c.position;
        EXPECT_EQ(note->CanTieForward(), c.candidate);
        CTieChunkData* tie = note->TieToNext(doc.Transaction(), false, true);
        EXPECT_EQ(tie != nullptr, c.candidate);
        EXPECT_EQ(next->GetTieIn(), tie);
    }
}

// Tying a chord ties every note that has no tie out and a note to tie to, each on the side of its height (turned
// with flip); the others are left; it is one step, and undo takes every tie away. Deleting the chord's ties
// removes every outgoing tie in one step.
TEST_F(Tie, TieAllTiesTheTieableNotesAndDeleteTiesRemovesThem)
{
    ArcDocument grid(1, 3);
    CStemChunk* chord = grid.AddChord(0, 4000, {32768, kStep, 32776, 32780});
    CStemChunk* next = grid.AddChord(1, 4000, {32768, kStep, 32776});
    CNoteChunk* taken = grid.AddChord(0, 2000, {32776})->GetNote(0);
    grid.AddTie(chord->GetNote(0), next->GetNote(0));  // tied onward already
    grid.AddTie(taken, next->FindNoteAtPosition(kOwnStaff | 32776));  // its candidate is tied to already
    EXPECT_TRUE(chord->HasTie());
    EXPECT_TRUE(chord->HasTieCandidate());
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip);
        const std::size_t steps = grid.Stack().GetUndoCount();
        chord->TieAllWithUndo(grid.Transaction(), flip);
        EXPECT_EQ(grid.Stack().GetUndoCount(), steps + 1);
        CTieChunkData* middle = chord->FindNoteAtPosition(kOwnStaff | kStep)->GetTieOut();
        ASSERT_NE(middle, nullptr);
        EXPECT_EQ(middle->GetEndNote(), next->FindNoteAtPosition(kOwnStaff | kStep));
        EXPECT_EQ(middle->IsBelow(), !flip);  // under the middle line
        EXPECT_EQ(chord->FindNoteAtPosition(kOwnStaff | 32776)->GetTieOut(), nullptr);
        EXPECT_EQ(chord->FindNoteAtPosition(kOwnStaff | 32780)->GetTieOut(), nullptr);  // nothing to tie to
        EXPECT_FALSE(chord->HasTieCandidate());
        ASSERT_TRUE(grid.Stack().Undo());
        EXPECT_EQ(chord->FindNoteAtPosition(kOwnStaff | kStep)->GetTieOut(), nullptr);
        EXPECT_NE(chord->GetNote(0)->GetTieOut(), nullptr);
    }
    const std::size_t steps = grid.Stack().GetUndoCount();
    chord->DeleteTiesWithUndo(grid.Transaction());
    EXPECT_EQ(grid.Stack().GetUndoCount(), steps + 1);
    EXPECT_FALSE(chord->HasTie());
    EXPECT_EQ(next->GetNote(0)->GetTieIn(), nullptr);
    EXPECT_NE(taken->GetTieOut(), nullptr);  // another chord's tie stays
}

// A tie that would close a chain of ties into a ring records nothing.
TEST_F(Tie, ATieClosingAChainIntoARingIsRefused)
{
    CNoteChunk* a = doc.AddChord(0, 4000, {kStep})->GetNote(0);
    CNoteChunk* b = doc.AddChord(1, 4000, {kStep})->GetNote(0);
    CNoteChunk* c = doc.AddChord(2, 4000, {kStep})->GetNote(0);
    doc.AddTie(a, b);
    doc.AddTie(b, c);
    const std::size_t steps = doc.Stack().GetUndoCount();
    const int spanning = doc.Staff().GetSpanningCount();
    EXPECT_EQ(c->CreateTieWithUndo(doc.Transaction(), a, false, true), nullptr);
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps);
    EXPECT_EQ(doc.Staff().GetSpanningCount(), spanning);
    EXPECT_EQ(c->GetTieOut(), nullptr);
}

// Without an undo stack (a conversion, an import) a tie is made at once: the tie the recorded edit makes, on the
// same side and as hidden, with the same id, and a tie that would close a ring is refused all the same.
TEST(TieWithoutUndo, IsTheTieTheRecordedEditMakes)
{
    for (const bool hidden : {false, true}) {
        for (const bool below : {false, true}) {
            ArcDocument recorded;
            ArcDocument direct;
            std::vector<CNoteChunk*> notes;
            for (ArcDocument* doc : {&recorded, &direct}) {
                notes.push_back(doc->AddChord(0, 4000, {kStep, 32780})->GetNote(1));
                notes.push_back(doc->AddChord(1, 4000, {kStep, 32780})->GetNote(1));
            }
            const std::size_t steps = recorded.Stack().GetUndoCount();
            recorded.Transaction().Begin(44000);
            CTieChunkData* made = notes[0]->CreateTieWithUndo(recorded.Transaction(), notes[1], hidden, below);
            recorded.Transaction().End();
            COperationTransaction bare(nullptr, nullptr, &direct.Score().GetIdCounter());
            CTieChunkData* at = notes[2]->CreateTieWithUndo(bare, notes[3], hidden, below);
            ASSERT_NE(made, nullptr);
            ASSERT_NE(at, nullptr);
            EXPECT_EQ(recorded.Stack().GetUndoCount(), steps + 1);
            EXPECT_EQ(at->GetId(), made->GetId());
            EXPECT_EQ(at->IsHidden(), hidden);
            EXPECT_EQ(at->IsBelow(), below);
            EXPECT_EQ(notes[2]->GetTieOut(), at);
            EXPECT_EQ(notes[3]->GetTieIn(), at);
            recorded.Rebuild();
            direct.Rebuild();
            EXPECT_EQ(direct.Arcs(), recorded.Arcs()) << hidden << below;
            EXPECT_EQ(Snapshot(*direct.part), Snapshot(*recorded.part)) << hidden << below;

            // The end note leads back to the begin note: a tie from it would close the chain into a ring.
            EXPECT_EQ(notes[3]->CreateTieWithUndo(bare, notes[2], hidden, below), nullptr);
            EXPECT_EQ(direct.Staff().GetSpanningCount(), 1);
            EXPECT_EQ(notes[3]->GetTieOut(), nullptr);
        }
    }
}

// The note before, for a tie, is the note at the same place in a chord of the event just before (any voice, across
// the barline); none when that note is tied onward already or when the event before has no note there.
TEST(PrevTieCandidate, IsTheNoteAtTheSamePlaceInTheEventJustBefore)
{
    ArcDocument doc(1, 3);
    CNoteChunk* first = doc.AddChord(0, 20000, {kStep})->GetNote(0);
    CStemChunk* second = doc.AddChord(1, 4000, {kStep, 32774}, 2);  // another voice, next measure
    CNoteChunk* third = doc.AddChord(1, 8000, {32774})->GetNote(0);
    CNoteChunk* fourth = doc.AddChord(1, 12000, {kStep})->GetNote(0);
    EXPECT_EQ(second->GetNote(0)->GetPrevTieCandidate(), first);
    EXPECT_EQ(third->GetPrevTieCandidate(), second->GetNote(1));
    EXPECT_EQ(fourth->GetPrevTieCandidate(), nullptr);
    doc.AddTie(first, second->GetNote(0));
    EXPECT_EQ(second->GetNote(0)->GetPrevTieCandidate(), nullptr);
}

// After a chord's neighbours changed, a tie that no longer joins neighbours moves its far end: the tie out of the
// chord to the note that now follows, the tie into it from the note that now precedes (whose chord then ties what
// else it can); a tie with no note left at its place is deleted. Each repair is undone and redone whole.
TEST_F(Tie, RepairingTiesMovesThemToTheNewNeighboursOrDeletesThem)
{
    ArcDocument grid(1, 4);
    CStemChunk* a = grid.AddChord(0, 4000, {kStep, 32774});
    CStemChunk* b = grid.AddChord(1, 4000, {kStep, 32774});
    CTieChunkData* tie = grid.AddTie(a->GetNote(0), b->GetNote(0));
    CStemChunk* between = grid.AddChord(0, 8000, {kStep, 32774});  // comes between the tied notes

    grid.CheckArcUndoRedo([&] { a->RepairTiesWithUndo(grid.Transaction()); });
    EXPECT_EQ(a->GetNote(0)->GetTieOut(), tie);
    EXPECT_EQ(a->GetNote(0)->GetTiedToNote(), between->GetNote(0));
    EXPECT_EQ(b->GetNote(0)->GetTieIn(), nullptr);
    EXPECT_EQ(a->GetNote(1)->GetTiedToNote(), between->GetNote(1));  // the chord ties onward: tie all
    ASSERT_TRUE(grid.Stack().Undo());
    EXPECT_EQ(a->GetNote(0)->GetTiedToNote(), b->GetNote(0));
    EXPECT_EQ(a->GetNote(1)->GetTieOut(), nullptr);

    grid.CheckArcUndoRedo([&] { b->RepairTiesWithUndo(grid.Transaction()); });
    EXPECT_EQ(b->GetNote(0)->GetTiedFromNote(), between->GetNote(0));
    EXPECT_EQ(a->GetNote(0)->GetTieOut(), nullptr);
    EXPECT_EQ(between->GetNote(1)->GetTiedToNote(), b->GetNote(1));  // the chord before ties what it can
    ASSERT_TRUE(grid.Stack().Undo());
    EXPECT_EQ(b->GetNote(0)->GetTiedFromNote(), a->GetNote(0));

    // Nothing follows at the place of a tie to a far note: the tie goes.
    CNoteChunk* lone = grid.AddChord(0, 2000, {32778})->GetNote(0);
    CNoteChunk* far = grid.AddChord(3, 4000, {32778})->GetNote(0);
    grid.AddTie(lone, far);
    grid.CheckArcUndoRedo([&] { lone->GetStem()->RepairTiesWithUndo(grid.Transaction()); });
    EXPECT_EQ(lone->GetTieOut(), nullptr);
    EXPECT_EQ(far->GetTieIn(), nullptr);
    // Ties that join neighbours again are left alone by a second repair.
    const auto repair = [&] {
        grid.Transaction().Begin(44000);
        a->RepairTiesWithUndo(grid.Transaction());
        grid.Transaction().End();
        return grid.Arcs();
    };
    const std::string repaired = repair();
    EXPECT_EQ(a->GetNote(0)->GetTiedToNote(), between->GetNote(0));
    EXPECT_EQ(repair(), repaired);
}

// A tied note sounds as its chain's first note. Changing the first note's pitch carries the tied notes along; a
// later note of the measure that the new accidental would alter is spelled again so that it keeps sounding as it
// did, and the next measure is not touched. One step undoes it all.
TEST(PitchWithTies, TheTiedNotesFollowAndTheOthersKeepSounding)
{
    constexpr std::int32_t kF = 32769;  // F on the first space of the treble staff
    ArcDocument doc(1, 3);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    doc.AddClef(1, 0, CClefChunk::kTreble);
    CNoteChunk* x = doc.AddChord(0, 8000, {kF})->GetNote(0);
    CNoteChunk* y = doc.AddChord(0, 12000, {kF})->GetNote(0);
    CNoteChunk* later = doc.AddChord(0, 16000, {kF})->GetNote(0);
    CNoteChunk* z = doc.AddChord(1, 4000, {kF})->GetNote(0);
    CNoteChunk* w = doc.AddChord(1, 8000, {kF})->GetNote(0);
    doc.AddTie(x, y);
    doc.AddTie(y, z);
    doc.At(0).UpdateAccidentals();
    doc.At(1).UpdateAccidentals();
    EXPECT_EQ(z->GetStem()->GetNoteAt(65), z);
    EXPECT_EQ(z->GetStem()->GetNoteAt(66), nullptr);

    doc.Transaction().Begin(44000);
    y->SetPitchWithTiesWithUndo(66, doc.Transaction());
    doc.Transaction().End();
    doc.At(0).UpdateAccidentals();
    doc.At(1).UpdateAccidentals();
    EXPECT_EQ(x->GetAccidental(), CNoteChunk::kSharp) << "the chain's first note carries the accidental";
    for (const CNoteChunk* tied : {x, y, z})
        EXPECT_EQ(tied->GetPitch(false), 66);
    EXPECT_EQ(later->GetAccidental(), CNoteChunk::kNatural);
    EXPECT_EQ(later->GetPitch(), 65);
    EXPECT_EQ(w->GetAccidental(), CNoteChunk::kNone);
    EXPECT_EQ(w->GetPitch(), 65);
    EXPECT_EQ(z->GetStem()->GetNoteAt(66), z);
    std::vector<std::pair<CNoteChunk*, int>> pitches;
    y->GetStem()->CollectNotePitches(pitches);
    EXPECT_EQ(pitches, (std::vector<std::pair<CNoteChunk*, int>>{{y, 66}}));

    ASSERT_TRUE(doc.Stack().Undo());
    doc.At(0).UpdateAccidentals();
    EXPECT_EQ(x->GetAccidental(), CNoteChunk::kNone);
    EXPECT_EQ(later->GetAccidental(), CNoteChunk::kNone);
    EXPECT_EQ(z->GetPitch(false), 65);
}

// A tied note sounds as the first note of its chain as the chain stands now: asked again after a tie of the chain
// went and after its undo brought it back, each note answers its chain's first note of that moment.
TEST(PitchWithTies, ATiedNoteFollowsItsChainAsTheTiesChange)
{
    constexpr std::int32_t kF = 32769, kG = 32770;  // F and G on the treble staff
    ArcDocument doc(1, 3);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    CNoteChunk* x = doc.AddChord(0, 8000, {kF})->GetNote(0);
    CNoteChunk* y = doc.AddChord(1, 8000, {kG})->GetNote(0);
    CNoteChunk* z = doc.AddChord(2, 8000, {kG})->GetNote(0);
    CTieChunkData* first = doc.AddTie(x, y);
    doc.AddTie(y, z);
    for (int k = 0; k < 3; ++k)
        doc.At(k).UpdateAccidentals();
    const auto pitches = [&] { return std::vector<int>{x->GetPitch(false), y->GetPitch(false), z->GetPitch(false)}; };
    EXPECT_EQ(pitches(), (std::vector<int>{65, 65, 65}));

    doc.Transaction().Begin(44052);
    first->DeleteWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(pitches(), (std::vector<int>{65, 67, 67})) << "y starts the chain now";
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(pitches(), (std::vector<int>{65, 65, 65}));
}

// The glissando candidate is the note of the same index in the next chord of the voice, across measures; a note
// that starts a glissando, or whose candidate ends one, has none. Deleting the glissando frees both notes.
TEST(Glissando, GoesToTheSameNoteOfTheNextChordOfTheVoice)
{
    ArcDocument doc(1, 3);
    CStemChunk* first = doc.AddChord(0, 20000, {32768, 32772});
    doc.AddChord(1, 4000, {32770}, 1);  // another voice between
    CStemChunk* second = doc.AddChord(1, 8000, {32774, 32778});
    CStemChunk* single = doc.AddChord(2, 8000, {32770});
    EXPECT_EQ(first->GetNote(1)->GetGlissCandidate(), second->GetNote(1));
    EXPECT_EQ(second->GetNote(1)->GetGlissCandidate(), nullptr);  // the next chord has one note
    EXPECT_EQ(second->GetNote(0)->GetGlissCandidate(), single->GetNote(0));
    EXPECT_EQ(single->GetNote(0)->GetGlissCandidate(), nullptr);

    const std::size_t steps = doc.Stack().GetUndoCount();
    CGlissChunkData* gliss = first->GetNote(1)->CreateGlissWithUndo(doc.Transaction());
    ASSERT_NE(gliss, nullptr);
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1);
    EXPECT_EQ(gliss->GetFirstNote(), first->GetNote(1));
    EXPECT_EQ(gliss->GetSecondNote(), second->GetNote(1));
    EXPECT_FALSE(first->GetNote(1)->CanGlissForward());
    EXPECT_EQ(first->GetNote(1)->CreateGlissWithUndo(doc.Transaction()), nullptr);
    EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1);

    first->GetNote(1)->DeleteGlissOutWithUndo(doc.Transaction());
    EXPECT_EQ(first->GetNote(1)->GetGlissOut(), nullptr);
    EXPECT_EQ(second->GetNote(1)->GetGlissIn(), nullptr);
    EXPECT_TRUE(first->GetNote(1)->CanGlissForward());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_NE(first->GetNote(1)->GetGlissOut(), nullptr);
}

}  // namespace

namespace {

TEST_F(Tie, TheTiedStemIsTheOneAllTiesOfTheChordAgreeOn)
{
    CStemChunk* a = doc.AddChord(0, 4000, {kStep, kStep + 2});
    CStemChunk* b = doc.AddChord(0, 12000, {kStep, kStep + 2, kStep + 4});
    CStemChunk* c = doc.AddChord(0, 20000, {kStep});
    EXPECT_EQ(b->GetTiedStem(0), nullptr) << "no tie";
    doc.AddTie(a->GetNote(0), b->GetNote(0));
    doc.AddTie(a->GetNote(1), b->GetNote(1));
    EXPECT_EQ(b->GetTiedStem(0), a) << "two ties from one stem";
    EXPECT_EQ(a->GetTiedStem(1), b);
    EXPECT_EQ(a->GetTiedStem(0), nullptr);
    EXPECT_EQ(c->GetTiedStem(0), nullptr);
    doc.AddTie(b->GetNote(2), c->GetNote(0));
    EXPECT_EQ(b->GetTiedStem(1), c) << "the untied notes do not count";
    CStemChunk* d = doc.AddChord(1, 4000, {kStep + 2});
    doc.AddTie(b->GetNote(1), d->GetNote(0));
    EXPECT_EQ(b->GetTiedStem(1), nullptr) << "ties that lead to two stems";
    EXPECT_EQ(b->GetTiedStem(0), a);
}

TEST_F(Tie, AChordIsOnOneStaffOnlyWhenAllItsNotesAre)
{
    CStemChunk* own = doc.AddChord(0, 4000, {kStep, kStep + 2});
    EXPECT_TRUE(own->IsOnOwnStaff());
    EXPECT_FALSE(own->IsOnStaffAbove());
    EXPECT_FALSE(own->IsOnStaffBelow());
    CStemChunk* above = doc.AddChord(0, 12000, {});
    EXPECT_FALSE(above->IsOnOwnStaff()) << "a stem without notes is on no staff";
    above->AddNote(doc.NewId(), 0x200000 | kStep);
    EXPECT_TRUE(above->IsOnStaffAbove());
    above->AddNote(doc.NewId(), kOwnStaff | kStep);
    EXPECT_FALSE(above->IsOnStaffAbove()) << "a chord across two staves";
    EXPECT_FALSE(above->IsOnOwnStaff());
}

}  // namespace

namespace {

// A part's refresh builds a tie just before the earlier of its notes' columns is refreshed; a note in another
// staff's measure leaves the tie to be built before any column.
TEST(TieFirstColumn, IsTheEarlierColumnOfTheTwoNotes)
{
    ArcDocument doc(2, 3);
    CStemChunk* early = doc.AddChord(1, 100, {kStep});
    CStemChunk* late = doc.AddChord(2, 100, {kStep});
    CStemChunk* earlyToo = doc.AddChord(1, 200, {kStep + 2});
    CStemChunk* lateToo = doc.AddChord(2, 200, {kStep + 2});
    CStemChunk* elsewhere = doc.AddChord(0, 100, {kStep}, 0, 1);
    CStemChunk* lastToo = doc.AddChord(2, 300, {kStep});
    EXPECT_EQ(doc.AddTie(early->GetNote(0), late->GetNote(0))->GetFirstColumnBuilt(), 1);
    EXPECT_EQ(doc.AddTie(lateToo->GetNote(0), earlyToo->GetNote(0))->GetFirstColumnBuilt(), 1) << "a backward tie";
    EXPECT_EQ(doc.AddTie(elsewhere->GetNote(0), lastToo->GetNote(0))->GetFirstColumnBuilt(),
              CLongChunkData::kColumnUnknown);
}

}  // namespace
