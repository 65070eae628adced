#include <gtest/gtest.h>

#include "notation/MidiChunkKinds.h"
#include "tests/score/EditFixture.h"
#include "undo/OperationTransaction.h"

namespace {

using namespace edittest;

// The pan controller events of a measure as (voice, value) pairs.
std::vector<std::pair<int, int>> Pans(const CMeasure& measure)
{
    std::vector<std::pair<int, int>> pans;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* control = dynamic_cast<const CControlEvChunk*>(chunk);
        if (control && control->GetController() == 10)
            pans.emplace_back(control->GetEventVoice(0), control->GetEventValue(0));
    }
    return pans;
}

TEST(RecognisedPart, StavesGetTemplatesAndNamesByTheirNumber)
{
    struct Case {
        int staves;
        std::vector<std::int32_t> templates;
        bool named;
    };
    for (const Case& c : {Case{1, {9}, false}, Case{3, {21, 0, 0}, false}, Case{4, {0, 0, 0, 0}, true}}) {
        SCOPED_TRACE(c.staves);
        EditDocument doc(c.staves, 2);
        doc.part->SetUpAfterRecognition();
        EXPECT_EQ(doc.Stack().GetUndoCount(), 0u) << "the pass records no undo step";
        for (int s = 0; s < c.staves; ++s) {
            const CStaff& staff = doc.StaffAt(s);
            EXPECT_EQ(staff.GetTemplateIndex(), c.templates[static_cast<std::size_t>(s)]) << s;
            EXPECT_EQ(staff.CopyName(), c.named ? "Part " + std::to_string(s + 1) : "") << s;
            EXPECT_EQ(staff.CopyAbbreviation(), c.named ? "Prt" + std::to_string(s + 1) : "") << s;
        }
        if (c.staves == 3) {
            EXPECT_EQ(Pans(doc.At(0, 2)).size(), 4u) << "the lower pair is panned";
            EXPECT_TRUE(Pans(doc.At(0, 0)).empty());
        }
    }
}

TEST(RecognisedPart, TwoStavesBecomeAGrandStaffPannedApart)
{
    EditDocument doc(2, 1);
    doc.part->SetUpAfterRecognition();
    // Both staves of the grand staff are the piano's.
    EXPECT_EQ(doc.StaffAt(0).GetTemplateIndex(), 0);
    EXPECT_EQ(doc.StaffAt(1).GetTemplateIndex(), 0);
    EXPECT_EQ(doc.StaffAt(0).GetConnectionFlags(), 0x307u);
    EXPECT_EQ(doc.StaffAt(1).GetConnectionFlags(), 0x507u);
    const std::vector<std::pair<int, int>> upper{{0, 14592}, {1, 14592}, {2, 14592}, {3, 14592}};
    const std::vector<std::pair<int, int>> lower{{0, 1792}, {1, 1792}, {2, 1792}, {3, 1792}};
    EXPECT_EQ(Pans(doc.At(0, 0)), upper);
    EXPECT_EQ(Pans(doc.At(0, 1)), lower);
}

TEST(RecognisedPart, AnOssiaBetweenTheMainStavesJoinsTheBrace)
{
    EditDocument doc(3, 1);
    doc.StaffAt(1).SetOssiaKind(CStaff::kOssiaBelow);
    doc.StaffAt(1).SetConnectionFlags(0x777);
    COperationTransaction transaction(&doc.document, nullptr, &doc.Score().GetIdCounter());
    transaction.Begin(0);
    doc.Grid().SetGrandStaffConnections(transaction);
    transaction.End();
    EXPECT_EQ(doc.StaffAt(0).GetConnectionFlags(), 0x307u);
    EXPECT_EQ(doc.StaffAt(1).GetConnectionFlags(), 0x107u);
    EXPECT_EQ(doc.StaffAt(2).GetConnectionFlags(), 0x507u);
}

