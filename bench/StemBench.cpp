// Figures for the stem stages on an A4 page at 300 dpi with 12 staves of 16 chords each (filled and open heads,
// seconds on both sides, ledger lines, flags, dots and beams): the run search for stem candidates over every
// stave, the stem ends of every candidate, and the heads along every stem.
#include <cmath>
#include <memory>
#include <vector>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/StemSetup.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::EHeadKind;
using testsupport::TChordSpec;

const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2);
        for (int s = 0; s < 12; ++s) {
            int beamStart = -1;
            for (int c = 0; c < 16; ++c) {
                TChordSpec chord = BenchChord(maker, s, c, c % 5 == 4 ? 1 : 0);
                const testsupport::TNoteHeadSpec first = chord.heads.front();
                if (c % 7 == 5)
                    chord.heads.push_back({first.step + 1, !first.left, first.kind, 0});
                if (c % 8 == 2 && first.kind == EHeadKind::kFilled)
                    chord.flags = 1;
                if (c == 12 || c == 13) {
                    // Two eighths under a beam of two lines.
                    chord.stem = 1;
                    chord.heads = {{6, true, EHeadKind::kFilled, 0}};
                    chord.length = 4.25;
                }
                const int k = maker.AddChord(chord);
                if (c == 12)
                    beamStart = k;
                if (c == 13)
                    maker.AddBeam({beamStart, k, 2, 0});
            }
        }
        return maker.Draw();
    }();
    return page;
}

void StemStages(benchmark::State& state)
{
    TStemSetup setup(Page());
    int stems = 0, heads = 0;
    for (auto _ : state) {
        stems = heads = 0;
        for (int k = 0; k < setup.Count(); ++k) {
            CLocRunSearch search;
            setup.FindCandidates(k, search);
            for (int i = 0; i < search.GetCandidates().GetCount(); ++i) {
                CLocStem stem;
                if (setup.Locate(k, search, i, stem)) {
                    ++stems;
                    heads += stem.headCount;
                }
            }
        }
        benchmark::DoNotOptimize(heads);
    }
    state.counters["stems"] = stems;
    state.counters["heads"] = heads;
}
BENCHMARK(StemStages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
