// The zone head finder on drawn whole and half notes: spaces, lines and ledger lines, a component too short for
// a slot, filled heads, a stroke through a head, codes held once, the ten-head table, and the ledger check.
#include <cmath>

#include <gtest/gtest.h>

#include "recognition/symbols/ComponentMoments.h"
#include "recognition/symbols/StemPixels.h"
#include "recognition/symbols/ZoneHeadFinder.h"
#include "tests/recognition/StemPages.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;

struct TFinderPage {
    std::unique_ptr<stemtest::TStemPage> page;
    TStaveTable table;
};

TFinderPage Make(const CPageMaker& maker)
{
    TFinderPage f;
    f.page = stemtest::Build(maker);
    f.table.count = 1;
    f.table.records[0] = f.page->stave;
    return f;
}

// The rows around drawn chord k's head centre (whole notes have no stem), ledger lines left out.
TLocRect HeadBox(const stemtest::TStemPage& page, int k)
{
    const auto& truth = page.drawn.truth;
    const auto& chord = truth.chords[static_cast<std::size_t>(k)];
    const int sp = page.Spacing();
    const int step = 136 - chord.codes[0];
    const int y = page.stave.points[0].y[0] + step * sp / 2;
    return {0, y - sp / 2 - 1, 0, y + sp / 2 + 2};
}

TChordSpec Whole(double x, int step, EHeadKind kind = EHeadKind::kWhole)
{
    TChordSpec c;
    c.x = x;
    c.heads = {{step, false, kind, 0}};
    c.stem = 0;
    return c;
}

TEST(ZoneHeadFinder, WholeNotesOnSpacesLinesAndLedgers)
{
    for (int dpi : {300, 600}) {
        CPageMaker maker = stemtest::OneStave(dpi);
        const double sp = std::round(0.07 * dpi);
        const std::vector<int> steps{5, 4, 1, 8, 9, -2, -4, 10, 12};
        for (std::size_t i = 0; i < steps.size(); ++i)
            maker.AddChord(Whole(dpi + i * 4 * sp, steps[i]));
        TFinderPage f = Make(maker);
        CZoneHeadFinder finder(f.page->Image(), f.table, f.page->Set());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const int left = static_cast<int>(dpi + i * 4 * sp) - 2;
            const int right = left + static_cast<int>(1.7 * sp) + 4;
            TLocRect box = HeadBox(*f.page, static_cast<int>(i));
            box.left = left;
            box.right = right;
            int value = -1;
            const std::string what = std::to_string(dpi) + " dpi, step " + std::to_string(steps[i]);
            ASSERT_TRUE(finder.FindHeads(box, 0, value, f.page->measures)) << what;
            EXPECT_EQ(value, 0);
            ASSERT_GE(finder.GetCount(), 1) << what;
            EXPECT_EQ(finder.GetCode(0), 136 - steps[i]) << what;
            const TLocRect head = finder.GetHead(0);
            EXPECT_NEAR(head.Height(), sp, 0.3 * sp) << what;
        }
    }
}

TEST(ZoneHeadFinder, RefusedComponents)
{
    CPageMaker maker = stemtest::OneStave(300);
    const double sp = 21;
    maker.AddChord(Whole(400, 5, EHeadKind::kFilled));
    maker.AddChord(Whole(500, 5, EHeadKind::kWhole));
    maker.AddChord(Whole(600, 5, EHeadKind::kWhole));
    TFinderPage f = Make(maker);
    // A short stroke across the middle row of the third head.
    CPageMaker crossed = maker;
    const int y = f.page->stave.points[0].y[0] + 5 * 21 / 2;
    crossed.AddRect(600 + 0.85 * sp - 1, y - 2, 600 + 0.85 * sp + 2, y + 3);
    TFinderPage g = Make(crossed);
    CZoneHeadFinder finder(g.page->Image(), g.table, g.page->Set());
    int value = 0;
    const auto box = [&](int x) { return TLocRect{x - 2, y - 12, x + 40, y + 13}; };
    EXPECT_FALSE(finder.FindHeads(box(400), 0, value, g.page->measures));  // filled: no hole
    EXPECT_EQ(finder.GetHoleHeight(), 0);
    EXPECT_TRUE(finder.FindHeads(box(500), 0, value, g.page->measures));
    EXPECT_FALSE(finder.FindHeads(box(600), 0, value, g.page->measures));
    TLocRect crossedBox = box(600);
    finder.FindLineThrough(crossedBox);
    EXPECT_EQ(finder.CountCrossings(crossedBox), 9);
    // Under 0.9 spacing: no slot; a stave outside the table: nothing.
    EXPECT_FALSE(finder.FindHeads({500, y - 9, 540, y + 9}, 0, value, g.page->measures));
    EXPECT_FALSE(finder.FindHeads(box(500), 1, value, g.page->measures));
}

TEST(ZoneHeadFinder, ACodeIsHeldOnceAndTheTableHoldsTen)
{
    CPageMaker maker = stemtest::OneStave(300);
    for (int i = 0; i < 12; ++i)
        maker.AddChord(Whole(300 + 60 * i, 12 - i));  // a rising scale, one head per code
    TFinderPage f = Make(maker);
    CZoneHeadFinder finder(f.page->Image(), f.table, f.page->Set());
    int value = 0;
    const int y1 = f.page->stave.points[0].y[0];
    // The first head through FindHeads (which empties the table), then the others tried one by one.
    auto box = [&](int i) {
        const int y = y1 + (12 - i) * 21 / 2;
        return TLocRect{298 + 60 * i, y - 12, 302 + 60 * i + 38, y + 13};
    };
    ASSERT_TRUE(finder.FindHeads(box(0), 0, value, f.page->measures));
    int accepted = 1;
    for (int i = 1; i < 12; ++i) {
        TLocRect b = box(i);
        const bool ok = finder.TryHead(b);
        accepted += ok ? 1 : 0;
        EXPECT_TRUE(ok) << "head " << i;
    }
    EXPECT_EQ(accepted, 12);  // the eleventh and twelfth succeed ...
    EXPECT_EQ(finder.GetCount(), CZoneHeadFinder::kHeads);  // ... without being stored
    TLocRect again = box(3);
    EXPECT_FALSE(finder.TryHead(again));  // a code held already
}

TEST(ZoneHeadFinder, ALedgerHeadNeedsItsLedgerLines)
{
    for (bool ledgers : {true, false}) {
        CPageMaker maker = stemtest::OneStave(300);
        TChordSpec c = Whole(400, -4);  // two ledger lines above the stave
        c.ledgers = ledgers;
        maker.AddChord(c);
        TFinderPage f = Make(maker);
        const int y = f.page->stave.points[0].y[0] - 2 * 21;
        CZoneHeadFinder finder(f.page->Image(), f.table, f.page->Set());
        int value = 0;
        EXPECT_EQ(finder.FindHeads({390, y - 12, 450, y + 13}, 0, value, f.page->measures), ledgers);
        if (ledgers) {
            EXPECT_EQ(finder.GetCode(0), 140);
            EXPECT_EQ(finder.GetLedgersFound(), 2);
        }
    }
}

}  // namespace
