// The run search for stem candidates: stems found in the zones of a measure, short zones, broken stems, the
// retry without bridging, the width limit, the nearer stave, clipping at clefs and fret regions, merging and the
// full list.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/StemPages.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;

TMeasureZone Zones(const stemtest::TStemPage& page, int left, int right)
{
    const int y1 = page.stave.points[0].y[0], y5 = page.stave.points[0].y[4], sp = page.Spacing();
    TMeasureZone zone;
    ShortRectSet(zone.above, left, y1 - 4 * sp, right, y1);
    ShortRectSet(zone.band, left, y1, right, y5 + 1);
    ShortRectSet(zone.below, left, y5 + 1, right, y5 + 4 * sp);
    return zone;
}

std::vector<TShortRect> Candidates(const CLocRunSearch& search)
{
    std::vector<TShortRect> out;
    for (int i = 0; i < search.GetCandidates().GetCount(); ++i)
        out.push_back(search.GetCandidates().GetAt(i));
    return out;
}

// Runs the search over one measure of stave 0 from column 300 to 1500.
std::vector<TShortRect> Search(stemtest::TStemPage& page, CLocRunSearch& search)
{
    search.Run(page.Set(), nullptr, &page.stave, nullptr, Zones(page, 300, 1500));
    return Candidates(search);
}

TEST(StemRunSearch, StemsOfChordsAreFoundRightToLeft)
{
    for (int dpi : {150, 300, 600}) {
        CPageMaker maker = stemtest::OneStave(dpi);
        const int x0 = 300 * dpi / 300;
        TChordSpec up;
        up.x = x0 + dpi / 3;
        up.heads = {{7, true, EHeadKind::kFilled, 0}};
        maker.AddChord(up);
        TChordSpec down = up;
        down.x += dpi / 2;
        down.stem = -1;
        down.heads = {{2, false, EHeadKind::kOpen, 0}};
        maker.AddChord(down);
        auto page = stemtest::Build(maker);
        CLocRunSearch search;
        search.Run(page->Set(), nullptr, &page->stave, nullptr, Zones(*page, x0, 5 * dpi));
        const auto found = Candidates(search);
        ASSERT_EQ(found.size(), 2u) << dpi;
        for (int k = 0; k < 2; ++k) {
            const TLocRect stroke = page->StrokeOf(k);
            const TShortRect& c = found[static_cast<std::size_t>(1 - k)];  // right to left
            EXPECT_EQ(c.left, stroke.left) << dpi << " chord " << k;
            EXPECT_EQ(c.right, stroke.right) << dpi << " chord " << k;
            EXPECT_NEAR(c.top, stroke.top, 1) << dpi << " chord " << k;
            EXPECT_NEAR(c.bottom, stroke.bottom, page->Spacing()) << dpi << " chord " << k;
        }
        EXPECT_EQ(search.GetWidenSteps(), 4);
        EXPECT_EQ(search.GetEdgeHeight(), static_cast<int>(0.4 * page->Spacing()));
    }
}

TEST(StemRunSearch, AShortZoneGivesNone)
{
    CPageMaker maker = stemtest::OneStave(300);
    const int sp = 21;
    maker.AddRect(600, 100, 603, 100 + static_cast<int>(0.4 * sp) - 1);  // shorter than the edge height
    maker.AddRect(700, 100, 703, 200);
    auto page = stemtest::Build(maker);
    CLocRunSearch search;
    search.Run(page->Set(), nullptr, &page->stave, nullptr, Zones(*page, 300, 1500));
    search.GetCandidates().Clear();
    TShortRect zone;
    ShortRectSet(zone, 590, 100, 640, 200);
    EXPECT_EQ(search.ScanRect(zone), 0);
    ShortRectSet(zone, 690, 100, 740, 200);
    EXPECT_EQ(search.ScanRect(zone), 1);
}

