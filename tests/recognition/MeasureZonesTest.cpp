// Measure zones and span lists: the zones of a stave and of its measures against the neighbouring staves and the
// page, the span lists (collect, merge, split, sorted points) and the span analysis of a drawn measure; note
// regions beside a stem.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/SymbolStages.h"
#include "recognition/symbols/StemPixels.h"
#include "recognition/symbols/SymbolWork.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

using recogtest::LevelStave;
using recogtest::MakePage;
using recogtest::Prepare;
using List = std::vector<std::int16_t>;

List EmptyList(int words = 1024)
{
    List l(static_cast<std::size_t>(words), 0);
    l[0] = CRecogPage::kSpanHeader;
    l[1] = CRecogPage::kSpanHeader;
    return l;
}

struct TEntry {
    int start, length, peak, fourth;
    friend bool operator==(const TEntry&, const TEntry&) = default;
};

std::vector<TEntry> Entries(const List& l)
{
    std::vector<TEntry> out;
    for (int i = l[1]; i + 4 <= l[0]; i += 4)
        out.push_back({ l[static_cast<std::size_t>(i)], l[static_cast<std::size_t>(i) + 1],
            l[static_cast<std::size_t>(i) + 2], l[static_cast<std::size_t>(i) + 3] });
    return out;
}

// A table of staves of spacing 10 at the given tops (the last ones may be ossias), current `current`.
TStaveTable Table(const std::vector<int>& tops, int current, const std::vector<int>& ossias = {})
{
    TStaveTable table;
    table.count = static_cast<int>(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i)
        table.records[i] = LevelStave(100, 700, tops[i], 10, 8);
    for (int k : ossias)
        table.records[static_cast<std::size_t>(k)].ossia = 1;
    CRecogPage::SetStaveNeighbours(table, current);
    table.previous = current - 1 >= 0 ? current - 1 : -1;
    return table;
}

// A barline row with lines at the given x (4 wide), first entry index 1.
TBarlineRow Row(const std::vector<int>& xs)
{
    TBarlineRow row;
    row.SetCount(static_cast<int>(xs.size()) + 1);
    row.Header().right = 1;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        TBarlineRecord& e = row[static_cast<int>(i) + 1];
        e.left = static_cast<std::int16_t>(xs[i]);
        e.right = static_cast<std::int16_t>(xs[i] + 4);
    }
    return row;
}

TEST(MeasureZones, ZonesOfMeasuresAgainstNeighboursAndThePage)
{
    auto prepared = Prepare(MakePage(800, 400, 300, [](int, int) { return false; }));
    CRecogPage& page = *prepared.page;
    const int u = page.GetUnit();
    ASSERT_EQ(u, 4);
    TMeasureZone zone;
    TShortRect seed;

    // Measure 1 starts a unit right of the stave start, ends a unit left of barline 1.
    TStaveTable one = Table({ 20 }, 0);
    const TBarlineRow row = Row({ 300, 500 });
    ASSERT_EQ(page.GetMeasureZones(1, one, row, seed, zone), 1);
    EXPECT_EQ(zone.band.left, 100 + u);
    EXPECT_EQ(zone.band.right, 300 - u);
    // The first stave on the page: its zone above stops at the page top; H = 40, M = 40.
    EXPECT_EQ(zone.above.top, 0);
    EXPECT_EQ(zone.above.bottom, 40 - 20);
    EXPECT_EQ(zone.band.top, 0);
    EXPECT_EQ(zone.band.bottom, 80);
    EXPECT_EQ(zone.below.top, 60);
    EXPECT_EQ(zone.below.bottom, 140);
    // Measure 2 between the barlines; the seed's right bounds its left; the last measure ends at the stave end.
    ASSERT_EQ(page.GetMeasureZones(2, one, row, seed, zone), 1);
    EXPECT_EQ(zone.band.left, 304 + u);
    ShortRectSet(seed, 0, 0, 340, 0);
    ASSERT_EQ(page.GetMeasureZones(2, one, row, seed, zone), 1);
    EXPECT_EQ(zone.band.left, 340 + u);
    ASSERT_EQ(page.GetMeasureZones(3, one, row, seed, zone), 1);
    EXPECT_EQ(zone.band.right, 700 - u);
    EXPECT_EQ(page.GetMeasureZones(4, one, row, seed, zone), 0);
    // A left barline within a spacing of the stave's end: no measure.
    seed = {};
    const TBarlineRow late = Row({ 300, 692 });
    EXPECT_EQ(page.GetMeasureZones(3, one, late, seed, zone), 0);

    // The last stave near the page bottom: every bottom stays on the page.
    TStaveTable low = Table({ 340 }, 0);
    ASSERT_EQ(page.GetMeasureZones(1, low, row, seed, zone), 1);
    EXPECT_EQ(zone.below.bottom, 400);
    EXPECT_LE(zone.band.bottom, 400);

    // Between two staves: the zone above stops H/4 below the bottom line of the stave above; an ossia between
    // them is passed over for the zone above.
    TStaveTable two = Table({ 20, 120 }, 1);
    ASSERT_EQ(page.GetMeasureZones(1, two, row, seed, zone), 1);
    EXPECT_EQ(zone.above.top, 60 + 10);
    EXPECT_EQ(zone.above.bottom, 140 - 20);
    TStaveTable withOssia = Table({ 20, 90, 150 }, 2, { 1 });
    ASSERT_EQ(page.GetMeasureZones(1, withOssia, row, seed, zone), 1);
    EXPECT_EQ(zone.above.top, 60 + 10);
    // The zone below stops H/4 above the top line of the stave below.
    TStaveTable upper = Table({ 20, 90 }, 0);
    upper.next = 1;
    ASSERT_EQ(page.GetMeasureZones(1, upper, row, seed, zone), 1);
    EXPECT_EQ(zone.below.bottom, 90 - 10);
}

