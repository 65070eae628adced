// Staff detection and the skew estimate on whole pages of the kinds met in print: a short closing system, an
// instrument name before the first system, bass clefs on the lines, one-pixel lines, pages turned a little either
// way, and noise. Every stave must be found with its lines' rows right at both ends, the systems grouped as drawn
// and the skew estimated to a twentieth of a degree.
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

#include "image/SkewEstimate.h"
#include "recognition/RecogPage.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/StaveTruth.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::TStaveSpec;

namespace {

constexpr char32_t kFClef = 0xE062;

struct TPageCase {
    const char* name;
    double tilt;         // degrees; positive lines fall to the right
    double thickness;    // rows of every staff line
    bool instrumentName; // a name left of the first system, which is indented for it
    bool clefs;          // an F clef at the start of every stave
    double flipRate;     // noise
    int perSystem;       // staves per system
};

std::ostream& operator<<(std::ostream& out, const TPageCase& c)
{
    return out << c.name;
}

struct TSystem {
    int first;
    int last;
};

// An A4 page at 300 dpi: ten staves in full systems and a closing system of two and a half measures, each system
// joined at the left and barred, with heads on the lines.
struct TPagePlan {
    CPageMaker maker;
    std::vector<TSystem> systems;
};

TPagePlan PlanPage(const TPageCase& c)
{
    const int dpi = 300;
    const int staves = 10;
    TPagePlan plan{CPageMaker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(11.69 * dpi)),
                              dpi),
                   {}};
    CPageMaker& maker = plan.maker;
    const double interline = std::round(0.07 * dpi);
    const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
    const double indent = c.instrumentName ? 1.1 * dpi : 0;
    const double pitch = (11.69 * dpi - 1.6 * dpi) / staves;
    for (int first = 0; first < staves; first += c.perSystem) {
        const int last = std::min(first + c.perSystem, staves) - 1;
        const bool opening = first == 0, closing = last == staves - 1;
        const double x0 = opening ? left + indent : left;
        const double x1 = closing ? left + 0.36 * (right - left) : right;
        for (int s = first; s <= last; ++s)
            maker.AddStave({x0, x1, std::round(0.8 * dpi + s * pitch), interline, c.thickness, 5});
        if (last > first)
            maker.JoinSystem(first, last, 3);
        const int bars = closing ? 2 : 4;
        for (int bar = 1; bar <= bars; ++bar) {
            const double x = x0 + bar * (x1 - x0) / bars;
            maker.AddBarline(first, last, bar == bars ? x - 1.5 : x, 3);
        }
        for (int s = first; s <= last; ++s) {
            if (c.clefs)
                maker.AddGlyph(s, x0 + 0.6 * interline, 2, kFClef);
            for (int h = 0; h < 3 * bars; ++h)
                maker.AddHead(s, x0 + 4 * interline + h * (x1 - x0 - 5 * interline) / (3 * bars), (s + 3 * h) % 9,
                              h % 2 == 0 ? 1 : -1);
        }
        plan.systems.push_back({first, last});
    }
    if (c.instrumentName) {
        // Set close before the first stave, across its middle lines.
        const int size = static_cast<int>(1.8 * interline);
        QFont font("Liberation Serif");
        font.setPixelSize(size);
        const char* name = "B-flat Trumpet";
        const double width = QFontMetricsF(font).horizontalAdvance(name);
        maker.AddText(left + indent - 0.5 * interline - width, std::round(0.8 * dpi) + 2.6 * interline, name, size);
    }
    maker.SetTilt(c.tilt);
    if (c.flipRate > 0)
        maker.SetNoise({.seed = 5, .flipRate = c.flipRate});
    return plan;
}

class StavesOnPages : public testing::TestWithParam<TPageCase> {};

