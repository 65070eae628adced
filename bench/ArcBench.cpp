// Figures for the arc detector on an A4 page at 300 dpi with 12 staves, each with 6 slurs, 4 ties, 2 hairpins and 2
// tuplet brackets with their 3: the scan of every stave with the pruning, and the export to a recording builder.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/StemSetup.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocContext.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

// The page is drawn at the first call and kept for the life of the program, so calls repeated
// while the benchmark settles its number of rounds don't draw it again. It is drawn in here and
// not before main because the glyphs need the application and the music font.
const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2);
        for (int s = 0; s < 12; ++s) {
            const testsupport::TStaveSpec& stave = maker.Stave(s);
            // Each stave is cut into 14 equal slots: 0 to 5 slurs, 6 to 9 ties, 10 and 11
            // hairpins, 12 and 13 tuplet brackets.
            const double sp = stave.interline, width = (stave.right - stave.left) / 14;
            for (int i = 0; i < 14; ++i) {
                const double x = stave.left + i * width + 0.1 * width;
                if (i < 6)  // slurs over the stave
                    maker.AddArc(x, stave.top - 0.6 * sp, x + 0.8 * width, stave.top - 0.9 * sp, -sp, 0.25 * sp);
                else if (i < 10)  // ties inside it
                    maker.AddArc(x, stave.top + 1.3 * sp, x + 0.6 * width, stave.top + 1.3 * sp, 0.4 * sp,
                                 0.25 * sp);
                else if (i < 12)  // hairpins under it
                    maker.AddHairpin(x, x + 0.8 * width, stave.LineCentre(4) + 2 * sp, sp, i == 10);
                else {  // tuplet brackets above it: two halves with hooks down, the 3 between them
                    const double centre = x + 0.4 * width;
                    // The box is asked for with the same arguments as the glyph drawn next, so the
                    // bracket halves can be fitted 6 pixels clear of the digit on both sides.
                    const testsupport::TSignBox three = maker.GlyphBox(s, centre, -6, 0xE883);
                    maker.AddGlyph(s, centre, -6, 0xE883);
                    // Rounding down keeps the bar on whole rows: a box from 100 to 121 gives y =
                    // 110 and a bar from 109 to 112.
                    const double y = std::floor((three.top + three.bottom) / 2), hook = y + 0.7 * sp;
                    const double l = three.left - 6, r = three.right + 6, half = 0.3 * width;
                    maker.AddRect(l - half, y - 1, l, y + 2);
                    maker.AddRect(l - half, y - 1, l - half + 3, hook);
                    maker.AddRect(r, y - 1, r + half, y + 2);
                    maker.AddRect(r + half - 3, y - 1, r + half, hook);
                }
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
    // The staves come from the drawn positions, not from a search, so a missed stave can't change
    // the figures.
    table.count = static_cast<int>(staves.size());
    for (std::size_t k = 0; k < staves.size(); ++k) {
        TStaveRecord& stave = table.records[k];
        stave = LevelStaveRecord(staves[k]);
        // Four line distances are the height of a stave: 25 pixels give 100. Both sizes must fit
        // in 8 bits for the casts below.
        const auto [w1, w2] = CRecogPage::HeadSizes(4 * stave.lineDistance);
        set.UpdateStaveMeasures(static_cast<int>(k), &stave, &page->GetGeometry(), static_cast<std::uint8_t>(w1),
                                static_cast<std::uint8_t>(w2));
        set.GetStave(static_cast<int>(k)).GetMeasures().SetTransformBuffers(&set.GetTransformBuffers());
    }
    CArcDetector& detector = set.GetArcDetector();
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log);
    std::size_t found = 0, tuplets = 0;
    for (auto _ : state) {
        // Both clears are inside the timed loop, so their cost is part of the figure.
        log.clear();
        detector.Clear();
        detector.Run(table);
        detector.Export(builder, 0);
        found = detector.Arcs().size();
        tuplets = detector.Tuplets().size();
        benchmark::DoNotOptimize(found);
    }
    // The counters show the last round's finds; 24 tuplet brackets were drawn (12 staves with 2
    // each).
    state.counters["found"] = static_cast<double>(found);
    state.counters["tuplets"] = static_cast<double>(tuplets);
}
BENCHMARK(ArcDetector)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