TEST(MeasureZones, StaveZonesAreBoundedByTheNeighboursAndThePage)
{
    auto prepared = Prepare(MakePage(800, 300, 300, [](int, int) { return false; }));
    CRecogPage& page = *prepared.page;
    const TStaveRecord top = LevelStave(100, 700, 10, 10, 8), mid = LevelStave(100, 700, 70, 10, 8),
                       bottom = LevelStave(100, 700, 250, 10, 8);
    TMeasureZone zone;
    page.GetStaveZones(nullptr, top, &mid, zone);
    EXPECT_EQ(zone.band.top, 0);
    EXPECT_EQ(zone.above.top, 0);
    EXPECT_EQ(zone.above.bottom, 10);
    EXPECT_EQ(zone.below.top, 50);
    EXPECT_EQ(zone.below.bottom, 70 - 10);
    EXPECT_EQ(zone.band.bottom, 50 + 3 * 20 / 4); // towards the stave below: three quarters of the gap
    EXPECT_EQ(zone.band.left, 100);
    EXPECT_EQ(zone.band.right, 700);
    page.GetStaveZones(&top, mid, &bottom, zone);
    EXPECT_EQ(zone.band.top, 70 - 3 * 20 / 4); // towards the stave above likewise
    EXPECT_EQ(zone.above.top, 50 + 10);
    page.GetStaveZones(&mid, bottom, nullptr, zone);
    EXPECT_EQ(zone.band.bottom, 300);
    EXPECT_EQ(zone.below.bottom, 300);
}

TEST(SpanLists, CollectStopsAtAFullListAndPointsRefuseAtTheirLimit)
{
    const std::vector<std::int16_t> projection { 0, 5, 5, 0, 7, 9, 2, 6 };
    TShortRect rect;
    ShortRectSet(rect, 50, 0, 58, 10);
    List list = EmptyList();
    EXPECT_EQ(CRecogPage::CollectSpans(5, rect, projection, list), 3);
    EXPECT_EQ(Entries(list), (std::vector<TEntry> { { 51, 2, 5, 0 }, { 54, 2, 9, 0 }, { 57, 1, 6, 0 } }));

    // A list of 996 values takes one more entry and then none.
    List full = EmptyList();
    full[0] = 996;
    CRecogPage::CollectSpans(5, rect, projection, full);
    EXPECT_EQ(full[0], 1000);
    CRecogPage::CollectSpans(5, rect, projection, full);
    EXPECT_EQ(full[0], 1000);

    List points = EmptyList(3100);
    for (std::int16_t v : { 5, 2, 9, 2 }) {
        const std::array<std::int16_t, 4> e { v, static_cast<std::int16_t>(v == 2 ? 7 : 1), 0, 0 };
        ASSERT_EQ(CRecogPage::InsertSortedPoint(e, points), 1);
    }
    EXPECT_EQ(points[4], 2);
    EXPECT_EQ(points[5], 7);
    EXPECT_EQ(points[8], 2);
    EXPECT_EQ(points[12], 5);
    EXPECT_EQ(points[16], 9);
    EXPECT_EQ(points[1], 8); // the second 2 went in after the first
    points[0] = 2996;
    EXPECT_EQ(CRecogPage::InsertSortedPoint({ 1, 1, 0, 0 }, points), 1);
    EXPECT_EQ(CRecogPage::InsertSortedPoint({ 1, 1, 0, 0 }, points), 0);
}

