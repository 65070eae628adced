// The arc, hairpin and ending detector on drawn pages: the scan of a stave's band, slur and tie arcs over, under
// and inside the stave, hairpins, endings, the pruning of opposite arcs, and the export to a recording builder.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/SymbolWork.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

// After the recognition headers, whose members Qt's keyword macros would rename.
#include <QFont>
#include <QFontMetricsF>

namespace {

using testsupport::CPageMaker;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

// A drawn page whose recogniser knows its staves, with the measures of each stave set.
struct TArcPage {
    testsupport::TDrawnPage drawn;
    recogtest::TPreparedPage prepared;

    CLocContext& Set() { return prepared.page->GetLocalizers(); }
    CArcDetector& Detector() { return Set().GetArcDetector(); }
    TStaveTable& Table() { return prepared.page->GetStaveTable(); }
    std::vector<std::unique_ptr<CArcheInfo>>& Arcs() { return Detector().Arcs(); }
    std::string Dump()
    {
        std::string s;
        for (const auto& a : Arcs())
            s += "kind " + std::to_string(a->kind) + " staff " + std::to_string(a->staff) + " box " +
                 std::to_string(a->box.left) + "," + std::to_string(a->box.top) + "," + std::to_string(a->box.right) +
                 "," + std::to_string(a->box.bottom) + " ends " + std::to_string(a->leftEnd.x) + "," +
                 std::to_string(a->leftEnd.y) + " " + std::to_string(a->rightEnd.x) + "," +
                 std::to_string(a->rightEnd.y) + " down " + std::to_string(a->bowsDown) + "\n";
        return s;
    }
};

// `thinner`: every stroke of the drawn page a pixel thinner, as on a degraded page.
std::unique_ptr<TArcPage> Build(const CPageMaker& maker, const TRecogOptions& options = {}, bool thinner = false)
{
    auto page = std::make_unique<TArcPage>();
    page->drawn = maker.Draw();
    if (thinner)
        testsupport::ChangePageStrokes(*page->drawn.image, false);
    page->prepared.image = std::move(page->drawn.image);
    EXPECT_TRUE(page->prepared.page->SetUpPage(page->prepared.image.get(), options));
    EXPECT_TRUE(page->prepared.page->BuildRunTables());
    TStaveTable& table = page->Table();
    const auto& staves = page->drawn.truth.staves;
    table.count = static_cast<int>(staves.size());
    for (std::size_t k = 0; k < staves.size(); ++k) {
        table.records[k] = recogtest::LevelStave(static_cast<int>(staves[k].left), static_cast<int>(staves[k].right),
                                                 static_cast<int>(std::lround(staves[k].top)),
                                                 static_cast<int>(staves[k].interline),
                                                 static_cast<int>(5 * staves[k].thickness));
        const auto [w1, w2] = CRecogPage::HeadSizes(4 * static_cast<int>(staves[k].interline));
        page->Set().UpdateStaveMeasures(static_cast<int>(k), &table.records[k], &page->prepared.page->GetGeometry(),
                                        static_cast<std::uint8_t>(w1), static_cast<std::uint8_t>(w2));
        page->Set().GetStave(static_cast<int>(k)).GetMeasures().SetTransformBuffers(&page->Set().GetTransformBuffers());
    }
    return page;
}

// Two staves of a page 6 inches wide, staff space `space`.
CPageMaker TwoStaves(double space = 21)
{
    CPageMaker maker(1800, 1000, 300);
    maker.AddStave({90, 1710, 250, space, 3, 5});
    maker.AddStave({90, 1710, 600, space, 3, 5});
    return maker;
}


// The arcs of `page` of one kind class: hairpins or slurs and ties.
std::vector<const CArcheInfo*> Found(TArcPage& page, bool hairpins)
{
    std::vector<const CArcheInfo*> found;
    for (const auto& arc : page.Arcs())
        if (arc->IsHairpin() == hairpins)
            found.push_back(arc.get());
    return found;
}

// The detector on a page: run over its staves.
std::unique_ptr<TArcPage> Detect(const CPageMaker& maker, const TRecogOptions& options = {}, bool thinner = false)
{
    auto page = Build(maker, options, thinner);
    page->Detector().Run(page->Table());
    return page;
}

// A tuplet's number as the score painter sets it (bold italic serif, 36 pixels), centred on column 400 with its
// baseline on row `baseline`.
void AddTupletNumber(CPageMaker& maker, const char* text, double baseline)
{
    QFont font("Liberation Serif");
    font.setPixelSize(36);
    font.setBold(true);
    font.setItalic(true);
    const double advance = QFontMetricsF(font).horizontalAdvance(QString::fromLatin1(text));
    maker.AddText(400 - advance / 2, baseline, text, 36, true);
}

TEST(ArcDetector, TiesAndSlursOverUnderAndInsideTheStaveGiveOneCandidateEachAtThreeSizes)
{
    for (double space : {16.0, 21.0, 27.0}) {
        for (bool degraded : {false, true}) {
            SCOPED_TRACE("space " + std::to_string(space) + (degraded ? " degraded" : " clean"));
            const double top0 = 250, top1 = 600, f = space / 21;
            CPageMaker maker = TwoStaves(space);
            struct TDrawn {
                double x0, y0, x1, y1, bow;
                int staff;
                bool down;
            };
            // Over stave 0, under stave 0 (a slur with ends at different heights), between lines 2 and 3 of stave 0,
            // and over stave 1 (found from stave 0's zone below it).
            const std::vector<TDrawn> drawn = {
                {300, top0 - 15 * f, 300 + 130 * f, top0 - 15 * f, -16 * f, 0, false},
                {600, top0 + 4 * space + 20 * f, 600 + 300 * f, top0 + 4 * space + 30 * f, 28 * f, 0, true},
                {1200, top0 + 1.3 * space, 1200 + 110 * f, top0 + 1.3 * space, 8 * f, 0, true},
                {700, top1 - 20 * f, 700 + 260 * f, top1 - 20 * f, -24 * f, 1, false},
            };
            for (const TDrawn& d : drawn)
                maker.AddArc(d.x0, d.y0, d.x1, d.y1, d.bow, 5 * f);
            if (degraded)
                maker.SetNoise({.seed = 11, .flipRate = 0.0003, .breaksPerLine = 6, .breakLength = 2});
            auto page = Detect(maker);
            const auto arcs = Found(*page, false);
            ASSERT_EQ(arcs.size(), drawn.size()) << page->Dump();
            const int W = page->Set().GetStave(0).GetMeasures().GetMeasure2();
            for (const TDrawn& d : drawn) {
                int matches = 0;
                for (const CArcheInfo* arc : arcs)
                    if (std::abs(arc->leftEnd.x - d.x0) <= W && std::abs(arc->rightEnd.x - d.x1) <= W &&
                        std::abs(arc->leftEnd.y - d.y0) <= W && std::abs(arc->rightEnd.y - d.y1) <= W) {
                        ++matches;
                        EXPECT_EQ(arc->staff, d.staff) << d.x0;
                        EXPECT_EQ(arc->bowsDown != 0, d.down) << d.x0;
                    }
                EXPECT_EQ(matches, 1) << d.x0 << "\n" << page->Dump();
            }
        }
    }
}

TEST(ArcDetector, ShortFlatTiesBetweenNeighbouringHeadsAreFoundAndAFlatBarOfTheirSizeIsNot)
{
    // The program's painter draws a tie between neighbouring heads at a staff space of 19 as a curve 34 pixels
    // long, 3 thick in the middle and 5 rows high in all: no row of it reaches the head width (22 to 24) and its
    // ends stand 2 rows beyond its widest row.
    const double space = 19, top = 250;
    struct TCase {
        const char* what;
        double y;      // the ends' row
        double bow;    // the middle's offset (negative: bowing up)
        double thick;  // 0: a straight bar 3 rows thick instead of an arc
        int found;
    };
    const TCase cases[] = {
        {"inside the stave, bowing down", top + 2 * space + 5, 3, 3, 1},
        {"under the stave, bowing down", top + 4 * space + 14, 3, 3, 1},
        {"over the stave, bowing up", top - 14, -3, 3, 1},
        {"a straight bar under the stave", top + 4 * space + 14, 0, 0, 0},
        {"a straight bar over the stave", top - 14, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPageMaker maker(1800, 1000, 300);
        maker.AddStave({90, 1710, top, space, 3, 5});
        if (c.thick > 0)
            maker.AddArc(600, c.y, 634, c.y, c.bow, c.thick);
        else
            maker.AddRect(600, c.y - 1, 634, c.y + 2);
        auto page = Detect(maker);
        ASSERT_GE(page->Detector().Current().W, 22);
        const auto arcs = Found(*page, false);
        ASSERT_EQ(static_cast<int>(arcs.size()), c.found) << page->Dump();
        if (c.found == 0)
            continue;
        const CArcheInfo& arc = *arcs[0];
        EXPECT_EQ(arc.kind, CArcheInfo::kTie);
        EXPECT_EQ(arc.bowsDown != 0, c.bow > 0);
        EXPECT_NEAR(arc.leftEnd.x, 600, 3) << page->Dump();
        EXPECT_NEAR(arc.rightEnd.x, 634, 3) << page->Dump();
        EXPECT_NEAR(arc.leftEnd.y, c.y, 3) << page->Dump();
        EXPECT_NEAR(arc.rightEnd.y, c.y, 3) << page->Dump();
    }
}

// Ties as the program's painter draws them between neighbouring heads set close on the acceptance pages (300 dpi,
// staff space 17, open heads measured 24 wide; the staves here have a space of 19, whose first head width is 24):
// row by row, bowing down, from seed 1 (28 pixels long, its ends
// one row above its widest row) and from seed 4 (16 pixels long, its widest row split by one white pixel, no
// unbroken row longer than 10). Neither has a run of three quarters of a head width that legs add half a head to;
// both sag: the middle of their stroke lies 2 rows and more below the middle of their thinner ends.
struct TPaintedTie {
    const char* what;
    std::vector<std::vector<std::pair<int, int>>> rows;  // per row from the top, the ink runs [from, to)
};
const TPaintedTie kPaintedTies[] = {
    {"28 long, ends a row above the widest row", {{{3, 10}, {25, 31}}, {{5, 31}}, {{10, 27}}, {{12, 25}}, {{14, 21}}}},
    {"16 long, widest row split", {{{10, 14}, {22, 26}}, {{12, 16}, {17, 26}}, {{13, 23}}, {{14, 22}}, {{15, 21}}}},
};

// The places the painted ties are tried at, on a stave of space 19 at row 250.
constexpr double kTieSpace = 19, kTieStaveTop = 250;
struct TTiePlace {
    const char* where;
    double y;  // the tie's top row
    bool up;   // drawn upside down: bowing up
};
const TTiePlace kTiePlaces[] = {
    {"under the stave", kTieStaveTop + 4 * kTieSpace + 6, false},
    {"in the third space", kTieStaveTop + 2 * kTieSpace + 4, false},
    {"over the stave", kTieStaveTop - 11, true},
};

// The detector on a page holding the tie (or bar) alone at column 600 and the place's row.
std::unique_ptr<TArcPage> DetectPainted(const TPaintedTie& tie, const TTiePlace& place)
{
    CPageMaker maker(1800, 1000, 300);
    maker.AddStave({90, 1710, kTieStaveTop, kTieSpace, 3, 5});
    const int n = static_cast<int>(tie.rows.size()), y = static_cast<int>(place.y);
    for (int r = 0; r < n; ++r) {
        const int row = place.up ? y + n - 1 - r : y + r;
        for (const auto& [from, to] : tie.rows[static_cast<std::size_t>(r)])
            maker.AddRect(600 + from, row, 600 + to, row + 1);
    }
    return Detect(maker);
}

// Each tie at each place is found once: a tie bowing the way it was drawn, its ends those of its first row.
void ExpectPaintedTiesFound(std::span<const TPaintedTie> ties)
{
    for (const TPaintedTie& tie : ties) {
        for (const TTiePlace& place : kTiePlaces) {
            SCOPED_TRACE(std::string(tie.what) + ", " + place.where);
            auto page = DetectPainted(tie, place);
            ASSERT_EQ(page->Detector().Current().W, 24);
            const auto arcs = Found(*page, false);
            ASSERT_EQ(arcs.size(), 1u) << page->Dump();
            EXPECT_EQ(arcs[0]->kind, CArcheInfo::kTie);
            EXPECT_EQ(arcs[0]->bowsDown != 0, !place.up);
            const int first = tie.rows[0].front().first, last = tie.rows[0].back().second;
            EXPECT_NEAR(arcs[0]->leftEnd.x, 600 + first, 2) << page->Dump();
            EXPECT_NEAR(arcs[0]->rightEnd.x, 600 + last - 1, 2) << page->Dump();
        }
    }
}

TEST(ArcDetector, ThePaintersShortTiesBetweenCloseHeadsSagAndAreFoundAndBarsOfTheirSizeAreNot)
{
    ExpectPaintedTiesFound(kPaintedTies);
    // Bars of their length do not sag: one split by a white pixel, one a row wider each row down, and the ring of
    // an open head (its sides are taller than its top and bottom rows).
    const TPaintedTie bars[] = {
        {"a split bar", {{{0, 7}, {8, 16}}, {{0, 7}, {8, 16}}, {{0, 7}, {8, 16}}}},
        {"a wedge", {{{4, 12}}, {{3, 13}}, {{2, 14}}, {{1, 15}}}},
    };
    for (const TPaintedTie& bar : bars) {
        for (const TTiePlace& place : kTiePlaces) {
            SCOPED_TRACE(std::string(bar.what) + ", " + place.where);
            auto page = DetectPainted(bar, place);
            EXPECT_TRUE(Found(*page, false).empty()) << page->Dump();
        }
    }
    CPageMaker open(1800, 1000, 300);
    open.AddStave({90, 1710, kTieStaveTop, kTieSpace, 3, 5});
    for (int step : {-3, 3, 4, 9}) {
        testsupport::TChordSpec chord;
        chord.x = 700 + 100 * step;
        chord.heads = {{step, true, testsupport::EHeadKind::kOpen}};
        open.AddChord(chord);
    }
    auto page = Detect(open);
    EXPECT_TRUE(Found(*page, false).empty()) << page->Dump();
}

// Ties of the thinned acceptance pages (strokes a pixel thinner, seed 7 at staff space 17 with heads 24 wide), row
// by row, bowing down: thinned, the curve's thin ends break into pieces that meet the next row's piece only at a
// corner or one column short of it, climbing two columns a row. The short one's widest row, 12 long with its white
// pixel, is half a head wide.
const TPaintedTie kThinnedTies[] = {
    {"48 long, its ends touching at corners",
     {{{1, 2}, {48, 49}}, {{3, 14}, {41, 48}}, {{9, 17}, {18, 41}}, {{15, 34}}, {{18, 31}}}},
    {"18 long, its widest row half a head with its white pixel, its ends a column short of the next piece",
     {{{1, 2}, {18, 19}}, {{3, 4}, {17, 18}}, {{5, 11}, {12, 17}}, {{6, 14}}, {{8, 13}}}},
};

TEST(ArcDetector, ThinnedTiesWhoseEndsStepAtCornersAreFoundToTheirEnds)
{
    ExpectPaintedTiesFound(kThinnedTies);
}

TEST(ArcDetector, ALevelInnerTieIsATieAndOneEndLowerByABeamMakesALegato)
{
    CPageMaker maker = TwoStaves();
    maker.AddArc(300, 277, 410, 277, 8, 5);       // level, inside stave 0
    maker.AddArc(700, 277, 820, 277 + 12, 8, 5);  // right end 12 rows lower (T is 11)
    auto page = Detect(maker);
    const auto arcs = Found(*page, false);
    ASSERT_EQ(arcs.size(), 2u) << page->Dump();
    EXPECT_EQ(page->Set().GetStave(0).GetMeasures().GetBeamThickness(), 11);
    EXPECT_EQ(arcs[0]->leftEnd.x < 500 ? arcs[0]->kind : arcs[1]->kind, CArcheInfo::kTie);
    EXPECT_EQ(arcs[0]->leftEnd.x < 500 ? arcs[1]->kind : arcs[0]->kind, CArcheInfo::kLegato);
}

TEST(ArcDetector, AnArcBowingDownAboveAStaveBelongsToTheStaveAboveAndTheFirstStaveKeepsIt)
{
    CPageMaker maker = TwoStaves();
    maker.AddArc(400, 520, 620, 520, 24, 5);  // between the staves, bowing down: under stave 0's notes
    maker.AddArc(400, 150, 620, 150, 24, 5);  // above stave 0
    auto page = Build(maker);
    CArcDetector& detector = page->Detector();
    // Stave 1's zone without pruning: its arc bowing down above it goes to stave 0.
    ASSERT_TRUE(detector.SelectStave(page->Table(), 1));
    detector.ScanZone({90, 425, 1710, 852});
    ASSERT_EQ(page->Arcs().size(), 1u) << page->Dump();
    EXPECT_EQ(page->Arcs()[0]->staff, 0);
    EXPECT_EQ(page->Arcs()[0]->bowsDown, 1);
    detector.Clear();
    ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
    detector.ScanZone({90, 82, 1710, 425});
    ASSERT_EQ(Found(*page, false).size(), 1u) << page->Dump();
    EXPECT_EQ(page->Arcs()[0]->staff, 0);
    // The pruning drops the first stave's arc bowing down above it.
    detector.PruneArcs();
    EXPECT_TRUE(page->Arcs().empty());
}

TEST(ArcDetector, TiesBetweenNoteHeadsEndNearTheHeads)
{
    CPageMaker maker = TwoStaves();
    // Heads in the third space of stave 0 (row 302) and over it (row 229); a tie under the first pair whose ends
    // run into the heads, a tie over the second pair.
    maker.AddHead(0, 400, 5, 0);
    maker.AddHead(0, 520, 5, 0);
    maker.AddArc(406, 311, 514, 311, 8, 5);
    maker.AddHead(0, 800, -2, 0);
    maker.AddHead(0, 960, -2, 0);
    maker.AddArc(806, 219, 954, 219, -12, 5);
    auto page = Detect(maker);
    const auto arcs = Found(*page, false);
    ASSERT_EQ(arcs.size(), 2u) << page->Dump();
    const int W = page->Set().GetStave(0).GetMeasures().GetMeasure2();
    for (const CArcheInfo* arc : arcs) {
        const bool first = arc->leftEnd.x < 600;
        EXPECT_NEAR(arc->leftEnd.x, first ? 406 : 806, W) << page->Dump();
        EXPECT_NEAR(arc->rightEnd.x, first ? 514 : 954, W) << page->Dump();
        EXPECT_EQ(arc->bowsDown, first ? 1 : 0);
        EXPECT_EQ(arc->kind, CArcheInfo::kTie);
    }
}

TEST(ArcDetector, AStraightLineAsThickAsABeamIsNoArc)
{
    CPageMaker maker = TwoStaves();
    const double W = 26;
    maker.AddRect(300, 160, 300 + 11 * W, 171);
    maker.AddRect(300, 440, 300 + 11 * W, 444);  // thin and straight
    auto page = Detect(maker);
    EXPECT_TRUE(page->Arcs().empty()) << page->Dump();
}

TEST(ArcDetector, ALegRunningIntoAStemEndsWhereItTurnsVertical)
{
    CPageMaker maker = TwoStaves();
    maker.AddArc(400, 200, 600, 200, -20, 5);
    maker.AddRect(598, 199, 601, 240);  // a stem down from the right end
    auto page = Detect(maker);
    const auto arcs = Found(*page, false);
    ASSERT_EQ(arcs.size(), 1u) << page->Dump();
    EXPECT_NEAR(arcs[0]->rightEnd.x, 599, 6);
    EXPECT_LT(arcs[0]->rightEnd.y, 212) << "the leg does not walk down the stem";
}

TEST(ArcDetector, ASlurCrossedByAStemAndATieCutByAHairlineGiveOneCandidateEach)
{
    CPageMaker maker = TwoStaves();
    maker.AddArc(400, 400, 800, 400, 30, 6);
    maker.AddRect(599, 300, 602, 445);  // a stem through the slur's lowest part
    maker.AddArc(1000, 277, 1120, 277, 8, 5);
    maker.AddPaper(1060, 270, 1061, 300);  // the tie inside the stave cut by a one-pixel gap
    auto page = Detect(maker);
    const auto arcs = Found(*page, false);
    ASSERT_EQ(arcs.size(), 2u) << page->Dump();
    for (const CArcheInfo* arc : arcs) {
        const bool slur = arc->leftEnd.x < 900;
        EXPECT_NEAR(arc->leftEnd.x, slur ? 400 : 1000, 13) << page->Dump();
        EXPECT_NEAR(arc->rightEnd.x, slur ? 800 : 1120, 13) << page->Dump();
    }
}

TEST(ArcDetector, TheScanCoversTwoStaveHeightsAboveAndThreeBelowASingleStave)
{
    // One stave, top line at 250, height 84: rows 82 to 501 are scanned.
    const struct {
        double apex;
        bool found;
    } cases[] = {{90, true}, {70, false}};
    for (const auto& c : cases) {
        CPageMaker maker(1800, 1000, 300);
        maker.AddStave({90, 1710, 250, 21, 3, 5});
        maker.AddArc(400, c.apex + 22, 600, c.apex + 22, -20, 5);  // its top row at about `apex`
        auto page = Detect(maker);
        EXPECT_EQ(Found(*page, false).size(), c.found ? 1u : 0u) << c.apex << "\n" << page->Dump();
    }
    const struct {
        double low;
        bool found;
    } below[] = {{490, true}, {515, false}};
    for (const auto& c : below) {
        CPageMaker maker(1800, 1000, 300);
        maker.AddStave({90, 1710, 250, 21, 3, 5});
        maker.AddArc(400, c.low - 22, 600, c.low - 22, 20, 5);  // its bottom row at about `low`
        auto page = Detect(maker);
        EXPECT_EQ(Found(*page, false).size(), c.found ? 1u : 0u) << c.low << "\n" << page->Dump();
    }
}

TEST(ArcDetector, ARunOfThreeQuartersOfTheHeadWidthIsNoSegmentAndOneMoreIs)
{
    for (int extra : {0, 1}) {
        CPageMaker maker(1800, 1000, 300);
        maker.AddStave({90, 1710, 250, 21, 3, 5});
        auto page = Build(maker);
        CArcDetector& detector = page->Detector();
        ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
        const int W = detector.Current().W;
        ASSERT_EQ(detector.MinSegment(), 3 * W / 4);
        // A one-row run drawn after the measures are known.
        CPageMaker bar(1800, 1000, 300);
        bar.AddStave({90, 1710, 250, 21, 3, 5});
        bar.AddRect(400, 150, 400 + detector.MinSegment() + extra, 151);
        auto drawn = Build(bar);
        CArcDetector& scan = drawn->Detector();
        ASSERT_TRUE(scan.SelectStave(drawn->Table(), 0));
        scan.ScanZone({90, 82, 1710, 200});
        EXPECT_EQ(scan.GetMinLegExtent(), extra ? W / 2 : 0) << W;
    }
}

TEST(ArcDetector, OppositeArcsWithEndsNineApartAreBothDroppedAndTenApartBothKept)
{
    for (int gap : {9, 10}) {
        CLocContext set(nullptr, nullptr, nullptr);
        CArcDetector& detector = set.GetArcDetector();
        auto add = [&](int left, int bowsDown) {
            auto arc = std::make_unique<CArcheInfo>();
            arc->leftEnd = {left, 100};
            arc->rightEnd = {left + 200, 300};
            arc->bowsDown = bowsDown;
            arc->box = {left + 50, 90, left + 150, 95};
            detector.Arcs().push_back(std::move(arc));
        };
        add(100, 0);
        add(100 + gap, 1);
        add(600, 0);  // far away: always kept
        detector.PruneArcs();
        EXPECT_EQ(detector.Arcs().size(), gap == 9 ? 1u : 3u) << gap;
    }
}

TEST(ArcDetector, OfTwoOppositeOverlappingArcsTheLargerStaysAndLevelPiecesAreJoined)
{
    const auto arc = [](TLocRect box, int left, int right, int down) {
        CArcheInfo a;
        a.box = box;
        a.leftEnd = {left, down ? box.top - 20 : box.bottom + 20};
        a.rightEnd = {right, a.leftEnd.y};
        a.bowsDown = down;
        a.kind = CArcheInfo::kLegato;
        a.UpdateRect();
        return a;
    };
    CLocContext set(nullptr, nullptr, nullptr);
    CArcDetector& detector = set.GetArcDetector();
    detector.Arcs().push_back(std::make_unique<CArcheInfo>(arc({200, 100, 300, 106}, 150, 350, 0)));
    // A smaller arc bowing the other way inside it is dropped; a larger one around it takes its place.
    EXPECT_TRUE(detector.IsMergedArc(arc({220, 110, 280, 116}, 190, 310, 1)));
    EXPECT_EQ(detector.Arcs()[0]->bowsDown, 0);
    const CArcheInfo larger = arc({180, 118, 320, 124}, 120, 380, 1);
    EXPECT_TRUE(detector.IsMergedArc(larger));
    ASSERT_EQ(detector.Arcs().size(), 1u);
    EXPECT_EQ(detector.Arcs()[0]->box, larger.box);

    // Two level pieces whose legs overlap, with a gap between their boxes under 0.3 box heights, join; a gap of a
    // box height does not.
    detector.Clear();
    detector.Arcs().push_back(std::make_unique<CArcheInfo>(arc({200, 100, 300, 120}, 150, 302, 0)));
    const CArcheInfo near = arc({305, 100, 400, 120}, 290, 450, 0);
    EXPECT_TRUE(detector.IsMergedArc(near));
    EXPECT_EQ(detector.Arcs()[0]->box.right, 400);
    EXPECT_EQ(detector.Arcs()[0]->rightEnd, near.rightEnd);
    detector.Clear();
    detector.Arcs().push_back(std::make_unique<CArcheInfo>(arc({200, 100, 300, 120}, 150, 302, 0)));
    EXPECT_FALSE(detector.IsMergedArc(arc({320, 100, 400, 120}, 290, 450, 0)));
}

TEST(ArcDetector, ADownwardArcOfTheFirstStaveAboveItRemovesTheArcsInsideIt)
{
    CPageMaker maker = TwoStaves();
    auto page = Build(maker);
    CArcDetector& detector = page->Detector();
    ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
    auto add = [&](TLocRect box, TArcPixel l, TArcPixel r, int down) {
        auto arc = std::make_unique<CArcheInfo>();
        arc->box = box;
        arc->leftEnd = l;
        arc->rightEnd = r;
        arc->bowsDown = down;
        arc->kind = CArcheInfo::kLegato;
        detector.Arcs().push_back(std::move(arc));
    };
    add({300, 180, 700, 186}, {200, 150}, {800, 150}, 1);  // above stave 0 (top line 250)
    add({400, 120, 500, 124}, {380, 140}, {520, 140}, 0);  // inside its span: removed
    add({900, 120, 1000, 124}, {880, 140}, {1020, 140}, 0);  // outside: kept
    detector.PruneArcs();
    ASSERT_EQ(detector.Arcs().size(), 1u);
    EXPECT_EQ(detector.Arcs()[0]->box.left, 900);
}

// ---- hairpins ----

TEST(ArcDetector, HairpinsAboveBelowAndBetweenStavesGoToTheNearerStave)
{
    CPageMaker maker = TwoStaves();
    maker.AddHairpin(200, 500, 400, 24, true);    // under stave 0 (bottom 334), nearer to it
    maker.AddHairpin(700, 1000, 540, 24, false);  // nearer to stave 1 (top 600)
    maker.AddHairpin(1100, 1400, 190, 24, true);  // above stave 0
    auto page = Detect(maker);
    const auto pins = Found(*page, true);
    ASSERT_EQ(pins.size(), 3u) << page->Dump();
    for (const CArcheInfo* pin : pins) {
        if (pin->box.left < 600) {
            EXPECT_EQ(pin->kind, CArcheInfo::kCrescendo);
            EXPECT_EQ(pin->staff, 0);
            EXPECT_NEAR(pin->box.right, 500, 4);
        } else if (pin->box.left < 1050) {
            EXPECT_EQ(pin->kind, CArcheInfo::kDecrescendo);
            EXPECT_EQ(pin->staff, 1);
            EXPECT_NEAR(pin->box.left, 700, 4);
        } else {
            EXPECT_EQ(pin->staff, 0);
        }
        EXPECT_NEAR(pin->box.bottom - pin->box.top, 27, 4);
    }
    EXPECT_TRUE(Found(*page, false).empty()) << page->Dump();
}

TEST(ArcDetector, AHairpinInsideTheStaveBandIsNeverFound)
{
    CPageMaker maker = TwoStaves();
    maker.AddHairpin(300, 600, 292, 24, true);  // between lines 1 and 4 of stave 0
    auto page = Detect(maker);
    EXPECT_TRUE(Found(*page, true).empty()) << page->Dump();
}

// The top row of a drawn hairpin's upper line and its run there, from column x down.
TLocRect TopRun(TArcPage& page, int x, int from)
{
    const CRunImage& image = page.prepared.page->GetRunImage();
    for (int y = from; y < from + 200; ++y) {
        int s = x, e = x;
        if (image.FindRowRun(s, e, y) == 0 && e > s)
            return {s, y, e, y};
    }
    return {};
}

TEST(ArcDetector, AnOpeningUnderSixTenthsOfTheColumnWeightIsRefused)
{
    CPageMaker maker = TwoStaves();
    maker.AddHairpin(300, 600, 420, 14, true);
    auto page = Build(maker);
    CArcDetector& detector = page->Detector();
    ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
    const TLocRect segment = TopRun(*page, 598, 380);
    ASSERT_TRUE(detector.FindCrescendo(segment));
    ASSERT_EQ(page->Arcs().size(), 1u);
    const int opening = page->Arcs()[0]->box.bottom - page->Arcs()[0]->box.top;
    // The same hairpin measured against a heavier stave: L just at opening / 0.6 passes, one more fails.
    for (int extra : {0, 1}) {
        detector.Clear();
        page->Table().records[0].columnInk = static_cast<int>(opening / 0.6) + extra;
        detector.LoadStaves(page->Table());
        ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
        EXPECT_EQ(detector.FindCrescendo(segment), extra == 0) << opening;
    }
}

TEST(ArcDetector, HairpinLinesOfVeryDifferentLengthsAreRefused)
{
    for (bool longLower : {false, true}) {
        CPageMaker maker = TwoStaves();
        // Upper line from the tip to the open end; the lower one as long, or half as long again.
        const double tipX = 300, tipY = 420, end = 600;
        maker.AddPolygon({{end, tipY - 12}, {tipX, tipY}}, false, 2.5);
        maker.AddPolygon({{tipX, tipY}, {longLower ? 750 : end, longLower ? tipY + 18 : tipY + 12}}, false, 2.5);
        auto page = Detect(maker);
        EXPECT_EQ(Found(*page, true).size(), longLower ? 0u : 1u) << page->Dump();
    }
}

TEST(ArcDetector, ARunWithinHalfTheLineAllowanceOfAStaffLineStartsNothing)
{
    // The stave's bottom line moved next to the hairpin's top run: within (L/5 + 2)/2 = 2 rows it is taken for a
    // staff line; 3 rows away the hairpin is found.
    for (int offset : {2, 3}) {
        CPageMaker maker = TwoStaves();
        maker.AddHairpin(300, 600, 200, 24, true);
        auto page = Build(maker);
        CArcDetector& detector = page->Detector();
        const TLocRect segment = TopRun(*page, 598, 150);
        for (TStavePoint& point : page->Table().records[0].points)
            point.y[4] = segment.top + offset;
        ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
        detector.RouteSegment(segment, true);
        EXPECT_EQ(Found(*page, true).size(), offset == 2 ? 0u : 1u) << offset;
    }
}

TEST(ArcDetector, OneHairpinReachedTwiceIsKeptOnce)
{
    CPageMaker maker = TwoStaves();
    maker.AddHairpin(300, 600, 420, 24, true);
    auto page = Build(maker);
    CArcDetector& detector = page->Detector();
    ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
    const TLocRect segment = TopRun(*page, 598, 380);
    EXPECT_TRUE(detector.FindCrescendo(segment));
    EXPECT_TRUE(detector.FindCrescendo(segment));
    EXPECT_EQ(page->Arcs().size(), 1u);
}

TEST(ArcDetector, AStrokeMetWhileFollowingAHairpinLineMakesTheFinderFail)
{
    CPageMaker maker = TwoStaves();
    maker.AddHairpin(300, 600, 420, 24, true);
    maker.AddRect(294, 400, 298, 480);  // a stroke down from the tip
    auto page = Build(maker);
    CArcDetector& detector = page->Detector();
    ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
    EXPECT_FALSE(detector.FindCrescendo(TopRun(*page, 598, 380)));
}

// ---- endings ----

TEST(ArcDetector, EndingsWithOneOrTwoHooksAboveTheStave)
{
    CPageMaker maker = TwoStaves();
    maker.AddRect(300, 160, 600, 163);  // line 87 rows above stave 0
    maker.AddRect(300, 160, 303, 200);  // left hook, about two spaces
    maker.AddRect(900, 510, 1300, 513);  // above stave 1, both hooks
    maker.AddRect(900, 510, 903, 550);
    maker.AddRect(1297, 510, 1300, 550);
    maker.AddRect(1400, 230, 1600, 233);  // one space above stave 0: none
    maker.AddRect(1400, 230, 1403, 248);
    maker.AddRect(1400, 420, 1650, 423);  // below stave 0, in its zone: an ending of stave 1
    maker.AddRect(1647, 420, 1650, 460);
    auto page = Detect(maker);
    const auto& endings = page->Detector().Endings();
    ASSERT_EQ(endings.size(), 3u) << page->Dump();
    EXPECT_EQ(endings[0]->staff, 0);
    EXPECT_TRUE(endings[0]->leftHook);
    EXPECT_FALSE(endings[0]->rightHook);
    EXPECT_EQ(endings[0]->rect, (TLocRect{300, 160, 600, 200}));
    EXPECT_EQ(endings[1]->staff, 1);
    EXPECT_FALSE(endings[1]->leftHook);
    EXPECT_TRUE(endings[1]->rightHook);
    EXPECT_EQ(endings[2]->staff, 1);
    EXPECT_TRUE(endings[2]->leftHook);
    EXPECT_TRUE(endings[2]->rightHook);
    EXPECT_TRUE(Found(*page, false).empty()) << page->Dump();

    // The endings option off: none, while the arcs and hairpins are still found.
    maker.AddHairpin(300, 600, 420, 24, true);
    maker.AddArc(900, 420, 1100, 420, 20, 5);
    TRecogOptions options;
    options.endings = false;
    options.triplets = false;
    auto off = Detect(maker, options);
    EXPECT_TRUE(off->Detector().Endings().empty());
    EXPECT_EQ(Found(*off, true).size(), 1u) << off->Dump();
    EXPECT_EQ(Found(*off, false).size(), 1u) << off->Dump();
}

TEST(ArcDetector, AnEndingInsideAFretDiagramRegionIsNotFound)
{
    CPageMaker maker = TwoStaves();
    maker.AddRect(300, 160, 600, 163);
    maker.AddRect(300, 160, 303, 200);
    auto page = Build(maker);
    page->Set().AddGuitarRegion(0, {250, 100, 700, 240});
    page->Detector().Run(page->Table());
    EXPECT_TRUE(page->Detector().Endings().empty());
}

// ---- export ----

using Log = std::vector<std::string>;

std::unique_ptr<CArcheInfo> MakeArc(int kind, TLocRect box, int staff = 0)
{
    auto arc = std::make_unique<CArcheInfo>();
    arc->kind = kind;
    arc->box = box;
    arc->staff = staff;
    arc->leftEnd = {box.left - 20, box.bottom + 10};
    arc->rightEnd = {box.right + 20, box.bottom + 10};
    arc->UpdateRect();
    return arc;
}

TEST(ArcExport, HairpinsAndTiesFirstThenSlursUnlessCaughtInsideATie)
{
    CLocContext set(nullptr, nullptr, nullptr);
    CArcDetector& detector = set.GetArcDetector();
    detector.Arcs().push_back(MakeArc(CArcheInfo::kLegato, {100, 50, 200, 55}));  // not tied: a slur later
    detector.Arcs().push_back(MakeArc(CArcheInfo::kCrescendo, {300, 50, 500, 70}));
    detector.Arcs().push_back(MakeArc(CArcheInfo::kTie, {600, 50, 700, 54}));    // tied
    detector.Arcs().push_back(MakeArc(CArcheInfo::kTie, {800, 40, 900, 80}));    // tied
    detector.Arcs().push_back(MakeArc(CArcheInfo::kLegato, {820, 50, 880, 60}));  // caught inside it
    Log log;
    recogtest::CRecordingPageBuilder builder(log, 1);
    builder.logInsertMode = true;
    builder.tieOrSlur = [](TRecogPoint a, TRecogPoint, bool slurAllowed) {
        return a.x == 580 || a.x == 780 ? CArcheInfo::kTie : slurAllowed ? CArcheInfo::kLegato : 0;
    };
    detector.Export(builder, 0);
    EXPECT_EQ(log, (Log{"insert on", "seek 0 0", "none 80 0", "seek 0 0", "crescendo 300 0", "seek 0 0", "tie 580 0",
                        "seek 0 0", "tie 780 0", "seek 0 0", "none 800 0",
                        // second pass
                        "seek 0 0", "slur 80 1", "seek 0 0", "none 800 0", "insert off"}));
    EXPECT_EQ(detector.Arcs()[0]->kind, CArcheInfo::kLegato);
    EXPECT_EQ(detector.Arcs()[0]->exported, 1);
    EXPECT_EQ(detector.Arcs()[4]->exported, 0);
}

TEST(ArcExport, ArcsOnARestCoveredHairpinsAndArcsOfUnknownStavesAreSkipped)
{
    CLocContext set(nullptr, nullptr, nullptr);
    // A rest whose box, grown by half its size, holds the first arc (the export of rests sets the box).
    set.Rest().AddRest(0, {60, 30, 240, 100}, 4);
    static_cast<TLocRestItem&>(set.Rest().GetAt(0)).refined = {90, 40, 200, 70};
    CArcDetector& detector = set.GetArcDetector();
    detector.Arcs().push_back(MakeArc(CArcheInfo::kLegato, {100, 50, 200, 55}));      // on the rest's box
    detector.Arcs().push_back(MakeArc(CArcheInfo::kCrescendo, {300, 50, 500, 70}));   // two equal: the first
    detector.Arcs().push_back(MakeArc(CArcheInfo::kCrescendo, {300, 50, 500, 70}));
    detector.Arcs().push_back(MakeArc(CArcheInfo::kDecrescendo, {600, 50, 700, 70}));  // covered by the next
    detector.Arcs().push_back(MakeArc(CArcheInfo::kDecrescendo, {600, 50, 760, 72}));
    detector.Arcs().push_back(MakeArc(CArcheInfo::kTie, {900, 50, 1000, 55}, 3));       // stave 3 unknown
    Log log;
    recogtest::CRecordingPageBuilder builder(log, 1);
    builder.logInsertMode = true;
    builder.tieOrSlur = [](TRecogPoint, TRecogPoint, bool) { return CArcheInfo::kTie; };
    detector.Export(builder, 0);
    Log made;
    for (const std::string& line : log)
        if (line.rfind("seek", 0) != 0)
            made.push_back(line);
    EXPECT_EQ(made, (Log{"insert on", "crescendo 300 0", "decrescendo 600 0", "insert off"}));
}

TEST(ArcExport, TheInsertModeIsClearedAfterACreationThrows)
{
    CLocContext set(nullptr, nullptr, nullptr);
    CArcDetector& detector = set.GetArcDetector();
    detector.Arcs().push_back(MakeArc(CArcheInfo::kTie, {100, 50, 200, 55}));
    Log log;
    recogtest::CRecordingPageBuilder builder(log, 1);
    builder.logInsertMode = true;
    builder.tieOrSlur = [](TRecogPoint, TRecogPoint, bool) -> int { throw std::runtime_error("full"); };
    EXPECT_THROW(detector.Export(builder, 0), std::runtime_error);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "insert on");
    EXPECT_EQ(log.back(), "insert off");
}

TEST(ArcExport, EndingsMarkTheirBarlinesOutsideFretRegions)
{
    CLocContext set(nullptr, nullptr, nullptr);
    CArcDetector& detector = set.GetArcDetector();
    auto ending = [](TLocRect rect, bool left, bool right, int number = 1) {
        auto e = std::make_unique<CEnding>();
        e->rect = rect;
        e->number = number;
        e->leftHook = left;
        e->rightHook = right;
        return e;
    };
    detector.Endings().push_back(ending({100, 50, 400, 90}, true, false));
    detector.Endings().push_back(ending({400, 50, 700, 90}, true, true, 2));
    detector.Endings().push_back(ending({900, 50, 1000, 90}, true, true));
    set.AddGuitarRegion(0, {880, 20, 1020, 120});
    Log log;
    recogtest::CRecordingPageBuilder builder(log, 1);
    builder.logInsertMode = true;
    detector.Export(builder, 0);
    Log marks;
    for (const std::string& line : log)
        if (line.rfind("ending", 0) == 0)
            marks.push_back(line);
    // Number, left hook, right hook: the first ending opens, the second opens and closes.
    EXPECT_EQ(marks, (Log{"ending 100 110", "ending 400 211"}));
}

TEST(ArcExport, TheStageEntriesRunAndExportTheSetsDetectorAndRemoveAllClearsIt)
{
    CPageMaker maker = TwoStaves();
    maker.AddHairpin(300, 600, 420, 24, true);
    auto page = Build(maker);
    TRecogPageJob job;
    TSymbolWorkBuffers work;
    DefaultSymbolStages().RunArcDetector(page->Set(), job, page->Table(), work);
    ASSERT_EQ(page->Arcs().size(), 1u);
    Log log;
    recogtest::CRecordingPageBuilder builder(log);
    page->Set().ExportAll(builder, 0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("crescendo", 0) == 0; }), 1);
    page->Set().RemoveAll();
    EXPECT_TRUE(page->Arcs().empty());
}