TEST(StemRunSearch, ABrokenStemIsOneStroke)
{
    CPageMaker maker = stemtest::OneStave(300);
    const int sp = 21, tolerance = static_cast<int>(0.3 * sp);
    // Stems whose tips stand 1.5 spaces above the stave, cut 0.7 spaces below the tip.
    TChordSpec chord;
    chord.x = 500;
    chord.heads = {{4, true, EHeadKind::kFilled, 0}};
    chord.gapAt = 0.7;
    chord.gapRows = tolerance - 1;
    const int bridged = maker.AddChord(chord);
    chord.x = 900;
    chord.gapRows = 0;
    const int plain = maker.AddChord(chord);
    chord.x = 1300;
    chord.gapRows = tolerance + 4;
    const int cut = maker.AddChord(chord);
    auto page = stemtest::Build(maker);
    CLocRunSearch search;
    const auto found = Search(*page, search);
    ASSERT_EQ(found.size(), 3u);
    const auto& truth = page->drawn.truth.chords;
    // Right to left: the stem cut by more than the tolerance keeps its lower part only (the upper part is
    // shorter than a spacing); the plain one; the one bridged across its gap from its tip.
    EXPECT_GT(found[0].top, truth[static_cast<std::size_t>(cut)].stemTop + 0.7 * sp);
    EXPECT_EQ(found[1].left, page->StrokeOf(plain).left);
    EXPECT_NEAR(found[1].top, truth[static_cast<std::size_t>(plain)].stemTop, 1);
    EXPECT_NEAR(found[2].left, truth[static_cast<std::size_t>(bridged)].stemLeft, 1);
    EXPECT_NEAR(found[2].top, found[1].top, 1);
    EXPECT_NEAR(found[2].bottom, found[1].bottom, 1);
}

TEST(StemRunSearch, AThinStemGoesOnBesideTheBeamsThatWoreItAway)
{
    // A page whose strokes were made a pixel thinner leaves a one-pixel stem, and where two beams start at its
    // right the stem's own pixels along the beams are gone: its column is white there while the beam's first
    // column beside it is ink. The gap along the inner beam (longer than the gap tolerance, shorter than a
    // spacing) is still the stem; the stroke reaches the ink between the beams.
    CPageMaker maker = stemtest::OneStave(300);
    const int sp = 21, beam = 7, between = 4;  // beams of a third of a space, a fifth of a space apart
    const int y1 = static_cast<int>(maker.Stave(0).top);
    const int tip = y1 - 3 * sp, bottom = y1 + 2 * sp + sp / 2;  // the tail ends between two lines
    const int inner = tip + beam + between;  // the first row of the inner beam
    struct TCase {
        const char* name;
        int x;
        int innerLeft;  // the inner beam's first column, from the stem's
        int innerRows;
        int top;        // where the stroke is expected to start
    };
    const std::vector<TCase> cases{
        {"the beam beside the gap", 500, 1, beam, tip + beam},
        {"a white column between", 900, 2, beam, inner + beam},
        {"a gap longer than a spacing", 1300, 1, sp + 2, inner + sp + 2},
    };
    for (const TCase& c : cases) {
        maker.AddRect(c.x + 1, tip, c.x + 61, tip + beam);                 // the outer beam
        maker.AddRect(c.x, tip + beam, c.x + 1, inner);                     // the stem between the beams
        maker.AddRect(c.x + c.innerLeft, inner, c.x + 61, inner + c.innerRows);  // the inner beam
        maker.AddRect(c.x, inner + c.innerRows, c.x + 1, bottom);           // the stem below it
    }
    auto page = stemtest::Build(maker);
    ASSERT_EQ(page->Spacing(), sp);
    CLocRunSearch search;
    const auto found = Search(*page, search);
    for (const TCase& c : cases) {
        const auto stroke = std::find_if(found.begin(), found.end(), [&](const TShortRect& r) { return r.left == c.x; });
        ASSERT_NE(stroke, found.end()) << c.name;
        EXPECT_EQ(stroke->right, c.x + 1) << c.name;
        EXPECT_EQ(stroke->top, c.top) << c.name;
        EXPECT_EQ(stroke->bottom, bottom) << c.name;
    }
}

