// The zone scanner (zones, components, the nearest stave, the recognisers its flags choose, pairs), the rest
// recogniser on rests drawn with the music font at three resolutions, and the ossia finder.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Progress.h"
#include "recognition/LocExc.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/RestRecognizer.h"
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
using testsupport::TStaveSpec;

// Records what the scanner offers to the head finder and the matcher; accepts what it is told to.
class CRecordingStages : public CSymbolStages {
public:
    bool FindZoneHeads(CLocContext&, TShortRect& rect, int stave) override
    {
        heads.push_back(rect);
        headStaves.push_back(stave);
        return false;
    }
    bool MatchSymbol(CLocContext&, const TShortRect& rect, int) override
    {
        matched.push_back(rect);
        return acceptWidth > 0 && rect.Width() >= acceptWidth;
    }
    std::vector<TShortRect> heads, matched;
    std::vector<int> headStaves;
    int acceptWidth = 0;
};

struct TScanPage {
    recogtest::TPreparedPage prepared;
    TStaveTable table;
    TRecogPageJob job;
    CRecordingStages stages;

    CRecogPage& Page() { return *prepared.page; }
    CLocContext& Set() { return Page().GetLocalizers(); }
};

// A page of blocks (left, top, right, bottom) and a table of level staves (tops), spacing 10.
std::unique_ptr<TScanPage> BlocksPage(
    const std::vector<TShortRect>& blocks, const std::vector<int>& tops, int width = 400, int height = 400)
{
    auto page = std::make_unique<TScanPage>();
    page->prepared = Prepare(MakePage(width, height, 300, [&](int x, int y) {
        for (const TShortRect& b : blocks)
            if (x >= b.left && x < b.right && y >= b.top && y < b.bottom)
                return true;
        return false;
    }));
    page->table.count = static_cast<int>(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i)
        page->table.records[i] = LevelStave(20, width - 20, tops[i], 10, 8);
    page->Set().SetStages(page->stages);
    return page;
}

TEST(ZoneScanner, ZonesOfAPageAlongItsStaves)
{
    auto page = BlocksPage({}, { 100 });
    CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
    TShortRect zone;
    int g = 0;
    int zones = 0;
    for (int z = 0; z < 3; ++z)
        zones += scanner.GetZone(z, zone, g) ? 1 : 0;
    EXPECT_EQ(zones, 3);
    EXPECT_FALSE(scanner.GetZone(3, zone, g));
    ASSERT_TRUE(scanner.GetZone(1, zone, g));
    EXPECT_EQ(zone, (TShortRect { 20, 80, 380, 160 }));
    EXPECT_EQ(g, 20);
    ASSERT_TRUE(scanner.GetZone(2, zone, g));
    EXPECT_EQ(zone.top, 140);
    EXPECT_EQ(zone.bottom, 400);
    scanner.SetFlags(CZoneScanner::kFirstPassFlags);
    EXPECT_FALSE(scanner.GetZone(1, zone, g)); // the first pass leaves the staves out
    EXPECT_TRUE(scanner.GetZone(0, zone, g));

    // A stave within half its height of the page bottom is scanned on the rows the page has.
    auto low = BlocksPage({ { 100, 385, 110, 400 } }, { 350 });
    CZoneScanner lowScanner(low->Page(), low->job, low->table, low->Set());
    ASSERT_TRUE(lowScanner.GetZone(1, zone, g));
    EXPECT_EQ(zone.bottom, 400);
    lowScanner.SetFlags(CZoneScanner::kOnStaves);
    lowScanner.ScanZone(zone, g);
    ASSERT_EQ(lowScanner.GetComponents().size(), 1u);
    EXPECT_EQ(lowScanner.GetComponents()[0].rect, (TShortRect { 100, 385, 110, 400 }));

    // No staves: no zone, nothing classified.
    auto none = BlocksPage({ { 50, 50, 60, 60 } }, {});
    CZoneScanner empty(none->Page(), none->job, none->table, none->Set());
    empty.ScanAllZones();
    EXPECT_TRUE(empty.GetComponents().empty());
    EXPECT_TRUE(none->stages.matched.empty());
}

TEST(ZoneScanner, ComponentsChainWhenOverlappingAndStayApartWhenCrossing)
{
    auto page = BlocksPage({}, { 100 });
    CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
    scanner.AddComponent({ 10, 10, 20, 20 });
    scanner.AddComponent({ 30, 10, 40, 20 });
    scanner.AddComponent({ 18, 15, 32, 25 }); // overlaps both: one component
    ASSERT_EQ(scanner.GetComponents().size(), 1u);
    EXPECT_EQ(scanner.GetComponents()[0].rect, (TShortRect { 10, 10, 40, 25 }));
    // A cross: neither has a corner inside the other.
    EXPECT_FALSE(CZoneScanner::Overlap({ 100, 0, 110, 50 }, { 80, 20, 130, 30 }));
    scanner.AddComponent({ 100, 0, 110, 50 });
    scanner.AddComponent({ 80, 20, 130, 30 });
    EXPECT_EQ(scanner.GetComponents().size(), 3u);
    EXPECT_TRUE(CZoneScanner::Overlap({ 0, 0, 10, 10 }, { 10, 10, 20, 20 })); // edges included
}

TEST(ZoneScanner, ARiseOfThreeStartsNoBand)
{
    // Between the staves: a block of 3 rows (its columns rise by 3) and one of 4 rows.
    auto page = BlocksPage({ { 100, 200, 110, 203 }, { 200, 200, 210, 204 } }, { 50, 350 }, 400, 500);
    CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
    scanner.SetFlags(CZoneScanner::kBetweenStaves);
    scanner.ScanZone({ 20, 90, 380, 350 }, 20);
    ASSERT_EQ(scanner.GetComponents().size(), 1u);
    EXPECT_EQ(scanner.GetComponents()[0].rect.left, 200);
}

TEST(ZoneScanner, NearestStaveBySquaredDistanceFirstOnTies)
{
    auto page = BlocksPage({}, { 100, 200 });
    CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
    // Middles at 120 and 220: a centre at 170 ties, the first wins.
    EXPECT_EQ(scanner.NearestStave({ 100, 160, 110, 180 }), 0);
    EXPECT_EQ(scanner.NearestStave({ 100, 170, 110, 190 }), 1);
    // Left of the first point: the distance runs to that point.
    EXPECT_EQ(scanner.NearestStave({ 0, 190, 4, 200 }), 1);
}

TEST(ZoneScanner, PassFlagsChooseTheRecognisers)
{
    // A block above the first stave, one on it, one between the staves (each narrower than half a stave
    // height: a column band ends within that).
    const std::vector<TShortRect> blocks { { 100, 20, 115, 40 }, { 150, 105, 160, 135 }, { 200, 170, 215, 180 } };
    {
        auto page = BlocksPage(blocks, { 100, 250 });
        CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
        scanner.SetFlags(CZoneScanner::kFirstPassFlags);
        scanner.ScanAllZones();
        // The matcher sees the blocks off the staves only; no head finder, no rests.
        EXPECT_TRUE(page->stages.heads.empty());
        EXPECT_EQ(page->stages.matched.size(), 2u);
        for (const TShortRect& r : page->stages.matched)
            EXPECT_NE(r.left, 150);
    }
    {
        auto page = BlocksPage(blocks, { 100, 250 });
        CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
        scanner.SetFlags(CZoneScanner::kSecondPassFlags);
        scanner.ScanAllZones();
        EXPECT_TRUE(page->stages.matched.empty()); // 0x40 is off in the second pass
        EXPECT_FALSE(page->stages.heads.empty());
        // The head finder got the stroke on the stave with stave 0.
        bool stroke = false;
        for (std::size_t i = 0; i < page->stages.heads.size(); ++i)
            stroke = stroke || (page->stages.heads[i].left <= 150 && page->stages.headStaves[i] == 0);
        EXPECT_TRUE(stroke);
    }
}