// ---- tuplets ----

std::unique_ptr<CTriplet> MakeTuplet(int direction, int staff, TLocRect left, TLocRect right)
{
    auto t = std::make_unique<CTriplet>();
    t->direction = direction;
    t->staff = staff;
    if (!left.IsEmpty())
        t->SetLeftHalf(left);
    if (!right.IsEmpty())
        t->SetRightHalf(right);
    return t;
}

TEST(TupletExport, OnlyCompleteTupletsGoOutAndOnesBelowWithTopAndBottomExchanged)
{
    auto page = Build(TwoStaves());
    CArcDetector& detector = page->Detector();
    detector.LoadStaves(page->Table());
    ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
    const int H = detector.Current().H;
    ASSERT_GT(H, 0);
    detector.Tuplets().push_back(MakeTuplet(-1, 0, {100, 200, 140, 215}, {170, 198, 220, 214}));
    detector.Tuplets().push_back(MakeTuplet(1, 1, {300, 720, 340, 735}, {370, 720, 420, 736}));
    detector.Tuplets().push_back(MakeTuplet(-1, 0, {500, 200, 540, 215}, {}));  // one half only
    EXPECT_EQ(detector.Tuplets()[0]->box, (TLocRect{100, 198, 220, 215}));
    Log log;
    recogtest::CRecordingPageBuilder builder(log, 2);
    detector.Export(builder, 0);
    Log made;
    for (const std::string& line : log)
        if (line.rfind("tuplet", 0) == 0)
            made.push_back(line);
    // The left edge goes out half a head, to the left edge of the first note's head where the builder places its
    // chord (seed 1 of the acceptance pages, flute measure 8: the bracket began 7 pixels right of it, and the
    // first of the three notes stayed out of the tuplet).
    const int W = detector.Current().W;
    ASSERT_GT(W, 1);
    EXPECT_EQ(made, (Log{"tuplet " + std::to_string(100 - W / 2) + ",198,220," + std::to_string(215 + H / 2),
                         "tuplet " + std::to_string(300 - W / 2) + ",736,420," + std::to_string(720 - H / 2)}));

    // Arcs within ten pixels of a complete tuplet's box lie in it; the box of a lone half holds nothing.
    EXPECT_TRUE(detector.IsInTuplet({90, 188, 230, 225}));
    EXPECT_FALSE(detector.IsInTuplet({89, 190, 200, 210}));
    EXPECT_FALSE(detector.IsInTuplet({100, 200, 231, 210}));
    EXPECT_FALSE(detector.IsInTuplet({505, 202, 535, 212}));
    detector.Arcs().push_back(MakeArc(CArcheInfo::kLegato, {110, 205, 200, 212}));
    detector.Arcs()[0]->UpdateRect();
    log.clear();
    builder.tieOrSlur = [](TRecogPoint, TRecogPoint, bool) { return CArcheInfo::kLegato; };
    detector.Export(builder, 0);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("slur", 0) == 0; }), 0);
    detector.Clear();
    EXPECT_TRUE(detector.Tuplets().empty());
}