TEST(StemRunSearch, AOnePixelStemFollowsItsJogToTheNextColumn)
{
    // A turned page makes a stem step over one column every so often; thinned to one pixel, the stem is two
    // offset pieces, sometimes with a white row between them. The stroke goes on in the next column across that
    // row when both pieces are long and one pixel wide; a wider gap, a short piece (noise, a flag's tip) and a
    // wide one (a beam, a note head) end it.
    CPageMaker maker = stemtest::OneStave(300);
    const int sp = 21;
    const int y1 = static_cast<int>(maker.Stave(0).top);
    const int tip = y1 - 3 * sp, jog = y1 - sp - sp / 2, bottom = y1 + 2 * sp + sp / 2;
    struct TCase {
        const char* name;
        int x;
        int side;        // the lower piece's column, from the upper piece's
        int lowerTop;    // the lower piece's rows [lowerTop, lowerBottom)
        int lowerBottom;
        int lowerWidth;
        bool joined;
    };
    const std::vector<TCase> cases{
        {"a one-row gap, stepping right", 500, 1, jog + 1, bottom, 1, true},
        {"a one-row gap, stepping left", 700, -1, jog + 1, bottom, 1, true},
        {"a two-row gap", 900, 1, jog + 2, bottom, 1, false},
        {"a short piece", 1100, 1, jog + 1, jog + 1 + sp / 2 - 2, 1, false},
        {"a wide piece", 1300, 1, jog + 1, bottom, 3, false},
    };
    for (const TCase& c : cases) {
        maker.AddRect(c.x, tip, c.x + 1, jog);
        const int left = c.side > 0 ? c.x + 1 : c.x - c.lowerWidth;
        maker.AddRect(left, c.lowerTop, left + c.lowerWidth, c.lowerBottom);
    }
    auto page = stemtest::Build(maker);
    ASSERT_EQ(page->Spacing(), sp);
    CLocRunSearch search;
    const auto found = Search(*page, search);
    for (const TCase& c : cases) {
        int start = 0, end = 0;
        ASSERT_FALSE(search.RunAt(c.x, tip + 5, start, end)) << c.name;
        EXPECT_EQ(start, tip) << c.name;
        EXPECT_EQ(end, c.joined ? c.lowerBottom : jog) << c.name;
        ASSERT_FALSE(search.RunAt(c.x + c.side, c.lowerBottom - 2, start, end)) << c.name;
        EXPECT_EQ(start, c.joined ? tip : c.lowerTop) << c.name;
        EXPECT_EQ(end, c.lowerBottom) << c.name;
        if (c.joined) {
            // One candidate holds the whole stem.
            const bool whole = std::any_of(found.begin(), found.end(), [&](const TShortRect& r) {
                return r.left <= std::min(c.x, c.x + c.side) && r.top == tip && r.bottom == bottom;
            });
            EXPECT_TRUE(whole) << c.name;
        }
    }
}

TEST(StemRunSearch, AStemBelowABeamsEndDoesNotJogIntoTheBeam)
{
    // On a turned, thinned page a beam may end one column left of the last stem of its group and one row above the
    // stem's tip, its lower edge a row deeper in its last column than in the one before: the beam's last column
    // looks like a jog of the stem. Its far column holds ink on most rows of the jog's window, so the stroke is
    // the stem alone, from its tip; with the beam one column shorter (a white column between) it is the same.
    CPageMaker maker = stemtest::OneStave(300);
    const int sp = 21;
    const int y1 = static_cast<int>(maker.Stave(0).top);
    const int top = y1 - sp, bottom = y1 + 3 * sp + sp / 2;  // the tail ends between two lines
    struct TCase {
        const char* name;
        int x;
        int gap;  // white columns between the beam's end and the stem
    };
    const std::vector<TCase> cases{{"the beam's end beside the stem", 600, 0}, {"a white column between", 1000, 1}};
    for (const TCase& c : cases) {
        const int end = c.x - 1 - c.gap;                           // the beam's last column
        maker.AddRect(end - 120, top - 10, end, top - 2);            // the beam, 8 rows
        maker.AddRect(end, top - 10, end + 1, top - 1);              // its last column a row deeper
        maker.AddRect(c.x, top, c.x + 1, bottom);                    // the one-pixel stem
    }
    auto page = stemtest::Build(maker);
    ASSERT_EQ(page->Spacing(), sp);
    CLocRunSearch search;
    const auto found = Search(*page, search);
    for (const TCase& c : cases) {
        int start = 0, end = 0;
        ASSERT_FALSE(search.RunAt(c.x, top + 5, start, end)) << c.name;
        EXPECT_EQ(start, top) << c.name;
        EXPECT_EQ(end, bottom) << c.name;
        const bool stem = std::any_of(found.begin(), found.end(), [&](const TShortRect& r) {
            return r.left == c.x && r.right == c.x + 1 && r.top == top && r.bottom == bottom;
        });
        EXPECT_TRUE(stem) << c.name;
    }
}