TEST(ZoneScanner, PairsOfRejectedNeighboursAndContainedComponents)
{
    auto page = BlocksPage({}, { 300 });
    page->stages.acceptWidth = 25; // the matcher takes only wide shapes: pairs
    CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
    scanner.SetFlags(CZoneScanner::kMatcher | CZoneScanner::kPairs);
    auto& list = scanner.GetComponents();
    list.push_back({ { 100, 100, 110, 110 }, false });
    list.push_back({ { 120, 100, 130, 110 }, false });
    list.push_back({ { 112, 102, 115, 105 }, false }); // inside their union
    list.push_back({ { 200, 100, 210, 110 }, false });
    list.push_back({ { 202, 102, 205, 105 }, false }); // inside the one before: never paired with it
    scanner.ClassifyComponents();
    ASSERT_EQ(list.size(), 5u);
    int used = 0;
    for (const TZoneComponent& c : list)
        used += c.used ? 1 : 0;
    EXPECT_EQ(used, 3);
    for (const TZoneComponent& c : list)
        EXPECT_EQ(c.used, c.rect.left < 200) << c.rect.left;
    // The pair was offered as the union of its two components.
    EXPECT_NE(std::find(page->stages.matched.begin(), page->stages.matched.end(), TShortRect { 100, 100, 130, 110 }),
        page->stages.matched.end());
    // The large one was offered once, alone: never paired with the one it holds.
    EXPECT_EQ(
        std::count(page->stages.matched.begin(), page->stages.matched.end(), TShortRect { 200, 100, 210, 110 }), 1);
}

// Many scattered components, near and far from each other in list and on the page: the unions are offered, and
// taken, in the order of a walk that pairs each component with every later one in turn (the scanner looks for
// partners only nearby, which must change nothing).
TEST(ZoneScanner, PairsAreOfferedInListOrderWhereverTheComponentsLie)
{
    struct TPiece {
        TShortRect rect;
        bool used;
    };
    std::vector<TPiece> pieces;
    std::uint32_t seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
    };
    for (int i = 0; i < 300; ++i) {
        const int x = next(760), y = next(560), w = 1 + next(30), h = 1 + next(30);
        pieces.push_back({{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(x + w),
                           static_cast<std::int16_t>(y + h)},
                          false});
    }
    // Unions 40 wide and more are taken; the staves' spacing is 10, so a union may be 40 on a side.
    const int accept = 40, m = 10;
    const auto contains = [](const TShortRect& a, const TShortRect& b) {
        return b.left >= a.left && b.right <= a.right && b.top >= a.top && b.bottom <= a.bottom;
    };
    std::vector<TShortRect> expected;
    for (const TPiece& piece : pieces)
        expected.push_back(piece.rect);  // every piece is offered alone first and refused (narrower than 40)
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t j = i + 1; j < pieces.size() && !pieces[i].used; ++j) {
            const TShortRect a = pieces[i].rect, b = pieces[j].rect;
            if (pieces[j].used || contains(a, b) || contains(b, a))
                continue;
            TShortRect u;
            UnionShortRect(u, a, b);
            if (u.Width() > 4 * m || u.Height() > 4 * m)
                continue;
            expected.push_back(u);
            if (u.Width() < accept)
                continue;
            for (TPiece& o : pieces)
                if (!o.used && contains(u, o.rect))
                    o.used = true;
            break;
        }

    auto page = BlocksPage({}, {100, 400}, 800, 600);
    page->stages.acceptWidth = accept;
    CZoneScanner scanner(page->Page(), page->job, page->table, page->Set());
    scanner.SetFlags(CZoneScanner::kMatcher | CZoneScanner::kPairs);
    auto& list = scanner.GetComponents();
    for (std::size_t i = 0; i < pieces.size(); ++i)
        list.push_back({pieces[i].rect, false});
    scanner.ClassifyComponents();
    ASSERT_GT(std::count_if(pieces.begin(), pieces.end(), [](const TPiece& p) { return p.used; }), 20);
    ASSERT_EQ(page->stages.matched.size(), expected.size());
    EXPECT_TRUE(page->stages.matched == expected);
    ASSERT_EQ(list.size(), pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        EXPECT_EQ(list[i].used, pieces[i].used) << i;
}

// Rests ------------------------------------------------------------------------------------------------------------

constexpr char32_t kRestQuarter = 0xE4E5, kRestEighth = 0xE4E6, kRestSixteenth = 0xE4E7, kRestThirtySecond = 0xE4E8;

struct TRestCase {
    int dpi;
    double flipRate;
};

// A page of 3 by 1.5 inches with one stave across it (its top line 0.6 inch down, lines 0.07 inch apart and a
// pixel thick per 150 dpi) into `stave`.
CPageMaker RestPage(int dpi, TStaveSpec& stave)
{
    CPageMaker maker(3 * dpi, dpi + dpi / 2, dpi);
    stave.left = 0.2 * dpi;
    stave.right = 2.8 * dpi;
    stave.top = 0.6 * dpi;
    stave.interline = std::round(0.07 * dpi);
    stave.thickness = std::max(1.0, std::round(dpi / 150.0));
    maker.AddStave(stave);
    return maker;
}

// The codes of the rests that the second zone pass finds on a drawn page of one stave of spacing `spacing` (not
// checked when 0), left to right.
std::vector<int> FoundRestCodes(testsupport::TDrawnPage drawn, int spacing)
{
    auto prepared = Prepare(std::move(drawn.image));
    CRecogPage& page = *prepared.page;
    EXPECT_EQ(page.PrepareRunTables(), 1);
    TStaveTable& table = page.GetStaveTable();
    EXPECT_EQ(table.count, 1);
    if (spacing > 0) {
        EXPECT_EQ(table.records[0].lineDistance, spacing) << "the spacing as drawn";
    }
    TRecogPageJob job;
    CZoneScanner scanner(page, job, table, page.GetLocalizers());
    scanner.SetFlags(CZoneScanner::kSecondPassFlags);
    scanner.ScanAllZones();
    CLocMgrRest& rests = page.GetLocalizers().Rest();
    std::vector<std::pair<int, int>> found;
    for (int i = 0; i < rests.GetCount(); ++i)
        found.emplace_back(rests.GetAt(i).rect.left, static_cast<const TLocRestItem&>(rests.GetAt(i)).code);
    std::sort(found.begin(), found.end());
    std::vector<int> codes;
    for (const auto& f : found)
        codes.push_back(f.second);
    page.GetLocalizers().RemoveAll();
    return codes;
}

class RestPages : public ::testing::TestWithParam<TRestCase> { };

// One stave with a whole rest hanging from line 2, a half rest on line 3, a whole rest hanging from a ledger line
// above the staff and a half rest on one below it (blocks of 1.5 by 0.5 spacings), and quarter, eighth, sixteenth
// and thirty-second rests of the music font; the second zone pass finds them in drawn order with their codes.
TEST_P(RestPages, RestsOfEveryKindAreFoundWithTheirCodes)
{
    const TRestCase c = GetParam();
    const int dpi = c.dpi;
    const double sp = std::round(0.07 * dpi);
    TStaveSpec stave;
    CPageMaker maker = RestPage(dpi, stave);
    const double t = stave.thickness, w = std::round(1.5 * sp), half = std::round(0.5 * sp);
    const auto whole = [&](double x, double lineY) { maker.AddRect(x, lineY, x + w, lineY + t / 2 + half); };
    const auto halfRest = [&](double x, double lineY) { maker.AddRect(x, lineY - t / 2 - half, x + w, lineY); };
    const auto ledger = [&](double x, double lineY) {
        maker.AddRect(x - 0.4 * sp, lineY - t / 2, x + w + 0.4 * sp, lineY - t / 2 + t);
    };
    whole(0.5 * dpi, stave.LineCentre(1));
    halfRest(0.8 * dpi, stave.LineCentre(2));
    // At 600 dpi a ledger line is thick enough for the scanner's column split to keep its ends with the block, so
    // the component is too wide for a block rest there.
    const bool ledgers = dpi <= 300;
    if (ledgers) {
        ledger(1.1 * dpi, stave.LineCentre(0) - sp);
        whole(1.1 * dpi, stave.LineCentre(0) - sp);
        ledger(2.2 * dpi, stave.LineCentre(4) + sp);
        halfRest(2.2 * dpi, stave.LineCentre(4) + sp);
    }
    maker.AddGlyph(0, 1.4 * dpi, 4, kRestQuarter);
    maker.AddGlyph(0, 1.8 * dpi, 4, kRestQuarter);
    maker.AddGlyph(0, 2.0 * dpi, 4, kRestEighth);
    maker.AddGlyph(0, 2.4 * dpi, 4, kRestSixteenth);
    maker.AddGlyph(0, 2.6 * dpi, 4, kRestThirtySecond);
    maker.SetNoise({ .seed = 9, .flipRate = c.flipRate });
    const std::vector<int> codes = FoundRestCodes(maker.Draw(), static_cast<int>(sp));
    std::vector<int> expected { 2, 3 };
    if (ledgers)
        expected.push_back(2);
    expected.insert(expected.end(), { 4, 4, 5 });
    if (ledgers)
        expected.push_back(3);
    expected.insert(expected.end(), { 6, 7 });
    EXPECT_EQ(codes, expected) << dpi << " " << c.flipRate;
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RestPages,
    ::testing::Values(TRestCase { 150, 0 }, TRestCase { 300, 0 }, TRestCase { 600, 0 }, TRestCase { 300, 0.0005 },
        TRestCase { 150, 0.0005 }));

