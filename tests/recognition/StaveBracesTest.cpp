// The brace finder: the curve tests on depth profiles of known shape, the stretches of a projection, and drawn
// pages whose systems carry a brace, a bracket or neither, at three resolutions.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/StaveTruth.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::TStaveSpec;

namespace {

// A recogniser on a small blank page at 300 dpi (line unit 4): the fits need the page's unit.
recogtest::TPreparedPage BlankPage()
{
    return recogtest::Prepare(recogtest::MakePage(64, 64, 300, [](int, int) { return false; }));
}

// A depth profile of `height` entries: a·i² + b·i + c rounded, for i from 1 while it stays above 0 and i < `stop`,
// zero after; entry 0 is `first`.
std::vector<std::int16_t> Profile(int height, double a, double b, double c, int first, int stop)
{
    std::vector<std::int16_t> profile(static_cast<std::size_t>(height), 0);
    profile[0] = static_cast<std::int16_t>(first);
    for (int i = 1; i < height && i < stop; ++i) {
        const long v = std::lround(a * i * i + b * i + c);
        if (v <= 0)
            break;
        profile[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(v);
    }
    return profile;
}

TEST(BraceCurves, LinesAndParabolasOfABraceHalfPassAndStraightStrokesDoNot)
{
    struct TCase {
        const char* name;
        int height;
        double a, b, c;
        int first, stop;
        bool stave, space;
    };
    // A slight downward bend (a < 0) keeps the straight-line cases off the parabola rule, which asks for a > 0. The
    // parabola cases run over the whole height, falling and rising again, so that no straight line fits them.
    const TCase cases[] = {
        {"line of slope -0.3", 80, -0.0005, -0.3, 20, 20, 999, true, true},
        {"line of slope -0.3, too few points for the height", 400, -0.0005, -0.3, 20, 20, 999, false, false},
        {"flat profile of a straight stroke", 80, 0, 0, 12, 12, 999, false, false},
        {"flat profile ending at half height", 80, 0, 0, 12, 12, 40, false, false},
        {"line falling too steeply", 60, 0, -2, 40, 40, 999, false, false},
        {"parabola inside the bounds", 120, 0.012, -1.15, 30, 30, 999, true, true},
        {"parabola with a constant between the two limits", 120, 0.01, -1.1, 35, 35, 999, false, true},
        {"parabola with a constant over both limits", 120, 0.01, -1.1, 45, 45, 999, false, false},
    };
    recogtest::TPreparedPage prepared = BlankPage();
    const CRecogPage& page = *prepared.page;
    ASSERT_EQ(page.GetUnit(), 4);
    for (const TCase& c : cases) {
        TShortRect rect;
        ShortRectSet(rect, 10, 10, 40, 10 + c.height);
        const std::vector<std::int16_t> profile = Profile(c.height, c.a, c.b, c.c, c.first, c.stop);
        EXPECT_EQ(page.TestStaveStartCurve(rect, profile), c.stave) << c.name;
        EXPECT_EQ(page.TestSpaceStartCurve(rect, profile), c.space) << c.name;
    }
}

TEST(BraceCurves, AProfileTooShortToFitIsRefused)
{
    recogtest::TPreparedPage prepared = BlankPage();
    TShortRect rect;
    ShortRectSet(rect, 0, 0, 10, 2);
    const std::vector<std::int16_t> tiny = {5, 3};
    EXPECT_FALSE(prepared.page->TestStaveStartCurve(rect, tiny));
    EXPECT_FALSE(prepared.page->TestSpaceStartCurve(rect, {}));
}

std::string Describe(const TBraceStretchList& list)
{
    std::string text;
    for (int i = 0; i < list.count; ++i)
        text += "(" + std::to_string(list[i].left) + "," + std::to_string(list[i].right) + ") ";
    return text;
}

TEST(BraceStretches, StretchesAreFoundRightToLeftAndTheWalkStopsAtTheLeftEdgeOrAFullList)
{
    struct TCase {
        const char* name;
        std::vector<std::int16_t> projection;  // from column 100
        int level;
        std::vector<std::pair<int, int>> expected;  // (left, right), rightmost first
    };
    const TCase cases[] = {
        // Square sides: the left end is the column before the plateau; the right end walks one column over the
        // drop, to the first column after it. The walk then runs out at the left edge, leaving (edge, edge).
        {"two square plateaus", {0, 0, 9, 9, 9, 0, 0, 0, 9, 9, 0, 0}, 5, {{107, 110}, {101, 105}, {100, 100}}},
        {"a plateau at the left edge", {9, 9, 9, 0, 0, 0, 0, 0}, 5, {{100, 103}}},
        {"nothing at the level", {1, 2, 1, 0, 2, 1}, 5, {{100, 100}}},
        {"five plateaus, the list holds four",
         {0, 9, 9, 0, 0, 0, 9, 9, 0, 0, 0, 9, 9, 0, 0, 0, 9, 9, 0, 0, 0, 9, 9, 0, 0, 0}, 5,
         {{120, 123}, {115, 118}, {110, 113}, {105, 108}}},
        // Ink falling off in a long slope right of the stretch: the right end follows the fall to its foot.
        {"a slope on the right", {0, 0, 0, 9, 9, 9, 6, 4, 2, 1, 0, 0, 0}, 5, {{102, 110}, {100, 100}}},
    };
    for (const TCase& c : cases) {
        TShortRect rect;
        ShortRectSet(rect, 100, 0, 100 + static_cast<int>(c.projection.size()), 20);
        TBraceStretchList list;
        CRecogPage::FindProfileEdges(list, c.projection, rect, rect.right - 1, c.level);
        ASSERT_EQ(list.count, static_cast<int>(c.expected.size())) << c.name << ": " << Describe(list);
        for (int i = 0; i < list.count; ++i) {
            EXPECT_EQ(list[i].left, c.expected[static_cast<std::size_t>(i)].first) << c.name << ": " << Describe(list);
            EXPECT_EQ(list[i].right, c.expected[static_cast<std::size_t>(i)].second) << c.name << ": "
                                                                                      << Describe(list);
        }
    }
}

// A page of three systems of joined staves, a piano's spacing (a stave's top line ten spaces below the one above),
// with one barline through each system and one at its end. The first system carries a brace over its first two
// staves, the second a bracket over all of its staves, the third neither.
CPageMaker BracePage(int dpi, int perSystem)
{
    const double sp = std::round(0.07 * dpi);
    const double thickness = std::max(1.0, std::round(sp * 0.13)), bar = std::max(1.0, std::round(sp * 0.16));
    CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(11.0 * dpi)), dpi);
    const double left = 0.8 * dpi, right = std::round(7.67 * dpi);
    double top = 0.6 * dpi;
    for (int system = 0; system < 3; ++system) {
        const int first = maker.AddStave({left, right, top, sp, thickness, 5});
        for (int s = 1; s < perSystem; ++s)
            maker.AddStave({left, right, top + s * 10 * sp, sp, thickness, 5});
        const int last = first + perSystem - 1;
        maker.JoinSystem(first, last, bar);
        maker.AddBarline(first, last, std::round((left + right) / 2), bar);
        maker.AddBarline(first, last, right - bar / 2, bar);
        if (system == 0)
            maker.AddBrace(first, first + 1);
        else if (system == 1)
            maker.AddBracket(first, last);
        top += (perSystem * 10 + 4) * sp;
    }
    return maker;
}

