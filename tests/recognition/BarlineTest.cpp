// The barline finder on drawn pages and on small fixtures: the runs of a projection, the rows, the width classes,
// the codes of the export and the measures it splits.
#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "score/EnfLegacyImporter.h"
#include "notation/BarlineChunk.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/StaveTruth.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::EBarStyle;
using testsupport::TBarlineTruth;
using testsupport::TStaveSpec;

namespace {

// A builder with one system per group of linked staves of the table, each staff the rectangle of its stave;
// the barlines it is given are recorded.
class CTableBuilder : public IRecogPageBuilder {
public:
    struct TInsert {
        int system = 0;
        int x = 0;
        int code = 0;
    };

    void BeginPage(const std::string&, int, int, int, int) override {}
    void BuildAllSystems(const TStaveTable& table) override
    {
        systems.clear();
        for (int s = 0; s < table.count;) {
            std::vector<std::pair<int, TShortRect>>& system = systems.emplace_back();
            do {
                const TStaveRecord& r = table.records[static_cast<std::size_t>(s)];
                TShortRect rect;
                ShortRectSet(rect, r.points[0].x, r.points[0].y[0],
                             r.points[static_cast<std::size_t>(r.pointCount - 1)].x, r.points[0].y[4]);
                system.emplace_back(s, rect);
            } while ((table.records[static_cast<std::size_t>(s++)].flags & 4) != 0 && s < table.count);
        }
    }
    void EndPage() override {}
    void ResetCursor(int k) override { cursors[k & 3] = {-1, -1}; }
    void ResetStaffCursor(int k) override { cursors[k & 3].second = -1; }
    void CopyCursor(int from, int to) override { cursors[to & 3] = cursors[from & 3]; }
    int NextSystem(int k, int index) override
    {
        auto& c = cursors[k & 3];
        c.first = index == kNext ? c.first + 1 : index;
        c.second = -1;
        if (c.first >= 0 && c.first < static_cast<int>(systems.size()))
            return 1;
        c = {-1, -1};
        return 0;
    }
    int NextStaff(int k, int index) override
    {
        auto& c = cursors[k & 3];
        if (c.first < 0)
            return 0;
        c.second = index == kNext ? c.second + 1 : index == kPrevious ? c.second - 1 : index;
        if (c.second >= 0 && c.second < static_cast<int>(systems[static_cast<std::size_t>(c.first)].size()))
            return 1;
        c.second = -1;
        return 0;
    }
    int SeekStaff(int, int) override { return 0; }
    int GetSystemIndex(int k) const override { return cursors[k & 3].first; }
    int GetStaffIndex(int k) const override { return cursors[k & 3].second; }
    int GetCurrentStaffValue(int k) const override
    {
        const auto* staff = Staff(k);
        return staff ? staff->first : -1;
    }
    int GetSystemStaffCount(int k) const override
    {
        const int g = cursors[k & 3].first;
        return g >= 0 ? static_cast<int>(systems[static_cast<std::size_t>(g)].size()) : 0;
    }
    int GetPageSystemCount() const override { return static_cast<int>(systems.size()); }
    bool GetStaffRect(int k, TShortRect& rect) const override
    {
        const auto* staff = Staff(k);
        if (!staff)
            return false;
        rect = staff->second;
        return true;
    }
    int InsertBarline(int k, int x, int code) override
    {
        inserts.push_back({cursors[k & 3].first, x, code});
        return 1;
    }

    std::vector<std::vector<std::pair<int, TShortRect>>> systems;
    std::vector<TInsert> inserts;

private:
    const std::pair<int, TShortRect>* Staff(int k) const
    {
        const auto& c = cursors[k & 3];
        if (c.first < 0 || c.second < 0)
            return nullptr;
        return &systems[static_cast<std::size_t>(c.first)][static_cast<std::size_t>(c.second)];
    }
    std::pair<int, int> cursors[4] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
};

// Lines a barline style draws.
int LineCount(EBarStyle style)
{
    switch (style) {
    case EBarStyle::kSingle: return 1;
    case EBarStyle::kThinThickThin: return 3;
    default: return 2;
    }
}

int ExpectedCode(EBarStyle style)
{
    switch (style) {
    case EBarStyle::kSingle: return 129;
    case EBarStyle::kDouble: return 131;
    case EBarStyle::kFinal: return 132;
    case EBarStyle::kStartRepeat: return 136;
    case EBarStyle::kEndRepeat: return 137;
    case EBarStyle::kThinThickThin: return 140;
    }
    return 0;
}

struct TRecognised {
    recogtest::TDrawn drawn;
    CTableBuilder builder;
    std::vector<TBarlineRow> found;  // the rows after the finder, before the export
};

void Recognise(TRecognised& r)
{
    CRecogPage& page = *r.drawn.page.page;
    ASSERT_EQ(page.PrepareRunTables(), 1);
    TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, static_cast<int>(r.drawn.truth.staves.size()));
    ASSERT_EQ(page.GetBarlines(table), 1);
    r.found.assign(page.GetStaveBarlines().begin(), page.GetStaveBarlines().begin() + table.count);
    r.builder.BuildAllSystems(table);
    ASSERT_EQ(page.AlignSystemBarlines(table, r.builder), 1);
}

// The entries of a row as text, for failure messages.
std::string Describe(const TBarlineRow& row)
{
    std::string text;
    for (int i = 1; i < row.Count(); ++i)
        text += "[" + std::to_string(row[i].left) + "," + std::to_string(row[i].right) + " k" +
                std::to_string(row[i].kind) + "] ";
    return text;
}