TEST_P(StavesOnPages, EveryStaveSystemAndTheSkew)
{
    const TPageCase c = GetParam();
    TPagePlan plan = PlanPage(c);
    recogtest::TDrawn drawn = recogtest::Draw(plan.maker);
    const testsupport::TPageTruth& truth = drawn.truth;

    // The skew estimate: the angle that straightens the page, so minus the turn.
    ImgBitmap* image = drawn.page.image.get();
    const double angle = EstimateSkewAndInterline(&image, false, nullptr, truth.dpi);
    std::cout << "[ measured ] " << c.name << ": skew " << angle << " degrees for a turn of " << c.tilt << "\n";
    EXPECT_NEAR(angle, -c.tilt, 0.05);

    CRecogPage& page = *drawn.page.page;
    ASSERT_EQ(page.FindStaves(), 1);
    const TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, static_cast<int>(truth.staves.size()));

    // Every line's row at every control point (both ends among them) to two pixels, and where the stave starts and
    // ends to three: a stroke at the end (a join, a closing barline) is counted to the stave, and on a turned page
    // its edge is a staircase.
    const recogtest::TStaveErrors errors = recogtest::MeasureStaves(table, truth);
    std::cout << "[ measured ] " << c.name << ": " << errors.Describe() << "\n";
    EXPECT_LE(errors.line, 2.0);
    EXPECT_LE(errors.start, 3.0);
    EXPECT_LE(errors.end, 3.0);
    for (int i = 0; i < table.count; ++i)
        EXPECT_GE(table.records[static_cast<std::size_t>(i)].pointCount, 3) << "stave " << i;

    // Systems as drawn: joined at the left inside a system, never across two.
    for (const TSystem& system : plan.systems)
        for (int s = system.first; s <= system.last; ++s) {
            const int flags = table.records[static_cast<std::size_t>(s)].flags & 12;
            const int expected = (s > system.first ? 8 : 0) | (s < system.last ? 4 : 0);
            EXPECT_EQ(flags, expected) << "stave " << s;
        }
}

