/*
 * Checks how a freshly recognised part is tidied: staves get templates, names, connection flags
 * and pan events, columns that hold only signs are merged away, and endings are renumbered. A test
 * builds a small document and either runs SetUpAfterRecognition on its part or calls one function
 * of the grid directly, inside a transaction where that function takes one. Merging shifts the
 * column indices, so an id read beforehand tells which column survived, and the column count is
 * asserted before columns are looked up again.
 */
#include <algorithm>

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
        // The cast gives null for chunks that are not control events, and controller 10 is pan in
        // MIDI. Only event 0 of a chunk is read, so each matching chunk yields one pair, in chunk
        // order.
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
    // Each template list needs one value per staff, since it is indexed by staff below. Only four
    // staves expect names, from "Part 1" with "Prt1" to "Part 4" with "Prt4".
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
    // Both values share 0x107; the upper staff adds 0x200 and the lower 0x400, so the two ends of
    // the brace differ.
    EXPECT_EQ(doc.StaffAt(0).GetConnectionFlags(), 0x307u);
    EXPECT_EQ(doc.StaffAt(1).GetConnectionFlags(), 0x507u);
    // One event is expected for each of the voices 0 to 3. The values lie equally far from 8192,
    // 6400 above and 6400 below, so the staves are panned symmetrically.
    const std::vector<std::pair<int, int>> upper{{0, 14592}, {1, 14592}, {2, 14592}, {3, 14592}};
    const std::vector<std::pair<int, int>> lower{{0, 1792}, {1, 1792}, {2, 1792}, {3, 1792}};
    EXPECT_EQ(Pans(doc.At(0, 0)), upper);
    EXPECT_EQ(Pans(doc.At(0, 1)), lower);
}

TEST(RecognisedPart, AnOssiaBetweenTheMainStavesJoinsTheBrace)
{
    EditDocument doc(3, 1);
    doc.StaffAt(1).SetOssiaKind(CStaff::kOssiaBelow);
    // Leftover bits are planted to show that the flags are replaced, not added to: 0x777 must come
    // out as 0x107, without the 0x200 and 0x400 that the outer staves carry.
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
    // The clef column lies between a double barline and a left repeat. Once it is merged with the
    // next column, its begin barline must express both, and the left repeat must not remain at its
    // end.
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
    // Unlike the clef column above, the key column is the one that goes: the column after it keeps
    // its id and takes over the key and the final barline at its start.
    const std::uint32_t after = doc.Column(2).GetId();
    doc.part->SetUpAfterRecognition();
    ASSERT_EQ(doc.Grid().GetSystemCount(), 2);
    EXPECT_EQ(doc.Column(1).GetId(), after);
    EXPECT_EQ(doc.Column(1).GetBeginBarline()->GetKind(), CBarlineChunk::kFinal) << "the end barline took its type";
    ASSERT_TRUE(doc.At(1).KeySignatureStartsHere()) << "the key moved on with the column's signatures";
    EXPECT_EQ(doc.At(1).GetKeySignature()->GetCount(), 2);
    EXPECT_EQ(doc.At(1).GetKeySignature()->GetCourtesy(), 1);
}

// A part as recognition leaves it when a stroke of a start sign (the line through a cut-time C, a flat's stem) was
// read as a barline: columns of the given widths, the ones named in `lines` opening a line of music and the others
// joined to the one before, a clef alone in `empty` and one event in every other column.
struct SignsColumnPart {
    EditDocument doc;
    SignsColumnPart(const std::vector<std::int32_t>& widths, const std::vector<int>& lines, int empty)
        : doc(1, static_cast<int>(widths.size()))
    {
        for (int k = 0; k < static_cast<int>(widths.size()); ++k) {
            doc.Column(k).SetWidth(widths[static_cast<std::size_t>(k)]);
            const bool opens = std::find(lines.begin(), lines.end(), k) != lines.end();
            doc.Column(k).GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak,
                                                      opens ? CBarlineChunk::kBreakNone : CBarlineChunk::kBreakJoin);
            if (k == empty)
                doc.AddClef(k, 100, CClefChunk::kTreble);
            else
                doc.AddVoice(doc.AddEvent(k, 8000), 0);
        }
    }
};