TEST(SpanLists, MergeTakesTwoColumnsOfToleranceWhenTheEvenUnitIsSmall)
{
    struct TCase {
        int dpi; // the unit is dpi / 64
        int secondStart; // of a span after the first one [100, 105)
        int expectedEntries;
    };
    // u = 3: the even unit is 2, so g = 2 (not u / 2 = 1); the first span becomes [99, 106).
    // u = 6: g = 3; the first span becomes [97, 108).
    const TCase cases[] = { { 200, 105, 1 }, { 200, 106, 2 }, { 400, 105, 1 }, { 400, 108, 2 } };
    for (const TCase& c : cases) {
        auto prepared = Prepare(MakePage(300, 50, c.dpi, [](int, int) { return false; }));
        List a = EmptyList(), b = EmptyList(), d = EmptyList(), out = EmptyList();
        TShortRect rect;
        ShortRectSet(rect, 100, 0, 200, 10);
        List p(100, 0);
        for (int x = 0; x < 5; ++x)
            p[static_cast<std::size_t>(x)] = 40;
        CRecogPage::CollectSpans(1, rect, p, a);
        ShortRectSet(rect, c.secondStart, 0, c.secondStart + 100, 10);
        CRecogPage::CollectSpans(1, rect, p, d);
        EXPECT_EQ(prepared.page->MergeSpanLists(out, a, b, d), c.expectedEntries) << c.dpi << " " << c.secondStart;
        // The peak of a new entry is at least two units.
        EXPECT_EQ(out[6], std::max(40 / 4, 2 * prepared.page->GetUnit()));
    }
}

// The spans of a projection over columns 0.. (every column above 0), split by strokes of spacing 30 on a blank page.
std::vector<TEntry> SplitProjection(const std::vector<std::int16_t>& p, std::size_t spans)
{
    auto prepared = Prepare(MakePage(100, 50, 300, [](int, int) { return false; }));
    TShortRect rect;
    ShortRectSet(rect, 0, 0, static_cast<int>(p.size()), 100);
    List list = EmptyList();
    CRecogPage::CollectSpans(1, rect, p, list);
    EXPECT_EQ(Entries(list).size(), spans);
    prepared.page->SplitSpans(30, list, rect, p);
    return Entries(list);
}

TEST(SpanLists, SplitKeepsAWideStrokesColumnsNearItsPeak)
{
    const std::vector<TEntry> entries = SplitProjection({ 0, 0, 0, 50, 60, 70, 80, 90, 100, 100, 98, 95, 90, 88, 86,
                                                            84, 0, 0, 0, 0, 0, 0, 0, 3, 4, 5, 4, 0, 0, 0 },
        2);
    // The stroke keeps the columns within (100 + 4) / 8 = 13 of its peak; the faint span has no stroke.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].start, 7);
    EXPECT_EQ(entries[0].length, 7);
    EXPECT_EQ(entries[0].peak, 100);
}

// A one-column stroke with a lower shoulder on its right, as a turned page's staircase gives it: the rest of the
// span after the stroke starts on the shoulder, and the look back two columns before a span's start finds the
// stroke again there. It belongs to the span before: the rest has no stroke of its own and goes, and the split
// ends (it once queued the same rest without end).
TEST(SpanLists, SplitEndsWhenTheLookBackFindsTheStrokeBefore)
{
    const std::vector<TEntry> entries = SplitProjection({ 0, 0, 100, 40, 0, 0, 0, 0, 0, 60, 100, 60, 20, 0, 0 }, 2);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].start, 2);
    EXPECT_EQ(entries[0].length, 1);
    EXPECT_EQ(entries[1].start, 9);
    EXPECT_EQ(entries[1].length, 2);
}