struct TPageCase {
    int dpi;
    int systems;
    int perSystem;
    double flipRate;
    int breaksPerLine;
    bool choir = true;  // barlines stop at each stave; else they run through the system
};

class BarlinePages : public ::testing::TestWithParam<TPageCase> {};

TEST_P(BarlinePages, EveryDrawnBarlineIsFoundOnEveryStaveWithItsKindAndExported)
{
    const TPageCase c = GetParam();
    CPageMaker maker = CPageMaker::A4BarlineStyles(c.dpi, c.systems, c.perSystem, c.choir);
    maker.SetNoise({.seed = 5, .flipRate = c.flipRate, .breaksPerLine = c.breaksPerLine});
    TRecognised r{recogtest::Draw(maker), {}, {}};
    ASSERT_NO_FATAL_FAILURE(Recognise(r));
    CRecogPage& page = *r.drawn.page.page;
    const int u = page.GetUnit();
    const TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(r.drawn.truth.barlines.size(), static_cast<std::size_t>(5 * c.systems * (c.choir ? c.perSystem : 1)));
    // Barlines through a system come from the check through its staves, the others from the scan of each stave.
    // Between choir staves only the join crosses the space: fewer than two space barlines set no flags.
    for (int s = 0; s < table.count; ++s) {
        const int flags = table.records[static_cast<std::size_t>(s)].systemWork2;
        EXPECT_EQ((flags & kBarFromSystem) != 0, !c.choir && c.perSystem > 1) << "stave " << s;
        if (c.choir) {
            EXPECT_EQ(flags & (kBarSpaceAbove | kBarSpaceBelow), 0) << "stave " << s;
        }
    }

    // After the finder: every line of every drawn barline on its stave, within 2 units, thin or thick as drawn,
    // the dots on the thin line beside them; nothing else but a line at the stave start.
    for (int s = 0; s < table.count; ++s) {
        const TBarlineRow& row = r.found[static_cast<std::size_t>(s)];
        std::vector<int> used(static_cast<std::size_t>(std::max(row.Count(), 1)), 0);
        for (const TBarlineTruth& bar : r.drawn.truth.barlines) {
            if (bar.firstStave > s || bar.lastStave < s)
                continue;
            // The lines of the barline, left to right, must be consecutive entries.
            int i = 1;
            while (i < row.Count() && row[i].left < bar.xMin - 2 * u)
                ++i;
            ASSERT_LT(i + LineCount(bar.style) - 1, row.Count()) << "stave " << s << " bar at " << bar.xMin << ": "
                                                                 << Describe(row);
            EXPECT_LE(std::abs(row[i].left - bar.xMin), 2 * u) << "stave " << s << ": " << Describe(row);
            EXPECT_LE(std::abs(row[i + LineCount(bar.style) - 1].right - bar.xMax), 2 * u)
                << "stave " << s << ": " << Describe(row);
            std::string kinds;
            for (int l = 0; l < LineCount(bar.style); ++l) {
                const int kind = row[i + l].kind;
                kinds += (kind & kBarThick) ? "K" : (kind & kBarThin) ? "t" : "?";
                if (kind & kBarDots)
                    kinds += ".";
                used[static_cast<std::size_t>(i + l)] = 1;
            }
            const char* expected = "";
            switch (bar.style) {
            case EBarStyle::kSingle: expected = "t"; break;
            case EBarStyle::kDouble: expected = "tt"; break;
            case EBarStyle::kFinal: expected = "tK"; break;
            case EBarStyle::kStartRepeat: expected = "Kt."; break;
            case EBarStyle::kEndRepeat: expected = "t.K"; break;
            case EBarStyle::kThinThickThin: expected = "t.Kt."; break;
            }
            EXPECT_EQ(kinds, expected) << "stave " << s << " bar at " << bar.xMin << ": " << Describe(row);
        }
        const int xStart = table.records[static_cast<std::size_t>(s)].xStart;
        for (int i = 1; i < row.Count(); ++i) {
            if (!used[static_cast<std::size_t>(i)]) {
                EXPECT_LE(std::abs(row[i].left - xStart), 2 * u) << "stray line on stave " << s << ": " << Describe(row);
            }
        }
    }

    // The export: one barline per drawn one on the first staff of each system, with its code, split at its left x;
    // the closing barline is the column's end and is centred on the staff end in every row.
    for (std::size_t g = 0; g < r.builder.systems.size(); ++g) {
        std::vector<CTableBuilder::TInsert> mine;
        for (const auto& insert : r.builder.inserts)
            if (insert.system == static_cast<int>(g))
                mine.push_back(insert);
        const int first = r.builder.systems[g].front().first;
        const TShortRect staff = r.builder.systems[g].front().second;
        std::vector<TBarlineTruth> drawn;
        for (const TBarlineTruth& bar : r.drawn.truth.barlines)
            if (bar.firstStave == first)
                drawn.push_back(bar);
        ASSERT_EQ(mine.size(), drawn.size()) << "system " << g;
        for (std::size_t b = 0; b < drawn.size(); ++b) {
            EXPECT_NEAR(mine[b].x + staff.left, drawn[b].xMin, 2 * u) << "system " << g << " barline " << b;
            EXPECT_EQ(mine[b].code, ExpectedCode(drawn[b].style)) << "system " << g << " barline " << b;
        }
        for (const auto& [s, rect] : r.builder.systems[g]) {
            const TBarlineRow& row = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
            EXPECT_EQ(row.Count(), static_cast<int>(drawn.size()) + 2) << "stave " << s << ": " << Describe(row);
            EXPECT_LE(std::abs(row[1].left - rect.left), 2 * u) << "the start line first: " << Describe(row);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, BarlinePages,
                         ::testing::Values(TPageCase{150, 6, 1, 0, 0}, TPageCase{300, 6, 1, 0, 0},
                                           TPageCase{600, 3, 1, 0, 0}, TPageCase{300, 3, 2, 0, 0},
                                           TPageCase{300, 2, 3, 0, 0}, TPageCase{300, 2, 4, 0, 0},
                                           TPageCase{150, 3, 2, 0, 0}, TPageCase{300, 6, 1, 0.0005, 3},
                                           TPageCase{300, 3, 2, 0.0005, 3}, TPageCase{150, 6, 1, 0.0005, 3},
                                           TPageCase{300, 3, 2, 0, 0, false}, TPageCase{300, 2, 3, 0, 0, false},
                                           TPageCase{300, 2, 4, 0, 0, false}, TPageCase{150, 3, 2, 0, 0, false},
                                           TPageCase{600, 2, 2, 0, 0, false}, TPageCase{300, 3, 2, 0.0005, 3, false},
                                           TPageCase{150, 3, 2, 0.0005, 3, false}));

// In a system whose barlines run through all its staves, stems that line up on three of four staves, one of them
// reaching up through the space above its stave, are no barline: the fourth stave has no line there. The drawn
// barlines stay, on every stave.
TEST(BarlineSystemCheck, StemsLinedUpOnAllButOneStaveAreNoBarline)
{
    CPageMaker maker = CPageMaker::OneSystem(2400, 1000, 300, 4, 150, 137, 3);
    const TStaveSpec first = maker.Stave(0);
    maker.AddBarline(0, 3, first.right - 1.5, 3);  // the closing line joins the staves at their right ends
    const double x = 1200, sp = first.interline;
    const auto bottom = [&](int s) { return maker.Stave(s).LineCentre(4); };
    for (int s : {0, 1})
        maker.AddRect(x, bottom(s) - 3.5 * sp, x + 3, bottom(s));
    // A stem up from the middle line of stave 2 through the space, stopping short of stave 1.
    maker.AddRect(x, bottom(1) + 6, x + 3, maker.Stave(2).LineCentre(2));

    TRecognised r{recogtest::Draw(maker), {}, {}};
    ASSERT_NO_FATAL_FAILURE(Recognise(r));
    CRecogPage& page = *r.drawn.page.page;
    const TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, 4);
    ASSERT_NE(table.records[0].systemWork1 & 16, 0);  // joined through at the right ends
    const int u = page.GetUnit();
    for (int s = 0; s < table.count; ++s) {
        const TBarlineRow& row = r.found[static_cast<std::size_t>(s)];
        for (int i = 1; i < row.Count(); ++i) {
            EXPECT_GT(std::abs(row[i].left - x), 4 * u) << "stave " << s << ": " << Describe(row);
            EXPECT_GT(row[i].right, row[i].left) << "an empty entry on stave " << s << ": " << Describe(row);
        }
        for (const TBarlineTruth& bar : r.drawn.truth.barlines) {
            const bool found = std::any_of(&row[1], &row[1] + std::max(0, row.Count() - 1), [&](const TBarlineRecord& e) {
                return std::abs(e.left - bar.xMin) <= 2 * u;
            });
            EXPECT_TRUE(found) << "stave " << s << " bar at " << bar.xMin << ": " << Describe(row);
        }
    }
}

TEST(BarlineRuns, RunsOfAProjectionAtALevel)
{
    struct TCase {
        std::vector<std::int16_t> projection;
        int threshold;
        std::vector<std::pair<int, int>> runs;  // start (page x), length
    };
    const std::vector<TCase> cases = {
        {{0, 5, 5, 0, 0, 7}, 5, {{11, 2}, {15, 1}}},
        {{5, 5, 5}, 5, {{10, 3}}},
        {{4, 4}, 5, {}},
        // The column that ends a run is skipped: the run right after it starts a column later.
        {{6, 1, 6, 6}, 5, {{10, 1}, {12, 2}}},
    };
    for (const TCase& c : cases) {
        TShortRect rect;
        ShortRectSet(rect, 10, 0, 10 + static_cast<int>(c.projection.size()), 5);
        TProjectionRunList runs;
        EXPECT_EQ(CRecogPage::FindProjectionRuns(c.threshold, rect, c.projection, runs), 2 * static_cast<int>(c.runs.size()));
        for (std::size_t k = 0; k < c.runs.size(); ++k) {
            EXPECT_EQ(runs.Start(2 + 2 * static_cast<int>(k)), c.runs[k].first);
            EXPECT_EQ(runs.Length(2 + 2 * static_cast<int>(k)), c.runs[k].second);
        }
    }
    // A rectangle of no width has no runs; a list keeps at most 99.
    TShortRect empty;
    ShortRectSet(empty, 4, 0, 4, 5);
    TProjectionRunList runs;
    const std::vector<std::int16_t> none(4, 9);
    EXPECT_EQ(CRecogPage::FindProjectionRuns(1, empty, none, runs), 0);
    std::vector<std::int16_t> many(400, 0);
    for (std::size_t x = 0; x < many.size(); x += 2)
        many[x] = 3;
    TShortRect wide;
    ShortRectSet(wide, 0, 0, 400, 5);
    EXPECT_EQ(CRecogPage::FindProjectionRuns(1, wide, many, runs), 2 * TProjectionRunList::kMaxRuns);
}

TEST(BarlineRows, InsertAndRemoveKeepTheCountAndStopAtAFullRow)
{
    TBarlineRow row;
    EXPECT_EQ(row.Used(), 0);
    EXPECT_TRUE(row.InsertAt(1, {10, 0, 12, 5, 2}));
    EXPECT_TRUE(row.InsertAt(1, {4, 0, 6, 5, 8}));
    EXPECT_TRUE(row.InsertAt(3, {20, 0, 22, 5, 4}));
    ASSERT_EQ(row.Count(), 4);
    EXPECT_EQ(row[1].left, 4);
    EXPECT_EQ(row[2].left, 10);
    EXPECT_EQ(row[3].left, 20);
    EXPECT_FALSE(row.InsertAt(5, {30, 0, 31, 5, 2})) << "past the end";
    row.RemoveAt(2);
    EXPECT_EQ(row.Count(), 3);
    EXPECT_EQ(row[2].left, 20);
    while (row.InsertAt(1, {1, 0, 2, 5, 2})) {
    }
    EXPECT_EQ(row.Count(), kBarlineRowSize) << "a full row takes no more";
}

TEST(BarlineCodes, CodesOfLinesPairsAndTriplesAndTheirTypes)
{
    const int u = 4;
    const TBarlineRecord thin{100, 0, 103, 80, kBarThin}, thick{110, 0, 120, 80, kBarThick};
    const TBarlineRecord thinDots{100, 0, 103, 80, kBarThin | kBarDots}, thickDots{110, 0, 120, 80, kBarThick | kBarDots};
    const TBarlineRecord thinNear{108, 0, 111, 80, kBarThin}, thinNearDots{108, 0, 111, 80, kBarThin | kBarDots};
    const TBarlineRecord thinFar{121, 0, 124, 80, kBarThin};  // 18 pixels from the first: 4.5 units
    const TBarlineRecord shortLine{100, 0, 103, 80, kBarShort};
    struct TCase {
        const char* what;
        int code;
        std::int32_t type;
    };
    const std::vector<TCase> cases = {
        {"single", BarlineSingleCode(thin), CBarlineChunk::kSingle},
        {"plain", BarlineSingleCode(shortLine), CBarlineChunk::kSingle},
        {"thick-thin", BarlinePairCode(thick, thinNear, u), CBarlineChunk::kDouble},
        {"start repeat", BarlinePairCode(thick, thinNearDots, u), CBarlineChunk::kLeftRepeat},
        {"final", BarlinePairCode(thin, thick, u), CBarlineChunk::kFinal},
        {"end repeat", BarlinePairCode(thinDots, thick, u), CBarlineChunk::kRightRepeat},
        {"thick-thick", BarlinePairCode(thick, thick, u), CBarlineChunk::kDouble},
        {"thick-thick dots first", BarlinePairCode(thickDots, thick, u), CBarlineChunk::kRightRepeat},
        {"thick-thick dots second", BarlinePairCode(thick, thickDots, u), CBarlineChunk::kLeftRepeat},
        {"thick-thick dots both", BarlinePairCode(thickDots, thickDots, u), CBarlineChunk::kDoubleRepeat},
        {"thin-thin", BarlinePairCode(thin, thinNear, u), CBarlineChunk::kDouble},
        {"thin-thin dotted", BarlinePairCode(thinDots, thinNearDots, u), CBarlineChunk::kDoubleRepeat},
        {"thin-thin far", BarlinePairCode(thinDots, thinFar, u), CBarlineChunk::kDouble},
        {"short pair", BarlinePairCode(shortLine, thin, u), CBarlineChunk::kSingle},
        {"thin-thick-thin", BarlineTripleCode(thin, thick, thinNear), CBarlineChunk::kDoubleRepeat},
        {"other triple", BarlineTripleCode(thin, thin, thin), CBarlineChunk::kDouble},
    };
    const std::vector<int> codes = {129, 128, 131, 136, 132, 137, 131, 144, 143, 145, 131, 139, 131, 128, 140, 131};
    ASSERT_EQ(cases.size(), codes.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].code, codes[i]) << cases[i].what;
        EXPECT_EQ(CEnfLegacyImporter::OldBarlineType(cases[i].code), cases[i].type) << cases[i].what;
    }
}