// The beamed grand staff recognised whole: its two beams over three stems (both at the top ends of their stems)
// are its only groups of three; its other beams join two or four stems. With `threes` a 3 of the music font is
// printed over the middle of each group of three.
Log TupletsOfBeamedPage(const TRecogOptions& options, bool threes = false)
{
    CPageMaker maker = CPageMaker::BeamedGrandStaff();
    if (threes)
        for (const double middle : {1080.0, 1800.0})
            maker.AddGlyph(0, middle - 16, -4, 0xE883);
    testsupport::TDrawnPage drawn = maker.Draw();
    CRecogPage page(options);
    Log log;
    recogtest::CRecordingPageBuilder builder(log);
    TRecogPageJob job;
    job.image = drawn.image.get();
    recogtest::CQuietRow row;
    EXPECT_EQ(page.RecognizePage(job, builder, &row), 1);
    Log made;
    for (const std::string& line : log)
        if (line.rfind("tuplet", 0) == 0)
            made.push_back(line);
    return made;
}

// A beam over three stems makes a tuplet here only with its 3 printed, whether "Implied" is on or off: a group
// without a 3 is decided by its measure once the score is recognised (recogbuild/RecogMeasureCheck.h).
TEST(TupletFinder, BeamsOverThreeStemsGiveTupletsWithAPrintedThreeOnly)
{
    for (const bool implied : {false, true}) {
        TRecogOptions options;
        options.triplets = true;
        options.implied = implied;
        EXPECT_TRUE(TupletsOfBeamedPage(options).empty()) << "implied " << implied;
        const Log both = TupletsOfBeamedPage(options, true);
        ASSERT_EQ(both.size(), 2u) << ::testing::PrintToString(both);
        // Over the stems of chords 6 to 8 (x 980 to 1180) and 11 to 13 (x 1700 to 1900), above the notes: the
        // box reaches up from the beam and its bottom is not exchanged.
        const std::vector<std::pair<int, int>> spans{{980, 1180}, {1700, 1900}};
        for (std::size_t i = 0; i < both.size(); ++i) {
            int l = 0, t = 0, r = 0, b = 0;
            ASSERT_EQ(std::sscanf(both[i].c_str(), "tuplet %d,%d,%d,%d", &l, &t, &r, &b), 4) << both[i];
            EXPECT_NEAR(l, spans[i].first, 40) << both[i];
            EXPECT_NEAR(r, spans[i].second, 40) << both[i];
            EXPECT_LT(t, b) << both[i];
        }
    }
    TRecogOptions off;
    off.triplets = false;
    off.implied = true;
    EXPECT_TRUE(TupletsOfBeamedPage(off, true).empty()) << "no tuplets without the triplets option";
}

