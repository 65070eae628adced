// The multi-measure rest finder on drawn measures: the music font's H bar with its count, end strokes of other
// heights, a bar too short, and the export of what was found.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

constexpr int kDpi = 300;
constexpr double kSpace = 21;

// One stave across a page 3 inches wide, 300 dpi.
CPageMaker OneStave(TStaveSpec& stave)
{
    CPageMaker maker(3 * kDpi, kDpi, kDpi);
    stave.left = 0.2 * kDpi;
    stave.right = 2.8 * kDpi;
    stave.top = 0.4 * kDpi;
    stave.interline = kSpace;
    stave.thickness = 3;
    maker.AddStave(stave);
    return maker;
}

// The finder run over the whole stave as one measure zone; the items it added.
struct TFound {
    recogtest::TPreparedPage prepared;
    std::vector<TLocRect> rects;
    std::vector<int> values;
};

TFound FindRests(CPageMaker& maker, const TStaveSpec& stave)
{
    TFound found{recogtest::Prepare(maker.Draw().image), {}, {}};
    CRecogPage& page = *found.prepared.page;
    EXPECT_EQ(page.PrepareRunTables(), 1);
    TStaveTable& table = page.GetStaveTable();
    table.current = 0;
    TMeasureZone zone;
    ShortRectSet(zone.band, static_cast<int>(stave.left) + 4, static_cast<int>(stave.top),
                 static_cast<int>(stave.right) - 4, static_cast<int>(stave.LineCentre(4)));
    CLocContext& set = page.GetLocalizers();
    DefaultSymbolStages().FindMultiMeasureRests(set, 0, zone);
    for (int i = 0; i < set.MultiMeasureRests().GetCount(); ++i) {
        const auto& item = static_cast<const TLocValueItem&>(set.MultiMeasureRests().GetAt(i));
        found.rects.push_back(item.rect);
        found.values.push_back(item.value);
        EXPECT_EQ(item.stave, 0);
    }
    return found;
}

TEST(MultiMeasureRests, TheHBarOfTheMusicFontGivesOneItemOverItsBar)
{
    TStaveSpec stave;
    CPageMaker maker = OneStave(stave);
    const TSignBox bar = maker.AddMultiMeasureRest(0, 300, 420, 12);
    TFound found = FindRests(maker, stave);
    ASSERT_EQ(found.values, std::vector<int>{2});
    const TLocRect r = found.rects[0];
    // The bar between the strokes, the strokes' rows.
    EXPECT_NEAR(r.left, bar.left + 0.2 * kSpace + 2, 2);
    EXPECT_NEAR(r.right, bar.right - 0.2 * kSpace - 2, 2);
    EXPECT_NEAR(r.top, bar.top, 2);
    EXPECT_NEAR(r.bottom, bar.bottom, 2);
}

// End strokes drawn as blocks: `heights` in spaces, each centred on the middle line, 0.2 spaces wide at `xs`,
// joined by a bar 0.8 spaces thick where `bars` says.
void Strokes(CPageMaker& maker, const TStaveSpec& stave, const std::vector<double>& xs, const std::vector<double>& heights,
             const std::vector<bool>& bars)
{
    const double middle = stave.LineCentre(2), w = std::round(0.2 * kSpace);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        maker.AddRect(xs[i], middle - heights[i] * kSpace / 2, xs[i] + w, middle + heights[i] * kSpace / 2);
        if (i + 1 < xs.size() && bars[i])
            maker.AddRect(xs[i] + w, middle - 0.4 * kSpace, xs[i + 1], middle + 0.4 * kSpace);
    }
}

TEST(MultiMeasureRests, StrokesOfOtherHeightsGiveNoneAndTheLaterStrokeBecomesTheReference)
{
    TStaveSpec stave;
    CPageMaker maker = OneStave(stave);
    // 2.2 and 2.6 spaces (15 % apart): no rest; 2.6 and 2.65: a rest between the second and third stroke.
    Strokes(maker, stave, {200, 300, 400}, {2.2, 2.6, 2.65}, {true, true});
    TFound found = FindRests(maker, stave);
    ASSERT_EQ(found.values, std::vector<int>{2});
    EXPECT_GT(found.rects[0].left, 300);
    EXPECT_LT(found.rects[0].right, 400);
}

TEST(MultiMeasureRests, ShortBarsStrokesTooTallAndStrokesWithoutABarGiveNone)
{
    const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
        {{200, 220}, {2.2, 2.2}},  // the bar between them shorter than a space
        {{200, 320}, {4.0, 4.0}},  // taller than 3.5 spaces
    };
    for (const auto& [xs, heights] : cases) {
        TStaveSpec stave;
        CPageMaker maker = OneStave(stave);
        Strokes(maker, stave, xs, heights, {true});
        EXPECT_TRUE(FindRests(maker, stave).values.empty()) << xs[1];
    }
    TStaveSpec stave;
    CPageMaker maker = OneStave(stave);
    Strokes(maker, stave, {200, 320}, {2.2, 2.2}, {false});
    EXPECT_TRUE(FindRests(maker, stave).values.empty()) << "no bar";
}

// Two sixteenths whose stems reach through lines 2 to 4 and whose double beam crosses the middle line look like
// the end strokes and the bar of an H bar; they are notes. The H bar of the music font beside them is still found.
TEST(MultiMeasureRests, ABeamedPairAcrossTheMiddleLineIsNoHBar)
{
    struct TCase {
        const char* what;
        int step;        // of both heads, half spaces below the top line
        int stem;        // +1 up, -1 down
        double length;   // of the stems, spaces
        double rise;     // of the beam's end, rows
    };
    const std::vector<TCase> cases = {
        {"stems down from the top line", 0, -1, 2.75, 0},
        {"stems up from the bottom line", 8, 1, 2.75, 0},
        {"stems down, the beam rising", 0, -1, 2.75, 6},
        {"stems up from a space below the stave, level beams", 10, 1, 3.5, 0},
        {"short stems down from line 2, centred on the middle line", 2, -1, 2.2, 0},
    };
    for (const TCase& c : cases) {
        TStaveSpec stave;
        CPageMaker maker = OneStave(stave);
        const int first = maker.AddChord({.stave = 0, .x = 200, .heads = {{.step = c.step, .left = c.stem > 0}},
                                          .stem = c.stem, .length = c.length});
        const int second = maker.AddChord({.stave = 0, .x = 290, .heads = {{.step = c.step, .left = c.stem > 0}},
                                           .stem = c.stem, .length = c.length});
        maker.AddBeam({.firstChord = first, .lastChord = second, .lines = 2, .rise = c.rise});
        const TSignBox bar = maker.AddMultiMeasureRest(0, 500, 640, 2);
        TFound found = FindRests(maker, stave);
        ASSERT_EQ(found.values, std::vector<int>{2}) << c.what;
        EXPECT_GT(found.rects[0].left, bar.left) << c.what << ": the H bar, not the pair";
        EXPECT_LT(found.rects[0].right, bar.right) << c.what;
    }
}

TEST(MultiMeasureRests, AnItemSetsTheMeasureAttributeOfItsStave)
{
    CLocContext set(nullptr, nullptr, nullptr);
    set.MultiMeasureRests().AddRectItem(1, {300, 40, 400, 80}, 2);
    set.MultiMeasureRests().AddRectItem(3, {300, 40, 400, 80}, 2);  // a stave the builder does not have
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log, 2);
    set.ExportAll(builder, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("attribute 300 2")), 1);
    set.RemoveAll();
}

}  // namespace