constexpr char32_t kRestWhole = 0xE4E3, kRestHalf = 0xE4E4;

class BravuraBlockRests : public ::testing::TestWithParam<TRestCase> { };

// The whole and half rests of the music font (about 1.13 spacings wide, narrower than blocks of 1.5): hanging from
// line 2 and sitting on line 3, and on ledger lines a spacing above and below the staff (up to 300 dpi: at 600 dpi
// the ledger line is thick enough for the scanner to keep it with its rest); the second zone pass finds them.
TEST_P(BravuraBlockRests, AreFoundInAndOutsideTheStaff)
{
    const TRestCase c = GetParam();
    const int dpi = c.dpi;
    const double sp = std::round(0.07 * dpi);
    TStaveSpec stave;
    CPageMaker maker = RestPage(dpi, stave);
    maker.AddGlyph(0, 0.5 * dpi, 2, kRestWhole);
    maker.AddGlyph(0, 1.0 * dpi, 4, kRestHalf);
    const bool ledgers = dpi <= 300;
    if (ledgers) {
        const double t = stave.thickness, w = 1.128 * sp;
        maker.AddGlyph(0, 1.5 * dpi, -2, kRestWhole);
        maker.AddGlyph(0, 2.0 * dpi, 10, kRestHalf);
        for (const auto& [x, y] :
            { std::pair { 1.5 * dpi, stave.LineCentre(0) - sp }, std::pair { 2.0 * dpi, stave.LineCentre(4) + sp } })
            maker.AddRect(x - 0.4 * sp, y - t / 2, x + w + 0.4 * sp, y + t / 2);
    }
    maker.SetNoise({ .seed = 5, .flipRate = c.flipRate });
    const std::vector<int> expected = ledgers ? std::vector<int> { 2, 3, 2, 3 } : std::vector<int> { 2, 3 };
    EXPECT_EQ(FoundRestCodes(maker.Draw(), static_cast<int>(sp)), expected) << dpi << " " << c.flipRate;
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BravuraBlockRests,
    ::testing::Values(TRestCase { 150, 0 }, TRestCase { 300, 0 }, TRestCase { 600, 0 }, TRestCase { 150, 0.0005 },
        TRestCase { 300, 0.0005 }, TRestCase { 600, 0.0005 }));

struct TDamagedRestCase {
    double tilt;
    bool thicker;
};

class DamagedBlockRests : public ::testing::TestWithParam<TDamagedRestCase> { };

// The font's whole and half rests on a page turned by a degree with strokes a pixel thicker or thinner: the second
// zone pass finds them. A stroke 0.35 spacings thick rising through line 2 (the flank of a slur, 0.12 rows a
// column) is no block rest however its crossing is cut: every slice 1.1 to 1.3 spacings wide across the line, from
// the line's top row down through the stroke's ink joined under it, is refused, though the fitted box of some such
// slices (the line over the stroke's upper rows) is as high, as wide and as full as a whole rest hanging there.
TEST_P(DamagedBlockRests, AreFoundAndASlantedStrokeThroughALineIsNone)
{
    const TDamagedRestCase c = GetParam();
    const int dpi = 300;
    const double sp = std::round(0.07 * dpi);
    TStaveSpec stave;
    CPageMaker maker = RestPage(dpi, stave);
    maker.AddGlyph(0, 0.5 * dpi, 2, kRestWhole);
    maker.AddGlyph(0, 1.0 * dpi, 4, kRestHalf);
    const double x0 = 1.6 * dpi, x1 = x0 + 10 * sp, line = stave.LineCentre(1);
    const double y0 = line + 0.8 * sp, y1 = y0 - 1.2 * sp, thick = 0.35 * sp;
    maker.AddPolygon({ { x0, y0 - thick }, { x1, y1 - thick }, { x1, y1 }, { x0, y0 } }, true);
    maker.SetTilt(c.tilt);
    const auto draw = [&] {
        testsupport::TDrawnPage drawn = maker.Draw();
        testsupport::ChangePageStrokes(*drawn.image, c.thicker);
        return drawn;
    };
    EXPECT_EQ(FoundRestCodes(draw(), 0), (std::vector<int> { 2, 3 })) << c.tilt << " " << c.thicker;

    testsupport::TDrawnPage drawn = draw();
    auto prepared = Prepare(std::move(drawn.image));
    ASSERT_EQ(prepared.page->PrepareRunTables(), 1);
    const TStaveTable& table = prepared.page->GetStaveTable();
    ASSERT_EQ(table.count, 1);
    CRestRecognizer rests(*prepared.page, table);
    int slices = 0;
    for (int width = static_cast<int>(1.1 * sp); width <= static_cast<int>(1.3 * sp); ++width) {
        for (int left = static_cast<int>(x0); left + width <= static_cast<int>(x1); ++left) {
            const auto rowInk = [&](int y) {
                return CRunImage::CountInk(prepared.page->GetRunImage().GetRowRecord(y), left, left + width) > 0;
            };
            const int centre = static_cast<int>(std::lround(drawn.truth.LineY(0, 1, left + width / 2.0)));
            int top = centre, bottom = centre;
            while (rowInk(top - 1))
                --top;
            while (rowInk(bottom + 1))
                ++bottom;
            // Only slices where the stroke hangs under the line, joined to it.
            if (bottom - centre < 0.3 * sp || bottom - centre > sp)
                continue;
            ++slices;
            TShortRect rect;
            ShortRectSet(rect, left, top, left + width, bottom + 1);
            int code = 0, confidence = 0;
            rests.Classify(rect, 0, code, confidence);
            EXPECT_NE(code, CRestRecognizer::kWhole) << left << " " << width << " " << c.tilt << " " << c.thicker;
            EXPECT_NE(code, CRestRecognizer::kHalf) << left << " " << width << " " << c.tilt << " " << c.thicker;
        }
    }
    EXPECT_GT(slices, 0);
}

INSTANTIATE_TEST_SUITE_P(TurnsAndStrokes, DamagedBlockRests,
    ::testing::Values(TDamagedRestCase { 1, true }, TDamagedRestCase { -1, true }, TDamagedRestCase { 1, false },
        TDamagedRestCase { -1, false }, TDamagedRestCase { 0, true }));