TEST(TupletFinder, TheDigitThreeOfTheMusicFontIsFoundAndOtherDigitsAreNot)
{
    // The 3 is cut to its ink, also when it sits on the top staff line (the line's rows are left out); an 8,
    // a 0 and a 6 (each closed on the left) are no 3, nor a 2 or a 5 (each open on the right between two strokes).
    CPageMaker maker = TwoStaves();
    struct {
        char32_t code;
        int step;
        bool three;
    } const cases[] = {{0xE883, -4, true},  {0xE883, 0, true},   {0xE888, -4, false}, {0xE880, -4, false},
                       {0xE886, -4, false}, {0xE882, -4, false}, {0xE885, -4, false}};
    std::vector<TSignBox> boxes;
    double x = 200;
    for (const auto& c : cases) {
        boxes.push_back(maker.GlyphBox(0, x, c.step, c.code));
        maker.AddGlyph(0, x, c.step, c.code);
        x += 150;
    }
    if (boxes[0].right <= boxes[0].left)
        GTEST_SKIP() << "no music font";
    auto page = Build(maker);
    CArcDetector& detector = page->Detector();
    ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
    const int w = detector.Current().W;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // A rectangle a head wide around the digit's middle, with room above and below.
        const int mid = static_cast<int>((boxes[i].left + boxes[i].right) / 2);
        TLocRect rect{mid - w / 2 - 2, static_cast<int>(boxes[i].top) - 6, mid - w / 2 - 2 + w + 4,
                      static_cast<int>(boxes[i].bottom) + 6};
        EXPECT_EQ(detector.FindDigitThree(rect, -1, detector.Current(), true), cases[i].three) << "glyph " << i;
        if (cases[i].three) {
            EXPECT_NEAR(rect.top, boxes[i].top, 2) << "glyph " << i;
            EXPECT_NEAR(rect.bottom, boxes[i].bottom, 3) << "glyph " << i;
        }
    }
}

