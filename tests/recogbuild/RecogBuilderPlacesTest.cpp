// The builder's look-ups of measures and barlines under a point of the page, the marks and counts it gives
// columns, and the ossia staves it places among the page's staves.

#include <gtest/gtest.h>

#include <set>

#include "core/TypeTags.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "score/Staff.h"
#include "tests/recogbuild/RecogPageFixture.h"

namespace {

using namespace recogtest;

// Two staves from x 100 to 2100, split by a barline 500 pixels into the line: columns of 500 and 1500 pixels.
struct SplitPage : BuiltPage {
    SplitPage()
    {
        AddStave(table, 100, 2100, 400, true);
        AddStave(table, 100, 2100, 600, false);
        Build(0, 0, 1);
        builder.InsertBarlineAt(0, 500);
    }
    CSystem* Column(int c) { return Grid().GetSystem(c); }
};

TEST(RecogBuilderPlaces, TheMeasureAtAPointIsTheCursorsStaffInTheColumnThere)
{
    SplitPage page;
    ASSERT_EQ(page.Grid().GetSystemCount(), 2);
    std::int32_t offset = 0;
    EXPECT_EQ(page.builder.GetMeasureAt(0, Units(800), offset), page.Column(1)->GetMeasure(1));
    EXPECT_EQ(offset, Units(200)) << "from the second column's start";
    EXPECT_EQ(page.builder.GetMeasureAt(0, Units(300), offset), page.Column(0)->GetMeasure(1));
    EXPECT_EQ(offset, Units(200));
    EXPECT_EQ(page.builder.GetCurrentScoreStaff(0), page.Grid().GetStaff(1));

    page.builder.NextStaff(0, 0);
    EXPECT_EQ(page.builder.GetMeasureAt(0, Units(800), offset), page.Column(1)->GetMeasure(0));
    page.builder.NextStaff(0, IRecogPageBuilder::kPrevious);
    EXPECT_EQ(page.builder.GetMeasureAt(0, Units(800), offset), nullptr) << "a cursor before the first staff";
    EXPECT_EQ(page.builder.GetCurrentScoreStaff(0), nullptr);
    EXPECT_EQ(page.builder.GetMeasureAt(2, Units(800), offset), nullptr) << "a cursor that names no system";
}

TEST(RecogBuilderPlaces, BarlineSidesAreMarkedOnTheNearerBarlineOfTheColumn)
{
    struct TCase {
        int left, right;
        bool markLeft, markRight;
        int column;       // whose barline is marked
        bool begin;       // its begin barline, else its end barline
        bool leftMark;    // which mark
    };
    const TCase cases[] = {
        {300, 900, true, false, 0, true, true},     // 200 into the first column of 500: its begin barline
        {300, 900, false, true, 1, true, false},    // 300 into the second column of 1500: its begin barline
        {1700, 2000, true, false, 1, false, true},  // 1100 into the second column: its end barline
        {400, 550, false, true, 0, false, false},   // 450 into the first column: its end barline
    };
    for (const TCase& c : cases) {
        SplitPage page;
        page.builder.MarkBarlineSides(0, Rect(c.left, 380, c.right, 420), c.markLeft, c.markRight, 2);
        CSystem* column = page.Column(c.column);
        const CBarlineChunk* barline = c.begin ? column->GetBeginBarline() : column->GetEndBarline();
        EXPECT_TRUE(barline->HasSideMark(c.leftMark)) << c.left << " " << c.right;
        EXPECT_FALSE(barline->HasSideMark(!c.leftMark)) << c.left << " " << c.right;
        // The left hook opens ending 2 (its pass mask), the right hook closes the ending.
        EXPECT_EQ(barline->GetEndingNumber(), c.leftMark ? 2 : 0) << c.left << " " << c.right;
        EXPECT_EQ(barline->IsEndingClosed(), !c.leftMark) << c.left << " " << c.right;
        // The columns share their middle barline: each barline is counted once.
        std::set<const CBarlineChunk*> barlines;
        for (int n = 0; n < page.Grid().GetSystemCount(); ++n)
            barlines.insert({page.Column(n)->GetBeginBarline(), page.Column(n)->GetEndBarline()});
        int marked = 0;
        for (const CBarlineChunk* b : barlines)
            marked += b->HasSideMark(true) + b->HasSideMark(false);
        EXPECT_EQ(marked, 1) << "one mark only";
    }
}

TEST(RecogBuilderPlaces, AMultiMeasureCountGoesToTheColumnAtTheMiddle)
{
    SplitPage page;
    const std::int32_t before = page.Column(0)->GetMeasureCount();
    page.builder.SetMeasureAttribute(0, Rect(500, 380, 900, 420), 4);
    EXPECT_EQ(page.Column(1)->GetMeasureCount(), 4);
    EXPECT_EQ(page.Column(0)->GetMeasureCount(), before);
    page.builder.SetMeasureAttribute(3, Rect(500, 380, 900, 420), 7);
    EXPECT_EQ(page.Column(1)->GetMeasureCount(), 4) << "a cursor that names no system changes nothing";
}

// An ossia record between two staves of a system: the page's entries take it above the second stave, the part a
// staff of ossia kind "above" shown in this page's columns, with its ossia object from the record's left end
// to its right end; entries are renumbered by their records and the spacing is measured again.
TEST(RecogBuilderPlaces, AnOssiaRecordGoesAboveTheStaveBelowIt)
{
    BuiltPage page;
    AddStave(page.table, 100, 2100, 400, true);
    AddStave(page.table, 100, 2100, 700, false);
    page.Build();
    TStaveTable withOssia;
    withOssia.records[0] = page.table.records[0];
    withOssia.count = 1;
    TStaveRecord& ossia = AddStave(withOssia, 900, 1500, 620, false);
    ossia.ossia = 1;
    for (int p = 0; p < 2; ++p)
        for (int line = 0; line < 5; ++line)
            ossia.points[static_cast<std::size_t>(p)].y[static_cast<std::size_t>(line)] = 620 + 10 * line;
    withOssia.records[static_cast<std::size_t>(withOssia.count++)] = page.table.records[1];

    page.builder.BuildOssiaStaves(withOssia);
    const CStaveGroup& group = *page.builder.GetStaveGroups().GetGroup(0);
    ASSERT_EQ(group.GetCount(), 3);
    const int numbers[] = {0, 1, 2};
    const bool marks[] = {false, true, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group.GetEntry(i)->staveNumber, numbers[i]) << i;
        EXPECT_EQ(group.GetEntry(i)->ossia, marks[i]) << i;
    }
    EXPECT_EQ(group.GetEntry(1)->rect.top, 620);