// A sixteenth rest whose upper flag is cut off from the rest by three rows of paper, and an eighth rest whose flag's
// ball is cut off by two: the lower part is a rest of one flag less (an eighth rest) or still an eighth rest, the
// piece above joins it and the union is the whole rest; the joined piece is used up.
TEST(ZoneScanner, ADetachedFlagJoinsItsRestAndReachesNoOtherRecogniser)
{
    struct TCase {
        const char* what;
        char32_t glyph;
        int line;   // the cut starts `below` rows under this staff line
        int below;
        int rows;
        int code;
    };
    const TCase cases[] = {
        { "sixteenth", kRestSixteenth, 2, 3, 3, 6 },
        { "eighth", kRestEighth, 1, 15, 2, 5 },
    };
    for (const TCase& c : cases) {
        const int dpi = 300;
        TStaveSpec stave;
        CPageMaker maker = RestPage(dpi, stave);
        maker.AddGlyph(0, 1.5 * dpi, 4, c.glyph);
        testsupport::TDrawnPage drawn = maker.Draw();
        // Rows cleared over the rest's columns.
        const int cutTop = static_cast<int>(stave.LineCentre(c.line)) + c.below;
        for (int y = cutTop; y < cutTop + c.rows; ++y) {
            std::uint8_t* row = ImgGetRow(drawn.image.get(), y);
            for (int x = static_cast<int>(1.45 * dpi); x < static_cast<int>(1.65 * dpi); ++x)
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
        auto prepared = Prepare(std::move(drawn.image));
        CRecogPage& page = *prepared.page;
        ASSERT_EQ(page.PrepareRunTables(), 1);
        CRecordingStages stages;
        page.GetLocalizers().SetStages(stages);
        TRecogPageJob job;
        CZoneScanner scanner(page, job, page.GetStaveTable(), page.GetLocalizers());
        scanner.SetFlags(CZoneScanner::kSecondPassFlags);
        scanner.ScanAllZones();
        CLocMgrRest& rests = page.GetLocalizers().Rest();
        ASSERT_EQ(rests.GetCount(), 1) << c.what;
        EXPECT_EQ(static_cast<const TLocRestItem&>(rests.GetAt(0)).code, c.code) << c.what;
        const TLocRect& rect = rests.GetAt(0).rect;
        EXPECT_LT(rect.top, cutTop - 5) << c.what << ": the union reaches up over the piece";
        EXPECT_GT(rect.bottom, cutTop + 20) << c.what;
        // The piece, scanned before its rest, was offered alone once at most; joined, it is used and never offered
        // again (not in a pair either).
        int offers = 0;
        for (const TShortRect& r : stages.heads)
            offers += r.bottom <= cutTop + 1 && r.top < cutTop && r.left >= rect.left && r.right <= rect.right ? 1 : 0;
        EXPECT_LE(offers, 1) << c.what;
        for (const TZoneComponent& component : scanner.GetComponents())
            EXPECT_FALSE(!component.used && component.rect.bottom <= cutTop + 1 && component.rect.left >= rect.left
                && component.rect.right <= rect.right)
                << c.what << ": the joined piece is used";
        page.GetLocalizers().SetStages(DefaultSymbolStages());
        page.GetLocalizers().RemoveAll();
    }
}

// A block rest drawn by hand against level lines (spacing 20, lines 3 thick from row 100).
struct TBlockCase {
    const char* what;
    int top, bottom; // the block's rows, columns 100 .. 130
    bool lineAbove, lineBelow; // a ledger line along its top or bottom
    int expected;
};

TEST(RestRecognizer, BlockRestsByTheirPlaceAgainstTheLines)
{
    const TBlockCase cases[] = {
        { "hangs from line 2", 121, 131, false, false, 2 },
        { "sits on line 3", 130, 140, false, false, 3 },
        { "on a ledger line above, hanging", 61, 71, true, false, 2 },
        { "on a ledger line above, sitting", 50, 60, false, true, 3 },
        { "between two ledger lines", 61, 71, true, true, 0 },
        { "too tall", 121, 141, false, false, 0 },
    };
    for (const TBlockCase& c : cases) {
        auto prepared = Prepare(MakePage(300, 260, 300, [&](int x, int y) {
            const bool line = x >= 40 && x < 260 && y >= 99 && y <= 101 && (y - 100) % 20 == 0;
            bool staff = false;
            for (int l = 0; l < 5; ++l)
                staff = staff || (x >= 40 && x < 260 && std::abs(y - (100 + 20 * l)) <= 1);
            const bool block = x >= 100 && x < 130 && y >= c.top && y < c.bottom;
            const bool above = c.lineAbove && x >= 90 && x < 140 && y >= c.top - 2 && y < c.top;
            const bool below = c.lineBelow && x >= 90 && x < 140 && y >= c.bottom && y < c.bottom + 2;
            return line || staff || block || above || below;
        }));
        TStaveTable table;
        table.count = 1;
        table.records[0] = LevelStave(40, 260, 100, 20, 15);
        CRestRecognizer rests(*prepared.page, table);
        TShortRect rect;
        ShortRectSet(rect, 100, c.top, 130, c.bottom);
        int code = 0, confidence = 0;
        EXPECT_EQ(rests.Classify(rect, 0, code, confidence), c.expected != 0) << c.what;
        EXPECT_EQ(code, c.expected) << c.what;
    }
}

// Components cut off by the page's bottom edge below a stave whose last line lies 10 rows above it: the fitted box
// stays on the page (rows below it read as paper, which never spans the box: the bottom used to grow a stave span
// past the edge, and the block test then summed the ink of rows the page does not hold), and whatever Classify
// answers lies on the page too. A block reaching past an edge is no block rest.
TEST(RestRecognizer, ComponentsAtThePagesBottomEdgeAreFittedOnThePage)
{
    struct TCase {
        const char* what;
        int left, top, right;  // the component runs from `top` to the page's last row
    };
    const TCase cases[] = {
        { "a block", 100, 236, 113 },
        { "a narrow stroke", 150, 226, 153 },
        { "a wide blob under the last line", 60, 243, 90 },
    };
    constexpr int kHeight = 250;
    for (const TCase& c : cases) {
        auto prepared = Prepare(MakePage(300, kHeight, 300, [&](int x, int y) {
            bool staff = false;
            for (int l = 0; l < 5; ++l)
                staff = staff || (x >= 40 && x < 260 && std::abs(y - (160 + 20 * l)) <= 1);
            return staff || (x >= c.left && x < c.right && y >= c.top);
        }));
        TStaveTable table;
        table.count = 1;
        table.records[0] = LevelStave(40, 260, 160, 20, 15);
        CRestRecognizer rests(*prepared.page, table);
        TShortRect box;
        ShortRectSet(box, c.left, c.top, c.right, kHeight);
        ASSERT_TRUE(rests.SetStave(box, 0));
        rests.FitBox(box);
        EXPECT_LE(box.bottom, kHeight) << c.what;
        EXPECT_GE(box.top, 0) << c.what;
        TShortRect past;
        ShortRectSet(past, c.left, c.top, c.right, kHeight + 20);
        EXPECT_EQ(rests.BlockTest(past), 0) << c.what;
        TShortRect rect;
        ShortRectSet(rect, c.left, c.top, c.right, kHeight);
        int code = 0, confidence = 0;
        if (rests.Classify(rect, 0, code, confidence)) {
            EXPECT_LE(rect.bottom, kHeight) << c.what;
            EXPECT_GT(code, 0) << c.what;
        }
    }
}

// Two eighth rests cut out of a page engraved in the Leipzig font (Schumann's quartet, violin 2, measure 2): a small
// ball on a stroke three pixels wide (0.15 spacings), whose flag blob fills about two thirds of its box. Both are
// eighth rests.
TEST(RestRecognizer, LeipzigEighthRestsWithTheirThinStroke)
{
    const auto cut = ReadPlainPbm(testsupport::TestDataFile("recognition/engraved-fixtures/leipzig-eighth-rests.pbm"));
    ASSERT_EQ(cut.size(), 110u);
    // The cut pasted at (100, 60) of a page, its staff lines (rows 16, 37, 58, 79 and 101 of the cut) drawn on across.
    const int ox = 100, oy = 60;
    auto prepared = Prepare(MakePage(300, 260, 300, [&](int x, int y) {
        const int cx = x - ox, cy = y - oy;
        if (cx >= 0 && cy >= 0 && cy < static_cast<int>(cut.size()) && cx < static_cast<int>(cut[0].size()))
            return static_cast<bool>(cut[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)]);
        for (int line : {16, 37, 58, 79, 101})
            if (x >= 40 && x < 260 && cy == line)
                return true;
        return false;
    }));
    TStaveTable table;
    table.count = 1;
    table.records[0] = LevelStave(40, 260, oy + 16, 21, 8);
    CRestRecognizer rests(*prepared.page, table);
    for (const int left : {21, 88}) {
        TShortRect rect;
        ShortRectSet(rect, ox + left, oy + 43, ox + left + 23, oy + 79);
        int code = 0, confidence = 0;
        EXPECT_TRUE(rests.Classify(rect, 0, code, confidence)) << left;
        EXPECT_EQ(code, CRestRecognizer::kEighth) << left;
    }
}

