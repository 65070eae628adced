// The rubber band over a laid-out staff row: which measures' staff boxes (bottom line to fifth line, over the
// measure's width) it meets, and which drawn objects inside it take the tool.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/TypeTags.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/StemChunk.h"
#include "render/PageStaff.h"
#include "render/RubberBand.h"
#include "score/SelectionSet.h"
#include "tests/render/PageTestSupport.h"

namespace {

using rendertest::PageTest;

constexpr std::int32_t kStaffBottomLine = 32768;
// Steps count half spaces: the five lines take up 8 steps, so consecutive lines are 2 apart.
constexpr std::int32_t kTopLine = 32776;
constexpr std::int32_t kColumnWidth = 8000;
constexpr std::uint32_t kInsertMode = 0x10;
constexpr std::int32_t kQuarterTool = 16404;
constexpr std::int32_t kTieTool = 16415;

// Fixture of one placed row with four measures, where only measures 0 and 2 hold a chord. Bands
// are given relative to the row and staff, so the tests don't depend on where the page puts them.
class PageStaffBand : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        stems = {doc->AddQuarterChord(0, 8000, {32770}), doc->AddQuarterChord(2, 8000, {32772})};
        // Four columns of 8000 take 32000 of the 40000 printable width, which leaves the row room
        // for all of them.
        UseFormat(Format(40000, 40000));
        for (int k = 0; k < 4; ++k)
            doc->Grid().GetSystem(k)->SetWidth(kColumnWidth);
        // The widths have to be set before this call, because it lays out the systems; the page
        // and row pointers are fetched only afterwards.
        Place();
        CPageSystem& line = *doc->part->GetPage(0)->GetRow(0);
        row = line.GetStaff(0);
        // A failed assertion here ends the set-up and GoogleTest skips the test body, so Column
        // and the fixed indices can rely on four measures.
        ASSERT_EQ(row->GetMeasures().size(), 4u) << "all four measures on one row";
        row->BuildLayout(line.GetColumns(), false);
    }
    // A band from (x1, step1) to (x2, step2): x in the row's units from its first measure, steps as staff-step codes.
    TRubberBand Band(std::int32_t x1, std::int32_t step1, std::int32_t x2, std::int32_t step2)
    {
        // StaffStepToY works on the selected staff, so the row is selected first. The band mixes
        // units: x stays in unzoomed page units, while y is already zoomed.
        painter.SelectStaff(row);
        TRubberBand band;
        band.anchor.x = row->GetOriginX() + x1;
        band.anchor.zoomedY = painter.StaffStepToY(step1);
        band.current.x = row->GetOriginX() + x2;
        band.current.zoomedY = painter.StaffStepToY(step2);
        return band;
    }
    std::vector<CMeasure*> Measures(const TRubberBand& band)
    {
        // A fresh selection for each call keeps the measures of one band out of the next result.
        CSelectionSet selection;
        row->CollectMeasuresInBand(selection, painter, band);
        return selection.GetMeasures();
    }
    // The objects of the rectangles the band selects for the tool in insert mode.
    std::vector<const ILayoutChunk*> Objects(const TRubberBand& band, std::int32_t tool)
    {
        // The same mode, tool and last argument go to the selection and to the check on each hit,
        // so both judge by the same criteria.
        CSelectionSet selection;
        row->SelectInBand(selection, painter, band, kInsertMode, tool, 0);
        std::vector<const ILayoutChunk*> objects;
        for (const CLayoutRect* rect : selection.GetHits()) {
            EXPECT_TRUE(rect->AcceptsTool(kInsertMode, tool, 0)) << "only rectangles that take the tool";
            objects.push_back(rect->chunk);
        }
        return objects;
    }
    bool Holds(const std::vector<const ILayoutChunk*>& objects, const CStemChunk* stem)
    {
        // The stem pointer converts to its chunk base for the comparison, so this tests identity
        // and not equal content.
        return std::find(objects.begin(), objects.end(), stem) != objects.end();
    }
    CMeasure* Column(int k) { return row->GetMeasures()[static_cast<std::size_t>(k)]; }

    std::vector<CStemChunk*> stems;
    CPageStaff* row = nullptr;
};