// A tuplet bracket above stave 0 of two staves: two thin halves with hooks `hook` pixels long going down at the
// outer ends (counted from the line's top row), `gap` pixels clear of the music font's 3 (none with `digit` off) on either side.
struct TBracket {
    int hook = 14;
    int gap = 6;
    bool digit = true;
    bool rightHook = true;
    bool below = false;  // under the stave with hooks going up
};

std::unique_ptr<TArcPage> DetectBracket(const TBracket& b, const TRecogOptions& options, TSignBox& three)
{
    CPageMaker maker = TwoStaves();
    const int step = b.below ? 14 : -6;
    three = maker.GlyphBox(0, 400, step, 0xE883);
    if (b.digit)
        maker.AddGlyph(0, 400, step, 0xE883);
    const double y = std::floor((three.top + three.bottom) / 2);
    const double l = three.left - b.gap, r = three.right + b.gap;
    const auto hook = [&](double x) {
        if (b.below)
            maker.AddRect(x, y + 2 - b.hook, x + 3, y + 2);
        else
            maker.AddRect(x, y - 1, x + 3, y + b.hook);
    };
    maker.AddRect(l - 90, y - 1, l, y + 2);
    hook(l - 90);
    maker.AddRect(r, y - 1, r + 90, y + 2);
    if (b.rightHook)
        hook(r + 87);
    return Detect(maker, options);
}

