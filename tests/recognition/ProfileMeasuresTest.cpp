// The measurements shared by the symbol readers: profile searches on hand-made profiles, run profiles and
// longest-run searches against a pixel-by-pixel scan of random small pages, and the dot finder on drawn blobs
// (also with a flipped pixel inside).
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

using Profile = std::vector<std::int16_t>;

TEST(ProfileMeasures, PeakSearchFindsTheKeyOrFallsBackAfterAStrokeWithinTolerance)
{
    struct TCase {
        Profile profile;
        int key, tolerance, expected;
    };
    const TCase cases[] = {
        {{10, 3, 9, 10}, 10, 2, 0},      // the maximum first
        {{5, 9, 4, 10}, 10, 2, 1},       // 9 came within 2 of the key, then the profile fell back below 8
        {{5, 7, 4, 10}, 10, 2, 3},       // 7 is not within tolerance: the key itself
        {{5, 9, 9, 3, 10}, 10, 2, 1},    // the first of equal best entries
        {{5, 9, 10, 3}, 10, 2, 2},       // no fall before the key
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CRecogPage::FindPeakIndex(c.profile, c.key, c.tolerance), c.expected);
    EXPECT_EQ(CRecogPage::FindPeakIndexBackward(Profile{10, 4, 9, 3}, 3, 10, 2), 2);
    EXPECT_EQ(CRecogPage::FindPeakIndexBackward(Profile{10, 4, 1, 3}, 3, 10, 2), 0);
    EXPECT_EQ(CRecogPage::FindPeakIndexBackward(Profile{1, 4, 1, 3}, 3, 10, 2), -1);
}

TEST(ProfileMeasures, SmallProfileHelpers)
{
    const Profile p{4, 0, 2, 0, 7};
    TShortRect rect;
    ShortRectSet(rect, 0, 10, 3, 15);
    EXPECT_EQ(CRecogPage::CountEmptyRows(rect, p), 2);
    ShortRectSet(rect, 0, 10, 3, 10);
    EXPECT_EQ(CRecogPage::CountEmptyRows(rect, p), 0);
    EXPECT_EQ(CRecogPage::MinInRange(p, 2, 5), 0);
    EXPECT_EQ(CRecogPage::MinInRange(p, 4, 5), 7);
    EXPECT_EQ(CRecogPage::MinInRange(p, 2, 2), 2);

    TShortRect a, b, c, u;
    ShortRectSet(a, 0, 0, 10, 10);
    ShortRectSet(b, 5, 5, 20, 20);
    ShortRectSet(c, 10, 0, 20, 10);
    EXPECT_EQ(CRecogPage::OverlapPerMille(a, b), 250);
    EXPECT_EQ(CRecogPage::OverlapPerMille(b, a), 25 * 1000 / 225);
    EXPECT_EQ(CRecogPage::OverlapPerMille(a, c), 0);  // touching edges do not overlap
    UnionShortRect(u, a, b);
    EXPECT_EQ(u, (TShortRect{0, 0, 20, 20}));
}

// A sharp: two upright strokes crossed by two bars has two falling stretches; one stroke with a bar has one.
TEST(ProfileMeasures, ASharpIsNotSinglePeaked)
{
    const auto sharp = [](int x, int y) {
        const bool stroke = (x >= 4 && x < 6) || (x >= 12 && x < 14);
        const bool bar = x >= 1 && x < 17 && ((y >= 10 && y < 13) || (y >= 20 && y < 23));
        return y >= 2 && y < 30 && (stroke || bar);
    };
    const auto flat = [](int x, int y) { return (x >= 4 && x < 6 && y >= 2 && y < 30) || (x >= 4 && x < 12 && y >= 20 && y < 26); };
    for (bool isSharp : {true, false}) {
        auto prepared = recogtest::Prepare(recogtest::MakePage(20, 32, 300, isSharp ? std::function<bool(int, int)>(sharp)
                                                                                   : std::function<bool(int, int)>(flat)));
        TShortRect rect;
        ShortRectSet(rect, 0, 0, 20, 32);
        Profile columns(20);
        int min = 0, max = 0, mean = 0;
        prepared.page->GetRunImage().ProjectColumns(rect, min, max, mean, columns);
        EXPECT_EQ(CRecogPage::IsSinglePeaked(columns, 20), !isSharp);
    }
    EXPECT_TRUE(CRecogPage::IsSinglePeaked(Profile{5}, 1));
}