TEST(RecognisedPart, AColumnOfALinesStartSignsJoinsTheMeasureAfterIt)
{
    struct Case {
        const char* what;
        std::vector<std::int32_t> widths;
        std::vector<int> lines;
        int empty;
        int columnsAfter;
    };
    // In this table a merge needs three things together: the clef-only column opens a line, is
    // narrow beside the others, and has a column after it on the same line. A width of 4300
    // against 12000 merges, 11000 does not. In the last case column 3 opens its own line, so
    // column 2 has nothing to join.
    const std::vector<Case> cases{
        {"narrow, at the part's start", {3400, 12000, 12000, 12000}, {0}, 0, 3},
        {"narrow, at a later line's start", {12000, 12000, 4300, 12000, 12000}, {0, 2}, 2, 4},
        {"as wide as a measure: its music was missed", {12000, 12000, 11000, 12000, 12000}, {0, 2}, 2, 5},
        {"narrow but inside a line", {12000, 12000, 4300, 12000, 12000}, {0}, 2, 5},
        {"narrow, the line's only column", {12000, 12000, 4300, 12000}, {0, 2, 3}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SignsColumnPart part(c.widths, c.lines, c.empty);
        EditDocument& doc = part.doc;
        const std::uint32_t kept = doc.Column(c.empty).GetId();
        doc.part->SetUpAfterRecognition();
        ASSERT_EQ(doc.Grid().GetSystemCount(), c.columnsAfter);
        EXPECT_EQ(doc.Column(c.empty).GetId(), kept) << "the column keeps its place and its begin barline";
        const bool merged = c.columnsAfter < static_cast<int>(c.widths.size());
        std::vector<CVerticalEventChunk*> events;
        doc.At(c.empty).CollectVerticalEvents(events);
        EXPECT_EQ(events.size(), merged ? 1u : 0u) << "the next measure's event joins the clef";
        std::string why;
        EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << why;
    }
}

TEST(RecognisedPart, ATimeSignatureReadAfterTheStrokeStartsThePart)
{
    // The first column is as wide as the pickup after it (a key takes room) but has no time signature: the time
    // was read after the stroke, in the pickup's column.
    SignsColumnPart part({5400, 6700, 12000, 12000}, {0}, 0);
    EditDocument& doc = part.doc;
    // 5400 against 6700 is far from the 3400 against 12000 merged above; what sets this case apart
    // is the time signature starting in column 1.
    doc.Grid().NewTimeSignature(doc.NewId(), &doc.Column(1))->SetValues(2, 2, false);
    doc.part->SetUpAfterRecognition();
    ASSERT_EQ(doc.Grid().GetSystemCount(), 3);
    ASSERT_TRUE(doc.Column(0).TimeSignatureStartsHere());
    std::int32_t numerator = 0, denominator = 0;
    doc.Column(0).GetTimeSignature()->GetValues(numerator, denominator);
    EXPECT_EQ(numerator, 2);
    EXPECT_EQ(denominator, 2);
    // Pointers are compared: the columns share one time signature object, not equal copies.
    EXPECT_EQ(doc.Column(2).GetTimeSignature(), doc.Column(0).GetTimeSignature()) << "the columns after keep it";
}

TEST(RecognisedPart, EndingsAreNumberedOneTwoFourAndResetByAClosingBarline)
{
    struct End {
        std::int32_t mask;
        bool closes;
        std::int32_t expected;
    };
    // Each ending has its own bit, so 1, 2 and 4 are endings one, two and three. They are counted
    // on, not kept as read: 1, 1, 3 become 1, 2, 4. Closing an ending does not restart the count,
    // since index 1 closes and index 2 still gets 4; the closing barline without an ending at
    // index 3 does, so the 5 at index 4 becomes 1.
    const std::vector<End> ends{{1, false, 1}, {1, true, 2}, {3, true, 4}, {0, true, 0}, {5, true, 1}, {0, false, 0}};
    EditDocument doc(1, static_cast<int>(ends.size()));
    for (std::size_t k = 0; k < ends.size(); ++k) {
        CBarlineChunk* barline = doc.Column(static_cast<int>(k)).GetEndBarline();
        barline->SetEndingNumber(ends[k].mask);
        barline->SetEndingClosed(ends[k].closes);
        // With an event in each column none is a sign-only column that could be merged, which
        // would shift the indices compared below.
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
    // The event is put on staff 1, the first of the two ossias, and must be found on staff 2
    // afterwards; staff 1 stays in the grid, emptied.
    doc.AddVoice(doc.AddEvent(0, 100, 1), 0);
    doc.Grid().MergeAdjacentOssiaStaves();
    EXPECT_TRUE(doc.At(0, 1).GetChunks().empty());
    EXPECT_EQ(doc.At(0, 2).GetChunks().size(), 1u);
}

}  // namespace