// Flagged rests of pages engraved in the Leipzig font: a sixteenth rest's upper flag and stem alone pass as an
// eighth rest, and only its second flag tells it a sixteenth; the eighth rests of the same page stay eighths.
TEST(RestRecognizer, SixteenthRestsOfAnEngravedPageAreNotReadAsEighths)
{
    struct TCase {
        const char* piece;
        TShortRect rest;  // the rest's ink
        int code;
    };
    const char* smyth = "smyth-sq-in-e-minor-mvt1-m64-83";
    const char* moeran = "moeran-sq-in-a-minor-mvt3-m0-15";
    const TCase cases[] = {
        { smyth, { 1617, 328, 1644, 384 }, CRestRecognizer::kSixteenth },
        { smyth, { 2072, 328, 2099, 384 }, CRestRecognizer::kSixteenth },
        { moeran, { 543, 759, 570, 815 }, CRestRecognizer::kSixteenth },
        { moeran, { 1012, 970, 1036, 1006 }, CRestRecognizer::kEighth },
        { moeran, { 1279, 970, 1302, 1006 }, CRestRecognizer::kEighth },
    };
    for (const TCase& c : cases) {
        const std::string name = std::string(c.piece) + " rest at " + std::to_string(c.rest.left) + ","
            + std::to_string(c.rest.top);
        auto prepared = recogtest::PrepareEngravedPage("leipzig", c.piece, 1);
        ASSERT_TRUE(prepared.has_value()) << name;
        CRecogPage& page = *prepared->page;
        const TStaveTable& table = page.GetStaveTable();
        // The rest's stave: the one whose middle line lies nearest its middle.
        int stave = -1, nearest = 0;
        for (int k = 0; k < table.count; ++k) {
            const TStavePoint lines = CStaveLines::RowsAt(table.records[static_cast<std::size_t>(k)], c.rest.left);
            const int distance = std::abs(lines.y[2] - (c.rest.top + c.rest.bottom) / 2);
            if (stave < 0 || distance < nearest) {
                stave = k;
                nearest = distance;
            }
        }
        ASSERT_GE(stave, 0) << name << ": no staves";
        CRestRecognizer rests(page, table);
        // The component as the zone scanner cuts it: the rest's ink with a pixel of paper round it.
        TShortRect rect;
        ShortRectSet(rect, c.rest.left - 1, c.rest.top - 1, c.rest.right + 1, c.rest.bottom + 1);
        int code = 0, confidence = 0;
        EXPECT_TRUE(rests.Classify(rect, stave, code, confidence)) << name;
        EXPECT_EQ(code, c.code) << name;
    }
}

TEST(RestRecognizer, StavesOutOfRangeAndFarComponentsAreRefused)
{
    auto prepared
        = Prepare(MakePage(300, 400, 300, [](int x, int y) { return x >= 100 && x < 110 && y >= 10 && y < 40; }));
    TStaveTable table;
    table.count = 1;
    table.records[0] = LevelStave(40, 260, 200, 20, 15);
    CRestRecognizer rests(*prepared.page, table);
    TShortRect rect { 100, 10, 110, 40 };
    int code = 0, confidence = 0;
    EXPECT_FALSE(rests.Classify(rect, -1, code, confidence));
    EXPECT_FALSE(rests.Classify(rect, 36, code, confidence));
    EXPECT_FALSE(rests.Classify(rect, 1, code, confidence)); // not in the table
    // More than four spacings above the top line.
    EXPECT_FALSE(rests.Classify(rect, 0, code, confidence));
    EXPECT_EQ(code, 0);
}

// The four gates of the fuzzy kinds at their edges, on a level stave of spacing 20 from row 200 at 300 dpi (the
// stave span is 4 + 4 x 20 = 84).
TEST(RestRecognizer, TheGatesOfTheFuzzyKindsAtTheirEdges)
{
    auto prepared = Prepare(MakePage(300, 500, 300, [](int, int) { return false; }));
    TStaveTable table;
    table.count = 1;
    table.records[0] = LevelStave(40, 260, 200, 20, 15);
    CRestRecognizer rests(*prepared.page, table);
    struct TCase {
        const char* what;
        TShortRect box;
        bool passes;
    };
    const TCase cases[] = {
        { "a box on the staff", { 100, 210, 120, 250 }, true },
        { "its bottom four spacings above the top line", { 100, 90, 120, 120 }, true },
        { "its bottom higher", { 100, 89, 120, 119 }, false },
        { "its top four spacings below the bottom line", { 100, 360, 120, 390 }, true },
        { "its top lower", { 100, 361, 120, 391 }, false },
        { "as high as the stave span", { 100, 200, 120, 284 }, false },
        { "a row lower", { 100, 200, 120, 283 }, true },
        { "as wide as the stave span", { 100, 210, 184, 250 }, false },
        { "a column narrower", { 100, 210, 183, 250 }, true },
        { "a spacing high", { 100, 210, 120, 230 }, false },
        { "a row higher", { 100, 210, 120, 231 }, true },
        { "half a spacing wide", { 100, 210, 110, 250 }, false },
        { "a column wider", { 100, 210, 111, 250 }, true },
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(rests.SetStave(c.box, 0));
        EXPECT_EQ(rests.PassesGates(c.box), c.passes) << c.what;
    }
}

// A quarter rest of the music font at a stave step, with a blot (in spacings from the rest's origin: x, y, width,
// height) touching it: the scores of its quarter template on the fitted box, refined and as handed, and what
// Classify makes of the component.
TEST(RestRecognizer, AQuarterScoringBetweenTheRetryAndTheAcceptanceIsRetriedOnItsHandedBox)
{
    struct TCase {
        const char* what;
        int step;
        double x, y, w, h;  // the blot; w = 0 for none
        double refinedLow, refinedHigh;
        bool accepted;
    };
    const TCase cases[] = {
        { "clean", 4, 0, 0, 0, 0, 0.835, 1.0, true },
        { "a blot on its foot: retried", 4, 0.3, 1.0, 0.6, 0.5, 0.7, 0.835, true },
        { "a blot on its foot: too low for a retry", 3, 0.3, 1.0, 0.4, 0.5, 0.0, 0.7, false },
    };
    for (const TCase& c : cases) {
        const int dpi = 300;
        TStaveSpec stave;
        CPageMaker maker = RestPage(dpi, stave);
        const double sp = stave.interline;
        const double x = 1.4 * dpi, y = stave.top + c.step * sp / 2;
        maker.AddGlyph(0, x, c.step, kRestQuarter);
        if (c.w > 0)
            maker.AddRect(x + c.x * sp, y + c.y * sp, x + (c.x + c.w) * sp, y + (c.y + c.h) * sp);
        testsupport::TDrawnPage drawn = maker.Draw();
        auto prepared = Prepare(std::move(drawn.image));
        CRecogPage& page = *prepared.page;
        ASSERT_EQ(page.PrepareRunTables(), 1);
        TStaveTable& table = page.GetStaveTable();
        TRecogPageJob job;
        CZoneScanner scanner(page, job, table, page.GetLocalizers());
        scanner.SetFlags(CZoneScanner::kOnStaves);
        TShortRect zone;
        int g = 0;
        ASSERT_TRUE(scanner.GetZone(1, zone, g));
        scanner.ScanZone(zone, g);
        const TZoneComponent* rest = nullptr;
        for (const TZoneComponent& component : scanner.GetComponents())
            if (component.rect.left < x + sp && component.rect.right > x && component.rect.Height() > 2 * sp)
                rest = &component;
        ASSERT_NE(rest, nullptr) << c.what;
        // The box Classify hands to the quarter test.
        CRestRecognizer rests(page, table);
        TShortRect box = rest->rect;
        ASSERT_TRUE(rests.SetStave(box, 0));
        rests.FitBox(box);
        rests.FitBox(box);
        rests.TrimEmptyColumns(box);
        box.right = static_cast<std::int16_t>(box.right + 1);
        ASSERT_TRUE(rests.SetStave(box, 0));
        TShortRect refined = box, handed = box;
        const double refinedScore = rests.QuarterScore(refined, true);
        EXPECT_GE(refinedScore, c.refinedLow) << c.what;
        EXPECT_LE(refinedScore, c.refinedHigh) << c.what;
        EXPECT_GT(rests.QuarterScore(handed, false), 0.835) << c.what;
        TShortRect rect = rest->rect;
        int code = 0, confidence = 0;
        EXPECT_EQ(rests.Classify(rect, 0, code, confidence), c.accepted) << c.what;
        EXPECT_EQ(code, c.accepted ? 4 : 0) << c.what;
        if (c.accepted && c.w > 0) {
            EXPECT_EQ(rect, box) << "the handed box is kept";
        }
    }
}