TEST(SpanLists, SubtractOnlyOverCommonColumns)
{
    TShortRect a, b, c;
    ShortRectSet(a, 10, 0, 15, 10);
    ShortRectSet(b, 13, 5, 20, 20);
    ShortRectSet(c, 13, 10, 20, 20);
    std::vector<std::int16_t> pa { 5, 5, 5, 5, 5 };
    const std::vector<std::int16_t> pb { 1, 2, 3, 4, 5, 6, 7 };
    EXPECT_EQ(CRecogPage::SubtractProjection(a, pa, c, pb), 0); // no common rows
    EXPECT_EQ(pa, (std::vector<std::int16_t> { 5, 5, 5, 5, 5 }));
    EXPECT_EQ(CRecogPage::SubtractProjection(a, pa, b, pb), 1);
    EXPECT_EQ(pa, (std::vector<std::int16_t> { 5, 5, 5, 4, 3 }));
}

// A stave of spacing 20 (lines 3 thick) from x 40 to 560 with its top line at row 100, and two upright blocks
// in the band: one a clef stands in for at 60 .. 90, and one at 300 .. 306 reaching above and below the stave.
bool MeasureInk(int x, int y)
{
    for (int line = 0; line < 5; ++line)
        if (x >= 40 && x < 560 && std::abs(y - (100 + 20 * line)) <= 1)
            return true;
    if (x >= 60 && x < 90 && y >= 85 && y < 195)
        return true;
    return x >= 300 && x < 306 && y >= 60 && y < 230;
}

TEST(MeasureZoneSpans, ALocatedClefGivesNoSpanAndSpansCarryTheZonesMiddleRow)
{
    auto prepared = Prepare(MakePage(600, 320, 300, MeasureInk));
    CRecogPage& page = *prepared.page;
    TStaveRecord stave = LevelStave(40, 560, 100, 20, 15);
    TMeasureZone zone;
    page.GetStaveZones(nullptr, stave, nullptr, zone);
    TSymbolWorkBuffers work;
    work.Allocate(1, 600);

    ASSERT_EQ(page.AnalyseMeasureZone(stave, zone, work, {}, {}), 1);
    const List band(work.spans[1].words.begin(), work.spans[1].words.end());
    std::vector<TEntry> spans = Entries(band);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].start, 60);
    EXPECT_EQ(spans[0].length, 30);
    EXPECT_EQ(spans[1].start, 300);
    EXPECT_EQ(spans[1].length, 6);
    for (const TEntry& e : spans)
        EXPECT_EQ(e.fourth, (zone.band.top + zone.band.bottom) / 2);
    // The merged list holds the symbols' rectangles: the stroke from its top to its bottom.
    const List merged(work.spans[0].words.begin(), work.spans[0].words.end());
    const std::vector<TEntry> rects = Entries(merged);
    bool stroke = false;
    for (const TEntry& r : rects)
        stroke = stroke || (r.start <= 300 && r.peak >= 306 && r.length <= 60 && r.fourth >= 229);
    EXPECT_TRUE(stroke);

    // With the clef located, its columns widened by the spacing give no span.
    const TShortRect clef { 60, 85, 90, 195 };
    ASSERT_EQ(page.AnalyseMeasureZone(stave, zone, work, std::vector<TShortRect> { clef }, {}), 1);
    const List band2(work.spans[1].words.begin(), work.spans[1].words.end());
    spans = Entries(band2);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].start, 300);

    // A band off the page is empty.
    TMeasureZone off = zone;
    ShortRectSet(off.band, 700, 0, 760, 10);
    EXPECT_EQ(page.AnalyseMeasureZone(stave, off, work, {}, {}), 0);
}

// Note regions ------------------------------------------------------------------------------------------------------

TEST(NoteRegions, CleanProfileFillsGapsAndHoldsTheTail)
{
    struct TCase {
        std::vector<std::int32_t> in;
        int limit;
        bool spikes;
        std::vector<std::int32_t> out;
    };
    const TCase cases[] = {
        { { -1, -1, 4, 4, -1, 8, -1, -1 }, 0, false, { 0, 2, 4, 4, 6, 8, 8, 8 } }, // rise from 0, interpolate, hold
        { { 3, 3, 30, 3, 3 }, 10, false, { 3, 3, 3, 3, 3 } }, // above the limit
        { { 3, 3, 12, 3, 3 }, 0, false, { 3, 3, 3, 3, 3 } }, // a jump of more than 5
        { { -1, -1, -1 }, 0, false, { 0, 0, 0 } }, // nothing valid
        { { 4, 4, -1, 2, -1, 4, 4 }, 0, true, { 4, 4, 4, 4, 4, 4, 4 } }, // a lone spike between gaps
    };
    for (const TCase& c : cases) {
        std::vector<std::int32_t> p = c.in;
        CRecogPage::CleanProfile(p, c.limit, c.spikes);
        EXPECT_EQ(p, c.out);
    }
}