TEST(RecognisedPart, AClefOnlyColumnBeforeALeftRepeatIsMerged)
{
    EditDocument doc(1, 3);
    doc.AddVoice(doc.AddEvent(0, 8000), 0);
    doc.AddClef(1, 16384, CClefChunk::kBass);
    doc.AddVoice(doc.AddEvent(2, 8000), 0);
    doc.Column(1).GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kDouble);
    doc.Column(1).GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    const std::uint32_t clefColumn = doc.Column(1).GetId();
    doc.part->SetUpAfterRecognition();
    ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
    EXPECT_EQ(doc.Column(1).GetId(), clefColumn);
    EXPECT_EQ(doc.Column(1).GetBeginBarline()->GetKind(), CBarlineChunk::kDoubleThenLeftRepeat);
    EXPECT_EQ(doc.Column(1).GetEndBarline()->GetKind(), CBarlineChunk::kSingle);
    EXPECT_EQ(doc.At(1).GetChunks().size(), 2u) << "the clef and the next column's event";
    std::string why;
    EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << why;
}

TEST(RecognisedPart, AKeyOnlyColumnIsFoldedIntoItsNeighbours)
{
    EditDocument doc(1, 3);
    doc.AddVoice(doc.AddEvent(0, 8000), 0);
    doc.AddKey(1, 2, CKeySignatureChunk::kFlats);
    doc.AddVoice(doc.AddEvent(2, 8000), 0);
    doc.Column(1).GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kFinal);
    const std::uint32_t after = doc.Column(2).GetId();
    doc.part->SetUpAfterRecognition();
    ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
    EXPECT_EQ(doc.Column(1).GetId(), after);
    EXPECT_EQ(doc.Column(1).GetBeginBarline()->GetKind(), CBarlineChunk::kFinal) << "the end barline took its type";
    ASSERT_TRUE(doc.At(1).KeySignatureStartsHere()) << "the key moved on with the column's signatures";
    EXPECT_EQ(doc.At(1).GetKeySignature()->GetCount(), 2);
    EXPECT_EQ(doc.At(1).GetKeySignature()->GetCourtesy(), 1);
}

TEST(RecognisedPart, EndingsAreNumberedOneTwoFourAndResetByAClosingBarline)
{
    struct End {
        std::int32_t mask;
        bool closes;
        std::int32_t expected;
    };
    const std::vector<End> ends{{1, false, 1}, {1, true, 2}, {3, true, 4}, {0, true, 0}, {5, true, 1}, {0, false, 0}};
    EditDocument doc(1, static_cast<int>(ends.size()));
    for (std::size_t k = 0; k < ends.size(); ++k) {
        CBarlineChunk* barline = doc.Column(static_cast<int>(k)).GetEndBarline();
        barline->SetEndingNumber(ends[k].mask);
        barline->SetEndingClosed(ends[k].closes);
        doc.AddVoice(doc.AddEvent(static_cast<int>(k), 100), 0);
    }
    COperationTransaction transaction(&doc.document, nullptr, &doc.Score().GetIdCounter());
    transaction.Begin(0);
    doc.Grid().FinishRecognition(transaction);
    transaction.End();
    ASSERT_EQ(doc.Grid().GetSystemCount(), static_cast<int>(ends.size()));
    for (std::size_t k = 0; k < ends.size(); ++k)
        EXPECT_EQ(doc.Column(static_cast<int>(k)).GetEndBarline()->GetEndingNumber(), ends[k].expected) << k;
}

TEST(RecognisedPart, NeighbouringOssiaStavesAreJoined)
{
    EditDocument doc(3, 1);
    doc.StaffAt(1).SetOssiaKind(CStaff::kOssiaBelow);
    doc.StaffAt(2).SetOssiaKind(CStaff::kOssiaBelow);
    doc.AddVoice(doc.AddEvent(0, 100, 1), 0);
    doc.Grid().MergeAdjacentOssiaStaves();
    EXPECT_TRUE(doc.At(0, 1).GetChunks().empty());
    EXPECT_EQ(doc.At(0, 2).GetChunks().size(), 1u);
}

}  // namespace