TEST_F(PageStaffBand, MeasuresWhoseStaffBoxMeetsTheBandJoinTheList)
{
    // Column k spans from Left(k) to Left(k + 1) in the row's units.
    auto at = [this](int k, std::int32_t into) { return row->GetMeasureX(k) + into; };
    const std::int32_t end = row->GetRowWidth();
    struct Case {
        const char* name;
        TRubberBand band;
        std::vector<CMeasure*> measures;
    };
    // The insets of 100 keep a band's ends clear of the neighbouring measures: at(2, -100) still
    // lies in column 1. The vertical limits are inclusive: a band ending on step 32776 meets the
    // box, one ending on 32777 misses it. The vectors are compared in order, so a backward drag
    // must still list measures from left to right.
    const Case cases[] = {
        {"inside column 1", Band(at(1, 100), 32770, at(2, -100), 32774), {Column(1)}},
        {"over columns 1 and 2, dragged backwards", Band(at(3, -100), 32766, at(1, 100), 32780),
         {Column(1), Column(2)}},
        {"just touching the fifth line", Band(at(1, 100), kTopLine + 6, at(1, 200), kTopLine), {Column(1)}},
        {"above the fifth line", Band(at(1, 100), kTopLine + 6, at(1, 200), kTopLine + 1), {}},
        {"below the bottom line", Band(at(1, 100), kStaffBottomLine - 1, at(1, 200), kStaffBottomLine - 5), {}},
        {"across the whole row", Band(-500, kStaffBottomLine - 3, end + 500, kTopLine + 3),
         {Column(0), Column(1), Column(2), Column(3)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Measures(c.band), c.measures) << c.name;
}

TEST_F(PageStaffBand, OnlyObjectsInsideTheBandThatTakeTheToolAreSelected)
{
    // The band ends 100 units into column 1 and reaches from step 32764 to 32780, two spaces
    // beyond the outer lines.
    const TRubberBand first = Band(0, kStaffBottomLine - 4, row->GetMeasureX(1) + 100, kTopLine + 4);
    const std::vector<const ILayoutChunk*> quarter = Objects(first, kQuarterTool);
    EXPECT_TRUE(Holds(quarter, stems[0]));
    EXPECT_FALSE(Holds(quarter, stems[1])) << "column 2 lies outside the band";

    const TRubberBand whole = Band(0, kStaffBottomLine - 4, row->GetRowWidth(), kTopLine + 4);
    const std::vector<const ILayoutChunk*> both = Objects(whole, kQuarterTool);
    EXPECT_TRUE(Holds(both, stems[0]));
    EXPECT_TRUE(Holds(both, stems[1]));
    // A lone quarter has nothing to tie to: the tie tool takes neither stem.
    const std::vector<const ILayoutChunk*> tie = Objects(whole, kTieTool);
    EXPECT_FALSE(Holds(tie, stems[0]));
    EXPECT_FALSE(Holds(tie, stems[1]));
}

}  // namespace

namespace {

TEST_F(PageStaffBand, FindingChunksWalksOnAcrossTheMeasuresOfTheRow)
{
    const std::uint32_t vert = MakeTag("vert");
    CMeasureChunk* first = row->FindChunk(nullptr, vert);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, row->FindFirstVertical());
    EXPECT_EQ(first, stems[0]->GetOwnerEvent());
    // The search resumes after the given chunk and passes over measure 1, which has no chord; null
    // starts it at the beginning of the row.
    EXPECT_EQ(row->FindChunk(first, vert), stems[1]->GetOwnerEvent()) << "two measures on";
    EXPECT_EQ(row->FindChunk(stems[1]->GetOwnerEvent(), vert), nullptr) << "the row's end";
}

TEST_F(PageStaffBand, TheRoomAMeasureNeedsForItsClefAndKey)
{
    EXPECT_EQ(row->GetMeasureLeftIndent(0), 0) << "no clef";
    EXPECT_EQ(row->GetMeasureBeginWidth(0), 0) << "no key";
    doc->AddClef(0, 0, CClefChunk::kTreble);
    const CKeySignatureChunk* key = doc->AddKey(2, 3, CKeySignatureChunk::kSharps);
    const std::int32_t spacing = row->GetLineSpacing();
    // Multiplying before halving keeps the half space: a spacing of 75 gives 525 / 2 = 262, where
    // 7 / 2 taken first would give 225.
    EXPECT_EQ(row->GetMeasureLeftIndent(0), spacing * 7 / 2);
    EXPECT_EQ(row->GetMeasureLeftIndent(4), 0) << "past the row";
    EXPECT_EQ(row->GetMeasureBeginWidth(2), key->GetWidth(spacing, true)) << "the change";
    // Rules out the equality above holding merely because both widths are zero.
    EXPECT_GT(row->GetMeasureBeginWidth(2), 0);
    EXPECT_EQ(row->GetMeasureBeginWidth(3), 0) << "the key goes on, not shown again";
    EXPECT_EQ(row->GetMeasureBeginWidth(-1), 0);
}

}  // namespace