// A random page and the same measurements taken pixel by pixel.
class CRandomPage {
public:
    CRandomPage(int width, int height, unsigned seed) : m_width(width), m_height(height), m_ink(width * height)
    {
        std::mt19937 random(seed);
        std::bernoulli_distribution ink(0.55);
        for (std::size_t i = 0; i < m_ink.size(); ++i)
            m_ink[i] = ink(random);
        prepared = recogtest::Prepare(recogtest::MakePage(width, height, 300, [this](int x, int y) { return Ink(x, y); }));
    }

    bool Ink(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_width && y < m_height && m_ink[static_cast<std::size_t>(y * m_width + x)];
    }
    // The run (ink or paper) of column x through row y: its [start, end) and whether it is ink.
    bool ColumnRun(int x, int y, int& start, int& end) const
    {
        const bool ink = Ink(x, y);
        start = y;
        while (start > 0 && Ink(x, start - 1) == ink)
            --start;
        end = y + 1;
        while (end < m_height && Ink(x, end) == ink)
            ++end;
        return ink;
    }
    int ColumnInk(int x, int y) const
    {
        int s = 0, e = 0;
        return y >= 0 && y < m_height && ColumnRun(x, y, s, e) ? e - s : 0;
    }
    bool RowRun(int x, int y, int& start, int& end) const
    {
        const bool ink = Ink(x, y);
        start = x;
        while (start > 0 && Ink(start - 1, y) == ink)
            --start;
        end = x + 1;
        while (end < m_width && Ink(end, y) == ink)
            ++end;
        return ink;
    }

    const CRecogPage& Page() const { return *prepared.page; }

    recogtest::TPreparedPage prepared;

private:
    int m_width, m_height;
    std::vector<bool> m_ink;
};

// Expects a run profile to equal the scanned values, with its largest and smallest entry.
void ExpectProfile(const Profile& got, int largest, int smallest, const std::vector<int>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "entry " << i;
    EXPECT_EQ(largest, *std::max_element(want.begin(), want.end()));
    EXPECT_EQ(smallest, *std::min_element(want.begin(), want.end()));
}

TEST(ProfileMeasures, RunProfilesEqualAPixelScan)
{
    constexpr int kWidth = 37, kHeight = 29;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        const CRandomPage page(kWidth, kHeight, seed);
        const CRecogPage& recog = page.Page();
        int largest = 0, smallest = 0;
        for (int y : {0, 7, 14, kHeight - 1}) {
            Profile got(kWidth);
            std::vector<int> want;
            recog.ProfileColumnRuns(0, kWidth, y, got, largest, smallest);
            for (int x = 0; x < kWidth; ++x)
                want.push_back(page.ColumnInk(x, y));
            ExpectProfile(got, largest, smallest, want);

            const int skip = 2, reach = 3;
            recog.ProfileColumnRunsBridged(0, kWidth, y, skip, reach, got, largest, smallest);
            want.clear();
            for (int x = 0; x < kWidth; ++x) {
                int s = 0, e = 0;
                const bool ink = page.ColumnRun(x, y, s, e);
                int v = ink ? e - s : 0;
                if (y - s < reach)
                    v += page.ColumnInk(x, s - skip);
                if (e - y < reach)
                    v += page.ColumnInk(x, e + skip);
                want.push_back(v);
            }
            ExpectProfile(got, largest, smallest, want);
        }
        for (int direction : {1, -1}) {
            TShortRect rect;
            ShortRectSet(rect, 3, 2, 33, 25);
            Profile got(30);
            std::vector<int> want;
            recog.ProfileSlantedColumnRuns(rect, direction, got, largest, smallest);
            for (int x = 3; x < 33; ++x) {
                const int step = (x - 3) * 23 / 30;
                want.push_back(page.ColumnInk(x, direction >= 0 ? 2 + step : 24 - step));
            }
            ExpectProfile(got, largest, smallest, want);
        }
        for (int x : {0, 11, 20}) {
            Profile got(kHeight);
            std::vector<int> want;
            recog.ProfileRowRunsRight(0, kHeight - 1, x, 5, got, largest, smallest);
            for (int y = 0; y < kHeight; ++y) {
                int s = 0, e = 0;
                want.push_back(page.RowRun(x, y, s, e) ? e - std::max(s, 5) : 0);
            }
            ExpectProfile(got, largest, smallest, want);
        }
    }
}