TEST(StemRunSearch, AOnePixelStemSteppingAsideAtACornerStaysOneStroke)
{
    // A one-pixel stem on a turned page steps over one column for a stretch a little longer than a spacing and
    // back, each piece touching the next only at a corner. The stretch beside lies in the shadow of the stem's
    // own column and makes no candidate of its own, so unless the stroke follows it the stem is two candidates
    // whose gap is too long to bridge.
    CPageMaker maker = stemtest::OneStave(300);
    const int sp = 21;
    const int y1 = static_cast<int>(maker.Stave(0).top);
    const int tip = y1 - 3 * sp, jog = tip + sp, back = jog + sp + 2, bottom = y1 + 2 * sp + sp / 2;
    struct TCase {
        const char* name;
        int x;
        int side;   // the piece beside, from the stem's column
    };
    const std::vector<TCase> cases{
        {"stepping right and back", 500, 1},
        {"stepping left and back", 800, -1},
    };
    for (const TCase& c : cases) {
        maker.AddRect(c.x, tip, c.x + 1, jog);
        maker.AddRect(c.x + c.side, jog, c.x + c.side + 1, back);
        maker.AddRect(c.x, back, c.x + 1, bottom);
    }
    auto page = stemtest::Build(maker);
    ASSERT_EQ(page->Spacing(), sp);
    CLocRunSearch search;
    const auto found = Search(*page, search);
    for (const TCase& c : cases) {
        std::vector<TShortRect> stem;
        std::copy_if(found.begin(), found.end(), std::back_inserter(stem), [&](const TShortRect& r) {
            return r.left <= c.x && r.right > c.x && r.bottom > tip && r.top < bottom;
        });
        ASSERT_EQ(stem.size(), 1u) << c.name;
        EXPECT_EQ(stem[0].top, tip) << c.name;
        EXPECT_EQ(stem[0].bottom, bottom) << c.name;
    }
}

TEST(StemRunSearch, TheMaximumWidthIsRefused)
{
    CPageMaker maker = stemtest::OneStave(300);
    auto probe = stemtest::Build(maker);
    CLocRunSearch probeSearch;
    Search(*probe, probeSearch);
    const int maximum = probeSearch.GetMaximumWidth();
    const int top = probe->stave.points[0].y[0] - 40;
    maker.AddRect(600, top, 600 + maximum, top + 150);
    maker.AddRect(900, top, 900 + maximum - 1, top + 150);
    auto page = stemtest::Build(maker);
    CLocRunSearch search;
    const auto found = Search(*page, search);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].left, 900);
    EXPECT_EQ(found[0].right, 900 + maximum - 1);
}

TEST(StemRunSearch, AStrokeBelongsToTheNearerStave)
{
    auto page = stemtest::Build(stemtest::OneStave(300));
    CLocRunSearch search;
    // The stave's lines at rows 270 .. 354; another stave 200 rows lower, one 200 rows higher.
    TStaveRecord below = recogtest::LevelStave(90, 1710, 554, 21, 15);
    TStaveRecord above = recogtest::LevelStave(90, 1710, -14, 21, 15);
    struct TCase {
        int top, bottom;
        bool kept;
    };
    for (const TCase c : {TCase{280, 340, true}, TCase{360, 420, true}, TCase{470, 540, false},
                          TCase{400, 460, true}, TCase{420, 500, false}, TCase{90, 130, false}, TCase{200, 260, true}}) {
        search.Run(page->Set(), &above, &page->stave, &below, Zones(*page, 0, 0));
        TShortRect r;
        ShortRectSet(r, 500, c.top, 503, c.bottom);
        // CheckStaves reads the staves of the last Run.
        EXPECT_EQ(search.CheckStaves(r), c.kept) << c.top << ".." << c.bottom;
    }
}