TEST(NoteRegions, RunInRangeRefusesARunLongerThanItsRange)
{
    auto prepared = Prepare(MakePage(100, 10, 300, [](int x, int y) { return y == 5 && x >= 20 && x < 60; }));
    int left = 30, right = 50;
    EXPECT_FALSE(prepared.page->FindRunInRange(left, right, 5));
    EXPECT_EQ(left, -1);
    EXPECT_EQ(right, -1);
    left = 10;
    right = 70;
    EXPECT_TRUE(prepared.page->FindRunInRange(left, right, 5));
    EXPECT_EQ(left, 20);
    EXPECT_EQ(right, 60);
}

// A stem-down chord: a stem of 3 columns at x 100 .. 103 from row 40 to row 40 + 20 * heads + 70, with `heads`
// heads (24 x 18) right of it, one spacing (20 rows) apart from row 40 down.
bool ChordInk(int heads, int x, int y)
{
    if (x >= 100 && x < 103 && y >= 40 && y < 40 + 20 * heads + 70)
        return true;
    for (int k = 0; k < heads; ++k) {
        const double cx = 113, cy = 49 + 20 * k;
        const double dx = (x - cx) / 12.0, dy = (y - cy) / 9.0;
        if (dx * dx + dy * dy <= 1.0)
            return true;
    }
    return false;
}

// The measurements of a stave of spacing 20 (height 80) with its transform buffers, as a stem's searches get them.
struct TStemStave {
    explicit TStemStave(const CRecogPage& page)
        : geometry(page.GetGeometry())
    {
        measures.SetTransformBuffers(&buffers);
        measures.SetStaveParameters(&stave, &geometry, 24, 26, TRecogOptions {});
    }
    TStaveRecord stave = LevelStave(0, 200, 40, 20, 15);
    TTransformBuffers buffers;
    TPageGeometry geometry;
    CStaveMeasures measures;
};

TEST(NoteRegions, StackedHeadsBesideAStemGiveOneSegmentEachUpToSix)
{
    for (const auto& [heads, expected] : { std::pair { 1, 1 }, std::pair { 3, 3 }, std::pair { 7, 6 } }) {
        auto prepared
            = Prepare(MakePage(200, 400, 300, [heads = heads](int x, int y) { return ChordInk(heads, x, y); }));
        TStemStave stemStave(*prepared.page);
        CStaveMeasures& measures = stemStave.measures;
        // The region reaches from the stem to the heads' middle column.
        TShortRect region, out;
        ShortRectSet(region, 90, 40, 113, 40 + 20 * heads + 70);
        EXPECT_EQ(prepared.page->SplitNoteRegion(region, 1, out, measures), expected) << heads;
        EXPECT_EQ(out.left, 113);
        EXPECT_GE(out.right, 123);
        EXPECT_LE(out.top, 42);
        EXPECT_GE(out.bottom, 40 + 20 * std::min(heads, 6) - 4);
    }
}

// A thinned page's stem up with a flag: the stem one pixel wide in column 100 from row 60 down, the flag from its
// tip at row 40, first along the stem's right (column 101 on, widening from 2 to 11 pixels), from row 60 on curving
// away to the right. The stem's own pixels along the flag are gone: where the flag's first rows lie at its right,
// thinning took them. `wide` draws the stem two pixels wide (columns 99 and 100) below the flag, `stepped` draws no
// flag but the stroke going on one pixel wide in column 101 above row 60, as a turned stem steps over; `crossed`
// draws a staff line two rows thick across the page at rows 48 and 49, through the worn rows.
bool WornFlagInk(int x, int y, bool wide = false, bool stepped = false, bool crossed = false)
{
    if (y >= 60 && y < 200 && (x == 100 || (wide && x == 99)))
        return true;
    if (crossed && (y == 48 || y == 49))
        return true;
    if (stepped)
        return x == 101 && y >= 0 && y < 60;
    if (y < 40 || y >= 100)
        return false;
    const int i = y - 40;
    const int left = i < 20 ? 101 : 103 + (i - 20) / 2, width = i < 20 ? 2 + i / 2 : 3;
    return x >= left && x < left + width;
}