// The brute-force answer of a longest-run search: the values of the positions in scan order, then the mode's tie
// rule.
int BestOf(const std::vector<int>& positions, const std::vector<int>& values, bool last, int fallback)
{
    int best = 0, found = fallback;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (values[i] > 0 && (values[i] > best || (last && values[i] == best))) {
            best = values[i];
            found = positions[i];
        }
    return found;
}

TEST(ProfileMeasures, LongestRunSearchesEqualAPixelScanInEveryMode)
{
    constexpr int kWidth = 31, kHeight = 27;
    for (unsigned seed = 11; seed <= 16; ++seed) {
        SCOPED_TRACE(seed);
        const CRandomPage page(kWidth, kHeight, seed);
        const CRecogPage& recog = page.Page();
        for (int limit : {3, 6, 40}) {
            // Rows [2, 24] through column x.
            for (int x : {4, 15, 27}) {
                std::vector<int> rows, left, right;
                for (int y = 2; y <= 24; ++y) {
                    int s = 0, e = 0;
                    const bool ink = page.RowRun(x, y, s, e) && e - s < limit;
                    rows.push_back(y);
                    left.push_back(ink ? std::min(e, x) - s : 0);
                    right.push_back(ink ? e - std::max(s, x) : 0);
                }
                for (int mode : {0, 1}) {
                    EXPECT_EQ(recog.RowWithLongestRunLeft(2, 24, x, limit, mode), BestOf(rows, left, mode != 0, 2));
                    EXPECT_EQ(recog.RowWithLongestRunRight(2, 24, x, limit, mode), BestOf(rows, right, mode != 0, 2));
                }
            }
            // Columns [3, 26] through row y.
            for (int y : {3, 13, 22}) {
                std::vector<int> columns, below, above;
                const auto measure = [&](int x) {
                    int s = 0, e = 0;
                    const bool ink = page.ColumnRun(x, y, s, e) && e - s < limit;
                    columns.push_back(x);
                    below.push_back(ink ? e - std::max(s, y) : 0);
                    above.push_back(ink ? std::min(e, y) - s : 0);
                };
                for (int x = 3; x <= 26; ++x)
                    measure(x);
                for (int mode : {-1, 1}) {
                    EXPECT_EQ(recog.ColumnWithLongestRunBelow(3, 26, y, limit, mode), BestOf(columns, below, mode > 0, 3));
                    EXPECT_EQ(recog.ColumnWithLongestRunAbove(3, 26, y, limit, mode), BestOf(columns, above, mode > 0, 3));
                }
                // Mode 0 looks outwards from the middle column 14: 14, 14, 13, 15, 12, 16, ... while k < 11.
                columns.clear();
                below.clear();
                above.clear();
                for (int k = 0; k < 23 / 2; ++k) {
                    measure(14 - k);
                    measure(14 + k);
                }
                EXPECT_EQ(recog.ColumnWithLongestRunBelow(3, 26, y, limit, 0), BestOf(columns, below, false, 3));
                EXPECT_EQ(recog.ColumnWithLongestRunAbove(3, 26, y, limit, 0), BestOf(columns, above, false, 3));
            }
        }
    }
}

// Blobs for the dot finder, centred at (cx, cy).
bool Disc(int x, int y, double cx, double cy, double r)
{
    return std::hypot(x - cx, y - cy) <= r;
}

struct TDotRun {
    int result = 0;
    TShortRect found;
};

TDotRun FindDotOn(const std::function<bool(int, int)>& ink, const TShortRect& rect, int minSize, int maxSize,
                  int margin)
{
    auto prepared = recogtest::Prepare(recogtest::MakePage(60, 40, 300, ink));
    Profile rows(64), work(512);
    TDotRun run;
    run.result = prepared.page->FindDot(rect, rows, work, minSize, maxSize, margin, run.found);
    return run;
}

TEST(ProfileMeasures, FindDotGivesADrawnDotWithItsRightEnd)
{
    TShortRect rect;
    ShortRectSet(rect, 10, 5, 45, 35);
    const TDotRun run = FindDotOn([](int x, int y) { return Disc(x, y, 25, 20, 4.5); }, rect, 4, 14, 2);
    EXPECT_EQ(run.result, 30);  // columns 21 .. 29 hold ink
    EXPECT_EQ(run.found, (TShortRect{21, 16, 30, 25}));
}

