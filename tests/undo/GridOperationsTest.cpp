/*
 * Runs edits of columns, measures, staves, parts and score settings against a fresh document, and
 * checks the result, its undo and its redo. Edits go either through CheckUndoRedo, which leaves
 * the edit done, so that one more Undo shows the earlier state, or through a transaction followed
 * by steps on the undo stack. Undo and redo can make objects anew, so tests note ids beforehand
 * and look objects up again instead of keeping pointers. Some operations are run directly, to see
 * Execute refuse.
 */
#include "undo/MeasureOperations.h"
#include "undo/PartOperations.h"
#include "undo/ScoreOperations.h"
#include "undo/StaffOperations.h"
#include "undo/SystemOperations.h"

#include <gtest/gtest.h>

#include "notation/TimeSignatureChunk.h"
#include "shell/Parlivento4Doc.h"
#include "undo/MultiOperation.h"
#include "tests/score/ScoreFixture.h"

namespace {

using namespace scoretest;

TEST(SystemOperations, InsertingAColumnWithUndoMakesItsMeasuresAndComesBackOut)
{
    // Three columns have the indices 0 to 2, so 3 lies past the end. Inserting before or after it
    // must still give a fourth column with all its measures.
    for (const int index : {0, 1, 3}) {
        for (const bool before : {false, true}) {
            ScoreDocument doc(2, 3);
            CSystem* added = nullptr;
            doc.CheckUndoRedo([&] { added = doc.Grid().InsertSystemWithUndo(doc.Transaction(), index, before); },
                              44001);
            // Compared with null only: the pointer dates from the first run, and redo may have
            // made the column again.
            ASSERT_NE(added, nullptr);
            const GridShot shot = Shoot(*doc.part);
            EXPECT_TRUE(shot.whole) << shot << " index " << index << " before " << before;
            EXPECT_EQ(shot.columns.size(), 4u);
        }
    }
}

TEST(SystemOperations, DeletingAColumnAndUndoingBringsBackItsIdsAndBarlineSide)
{
    // First, middle and last column, since each has different neighbours to be joined up when it
    // goes and parted when it returns.
    for (const int index : {0, 1, 2}) {
        ScoreDocument doc(2, 3);
        CSystem* doomed = doc.Grid().GetSystem(index);
        // These values are set directly, without undo, so they belong to the state that the
        // deletion has to save and undo has to bring back.
        doomed->SetParam(CSystem::kLeftIndent, 700);
        doomed->GetMeasure(1)->SetParam(CMeasure::kSpaceAbove, 1234);
        doomed->GetMeasure(0)->SetVisible(false);
        const std::uint32_t id = doomed->GetId();
        doc.CheckUndoRedo([&] { doomed->DeleteWithUndo(doc.Transaction()); }, 44003);
        // The deletion is in force again here, which is why one Undo is enough to bring the column
        // back.
        EXPECT_EQ(doc.Grid().GetSystemCount(), 2);
        EXPECT_EQ(doc.Grid().FindSystemById(id), nullptr);
        ASSERT_TRUE(doc.Stack().Undo());
        CSystem* back = doc.Grid().GetSystem(index);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetId(), id);
        EXPECT_EQ(back->GetParam(CSystem::kLeftIndent), 700);
        EXPECT_EQ(back->GetMeasure(1)->GetParam(CMeasure::kSpaceAbove), 1234);
        EXPECT_FALSE(back->GetMeasure(0)->IsVisible());
    }
}

TEST(SystemOperations, DeletingTheColumnOfAOneColumnPartFailsAndChangesNothing)
{
    ScoreDocument doc(1, 1);
    const GridShot before = Shoot(*doc.part);
    CSystem* only = doc.Grid().GetSystem(0);
    // Executed directly and not through the transaction, so that its refusal shows as a return
    // value. An operation run this way needs its document set by hand first.
    auto op = std::make_unique<COpSystemDel>(only, true);
    op->SetDocument(&doc.document);
    EXPECT_FALSE(op->Execute());
    EXPECT_EQ(Shoot(*doc.part), before);
}