// Pages of 10 staves; the last system always closes after two and a half measures, short of the page's middle.
INSTANTIATE_TEST_SUITE_P(
    StaveDetection, StavesOnPages,
    testing::Values(TPageCase{"level", 0.0, 3, false, false, 0.0, 2},
                    TPageCase{"level with a name, clefs and noise", 0.0, 3, true, true, 0.002, 2},
                    TPageCase{"level one-pixel lines", 0.0, 1, true, true, 0.0, 1},
                    TPageCase{"turned 0.3", 0.3, 3, true, true, 0.0, 2},
                    TPageCase{"turned -0.3 one-pixel lines", -0.3, 1, false, true, 0.0, 2},
                    TPageCase{"turned 0.7 one-pixel lines", 0.7, 1, true, false, 0.0, 1},
                    TPageCase{"turned -0.7 with clefs and noise", -0.7, 3, true, true, 0.002, 2},
                    TPageCase{"turned 1.0 one-pixel lines with noise", 1.0, 1, false, true, 0.001, 2},
                    TPageCase{"turned -1.0", -1.0, 2, true, true, 0.0, 2}),
    [](const testing::TestParamInfo<TPageCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// One stave with one thing beside or on its lines at its start, on a level page: its rows stay within a pixel of
// the drawn ones at every control point and its ends within two pixels.
struct TStartCase {
    const char* name;
    char32_t clef;     // a clef glyph at the start, 0 for none
    int clefStep;      // its line, in half spaces below the top line
    bool instrument;   // an instrument name half a space before the lines, across the middle lines
    int heads;         // heads on the lines just after the clef
};

std::ostream& operator<<(std::ostream& out, const TStartCase& c)
{
    return out << c.name;
}

class StaveStarts : public testing::TestWithParam<TStartCase> {};

TEST_P(StaveStarts, RowsAndEndsStayOnTheLines)
{
    const TStartCase c = GetParam();
    constexpr double kLeft = 500, kRight = 2100, kTop = 400, kInterline = 21;
    CPageMaker maker(2400, 1000, 300);
    maker.AddStave({kLeft, kRight, kTop, kInterline, 3, 5});
    if (c.clef != 0)
        maker.AddGlyph(0, kLeft + 0.6 * kInterline, c.clefStep, c.clef);
    for (int h = 0; h < c.heads; ++h)
        maker.AddHead(0, kLeft + (4 + 1.5 * h) * kInterline, h % 2 == 0 ? 2 : 4, 0);
    if (c.instrument) {
        const int size = static_cast<int>(1.8 * kInterline);
        QFont font("Liberation Serif");
        font.setPixelSize(size);
        const double width = QFontMetricsF(font).horizontalAdvance("Viola da gamba");
        maker.AddText(kLeft - 0.5 * kInterline - width, kTop + 2.6 * kInterline, "Viola da gamba", size);
    }
    recogtest::TDrawn drawn = recogtest::Draw(maker);
    CRecogPage& page = *drawn.page.page;
    ASSERT_EQ(page.FindStaves(), 1);
    const TStaveTable& table = page.GetStaveTable();
    ASSERT_EQ(table.count, 1);
    const TStaveRecord& stave = table.records[0];
    for (int p = 0; p < stave.pointCount; ++p)
        for (int line = 0; line < 5; ++line)
            EXPECT_NEAR(stave.points[static_cast<std::size_t>(p)].y[static_cast<std::size_t>(line)],
                        kTop + line * kInterline, 1.0)
                << "line " << line << " at x " << stave.points[static_cast<std::size_t>(p)].x;
    EXPECT_NEAR(stave.xStart, kLeft, 2.0);
    EXPECT_NEAR(stave.xEnd, kRight - 1, 2.0);
}

INSTANTIATE_TEST_SUITE_P(StaveDetection, StaveStarts,
                         testing::Values(TStartCase{"bare", 0, 0, false, 0}, TStartCase{"F clef", kFClef, 2, false, 0},
                                         TStartCase{"C clef", 0xE05C, 4, false, 0},
                                         TStartCase{"G clef and heads", 0xE050, 6, false, 4},
                                         TStartCase{"F clef, heads and a name", kFClef, 2, true, 4},
                                         TStartCase{"name", 0, 0, true, 0}),
                         [](const testing::TestParamInfo<TStartCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace

namespace {

// A stave whose lines run from kStart, with a clef-like block over its top lines a little after the start (too
// close for the lines before it to count as their start) and, in some cases, a column of paper across line 4
// inside the block (a speck on a degraded page) or a bracket left of the lines, a few columns away.
struct TBrokenStartCase {
    const char* name;
    int speckOffset;  // columns after the block's left edge of the paper column across line 4; -1: none
    bool bracket;     // a tall stroke left of the lines, beyond a gap
};

// The walk from the lines out to the stave's start crosses the block and the speck; it does not cross a gap where
// the lines are gone to a stroke beyond them.
TEST(StaveStarts, TheStartIsFoundAcrossAClefWhoseLinesASpeckBreaks)
{
    constexpr int kStart = 400, kEnd = 2000, kTop = 300, kSpacing = 21, kThick = 3;
    constexpr int kBlockLeft = kStart + 10, kBlockRight = kStart + 36, kBracketRight = kStart - 5;
    const TBrokenStartCase cases[] = {
        {"block alone", -1, false},
        {"speck inside the block", 6, false},
        {"speck at the block's left edge", 0, false},
        {"block and a bracket beyond a gap", -1, true},
        {"speck and a bracket beyond a gap", 6, true},
    };
    for (const TBrokenStartCase& c : cases) {
        const auto ink = [&](int x, int y) {
            if (c.bracket && x >= kBracketRight - 10 && x < kBracketRight && y >= kTop - 60 &&
                y < kTop + 4 * kSpacing + 60)
                return true;
            if (x >= kBlockLeft && x < kBlockRight && y >= kTop - 4 && y < kTop + 2 * kSpacing + 6)
                return true;
            if (x < kStart || x >= kEnd)
                return false;
            for (int line = 0; line < 5; ++line) {
                const int row = kTop + line * kSpacing;
                if (y >= row && y < row + kThick)
                    return !(line == 3 && c.speckOffset >= 0 && x == kBlockLeft + c.speckOffset);
            }
            return false;
        };
        recogtest::TPreparedPage prepared = recogtest::Prepare(recogtest::MakePage(2400, 800, 300, ink));
        CRecogPage& page = *prepared.page;
        ASSERT_EQ(page.FindStaves(), 1) << c.name;
        const TStaveTable& table = page.GetStaveTable();
        ASSERT_EQ(table.count, 1) << c.name;
        if (!c.bracket) {
            EXPECT_NEAR(table.records[0].xStart, kStart, 2.0) << c.name;
            EXPECT_NEAR(table.records[0].xEnd, kEnd - 1, 2.0) << c.name;
        }
        // The walk alone, from the lines right of the block.
        TStaveRecord stave = table.records[0];
        stave.xStart = stave.points[0].x = kBlockRight + 2 * kSpacing;
        page.SettleStaveEndsOnLines(stave);
        EXPECT_NEAR(stave.xStart, kStart, 2.0) << c.name << ", the walk alone";
    }
}

// Pages engraved by another program, degraded (turned, blurred, speckled): every system keeps all its staves, each
// of its staves starts at the system's opening line, and its five lines are evenly spaced at its line spacing. The
// top stave of a system lost its start inside the clef when specks broke the lines there, and left the system as a
// system of its own; the beams under the lower staves of a closing system were taken for their bottom lines; a
// page that holds only a short closing system, levelled by a skew estimate degrees off, lost all its staves.
TEST(StavesOfEngravedPages, EverySystemKeepsItsStavesTheirStartsAndTheirLines)
{
    struct TCase {
        const char* set;
        const char* piece;
        int page;
        std::vector<int> staves;  // staves per system, top to bottom
    };
    const TCase cases[] = {
        {"leipzig-degraded", "lusitano-allor-che-ignuda", 1, {3, 3, 3, 3}},
        {"leipzig", "lusitano-allor-che-ignuda", 1, {3, 3, 3, 3}},
        {"leipzig-degraded", "dvorak-sq-no-12-op-96-american-mvt2-m1-16", 1, {4, 4, 4}},
        {"bravura-degraded", "saint-georges-sq-in-d-major-op-1-no-6-mvt1-excerpt", 1, {4, 4, 4}},
        {"leipzig-degraded", "stanford-sq-no-1-op-44-mvt1-m136-155", 1, {4, 4, 4}},
        {"leipzig", "stanford-sq-no-1-op-44-mvt1-m136-155", 1, {4, 4, 4}},
        {"leipzig-degraded", "corelli-op3-1-mvt1-grave", 2, {3}},
    };
    for (const TCase& c : cases) {
        const std::string what = std::string(c.set) + " " + c.piece;
        auto prepared = recogtest::PrepareEngravedPageAsRecognised(c.set, c.piece, c.page);
        ASSERT_TRUE(prepared) << what;
        CRecogPage& page = *prepared->page;
        const TStaveTable& table = page.GetStaveTable();
        const int u = page.GetUnit();
        std::vector<int> staves;
        for (int first = 0; first < table.count;) {
            const int last = page.SystemEndOf(first);
            staves.push_back(last - first + 1);
            for (int s = first; s <= last; ++s) {
                const TStaveRecord& stave = table.records[static_cast<std::size_t>(s)];
                EXPECT_NEAR(stave.xStart, table.records[static_cast<std::size_t>(first)].xStart, 2 * u)
                    << what << ", stave " << s;
                // Engraved at 21 rows between lines, turned by less than a degree.
                EXPECT_NEAR(stave.lineDistance, 21, 2) << what << ", stave " << s;
                for (int p = 0; p < stave.pointCount; ++p)
                    for (std::size_t line = 0; line + 1 < 5; ++line) {
                        const TStavePoint& point = stave.points[static_cast<std::size_t>(p)];
                        EXPECT_NEAR(point.y[line + 1] - point.y[line], 21, 2)
                            << what << ", stave " << s << ", line " << line << " at x " << point.x;
                    }
            }
            first = last + 1;
        }
        EXPECT_EQ(staves, c.staves) << what;
    }
}

}  // namespace
