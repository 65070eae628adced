// Keeping the balance of the column widths of every row when the width left for the columns changes.

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "render/SystemRespacer.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/System.h"
#include "tests/render/PageTestSupport.h"

namespace {

using namespace rendertest;

// Four columns of 12000, 24000, 12000 and 20000 on pages 40000 wide: two rows, [0 1] and [2 3], whose columns
// are shown 13333, 26666 and 15000, 25000 wide.
class Respacer : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        Build();
    }
    void Build()
    {
        const std::int32_t widths[] = {12000, 24000, 12000, 20000};
        for (int k = 0; k < 4; ++k)
            System(k)->SetWidth(widths[k]);
        UseFormat(Format(40000, 40000));
    }
    CSystem* System(int k) { return doc->Grid().GetSystem(k); }
    std::vector<std::int32_t> Widths()
    {
        std::vector<std::int32_t> widths;
        for (int k = 0; k < doc->Grid().GetSystemCount(); ++k)
            widths.push_back(System(k)->GetWidth());
        return widths;
    }
    // The first column of every row of the part after a fresh layout.
    std::vector<int> RowStarts()
    {
        doc->part->LayoutSystems();
        std::vector<int> starts;
        for (int n = 0; n < doc->part->GetPageSystems().GetCount(); ++n)
            starts.push_back(doc->part->GetPageSystems().GetAt(n)->GetFirstSystem()->GetIndex());
        return starts;
    }
    void SetIndent(std::int32_t value)
    {
        CSystemRespacer::SetRowIndentWithUndo(doc->Transaction(), nullptr, System(0), false, value);
    }
};

TEST_F(Respacer, IndentChangeKeepsTheRatiosOfThatRowAndLaterRowsWithUndoAndRedo)
{
    ASSERT_EQ(RowStarts(), (std::vector<int>{0, 2}));
    doc->scoretest::ScoreDocument::CheckUndoRedo([this] { SetIndent(4000); });
    // The first row loses 4000 of 40000: its shown widths shrink by a tenth and become its base widths; the
    // second row's width did not change, so its shown widths become its base widths as they are.
    EXPECT_EQ(Widths(), (std::vector<std::int32_t>{11999, 23999, 15000, 25000}));
    EXPECT_EQ(System(0)->GetParam(CSystem::kLeftIndent), 4000);
    EXPECT_EQ(RowStarts(), (std::vector<int>{0, 2}));
}

// The second row's indent: the first row keeps its content width and only takes its shown widths; the second is
// scaled against the same layout.
TEST_F(Respacer, IndentChangeOfALaterRowLeavesTheRowsBeforeItInBalance)
{
    doc->scoretest::ScoreDocument::CheckUndoRedo(
        [this] { CSystemRespacer::SetRowIndentWithUndo(doc->Transaction(), nullptr, System(2), false, 4000); });
    EXPECT_EQ(Widths(), (std::vector<std::int32_t>{13333, 26666, 13500, 22500}));
    EXPECT_EQ(System(2)->GetParam(CSystem::kLeftIndent), 4000);
    EXPECT_EQ(RowStarts(), (std::vector<int>{0, 2}));
}

TEST_F(Respacer, WithTheOptionOffOnlyTheIndentChanges)
{
    doc->Score().GetDocumentSettings()->SetOptionBool(CSystemRespacer::kKeepWidthsOption, false);
    doc->Transaction().Begin(44000);
    SetIndent(4000);
    doc->Transaction().End();
    EXPECT_EQ(Widths(), (std::vector<std::int32_t>{12000, 24000, 12000, 20000})) << "no column was resized";
    EXPECT_EQ(System(0)->GetParam(CSystem::kLeftIndent), 4000);
}

TEST_F(Respacer, EntryWhoseFirstColumnNoLongerStartsARowScalesByTheRowThatHoldsIt)
{
    // The second row has an indent of 5000: 35000 of content, columns shown 13125 and 21875 wide.
    System(2)->SetParam(CSystem::kLeftIndent, 5000);
    CSystemRespacer respacer(nullptr, doc->part);
    respacer.Record();
    ASSERT_EQ(respacer.GetTable().size(), 2u);
    EXPECT_EQ(respacer.GetTable()[0].contentWidth, 40000);
    EXPECT_EQ(respacer.GetTable()[0].widths, (std::vector<std::int32_t>{13333, 26666}));
    EXPECT_EQ(respacer.GetTable()[1].contentWidth, 35000);
    EXPECT_EQ(respacer.GetTable()[1].widths, (std::vector<std::int32_t>{13125, 21875}));
    // Column 2 is joined to the first row: the second entry now scales by that row's 40000.
    System(2)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakJoin);
    doc->Transaction().Begin(44000);
    respacer.Apply(doc->Transaction());
    doc->Transaction().End();
    EXPECT_EQ(Widths(), (std::vector<std::int32_t>{13333, 26666, 15000, 25000}));
    // Column 2 goes with column 1 now: the second entry did not start a row when it was scaled.
    EXPECT_EQ(RowStarts(), (std::vector<int>{0, 1, 3}));
}

TEST_F(Respacer, NewPageFormatsKeepTheRowRatiosOnlyWhenAsked)
{
    // Pages 44000 wide in place of 40000: the rows stay [0 1] and [2 3] and gain a tenth.
    struct Case {
        const char* what;
        bool wholeScore;  // through the score's change of every part's formats, else the part's own
        bool keep;
        std::vector<std::int32_t> widths;
    };
    const Case cases[] = {
        {"part, kept", false, true, {14666, 29332, 16500, 27500}},
        {"score, kept", true, true, {14666, 29332, 16500, 27500}},
        // Without the option no column is resized: the base widths stay as they were, not as they were shown.
        {"part, not kept", false, false, {12000, 24000, 12000, 20000}},
        {"score, not kept", true, false, {12000, 24000, 12000, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reshape(1, 4);
        Build();
        ASSERT_EQ(RowStarts(), (std::vector<int>{0, 2}));
        CPageTemplates formats = doc->part->GetPageTemplates();
        formats.SetAt(CPageTemplates::kCentre, Format(44000, 40000));
        doc->scoretest::ScoreDocument::CheckUndoRedo([&] {
            if (c.wholeScore)
                doc->Score().ApplyPageTemplates(doc->Transaction(), formats, c.keep, nullptr);
            else
                doc->part->SetPageTemplatesWithUndo(doc->Transaction(), formats, c.keep, nullptr);
        });
        EXPECT_EQ(Widths(), c.widths);
        EXPECT_EQ(doc->part->GetPageTemplates().GetFixedLayout(CPageTemplates::kCentre).width, 46000);
        EXPECT_EQ(RowStarts(), (std::vector<int>{0, 2}));
    }
}

TEST_F(Respacer, ApplyWithoutARecordChangesNothing)
{
    CSystemRespacer respacer(nullptr, doc->part);
    doc->Transaction().Begin(44000);
    respacer.Apply(doc->Transaction());
    doc->Transaction().End();
    EXPECT_EQ(doc->Stack().GetUndoCount(), 0u);
    EXPECT_EQ(Widths(), (std::vector<std::int32_t>{12000, 24000, 12000, 20000}));
}

}  // namespace
