// Scores assembled from recognised page scores.

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "score/ChunkRef.h"
#include "score/Measure.h"
#include "score/PageTemplates.h"
#include "score/Score.h"
#include "tests/score/ScoreFixture.h"

namespace {

using namespace scoretest;

// A page score as recognition leaves it: one part of `staves` staves whose columns have the given widths, ids
// from `firstId` on.
std::unique_ptr<CScore> PageScore(int staves, const std::vector<int>& widths, std::uint32_t firstId)
{
    auto page = std::make_unique<CScore>();
    page->GetIdCounter().store(firstId);
    CSystemManager& grid = *AddGridPart(*page, staves, static_cast<int>(widths.size()))->GetSystemManager();
    for (std::size_t k = 0; k < widths.size(); ++k)
        grid.GetSystem(static_cast<int>(k))->SetWidth(widths[k]);
    return page;
}

// The page's staves open with these clefs (0: none).
void SetClefs(CScore& page, const std::vector<int>& clefs)
{
    CSystemManager& grid = *page.GetPart(0)->GetSystemManager();
    for (int s = 0; s < static_cast<int>(clefs.size()); ++s) {
        if (clefs[static_cast<std::size_t>(s)] != 0)
            grid.GetSystem(0)->GetMeasure(s)->AddChunk(
                new CClefChunk(grid.NewId(), static_cast<std::uint8_t>(clefs[static_cast<std::size_t>(s)])));
    }
}

std::vector<int> Widths(const CPart& part)
{
    std::vector<int> widths;
    for (int k = 0; k < part.GetSystemManager()->GetSystemCount(); ++k)
        widths.push_back(part.GetSystemManager()->GetSystem(k)->GetWidth());
    return widths;
}

TEST(ScoreImport, PageScoresBecomeOnePartInPageOrder)
{
    ScoreDocument target(1, 1);
    target.Score().RemovePartAt(0);
    std::vector<std::unique_ptr<CScore>> pages;
    pages.push_back(PageScore(2, {1000, 1100}, 1000));
    pages.push_back(PageScore(2, {2000}, 2000));
    pages.push_back(PageScore(2, {3000, 3100, 3200}, 3000));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        target.Score().AppendPageScore(*pages[i], i == 0, false);
        EXPECT_EQ(pages[i]->GetPartCount(), 0) << "the page score lets go of its part";
    }
    pages.clear();
    ASSERT_EQ(target.Score().GetPartCount(), 1);
    const CPart& part = *target.Score().GetPart(0);
    EXPECT_EQ(part.GetScore(), &target.Score());
    EXPECT_EQ(Widths(part), std::vector<int>({1000, 1100, 2000, 3000, 3100, 3200}));
    const GridShot shot = Shoot(part);
    EXPECT_TRUE(shot.whole) << shot;
    for (std::size_t k = 0; k + 1 < shot.columns.size(); ++k)
        EXPECT_EQ(shot.columns[k].endBarline, shot.columns[k + 1].beginBarline) << "columns share their barlines";
    EXPECT_EQ(shot.columns.back().endNumber, 7) << "measures numbered on through every page";
    // The moved grid draws its new ids from the target's counter.
    const std::uint32_t before = target.document.GetObjectIdCounter().load();
    EXPECT_GT(target.Score().GetPart(0)->GetSystemManager()->NewId(), before);

    // A page that starts a new part, and one whose staff count differs, join as parts of their own.
    auto again = PageScore(2, {4000}, 4000);
    target.Score().AppendPageScore(*again, true, false);
    auto wider = PageScore(3, {5000}, 5000);
    target.Score().AppendPageScore(*wider, false, false);
    ASSERT_EQ(target.Score().GetPartCount(), 3);
    EXPECT_EQ(Widths(*target.Score().GetPart(1)), std::vector<int>({4000}));
    EXPECT_EQ(target.Score().GetPart(2)->GetIndex(), 2);
    EXPECT_TRUE(Shoot(*target.Score().GetPart(2)).whole);

    CScore empty;
    const std::size_t styles = static_cast<std::size_t>(empty.GetTextStyles().GetSize());
    EXPECT_EQ(target.Score().AppendPageScore(empty, false, false).size(), styles) << "a page without parts adds nothing";
    EXPECT_EQ(target.Score().GetPartCount(), 3);
}