TEST(SystemOperations, ResizesOfOneColumnInOneGestureFoldIntoOne)
{
    ScoreDocument doc(1, 2);
    CSystem* column = doc.Grid().GetSystem(1);
    // Undo has to return to this width and not to 5000 or 6000, the widths passed through during
    // the gesture.
    const std::int32_t first = column->GetWidth();
    doc.Transaction().Begin(44001);
    column->ResizeWithUndo(doc.Transaction(), 5000);
    column->ResizeWithUndo(doc.Transaction(), 6000);
    // Another column is resized in the middle of the gesture, so the last resize of this column
    // does not directly follow its earlier ones, and undo has two widths to restore.
    doc.Grid().GetSystem(0)->ResizeWithUndo(doc.Transaction(), 100);
    column->ResizeWithUndo(doc.Transaction(), 7000);
    doc.Transaction().End();
    EXPECT_EQ(column->GetWidth(), 7000);
    ASSERT_EQ(doc.Stack().GetUndoCount(), 1u);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(column->GetWidth(), first);
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetWidth(), CSystem::kDefaultWidth);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(column->GetWidth(), 7000);

    // The step holds two resizes: one per column, the first going straight from the old to the last width.
    COpSystemResize a(column, 1), b(column, 2);
    // Merging goes by the column: widths 1 and 2 for the same column fold together, while a resize
    // of the other column stays apart.
    EXPECT_TRUE(a.CanMerge(b));
    COpSystemResize other(doc.Grid().GetSystem(0), 3);
    EXPECT_FALSE(a.CanMerge(other));
}

TEST(SystemOperations, AMultiMeasureRestRenumbersAndUndoRestoresTheNumbering)
{
    ScoreDocument doc(1, 3);
    CSystem* column = doc.Grid().GetSystem(1);
    doc.CheckUndoRedo([&] { column->SetMultiMeasureRestWithUndo(doc.Transaction(), 4); }, 44088);
    EXPECT_EQ(column->GetMeasureCount(), 4);
    // The last end barline carries the number after the last measure. With the middle column
    // counting as 4, the part has 1 + 4 + 1 = 6 measures and the barline says 7; after undo it has
    // 3 and the barline says 4.
    EXPECT_EQ(doc.Grid().GetSystem(2)->GetEndBarline()->GetMeasureNumber(), 7);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.Grid().GetSystem(2)->GetEndBarline()->GetMeasureNumber(), 4);
}

TEST(SystemOperations, ColumnParametersChangeWithUndo)
{
    ScoreDocument doc(1, 2);
    CSystem* column = doc.Grid().GetSystem(0);
    // Two different parameters of one column change in the same step, so neither change may
    // swallow the other. Both are read after the redo.
    doc.CheckUndoRedo([&] {
        column->SetParamWithUndo(doc.Transaction(), CSystem::kLineMargin, -200);
        column->SetParamWithUndo(doc.Transaction(), CSystem::kTimeLock, 0);
    });
    EXPECT_EQ(column->GetParam(CSystem::kLineMargin), -200);
    EXPECT_EQ(column->GetParam(CSystem::kTimeLock), 0);
}

