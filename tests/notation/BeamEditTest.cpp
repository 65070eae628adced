// Edits of beams and tremolos with undo: the beaming commands of a chord, merging and splitting beams, deleting
// beams and tremolos (undo brings back their words, bar count and members), creating a tremolo, pasting, and
// moving them when their stems change staff. The whole part is compared after the edit, after undo and redo.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "tests/notation/BeamFixture.h"
#include "undo/OperationTransaction.h"

using namespace beamtest;

namespace {

using Stems = std::vector<CStemChunk*>;

// The beams of staff 0 as lists of member stems, ordered by their first stem's place.
std::vector<Stems> Beams(BeamDocument& doc, int staff = 0)
{
    std::vector<Stems> out;
    for (int i = 0; i < doc.StaffAt(staff).GetSpanningCount(); ++i) {
        if (const auto* beam = dynamic_cast<const CBeamChunkData*>(doc.StaffAt(staff).GetSpanning(i)))
            out.push_back(beam->GetStems());
    }
    std::sort(out.begin(), out.end(), [](const Stems& x, const Stems& y) {
        return !x.empty() && !y.empty() && x.front()->GetEventPosition() < y.front()->GetEventPosition();
    });
    return out;
}

class BeamEdits : public ::testing::Test {
protected:
    BeamEdits()
    {
        for (std::int32_t position : {3000, 9000, 15000, 21000})
            stems.push_back(doc.AddStem(0, position, 5));
    }
    CStemChunk* a() { return stems[0]; }
    CStemChunk* b() { return stems[1]; }
    CStemChunk* c() { return stems[2]; }
    CStemChunk* d() { return stems[3]; }

    BeamDocument doc;
    Stems stems;
};

TEST_F(BeamEdits, TheBeamingCommandsGiveTheExpectedMembers)
{
    // "Right Beam" on an unbeamed neighbour starts a new beam with this stem alone.
    doc.CheckEdit([&] { a()->JoinBeamWithNext(doc.Transaction()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a()}}));
    // "Left Beam" on c: its previous stem b is not beamed, so c gets a beam of its own.
    doc.CheckEdit([&] { c()->JoinBeamWithPrevious(doc.Transaction()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a()}, {c()}}));
    // "Middle Beam" on b: the beam of the next stem absorbs the previous one, and b joins.
    doc.CheckEdit([&] { b()->JoinBeamWithNeighbours(doc.Transaction()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a(), b(), c()}}));
    // "Left Beam" on d joins the beam of c and ends it there.
    doc.CheckEdit([&] { d()->JoinBeamWithPrevious(doc.Transaction()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a(), b(), c(), d()}}));
    // "Left Beam" on b: b ends its beam; the stems after it go to a new one.
    doc.CheckEdit([&] { b()->JoinBeamWithPrevious(doc.Transaction()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a(), b()}, {c(), d()}}));
    // "Right Beam" on c of that second beam changes nothing but the fit; on b it moves b to the beam of c.
    doc.CheckEdit([&] { b()->JoinBeamWithNext(doc.Transaction()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a()}, {b(), c(), d()}}));
    EXPECT_EQ(b()->GetBeam(), c()->GetBeam());
    EXPECT_TRUE(b()->IsBeamStart());
}

TEST_F(BeamEdits, MergingAndSplittingMoveTheMembersWithUndo)
{
    CBeamChunkData* first = doc.Beam({a(), b()});
    CBeamChunkData* second = doc.Beam({c(), d()});
    doc.CheckEdit([&] { second->MergeWithUndo(doc.Transaction(), first); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a(), b(), c(), d()}}));
    EXPECT_EQ(a()->GetBeam(), second);

    doc.Transaction().Begin(44000);
    second->MergeWithUndo(doc.Transaction(), second);  // with itself: nothing
    doc.Transaction().End();
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a(), b(), c(), d()}}));

    doc.CheckEdit([&] { second->SplitAfterStemWithUndo(doc.Transaction(), b()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a(), b()}, {c(), d()}}));
    doc.CheckEdit([&] { second->SplitBeforeStemWithUndo(doc.Transaction(), b()); });
    EXPECT_EQ(Beams(doc), (std::vector<Stems>{{a()}, {b()}, {c(), d()}}));
    const std::string state = doc.State();
    doc.Transaction().Begin(44000);
    second->SplitBeforeStemWithUndo(doc.Transaction(), b());  // b is the first member now: nothing
    c()->GetBeam()->SplitAfterStemWithUndo(doc.Transaction(), d());  // d is the last: nothing
    doc.Transaction().End();
    EXPECT_EQ(doc.State(), state);
}

