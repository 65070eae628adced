// Fret diagrams above a stave, drawn by the program's chord drawer: which are registered for which string count of
// the options, what the reader reads of them, and the reader's refusals; the gap classes and the regular line sets
// the search is built on.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "recognition/symbols/SymbolWork.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TFretTruth;
using testsupport::TStaveSpec;

constexpr int kDpi = 300;

struct TDrawnFrets {
    testsupport::TDrawnPage drawn;
    std::unique_ptr<CRecogPage> page;
};

// One stave across a page with diagrams above it, centred at the given columns: (strings, fret lines) each, the
// first string of each with a dot in its second cell, the last one marked open and the one before it muted.
TDrawnFrets DrawDiagrams(const std::vector<std::pair<int, int>>& diagrams, int strings513)
{
    CPageMaker maker(static_cast<int>(4.5 * kDpi), static_cast<int>(1.6 * kDpi), kDpi);
    TStaveSpec stave;
    stave.left = 0.2 * kDpi;
    stave.right = 4.3 * kDpi;
    stave.top = kDpi;
    stave.interline = std::round(0.07 * kDpi);
    stave.thickness = 2;
    maker.AddStave(stave);
    double x = 0.6 * kDpi;
    for (const auto& [strings, frets] : diagrams) {
        std::vector<int> dots(static_cast<std::size_t>(strings), 0), marks(static_cast<std::size_t>(strings), 0);
        dots[0] = 2;
        dots[1] = 1;
        marks[static_cast<std::size_t>(strings) - 1] = 1;
        marks[static_cast<std::size_t>(strings) - 2] = 2;
        maker.AddFretDiagram(0, x, stave.top - 2 * stave.interline, strings, frets, dots, marks);
        x += 0.9 * kDpi;
    }
    TDrawnFrets result;
    result.drawn = maker.Draw();
    TRecogOptions options;
    options.fretboardStrings = strings513;
    result.page = std::make_unique<CRecogPage>(options);
    EXPECT_TRUE(result.page->SetUpPage(result.drawn.image.get(), options));
    EXPECT_EQ(result.page->PrepareRunTables(), 1);
    return result;
}

// The fret-diagram stage of the stage table on the page's one stave: the regions registered.
std::vector<TLocRect> FindRegions(CRecogPage& page, TSymbolWorkBuffers& work)
{
    TStaveTable& table = page.GetStaveTable();
    EXPECT_EQ(table.count, 1);
    table.current = 0;
    table.previous = table.next = -1;
    TMeasureZone zone;
    CSymbolStages& stages = DefaultSymbolStages();
    stages.GetStaveZones(page, table, nullptr, zone);
    work.Allocate(1, std::max(page.GetGeometry().width, page.GetGeometry().height));
    stages.FindFretDiagrams(page, table, work, zone);
    std::vector<TLocRect> regions;
    CLocMgrGuitar& guitar = page.GetLocalizers().Guitar();
    for (int i = 0; i < guitar.GetCount(); ++i) {
        EXPECT_EQ(guitar.GetAt(i).stave, -1);
        regions.push_back(guitar.GetAt(i).rect);
    }
    return regions;
}

// Whether a region lies on a drawn diagram's grid (within two pixels; the region reaches 3 pixels further right
// and down).
bool OnDiagram(const TLocRect& region, const TFretTruth& truth)
{
    return std::abs(region.left - truth.left) <= 2 && std::abs(region.top - truth.top) <= 2
        && std::abs(region.right - 3 - truth.right) <= 2 && std::abs(region.bottom - 3 - truth.bottom) <= 2;
}

TEST(FretDiagrams, TheOptionsStringCountChoosesTheDiagramsRegistered)
{
    // Six strings, five strings, four strings, and six strings with four fret lines only.
    const std::vector<std::pair<int, int>> drawn { { 6, 5 }, { 5, 5 }, { 4, 5 }, { 6, 4 } };
    struct TCase {
        int strings513;
        std::vector<int> registered; // indexes of the drawn diagrams
    };
    const TCase cases[] = {
        { 6, { 0 } }, { 0, { 0, 1 } }, { 5, { 1 } }, { 4, {} }, // four strings are too few for a diagram
    };
    for (const TCase& c : cases) {
        TDrawnFrets page = DrawDiagrams(drawn, c.strings513);
        ASSERT_EQ(page.drawn.truth.frets.size(), drawn.size());
        TSymbolWorkBuffers work;
        const std::vector<TLocRect> regions = FindRegions(*page.page, work);
        ASSERT_EQ(regions.size(), c.registered.size()) << "513 = " << c.strings513;
        std::vector<int> found;
        for (const TLocRect& r : regions)
            for (std::size_t d = 0; d < drawn.size(); ++d)
                if (OnDiagram(r, page.drawn.truth.frets[d]))
                    found.push_back(static_cast<int>(d));
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.registered) << "513 = " << c.strings513;
        // Each region is in the fret list too.
        EXPECT_EQ(work.fretList[0], TSymbolWorkBuffers::kFretHeader + 4 * static_cast<int>(regions.size()));
        page.page->GetLocalizers().RemoveAll();
    }
}

