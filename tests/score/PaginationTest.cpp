// Pagination of a part: which columns share a row and which rows share a page.

#include <gtest/gtest.h>

#include "render/RecordPools.h"
#include "render/ScorePage.h"
#include "score/PageTemplates.h"
#include "tests/score/ScoreFixture.h"

namespace {

using namespace scoretest;
using Shape = std::vector<std::vector<std::vector<int>>>;  // pages, rows, column indices

// A part of one staff whose columns have the given widths, on pages of a chosen line width and room for a chosen
// number of rows.
struct Paged : ScoreDocument {
    // Needs at least one width, because the row height is measured on column 0.
    explicit Paged(const std::vector<int>& widths) : ScoreDocument(1, static_cast<int>(widths.size()))
    {
        for (std::size_t k = 0; k < widths.size(); ++k)
            Grid().GetSystem(static_cast<int>(k))->SetWidth(widths[k]);
        // A throwaway row with one column, built just to learn how high a row comes out. Page
        // heights can then be given as a number of rows, whatever the staff measures.
        CPageSystem probe;
        probe.AddSystem(Grid().GetSystem(0));
        probe.BuildStaves(Score().GetRecordPools());
        rowHeight = probe.GetHeight();
    }
    // The 2000 added to both sides is taken up again by the two margins of 1000, so the printable
    // area is exactly lineWidth by rows * rowHeight. Zero rows leaves no printable height.
    CPageLayout Layout(int lineWidth, int rows) const
    {
        CPageLayout layout;
        layout.leftMargin = layout.rightMargin = layout.topMargin = layout.bottomMargin = 1000;
        layout.width = lineWidth + 2000;
        layout.height = 2000 + rows * rowHeight;
        return layout;
    }
    // Every page of the same format.
    void Pages(int lineWidth, int rows)
    {
        // Works on a copy of the part's templates, so the change takes effect only when the set is
        // handed back at the end.
        CPageTemplates templates = part->GetPageTemplates();
        templates.SetMode(CPageTemplates::kLooseLeaf);
        templates.SetAt(CPageTemplates::kCentre, Layout(lineWidth, rows));
        part->SetPageTemplates(templates);
    }
    void Break(int column, std::int32_t mode)
    {
        Grid().GetSystem(column)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, mode);
    }
    // Lays the part out again and reduces the result to column indices, so that a whole pagination
    // can be compared with a nested list. It may be called repeatedly on one document.
    Shape Paginate()
    {
        part->LayoutSystems();
        Shape shape;
        for (const auto& page : part->GetPages()) {
            shape.emplace_back();
            for (int r = 0; r < page->GetRowCount(); ++r) {
                shape.back().emplace_back();
                for (const CSystem* system : page->GetRow(r)->GetSystems())
                    shape.back().back().push_back(system->GetIndex());
            }
        }
        return shape;
    }
    std::int32_t rowHeight = 0;
};

TEST(Pagination, ColumnsFlowIntoRowsAndPages)
{
    const std::vector<int> five(5, 4000);
    struct Case {
        const char* name;
        std::vector<int> widths;
        int rowsPerPage;
        std::vector<std::pair<int, std::int32_t>> breaks;  // column, break mode of its begin barline
        Shape expected;
    };
    // On a line of 10000, two columns of 4000 make 8000 and a third would make 12000, so five
    // columns give rows of two, two and one. Joined columns 0 to 3 total 16000 and still stay
    // together.
    const Case cases[] = {
        {"everything fits one line", {2000, 2000, 2000, 2000}, 3, {}, {{{0, 1, 2, 3}}}},
        {"rows fill the line, pages their height", five, 2, {}, {{{0, 1}, {2, 3}}, {{4}}}},
        {"a joined group wider than the line is never split", five, 5,
         {{1, CBarlineChunk::kBreakJoin}, {2, CBarlineChunk::kBreakJoin}, {3, CBarlineChunk::kBreakJoin}},
         {{{0, 1, 2, 3}, {4}}}},
        {"a page break starts a new page although there is room", five, 5, {{2, CBarlineChunk::kBreakPage}},
         {{{0, 1}}, {{2, 3}, {4}}}},
        {"an empty page takes a row that begins with a page break", five, 5, {{0, CBarlineChunk::kBreakPage}},
         {{{0, 1}, {2, 3}, {4}}}},
        {"a row taller than an empty page is placed on it", five, 0, {}, {{{0, 1}}, {{2, 3}}, {{4}}}},
    };
    for (const Case& c : cases) {
        Paged doc(c.widths);
        doc.Pages(10000, c.rowsPerPage);
        for (const auto& [column, mode] : c.breaks)
            doc.Break(column, mode);
        // The second call shows that a layout does not depend on the one before it. The page count
        // of the score then shows that old pages were replaced and not added to.
        EXPECT_EQ(doc.Paginate(), c.expected) << c.name;
        EXPECT_EQ(doc.Paginate(), c.expected) << c.name << ", paginated twice";
        EXPECT_EQ(doc.Score().GetAllPages().size(), c.expected.size()) << c.name;
    }
}