TEST(NoteRegions, AFlagThatWoreAOnePixelStemAwayIsOneSegment)
{
    auto prepared = Prepare(MakePage(200, 300, 300, [](int x, int y) { return WornFlagInk(x, y); }));
    TStemStave stemStave(*prepared.page);
    CStaveMeasures& measures = stemStave.measures;
    // The tip part of the stem: its column from the flag's tip down to the head's top.
    TShortRect region, out;
    ShortRectSet(region, 100, 40, 101, 150);
    EXPECT_EQ(prepared.page->SplitNoteRegion(region, 1, out, measures), 1);
    EXPECT_LE(out.top, 42);
    EXPECT_GE(out.right, 110);
}

// The part of a flag that runs along its stem, before it curves away, reaches about half a spacing right of the
// stem on a clean page (10 pixels at a stave height of 76 on the acceptance pages); strokes a pixel thinner take a
// pixel off it on either side (8 pixels: the eighth of the piano's measure 1 on degraded seed 4). A one-pixel stem
// in column 100 (rows 40 to 200), the flag along it from its tip at row 40 over 20 rows, widening to `reach`
// columns right of the stem, then parted from it: a flag when it reaches two fifths of a spacing (8 of a stave
// height of 80); a shorter stroke beside the stem is none. Short of half a spacing a flag needs its rows: a ledger
// line of 3 rows across the stem reaching 8 columns right of it is none.
TEST(NoteRegions, AFlagAlongAThinnedStemReachesTwoFifthsOfASpacing)
{
    for (const auto& [reach, segments] : {std::pair{10, 1}, std::pair{8, 1}, std::pair{6, 0}, std::pair{-8, 0}}) {
        auto prepared = Prepare(MakePage(200, 300, 300, [reach = reach](int x, int y) {
            if (x == 100 && y >= 40 && y < 200)
                return true;
            if (reach < 0)
                return y >= 70 && y < 73 && x >= 92 && x < 100 - reach;
            if (y < 40 || y >= 100)
                return false;
            const int i = y - 40;
            if (i < 20)
                return x > 100 && x <= 100 + 2 + i * (reach - 2) / 19;
            return x >= 100 + reach && x < 103 + reach;
        }));
        TStemStave stemStave(*prepared.page);
        TShortRect region, out;
        ShortRectSet(region, 100, 40, 101, 150);
        EXPECT_EQ(prepared.page->SplitNoteRegion(region, 1, out, stemStave.measures), segments)
            << (reach < 0 ? "a ledger line reaching " + std::to_string(-reach) : "a flag reaching " + std::to_string(reach));
    }
}

// A flag that leaves its stem soon, as a slender hook (the Leipzig font's eighth): a stem three pixels wide in
// columns 100 to 102 from its tip at row 40 down, the flag along its right from the tip over 16 rows (a fifth of
// the stave height of 80), widening to 14 columns, then parted from the stem, a stroke three pixels wide curving
// down over 40 more rows. Its attached part alone is too short to be told from a mark beside a stem: the hook makes
// it a flag. The attached part without the hook is none, nor is a hook after a mark of 6 rows.
TEST(NoteRegions, AFlagThatLeavesItsStemAsAHookIsOneSegment)
{
    struct TCase {
        const char* name;
        int attachedRows;
        bool hook;
        int segments;
    };
    const std::vector<TCase> cases{
        {"attached over a fifth of the stave height, then a hook", 16, true, 1},
        {"the attached part alone", 16, false, 0},
        {"a short mark, then a hook", 6, true, 0},
    };
    for (const TCase& c : cases) {
        auto prepared = Prepare(MakePage(200, 300, 300, [&](int x, int y) {
            if (x >= 100 && x < 103 && y >= 40 && y < 200)
                return true;
            const int i = y - 40;
            if (i >= 0 && i < c.attachedRows)
                return x >= 103 && x <= 103 + i * 13 / (c.attachedRows - 1);
            const int j = i - c.attachedRows;
            const int left = 112 + j / 6 - (j > 24 ? (j - 24) / 2 : 0);
            return c.hook && j >= 0 && j < 40 && x >= left && x < left + 3;
        }));
        TStemStave stemStave(*prepared.page);
        TShortRect region, out;
        ShortRectSet(region, 100, 40, 103, 150);
        EXPECT_EQ(prepared.page->SplitNoteRegion(region, 1, out, stemStave.measures), c.segments) << c.name;
        if (c.segments > 0) {
            EXPECT_LE(out.top, 42) << c.name;
            EXPECT_GE(out.right, 115) << c.name;
        }
    }
}