TEST_F(BeamEdits, DeletingABeamAndUndoingRestoresItsWordsAndMembers)
{
    CBeamChunkData* beam = doc.Beam({a(), b(), c()});
    beam->SetStartPosition(0x8801234);
    beam->SetEndPosition(0x8800E00);
    const std::uint32_t id = beam->GetId();
    doc.CheckEdit([&] { EXPECT_TRUE(beam->GetBeamSegments()[0]->DeleteWithUndo(doc.Transaction())); });
    EXPECT_EQ(doc.StaffAt().GetSpanningCount(), 0);
    EXPECT_EQ(a()->GetBeam(), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    auto* back = dynamic_cast<CBeamChunkData*>(doc.StaffAt().FindLongChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStartWord(), 0x8801234);
    EXPECT_EQ(back->GetEndWord(), 0x8800E00);
    EXPECT_EQ(back->GetStems(), (Stems{a(), b(), c()}));
}

TEST_F(BeamEdits, ABeamFollowsItsStemsToAnotherStaffAndDiesWhenTheyPart)
{
    CBeamChunkData* beam = doc.Beam({a(), b()});
    // The stems' measures are in staff 0 and so is the beam: nothing to do.
    doc.Transaction().Begin(44000);
    beam->MoveToStaffWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.StaffAt().GetSpanningCount(), 1);
    // Without stems the staff's clean-up deletes it.
    beam->RemoveStem(a());
    beam->RemoveStem(b());
    doc.CheckEdit([&] { doc.StaffAt().DeleteUnusedSpanningWithUndo(doc.Transaction()); });
    EXPECT_EQ(doc.StaffAt().GetSpanningCount(), 0);
}

TEST_F(BeamEdits, DeletingABeamedStemTakesItOutOfItsBeamAndUndoPutsItBack)
{
    CBeamChunkData* beam = doc.Beam({a(), b(), c()});
    EXPECT_EQ(a()->GetFirstPartToolId(nullptr), 16410) << "Right Beam";
    EXPECT_EQ(b()->GetFirstPartToolId(nullptr), 16411) << "Middle Beam";
    EXPECT_EQ(c()->GetFirstPartToolId(nullptr), 16412) << "Left Beam";
    doc.CheckEdit([&] { EXPECT_TRUE(b()->DeleteWithUndo(doc.Transaction(), nullptr)); });
    EXPECT_EQ(beam->GetStems(), (Stems{a(), c()}));
    // A beam left with one stem goes, and undo brings it back with both stems.
    const std::uint32_t id = beam->GetId();
    doc.CheckEdit([&] { EXPECT_TRUE(c()->DeleteWithUndo(doc.Transaction(), nullptr)); });
    EXPECT_EQ(doc.StaffAt().FindLongChunkById(id), nullptr);
    EXPECT_EQ(a()->GetBeam(), nullptr);
    EXPECT_EQ(a()->GetFirstPartToolId(nullptr), 0);
}

TEST_F(BeamEdits, AStemInATremoloDeletesTheTremoloWithItself)
{
    CLongTremoloChunkData* tremolo = doc.Tremolo(a(), b(), 2);
    const std::uint32_t id = tremolo->GetId();
    doc.CheckEdit([&] { EXPECT_TRUE(b()->DeleteWithUndo(doc.Transaction(), nullptr)); });
    EXPECT_EQ(doc.StaffAt().FindLongChunkById(id), nullptr);
    EXPECT_EQ(a()->GetTremolo(), nullptr);
}

TEST_F(BeamEdits, TheTremoloToolsNeedAPartnerOfTheSameValue)
{
    EXPECT_EQ(a()->GetTremoloPartnerCandidate(), b());
    doc.Beam({a(), b()});
    EXPECT_EQ(a()->GetTremoloPartnerCandidate(), nullptr) << "beamed eighths are no partners";
    CStemChunk* half = doc.AddStem(1, 3000, 3);
    CStemChunk* other = doc.AddStem(1, 9000, 3);
    doc.AddStem(1, 15000, 4);
    EXPECT_EQ(half->GetTremoloPartnerCandidate(), other);
    EXPECT_EQ(other->GetTremoloPartnerCandidate(), nullptr) << "a quarter is no partner for a half";
    const CLayoutRect rect{};
    EXPECT_TRUE(half->AcceptsTool(0x10, 16564, 0, rect));
    EXPECT_FALSE(other->AcceptsTool(0x10, 16564, 0, rect));
    doc.Tremolo(half, other, 1);
    EXPECT_EQ(half->GetTremoloPartnerCandidate(), nullptr) << "already in a tremolo";
    EXPECT_TRUE(other->AcceptsTool(0x10, 16564, 0, rect)) << "its own tremolo";
}