// Rests of the music font across a stave on a turned page whose strokes are thinned by a pixel (as a degraded scan
// gives them), at several turns and at quarter-pixel places; the second zone pass finds every one with its code.
// A quarter rest's thin tail below its body was once measured against the body's edge, as one stroke over a spacing
// long, and the rest refused.
TEST(RestRecognizer, QuarterRestsOnTurnedThinnedPagesAreFound)
{
    const int dpi = 300;
    for (const double tilt : { -1.0, -0.8, -0.5, 0.5, 0.8, 1.0 }) {
        TStaveSpec stave;
        CPageMaker maker = RestPage(dpi, stave);
        maker.SetTilt(tilt);
        constexpr int kRests = 9;
        for (int i = 0; i < kRests; ++i)
            maker.AddGlyph(0, 0.4 * dpi + i * 0.25 * dpi + 0.25 * (i % 4), 4, kRestQuarter);
        testsupport::TDrawnPage drawn = maker.Draw();
        testsupport::ChangePageStrokes(*drawn.image, false);
        // Thinned lines lie a row closer: the spacing is not checked.
        EXPECT_EQ(FoundRestCodes(std::move(drawn), 0), std::vector<int>(kRests, 4)) << "tilt " << tilt;
    }
}

// Pixels of a page in working polarity (a clear bit ink).
bool IsInk(const ImgBitmap* image, int x, int y)
{
    return (ImgGetRow(image, y)[x >> 3] & (0x80 >> (x & 7))) == 0;
}

void SetPixel(ImgBitmap* image, int x, int y, bool ink)
{
    std::uint8_t& byte = ImgGetRow(image, y)[x >> 3];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = static_cast<std::uint8_t>(ink ? byte & ~bit : byte | bit);
}

// The ink box of a glyph drawn on a page: the glyph box's columns (a pixel wider each side), from its first to its
// last row of ink there (staff lines included).
TShortRect InkBox(const ImgBitmap* image, const testsupport::TSignBox& glyph)
{
    const int left = static_cast<int>(glyph.left) - 1, right = static_cast<int>(glyph.right) + 2;
    TShortRect box;
    ShortRectSet(box, right, static_cast<int>(glyph.bottom) + 2, left, static_cast<int>(glyph.top) - 2);
    for (int y = static_cast<int>(glyph.top) - 2; y < static_cast<int>(glyph.bottom) + 2; ++y)
        for (int x = left; x < right; ++x)
            if (IsInk(image, x, y)) {
                box.left = static_cast<std::int16_t>(std::min<int>(box.left, x));
                box.right = static_cast<std::int16_t>(std::max<int>(box.right, x + 1));
                box.top = static_cast<std::int16_t>(std::min<int>(box.top, y));
                box.bottom = static_cast<std::int16_t>(std::max<int>(box.bottom, y + 1));
            }
    return box;
}

// A rest page with one rest of the music font at 1.5 inches on step 4, its strokes thinned (-1) or thickened (+1)
// by a pixel or left (0); the glyph's box into `glyph`.
testsupport::TDrawnPage OneRestPage(char32_t code, int strokes, TStaveSpec& stave, testsupport::TSignBox& glyph)
{
    const int dpi = 300;
    CPageMaker maker = RestPage(dpi, stave);
    maker.AddGlyph(0, 1.5 * dpi, 4, code);
    glyph = maker.GlyphBox(0, 1.5 * dpi, 4, code);
    testsupport::TDrawnPage drawn = maker.Draw();
    if (strokes != 0)
        testsupport::ChangePageStrokes(*drawn.image, strokes > 0);
    return drawn;
}

// The rest code Classify gives `rect` on a drawn page of one stave (0 when refused), `rect` refined.
int ClassifiedRest(testsupport::TDrawnPage drawn, TShortRect& rect)
{
    auto prepared = Prepare(std::move(drawn.image));
    CRecogPage& page = *prepared.page;
    EXPECT_EQ(page.PrepareRunTables(), 1);
    CRestRecognizer rests(page, page.GetStaveTable());
    int code = 0, confidence = 0;
    return rests.Classify(rect, 0, code, confidence) ? code : 0;
}

// An eighth rest on a page whose strokes are thinned by a pixel, handed to the recogniser in a box that also holds a
// speck of noise (one pixel) near the ball but not joined to it, as a component cut from a noisy page can: in a
// ball row left of the ball, or a row above the ball beside its top run. The speck once set the measured flag's
// left (or top) edge; the one on the left widened the flag until its fill fell out of the template's window.
TEST(RestRecognizer, AnEighthRestWithASpeckByItsFlagIsFound)
{
    struct TCase {
        const char* what;
        int dx, dy;  // the speck from the ball's leftmost ink (dx < 0) or from the end of its top row's run
                     // (dx > 0), and from the ball's top row
    };
    const TCase cases[] = {
        { "no speck", 0, 0 },
        { "left of the ball", -5, 2 },
        { "beside the top run, a row above", 2, -1 },
    };
    for (const TCase& c : cases) {
        TStaveSpec stave;
        testsupport::TSignBox glyph;
        testsupport::TDrawnPage drawn = OneRestPage(kRestEighth, -1, stave, glyph);
        ImgBitmap* image = drawn.image.get();
        TShortRect rect = InkBox(image, glyph);
        // The ball: the rest's first row of ink and its leftmost ink in the half spacing from there.
        const int top = rect.top;
        int ballLeft = rect.right, runEnd = rect.left;
        for (int y = top; y < top + stave.interline / 2; ++y)
            for (int x = rect.left; x < ballLeft; ++x)
                if (IsInk(image, x, y))
                    ballLeft = x;
        for (int x = rect.left; x < rect.right; ++x)
            if (IsInk(image, x, top))
                runEnd = x + 1;
        if (c.dx != 0) {
            const int x = c.dx < 0 ? ballLeft + c.dx : runEnd + c.dx, y = top + c.dy;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    ASSERT_FALSE(IsInk(image, x + dx, y + dy)) << c.what << ": the speck touches the rest";
            SetPixel(image, x, y, true);
            rect.left = static_cast<std::int16_t>(std::min<int>(rect.left, x));
            rect.top = static_cast<std::int16_t>(std::min<int>(rect.top, y));
        }
        EXPECT_EQ(ClassifiedRest(std::move(drawn), rect), 5) << c.what;
    }
}

// A quarter rest handed to the recogniser in one box with a small piece beside it, cut off by paper, as a component
// of a scanned page can hold: its augmentation dot on the right (on plain, thinned and thickened pages), or a speck
// of noise a few columns left of it. The piece is left out of the rest's box; before, the dot stayed in it (and
// the dot finder, looking right of the box, missed it), or the rest was refused.
TEST(RestRecognizer, APieceBesideAQuarterRestIsLeftOutOfItsBox)
{
    constexpr char32_t kAugmentationDot = 0xE1E7;
    struct TCase {
        const char* what;
        int strokes;  // -1 thinned, 0 as drawn, +1 thickened
        bool dot;     // else a speck on the left
    };
    const TCase cases[] = {
        { "a dot", 0, true },
        { "a dot, thinned", -1, true },
        { "a dot, thickened", 1, true },
        { "a speck on the left", 0, false },
        { "a speck on the left, thickened", 1, false },
    };
    for (const TCase& c : cases) {
        const int dpi = 300;
        TStaveSpec stave;
        CPageMaker maker = RestPage(dpi, stave);
        const double sp = stave.interline, x = 1.5 * dpi;
        maker.AddGlyph(0, x, 4, kRestQuarter);
        const testsupport::TSignBox glyph = maker.GlyphBox(0, x, 4, kRestQuarter);
        const double dotX = glyph.right + 0.4 * sp;
        if (c.dot)
            maker.AddGlyph(0, dotX, 3, kAugmentationDot);
        testsupport::TDrawnPage drawn = maker.Draw();
        if (c.strokes != 0)
            testsupport::ChangePageStrokes(*drawn.image, c.strokes > 0);
        const TShortRect rest = InkBox(drawn.image.get(), glyph);
        TShortRect rect = rest;
        if (c.dot) {
            UnionShortRect(rect, rect, InkBox(drawn.image.get(), maker.GlyphBox(0, dotX, 3, kAugmentationDot)));
        } else {
            // In the space below the middle line, five columns left of the rest.
            const int speckX = rest.left - 5;
            SetPixel(drawn.image.get(), speckX, static_cast<int>(stave.LineCentre(2) + sp / 2), true);
            rect.left = static_cast<std::int16_t>(speckX);
        }
        EXPECT_EQ(ClassifiedRest(std::move(drawn), rect), 4) << c.what;
        EXPECT_LE(rect.right, rest.right + 1) << c.what;
        EXPECT_GE(rect.left, rest.left - 1) << c.what;
    }
}