TEST(TupletFinder, ABracketWithHooksAndTheDigitThreeBetweenItsHalvesIsOneTuplet)
{
    TSignBox three;
    const struct {
        TBracket bracket;
        bool triplets;
        int complete;
    } cases[] = {
        {{}, true, 1},
        {{}, false, 0},                      // tuplets are not looked for
        {{.hook = 31}, true, 1},             // hooks up to one and a half spaces (31.5)
        {{.hook = 36}, true, 0},             // and longer, also from the line's lowest row
        {{.hook = 9}, true, 1},              // hooks of more than 8 pixels
        {{.hook = 8}, true, 0},              // and of 8
        {{.digit = false}, true, 0},         // no 3 between the halves: never joined
        {{.gap = 45}, true, 1},              // too far apart to merge; completed after the scan, once
        {{.rightHook = false}, true, 1},     // the hookless half is found on the rows of the other
        {{.digit = false, .rightHook = false}, true, 0},
        {{.below = true}, true, 1},
    };
    for (const auto& c : cases) {
        TRecogOptions options;
        options.triplets = c.triplets;
        auto page = DetectBracket(c.bracket, options, three);
        if (three.right <= three.left)
            GTEST_SKIP() << "no music font";
        const auto& tuplets = page->Detector().Tuplets();
        const int complete = static_cast<int>(
            std::count_if(tuplets.begin(), tuplets.end(), [](const auto& t) { return t->IsComplete(); }));
        EXPECT_EQ(complete, c.complete) << "hook " << c.bracket.hook << " gap " << c.bracket.gap << " digit "
                                        << c.bracket.digit << " triplets " << c.triplets;
        if (!c.triplets) {
            EXPECT_TRUE(tuplets.empty());
        }
        if (complete == 1) {
            const CTriplet& t = **std::find_if(tuplets.begin(), tuplets.end(),
                                               [](const auto& x) { return x->IsComplete(); });
            EXPECT_EQ(t.direction, c.bracket.below ? 1 : -1);
            EXPECT_EQ(t.staff, 0);
            Log log;
            recogtest::CRecordingPageBuilder builder(log, 2);
            page->Detector().Export(builder, 0);
            const auto out = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("tuplet", 0) == 0; });
            ASSERT_NE(out, log.end());
            int l = 0, top = 0, r = 0, bottom = 0;
            ASSERT_EQ(std::sscanf(out->c_str(), "tuplet %d,%d,%d,%d", &l, &top, &r, &bottom), 4);
            EXPECT_EQ(top > bottom, c.bracket.below) << *out;
            const int gap = c.bracket.gap;
            EXPECT_NEAR(t.box.left, three.left - gap - 90, 2);
            EXPECT_NEAR(t.box.right, three.right + gap + 90, 2);
            EXPECT_NEAR(t.leftHalf.right, three.left - gap, 2);
            EXPECT_NEAR(t.rightHalf.left, three.right + gap, 2);
        }
    }
}

// The bracket as the score painter draws it: one unbroken line from x 300 to 500 with hooks of two steps at both
// ends pointing at the notes, and the number (bold italic serif, as the painter's tuplet text) outside it: its
// baseline half a space over the line above stave 0, two spaces under it below. The acceptance pages showed the
// number there (seed 1, the flute's triplets of measures 5 and 6) and every triplet read as plain eighths. With every
// stroke a pixel thinner the 3's top and foot are single rows on the edges of its box (seed 4 with thinned strokes
// read its triplets as plain eighths).
TEST(TupletFinder, AnUnbrokenBracketWithTheNumberOutsideAsThePainterSetsItIsOneTuplet)
{
    constexpr double kSpace = 21;
    const struct {
        bool below;
        const char* text;
        int complete;
        bool thinner = false;  // every stroke a pixel thinner: the 3's top and foot are single rows
    } cases[] = {{false, "3", 1}, {true, "3", 1}, {false, "", 0}, {false, "5", 0},
                 {false, "3", 1, true}, {true, "3", 1, true}, {false, "5", 0, true}};
    for (const auto& c : cases) {
        CPageMaker maker = TwoStaves(kSpace);
        const double lineTop = c.below ? 334 + 3 * kSpace : 250 - 3 * kSpace;
        maker.AddRect(300, lineTop, 500, lineTop + 3);
        for (const double x : {300.0, 497.0}) {
            if (c.below)
                maker.AddRect(x, lineTop + 3 - kSpace, x + 3, lineTop + 3);
            else
                maker.AddRect(x, lineTop, x + 3, lineTop + kSpace);
        }
        const double baseline = c.below ? lineTop + 2 * kSpace : lineTop - kSpace / 2;
        AddTupletNumber(maker, c.text, baseline);
        auto page = Detect(maker, {}, c.thinner);
        const auto& tuplets = page->Detector().Tuplets();
        const auto complete = std::find_if(tuplets.begin(), tuplets.end(), [](const auto& t) { return t->IsComplete(); });
        EXPECT_EQ(complete != tuplets.end() ? 1 : 0, c.complete)
            << "below " << c.below << " text " << c.text << " thinner " << c.thinner;
        if (complete == tuplets.end())
            continue;
        const CTriplet& t = **complete;
        EXPECT_EQ(t.direction, c.below ? 1 : -1);
        EXPECT_EQ(t.staff, 0);
        EXPECT_NEAR(t.box.left, 300, 2);
        EXPECT_NEAR(t.box.right, 500, 2);
        // The halves meet the number's columns in the middle, and the box takes in the number's rows.
        EXPECT_NEAR((t.leftHalf.right + t.rightHalf.left) / 2.0, 400, 4);
        if (c.below)
            EXPECT_GE(t.box.bottom, baseline - 2);
        else
            EXPECT_LE(t.box.top, baseline - kSpace);
    }
}

// A bracket over [300, 500) whose line's top is row `lineTop`, 3 pixels thick, hooks a space long hanging down.
void AddBracketAbove(CPageMaker& maker, double lineTop, double space)
{
    maker.AddRect(300, lineTop, 500, lineTop + 3);
    for (const double x : {300.0, 497.0})
        maker.AddRect(x, lineTop, x + 3, lineTop + space);
}

// Whether `page` holds `expected` (0 or 1) complete tuplets; the one found is checked as the bracket of
// AddBracketAbove with its number above, and returned.
const CTriplet* ExpectBracketAboveTuplet(TArcPage& page, int expected, const char* name)
{
    const auto& tuplets = page.Detector().Tuplets();
    const auto complete = std::find_if(tuplets.begin(), tuplets.end(), [](const auto& t) { return t->IsComplete(); });
    EXPECT_EQ(complete != tuplets.end() ? 1 : 0, expected) << name;
    if (complete == tuplets.end())
        return nullptr;
    EXPECT_EQ((*complete)->direction, -1) << name;
    EXPECT_NEAR((*complete)->box.left, 300, 2) << name;
    EXPECT_NEAR((*complete)->box.right, 500, 2) << name;
    return complete->get();
}