    CSystemManager& grid = page.Grid();
    ASSERT_EQ(grid.GetStaffCount(), 3);
    EXPECT_EQ(grid.GetNonOssiaStaffCount(), 2);
    CStaff* staff = grid.GetStaff(1);
    EXPECT_EQ(staff->GetOssiaKind(), CStaff::kOssiaAbove);
    CSystem* column = grid.GetSystem(0);
    CMeasure* measure = column->GetMeasure(1);
    ASSERT_TRUE(measure->IsVisible());
    EXPECT_EQ(measure->GetParam(CMeasure::kStaffSpacing), Units(40) / 4);
    EXPECT_EQ(page.builder.GetVisibleMeasure(column, 1), measure);
    EXPECT_EQ(page.builder.GetVisibleMeasure(column, 2), column->GetMeasure(2));

    ASSERT_EQ(staff->GetSpanningCount(), 1);
    const CLongChunkData* data = staff->GetSpanning(0);
    ASSERT_NE(data->GetBeginMarker(), nullptr);
    ASSERT_NE(data->GetEndMarker(), nullptr);
    EXPECT_EQ(data->GetBeginMarker()->GetMeasure(), measure);
    EXPECT_EQ(data->GetBeginMarker()->GetPosition(), static_cast<std::int32_t>(800.0 / 2000.0 * 32768));
    EXPECT_EQ(data->GetEndMarker()->GetPosition(), static_cast<std::int32_t>(1400.0 / 2000.0 * 32768));

    // The stave below now measures its gap from the ossia's bottom line (660) instead of the first stave's (480).
    EXPECT_EQ(column->GetMeasure(2)->GetParam(CMeasure::kSpaceAbove), Units(40) / 2);

    // A clef in the second half of an ossia measure stands where it was read, not at the measure's start.
    page.builder.SeekStaff(0, 1);
    page.builder.CreateClef(0, Rect(1500, 615, 1520, 665), CClefChunk::kBass);
    const auto* clef = dynamic_cast<const CClefChunk*>(measure->FindFirstChunkOfType(MakeTag("clef")));
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetPosition(), static_cast<std::int32_t>(1400.0 / 2000.0 * 32768));
    EXPECT_EQ(page.builder.GetLeadingSpace(measure), 0);
}

// The page's entries are held to the stave limit: an ossia that would pass it is refused and nothing is made.
TEST(RecogBuilderPlaces, AnOssiaPastTheStaveLimitIsRefused)
{
    for (const int staves : {kRecogMaxStaves - 1, kRecogMaxStaves}) {
        SCOPED_TRACE(staves);
        BuiltPage page;
        for (int i = 0; i < staves; ++i)
            AddStave(page.table, 100, 2100, 40 + 50 * i, false);
        page.builder.BuildAllSystems(page.table);
        ASSERT_EQ(page.builder.SeekStaff(0, 10), 1);
        TStaveTable table;
        TStaveRecord& ossia = AddStave(table, 300, 900, 40 + 50 * 10 - 25, false);
        ossia.ossia = 1;
        const bool made = page.builder.CreateOssiaStaff(ossia, 0);
        EXPECT_EQ(made, staves < kRecogMaxStaves);
        EXPECT_EQ(page.builder.GetStaveGroups().GetTotalEntries(), made ? staves + 1 : staves);
        EXPECT_EQ(page.Grid().GetStaffCount(), made ? 2 : 1);
        EXPECT_EQ(page.builder.GetStaffIndex(0), 0) << "the cursor's staff index is kept";
    }
}

}  // namespace
