// The dynamics and pedal matcher on pages drawn with the music font, its rules on hand-made components, the
// export of what it found, and the multi-measure rest finder.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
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
#include "tests/support/TestFolders.h"

namespace {

using recogtest::LevelStave;
using recogtest::MakePage;
using recogtest::Prepare;
using recogtest::ReadPlainPbm;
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

// Two staves of a page `inches` wide; the interline is `interline` pixels at `dpi`.
CPageMaker TwoStaves(int dpi, double interline, TStaveSpec& upper, double inches = 3)
{
    CPageMaker maker(static_cast<int>(inches * dpi), 2 * dpi, dpi);
    upper.left = 0.2 * dpi;
    upper.right = (inches - 0.2) * dpi;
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

// The kinds holding items, by name (empty when none does).
std::string Takers(CLocContext& set)
{
    static const char* const names[] = {"pppp", "ppp", "pp", "p",  "mp",   "fp",  "mf",  "f",
                                        "ff",   "fff", "ffff", "sf", "sfz", "Ped.", "star"};
    std::string out;
    for (int i = 0; i <= kStar; ++i)
        if (SymbolOf(set, i).GetCount() > 0)
            out += std::string(out.empty() ? "" : " ") + names[i];
    return out;
}

// A resolution and a staff size (the interline in millimetres).
struct TSizeCase {
    int dpi;
    double millimetres;
    double Interline() const { return dpi * millimetres / 25.4; }
};

void PrintTo(const TSizeCase& c, std::ostream* os)
{
    *os << c.dpi << " dpi, " << c.millimetres << " mm";
}

const TSizeCase kSizes[] = {{150, 1.25}, {150, 1.75}, {150, 2.25}, {300, 1.25}, {300, 1.75},
                            {300, 2.25}, {600, 1.25}, {600, 1.75}, {600, 2.25}};

class DynamicsGlyphs : public ::testing::TestWithParam<TSizeCase> {};

// Every mark of the music font three spaces below the upper of two staves, at its staff's size, alone on its page:
// the first zone pass gives it to its own kind.
TEST_P(DynamicsGlyphs, TheFirstZonePassGivesEachMarkToItsKind)
{
    const TSizeCase size = GetParam();
    for (const TGlyphCase& c : kGlyphs) {
        TStaveSpec stave;
        CPageMaker maker = TwoStaves(size.dpi, size.Interline(), stave);
        const TSignBox box = maker.AddDynamic(0, 1.2 * size.dpi, 14, c.glyph);
        TMatchedPage page{Prepare(maker.Draw().image)};
        RunFirstPass(page);
        EXPECT_EQ(Taker(page.Set(), box), c.symbol) << c.name << " (taken: " << Takers(page.Set()) << ")";
        page.Set().RemoveAll();
    }
}

// Signs that look like dynamics or pedal marks: letters and marks of the music font, letters and numbers of a text
// font. A text is given as its letters and its height in spaces.
struct TLookAlike {
    const char* name;
    char32_t glyph;
    const char* text;
};

const TLookAlike kLookAlikes[] = {
    {"m", 0xE521, nullptr},       {"r", 0xE523, nullptr},        {"s", 0xE524, nullptr},
    {"z", 0xE525, nullptr},       {"n", 0xE526, nullptr},        {"pppp", 0xE529, nullptr},
    {"fff", 0xE530, nullptr},     {"ffff", 0xE531, nullptr},     {"sffz", 0xE53B, nullptr},
    {"sfpp", 0xE538, nullptr},    {"P", 0xE651, nullptr},        {"half pedal", 0xE656, nullptr},
    {"Sost.", 0xE659, nullptr},   {"3 of a time", 0xE083, nullptr}, {"5 of a time", 0xE085, nullptr},
    {"8 of a time", 0xE088, nullptr}, {"tuplet 3", 0xE883, nullptr}, {"sharp", 0xE262, nullptr},
    {"flat", 0xE260, nullptr},    {"natural", 0xE261, nullptr},  {"quarter rest", 0xE4E5, nullptr},
    {"eighth rest", 0xE4E6, nullptr}, {"fermata", 0xE4C0, nullptr}, {"segno", 0xE047, nullptr},
    {"coda", 0xE048, nullptr},    {"trill", 0xE566, nullptr},    {"turn", 0xE567, nullptr},
    {"mordent", 0xE56C, nullptr}, {"accent", 0xE4A0, nullptr},   {"breath mark", 0xE4CE, nullptr},
    {"text a", 0, "a"},           {"text b", 0, "b"},            {"text d", 0, "d"},
    {"text g", 0, "g"},           {"text q", 0, "q"},            {"text x", 0, "x"},
    {"text k", 0, "k"},           {"text h", 0, "h"},            {"text y", 0, "y"},
    {"text R", 0, "R"},           {"text S", 0, "S"},            {"text Z", 0, "Z"},
    {"text B", 0, "B"},           {"text 3", 0, "3"},            {"text 6", 0, "6"},
    {"text 8", 0, "8"},           {"text 12", 0, "12"},          {"text dolce", 0, "dolce"},
    {"text %", 0, "%"},           {"text &", 0, "&"},            {"text bp", 0, "bp"},
    {"text qp", 0, "qp"},         {"text dp", 0, "dp"},          {"text op", 0, "op"},
};

class DynamicsLookAlikes : public ::testing::TestWithParam<TSizeCase> {};

// Each look-alike alone under a stave at the marks' place and size (texts 2.5 spaces high), eight to a page seven
// spaces apart: no dynamics or pedal kind takes any of them.
TEST_P(DynamicsLookAlikes, NoKindTakesThem)
{
    const TSizeCase size = GetParam();
    const double sp = size.Interline();
    constexpr std::size_t kPerPage = 8;
    for (std::size_t first = 0; first < std::size(kLookAlikes); first += kPerPage) {
        TStaveSpec stave;
        CPageMaker maker = TwoStaves(size.dpi, sp, stave, 0.6 + 7 * kPerPage * sp / size.dpi);
        std::string names;
        for (std::size_t i = first; i < std::min(first + kPerPage, std::size(kLookAlikes)); ++i) {
            const TLookAlike& c = kLookAlikes[i];
            const double x = stave.left + (1 + 7 * static_cast<double>(i - first)) * sp;
            if (c.text)
                maker.AddText(x, stave.LineCentre(4) + 3 * sp, c.text, static_cast<int>(2.5 * sp));
            else
                maker.AddGlyphFrom(0, x, 14, c.glyph);
            names += std::string(names.empty() ? "" : ", ") + c.name;
        }
        TMatchedPage page{Prepare(maker.Draw().image)};
        RunFirstPass(page);
        EXPECT_EQ(Takers(page.Set()), "") << names;
        page.Set().RemoveAll();
    }
}

INSTANTIATE_TEST_SUITE_P(ThreeResolutionsAndStaffSizes, DynamicsGlyphs, ::testing::ValuesIn(kSizes));
INSTANTIATE_TEST_SUITE_P(ThreeResolutionsAndStaffSizes, DynamicsLookAlikes, ::testing::ValuesIn(kSizes));

// A mark followed closely by a word of a lighter text ("p espressivo") keeps its kind, and so does one followed by
// a hairpin's thin lines: neither is a letter of the mark's weight.
TEST_P(DynamicsGlyphs, AMarkBeforeALighterWordOrAHairpinStaysAMark)
{
    const TSizeCase size = GetParam();
    const double sp = size.Interline();
    for (const bool hairpin : {false, true}) {
        TStaveSpec stave;
        CPageMaker maker = TwoStaves(size.dpi, sp, stave);
        const TSignBox box = maker.AddDynamic(0, 1.2 * size.dpi, 14, EDynamicGlyph::kP);
        if (hairpin)
            maker.AddHairpin(box.right + 0.3 * sp, box.right + 6 * sp, (box.top + box.bottom) / 2, sp, true,
                             std::max(1.0, sp / 10));
        else
            maker.AddText(box.right + 0.2 * sp, box.bottom - 0.3 * sp, "espressivo", static_cast<int>(2 * sp));
        TMatchedPage page{Prepare(maker.Draw().image)};
        RunFirstPass(page);
        EXPECT_EQ(Taker(page.Set(), box), 3) << (hairpin ? "p and hairpin" : "p espressivo") << " (taken: "
                                             << Takers(page.Set()) << ")";
        page.Set().RemoveAll();
    }
}

// A dotted eighth two and three ledger lines below the stave, with a sharp and a staccato dot below: the sharp, the
// ledger lines, the head and the dot form one component between the staves whose size and moments are an sfz's. No
// kind takes it (an sfz item would cut the chord's stem short).
TEST_P(DynamicsGlyphs, ANoteOnLedgerLinesIsNoMark)
{
    const TSizeCase size = GetParam();
    for (int step : {12, 14}) {
        TStaveSpec stave;
        CPageMaker maker = TwoStaves(size.dpi, size.Interline(), stave);
        testsupport::TChordSpec chord;
        chord.stave = 0;
        chord.x = 1.2 * size.dpi;
        chord.stem = 1;
        chord.flags = 1;
        chord.heads.push_back({step, true, testsupport::EHeadKind::kFilled, 1});
        const int index = maker.AddChord(chord);
        maker.AddAccidental(index, 0, 0xE262);
        maker.AddChordMark(index, 0xE4A3, false);
        TMatchedPage page{Prepare(maker.Draw().image)};
        RunFirstPass(page);
        EXPECT_EQ(Takers(page.Set()), "") << "head on step " << step;
        page.Set().RemoveAll();
    }
}

// The font's pp at 150 dpi and 1.375 mm is 1.62 spaces high, within the pedal sign's sizes, and lies nearer the
// sign's template than pp's: the sign's rule that no column fills most of its height leaves it to pp.
TEST(DynamicsGlyphs, APpOfThePedalSignsSizeStaysPp)
{
    const TSizeCase size{150, 1.375};
    TStaveSpec stave;
    CPageMaker maker = TwoStaves(size.dpi, size.Interline(), stave);
    const TSignBox box = maker.AddDynamic(0, 1.2 * size.dpi, 14, EDynamicGlyph::kPP);
    TMatchedPage page{Prepare(maker.Draw().image)};
    RunFirstPass(page);
    EXPECT_EQ(Taker(page.Set(), box), 2) << Takers(page.Set());
    page.Set().RemoveAll();
}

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

// A tempo heading set in bold italics by another program, cut out of its page ("Un poco più", tests/data's engraved
// fixtures): the p of "poco" and of "più" have the moments of a p, but the letters after them follow within a
// letter's gap with strokes as heavy: they are words' first letters, and no kind takes them.
TEST(SymbolMatcher, TheFirstLetterOfATempoWordIsNoMark)
{
    const auto cut = ReadPlainPbm(testsupport::TestDataFile("recognition/engraved-fixtures/leipzig-poco-piu.pbm"));
    ASSERT_EQ(cut.size(), 56u);
    const int ox = 100, oy = 100, spacing = 21;
    auto prepared = Prepare(MakePage(600, 400, 300, [&](int x, int y) {
        const int cx = x - ox, cy = y - oy;
        if (cx >= 0 && cy >= 0 && cy < static_cast<int>(cut.size()) && cx < static_cast<int>(cut[0].size()))
            return static_cast<bool>(cut[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)]);
        return false;
    }));
    TStaveTable table;
    table.count = 1;
    table.records[0] = LevelStave(40, 560, oy + 56 + 2 * spacing, spacing, 8);
    CLocContext& set = prepared.page->GetLocalizers();
    CSymbolMatcher matcher(prepared.page->GetRunImage(), table, set, false);
    // The two p's in the cut: [112, 134) and [211, 238) across, [12, 44) down.
    for (const int left : {112, 211}) {
        TLocRect r{ox + left, oy + 12, ox + left + 25, oy + 44};
        EXPECT_FALSE(matcher.Classify(r, 0)) << left;
    }
    EXPECT_EQ(Takers(set), "");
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
    // The refused rectangle is remembered: a piece of it is skipped, wherever in it the piece lies (the examined
    // rectangles are found by the corner of the piece), and one reaching a pixel out of it is not.
    ASSERT_GT(r.Height(), 40) << "the rectangle spans more than one cell of the matcher's grid";
    const TLocRect pieces[] = {
        {r.left + 1, r.top + 1, r.left + 5, r.top + 5},
        {r.right - 5, r.bottom - 5, r.right, r.bottom},
        {r.left, r.bottom - 4, r.left + 4, r.bottom},
        {r.right - 4, r.top, r.right, r.top + 4},
    };
    int skipped = 0;
    for (TLocRect piece : pieces) {
        EXPECT_FALSE(matcher.Classify(piece, 0));
        EXPECT_EQ(matcher.GetSkippedCount(), ++skipped) << piece.left << ',' << piece.top;
    }
    TLocRect out{r.right - 4, r.bottom - 4, r.right + 1, r.bottom};
    matcher.Classify(out, 0);
    EXPECT_EQ(matcher.GetSkippedCount(), skipped) << "a piece reaching out of it is looked at";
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