// A dynamic set over the bracket's left half, its letters' baseline a space over the number's, its p's bowl and
// descender reaching into the number's rows and, a few pixels apart from the 3, into the columns searched for it
// (piano measure 3 of clean seed 3 of the acceptance pages lost its triplet so). The 3 is still read; the dynamic
// without a number makes no tuplet.
TEST(TupletFinder, ANumberWithADynamicsDescenderBesideItIsStillOneTuplet)
{
    constexpr double kSpace = 21;
    const struct {
        const char* name;
        const char* text;
        int complete;
        bool thinner = false;
    } cases[] = {{"mp and 3", "3", 1}, {"mp and 3, thinner page", "3", 1, true}, {"mp alone", "", 0},
                 {"mp alone, thinner page", "", 0, true}};
    for (const auto& c : cases) {
        CPageMaker maker = TwoStaves(kSpace);
        const double lineTop = 250 - 3 * kSpace;
        AddBracketAbove(maker, lineTop, kSpace);
        const double baseline = lineTop - kSpace / 2;
        AddTupletNumber(maker, c.text, baseline);
        // The dynamic's right edge two columns right of the 3's left edge (the 3's foot reaches left under it).
        CPageMaker measure = TwoStaves(kSpace);
        const TSignBox size = measure.AddDynamic(0, 0, -9, testsupport::EDynamicGlyph::kMP);
        if (size.right <= size.left)
            GTEST_SKIP() << "no music font";
        const TSignBox mp = maker.AddDynamic(0, 393 - size.right, -9, testsupport::EDynamicGlyph::kMP);
        ASSERT_GT(mp.bottom, baseline - kSpace) << "the descender reaches into the number's rows";
        auto page = Detect(maker, {}, c.thinner);
        if (const CTriplet* t = ExpectBracketAboveTuplet(*page, c.complete, c.name)) {
            EXPECT_NEAR((t->leftHalf.right + t->rightHalf.left) / 2.0, 400, 4) << c.name;
        }
    }
}

// The painter may lay a bracket between the heads and the beam of its notes, their stems crossing its line (piano
// measure 18 of clean seed 5 of the acceptance pages lost its triplet so). Stems a few pixels wide let the bracket
// through; a tall mark as wide as a head across its middle does not.
TEST(TupletFinder, ABracketCrossedByStemsIsOneTupletAndOneCrossedByAHeadWideMarkIsNot)
{
    constexpr double kSpace = 21;
    const struct {
        const char* name;
        double crossingWidth;
        int complete;
        bool thinner = false;
    } cases[] = {{"no crossing", 0, 1},         {"stems", 3, 1}, {"stems, thinner page", 3, 1, true},
                 {"thick stems", 4, 1},         {"head-wide marks", 22, 0}};
    for (const auto& c : cases) {
        CPageMaker maker = TwoStaves(kSpace);
        const double lineTop = 250 - 3 * kSpace;
        AddBracketAbove(maker, lineTop, kSpace);
        // Clear of the number's columns, from above the line down to the staff's top line.
        if (c.crossingWidth > 0)
            for (const double x : {330.0, 450.0})
                maker.AddRect(x, lineTop - 1.5 * kSpace, x + c.crossingWidth, 250);
        AddTupletNumber(maker, "3", lineTop - kSpace / 2);
        auto page = Detect(maker, {}, c.thinner);
        ExpectBracketAboveTuplet(*page, c.complete, c.name);
    }
}

// A bracket of one-pixel strokes on a page turned back, as the painter sets it over three notes with the number
// above: its line steps a row down every 50 columns, the pixels either side of a step touching only at their
// corners, and its hooks hang from the line's row at each end. The line is followed across its steps to both
// hooks, and the bracket with its 3 is one tuplet (degraded seed 4 of the acceptance pages lost every bracketed
// triplet: the bracket broke at each step into pieces without hooks).
TEST(TupletFinder, AOnePixelBracketSteppingRowsIsOneTuplet)
{
    constexpr double kSpace = 21, kLeft = 300, kRight = 500, kStep = 50;
    CPageMaker maker = TwoStaves(kSpace);
    const double lineTop = 250 - 3 * kSpace;
    for (int k = 0; k < 4; ++k)
        maker.AddRect(kLeft + k * kStep, lineTop + k, kLeft + (k + 1) * kStep, lineTop + k + 1);
    maker.AddRect(kLeft, lineTop, kLeft + 1, lineTop + kSpace);
    maker.AddRect(kRight - 1, lineTop + 3, kRight, lineTop + 3 + kSpace);
    const double baseline = lineTop - kSpace / 2;
    AddTupletNumber(maker, "3", baseline);
    auto page = Detect(maker);
    const auto& tuplets = page->Detector().Tuplets();
    const auto complete = std::find_if(tuplets.begin(), tuplets.end(), [](const auto& t) { return t->IsComplete(); });
    ASSERT_NE(complete, tuplets.end());
    const CTriplet& t = **complete;
    EXPECT_EQ(t.direction, -1);
    EXPECT_EQ(t.staff, 0);
    EXPECT_NEAR(t.box.left, kLeft, 2);
    EXPECT_NEAR(t.box.right, kRight, 2);
    EXPECT_LE(t.box.top, baseline - kSpace);
}

// The painter's 3 as degraded seed 4 showed it over a bracket: strokes a pixel thinner on a page turned and
// turned back, so that its serifs break off and its foot is one row of 6 of the digit's 16 columns, the ends of
// the curve on the row above it. A foot under two fifths of the width was no stroke and the triplet was lost.
const std::vector<std::string> kThinnedTurnedThree = {
    "....#########.....",
    "....#.#....####...",
    "....#.......###...",
    "...#........####..",
    "...#........####..",
    "............####..",
    "............###...",
    "...........####.#.",
    "..........####....",
    ".........###......",
    "......#####.......",
    "........###.......",
    "..........###.....",
    "...........###....",
    "...........###....",
    "...........####...",
    "...........####...",
    "#..........###..#.",
    "#.........####....",
    "#.........###.....",
    "#........####.....",
    "##.....####.......",
    "..######..........",
};

// The painter's 3 with strokes a pixel thicker (degraded seed 1): its foot's widest rows stand above a short last
// row, which read with the row above it would make a fourth stroke.
const std::vector<std::string> kThickenedThree = {
    "....###########...",
    "....#############.",
    "....####.########.",
    "....###....#######",
    "...###......######",
    "...##.......######",
    "............######",
    "...........######.",
    "...........#####..",
    ".........######...",
    "......########....",
    "......########....",
    "......#########...",
    ".........#######..",
    "..........#######.",
    "...........######.",
    "...........######.",
    ".##........######.",
    "###........#####..",
    "###.......######..",
    "###.......#####...",
    "####....######....",
    "############......",
    "###########.......",
    ".######...........",
};

TEST(TupletFinder, ThreesOfThinnedAndThickenedPagesAreFoundWithTheirFootOnOneRowOrTwo)
{
    const struct {
        const std::vector<std::string>& digit;
        bool cutFootEnds;  // the curve's ends on the row above the foot row taken away
        bool three;
    } cases[] = {{kThinnedTurnedThree, false, true}, {kThinnedTurnedThree, true, false}, {kThickenedThree, false, true}};
    constexpr int kX = 400, kY = 150;
    for (const auto& c : cases) {
        CPageMaker maker = TwoStaves();
        const int rows = static_cast<int>(c.digit.size());
        for (int i = 0; i < rows; ++i) {
            const std::string& row = c.digit[static_cast<std::size_t>(i)];
            for (int j = 0; j < static_cast<int>(row.size()); ++j) {
                // Without its ends the foot's row above keeps only the columns over the foot row.
                const bool end = c.cutFootEnds && i == rows - 2 && (j < 2 || j > 7);
                if (row[static_cast<std::size_t>(j)] == '#' && !end)
                    maker.AddRect(kX + j, kY + i, kX + j + 1, kY + i + 1);
            }
        }
        auto page = Build(maker);
        CArcDetector& detector = page->Detector();
        ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
        TLocRect rect{kX - 4, kY - 8, kX + 22, kY + rows + 8};
        EXPECT_EQ(detector.FindDigitThree(rect, -1, detector.Current(), true), c.three)
            << "rows " << rows << " foot ends cut " << c.cutFootEnds;
        if (c.three) {
            EXPECT_EQ(rect.top, kY);
            EXPECT_EQ(rect.bottom, kY + rows);
        }
    }
}

// The three beams of a group of 32nd notes on a thinned page (degraded seed 5, the flute's measure 7), cut by a
// stem and by two staff lines, under a thin line followed from the top beam: between the stem's neighbours the
// beams stand as three strokes open on the left, and the beams were read as a tuplet bracket with its 3.
const std::vector<std::string> kStackedBeams = {
    "#############..........................................",
    "###########################.........................#..",
    "#####.##################################...............",
    "######################################################.",
    "#######################################################",
    "#######################################################",
    "#######################################################",
    ".######################################################",
    "..............#########################################",
    ".........................#..###########################",
    ".........................#...............##############",
    ".........................#.............................",
    ".........................#.............................",
    ".........................#.............................",
    "######...................#.............................",
    "######################..##.............................",
    "#######################################################",
    "#######################################################",
    "#######################################################",
    "#######################################################",
    "#######################################################",
    "....###################################################",
    "..................#####################################",
    ".........................#.......######################",
    ".........................#......................#######",
    ".........................#.............................",
    ".........................#.............................",
    "###......................#.............................",
    "#################.......##.............................",
    "########.###.#############.............................",
    "##########################.............................",
    "##########################.............................",
    "##########################.............................",
    "##########################.............................",
    "##########################.............................",
    "#######################################################",
    ".........................#...........#.................",
    ".........................#.............................",
};

