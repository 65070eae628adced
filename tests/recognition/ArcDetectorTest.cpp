// The arc, hairpin and ending detector on drawn pages: the scan of a stave's band, slur and tie arcs over, under
// and inside the stave, hairpins, endings, the pruning of opposite arcs, and the export to a recording builder.
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

// A drawn page whose recogniser knows its staves, with the measures of each stave set.
struct TArcPage {
    testsupport::TDrawnPage drawn;
    recogtest::TPreparedPage prepared;

    CLocContext& Set() { return prepared.page->GetLocalizers(); }
    CArcDetector& Detector() { return Set().GetArcDetector(); }
    TStaveTable& Table() { return prepared.page->GetStaveTable(); }
    std::vector<std::unique_ptr<CArcheInfo>>& Arcs() { return Detector().Arcs(); }
    std::string Dump()
    {
        std::string s;
        for (const auto& a : Arcs())
            s += "kind " + std::to_string(a->kind) + " staff " + std::to_string(a->staff) + " box " +
                 std::to_string(a->box.left) + "," + std::to_string(a->box.top) + "," + std::to_string(a->box.right) +
                 "," + std::to_string(a->box.bottom) + " ends " + std::to_string(a->leftEnd.x) + "," +
                 std::to_string(a->leftEnd.y) + " " + std::to_string(a->rightEnd.x) + "," +
                 std::to_string(a->rightEnd.y) + " down " + std::to_string(a->bowsDown) + "\n";
        return s;
    }
};

std::unique_ptr<TArcPage> Build(const CPageMaker& maker, const TRecogOptions& options = {})
{
    auto page = std::make_unique<TArcPage>();
    page->drawn = maker.Draw();
    page->prepared.image = std::move(page->drawn.image);
    EXPECT_TRUE(page->prepared.page->SetUpPage(page->prepared.image.get(), options));
    EXPECT_TRUE(page->prepared.page->BuildRunTables());
    TStaveTable& table = page->Table();
    const auto& staves = page->drawn.truth.staves;
    table.count = static_cast<int>(staves.size());
    for (std::size_t k = 0; k < staves.size(); ++k) {
        table.records[k] = recogtest::LevelStave(static_cast<int>(staves[k].left), static_cast<int>(staves[k].right),
                                                 static_cast<int>(std::lround(staves[k].top)),
                                                 static_cast<int>(staves[k].interline),
                                                 static_cast<int>(5 * staves[k].thickness));
        const auto [w1, w2] = CRecogPage::HeadSizes(4 * static_cast<int>(staves[k].interline));
        page->Set().UpdateStaveMeasures(static_cast<int>(k), &table.records[k], &page->prepared.page->GetGeometry(),
                                        static_cast<std::uint8_t>(w1), static_cast<std::uint8_t>(w2));
        page->Set().GetStave(static_cast<int>(k)).GetMeasures().SetTransformBuffers(&page->Set().GetTransformBuffers());
    }
    return page;
}

// Two staves of a page 6 inches wide, staff space `space`.
CPageMaker TwoStaves(double space = 21)
{
    CPageMaker maker(1800, 1000, 300);
    maker.AddStave({90, 1710, 250, space, 3, 5});
    maker.AddStave({90, 1710, 600, space, 3, 5});
    return maker;
}

TEST(ArcDetector, Explore)
{
    CPageMaker maker = TwoStaves();
    maker.AddArc(300, 235, 420, 235, -16, 5);   // over stave 0
    maker.AddArc(600, 350, 900, 360, 28, 6);   // under stave 0
    maker.AddArc(1000, 276, 1100, 276, 8, 5);   // inside stave 0 (between lines 2 and 3)
    maker.AddHairpin(300, 600, 420, 24, true);
    maker.AddHairpin(800, 1100, 420, 24, false);
    auto page = Build(maker);
    const auto& st = page->Set().GetStave(0).GetMeasures();
    std::printf("W %d T %d H %d\n", st.GetMeasure2(), st.GetBeamThickness(), st.GetStaveHeight());
    page->Detector().Run(page->Table());
    std::printf("%s", page->Dump().c_str());
}

}  // namespace