TEST(FretDiagrams, TheReaderReadsStringsFretsDotsAndTheSignsAboveTheNut)
{
    TDrawnFrets page = DrawDiagrams({ { 6, 5 } }, 6);
    TSymbolWorkBuffers work;
    ASSERT_EQ(FindRegions(*page.page, work).size(), 1u);
    CLocMgrGuitarChord& chords = page.page->GetLocalizers().GuitarChord();
    ASSERT_EQ(chords.GetCount(), 1);
    const auto& item = static_cast<const TLocChordItem&>(chords.GetAt(0));
    const std::array<std::uint8_t, 56>& chord = item.chord;
    EXPECT_EQ(chord[22], 0x65) << "six strings, five fret lines";
    const auto value = [&](int string) { return chord[24 + 2 * string] | (chord[25 + 2 * string] << 8); };
    EXPECT_EQ(value(0), 0x12) << "a dot in the second cell";
    EXPECT_EQ(value(1), 0x11);
    EXPECT_EQ(value(2), 0);
    EXPECT_EQ(value(3), 0);
    EXPECT_EQ(value(4), 0x20) << "muted";
    EXPECT_EQ(value(5), 0x10) << "open";
    // The box moved to the stave's origin: the diagram stands above the stave.
    const TStaveRecord& stave = page.page->GetStaveTable().records[0];
    EXPECT_LT(item.rect.bottom, 0);
    EXPECT_EQ(item.rect.left, page.drawn.truth.frets[0].left - stave.points[0].x);
    page.page->GetLocalizers().RemoveAll();
}

TEST(FretDiagrams, TheReaderRefusesABoxReachingIntoTheStaveOrAboveTheStaveAbove)
{
    TDrawnFrets page = DrawDiagrams({ { 6, 5 } }, 6);
    const TFretTruth& truth = page.drawn.truth.frets[0];
    TShortRect box;
    ShortRectSet(box, truth.left, truth.top, truth.right, truth.bottom);
    const int gap = truth.stringGap;
    CRecogPage::TChordRecord chord {};
    // Staves of spacing 20 placed against the box: the lowest fret line on or above the second line is allowed.
    const int lowest = truth.bottom - 1;
    EXPECT_TRUE(
        page.page->ReadFretDiagram(recogtest::LevelStave(40, 1300, lowest - 20, 20, 10), nullptr, box, gap, chord));
    EXPECT_FALSE(
        page.page->ReadFretDiagram(recogtest::LevelStave(40, 1300, lowest - 21, 20, 10), nullptr, box, gap, chord));
    // A stave above whose fourth line lies below the box's top.
    const TStaveRecord below = recogtest::LevelStave(40, 1300, truth.bottom + 100, 20, 10);
    const TStaveRecord clear = recogtest::LevelStave(40, 1300, truth.top - 60, 20, 10);
    const TStaveRecord into = recogtest::LevelStave(40, 1300, truth.top - 59, 20, 10);
    EXPECT_TRUE(page.page->ReadFretDiagram(below, &clear, box, gap, chord));
    EXPECT_FALSE(page.page->ReadFretDiagram(below, &into, box, gap, chord));
    // Fewer than five strings or frets: the box cut to four strings, or to the rows of four fret lines.
    TShortRect fourStrings = box;
    fourStrings.right = static_cast<std::int16_t>(truth.left + 3 * gap + 1);
    EXPECT_FALSE(page.page->ReadFretDiagram(below, nullptr, fourStrings, gap, chord));
    TShortRect fourFrets = box;
    fourFrets.bottom = static_cast<std::int16_t>(truth.bottom - 2);
    EXPECT_FALSE(page.page->ReadFretDiagram(below, nullptr, fourFrets, gap, chord));
}

TEST(FretDiagrams, GapClassesAndRegularLineSets)
{
    auto prepared = recogtest::Prepare(recogtest::MakePage(64, 64, 300, [](int, int) { return false; }));
    const CRecogPage& p = *prepared.page; // unit 4
    // The gap most of the neighbours share; a gap over twice the expected one ends the walk.
    const std::vector<int> centres { 10, 30, 51, 70, 90, 200, 220, 240, 260 };
    EXPECT_EQ(p.CollectPeaks(centres, 20, 0), 20);
    EXPECT_EQ(p.CollectPeaks(centres, 20, 7), 0) << "one gap is no class";
    EXPECT_EQ(p.CollectPeaks(std::vector<int> { 0, 6, 12, 18 }, 20, 0), 0) << "below two units";
    using Lines = std::vector<std::pair<int, int>>;
    struct TCase {
        const char* what;
        Lines lines, expected;
    };
    const TCase cases[] = {
        { "regular", { { 0, 2 }, { 20, 22 }, { 40, 42 }, { 60, 62 } },
            { { 0, 2 }, { 20, 22 }, { 40, 42 }, { 60, 62 } } },
        { "a crowded start", { { 0, 2 }, { 6, 8 }, { 12, 14 }, { 32, 34 }, { 52, 54 }, { 72, 74 } },
            { { 6, 8 }, { 12, 14 }, { 32, 34 }, { 52, 54 }, { 72, 74 } } },
        { "a stray line", { { 0, 2 }, { 20, 22 }, { 28, 30 }, { 40, 42 }, { 60, 62 } },
            { { 0, 2 }, { 20, 22 }, { 40, 42 }, { 60, 62 } } },
        { "a missing line", { { 0, 2 }, { 20, 22 }, { 60, 62 }, { 80, 82 } },
            { { 0, 2 }, { 20, 22 }, { 40, 42 }, { 60, 62 }, { 80, 82 } } },
    };
    for (const TCase& c : cases) {
        Lines lines = c.lines;
        p.GroupByInterline(lines, 20);
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

} // namespace