// A recogniser on a small blank 300-dpi page (unit 4) with zeroed barline rows and `staves` staves in one system.
recogtest::TPreparedPage RowsPage(int staves)
{
    recogtest::TPreparedPage prepared = recogtest::Prepare(recogtest::MakePage(400, 200, 300, [](int, int) { return false; }));
    CRecogPage& page = *prepared.page;
    page.GetStaveBarlines().assign(kRecogMaxStaves, TBarlineRow{});
    TStaveTable& table = page.GetStaveTable();
    table.count = staves;
    for (int s = 0; s < staves; ++s)
        table.records[static_cast<std::size_t>(s)].flags = (s > 0 ? 8 : 0) | (s + 1 < staves ? 4 : 0);
    return prepared;
}

// Row s of the page from lines given as (left, width, kind).
void FillRow(CRecogPage& page, int s, const std::vector<std::array<int, 3>>& lines)
{
    TBarlineRow& row = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
    row = TBarlineRow{};
    row.SetCount(1);
    for (const auto& [left, width, kind] : lines)
        row.InsertAt(row.Count(), {static_cast<std::int16_t>(left), 0, static_cast<std::int16_t>(left + width), 80,
                                   static_cast<std::int16_t>(kind)});
}

std::vector<int> Kinds(CRecogPage& page, int s)
{
    std::vector<int> kinds;
    const TBarlineRow& row = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
    for (int i = 1; i < row.Count(); ++i)
        kinds.push_back(row[i].kind);
    return kinds;
}

