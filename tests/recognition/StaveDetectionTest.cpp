/*
 * Draws pages of staves with known geometry, runs the stave finder on them and compares the
 * resulting table with the truth kept from the drawing. One parameterised suite holds undisturbed
 * pages to tight bounds, another holds tilted, speckled and broken pages to looser ones, and both
 * go through the same page builder and Find. A single test adds notes and joined staves. The
 * engraved pages are not measured against a drawn truth, so their stave count, even height, order
 * and system links are checked instead.
 */
#include <cmath>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ScriptedUi.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/StaveTruth.h"
#include "tests/support/PageMaker.h"

using testsupport::CPageMaker;
using testsupport::TDrawnPage;
using testsupport::TStaveSpec;

namespace {

// Lengths are in millimetres, so a case describes the same print at whatever resolution it is
// drawn; at 300 dpi an interline of 1.75 mm becomes 20.67 pixels.
struct TPageCase {
    int dpi;
    int staves;
    double interlineMm;
    double thicknessMm;
    bool barlines;
};

// GoogleTest finds this operator through the argument's namespace and prints a failing parameter
// with it; the measured lines use it too.
std::ostream& operator<<(std::ostream& out, const TPageCase& c)
{
    return out << c.dpi << " dpi, " << c.staves << " staves, interline " << c.interlineMm << " mm, lines "
               << c.thicknessMm << " mm" << (c.barlines ? ", barlines" : "");
}

double Pixels(double mm, int dpi)
{
    return mm * dpi / 25.4;
}

// An A4 page of separate staves spread between the margins, each with four single barlines or none.
CPageMaker CleanPage(const TPageCase& c)
{
    const int dpi = c.dpi;
    CPageMaker maker(static_cast<int>(std::lround(8.27 * dpi)), static_cast<int>(std::lround(11.69 * dpi)), dpi);
    const double interline = Pixels(c.interlineMm, dpi);
    // Lines are whole pixels thick and at least one: 0.1 mm at 150 dpi is 0.59 pixels and gives 1,
    // 0.2 mm at 300 dpi is 2.36 and gives 2.
    const double thickness = std::max(1.0, std::round(Pixels(c.thicknessMm, dpi)));
    const double left = 0.6 * dpi, right = 8.27 * dpi - 0.6 * dpi;
    // The pitch shares out the page height less 0.8 inch at top and bottom: twelve staves at 300
    // dpi start about 252 rows apart, while the tallest stave used there is about 106 rows high.
    const double top = 0.8 * dpi, pitch = (11.69 * dpi - 1.6 * dpi) / c.staves;
    for (int i = 0; i < c.staves; ++i) {
        const int s = maker.AddStave({left, right, std::round(top + i * pitch), interline, thickness, 5});
        // Each barline runs through one stave alone, so no two staves are joined. The fourth falls
        // on the right end and is moved in by a line's thickness.
        if (c.barlines)
            for (int bar = 1; bar <= 4; ++bar)
                maker.AddBarline(s, s, left + bar * (right - left) / 4 - (bar == 4 ? thickness : 0), thickness + 1);
    }
    return maker;
}

// Keeps the recognised page and the drawn truth together. A table reference taken from the page is
// good only while this object lives.
struct TFound {
    recogtest::TPreparedPage page;
    TDrawnPage drawn;
    int result = 0;
};

TFound Find(const CPageMaker& maker)
{
    TFound found;
    found.drawn = maker.Draw();
    // The image is given up to the prepared page here; afterwards the tests read only the truth
    // from `drawn`.
    found.page = recogtest::Prepare(std::move(found.drawn.image));
    found.result = found.page.page->FindStaves();
    return found;
}

class CleanPages : public testing::TestWithParam<TPageCase> {};

TEST_P(CleanPages, EveryStaveIsFoundWithItsLinesAndEnds)
{
    const TPageCase c = GetParam();
    TFound found = Find(CleanPage(c));
    const TStaveTable& table = found.page.page->GetStaveTable();
    ASSERT_EQ(found.result, 1);
    ASSERT_EQ(table.count, c.staves);
    // StoreStave called by itself leaves `current` at 1 after the first stave, whereas a finished
    // search leaves it at 0.
    EXPECT_EQ(table.current, 0);
    const recogtest::TStaveErrors errors = recogtest::MeasureStaves(table, found.drawn.truth);
    std::cout << "[ measured ] " << c << ": " << errors.Describe() << "\n";
    const double thickness = std::max(1.0, std::round(Pixels(c.thicknessMm, c.dpi)));
    const int u = found.page.page->GetUnit();
    // Half a line's thickness, but never less than one row: a 7-pixel line (0.3 mm at 600 dpi) may
    // be off by 3.5, a one-pixel line by 1.
    EXPECT_LE(errors.line, std::max(thickness / 2, 1.0));
    EXPECT_LE(errors.distance, 1.0);
    EXPECT_LE(errors.start, 2.0 * u);
    EXPECT_LE(errors.end, 2.0 * u);
    for (int i = 0; i < table.count; ++i) {
        const TStaveRecord& stave = table.records[static_cast<std::size_t>(i)];
        // Bit 4 marks a stave joined to the one below, bit 8 one joined to the stave above;
        // neither may be set on these pages.
        EXPECT_EQ(stave.flags & 12, 0) << "stave " << i << " stands alone";
        EXPECT_TRUE(stave.pointCount == 3 || stave.pointCount == 5 || stave.pointCount == 7 || stave.pointCount == 9);
        for (int p = 1; p < stave.pointCount; ++p)
            EXPECT_GT(stave.points[static_cast<std::size_t>(p)].x, stave.points[static_cast<std::size_t>(p - 1)].x);
    }
    EXPECT_EQ(table.skew, 0);
}

INSTANTIATE_TEST_SUITE_P(StaveDetection, CleanPages,
                         testing::Values(TPageCase{150, 1, 1.25, 0.1, false}, TPageCase{150, 6, 1.75, 0.2, true},
                                         TPageCase{150, 12, 2.25, 0.3, true}, TPageCase{300, 1, 2.25, 0.3, false},
                                         TPageCase{300, 12, 1.25, 0.1, true}, TPageCase{300, 8, 1.75, 0.2, false},
                                         TPageCase{300, 12, 2.25, 0.3, true}, TPageCase{600, 4, 1.75, 0.2, true},
                                         TPageCase{600, 12, 2.25, 0.3, false}));

TEST(StaveDetection, NotesAndSystemBarlinesLeaveTheStavesWhole)
{
    // The benchmark's page: 12 staves in systems of two with joins, barlines, four heads with stems per measure.
    CPageMaker maker = CPageMaker::A4(300, 12, 2, 4);
    maker.SetTilt(0.2);
    maker.SetNoise({.seed = 3, .flipRate = 0.0005});
    TFound found = Find(maker);
    const TStaveTable& table = found.page.page->GetStaveTable();
    ASSERT_EQ(found.result, 1);
    ASSERT_EQ(table.count, 12);
    const recogtest::TStaveErrors errors = recogtest::MeasureStaves(table, found.drawn.truth);
    std::cout << "[ measured ] A4 300 dpi with notes: " << errors.Describe() << "\n";
    const int u = found.page.page->GetUnit();
    EXPECT_LE(errors.line, 2.0);
    EXPECT_LE(errors.distance, 1.0);
    EXPECT_LE(errors.start, 2.0 * u);
    EXPECT_LE(errors.end, 2.0 * u);
    // In systems of two, the even stave is the upper one and links down, the odd one links up.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(table.records[static_cast<std::size_t>(i)].flags & 12, i % 2 == 0 ? 4 : 8) << i;
}

struct TDegradedCase {
    TPageCase page;
    double tilt;
    std::uint32_t seed;
};

class DegradedPages : public testing::TestWithParam<TDegradedCase> {};

TEST_P(DegradedPages, EveryStaveIsFoundWithinItsThicknessAndFourUnits)
{
    const TDegradedCase c = GetParam();
    CPageMaker maker = CleanPage(c.page);
    maker.SetTilt(c.tilt);
    // The break length is a whole-number division: 9 columns at 300 dpi, 4 at 150 and 18 at 600.
    maker.SetNoise({.seed = c.seed, .flipRate = 0.002, .breaksPerLine = 12, .breakLength = c.page.dpi / 32});
    TFound found = Find(maker);
    const TStaveTable& table = found.page.page->GetStaveTable();
    ASSERT_EQ(found.result, 1);
    ASSERT_EQ(table.count, c.page.staves);
    const recogtest::TStaveErrors errors = recogtest::MeasureStaves(table, found.drawn.truth);
    std::cout << "[ measured ] " << c.page << ", tilt " << c.tilt << ": " << errors.Describe() << "\n";
    const double thickness = std::max(1.0, std::round(Pixels(c.page.thicknessMm, c.page.dpi)));
    const int u = found.page.page->GetUnit();
    // A full thickness and one row more, where clean pages get half a thickness: two-pixel lines
    // may be off by 3 rows. The ends get four units instead of two.
    EXPECT_LE(errors.line, thickness + 1);
    EXPECT_LE(errors.start, 4.0 * u);
    EXPECT_LE(errors.end, 4.0 * u);
}

INSTANTIATE_TEST_SUITE_P(StaveDetection, DegradedPages,
                         testing::Values(TDegradedCase{{300, 12, 1.75, 0.2, true}, 0.5, 11},
                                         TDegradedCase{{300, 6, 2.25, 0.3, false}, 1.0, 12},
                                         TDegradedCase{{150, 8, 2.0, 0.25, true}, 0.7, 13},
                                         TDegradedCase{{600, 4, 1.5, 0.15, true}, 0.6, 14}));

// Staves of pages engraved elsewhere, each page turned back as the batch turns it. Where the strings play beamed
// thirty-second notes the four beams under a stave, with its bottom line, are no stave of their own, and the beams
// above a stave, with its top line, do not take its place. On speckled pages the top stave of a short closing
// system, whose first and third lines break into pieces too short for long runs, is found, and so is a second
// violin's; a trill's line with ledger lines under it, and a hairpin's leg with a beam, are no stave. Every stave
// is found once, each under the one before and as high as the others, and each system keeps its four staves.
TEST(StaveDetection, StavesOfPagesEngravedElsewhere)
{
    struct TCase {
        const char* set;
        const char* piece;
        int page;
        int staves;
    };
    const TCase cases[] = {
        {"leipzig", "ravel-sq-in-f-major-mvt2-m114-129", 3, 12},
        {"bravura", "ravel-sq-in-f-major-mvt2-m114-129", 3, 12},
        {"leland", "ravel-sq-in-f-major-mvt2-m114-129", 3, 8},
        {"leipzig", "dvorak-sq-no-12-op-96-american-mvt2-m1-16", 2, 8},
        {"leipzig-degraded", "glinka-sq-mvt4-m0-14", 1, 12},
        {"leipzig-degraded", "faure-sq-op-121-mvt1-m1-24", 1, 12},
        {"leipzig-degraded", "moeran-sq-in-a-minor-mvt3-m0-15", 1, 8},
        {"bravura-degraded", "dvorak-sq-no-12-op-96-american-mvt2-m1-16", 2, 8},
    };
    for (const TCase& c : cases) {
        const std::string what = std::string(c.set) + " " + c.piece + " page " + std::to_string(c.page);
        // The stave table is read without a call to FindStaves, so the helper must return a page
        // that is already searched. A page that cannot be prepared ends the whole test, not just
        // its case.
        auto prepared = recogtest::PrepareEngravedPageAsRecognised(c.set, c.piece, c.page);
        ASSERT_TRUE(prepared.has_value()) << what;
        const TStaveTable& table = prepared->page->GetStaveTable();
        EXPECT_EQ(table.count, c.staves) << what;
        // The first stave's height from top to bottom line is the yardstick for the rest. With a
        // height of 84 rows the allowance below is 84 / 16 = 5 rows. An empty table gives 0 and
        // skips the loop.
        const int usual = table.count > 0 ? table.records[0].points[0].y[4] - table.records[0].points[0].y[0] : 0;
        int inSystem = 0;
        for (int i = 0; i < table.count; ++i) {
            const TStaveRecord& stave = table.records[static_cast<std::size_t>(i)];
            EXPECT_NEAR(stave.points[0].y[4] - stave.points[0].y[0], usual, usual / 16) << what << ": stave " << i;
            ++inSystem;
            // A stave without bit 4 has no partner below and so closes its system; the count must
            // then be four and starts again. In a proper system the first three staves carry the
            // bit and the fourth does not.
            if ((stave.flags & 4) == 0) {
                EXPECT_EQ(inSystem, 4) << what << ": the system ending at stave " << i;
                inSystem = 0;
            }
            if (i == 0)
                continue;
            const TStaveRecord& above = table.records[static_cast<std::size_t>(i - 1)];
            const int x = (stave.xStart + stave.xEnd) / 2;
            // Both staves are read at the middle column of the lower one. Its top line must lie
            // more than one line distance below the bottom line of the stave above, so a stave
            // found twice, or two that overlap, fails here.
            EXPECT_GT(CStaveLines::RowsAt(stave, x).y[0], CStaveLines::RowsAt(above, x).y[4] + stave.lineDistance)
                << what << ": stave " << i;
        }
    }
}

}  // namespace