TEST(StemPixels, AOnePixelStrokeRunsOnAlongTheFlagThatWoreItAway)
{
    struct TCase {
        const char* name;
        bool wide, stepped, crossed;
        int last, step;
        int end;
    };
    // The stem search may end the stem on the pixel a staff line leaves in its column across the flag, the worn
    // rows between that pixel and the stroke below: the stroke is then counted from below the worn rows.
    const std::vector<TCase> cases{
        {"up along the flag to its tip", false, false, false, 60, -1, 40},
        {"a stem two pixels wide keeps its end", true, false, false, 60, -1, 60},
        {"a stroke stepping over to the next column keeps its end", false, true, false, 60, -1, 60},
        {"down: nothing beside the end", false, false, false, 199, 1, 199},
        {"ended on a staff line across the worn rows: up to the tip", false, false, true, 48, -1, 40},
        {"ended below a staff line across the worn rows: up to the tip", false, false, true, 60, -1, 40},
        {"a two-pixel stem ended on a staff line keeps its end", true, false, true, 48, -1, 48},
    };
    for (const TCase& c : cases) {
        auto prepared = Prepare(
            MakePage(200, 300, 300, [&](int x, int y) { return WornFlagInk(x, y, c.wide, c.stepped, c.crossed); }));
        const CRunImage& image = prepared.page->GetRunImage();
        const int x = 100, spacing = 20;
        EXPECT_EQ(stempixels::RunOnBeside(image, x, c.last, c.step, stempixels::GapTolerance(spacing), spacing), c.end)
            << c.name;
    }
}

// A one-pixel stem up on a turned thinned page, stepping right twice on its way to its tip, as degraded seed 4
// showed it at the eighth of the piano's measure 10: column 100 from row 70 down, column 101 alone on rows 60 to 69,
// column 102 from the tip at row 40 to row 59. `shape` kFlag: the flag runs along the stroke's right there (from
// the stroke's column, 2 to 11 pixels wide), then curves away right from row 60 on; kBare: the stroke alone;
// kMarkBeside: the stem straight in column 100 up to row 40 and the same flag's first rows two columns right of it,
// parted from it; kWornThenStepped, as the eighth of the piano's left hand in measure 11 showed it: the stem in
// column 100 from row 63 down, the flag with the stroke in its first column from column 101 on rows 50 to 62 (5 to
// 11 pixels wide), the stroke alone in columns 102 and 103 on rows 46 to 49, the flag curving away right from row
// 63 on. `crossed` draws a staff line two rows thick across the page at rows 50 and 51.
enum class ESteppedShape { kFlag, kBare, kMarkBeside, kWornThenStepped };
bool SteppedFlagInk(int x, int y, ESteppedShape shape, bool crossed = false)
{
    if (crossed && (y == 50 || y == 51))
        return true;
    if (shape == ESteppedShape::kWornThenStepped) {
        if (y >= 63)
            return (x == 100 && y < 200) || (y < 100 && x >= 104 + (y - 63) / 3 && x < 107 + (y - 63) / 3);
        if (y >= 50)
            return x >= 101 && x < 105 + (y - 50) / 2;
        return y >= 46 && (x == 102 || x == 103);
    }
    const bool straight = shape == ESteppedShape::kMarkBeside;
    if (x == 100 && y >= (straight ? 40 : 70) && y < 200)
        return true;
    if (!straight && ((x == 101 && y >= 60 && y < 70) || (x == 102 && y >= 40 && y < 60)))
        return true;
    if (shape == ESteppedShape::kBare || y < 40 || y >= 100)
        return false;
    const int i = y - 40;
    if (i < 20)
        return x >= 102 && x < 104 + i / 2;
    return !straight && x >= 105 + (i - 20) / 2 && x < 108 + (i - 20) / 2;
}

