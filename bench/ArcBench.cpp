// Figures for the arc detector on an A4 page at 300 dpi with 12 staves, each with 6 slurs, 4 ties and 2 hairpins:
// the scan of every stave with the pruning, and the export to a recording builder.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2);
        for (int s = 0; s < 12; ++s) {
            const testsupport::TStaveSpec& stave = maker.Stave(s);
            const double sp = stave.interline, width = (stave.right - stave.left) / 12;
            for (int i = 0; i < 12; ++i) {
                const double x = stave.left + i * width + 0.1 * width;
                if (i < 6)  // slurs over the stave
                    maker.AddArc(x, stave.top - 0.6 * sp, x + 0.8 * width, stave.top - 0.9 * sp, -sp, 0.25 * sp);
                else if (i < 10)  // ties inside it
                    maker.AddArc(x, stave.top + 1.3 * sp, x + 0.6 * width, stave.top + 1.3 * sp, 0.4 * sp,
                                 0.25 * sp);
                else  // hairpins under it
                    maker.AddHairpin(x, x + 0.8 * width, stave.LineCentre(4) + 2 * sp, sp, i == 10);
            }
        }
        return maker.Draw();
    }();
    return page;
}

void ArcDetector(benchmark::State& state)
{
    auto page = std::make_unique<CRecogPage>();
    page->SetUpPage(Page().image.get());
    page->BuildRunTables();
    TStaveTable& table = page->GetStaveTable();
    CLocContext& set = page->GetLocalizers();
    const auto& staves = Page().truth.staves;
    table.count = static_cast<int>(staves.size());
    for (std::size_t k = 0; k < staves.size(); ++k) {
        TStaveRecord& stave = table.records[k];
        stave.xStart = static_cast<int>(staves[k].left);
        stave.xEnd = static_cast<int>(staves[k].right);
        stave.lineDistance = static_cast<int>(staves[k].interline);
        stave.columnInk = static_cast<int>(5 * staves[k].thickness);
        stave.pointCount = 2;
        for (int p = 0; p < 2; ++p) {
            stave.points[static_cast<std::size_t>(p)].x = p == 0 ? stave.xStart : stave.xEnd;
            for (int l = 0; l < 5; ++l)
                stave.points[static_cast<std::size_t>(p)].y[static_cast<std::size_t>(l)] =
                    static_cast<int>(staves[k].top) + l * stave.lineDistance;
        }
        const auto [w1, w2] = CRecogPage::HeadSizes(4 * stave.lineDistance);
        set.UpdateStaveMeasures(static_cast<int>(k), &stave, &page->GetGeometry(), static_cast<std::uint8_t>(w1),
                                static_cast<std::uint8_t>(w2));
        set.GetStave(static_cast<int>(k)).GetMeasures().SetTransformBuffers(&set.GetTransformBuffers());
    }
    CArcDetector& detector = set.GetArcDetector();
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log);
    std::size_t found = 0;
    for (auto _ : state) {
        log.clear();
        detector.Clear();
        detector.Run(table);
        detector.Export(builder, 0);
        found = detector.Arcs().size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(ArcDetector)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
