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

TEST(StemPage, TheSymbolStageFindsTheChordsOfADrawnPage)
{
    CPageMaker maker(2400, 1200, 300);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({.left = 120, .right = 2280, .top = 300.0 + 450 * s, .interline = 21, .thickness = 3});
    maker.JoinSystem(0, 1, 3);
    for (double x : {1200.0, 2277.0})
        maker.AddBarline(0, 1, x, 3);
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
    ASSERT_EQ(recogtest::RecognizeWithStages(drawn, stages), 1);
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

}  // namespace