TEST(NoteRegions, AFlagOnAStemSteppingRightTowardItsTipIsOneSegment)
{
    // The flag's rows start two columns right of the stem's column, past the column the stroke stepped through; they
    // are the flag's, attached to the stroke, once a row below showed the stroke or the flag starting in the next
    // column. A mark two columns right of a stem that stays in its column is no flag, nor is the stepping stroke
    // alone.
    struct TCase {
        const char* name;
        ESteppedShape shape;
        bool crossed;
        int segments;
    };
    const std::vector<TCase> cases{
        {"a flag on the stepped stroke", ESteppedShape::kFlag, false, 1},
        {"a flag on the stepped stroke across a staff line", ESteppedShape::kFlag, true, 1},
        {"the stepped stroke alone", ESteppedShape::kBare, false, 0},
        {"a mark two columns right of a straight stem", ESteppedShape::kMarkBeside, false, 0},
        {"a flag along the next column, its first rows one further right", ESteppedShape::kWornThenStepped, false, 1},
    };
    for (const TCase& c : cases) {
        auto prepared =
            Prepare(MakePage(200, 300, 300, [&](int x, int y) { return SteppedFlagInk(x, y, c.shape, c.crossed); }));
        TStemStave stemStave(*prepared.page);
        CStaveMeasures& measures = stemStave.measures;
        // The tip part of the stem: its column from the tip down to the head's top.
        TShortRect region, out;
        ShortRectSet(region, 100, 40, 101, 150);
        EXPECT_EQ(prepared.page->SplitNoteRegion(region, 1, out, measures), c.segments) << c.name;
        if (c.segments > 0) {
            EXPECT_LE(out.top, c.shape == ESteppedShape::kWornThenStepped ? 47 : 42) << c.name;
            EXPECT_GE(out.right, 110) << c.name;
        }
    }
}

TEST(StemPixels, AOnePixelStrokeIsFollowedAsItStepsRightTowardItsTip)
{
    struct TCase {
        const char* name;
        ESteppedShape shape;
        int last, step, spacing;
        int end;
    };
    const std::vector<TCase> cases{
        {"up from the next column, two columns over to the tip", ESteppedShape::kBare, 60, -1, 20, 40},
        {"up with the flag along the last column", ESteppedShape::kFlag, 60, -1, 20, 40},
        {"no more than a spacing beyond the end", ESteppedShape::kBare, 60, -1, 10, 50},
        {"a stem straight up to its tip keeps its end", ESteppedShape::kMarkBeside, 40, -1, 20, 40},
        {"down: the stroke ends", ESteppedShape::kBare, 199, 1, 20, 199},
        {"an end two columns from the stroke is kept", ESteppedShape::kBare, 50, -1, 20, 50},
    };
    for (const TCase& c : cases) {
        auto prepared = Prepare(MakePage(200, 300, 300, [&](int x, int y) { return SteppedFlagInk(x, y, c.shape); }));
        EXPECT_EQ(stempixels::RunOnSteppingRight(prepared.page->GetRunImage(), 100, c.last, c.step, c.spacing), c.end)
            << c.name;
    }
}

TEST(NoteRegions, SideColumnsCountHeadHeightUnitsPerBand)
{
    // Stave height 80: H/8 = 10, H/4 = 20. A band of r rows counts (r + 10) / 20 units; the band is half filled.
    struct TCase {
        int rows, expected;
    };
    for (const TCase& c : { TCase { 8, 0 }, TCase { 12, 1 }, TCase { 29, 1 }, TCase { 30, 2 }, TCase { 55, 3 } }) {
        auto prepared = Prepare(MakePage(200, 300, 300, [&](int x, int y) {
            return (x >= 100 && x < 103 && y >= 20 && y < 280) || (x >= 103 && x < 117 && y >= 150 && y < 150 + c.rows);
        }));
        TStemStave stemStave(*prepared.page);
        CStaveMeasures& measures = stemStave.measures;
        ASSERT_EQ(measures.GetStaveHeight(), 80);
        TShortRect stem, out;
        ShortRectSet(stem, 100, 20, 103, 280);
        EXPECT_EQ(prepared.page->ScanSideColumns(stem, 0, out, measures), c.expected) << c.rows;
        if (c.expected > 0) {
            EXPECT_EQ(out.top, 150);
            EXPECT_EQ(out.bottom, 150 + c.rows);
        }
    }
}

} // namespace