std::vector<int> Lefts(CRecogPage& page, int s)
{
    std::vector<int> lefts;
    const TBarlineRow& row = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
    for (int i = 1; i < row.Count(); ++i)
        lefts.push_back(row[i].left);
    return lefts;
}

TEST(BarlineWidths, LinesOfASystemAreSortedIntoThinAndThickByTheirWidths)
{
    struct TCase {
        const char* what;
        std::vector<std::vector<std::array<int, 3>>> rows;  // per stave: (left, width, kind)
        int classes;
        std::vector<int> kinds;  // of every stave's entries
    };
    const std::vector<TCase> cases = {
        // Equal widths: one class, every line thin; the start (8) and short (1) kinds are replaced, dots kept.
        {"equal", {{{10, 3, 8}, {100, 3, 1}, {200, 3, 2 | 16}}, {{10, 3, 8}, {100, 3, 4}, {200, 3, 2 | 16}}}, 1,
         {2, 2, 2 | 16}},
        // Close widths stay one class (3 and 5 are within 3 pixels).
        {"close", {{{10, 3, 2}, {100, 5, 4}}, {{10, 3, 2}, {100, 5, 4}}}, 1, {2, 2}},
        // Two classes: the thinnest thin, the other thick.
        {"two", {{{10, 3, 2}, {100, 11, 2}, {200, 3, 4}}, {{10, 3, 2}, {100, 11, 2}, {200, 3, 4}}}, 2, {2, 4, 2}},
        // An index takes the class of most of its staves: thin on a tie.
        {"tie", {{{10, 3, 2}, {100, 11, 2}}, {{10, 3, 2}, {100, 3, 2}}}, 2, {2, 2}},
        // Entries of kind 0 are not lines.
        {"empty", {{{10, 3, 0}}, {{10, 3, 0}}}, 0, {0}},
    };
    for (const TCase& c : cases) {
        recogtest::TPreparedPage prepared = RowsPage(static_cast<int>(c.rows.size()));
        CRecogPage& page = *prepared.page;
        for (std::size_t s = 0; s < c.rows.size(); ++s)
            FillRow(page, static_cast<int>(s), c.rows[s]);
        EXPECT_EQ(page.ClassifyBarlineWidths(page.GetStaveTable(), 0, static_cast<int>(c.rows.size())), c.classes)
            << c.what;
        for (std::size_t s = 0; s < c.rows.size(); ++s)
            EXPECT_EQ(Kinds(page, static_cast<int>(s)), c.kinds) << c.what << " stave " << s;
    }
}