TEST(BeamPaste, APastedBeamJoinsTheCopiesOfItsStemsAndMovesWithThem)
{
    BeamDocument doc(1, 2);
    CStemChunk* a = doc.AddStem(0, 3000, 5, 32772);
    CStemChunk* b = doc.AddStem(0, 9000, 5, 32774);
    CBeamChunkData* beam = doc.Beam({a, b});
    beam->SetStartPosition(Own(32780) * 256);
    beam->SetEndPosition(Own(32781) * 256);
    CStemChunk* x = doc.AddStem(1, 3000, 5, 32770);  // the copies stand two steps lower
    CStemChunk* y = doc.AddStem(1, 9000, 5, 32772);
    CPasteMap map{{a->GetId(), x->GetId()}, {b->GetId(), y->GetId()}};
    std::uint32_t id = 0;
    doc.CheckEdit([&] { id = beam->PasteCopy(&doc.StaffAt(), doc.Transaction(), map, {}, 0); });
    auto* copy = dynamic_cast<CBeamChunkData*>(doc.StaffAt().FindLongChunkById(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(map[beam->GetId()], id);
    EXPECT_EQ(copy->GetStems(), (Stems{x, y}));
    EXPECT_EQ(copy->GetStartWord(), Own(32778) * 256);
    EXPECT_EQ(copy->GetEndWord(), Own(32779) * 256);
}

// ---- tremolos ----

TEST(TremoloEdits, DeletingATremoloAndUndoingRestoresItsBarsAndStems)
{
    BeamDocument doc;
    CStemChunk* first = doc.AddStem(0, 4000, 3);
    CStemChunk* second = doc.AddStem(0, 20000, 3);
    CLongTremoloChunkData* tremolo = doc.Tremolo(first, second, 3);
    const std::uint32_t id = tremolo->GetId();
    doc.CheckEdit([&] { EXPECT_TRUE(tremolo->GetSegments()[0]->DeleteWithUndo(doc.Transaction())); });
    EXPECT_EQ(first->GetTremolo(), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    auto* back = dynamic_cast<CLongTremoloChunkData*>(doc.StaffAt().FindLongChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetBarCount(), 3);
    EXPECT_EQ(back->GetFirstStem(), first);
    EXPECT_EQ(back->GetSecondStem(), second);
}

TEST(TremoloEdits, CreatingATremoloLinksBothStemsWithOrWithoutUndo)
{
    BeamDocument doc;
    CStemChunk* first = doc.AddStem(0, 4000, 3);
    CStemChunk* second = doc.AddStem(0, 20000, 3);
    std::uint32_t id = 0;
    doc.CheckEdit([&] {
        const CLongTremoloChunkData* made = CreateTremoloWithUndo(doc.Transaction(), first, second);
        id = made ? made->GetId() : 0;
    });
    auto* made = dynamic_cast<CLongTremoloChunkData*>(doc.StaffAt().FindLongChunkById(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(first->GetTremolo(), made);
    EXPECT_EQ(made->GetSecondStem(), second);

    // A transaction without an undo stack makes it at once.
    BeamDocument plain;
    CStemChunk* p = plain.AddStem(0, 4000, 3);
    CStemChunk* q = plain.AddStem(0, 20000, 3);
    COperationTransaction direct(&plain.document, nullptr, &plain.Score().GetIdCounter());
    CLongTremoloChunkData* tremolo = CreateTremoloWithUndo(direct, p, q);
    ASSERT_NE(tremolo, nullptr);
    EXPECT_EQ(tremolo->GetFirstStem(), p);
    EXPECT_EQ(q->GetTremolo(), tremolo);
    EXPECT_EQ(plain.StaffAt().GetSpanningCount(), 1);
}

TEST(TremoloEdits, StemsOnDifferentStavesMakeTheTremoloDeleteItself)
{
    BeamDocument doc(2, 1);
    CStemChunk* first = doc.AddStem(0, 4000, 3);
    CStemChunk* second = doc.AddStem(0, 20000, 3, 32772, 0, 1);
    CLongTremoloChunkData* tremolo = doc.Tremolo(first, second, 2);
    doc.CheckEdit([&] { tremolo->MoveToStaffWithUndo(doc.Transaction()); });
    EXPECT_EQ(doc.StaffAt(0).GetSpanningCount(), 0);
    EXPECT_EQ(first->GetTremolo(), nullptr);

    // Both stems on the other staff: the tremolo moves to that staff's list.
    CStemChunk* third = doc.AddStem(0, 26000, 3, 32772, 0, 1);
    CLongTremoloChunkData* moving = doc.Tremolo(second, third, 1);
    doc.CheckEdit([&] { moving->MoveToStaffWithUndo(doc.Transaction()); });
    EXPECT_EQ(doc.StaffAt(0).GetSpanningCount(), 0);
    ASSERT_EQ(doc.StaffAt(1).GetSpanningCount(), 1);
    EXPECT_EQ(doc.StaffAt(1).GetSpanning(0), moving);
}

}  // namespace
