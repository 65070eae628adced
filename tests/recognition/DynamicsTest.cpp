// The dynamics and pedal matcher on pages drawn with the music font, its rules on hand-made components, the
// export of what it found, and the multi-measure rest finder.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolMatcher.h"
#include "recognition/symbols/ZoneScanner.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using recogtest::Prepare;
using testsupport::CPageMaker;
using testsupport::EDynamicGlyph;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

struct TGlyphCase {
    EDynamicGlyph glyph;
    const char* name;
    int symbol;  // index in the set's dynamics order; 13 the pedal sign, 14 the star
};

constexpr int kPedal = 13, kStar = 14;
const TGlyphCase kGlyphs[] = {
    {EDynamicGlyph::kP, "p", 3},     {EDynamicGlyph::kPP, "pp", 2},  {EDynamicGlyph::kMP, "mp", 4},
    {EDynamicGlyph::kMF, "mf", 6},   {EDynamicGlyph::kF, "f", 7},    {EDynamicGlyph::kFF, "ff", 8},
    {EDynamicGlyph::kFP, "fp", 5},   {EDynamicGlyph::kSF, "sf", 11}, {EDynamicGlyph::kSFZ, "sfz", 12},
    {EDynamicGlyph::kPedal, "Ped.", kPedal}, {EDynamicGlyph::kPedalUp, "star", kStar},
};

CSymbol& SymbolOf(CLocContext& set, int i)
{
    if (i == kPedal)
        return set.PedalPed();
    if (i == kStar)
        return set.PedalStar();
    return set.Dynamic(i);
}

// Two staves of a page 3 inches wide; the interline is `interline` pixels at `dpi`.
CPageMaker TwoStaves(int dpi, double interline, TStaveSpec& upper)
{
    CPageMaker maker(3 * dpi, 2 * dpi, dpi);
    upper.left = 0.2 * dpi;
    upper.right = 2.8 * dpi;
    upper.top = 0.4 * dpi;
    upper.interline = interline;
    upper.thickness = std::max(1.0, std::round(interline / 8));
    maker.AddStave(upper);
    TStaveSpec lower = upper;
    lower.top = 1.3 * dpi;
    maker.AddStave(lower);
    return maker;
}

struct TMatchedPage {
    recogtest::TPreparedPage prepared;
    CRecogPage& Page() { return *prepared.page; }
    CLocContext& Set() { return Page().GetLocalizers(); }
};

// The page's staves found and its first zone pass run.
void RunFirstPass(TMatchedPage& page)
{
    ASSERT_EQ(page.Page().PrepareRunTables(), 1);
    TRecogPageJob job;
    CZoneScanner scanner(page.Page(), job, page.Page().GetStaveTable(), page.Set());
    scanner.SetFlags(CZoneScanner::kFirstPassFlags);
    scanner.ScanAllZones();
}

// Where the glyph lands: the index of the kind holding one item that covers the glyph's centre (13 the pedal
// sign, 14 the star), -1 when no kind holds any item; -2 when items landed elsewhere or more than one.
int Taker(CLocContext& set, const TSignBox& box)
{
    int taker = -1;
    for (int i = 0; i <= kStar; ++i) {
        CSymbol& symbol = SymbolOf(set, i);
        for (int j = 0; j < symbol.GetCount(); ++j) {
            if (taker != -1 || !recogtest::CoversCentre(symbol.GetAt(j).rect.ToShort(), box))
                return -2;
            taker = i;
        }
    }
    return taker;
}

struct TSizeCase {
    int dpi;
    double interline;
};

class DynamicsGlyphs : public ::testing::TestWithParam<TSizeCase> {};

