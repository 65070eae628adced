// Scores assembled from recognised page scores.

#include <gtest/gtest.h>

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
        target.Score().AppendPageScore(*pages[i], i == 0);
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
    target.Score().AppendPageScore(*again, true);
    auto wider = PageScore(3, {5000}, 5000);
    target.Score().AppendPageScore(*wider, false);
    ASSERT_EQ(target.Score().GetPartCount(), 3);
    EXPECT_EQ(Widths(*target.Score().GetPart(1)), std::vector<int>({4000}));
    EXPECT_EQ(target.Score().GetPart(2)->GetIndex(), 2);
    EXPECT_TRUE(Shoot(*target.Score().GetPart(2)).whole);

    CScore empty;
    const std::size_t styles = static_cast<std::size_t>(empty.GetTextStyles().GetSize());
    EXPECT_EQ(target.Score().AppendPageScore(empty, false).size(), styles) << "a page without parts adds nothing";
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
    const std::vector<int> map = target.Score().AppendPageScore(*page, false);
    ASSERT_EQ(map.size(), 8u);
    EXPECT_EQ(std::vector<int>(map.begin(), map.begin() + 5), std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(map[5], before);
    EXPECT_EQ(map[6], before) << "one target style for both";
    EXPECT_EQ(map[7], before + 1);
    EXPECT_EQ(target.Score().GetTextStyles().GetSize(), before + 2);

    // A later page finds the styles that are there.
    auto next = PageScore(1, {1000}, 2000);
    next->GetTextStyles().AddRecognitionStyle(12, false);
    EXPECT_EQ(target.Score().AppendPageScore(*next, false)[5], before + 1);
    EXPECT_EQ(target.Score().GetTextStyles().GetSize(), before + 2);
}

}  // namespace