TEST(StemRunSearch, StrokesAreCutAtClefsAndRefusedInFretRegions)
{
    CPageMaker maker = stemtest::OneStave(300);
    const int y1 = static_cast<int>(maker.Stave(0).top);
    maker.AddRect(600, y1 - 40, 603, y1 + 84);
    maker.AddRect(900, y1 - 40, 903, y1 + 84);
    auto page = stemtest::Build(maker);
    page->Set().Clef().AddRectItem(0, {590, y1 + 40, 640, y1 + 120}, 1);   // the lower part of the first
    page->Set().Guitar().AddRectItem(0, {880, y1 - 60, 940, y1 + 100}, 1); // the whole of the second
    CLocRunSearch search;
    const auto found = Search(*page, search);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].left, 600);
    EXPECT_EQ(found[0].bottom, y1 + 40);
    EXPECT_EQ(found[0].top, y1 - 40);
}

TEST(StemRunSearch, CandidatesMergeAndTheListHoldsAThousand)
{
    struct TCase {
        const char* name;
        TShortRect e, c;
        bool joined;
        TShortRect result;
    };
    const auto R = [](int l, int t, int r, int b) {
        TShortRect s;
        ShortRectSet(s, l, t, r, b);
        return s;
    };
    const std::vector<TCase> cases{
        {"ends within a fifth", R(100, 100, 103, 200), R(102, 110, 106, 205), true, R(100, 100, 106, 205)},
        {"same column, one pixel", R(100, 100, 103, 150), R(101, 140, 104, 260), true, R(100, 100, 103, 260)},
        {"apart", R(100, 100, 103, 150), R(110, 100, 113, 150), false, R(100, 100, 103, 150)},
        {"offset columns, ends far", R(100, 100, 103, 150), R(102, 140, 107, 260), false, R(100, 100, 103, 150)},
    };
    for (TCase c : cases) {
        EXPECT_EQ(CLocRunSearch::MergeCandidate(c.e, c.c), c.joined) << c.name;
        EXPECT_EQ(c.e.left, c.result.left) << c.name;
        EXPECT_EQ(c.e.right, c.result.right) << c.name;
        EXPECT_EQ(c.e.top, c.result.top) << c.name;
        EXPECT_EQ(c.e.bottom, c.result.bottom) << c.name;
    }

    CLocRunSearch search;
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(search.AddCandidate(R(10 * (i % 100), 100 * (i / 100), 10 * (i % 100) + 2, 100 * (i / 100) + 50)));
    EXPECT_FALSE(search.AddCandidate(R(5000, 0, 5002, 50)));
    const CLocRectList& list = search.GetCandidates();
    EXPECT_EQ(list.GetCount(), 1000);
    for (int i = 0; i + 1 < list.GetCount(); ++i) {
        const TShortRect &a = list.GetAt(i), &b = list.GetAt(i + 1);
        EXPECT_TRUE(a.left > b.left || (a.left == b.left && a.top >= b.top)) << i;
    }
}

TEST(StemRunSearch, FindRiseReadsNothingPastTheProfile)
{
    CPageMaker maker = stemtest::OneStave(300);
    const int y1 = static_cast<int>(maker.Stave(0).top);
    maker.AddRect(640, y1 - 40, 643, y1 + 84);  // at the zone's last columns
    auto page = stemtest::Build(maker);
    CLocRunSearch search;
    const TMeasureZone zone = Zones(*page, 600, 643);
    search.Run(page->Set(), nullptr, &page->stave, nullptr, zone);
    ASSERT_EQ(search.GetCandidates().GetCount(), 1);
    search.ScanRect(zone.band);  // the band's profile
    EXPECT_EQ(search.FindRise(42), 0);  // the last column: no column after it
    EXPECT_EQ(search.FindRise(43), 0);  // past the profile
    EXPECT_EQ(search.FindRise(39), 1);
}

}  // namespace
