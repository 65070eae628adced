// Figures for the clef reader on an A4 page at 300 dpi with 12 staves in systems of two, 4 measures each, heads
// with stems and a little noise: treble and bass clefs at the stave starts, and a clef change before the second
// barline of every stave. The clefs at every stave start, and the clef changes looked for in every measure.
// Target (with the key and time signatures of the start signs): under 15 ms.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/ClefReader.h"
#include "tests/support/PageMaker.h"

namespace {

void Clefs(benchmark::State& state)
{
    static const testsupport::TDrawnPage drawn = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2, 2);
        for (int s = 0; s < 12; ++s) {
            const testsupport::TStaveSpec stave = maker.Stave(s);
            const double sp = stave.interline, measure = (stave.right - stave.left) / 4;
            maker.AddClef(
                s, stave.left + 0.5 * sp, s % 2 == 0 ? testsupport::EClefGlyph::kG : testsupport::EClefGlyph::kF);
            maker.AddClef(s, stave.left + 2 * measure - 3.2 * sp,
                s % 2 == 0 ? testsupport::EClefGlyph::kF : testsupport::EClefGlyph::kG, 0, true);
        }
        maker.SetNoise({ .seed = 3, .flipRate = 0.0005 });
        return maker.Draw();
    }();
    CRecogPage page;
    page.SetUpPage(drawn.image.get());
    page.BuildRunTables();
    page.FindStaves();
    const TStaveTable& table = page.GetStaveTable();
    for (auto _ : state) {
        int found = 0, changes = 0;
        for (int i = 0; i < table.count; ++i) {
            const TStaveRecord& stave = table.records[static_cast<std::size_t>(i)];
            CClefReader reader(page, stave);
            TShortRect box;
            found += reader.ClassifyClef(box) != 0 ? 1 : 0;
            const int width = (stave.xEnd - stave.xStart) / 4;
            for (int m = 0; m < 4; ++m) {
                const TStavePoint lines = CStaveLines::RowsAt(stave, stave.xStart + m * width);
                TShortRect zone;
                ShortRectSet(zone, stave.xStart + m * width + (m == 0 ? box.right - stave.xStart : 4),
                    lines.y[0] - stave.lineDistance, stave.xStart + (m + 1) * width, lines.y[4] + stave.lineDistance);
                reader.ClassifyClefInMeasure(zone, [&](const TShortRect&, int) { ++changes; });
            }
        }
        state.counters["clefs"] = found;
        state.counters["changes"] = changes;
    }
}
BENCHMARK(Clefs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
