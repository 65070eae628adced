// The stem stages inside the whole recognition of a drawn page: the stave finder, the barlines, the symbol-stage
// driver with the default stages, and what the stem tables hold when the heads have been searched.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;

// The default stages, with the stems of every stave noted when the heads have been searched.
class CNotingStages : public CSymbolStages {
public:
    struct TFound {
        int left = 0;
        int direction = 0;
        std::vector<int> codes;
    };
    void ConsolidateStems(CLocContext& set) override
    {
        for (int k = 0; k < set.GetStaveCount(); ++k) {
            CLocStemTable& table = set.GetStave(k);
            for (int i = 0; i < table.GetCount(); ++i) {
                CLocStem& stem = table.GetAt(i);
                if (!stem.located)
                    continue;
                TFound f{stem.stemLine.left, stem.direction, {}};
                stem.OrderNotes();
                for (int n = 0; n < stem.headCount; ++n)
                    f.codes.push_back(stem.Ordered(n).staffCode);
                found.push_back(f);
            }
        }
    }
    std::vector<TFound> found;
};

// A page of one system of two staves (interline 21, lines 3 pixels) with a barline in the middle and at the end.
CPageMaker TwoStavePage()
{
    CPageMaker maker(2400, 1200, 300);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({.left = 120, .right = 2280, .top = 300.0 + 450 * s, .interline = 21, .thickness = 3});
    maker.JoinSystem(0, 1, 3);
    for (double x : {1200.0, 2277.0})
        maker.AddBarline(0, 1, x, 3);
    return maker;
}

TEST(StemPage, TheSymbolStageFindsTheChordsOfADrawnPage)
{
    CPageMaker maker = TwoStavePage();
    struct TChord {
        int stave;
        double x;
        std::vector<int> steps;
        bool up;
    };
    const std::vector<TChord> chords{
        {0, 400, {7}, true},        {0, 600, {3}, false},     {0, 800, {5, 7}, true},
        {0, 1500, {-2}, false},     {1, 500, {10}, true},     {1, 900, {2, 4, 6}, false},
        {1, 1600, {6}, true},
    };
    for (const TChord& c : chords) {
        TChordSpec spec;
        spec.stave = c.stave;
        spec.x = c.x;
        spec.stem = c.up ? 1 : -1;
        for (int step : c.steps)
            spec.heads.push_back({step, c.up, EHeadKind::kFilled, 0});
        maker.AddChord(spec);
    }
    testsupport::TDrawnPage drawn = maker.Draw();
    CNotingStages stages;
    recogtest::RecognizeWithStages(drawn, &stages);
    // Every drawn chord is a located stem with its heads' codes and direction.
    for (std::size_t k = 0; k < chords.size(); ++k) {
        const auto& truth = drawn.truth.chords[k];
        const auto hit = std::find_if(stages.found.begin(), stages.found.end(), [&](const CNotingStages::TFound& f) {
            return std::abs(f.left - truth.stemLeft) <= 2;
        });
        ASSERT_NE(hit, stages.found.end()) << "chord " << k;
        std::vector<int> codes = truth.codes;
        std::sort(codes.rbegin(), codes.rend());
        EXPECT_EQ(hit->codes, codes) << "chord " << k;
        EXPECT_EQ(hit->direction, truth.direction) << "chord " << k;
    }
    EXPECT_EQ(stages.found.size(), chords.size());
}

// The whole symbol stage with the default stages: every drawn chord reaches the builder once, as a chord of its
// duration and direction with its notes, highest first, and their accidentals (a sharp, a flat, a natural).
TEST(StemPage, TheSymbolStageExportsTheChords)
{
    CPageMaker maker = TwoStavePage();
    struct TChord {
        int stave;
        double x;
        std::vector<int> steps;
        int stem;
        EHeadKind kind;
        char32_t accidental;  // before the first head; 0 none
        std::string expected;  // the chord's line and its notes' codes with their accidentals
    };
    const std::vector<TChord> chords{
        {0, 400, {7}, 1, EHeadKind::kFilled, 0xE262, "4 0 up: 129/128"},
        {0, 700, {3, 5}, -1, EHeadKind::kOpen, 0, "3 0 down: 133/255 131/255"},
        {0, 1500, {-2}, -1, EHeadKind::kFilled, 0xE260, "4 0 down: 138/32"},
        {1, 500, {10}, 1, EHeadKind::kFilled, 0xE261, "4 0 up: 126/8"},
        {1, 1600, {2, 4, 6}, 1, EHeadKind::kFilled, 0, "4 0 up: 134/255 132/255 130/255"},
    };
    for (const TChord& c : chords) {
        TChordSpec spec;
        spec.stave = c.stave;
        spec.x = c.x;
        spec.stem = c.stem;
        for (int step : c.steps)
            spec.heads.push_back({step, c.stem > 0, c.kind, 0});
        const int k = maker.AddChord(spec);
        if (c.accidental != 0)
            maker.AddAccidental(k, 0, c.accidental);
    }
    const std::vector<std::string> log = recogtest::RecognizeWithStages(maker.Draw(), nullptr);
    // Each chord line with its note lines, less the x and the rectangles.
    std::vector<std::string> found;
    for (const std::string& line : log) {
        if (line.rfind("chord ", 0) == 0) {
            found.push_back(line.substr(line.find(' ', 6) + 1) + ":");
        } else if (line.rfind("note ", 0) == 0 && !found.empty()) {
            const std::size_t a = line.find(' ', 5), b = line.find(' ', a + 1);
            found.back() += " " + line.substr(5, a - 5) + "/" + line.substr(a + 1, b - a - 1);
        }
    }
    std::vector<std::string> expected;
    for (const TChord& c : chords)
        expected.push_back(c.expected);
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

}  // namespace