// The thinned 3 touching a beam that runs on 20 columns beyond it on either side: six rows of ink over its top
// (`over`) or under its foot.
std::vector<std::string> ThreeOnABeam(bool over)
{
    std::vector<std::string> rows;
    for (const std::string& row : kThinnedTurnedThree)
        rows.push_back(std::string(20, '.') + row + std::string(20, '.'));
    const std::vector<std::string> beam(6, std::string(rows.front().size(), '#'));
    rows.insert(over ? rows.begin() : rows.end(), beam.begin(), beam.end());
    return rows;
}

TEST(TupletFinder, StackedBeamsCrossedByAStemAreNoThreeAndAThreeTouchingOneBeamIsOne)
{
    const std::vector<std::string> beamUnder = ThreeOnABeam(false), beamOver = ThreeOnABeam(true);
    const struct {
        const std::vector<std::string>& pattern;
        TLocRect rect;  // the rectangle searched, in the pattern's columns and rows
        bool three;
    } cases[] = {
        {kStackedBeams, {16, 8, 38, 27}, false},  // as the bracket's search met it on the page
        {kStackedBeams, {12, 8, 42, 36}, false},  // wider and taller: the top beam's end cut by the box's top
        {beamUnder, {16, -6, 42, 23}, true},      // searched down to the beam
        {beamOver, {16, 6, 42, 36}, true},        // searched from the beam
    };
    constexpr int kX = 400, kY = 150;
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        CPageMaker maker = TwoStaves();
        for (int i = 0; i < static_cast<int>(c.pattern.size()); ++i) {
            const std::string& row = c.pattern[static_cast<std::size_t>(i)];
            for (int j = 0; j < static_cast<int>(row.size()); ++j)
                if (row[static_cast<std::size_t>(j)] == '#')
                    maker.AddRect(kX + j, kY + i, kX + j + 1, kY + i + 1);
        }
        auto page = Build(maker);
        CArcDetector& detector = page->Detector();
        ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
        TLocRect rect{kX + c.rect.left, kY + c.rect.top, kX + c.rect.right, kY + c.rect.bottom};
        EXPECT_EQ(detector.FindDigitThree(rect, -1, detector.Current(), true), c.three) << "case " << n;
    }
}

// A one-pixel bracket whose hooks, thinned on a turned page, step to the column beyond the line's end: each
// hook's column starts on the row under the line (`detached` rows lower) and meets the line only at its corner.
// Touching at the corner they are the bracket's hooks (degraded seed 4 lost its bracketed triplets to a left hook
// seen 5 pixels long); a row lower they are no part of it.
TEST(TupletFinder, HooksMeetingTheBracketLineAtItsEndCornersAreItsHooks)
{
    constexpr double kSpace = 21, kLeft = 300, kRight = 500;
    const struct {
        bool leftBeyond, rightBeyond;
        int detached;
        bool complete;
    } cases[] = {{false, false, 0, true}, {true, false, 0, true}, {false, true, 0, true}, {true, true, 0, true},
                 {true, true, 1, false}};
    for (const auto& c : cases) {
        CPageMaker maker = TwoStaves(kSpace);
        const double lineTop = 250 - 3 * kSpace;
        maker.AddRect(kLeft, lineTop, kRight, lineTop + 1);
        const double under = lineTop + 1 + c.detached;
        if (c.leftBeyond)
            maker.AddRect(kLeft - 1, under, kLeft, lineTop + kSpace);
        else
            maker.AddRect(kLeft, lineTop, kLeft + 1, lineTop + kSpace);
        if (c.rightBeyond)
            maker.AddRect(kRight, under, kRight + 1, lineTop + kSpace);
        else
            maker.AddRect(kRight - 1, lineTop, kRight, lineTop + kSpace);
        AddTupletNumber(maker, "3", lineTop - kSpace / 2);
        auto page = Detect(maker);
        const auto& tuplets = page->Detector().Tuplets();
        const auto complete = std::find_if(tuplets.begin(), tuplets.end(), [](const auto& t) { return t->IsComplete(); });
        ASSERT_EQ(complete != tuplets.end(), c.complete)
            << "left beyond " << c.leftBeyond << " right beyond " << c.rightBeyond << " detached " << c.detached;
        if (c.complete) {
            EXPECT_EQ((*complete)->direction, -1);
            EXPECT_NEAR((*complete)->box.left, kLeft, 2);
            EXPECT_NEAR((*complete)->box.right, kRight, 2);
        }
    }
}

// The painter's bracket with a pixel of its line flipped to paper a few columns from its right end (degraded seed
// 4, the violin's first triplet of measure 13): the piece beyond the gap, hook and all, is too short to be a
// segment of its own. The line is followed over a gap of one or two columns to its hook; a gap of six leaves the
// piece beyond, and the line has one hook only.
TEST(TupletFinder, ABracketLineIsFollowedOverAShortGapToItsHook)
{
    constexpr double kSpace = 21, kLeft = 300, kRight = 500, kGapAt = 490;
    const struct {
        int gap;
        bool complete;
    } cases[] = {{0, true}, {1, true}, {2, true}, {6, false}};
    for (const auto& c : cases) {
        CPageMaker maker = TwoStaves(kSpace);
        const double lineTop = 250 - 3 * kSpace;
        maker.AddRect(kLeft, lineTop, kGapAt, lineTop + 3);
        maker.AddRect(kGapAt + c.gap, lineTop, kRight, lineTop + 3);
        for (const double x : {kLeft, kRight - 3})
            maker.AddRect(x, lineTop, x + 3, lineTop + kSpace);
        AddTupletNumber(maker, "3", lineTop - kSpace / 2);
        auto page = Detect(maker);
        const auto& tuplets = page->Detector().Tuplets();
        const auto complete = std::find_if(tuplets.begin(), tuplets.end(), [](const auto& t) { return t->IsComplete(); });
        ASSERT_EQ(complete != tuplets.end(), c.complete) << "gap " << c.gap;
        if (c.complete) {
            EXPECT_NEAR((*complete)->box.left, kLeft, 2);
            EXPECT_NEAR((*complete)->box.right, kRight, 2);
        }
    }
}

TEST(TupletFinder, LoneHalvesMergeOnlyCloseAndLevelWithAThreeBetween)
{
    const struct {
        int gap;
        int lift;  // the right half moved up
        bool merged;
    } cases[] = {{6, 0, true}, {45, 0, false}, {6, 40, false}};
    for (const auto& c : cases) {
        TSignBox three;
        TRecogOptions off;
        off.triplets = false;
        auto page = DetectBracket({.gap = c.gap}, off, three);
        if (three.right <= three.left)
            GTEST_SKIP() << "no music font";
        CArcDetector& detector = page->Detector();
        ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
        const int y = static_cast<int>(std::floor((three.top + three.bottom) / 2));
        const int l = static_cast<int>(three.left) - c.gap, r = static_cast<int>(three.right) + c.gap;
        CTriplet existing, half;
        existing.direction = half.direction = -1;
        existing.SetRightHalf({r, y - 1 - c.lift, r + 90, y + 14 - c.lift});
        half.SetLeftHalf({l - 90, y - 1, l, y + 14});
        EXPECT_EQ(detector.MergeTuplet(existing, half), c.merged) << "gap " << c.gap << " lift " << c.lift;
        EXPECT_EQ(existing.IsComplete(), c.merged);
        EXPECT_EQ(existing.box.left, c.merged ? l - 90 : r);
    }
}

TEST(TupletFinder, AShortFlatArcOverAThreeBecomesATupletOnce)
{
    for (const bool digit : {true, false}) {
        CPageMaker maker = TwoStaves();
        const TSignBox three = maker.GlyphBox(0, 400, -6, 0xE883);
        if (three.right <= three.left)
            GTEST_SKIP() << "no music font";
        if (digit)
            maker.AddGlyph(0, 400, -6, 0xE883);
        auto page = Build(maker);
        CArcDetector& detector = page->Detector();
        ASSERT_TRUE(detector.SelectStave(page->Table(), 0));
        const int W = detector.Current().W;
        const int mid = static_cast<int>((three.left + three.right) / 2);
        const int top = static_cast<int>(three.top);
        CArcheInfo arc;  // bowing up over the digit, its ends level with the digit's foot
        arc.box = {mid - 20, top - 6, mid + 20, top - 3};
        arc.leftEnd = {mid - 80, static_cast<int>(three.bottom)};
        arc.rightEnd = {mid + 80, static_cast<int>(three.bottom)};
        arc.UpdateRect();
        EXPECT_EQ(detector.TupletFromArc(arc), digit);
        ASSERT_EQ(detector.Tuplets().size(), digit ? 1u : 0u);
        if (!digit)
            continue;
        const CTriplet& t = *detector.Tuplets()[0];
        EXPECT_TRUE(t.IsComplete());
        EXPECT_EQ(t.direction, -1);
        EXPECT_EQ(t.leftHalf, (TLocRect{arc.rect.left - W, arc.rect.top, arc.box.left, arc.rect.bottom}));
        EXPECT_EQ(t.rightHalf, (TLocRect{arc.box.right, arc.rect.top, arc.rect.right + W, arc.rect.bottom}));
        // Met again: taken, no second tuplet; a core wider than two head widths is no tuplet arc.
        EXPECT_TRUE(detector.TupletFromArc(arc));
        EXPECT_EQ(detector.Tuplets().size(), 1u);
        arc.box = {mid - W - 1, top - 6, mid + W + 1, top - 3};
        EXPECT_FALSE(detector.TupletFromArc(arc));
    }
}

}  // namespace