TEST(ScoreImport, PageTextStylesOfOneHeightAndSlantBecomeOneStyle)
{
    ScoreDocument target(1, 1);
    const int before = target.Score().GetTextStyles().GetSize();
    auto page = PageScore(1, {1000}, 1000);
    CETextStyleMgr& styles = page->GetTextStyles();
    ASSERT_EQ(styles.AddRecognitionStyle(12, true), 5);
    ASSERT_EQ(styles.Add(styles.GetAt(5)), 6) << "a second style of the same height and slant";
    ASSERT_EQ(styles.AddRecognitionStyle(12, false), 7);
    const std::vector<int> map = target.Score().AppendPageScore(*page, false, false);
    ASSERT_EQ(map.size(), 8u);
    EXPECT_EQ(std::vector<int>(map.begin(), map.begin() + 5), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(map[5], before);
    EXPECT_EQ(map[6], before) << "one target style for both";
    EXPECT_EQ(map[7], before + 1);
    EXPECT_EQ(target.Score().GetTextStyles().GetSize(), before + 2);

    // A later page finds the styles that are there.
    auto next = PageScore(1, {1000}, 2000);
    next->GetTextStyles().AddRecognitionStyle(12, false);
    EXPECT_EQ(target.Score().AppendPageScore(*next, false, false)[5], before + 1);
    EXPECT_EQ(target.Score().GetTextStyles().GetSize(), before + 2);
}

// Linked pages of other staff counts join one part; the part with fewer staves gains hidden bottom staves. Page
// images and page formats follow the columns, whose image references move on by the images already there.
TEST(ScoreImport, LinkedPagesOfOtherStaffCountsJoinOnePart)
{
    struct TCase {
        int first, second;
        bool link;
        int parts, staves;
    };
    const TCase cases[] = {
        {2, 3, true, 1, 3},   // the joined part gains a third staff, hidden in the first page's column
        {3, 2, true, 1, 3},   // the later page gains it
        {2, 3, false, 2, 2},  // without linking the page makes a part of its own
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second << (c.link ? " linked" : ""));
        ScoreDocument target(1, 1);
        target.Score().RemovePartAt(0);
        auto first = PageScore(c.first, {1000}, 1000);
        first->GetPart(0)->SetPageImage(0, "", 0);
        first->GetPart(0)->GetSystemManager()->GetSystem(0)->GetMeasure(0)->SetChunkRef(
            [] { CChunkRef r; r.CopyWithTag(0, 1, 2, 3, 4); return r; }());
        CPageTemplates one;
        one.AddPage(CPageLayout());
        first->GetPart(0)->SetPageTemplates(one);
        auto second = PageScore(c.second, {2000}, 2000);
        second->GetPart(0)->GetSystemManager()->GetSystem(0)->GetMeasure(0)->SetChunkRef(
            [] { CChunkRef r; r.CopyWithTag(0, 5, 6, 7, 8); return r; }());
        second->GetPart(0)->SetPageTemplates(one);
        target.Score().AppendPageScore(*first, true, c.link);
        target.Score().AppendPageScore(*second, false, c.link);
        ASSERT_EQ(target.Score().GetPartCount(), c.parts);
        const CPart& part = *target.Score().GetPart(0);
        const CSystemManager& grid = *part.GetSystemManager();
        EXPECT_EQ(grid.GetStaffCount(), c.staves);
        EXPECT_TRUE(Shoot(part).whole) << Shoot(part);
        if (c.parts != 1)
            continue;
        ASSERT_EQ(grid.GetSystemCount(), 2);
        for (int k = 0; k < 2; ++k) {
            const int shown = k == 0 ? c.first : c.second;
            for (int s = 0; s < c.staves; ++s)
                EXPECT_EQ(grid.GetSystem(k)->GetMeasure(s)->IsVisible(), s < shown) << "column " << k << " staff " << s;
        }
        EXPECT_EQ(grid.GetSystem(0)->GetMeasure(0)->GetChunkRef().page, 0);
        EXPECT_EQ(grid.GetSystem(1)->GetMeasure(0)->GetChunkRef().page, 1) << "the second page's image reference";
        EXPECT_EQ(part.GetPageTemplates().Layouts().size(), 2u);
        EXPECT_FALSE(grid.GetSystem(0)->HasPageBreakBefore());
        EXPECT_TRUE(grid.GetSystem(1)->HasPageBreakBefore()) << "each recognised page begins a page";
    }
}

}  // namespace

namespace {

// A page of other staff count whose staves match some of the part's by their clefs (a score that leaves out the
// staves resting through a page) continues the part, linked or not: the side with fewer staves gains hidden
// staves where the other has staves it does not show. Clefs of another family, or none, keep the old rule.
TEST(ScoreImport, APageThatLeavesOutRestingStavesContinuesThePart)
{
    constexpr int G = 1, F = 2;
    struct TCase {
        const char* what;
        std::vector<int> first, second;
        bool link;
        int parts;
        std::vector<bool> firstShown, secondShown;  // the joined part's staves in each page's column
    };
    const TCase cases[] = {
        {"a middle staff left out", {G, F, F}, {G, F}, false, 1, {true, true, true}, {true, false, true}},
        {"the bottom staff left out", {G, F, G}, {G, F}, false, 1, {true, true, true}, {true, true, false}},
        {"a middle staff left out on the first page", {G, F}, {G, G, F}, false, 1, {false, true, true},
         {true, true, true}},
        {"linked, a tie goes to the top staves", {G, G, F}, {G, F}, true, 1, {true, true, true}, {true, false, true}},
        {"not linked, to the bottom staves", {G, G, F}, {G, F}, false, 1, {true, true, true}, {false, true, true}},
        {"clefs of another family", {G, G}, {F}, false, 2, {}, {}},
        {"no clefs", {0, 0, 0}, {0, 0}, false, 2, {}, {}},
        {"no clefs, linked: hidden bottom staves", {0, 0, 0}, {0, 0}, true, 1, {true, true, true},
         {true, true, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScoreDocument target(1, 1);
        target.Score().RemovePartAt(0);
        auto first = PageScore(static_cast<int>(c.first.size()), {1000}, 1000);
        SetClefs(*first, c.first);
        auto second = PageScore(static_cast<int>(c.second.size()), {2000}, 2000);
        SetClefs(*second, c.second);
        target.Score().AppendPageScore(*first, true, c.link);
        target.Score().AppendPageScore(*second, false, c.link);
        ASSERT_EQ(target.Score().GetPartCount(), c.parts);
        if (c.parts != 1)
            continue;
        const CPart& part = *target.Score().GetPart(0);
        EXPECT_TRUE(Shoot(part).whole) << Shoot(part);
        const CSystemManager& grid = *part.GetSystemManager();
        ASSERT_EQ(grid.GetSystemCount(), 2);
        const auto shown = [&grid](int column) {
            std::vector<bool> bits;
            for (int s = 0; s < grid.GetStaffCount(); ++s)
                bits.push_back(grid.GetSystem(column)->GetMeasure(s)->IsVisible());
            return bits;
        };
        EXPECT_EQ(shown(0), c.firstShown);
        EXPECT_EQ(shown(1), c.secondShown);
    }
}

}  // namespace