// Every mark of the music font below the upper of two staves, at its staff's size, alone on its page: the first
// zone pass gives it to its own kind, or, where the font's letter misses the kind's rules, to no kind at all (never
// to another one). The misses, measured at these sizes: the Ped. glyph is 4.08 spaces wide, beyond the pedal
// sign's 3.8 (and its d stands taller than its P, against the sign's tallest column in its left third); sfz lies
// 58 to 63 from its template (20 accepted); the bowl of the p stands lower than 0.8 of its
// stem from 30 pixels a space (p, and the second letter of mp also at 21); sf's spine is as thick as its top at 10
// and 30.
TEST_P(DynamicsGlyphs, TheFirstZonePassGivesEachMarkToItsKind)
{
    const TSizeCase size = GetParam();
    const int s = static_cast<int>(size.interline);
    const auto expected = [&](const TGlyphCase& c) {
        if (c.symbol == kPedal || c.symbol == 12)
            return -1;
        if ((c.symbol == 3 && s >= 30) || (c.symbol == 4 && s >= 21) || (c.symbol == 11 && s != 21))
            return -1;
        return c.symbol;
    };
    for (const TGlyphCase& c : kGlyphs) {
        TStaveSpec stave;
        CPageMaker maker = TwoStaves(size.dpi, size.interline, stave);
        const TSignBox box = maker.AddDynamic(0, 1.2 * size.dpi, 13, c.glyph);
        TMatchedPage page{Prepare(maker.Draw().image)};
        RunFirstPass(page);
        ASSERT_EQ(page.Page().GetStaveTable().records[0].lineDistance, s);
        EXPECT_EQ(Taker(page.Set(), box), expected(c)) << c.name << " at " << s << " pixels a space";
        page.Set().RemoveAll();
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeStaffSizes, DynamicsGlyphs,
                         ::testing::Values(TSizeCase{150, 10}, TSizeCase{300, 21}, TSizeCase{600, 30}));

// A page with marks between two staves at 300 dpi, prepared for the matcher's own calls.
struct TMatcherPage {
    TMatchedPage page;
    TSignBox p, left, star, low;
};

std::unique_ptr<TMatcherPage> MatcherPage()
{
    TStaveSpec stave;
    CPageMaker maker = TwoStaves(300, 21, stave);
    auto out = std::make_unique<TMatcherPage>();
    out->p = maker.AddDynamic(0, 300, 13, EDynamicGlyph::kP);
    // Two p's side by side with a column of paper between them: the right one's doubled region holds both.
    out->left = maker.AddDynamic(0, 500, 13, EDynamicGlyph::kP);
    maker.AddDynamic(0, out->left.right, 13, EDynamicGlyph::kP);
    out->star = maker.AddDynamic(0, 700, 13, EDynamicGlyph::kPedalUp);
    // An f hanging across the bottom line of the upper stave.
    out->low = maker.AddDynamic(0, 800, 9, EDynamicGlyph::kF);
    out->page.prepared = Prepare(maker.Draw().image);
    EXPECT_EQ(out->page.Page().PrepareRunTables(), 1);
    return out;
}

TEST(SymbolMatcher, AComponentInsideAnExaminedOneIsSkippedAndCounted)
{
    auto m = MatcherPage();
    CSymbolMatcher matcher(m->page.Page().GetRunImage(), m->page.Page().GetStaveTable(), m->page.Set(), true);
    TLocRect r = TLocRect::From(recogtest::ShortOf(m->p));
    ASSERT_TRUE(matcher.Classify(r, 0));
    EXPECT_EQ(m->page.Set().Dynamic(3).GetCount(), 1);
    // A piece inside it on the same stave is not looked at again; on another stave it is.
    TLocRect inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    EXPECT_FALSE(matcher.Classify(inside, 0));
    EXPECT_EQ(matcher.GetSkippedCount(), 1);
    EXPECT_EQ(matcher.GetComponentCount(), 2);
    TLocRect elsewhere{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    EXPECT_FALSE(matcher.Classify(elsewhere, 1));
    EXPECT_EQ(matcher.GetSkippedCount(), 1);
    // A rectangle on a recognised mark becomes that mark's rectangle and is refused.
    TLocRect over{r.right - 1, r.top, r.right + 30, r.bottom};
    EXPECT_FALSE(matcher.Classify(over, 0));
    EXPECT_EQ(over, m->page.Set().Dynamic(3).GetAt(0).rect);
    EXPECT_EQ(m->page.Set().Dynamic(3).GetCount(), 1);
}

TEST(SymbolMatcher, APWhoseDoubledRegionReadsAsPpGoesToPpWithThatRegion)
{
    auto m = MatcherPage();
    CLocContext& set = m->page.Set();
    CSymbolMatcher matcher(m->page.Page().GetRunImage(), m->page.Page().GetStaveTable(), set, true);
    TLocRect right = TLocRect::From(recogtest::ShortOf(m->left));
    const int width = right.Width();
    right.left += width;
    right.right += width;
    ASSERT_TRUE(matcher.Classify(right, 0));
    EXPECT_EQ(set.Dynamic(3).GetCount(), 0) << "not a p";
    ASSERT_EQ(set.Dynamic(2).GetCount(), 1);
    const TLocRect pp = set.Dynamic(2).GetAt(0).rect;
    EXPECT_TRUE(recogtest::CoversCentre(pp.ToShort(), m->left));
    EXPECT_GE(pp.right, right.right - 1);
}

TEST(SymbolMatcher, PedalMarksAreTriedOnlyWithThePedalsOption)
{
    for (bool pedals : {false, true}) {
        auto m = MatcherPage();
        CLocContext& set = m->page.Set();
        CSymbolMatcher matcher(m->page.Page().GetRunImage(), m->page.Page().GetStaveTable(), set, pedals);
        TLocRect r = TLocRect::From(recogtest::ShortOf(m->star));
        EXPECT_EQ(matcher.Classify(r, 0), pedals);
        EXPECT_EQ(set.PedalStar().GetCount(), pedals ? 1 : 0);
        for (int i = 0; i < CLocContext::kDynamics; ++i)
            EXPECT_EQ(set.Dynamic(i).GetCount(), 0);
    }
}

TEST(SymbolMatcher, AComponentAcrossItsStavesBottomLineIsNoMark)
{
    auto m = MatcherPage();
    CSymbolMatcher matcher(m->page.Page().GetRunImage(), m->page.Page().GetStaveTable(), m->page.Set(), true);
    TLocRect r = TLocRect::From(recogtest::ShortOf(m->low));
    TLocRect fitted = r;
    EXPECT_FALSE(matcher.FitToInk(fitted, 0));
    EXPECT_FALSE(matcher.Classify(r, 0));
    EXPECT_EQ(m->page.Set().Dynamic(7).GetCount(), 0);
    // The refused rectangle is remembered: a piece of it is skipped.
    TLocRect piece{r.left + 1, r.top + 1, r.left + 5, r.top + 5};
    EXPECT_FALSE(matcher.Classify(piece, 0));
    EXPECT_EQ(matcher.GetSkippedCount(), 1);
}

TEST(SymbolMatcher, NothingAtTheLargestDistanceIsTaken)
{
    // Every kind's own limit lies below the matcher's 80, so a distance of 80 can never win.
    CLocContext set(nullptr, nullptr, nullptr);
    for (int i = 0; i < CLocContext::kDynamics; ++i)
        EXPECT_LT(set.Dynamic(i).GetThreshold(), CSymbolMatcher::kLargestDistance) << i;
    EXPECT_LT(set.PedalPed().GetThreshold(), CSymbolMatcher::kLargestDistance);
    EXPECT_LT(set.PedalStar().GetThreshold(), CSymbolMatcher::kLargestDistance);
}

// What the page's dynamics and pedal kinds hold goes out as dynamics of their kinds and pedal presses and
// releases, sorted per stave; sf and sfz and the items of a stave the builder does not have stay behind.
TEST(DynamicsExport, KindsAndPedalsGoOutOnTheirStaves)
{
    CLocContext set(nullptr, nullptr, nullptr);
    set.Dynamic(3).AddItem(0, {100, 10, 120, 30});  // p
    set.Dynamic(6).AddItem(0, {300, 10, 340, 30});  // mf
    set.Dynamic(8).AddItem(1, {200, 10, 240, 30});  // ff
    set.Dynamic(8).AddItem(5, {200, 10, 240, 30});  // ff on a stave the builder lacks
    set.Dynamic(11).AddItem(0, {400, 10, 440, 30}); // sf
    set.Dynamic(12).AddItem(0, {500, 10, 540, 30}); // sfz
    set.PedalPed().AddItem(1, {50, 10, 120, 30});
    set.PedalStar().AddItem(1, {150, 10, 170, 30});
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log, 2);
    set.ExportAll(builder, 0);
    std::vector<std::string> made;
    for (const std::string& line : log)
        if (line.rfind("seek", 0) != 0)
            made.push_back(line);
    EXPECT_EQ(made, (std::vector<std::string>{"pedal 50 1", "pedal 150 0", "dynamic 100 5", "dynamic 300 7",
                                              "dynamic 200 9"}));
    EXPECT_EQ(static_cast<CDynamicSymbol&>(set.Dynamic(3)).GetKind(), 5);
    EXPECT_EQ(static_cast<CDynamicSymbol&>(set.Dynamic(5)).GetKind(), 15);
    EXPECT_EQ(static_cast<CDynamicSymbol&>(set.Dynamic(0)).GetKind(), 5) << "a kind without a code reads as piano";
    set.RemoveAll();
}

}  // namespace