// A stave on which a line of the system was not found holds an empty entry at that index: it stays empty (kind
// 0), so that the compaction removes it, while the other staves' lines get their class.
TEST(BarlineWidths, AnEmptyEntryGetsNoClass)
{
    recogtest::TPreparedPage prepared = RowsPage(3);
    CRecogPage& page = *prepared.page;
    FillRow(page, 0, {{10, 3, 8}, {100, 3, 2}, {200, 3, 2}});
    FillRow(page, 1, {{10, 3, 8}, {0, 0, 0}, {200, 3, 2}});
    FillRow(page, 2, {{10, 3, 8}, {100, 3, 2}, {200, 3, 2}});
    EXPECT_EQ(page.ClassifyBarlineWidths(page.GetStaveTable(), 0, 3), 1);
    EXPECT_EQ(Kinds(page, 0), (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(Kinds(page, 1), (std::vector<int>{2, 0, 2}));
    EXPECT_EQ(Kinds(page, 2), (std::vector<int>{2, 2, 2}));
}

TEST(BarlineAlignment, RowsOfASystemAgreeIndexByIndex)
{
    struct TCase {
        const char* what;
        std::vector<std::vector<int>> lefts;  // per stave, the lines' left x
        std::vector<int> aligned;             // every stave's left x afterwards
    };
    const std::vector<TCase> cases = {
        {"agree", {{100, 500, 900}, {101, 500, 899}, {100, 502, 900}}, {100, 500, 900}},
        // Found on two of three staves: the third gets it at the smallest x.
        {"two of three", {{100, 500, 900}, {100, 498, 900}, {100, 900}}, {100, 498, 900}},
        // Found on one of three: removed.
        {"one of three", {{100, 300, 900}, {100, 900}, {100, 900}}, {100, 900}},
        // Rows of different lengths end at the shortest.
        {"last missing", {{100, 500, 900}, {100, 500, 900}, {100, 500}}, {100, 500, 900}},
    };
    for (const TCase& c : cases) {
        const int n = static_cast<int>(c.lefts.size());
        recogtest::TPreparedPage prepared = RowsPage(n);
        CRecogPage& page = *prepared.page;
        for (int s = 0; s < n; ++s) {
            std::vector<std::array<int, 3>> lines;
            for (const int left : c.lefts[static_cast<std::size_t>(s)])
                lines.push_back({left, 3, 2});
            FillRow(page, s, lines);
        }
        page.BuildStaffItemRows(page.GetStaveTable(), nullptr);
        for (int s = 0; s < n; ++s) {
            const std::vector<int> lefts = Lefts(page, s);
            ASSERT_EQ(lefts.size(), c.aligned.size()) << c.what << " stave " << s;
            for (std::size_t i = 0; i < lefts.size(); ++i)
                EXPECT_NEAR(lefts[i], c.aligned[i], 2) << c.what << " stave " << s << " line " << i;
        }
    }
}

TEST(TallStroke, AWavyUprightStrokeIsTallAndAStraightLineIsNot)
{
    // A stroke 7 pixels wide whose edges swing by 4 pixels with a period of 16 rows, and a straight line.
    const auto wavy = [](int x, int y) {
        const int centre = 50 + static_cast<int>(std::lround(2 * std::sin(y * 2 * 3.14159265 / 16)));
        return y >= 20 && y < 180 && std::abs(x - centre) <= 3;
    };
    const auto straight = [](int x, int y) { return y >= 20 && y < 180 && x >= 48 && x < 53; };
    struct TCase {
        const char* what;
        std::function<bool(int, int)> ink;
        bool tall;
    };
    for (const TCase& c : {TCase{"wavy", wavy, true}, TCase{"straight", straight, false}}) {
        recogtest::TPreparedPage prepared = recogtest::Prepare(recogtest::MakePage(120, 200, 300, c.ink));
        TShortRect rect;
        ShortRectSet(rect, 36, 10, 64, 190);
        EXPECT_EQ(prepared.page->MeasureTallRect(rect), c.tall) << c.what;
        if (c.tall) {
            EXPECT_LE(rect.left, 46) << "narrowed to the stroke";
            EXPECT_GE(rect.right, 54);
            EXPECT_NEAR(rect.top, 20, 2);
            EXPECT_NEAR(rect.bottom, 180, 2);
        }
    }
}

// A page turned back after the skew retry with strokes thinned to a pixel: one-pixel staff lines, and barlines
// that step from one column into the next halfway down, so that no single column holds more than half of one.
// Two staves joined at the left whose barlines stop at each stave: every barline is found on both.
TEST(BarlineScan, ThinBarlinesSteppingAColumnAreFoundOnThinLines)
{
    constexpr double kLeft = 240, kRight = 2210, kInterline = 19;
    CPageMaker maker(2400, 1000, 300);
    for (const double top : {300.0, 520.0})
        maker.AddStave({kLeft, kRight, top, kInterline, 1, 5});
    maker.JoinSystem(0, 1, 1);
    const std::vector<double> bars = {760, 1170, 1530, 1905};
    for (int s = 0; s < 2; ++s) {
        const TStaveSpec stave = maker.Stave(s);
        const double top = stave.LineCentre(0) - 0.5, bottom = stave.LineCentre(4) + 0.5;
        const double middle = std::round((top + bottom) / 2);
        for (const double x : bars) {
            maker.AddRect(x, top, x + 1, middle);
            maker.AddRect(x + 1, middle, x + 2, bottom);
        }
        maker.AddRect(kRight - 1, top, kRight, bottom);
    }
    TRecognised r{recogtest::Draw(maker), {}, {}};
    ASSERT_NO_FATAL_FAILURE(Recognise(r));
    const int u = r.drawn.page.page->GetUnit();
    for (int s = 0; s < 2; ++s) {
        const TBarlineRow& row = r.found[static_cast<std::size_t>(s)];
        for (const double x : bars) {
            const bool found = std::any_of(&row[1], &row[1] + std::max(0, row.Count() - 1), [&](const TBarlineRecord& e) {
                return std::abs(e.left - x) <= u && (e.kind & kBarThin) != 0;
            });
            EXPECT_TRUE(found) << "stave " << s << " bar at " << x << ": " << Describe(row);
        }
    }
}

}  // namespace

namespace {

// The barlines the export gave the builder for the page's only system, as (x on the page, code), left to right.
std::vector<std::pair<int, int>> Exported(const TRecognised& r)
{
    std::vector<std::pair<int, int>> out;
    const int left = r.builder.systems.front().front().second.left;
    for (const auto& insert : r.builder.inserts)
        if (insert.system == 0)
            out.emplace_back(insert.x + left, insert.code);
    return out;
}

std::string DescribeExported(const std::vector<std::pair<int, int>>& bars)
{
    std::string text;
    for (const auto& [x, code] : bars)
        text += "[" + std::to_string(x) + " " + std::to_string(code) + "] ";
    return text;
}

// Every row of the system ends with its closing line (or the final barline) reaching the staves' end.
void ExpectClosedAtTheEnd(const TRecognised& r, const char* what)
{
    CRecogPage& page = *r.drawn.page.page;
    const int u = page.GetUnit();
    for (const auto& [s, rect] : r.builder.systems.front()) {
        const TBarlineRow& row = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
        ASSERT_GE(row.Count(), 2) << what << " stave " << s;
        const TBarlineRecord& last = row[row.Count() - 1];
        EXPECT_LE(std::abs(last.right - rect.right), 3 * u)
            << what << " stave " << s << ": " << Describe(row);
    }
}

}  // namespace

// In a system whose barlines run through the spaces between its staves, a double barline drawn stave by stave
// (its lines stop at each stave) is found inside the staves and splits the system like the others: both measures
// beside it stay.
TEST(BarlineStaveLines, ADoubleBarlineDrawnInsideEachStaveSplitsTheSystem)
{
    for (const int staves : {2, 3, 4}) {
        CPageMaker maker = CPageMaker::OneSystem(2400, 200 + 137 * staves, 300, staves, 100, 137, 4);
        const TStaveSpec first = maker.Stave(0);
        const double width = first.right - first.left;
        maker.AddBarline(0, staves - 1, first.right - 1.5, 3);  // the closing line through the system
        const double at = first.left + 0.375 * width;
        maker.AddStyledBarline(0, staves - 1, at, EBarStyle::kDouble, true);
        TRecognised r{recogtest::Draw(maker), {}, {}};
        ASSERT_NO_FATAL_FAILURE(Recognise(r));
        const int u = r.drawn.page.page->GetUnit();
        const std::vector<std::pair<int, int>> bars = Exported(r);
        const std::vector<std::pair<double, int>> expected = {
            {first.left + 0.25 * width - 1.5, 129}, {at, 131}, {first.left + 0.5 * width - 1.5, 129},
            {first.left + 0.75 * width - 1.5, 129}};
        ASSERT_EQ(bars.size(), expected.size()) << staves << " staves: " << DescribeExported(bars);
        for (std::size_t b = 0; b < bars.size(); ++b) {
            EXPECT_NEAR(bars[b].first, expected[b].first, 3 * u) << staves << " staves, barline " << b;
            EXPECT_EQ(bars[b].second, expected[b].second) << staves << " staves, barline " << b;
        }
        ExpectClosedAtTheEnd(r, "double");
    }
}

// A final barline drawn stave by stave at the staves' end, missing on one stave (the others still find it when
// there are enough of them), or missing from the page altogether: the system still closes at the staves' end,
// and the barline before the last measure splits it off; it is not taken for the closing line.
TEST(BarlineStaveLines, TheSystemClosesWhereItsStavesEndWhenItsFinalBarlineIsMissing)
{
    struct TCase {
        int staves;
        int missing;       // the stave without the final barline; -1: none has it
        bool finalFound;   // exported as the final barline at the end
    };
    const std::vector<TCase> cases = {{4, 2, true}, {3, 0, true}, {2, 1, false}, {2, -1, false}, {4, -1, false}};
    for (const TCase& c : cases) {
        CPageMaker maker = CPageMaker::OneSystem(2400, 200 + 137 * c.staves, 300, c.staves, 100, 137, 3);
        const TStaveSpec first = maker.Stave(0);
        const double width = first.right - first.left;
        const double sp = first.interline;
        const double finalWidth = std::max(1.0, std::round(sp * 0.16)) + std::round(sp * 0.4) + std::round(sp * 0.5);
        if (c.missing >= 0)
            for (int s = 0; s < c.staves; ++s)
                if (s != c.missing)
                    maker.AddStyledBarline(s, s, first.right - finalWidth, EBarStyle::kFinal);
        TRecognised r{recogtest::Draw(maker), {}, {}};
        ASSERT_NO_FATAL_FAILURE(Recognise(r));
        const int u = r.drawn.page.page->GetUnit();
        const std::string what = std::to_string(c.staves) + " staves, missing on " + std::to_string(c.missing);
        const std::vector<std::pair<int, int>> bars = Exported(r);
        std::vector<std::pair<double, int>> expected = {{first.left + width / 3 - 1.5, 129},
                                                        {first.left + 2 * width / 3 - 1.5, 129}};
        if (c.finalFound)
            expected.emplace_back(first.right - finalWidth, 132);
        ASSERT_EQ(bars.size(), expected.size()) << what << ": " << DescribeExported(bars);
        for (std::size_t b = 0; b < bars.size(); ++b) {
            EXPECT_NEAR(bars[b].first, expected[b].first, 3 * u) << what << ", barline " << b;
            EXPECT_EQ(bars[b].second, expected[b].second) << what << ", barline " << b;
        }
        ExpectClosedAtTheEnd(r, what.c_str());
    }
}

// A choir system of four staves joined at the left, each stave with its own barlines, opening with the treble
// clef, four flats and 6/8: the stems of the second and third flats stand one above the other and make a run of
// tall columns, but no barline (a false measure opened every system of such pages). Only the drawn barlines are
// found, and none inside the key.
TEST(BarlineStaveLines, TheStackedStemsOfAKeysFlatsAreNoBarline)
{
    const int dpi = 300;
    CPageMaker maker(2480, 1400, dpi);
    for (int s = 0; s < 4; ++s) {
        TStaveSpec stave;
        stave.left = 0.6 * dpi;
        stave.right = 2480 - 0.6 * dpi;
        stave.top = 150 + 270 * s;
        stave.interline = 21;
        stave.thickness = 2;
        maker.AddStave(stave);
    }
    maker.JoinSystem(0, 3, 3);
    const TStaveSpec first = maker.Stave(0);
    const double width = first.right - first.left;
    std::vector<double> bars;
    for (int m = 1; m <= 3; ++m)
        bars.push_back(first.left + m * width / 3 - (m == 3 ? 3 : 1.5));
    double keyLeft = 0, keyRight = 0;
    for (int s = 0; s < 4; ++s) {
        for (double x : bars)
            maker.AddBarline(s, s, x, 3);
        maker.AddClef(s, first.left + 0.5 * first.interline, testsupport::EClefGlyph::kG);
        const auto key = maker.AddKeySignature(s, first.left + 3.6 * first.interline, 1, 4, true);
        ASSERT_EQ(key.size(), 4u);
        keyLeft = key.front().left;
        keyRight = key.back().right;
        maker.AddTimeSignature(s, keyRight + 0.8 * first.interline, 6, 8);
    }
    TRecognised r{recogtest::Draw(maker), {}, {}};
    ASSERT_NO_FATAL_FAILURE(Recognise(r));
    const int u = r.drawn.page.page->GetUnit();
    for (int s = 0; s < 4; ++s) {
        const TBarlineRow& row = r.found[static_cast<std::size_t>(s)];
        for (int i = 1; i < row.Count(); ++i) {
            if (row[i].kind == 0)
                continue;
            EXPECT_FALSE(row[i].right > keyLeft && row[i].left < keyRight) << "stave " << s << ": " << Describe(row);
        }
    }
    // The two barlines inside the system split it; the closing line ends it.
    const std::vector<std::pair<int, int>> exported = Exported(r);
    ASSERT_EQ(exported.size(), 2u) << DescribeExported(exported);
    for (std::size_t b = 0; b < exported.size(); ++b)
        EXPECT_NEAR(exported[b].first, bars[b], 3 * u) << "barline " << b << ": " << DescribeExported(exported);
}


// Pages engraved by another program, clean and degraded: the barlines each system exports, counted per system. A
// stem that crosses the stave from a head on its top line down to a beam, or from a beam down to a head on its
// bottom line, stood on its stave like a barline (on degraded pages and on clean ones) and, lined up with lines
// on the other staves, split a measure in two.
TEST(BarlineEngravedPages, StemsWithAHeadAtOneEndSplitNoMeasure)
{
    struct TCase {
        const char* set;
        const char* piece;
        int page;
        std::vector<int> barlines;  // exported per system, top to bottom (the closing line of a system is none)
    };
    const TCase cases[] = {
        {"leipzig-degraded", "carreno-sq-mvt4-m1-24", 3, {3, 1}},
        {"leipzig", "carreno-sq-mvt4-m1-24", 3, {3, 1}},
        {"leipzig", "schumann-sq-no-1-op-41-no-1-mvt2-m0-15", 1, {4, 6, 5}},
        {"leipzig-degraded", "schumann-sq-no-1-op-41-no-1-mvt2-m0-15", 1, {4, 6, 5}},
        {"leipzig", "moeran-sq-in-a-minor-mvt3-m0-15", 2, {4, 1}},
        {"leipzig", "beethoven-sq-no-2-op-18-no-2-mvt2-m0-15", 1, {4, 3, 2}},
    };
    for (const TCase& c : cases) {
        const std::string what = std::string(c.set) + " " + c.piece + " page " + std::to_string(c.page);
        auto prepared = recogtest::PrepareEngravedPageAsRecognised(c.set, c.piece, c.page);
        ASSERT_TRUE(prepared) << what;
        CRecogPage& page = *prepared->page;
        TStaveTable& table = page.GetStaveTable();
        ASSERT_EQ(page.GetBarlines(table), 1) << what;
        CTableBuilder builder;
        builder.BuildAllSystems(table);
        ASSERT_EQ(page.AlignSystemBarlines(table, builder), 1) << what;
        std::vector<int> counts(builder.systems.size(), 0);
        for (const CTableBuilder::TInsert& insert : builder.inserts)
            if (insert.system >= 0 && insert.system < static_cast<int>(counts.size()))
                ++counts[static_cast<std::size_t>(insert.system)];
        EXPECT_EQ(counts, c.barlines) << what;
    }
}

// A system of three staves split into three measures by barlines through it. In the first measure every stave has a
// stem that crosses exactly its stave, with a filled head touching it at one end: on the top line right of the
// stem (a stem going down) or on the bottom line left of it (a stem going up); lined up, the stems make no barline.
// A head beside a barline a little clear of it leaves the barline a barline: only a head that touches the line
// makes it a stem.
TEST(BarlineStaveLines, AStemWithAHeadAtOneEndIsNoBarline)
{
    struct TCase {
        const char* name;
        bool headAtTop;  // else at the bottom
        double clear;    // spaces between the head's edge and the line; 0: the head touches the line
        bool barline;    // the line is a barline through the system, else a stem on each stave
    };
    const TCase cases[] = {
        {"head on the top line, stem down", true, 0, false},
        {"head on the bottom line, stem up", false, 0, false},
        {"head clear of a barline", true, 0.4, true},
    };
    for (const TCase& c : cases) {
        CPageMaker maker = CPageMaker::OneSystem(2400, 900, 300, 3, 150, 230, 3);
        const TStaveSpec first = maker.Stave(0);
        const double width = first.right - first.left, sp = first.interline;
        const double at = first.left + width / 6;
        if (c.barline)
            maker.AddBarline(0, 2, at, 3);
        for (int s = 0; s < 3; ++s) {
            const TStaveSpec stave = maker.Stave(s);
            if (!c.barline)
                maker.AddRect(at - 1.5, stave.LineCentre(0) - 1, at + 1.5, stave.LineCentre(4) + 1);
            // A black head is about 1.2 spaces wide: its centre a little less than half that from the line's edge.
            const double offset = 1.5 + c.clear * sp + 0.55 * sp;
            maker.AddHead(s, c.headAtTop ? at + offset : at - offset, c.headAtTop ? 0 : 8, 0);
        }
        TRecognised r{recogtest::Draw(maker), {}, {}};
        ASSERT_NO_FATAL_FAILURE(Recognise(r));
        const int u = r.drawn.page.page->GetUnit();
        std::vector<double> expected;
        if (c.barline)
            expected.push_back(at - 1.5);
        expected.push_back(first.left + width / 3 - 1.5);
        expected.push_back(first.left + 2 * width / 3 - 1.5);
        const std::vector<std::pair<int, int>> bars = Exported(r);
        ASSERT_EQ(bars.size(), expected.size()) << c.name << ": " << DescribeExported(bars);
        for (std::size_t b = 0; b < bars.size(); ++b)
            EXPECT_NEAR(bars[b].first, expected[b], 3 * u) << c.name << ", barline " << b;
    }
}