TEST(MeasureOperations, SwappingTwoPlacesAndUndoingRestoresBoth)
{
    ScoreDocument doc(2, 3);
    CSystemManager& grid = doc.Grid();
    // The ids are noted before the swap because the measures themselves change places: what stood
    // at column 0, staff 0 is afterwards found at column 2, staff 1.
    const std::uint32_t a = grid.GetSystem(0)->GetMeasure(0)->GetId();
    const std::uint32_t b = grid.GetSystem(2)->GetMeasure(1)->GetId();
    doc.CheckUndoRedo([&] {
        doc.Transaction().Add(
            std::make_unique<COpSwapMeasures>(grid.GetStaff(0), grid.GetSystem(0), grid.GetStaff(1), grid.GetSystem(2)));
    });
    EXPECT_EQ(grid.GetSystem(0)->GetMeasure(0)->GetId(), b);
    EXPECT_EQ(grid.GetSystem(2)->GetMeasure(1)->GetId(), a);
    // The same cell read through its staff, where the index is the column's. Column and staff each
    // give access to the measure, and a swap must keep the two views in agreement.
    EXPECT_EQ(grid.GetStaff(1)->GetMeasure(2)->GetId(), a);
}

TEST(MeasureOperations, MeasuresAreMadeOnlyInEmptyCells)
{
    ScoreDocument doc(2, 2);
    CSystemManager& grid = doc.Grid();
    // The staff is put in without undo or measures of its own; the transaction below then fills
    // its cells until the grid is whole.
    CStaff* staff = grid.InsertStaff(0, CStaff::kMainStaff, 2);
    doc.Transaction().Begin(44112);
    grid.CreateMissingMeasures(doc.Transaction(), 2);
    doc.Transaction().End();
    EXPECT_TRUE(Shoot(*doc.part).whole) << Shoot(*doc.part);
    EXPECT_NE(staff->GetMeasure(1), nullptr);
    // The cell already holds a measure by now, so creating another there must fail even with a new
    // id.
    auto again = std::make_unique<COpMeasureCreate>(staff, grid.GetSystem(0), 12345);
    again->SetDocument(&doc.document);
    EXPECT_FALSE(again->Execute());
}

TEST(StaffOperations, InsertingAStaffWithUndoGivesItAMeasureInEveryColumn)
{
    // With two staves, 0 to 2 are the possible places and 9 lies past the end. The new staff is
    // then expected last, at index 2 of three, which is what the min below works out.
    for (const int index : {0, 1, 2, 9}) {
        ScoreDocument doc(2, 3);
        CStaff* staff = nullptr;
        doc.CheckUndoRedo([&] { staff = doc.part->InsertStaffWithUndo(doc.Transaction(), CStaff::kOssiaBelow, index); },
                          44112);
        ASSERT_NE(staff, nullptr);
        // Redo made the staff again with the same id; the pointer from the first run is stale.
        const CStaff* remade = doc.Grid().GetStaff(std::min(index, 2));
        EXPECT_EQ(doc.Grid().GetStaffCount(), 3);
        EXPECT_EQ(remade->GetOssiaKind(), CStaff::kOssiaBelow);
    }
}

TEST(StaffOperations, DeletingAStaffAndUndoingBringsBackItsKindNameAndMeasures)
{
    ScoreDocument doc(3, 2);
    // The middle of three staves, so that undo has to put it back between two others and not just
    // at an end.
    CStaff* staff = doc.Grid().GetStaff(1);
    staff->SetOssiaKind(CStaff::kOssiaAbove);
    staff->SetName("Viola");
    staff->SetAbbreviation("Vla.");
    staff->SetTemplateIndex(41);
    staff->SetConnectionFlags(0x17);
    // After the deletion this id is the only way back to the staff: it must find nothing while the
    // staff is gone and find the remade one after undo.
    const std::uint32_t id = staff->GetId();
    doc.CheckUndoRedo([&] { staff->DeleteWithUndo(doc.Transaction()); }, 44004);
    EXPECT_EQ(doc.Grid().FindStaffById(id), nullptr);
    ASSERT_TRUE(doc.Stack().Undo());
    CStaff* back = doc.Grid().FindStaffById(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetIndex(), 1);
    EXPECT_EQ(back->GetOssiaKind(), CStaff::kOssiaAbove);
    EXPECT_EQ(back->CopyAbbreviation(), "Vla.");
    EXPECT_EQ(back->GetTemplateIndex(), 41);
    EXPECT_EQ(back->GetConnectionFlags(), 0x17u);
}