struct TBraceCase {
    int dpi;
    int perSystem;
    double flipRate;
};

class BracePages : public ::testing::TestWithParam<TBraceCase> {};

TEST_P(BracePages, BracesSetCurveFlagsAndBracketsLinkFlagsOnTheirStavesOnly)
{
    const TBraceCase c = GetParam();
    CPageMaker maker = BracePage(c.dpi, c.perSystem);
    maker.SetNoise({.seed = 3, .flipRate = c.flipRate});
    recogtest::TDrawn drawn = recogtest::Draw(maker);
    CRecogPage& page = *drawn.page.page;
    ASSERT_EQ(page.PrepareRunTables(), 1);
    TStaveTable& table = page.GetStaveTable();
    const int staves = 3 * c.perSystem;
    ASSERT_EQ(table.count, staves);
    // Words left over from an earlier look are cleared by the finder.
    for (int s = 0; s < staves; ++s) {
        table.records[static_cast<std::size_t>(s)].braceCurveFlags = 4 | 8;
        table.records[static_cast<std::size_t>(s)].braceLinkFlags = 4 | 8;
    }
    ASSERT_EQ(page.GetBarlines(table), 1);
    // Bit 4 links a stave to the stave below, bit 8 to the stave above: the brace joins the first two staves of the
    // first system; the bracket links every neighbouring pair of the second.
    std::vector<int> curve(static_cast<std::size_t>(staves), 0), link(static_cast<std::size_t>(staves), 0);
    curve[0] = 4;
    curve[1] = 8;
    for (int s = c.perSystem; s + 1 < 2 * c.perSystem; ++s) {
        link[static_cast<std::size_t>(s)] |= 4;
        link[static_cast<std::size_t>(s) + 1] |= 8;
    }
    for (int s = 0; s < staves; ++s) {
        const TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
        EXPECT_EQ(stave.braceCurveFlags, curve[static_cast<std::size_t>(s)]) << c.dpi << " dpi, stave " << s;
        EXPECT_EQ(stave.braceLinkFlags, link[static_cast<std::size_t>(s)]) << c.dpi << " dpi, stave " << s;
        EXPECT_GT(stave.columnInk, 0) << "the column ink stays for the later stages";
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BracePages,
                         ::testing::Values(TBraceCase{150, 2, 0}, TBraceCase{300, 2, 0}, TBraceCase{600, 2, 0},
                                           TBraceCase{300, 3, 0}, TBraceCase{300, 2, 0.0005},
                                           TBraceCase{150, 2, 0.0005}));

}  // namespace