TEST(Pagination, TheSingleLineModePutsEverythingInOneRow)
{
    // The five columns total 20000, twice the line width set here, and a page break is put in the
    // middle. The long view has to disregard both.
    Paged doc(std::vector<int>(5, 4000));
    doc.Pages(10000, 1);
    doc.Break(2, CBarlineChunk::kBreakPage);
    doc.Score().SetLayoutMode(CScore::kLongView);
    EXPECT_EQ(doc.Paginate(), Shape({{{0, 1, 2, 3, 4}}}));
    const CScorePage& page = *doc.part->GetPages().front();
    EXPECT_EQ(page.GetPrintableWidth(), 20000) << "the line is as wide as the part";
    EXPECT_EQ(doc.Grid().GetTotalWidth(), 20000);
    EXPECT_EQ(doc.Grid().GetSystem(4)->GetLaidOutWidth(), 4000) << "the columns keep their widths";
    EXPECT_EQ(page.GetHeight(), 2000 + doc.rowHeight) << "the page is as high as its row";
}

TEST(Pagination, ARowThatTheFirstPageRefusesIsWeighedAgainOnTheNext)
{
    // On the first page's line of 6000 a second column would make 8000, so column 0 stands alone
    // and fills the single row. On the next page's line of 10000 two columns fit.
    Paged doc(std::vector<int>(5, 4000));
    CPageTemplates templates = doc.part->GetPageTemplates();
    templates.SetMode(CPageTemplates::kLooseLeafWithHeader);
    templates.SetAt(CPageTemplates::kFront, doc.Layout(6000, 1));
    templates.SetAt(CPageTemplates::kCentre, doc.Layout(10000, 5));
    doc.part->SetPageTemplates(templates);
    // The first page's narrow line closes the second row after one column; the next page's wider line takes two.
    EXPECT_EQ(doc.Paginate(), Shape({{{0}}, {{1, 2}, {3, 4}}}));
    EXPECT_EQ(doc.part->GetPages()[1]->GetIndex(), 1);
}

TEST(Pagination, TheFirstPageMakesRoomForTitleAndComposer)
{
    // Columns of 8000 on a line of 10000 stand one to a row, so without the headings three rows
    // would split two and one.
    Paged doc(std::vector<int>(3, 8000));
    doc.Pages(10000, 2);
    doc.part->SetParam(CPart::kShowTitle, 1);
    doc.part->SetParam(CPart::kShowComposer, 1);
    // The two blocks take more than one row's height, so the first page holds one row less.
    ASSERT_LT(doc.rowHeight, 4572 + 3048);
    // The two headings take 4572 + 3048 = 7620 units out of a height of two rows. As a row is
    // lower than that, less than one row's height is left after the first row.
    EXPECT_EQ(doc.Paginate(), Shape({{{0}}, {{1}, {2}}}));
    const auto& pages = doc.part->GetPages();
    EXPECT_EQ(pages[0]->GetTitleHeight(), 4572);
    EXPECT_EQ(pages[0]->GetComposerHeight(), 3048);
    EXPECT_EQ(pages[0]->GetRow(0)->GetTop(), 1000 + 4572 + 3048);
    EXPECT_EQ(pages[1]->GetTitleHeight(), 0);
    EXPECT_EQ(pages[1]->GetComposerHeight(), 0);
    EXPECT_EQ(pages[1]->GetRow(1)->GetTop(), 1000 + doc.rowHeight);
}

TEST(Pagination, TheChangeCounterNeverBecomesZero)
{
    Paged doc({4000});
    doc.Pages(10000, 2);
    // Adding one to the largest 32-bit value wraps to 0, which the counter has to skip, so a
    // single pagination ends at 1.
    doc.Score().SetChangeCounter(0xFFFFFFFFu);
    doc.Paginate();
    EXPECT_EQ(doc.Score().GetChangeCounter(), 1u);
    // With two parts of one page apiece, the score's page list holds both in part order, and
    // removing a part must take its page out of the list.
    ScoreDocument two(1, 2);
    two.AddPart(1, 1);
    two.Score().Repaginate();
    ASSERT_EQ(two.Score().GetAllPages().size(), 2u);
    EXPECT_EQ(two.Score().GetAllPages()[1]->GetPart(), two.Score().GetPart(1));
    two.Score().RemovePartAt(1);
    EXPECT_EQ(two.Score().GetAllPages().size(), 1u);
}

}  // namespace