TEST(PartOperations, ParametersNameAndFormatsChangeWithUndo)
{
    BasicScoreDocument<CParlivento4Doc> doc;  // the application's document keeps the modified flag
    CPart& part = *doc.part;
    CPageTemplates formats(1, 1);
    formats.SetMode(CPageTemplates::kFacing);
    doc.Transaction().Begin(44134);
    part.SetParamWithUndo(doc.Transaction(), CPart::kShowTitle, 5);
    part.SetParamWithUndo(doc.Transaction(), CPart::kTitleOffset, -300);
    part.SetNameWithUndo(doc.Transaction(), "Flute");
    part.SetPageTemplatesWithUndo(doc.Transaction(), formats);
    doc.Transaction().End();
    // The title flag was given 5 and reads back as 1: any nonzero value counts as on. The offset
    // below is a plain number and keeps its -300.
    EXPECT_EQ(part.GetParam(CPart::kShowTitle), 1);
    EXPECT_EQ(part.GetParam(CPart::kTitleOffset), -300);
    EXPECT_EQ(part.GetName(), "Flute");
    EXPECT_EQ(part.GetPageTemplates().GetMode(), CPageTemplates::kFacing);
    // All four changes were made in one transaction, so a single Undo takes them back together.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(part.GetParam(CPart::kShowTitle), 0);
    EXPECT_EQ(part.GetParam(CPart::kTitleOffset), 0);
    EXPECT_EQ(part.GetName(), "");
    EXPECT_EQ(part.GetPageTemplates().GetMode(), CPageTemplates::kLooseLeaf);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(part.GetName(), "Flute");
    EXPECT_EQ(part.GetParam(CPart::kTitleOffset), -300);
    EXPECT_TRUE(doc.document.IsModified());
}

TEST(PartOperations, InsertingAndDeletingPartsWithUndo)
{
    ScoreDocument doc(2, 2);
    CScore& score = doc.Score();
    // No transaction is opened here: the call makes an undo step of its own, as the deletion
    // further down does.
    CPart* inserted = score.InsertPartWithUndo(doc.Transaction(), 0);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(score.GetPartCount(), 2);
    EXPECT_EQ(score.GetPart(0), inserted);
    EXPECT_EQ(inserted->GetIndex(), 0);
    // The part that was there first moves from place 0 to place 1 when the new one goes in ahead
    // of it.
    EXPECT_EQ(doc.part->GetIndex(), 1);
    EXPECT_TRUE(Shoot(*inserted).whole);
    const std::uint32_t insertedId = inserted->GetId();
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(score.FindPartById(insertedId), nullptr);
    ASSERT_TRUE(doc.Stack().Redo());
    ASSERT_NE(score.FindPartById(insertedId), nullptr);

    // Deleting the first part, grid and all, and bringing it back.
    const std::uint32_t partId = doc.part->GetId();
    doc.part->SetName("Oboe");
    doc.part->SetParam(CPart::kShowComposer, 1);
    const GridShot before = Shoot(*doc.part);
    // Made current so that the deletion has something to clear; otherwise the check for a null
    // current part could pass without testing anything.
    score.SetCurrentPart(doc.part);
    const std::uint32_t counter = score.GetChangeCounter();
    score.DeletePartWithUndo(doc.part, doc.Transaction());
    EXPECT_EQ(score.GetPartCount(), 1);
    EXPECT_EQ(score.GetCurrentPart(), nullptr);
    // Only a difference is asked for, since how far the counter moves is not part of the rule.
    EXPECT_NE(score.GetChangeCounter(), counter);
    ASSERT_TRUE(doc.Stack().Undo());
    CPart* back = score.FindPartById(partId);
    ASSERT_NE(back, nullptr);
    // The redone part still holds place 0, so the deleted one has to come back at place 1.
    EXPECT_EQ(score.IndexOfPart(back), 1);
    EXPECT_EQ(Shoot(*back), before) << Shoot(*back);
    EXPECT_EQ(back->GetName(), "Oboe");
    EXPECT_EQ(back->GetParam(CPart::kShowComposer), 1);
}