// An eighth rest on a thickened page with a pixel of paper in its stem, a few rows above the foot, that splits the
// stem's run there: the walk up the stem stops at the split, and the short stem is lengthened up to the flag. The
// lengthening once passed over the flag's rows to thin ink at its top and read the stem as long as the rest.
TEST(RestRecognizer, AStemSplitByAHoleIsLengthenedUpToItsFlagOnly)
{
    for (const int above : { 3, 4, 5, 6, 7 }) {
        TStaveSpec stave;
        testsupport::TSignBox glyph;
        testsupport::TDrawnPage drawn = OneRestPage(kRestEighth, 1, stave, glyph);
        ImgBitmap* image = drawn.image.get();
        const TShortRect rest = InkBox(image, glyph);
        // The stem's run `above` rows over its foot (the last row of the rest not on a staff line), split in its
        // middle.
        int foot = rest.bottom - 1;
        while (IsInk(image, rest.left, foot) && IsInk(image, rest.right - 1, foot))
            --foot;
        const int y = foot - above;
        int a = rest.left;
        while (a < rest.right && !IsInk(image, a, y))
            ++a;
        int b = a;
        while (b < rest.right && IsInk(image, b, y))
            ++b;
        ASSERT_GE(b - a, 4) << above;
        SetPixel(image, (a + b) / 2, y, false);
        auto prepared = Prepare(std::move(drawn.image));
        CRecogPage& page = *prepared.page;
        ASSERT_EQ(page.PrepareRunTables(), 1);
        CRestRecognizer rests(page, page.GetStaveTable());
        TShortRect rect = rest;
        int code = 0, confidence = 0;
        EXPECT_TRUE(rests.Classify(rect, 0, code, confidence)) << above;
        EXPECT_EQ(code, 5) << above;
        ASSERT_TRUE(rests.SetStave(rest, 0));
        const CRestRecognizer::TStem stem = rests.FindStem(rest);
        EXPECT_GT(stem.u, 0.4) << above;
        EXPECT_LT(stem.u, 1.5) << above << ": the stem reaches no higher than the flag";
    }
}

// Ossias -----------------------------------------------------------------------------------------------------------

// Five lines (3 thick) at the given rows over columns [100, 300), with a stave of spacing 20 below from row 200.
recogtest::TPreparedPage OssiaPage(const std::vector<int>& rows)
{
    return Prepare(MakePage(400, 320, 300, [rows](int x, int y) {
        for (int r : rows)
            if (x >= 100 && x < 300 && std::abs(y - r) <= 1)
                return true;
        for (int l = 0; l < 5; ++l)
            if (x >= 40 && x < 360 && std::abs(y - (200 + 20 * l)) <= 1)
                return true;
        return false;
    }));
}

TEST(OssiaFinder, FiveEvenLinesMakeAnOssiaRecordInsertedBeforeTheStave)
{
    auto prepared = OssiaPage({ 100, 115, 130, 145, 160 });
    TStaveTable table;
    table.count = 1;
    table.records[0] = LevelStave(40, 360, 200, 20, 15);
    table.records[0].flags = 1;
    std::vector<std::int16_t> work;
    TShortRect zone { 80, 60, 320, 180 };
    int right = 0;
    ASSERT_TRUE(prepared.page->GetLocalizers().FindOssiaStave(table.records[0], work, zone, right, table, true, 0));
    ASSERT_EQ(table.count, 2);
    const TStaveRecord& ossia = table.records[0];
    EXPECT_EQ(ossia.ossia, 1);
    EXPECT_EQ(ossia.xStart, 100);
    EXPECT_EQ(ossia.xEnd, 300);
    EXPECT_EQ(right, 300);
    EXPECT_EQ(ossia.lineDistance, 15);
    EXPECT_EQ(ossia.pointCount, 2);
    EXPECT_EQ(ossia.points[1].y[4], ossia.points[0].y[4]);
    // Inserted at an index: the copy's flags with 4 added; the stave after it gets 8.
    EXPECT_EQ(ossia.flags, 1 + 4);
    EXPECT_EQ(table.records[1].flags, 1 | 8);
    EXPECT_EQ(table.records[1].ossia, 0);
    EXPECT_EQ(table.records[1].points[0].y[0], 200);

    // Inserted before a stave that has flag 8 already: the new record takes 4 and 8, the stave keeps its flags.
    TStaveTable marked;
    marked.count = 1;
    marked.records[0] = LevelStave(40, 360, 200, 20, 15);
    marked.records[0].flags = 8;
    zone = { 80, 60, 320, 180 };
    ASSERT_TRUE(prepared.page->GetLocalizers().FindOssiaStave(marked.records[0], work, zone, right, marked, true, 0));
    EXPECT_EQ(marked.records[0].flags, 4 | 8);
    EXPECT_EQ(marked.records[1].flags, 8);

    // Appended without the insert flag: flag 8.
    TStaveTable appended;
    appended.count = 1;
    appended.records[0] = LevelStave(40, 360, 200, 20, 15);
    zone = { 80, 60, 320, 180 };
    ASSERT_TRUE(
        prepared.page->GetLocalizers().FindOssiaStave(appended.records[0], work, zone, right, appended, false, 0));
    EXPECT_EQ(appended.records[1].flags, 8);
    EXPECT_EQ(appended.records[1].ossia, 1);

    // A full table takes no ossia.
    TStaveTable full;
    full.count = kRecogMaxStaves;
    full.records[0] = LevelStave(40, 360, 200, 20, 15);
    zone = { 80, 60, 320, 180 };
    EXPECT_FALSE(prepared.page->GetLocalizers().FindOssiaStave(full.records[0], work, zone, right, full, true, 0));
    EXPECT_EQ(full.count, kRecogMaxStaves);
}

TEST(OssiaFinder, FourLinesOrUnevenGapsMakeNoOssia)
{
    struct TCase {
        const char* what;
        std::vector<int> rows;
        bool found;
    };
    const TCase cases[] = {
        { "four even rows", { 100, 115, 130, 145 }, false },
        { "a gap 21 percent off", { 100, 119, 138, 157, 180 }, false }, // 23 against 19
        { "a gap 19 percent off", { 100, 121, 142, 163, 180 }, true }, // 17 against 21
    };
    for (const TCase& c : cases) {
        auto prepared = OssiaPage(c.rows);
        TStaveTable table;
        table.count = 1;
        table.records[0] = LevelStave(40, 360, 200, 20, 15);
        std::vector<std::int16_t> work;
        TShortRect zone { 80, 60, 320, 190 };
        int right = 0;
        EXPECT_EQ(
            prepared.page->GetLocalizers().FindOssiaStave(table.records[0], work, zone, right, table, true, 0), c.found)
            << c.what;
        EXPECT_EQ(table.count, c.found ? 2 : 1) << c.what;
    }
}

// Walks one system of `staves` staves and records the table the ossia staves are built from.
class COssiaBuilder : public recogtest::CRecordingPageBuilder {
public:
    COssiaBuilder(std::vector<std::string>& log, int staves)
        : CRecordingPageBuilder(log)
        , m_count(staves)
    {
    }
    void ResetCursor(int) override { m_system = m_staff = -1; }
    void ResetStaffCursor(int) override { m_staff = -1; }
    int NextSystem(int, int) override { return ++m_system == 0 ? 1 : 0; }
    int NextStaff(int, int) override { return ++m_staff < m_count ? 1 : 0; }
    void BuildOssiaStaves(const TStaveTable& table) override { built = table.count; }
    int built = -1;

private:
    int m_count, m_system = -1, m_staff = -1;
};

