// The builder of a recognised page: systems, staves, columns and their measures from a stave table, spacing and
// margins, barlines that split columns, and the cursors.

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "recogbuild/RecogBuilder.h"
#include "tests/recogbuild/RecogPageFixture.h"
#include "recognition/StaveTable.h"
#include "score/Measure.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"

namespace {

using namespace recogtest;

TEST(RecogBuilder, OneStaveUsesThePartsOnlySystem)
{
    BuiltPage page;
    const std::uint32_t firstColumn = page.Grid().GetSystem(0)->GetId();
    AddStave(page.table, 200, 2200, 500, false);
    page.builder.BuildAllSystems(page.table);
    ASSERT_EQ(page.Grid().GetSystemCount(), 1);
    const CSystem& column = *page.Grid().GetSystem(0);
    EXPECT_EQ(column.GetId(), firstColumn) << "no column is inserted";
    EXPECT_EQ(column.GetWidth(), Units(2000));
    EXPECT_EQ(column.GetParam(CSystem::kLeftIndent), Units(200));
    EXPECT_EQ(column.GetParam(CSystem::kRightIndent), page.builder.GetPageLayout().width - Units(200) - Units(2000) - 1);
    const CMeasure& measure = *column.GetMeasure(0);
    EXPECT_EQ(measure.GetChunkRef(), ([] { CChunkRef r; r.CopyWithTag(0, 200, 500, 2200, 580); return r; }()));
    EXPECT_EQ(measure.GetParam(CMeasure::kStaffSpacing), Units(20));
    EXPECT_EQ(measure.GetParam(CMeasure::kSpaceAbove), Units(500));
    EXPECT_EQ(measure.GetParam(CMeasure::kSpaceBelow), page.builder.GetPageLayout().height - Units(580));
    EXPECT_EQ(page.builder.GetState(), CRecogBuilder::kSystemsBuilt);
    EXPECT_EQ(page.builder.GetPart()->GetPageTemplates().GetMode(), CPageTemplates::kFromRecognition);
}

// A system of three staves, then one of two: the part has three staves, and the second column shows the first two
// with part linking, else the last two. A stave count of a later system never takes staves away.
TEST(RecogBuilder, PartLinkingChoosesWhichStavesASmallerSystemFills)
{
    for (const bool linking : {true, false}) {
        SCOPED_TRACE(linking ? "linking" : "not linking");
        BuiltPage page(linking);
        AddStave(page.table, 100, 2300, 300, true);
        AddStave(page.table, 100, 2300, 500, true);
        AddStave(page.table, 100, 2300, 700, false);
        AddStave(page.table, 150, 2300, 1000, true);
        AddStave(page.table, 150, 2300, 1200, false);
        page.builder.BuildAllSystems(page.table);
        ASSERT_EQ(page.Grid().GetStaffCount(), 3);
        ASSERT_EQ(page.Grid().GetSystemCount(), 2);
        EXPECT_EQ(page.Visible(0), std::vector<bool>({true, true, true}));
        EXPECT_EQ(page.Visible(1), linking ? std::vector<bool>({true, true, false})
                                           : std::vector<bool>({false, true, true}));
        // The visible measures take the stave records in order.
        const CSystem& second = *page.Grid().GetSystem(1);
        EXPECT_EQ(page.builder.GetVisibleMeasure(&second, 0)->GetChunkRef().top, 1000);
        EXPECT_EQ(page.builder.GetVisibleMeasure(&second, 1)->GetChunkRef().top, 1200);
        EXPECT_EQ(page.builder.GetPageSystemCount(), 2);
        const TRecogStatistics& st = page.builder.GetStatistics();
        EXPECT_EQ(st.totalSystems, 2);
        EXPECT_EQ(std::make_tuple(st.largestSize, st.largestCount, st.largestPage), std::make_tuple(3, 1, 1));
        EXPECT_EQ(std::make_tuple(st.smallestSize, st.smallestCount, st.smallestPage), std::make_tuple(2, 1, 1));
    }
}

// A system of fewer staves than the page's fullest one (a score that leaves out the staves resting through a
// line) shows the staves whose start clefs and joins match its own; with nothing to tell them apart it keeps the
// placement the setting gives. The visible measures keep their stave records, in order.
TEST(RecogBuilder, ASmallerSystemShowsTheStavesItsClefsAndJoinsMatch)
{
    constexpr int G = 1, F = 2;
    struct TCase {
        const char* what;
        std::vector<int> fullClefs, smallClefs;
        bool braceLast;  // a brace joins the full system's last two staves and the small system's (two staves)
        std::vector<bool> shown;
    };
    const TCase cases[] = {
        {"the clefs choose the top staves", {G, F, G}, {G, F}, false, {true, true, false}},
        {"the clefs choose the outer staves", {G, G, F}, {G, F}, false, {false, true, true}},
        {"a soloist between a choir and a piano", {G, G, F, G, G, F}, {G, G, F}, true,
         {false, false, false, true, true, true}},
        {"the brace chooses", {G, G, G}, {G, G}, true, {false, true, true}},
        {"a tie keeps the last staves", {G, F, G}, {G}, false, {false, false, true}},
        {"no clefs read: the last staves", {0, 0, 0}, {0, 0}, false, {false, true, true}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltPage page(false);
        const int full = static_cast<int>(c.fullClefs.size());
        const int small = static_cast<int>(c.smallClefs.size());
        std::vector<int> clefs = c.fullClefs;
        clefs.insert(clefs.end(), c.smallClefs.begin(), c.smallClefs.end());
        for (int i = 0; i < full; ++i)
            AddStave(page.table, 100, 2300, 200 + 150 * i, i + 1 < full);
        for (int i = 0; i < small; ++i)
            AddStave(page.table, 100, 2300, 1500 + 150 * i, i + 1 < small);
        if (c.braceLast) {
            for (const int last : {full - 1, full + small - 1}) {
                page.table.records[static_cast<std::size_t>(last - 1)].braceCurveFlags = 4;
                page.table.records[static_cast<std::size_t>(last)].braceCurveFlags = 8;
            }
        }
        page.builder.BuildAllSystems(page.table);
        page.builder.ArrangeStaves(page.table, clefs);
        ASSERT_EQ(page.Grid().GetStaffCount(), full);
        EXPECT_EQ(page.Visible(0), std::vector<bool>(static_cast<std::size_t>(full), true));
        EXPECT_EQ(page.Visible(1), c.shown);
        const CSystem& second = *page.Grid().GetSystem(1);
        for (int i = 0; i < small; ++i) {
            const CMeasure* measure = page.builder.GetVisibleMeasure(&second, i);
            ASSERT_NE(measure, nullptr);
            EXPECT_EQ(measure->GetChunkRef().top, 1500 + 150 * i) << "staff " << i;
            EXPECT_EQ(measure->GetParam(CMeasure::kStaffSpacing), Units(20));
        }
        // The stages reach the second system's staves through the cursors, in order.
        ASSERT_EQ(page.builder.SeekStaff(0, full), 1);
        std::int32_t offset = 0;
        EXPECT_EQ(page.builder.GetMeasureAt(0, Units(1000), offset), page.builder.GetVisibleMeasure(&second, 0));
    }
}

// The staves a smaller system is moved to take the joins of its stave records: a brace seen only in the second
// system (G F under G F G G) ends on the top two staves, the upper half on the first and the lower on the second.
TEST(RecogBuilder, StavesASmallerSystemMovesToTakeItsJoins)
{
    BuiltPage page(false);
    for (int i = 0; i < 4; ++i)
        AddStave(page.table, 100, 2300, 200 + 150 * i, i < 3);
    AddStave(page.table, 100, 2300, 1500, true).braceCurveFlags = 4;
    AddStave(page.table, 100, 2300, 1650, false).braceCurveFlags = 8;
    page.builder.BuildAllSystems(page.table);
    page.builder.ArrangeStaves(page.table, {1, 2, 1, 1, 1, 2});
    ASSERT_EQ(page.Visible(1), std::vector<bool>({true, true, false, false}));
    EXPECT_EQ(page.Grid().GetStaff(0)->GetConnectionFlags() & 0x300u, 0x300u);
    EXPECT_EQ(page.Grid().GetStaff(1)->GetConnectionFlags() & 0x500u, 0x500u);
}

TEST(RecogBuilder, ConnectionFlagsFollowTheStaveRecord)
{
    struct TCase {
        std::int32_t systemWork1, braceLink, braceCurve;
        std::uint32_t before, after;
    };
    const TCase cases[] = {
        {4, 0, 0, 0x7, 0x3},       // right end linked down: 0x4 cleared
        {8, 0, 0, 0x7, 0x5},       // linked up: 0x2 cleared
        {12, 0, 0, 0x7, 0x1},      // both: 0x6 cleared
        {0, 0, 0, 0x1, 0x7},       // neither: 0x6 set
        {12, 4, 0, 0x0, 0x30},     // brace link down
        {12, 8, 0, 0x0, 0x50},     // brace link up
        {12, 12, 0, 0x0, 0x10},    // both sides: only the group bit
        {12, 0, 4, 0x0, 0x300},
        {12, 0, 8, 0x0, 0x500},
        {12, 0, 12, 0x0, 0x100},
        {12, 1, 2, 0x800, 0x800},  // other bits leave the flags
    };
    for (const TCase& c : cases) {
        TStaveRecord stave;
        stave.systemWork1 = c.systemWork1;
        stave.braceLinkFlags = c.braceLink;
        stave.braceCurveFlags = c.braceCurve;
        EXPECT_EQ(RecogStaffConnectionFlags(c.before, stave), c.after)
            << c.systemWork1 << " " << c.braceLink << " " << c.braceCurve;
    }
}

// Gaps between staves become spaces above and below their measures (halved between two staves); an overlap is
// kept as the system's parameter 4. The page's end takes the margins off the systems.
TEST(RecogBuilder, SpacingAndMarginsComeFromTheGaps)
{
    BuiltPage page;
    AddStave(page.table, 300, 2200, 400, true);
    AddStave(page.table, 250, 2200, 560, false);   // 80 rows below the first stave's bottom line (480)
    AddStave(page.table, 350, 2200, 620, false);   // overlaps the stave above (bottom 640) by 20 rows
    page.builder.BuildAllSystems(page.table);
    CSystemManager& grid = page.Grid();
    ASSERT_EQ(grid.GetSystemCount(), 2);
    CSystem& first = *grid.GetSystem(0);
    CSystem& second = *grid.GetSystem(1);
    EXPECT_EQ(first.GetMeasure(0)->GetParam(CMeasure::kSpaceAbove), Units(400));
    EXPECT_EQ(first.GetMeasure(0)->GetParam(CMeasure::kSpaceBelow), Units(80) / 2);
    EXPECT_EQ(first.GetMeasure(1)->GetParam(CMeasure::kSpaceAbove), Units(80) / 2);
    EXPECT_EQ(first.GetParam(CSystem::kSpaceAbove), 0);
    EXPECT_EQ(second.GetParam(CSystem::kSpaceAbove), Units(-20)) << "the overlap";
    CMeasure& last = *page.builder.GetVisibleMeasure(&second, 0);
    EXPECT_EQ(last.GetParam(CMeasure::kSpaceAbove), 0);
    EXPECT_EQ(first.GetMeasure(1)->GetParam(CMeasure::kSpaceBelow), 0);

    const std::int32_t b = std::min(first.GetParam(CSystem::kRightIndent), second.GetParam(CSystem::kRightIndent));
    page.builder.EndPage();
    const CPageLayout& layout = page.builder.GetPart()->GetPageTemplates().Layouts().back();
    const std::int32_t a = Units(250);
    EXPECT_EQ(layout.leftMargin, a) << "the smallest left indent";
    EXPECT_EQ(first.GetParam(CSystem::kLeftIndent), 0);
    EXPECT_EQ(second.GetParam(CSystem::kLeftIndent), Units(350) - a);
    EXPECT_EQ(first.GetParam(CSystem::kNameOffset), CRecogBuilder::kNameOffset - a);
    EXPECT_EQ(layout.rightMargin, b) << "the smallest right indent";
    EXPECT_EQ(std::min(first.GetParam(CSystem::kRightIndent), second.GetParam(CSystem::kRightIndent)), 0);
    EXPECT_EQ(layout.topMargin, CRecogBuilder::kMarginLimit) << "400 rows are more than three quarters of an inch";
    EXPECT_EQ(first.GetMeasure(0)->GetParam(CMeasure::kSpaceAbove), Units(400) - CRecogBuilder::kMarginLimit);
    EXPECT_EQ(layout.bottomMargin, CRecogBuilder::kMarginLimit);
    EXPECT_EQ(layout.width, Units(kPageWidth));
    EXPECT_EQ(page.builder.GetStatistics().totalPages, 1);
    EXPECT_EQ(page.builder.GetState(), CRecogBuilder::kPartCreated);
}

TEST(RecogBuilder, TopAndBottomMarginsTakeWhatIsThereUpToTheLimit)
{
    BuiltPage page;
    AddStave(page.table, 300, 2200, 100, false);
    AddStave(page.table, 300, 2200, 3400, false);
    page.builder.BuildAllSystems(page.table);
    page.builder.EndPage();
    const CPageLayout& layout = page.builder.GetPart()->GetPageTemplates().Layouts().back();
    EXPECT_EQ(layout.topMargin, Units(100));
    EXPECT_EQ(layout.bottomMargin, Units(kPageHeight) - Units(3480));
    EXPECT_EQ(page.Grid().GetSystem(0)->GetMeasure(0)->GetParam(CMeasure::kSpaceAbove), 0);
    EXPECT_EQ(page.Grid().GetSystem(1)->GetMeasure(0)->GetParam(CMeasure::kSpaceBelow), 0);
}

// A barline near a column's edge is that column's barline; elsewhere it splits the column, its widths and the
// measures' recognition rectangles.
TEST(RecogBuilder, BarlinesSplitColumnsAwayFromTheirEdges)
{
    BuiltPage page;
    AddStave(page.table, 0, 1200, 400, true);
    AddStave(page.table, 0, 1200, 600, false);
    page.builder.BuildAllSystems(page.table);
    ASSERT_EQ(page.builder.NextSystem(0, IRecogPageBuilder::kNext), 1);
    ASSERT_EQ(page.builder.NextStaff(0, IRecogPageBuilder::kNext), 1);
    CSystem* column = page.Grid().GetSystem(0);
    const std::int32_t width = column->GetWidth();
    // Half the first stave's height is 40 rows.
    EXPECT_EQ(page.builder.InsertBarlineAt(0, 39), column->GetBeginBarline());
    EXPECT_EQ(page.builder.InsertBarlineAt(0, 1200 - 38), column->GetEndBarline());
    EXPECT_EQ(page.Grid().GetSystemCount(), 1);

    CBarlineChunk* split = page.builder.InsertBarlineAt(0, 300);
    ASSERT_EQ(page.Grid().GetSystemCount(), 2);
    CSystem* right = page.Grid().GetSystem(1);
    EXPECT_EQ(split, right->GetBeginBarline());
    EXPECT_EQ(split, column->GetEndBarline());
    EXPECT_EQ(column->GetWidth(), Units(300));
    EXPECT_EQ(right->GetWidth(), width - Units(300));
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(column->GetMeasure(s)->GetChunkRef().right, Units(300) * 1200 / width);
        EXPECT_EQ(right->GetMeasure(s)->GetChunkRef().left, Units(300) * 1200 / width);
        EXPECT_EQ(right->GetMeasure(s)->GetChunkRef().right, 1200);
        EXPECT_EQ(right->GetMeasure(s)->GetParam(CMeasure::kStaffSpacing), Units(20));
        EXPECT_TRUE(right->GetMeasure(s)->IsVisible());
    }
    // A later barline right of the split finds the new column.
    std::int32_t offset = 0;
    EXPECT_EQ(page.builder.GetSystemAt(0, Units(700), offset), right);
    EXPECT_EQ(offset, Units(700) - Units(300));
    EXPECT_EQ(page.builder.InsertBarlineAt(1, 300), nullptr) << "a cursor that names no system";
}

TEST(RecogBuilder, CursorsWalkTheSystemsAndStavesOfThePage)
{
    BuiltPage page;
    AddStave(page.table, 100, 2200, 300, true);
    AddStave(page.table, 100, 2200, 500, false);
    AddStave(page.table, 100, 2200, 800, false);
    page.builder.BuildAllSystems(page.table);
    CRecogBuilder& b = page.builder;
    EXPECT_EQ(b.GetCurrentStaffValue(0), -1);
    EXPECT_EQ(b.NextSystem(0, IRecogPageBuilder::kNext), 1);
    EXPECT_EQ(b.GetSystemStaffCount(0), 2);
    EXPECT_EQ(b.NextStaff(0, IRecogPageBuilder::kNext), 1);
    EXPECT_EQ(b.NextStaff(0, IRecogPageBuilder::kNext), 1);
    EXPECT_EQ(b.GetCurrentStaffValue(0), 1);
    EXPECT_EQ(b.NextStaff(0, IRecogPageBuilder::kPrevious), 1);
    EXPECT_EQ(b.GetCurrentStaffValue(0), 0);
    EXPECT_EQ(b.NextStaff(0, IRecogPageBuilder::kPrevious), 0);
    EXPECT_EQ(b.GetStaffIndex(0), -1);
    EXPECT_EQ(b.NextStaff(0, 5), 0);
    b.CopyCursor(0, 2);
    EXPECT_EQ(b.GetSystemIndex(2), 0);
    EXPECT_EQ(b.NextSystem(0, IRecogPageBuilder::kNext), 1);
    EXPECT_EQ(b.NextSystem(0, IRecogPageBuilder::kNext), 0) << "past the last system";
    EXPECT_EQ(std::make_pair(b.GetSystemIndex(0), b.GetStaffIndex(0)), std::make_pair(-1, -1));

    struct TSeek {
        int n, found, system, staff, value;
    };
    for (const TSeek& c : {TSeek{0, 1, 0, 0, 0}, TSeek{2, 1, 1, 0, 2}, TSeek{1, 1, 0, 1, 1}}) {
        EXPECT_EQ(b.SeekStaff(3, c.n), c.found) << c.n;
        EXPECT_EQ(std::make_tuple(b.GetSystemIndex(3), b.GetStaffIndex(3), b.GetCurrentStaffValue(3)),
                  std::make_tuple(c.system, c.staff, c.value))
            << c.n;
    }
    EXPECT_EQ(b.SeekStaff(3, 3), 0) << "past the end";
    EXPECT_EQ(b.SeekStaff(3, -1), 0);
    EXPECT_EQ(b.GetStaffCount(), 2);
}

TEST(RecogBuilder, PageImageIsRecordedAtThePageIndex)
{
    CRecogBuilder builder(std::make_unique<CScore>(), true);
    builder.CreatePart();
    builder.BeginPage("", 3, 100, 100, 300);
    EXPECT_TRUE(builder.GetPart()->GetPageImages().IsEmpty()) << "no path, no image";
    builder.EndPage();
    builder.BeginPage("missing.tif", 3, 100, 100, 300);
    const CPageImageList& images = builder.GetPart()->GetPageImages();
    ASSERT_EQ(images.GetCount(), 2);
    ASSERT_NE(images.GetAt(1), nullptr);
    EXPECT_EQ(images.GetAt(1)->GetFileName(), "missing.tif");
    EXPECT_EQ(images.GetAt(1)->GetPageIndex(), 2);
}

}  // namespace