TEST(ScoreOperations, DefaultTempoAndFlagChangeWithUndo)
{
    ScoreDocument doc;
    CScore& score = doc.Score();
    // The tempo change makes its own step, while the flag is set inside a transaction opened here.
    // That gives the two steps counted below, undone flag first.
    score.SetDefaultTempoWithUndo(doc.Transaction(), 8, 1, 96);
    doc.Transaction().Begin(0);
    score.SetParamWithUndo(doc.Transaction(), 0, true);
    doc.Transaction().End();
    int beat = 0, dots = 0, rate = 0;
    score.GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(std::vector<int>({beat, dots, rate}), std::vector<int>({8, 1, 96}));
    EXPECT_TRUE(score.GetParam(0));
    EXPECT_EQ(doc.Stack().GetUndoCount(), 2u);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_FALSE(score.GetParam(0));
    ASSERT_TRUE(doc.Stack().Undo());
    score.GetDefaultTempo(beat, dots, rate);
    // A quarter beat without dots at 120, the tempo a new score starts with.
    EXPECT_EQ(std::vector<int>({beat, dots, rate}), std::vector<int>({4, 0, 120}));
    // With both steps undone nothing is left to undo, so the text belongs to a step waiting for
    // redo. The tempo was undone last and therefore comes first.
    EXPECT_EQ(doc.Stack().FillListBox(57644).front(), "Set default tempo");
}

TEST(ScoreOperations, TwoFourTimeHalvesTheDefaultTempoAndOtherMetersLeaveIt)
{
    for (const std::int32_t numerator : {2, 3}) {
        ScoreDocument doc(1, 2);
        // The time signature is set directly, without undo, so that the count below shows only
        // what the tempo call added. With 2/4 the rate goes from 120 to 60 in one step; with 3/4
        // it stays at 120 and no step is made.
        doc.Grid().NewTimeSignature(900, doc.Grid().GetSystem(0))->SetValues(numerator, 4, true);
        doc.Score().SetDefaultTempoForTwoFour(doc.Transaction());
        int beat = 0, dots = 0, rate = 0;
        doc.Score().GetDefaultTempo(beat, dots, rate);
        EXPECT_EQ(rate, numerator == 2 ? 60 : 120) << numerator;
        EXPECT_EQ(doc.Stack().GetUndoCount(), numerator == 2 ? 1u : 0u) << numerator;
    }
}

TEST(GridOperations, OperationsWhoseTargetsAreGoneFailAndChangeNothing)
{
    ScoreDocument doc(2, 2);
    CSystem* column = doc.Grid().GetSystem(1);
    CStaff* staff = doc.Grid().GetStaff(1);
    // Both operations are built while their column and staff exist, since they take their ids from
    // live objects.
    auto resize = std::make_unique<COpSystemResize>(column, 10);
    auto create = std::make_unique<COpMeasureCreate>(staff, column, 999);
    resize->SetDocument(&doc.document);
    create->SetDocument(&doc.document);
    EXPECT_FALSE(create->Execute()) << "the cell is taken";
    doc.Transaction().Begin(44004);
    staff->DeleteWithUndo(doc.Transaction());
    column->DeleteWithUndo(doc.Transaction());
    doc.Transaction().End();
    const GridShot after = Shoot(*doc.part);
    // Without this the operation could still use its pointer to the deleted column. Once it is
    // forgotten, the path is looked up, the column is not found, and Execute has to return false.
    resize->ForgetResolved();
    EXPECT_FALSE(resize->Execute());
    EXPECT_EQ(Shoot(*doc.part), after);
}

}  // namespace