TEST(ProfileMeasures, ADotTouchingTheRightEdgeNeedsAZeroMargin)
{
    TShortRect rect;
    ShortRectSet(rect, 10, 5, 30, 35);  // the dot's last column is 29
    const auto dot = [](int x, int y) { return Disc(x, y, 25, 20, 4.5); };
    EXPECT_EQ(FindDotOn(dot, rect, 4, 14, 2).result, 0);
    const TDotRun taken = FindDotOn(dot, rect, 4, 14, 0);
    EXPECT_EQ(taken.result, 30);
    EXPECT_EQ(taken.found.right, 30);
}

TEST(ProfileMeasures, FindDotRefusesARingAndAWideBlob)
{
    TShortRect rect;
    ShortRectSet(rect, 5, 2, 55, 38);
    const auto ring = [](int x, int y) { return Disc(x, y, 28, 20, 7.5) && !Disc(x, y, 28, 20, 4.5); };
    EXPECT_EQ(FindDotOn(ring, rect, 4, 16, 0).result, 0);
    // 20 wide and 8 tall: 2.5 times as wide as tall.
    const auto wide = [](int x, int y) {
        const double dx = (x - 28) / 10.0, dy = (y - 20) / 4.0;
        return dx * dx + dy * dy <= 1.0;
    };
    EXPECT_EQ(FindDotOn(wide, rect, 4, 24, 0).result, 0);
    // The same blob at 1.25 to 1 is a dot.
    const auto round = [](int x, int y) {
        const double dx = (x - 28) / 5.0, dy = (y - 20) / 4.0;
        return dx * dx + dy * dy <= 1.0;
    };
    EXPECT_GT(FindDotOn(round, rect, 4, 24, 0).result, 0);
}

TEST(ProfileMeasures, ADotWithOneFlippedPixelInsideIsStillADot)
{
    // An augmentation dot of a thinned, turned page (6 by 6 pixels, columns 22 .. 27 from row 17) with one inner
    // pixel right of its middle flipped to paper, as the degraded page's noise leaves it (seed 5 of the acceptance
    // pages has one at the middle row, column 26). The hole parted its row: the middle row then looked lopsided
    // and the dot was refused. Each of those pixels is flipped in turn; the dot is found with its own columns.
    // (A hole in the middle columns parts a column as well, and the outline's column walk still refuses some.)
    const std::vector<std::pair<int, int>> runs{{23, 27}, {22, 28}, {22, 28}, {22, 28}, {23, 28}, {24, 27}};
    TShortRect rect;
    ShortRectSet(rect, 12, 5, 50, 35);
    for (std::size_t hole = 1; hole + 1 < runs.size(); ++hole)
        for (int x = 25; x + 1 < runs[hole].second; ++x) {
            const int holeY = 17 + static_cast<int>(hole);
            const auto dot = [&](int px, int py) {
                if (py < 17 || py >= 17 + static_cast<int>(runs.size()) || (px == x && py == holeY))
                    return false;
                const auto& [from, to] = runs[static_cast<std::size_t>(py - 17)];
                return px >= from && px < to;
            };
            const TDotRun run = FindDotOn(dot, rect, 3, 12, 0);
            EXPECT_EQ(run.result, 28) << "hole at " << x << "," << holeY;
            EXPECT_EQ(run.found, (TShortRect{22, 17, 28, 23})) << "hole at " << x << "," << holeY;
        }
}

TEST(ProfileMeasures, TwoDotsOnePixelApartStayTwo)
{
    // Two dots of 7 columns with one white column between them: joined they would be wider than a dot, so the
    // first stays a dot of its own.
    TShortRect rect;
    ShortRectSet(rect, 5, 2, 55, 38);
    const auto pair = [](int x, int y) { return Disc(x, y, 20, 20, 3.5) || Disc(x, y, 28, 20, 3.5); };
    const TDotRun run = FindDotOn(pair, rect, 3, 12, 0);
    EXPECT_EQ(run.result, 24);
    EXPECT_EQ(run.found.left, 17);
    EXPECT_EQ(run.found.right, 24);
}

}  // namespace