TEST(OssiaPass, AStaveWithOnlyItsOpeningBarlineIsSearchedToItsEndAndItsRowRestored)
{
    // An ossia of lines 15 apart over most of a stave whose only barline is the opening one.
    auto prepared = Prepare(MakePage(600, 320, 300, [](int x, int y) {
        for (int l = 0; l < 5; ++l) {
            if (x >= 100 && x < 520 && std::abs(y - (100 + 15 * l)) <= 1)
                return true;
            if (x >= 40 && x < 560 && std::abs(y - (200 + 20 * l)) <= 1)
                return true;
        }
        return x >= 40 && x < 44 && y >= 200 && y < 281;
    }));
    CRecogPage& page = *prepared.page;
    TStaveTable& table = page.GetStaveTable();
    table.count = 1;
    table.records[0] = LevelStave(40, 560, 200, 20, 15);
    page.GetStaveBarlines().assign(kRecogMaxStaves, TBarlineRow {});
    TBarlineRow& row = page.GetStaveBarlines()[0];
    row.SetCount(2);
    row.Header().right = 1;
    row[1] = { 40, 200, 44, 281, 2 };
    const TBarlineRow before = row;
    std::vector<std::string> log;
    COssiaBuilder builder(log, 1);
    TRecogPageJob job;
    EXPECT_EQ(page.FindOssias(table, job, nullptr, builder), 1);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.records[0].ossia, 1);
    EXPECT_EQ(table.records[0].xStart, 100);
    EXPECT_EQ(table.records[0].xEnd, 520);
    EXPECT_EQ(table.records[1].ossia, 0);
    EXPECT_EQ(table.records[1].points[0].y[0], 200);
    EXPECT_EQ(builder.built, 2);
    // The temporary closing barline is gone again.
    EXPECT_EQ(row.Count(), before.Count());
    EXPECT_EQ(row.Header().kind, before.Header().kind);
    EXPECT_EQ(row[2].right, 0);
}

} // namespace

namespace {

// Answers a cancel from its `after`-th question on.
class CCancelRow : public IProgress {
public:
    explicit CCancelRow(int after)
        : m_after(after)
    {
    }
    void Step(int) override { }
    void PushStage(int) override { }
    int PopStage() override { return 0; }
    void SetStatusText(const std::string&) override { }
    bool IsCancelRequested() const override { return ++m_asked >= m_after; }

private:
    int m_after;
    mutable int m_asked = 0;
};

// Two staves whose rows hold only their opening barline: a cancel before the second stave ends the pass with both
// rows as they were (the first one's temporary closing barline gone again) and no ossia staves built.
TEST(OssiaPass, ACancelLeavesEveryBarlineRowAsItWas)
{
    auto prepared = Prepare(MakePage(600, 400, 300, [](int x, int y) {
        for (int l = 0; l < 5; ++l)
            for (int top : { 100, 250 })
                if (x >= 40 && x < 560 && std::abs(y - (top + 20 * l)) <= 1)
                    return true;
        return false;
    }));
    CRecogPage& page = *prepared.page;
    TStaveTable& table = page.GetStaveTable();
    table.count = 2;
    table.records[0] = LevelStave(40, 560, 100, 20, 15);
    table.records[1] = LevelStave(40, 560, 250, 20, 15);
    page.GetStaveBarlines().assign(kRecogMaxStaves, TBarlineRow {});
    for (int s = 0; s < 2; ++s) {
        TBarlineRow& row = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
        row.SetCount(2);
        row.Header().right = 1;
        row[1] = { 40, static_cast<std::int16_t>(100 + 150 * s), 44, static_cast<std::int16_t>(181 + 150 * s), 2 };
    }
    const std::vector<TBarlineRow> before(page.GetStaveBarlines().begin(), page.GetStaveBarlines().begin() + 2);
    std::vector<std::string> log;
    COssiaBuilder builder(log, 2);
    CCancelRow row(2);
    TRecogPageJob job;
    EXPECT_EQ(page.FindOssias(table, job, &row, builder), 0);
    EXPECT_EQ(builder.built, -1);
    for (int s = 0; s < 2; ++s) {
        const TBarlineRow& now = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
        EXPECT_EQ(now.Count(), before[static_cast<std::size_t>(s)].Count()) << s;
        EXPECT_EQ(now.Header().kind, before[static_cast<std::size_t>(s)].Header().kind) << s;
        EXPECT_EQ(now[2].right, 0) << s;
    }
}

// One system of two staves across an A4 page (four measures) with an ossia staff over the same columns above each
// stave (most of a measure or more), away from the page's middle and longer than an eighth of the page: staff
// detection takes only the two staves, and the ossia pass then finds both ossias. An ossia over the page's middle
// is found with the staves, as the staves are.
TEST(OssiaPass, LongOssiasAwayFromThePagesMiddleAreLeftToThePass)
{
    struct TCase {
        double from, to;  // of the staves' width
        int staves;       // found by staff detection
    };
    const TCase cases[] = { { 0.02, 0.23, 2 }, { 0.02, 0.4, 2 }, { 0.555, 0.745, 2 }, { 0.56, 0.98, 2 }, { 0.3, 0.7, 4 } };
    for (const TCase& c : cases) {
        CPageMaker maker = CPageMaker::OneSystem(2480, 3508, 300, 2, 420, 270, 4);
        const TStaveSpec first = maker.Stave(0);
        const double w = first.right - first.left;
        for (int s = 0; s < 2; ++s)
            maker.AddOssia(s, first.left + c.from * w, first.left + c.to * w);
        testsupport::TDrawnPage drawn = maker.Draw();
        auto prepared = Prepare(std::move(drawn.image));
        CRecogPage& page = *prepared.page;
        ASSERT_EQ(page.PrepareRunTables(), 1);
        TStaveTable& table = page.GetStaveTable();
        ASSERT_EQ(table.count, c.staves) << c.from;
        if (c.staves != 2)
            continue;
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(table.records[static_cast<std::size_t>(s)].lineDistance, 21) << c.from;
            EXPECT_NEAR(table.records[static_cast<std::size_t>(s)].points[0].y[0], drawn.truth.LineY(s, 0, first.left), 2)
                << c.from;
        }
        ASSERT_EQ(page.GetBarlines(table), 1);
        std::vector<std::string> log;
        COssiaBuilder builder(log, 2);
        TRecogPageJob job;
        EXPECT_EQ(page.FindOssias(table, job, nullptr, builder), 1);
        ASSERT_EQ(table.count, 4) << c.from;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(table.records[static_cast<std::size_t>(k)].ossia, k % 2 == 0 ? 1 : 0) << c.from << " " << k;
        EXPECT_NEAR(table.records[0].xStart, first.left + c.from * w, 0.01 * w) << c.from;
        EXPECT_NEAR(table.records[0].xEnd, first.left + c.to * w, 0.01 * w) << c.from;
    }
}

// Two ossias above one stave, over its first and its last measure at the same height: both are found, in the
// order of their measures, before the stave.
TEST(OssiaPass, TwoOssiasOverOneStaveAreBothFound)
{
    CPageMaker maker = CPageMaker::OneSystem(2480, 3508, 300, 1, 420, 270, 4);
    const TStaveSpec stave = maker.Stave(0);
    const double w = stave.right - stave.left;
    maker.AddOssia(0, stave.left + 0.02 * w, stave.left + 0.23 * w);
    maker.AddOssia(0, stave.left + 0.77 * w, stave.left + 0.98 * w);
    testsupport::TDrawnPage drawn = maker.Draw();
    auto prepared = Prepare(std::move(drawn.image));
    CRecogPage& page = *prepared.page;
    ASSERT_EQ(page.PrepareRunTables(), 1);
    TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, 1);
    ASSERT_EQ(page.GetBarlines(table), 1);
    std::vector<std::string> log;
    COssiaBuilder builder(log, 1);
    TRecogPageJob job;
    EXPECT_EQ(page.FindOssias(table, job, nullptr, builder), 1);
    ASSERT_EQ(table.count, 3);
    EXPECT_EQ(builder.built, 3);
    EXPECT_EQ(table.records[0].ossia, 1);
    EXPECT_EQ(table.records[1].ossia, 1);
    EXPECT_EQ(table.records[2].ossia, 0);
    EXPECT_NEAR(table.records[0].xStart, stave.left + 0.02 * w, 0.01 * w);
    EXPECT_NEAR(table.records[1].xStart, stave.left + 0.77 * w, 0.01 * w);
    EXPECT_EQ(table.records[0].points[0].y[0], table.records[1].points[0].y[0]);
    // Flag 4 on each inserted record; the second, inserted before a stave that had 8 already, takes 8 as well.
    EXPECT_EQ(table.records[0].flags & 12, 4);
    EXPECT_EQ(table.records[1].flags & 12, 12);
    EXPECT_EQ(table.records[2].flags & 12, 8);
}

} // namespace
