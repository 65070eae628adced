// Figures for the stem stages on an A4 page at 300 dpi with 12 staves of 16 chords each (filled and open heads,
// seconds on both sides, ledger lines, flags, dots and beams): the run search for stem candidates over every
// stave, the stem ends of every candidate, and the heads along every stem.
#include <cmath>
#include <memory>
#include <vector>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::EHeadKind;
using testsupport::TChordSpec;

const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2);
        for (int s = 0; s < 12; ++s) {
            const testsupport::TStaveSpec& stave = maker.Stave(s);
            const double pitch = (stave.right - stave.left) / 17;
            int beamStart = -1;
            for (int c = 0; c < 16; ++c) {
                TChordSpec chord;
                chord.stave = s;
                chord.x = stave.left + (c + 1) * pitch;
                const int step = (s * 3 + c * 5) % 11 - 1;
                const bool up = step >= 4;
                chord.stem = up ? 1 : -1;
                const EHeadKind kind = c % 4 == 3 ? EHeadKind::kOpen : EHeadKind::kFilled;
                chord.heads = {{step, up, kind, c % 5 == 4 ? 1 : 0}};
                if (c % 3 == 1)
                    chord.heads.push_back({step + (up ? -2 : 2), up, kind, 0});
                if (c % 7 == 5)
                    chord.heads.push_back({step + 1, !up, kind, 0});
                if (c % 8 == 2 && kind == EHeadKind::kFilled)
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

struct TStemSetup {
    std::unique_ptr<CRecogPage> page = std::make_unique<CRecogPage>();
    std::vector<TStaveRecord> staves;
    TTransformBuffers buffers;
    std::vector<std::unique_ptr<CStaveMeasures>> measures;

    TStemSetup()
    {
        page->SetUpPage(Page().image.get());
        page->BuildRunTables();
        for (const testsupport::TStaveSpec& spec : Page().truth.staves) {
            TStaveRecord stave;
            stave.xStart = static_cast<int>(spec.left);
            stave.xEnd = static_cast<int>(spec.right);
            stave.lineDistance = static_cast<int>(spec.interline);
            stave.columnInk = static_cast<int>(5 * spec.thickness);
            stave.pointCount = 2;
            for (int p = 0; p < 2; ++p) {
                stave.points[static_cast<std::size_t>(p)].x = p == 0 ? stave.xStart : stave.xEnd;
                for (int l = 0; l < 5; ++l)
                    stave.points[static_cast<std::size_t>(p)].y[static_cast<std::size_t>(l)] =
                        static_cast<int>(spec.top) + l * stave.lineDistance;
            }
            staves.push_back(stave);
        }
        for (const TStaveRecord& stave : staves) {
            auto m = std::make_unique<CStaveMeasures>();
            const auto [w1, w2] = CRecogPage::HeadSizes(4 * stave.lineDistance);
            m->SetStaveParameters(&stave, &page->GetGeometry(), w1, w2, {});
            m->SetTransformBuffers(&buffers);
            measures.push_back(std::move(m));
        }
    }

    // The zones of stave k: the band and a zone of four spacings above and below.
    TMeasureZone Zone(int k) const
    {
        const TStaveRecord& s = staves[static_cast<std::size_t>(k)];
        const int y1 = s.points[0].y[0], y5 = s.points[0].y[4], sp = s.lineDistance;
        TMeasureZone zone;
        ShortRectSet(zone.above, s.xStart, y1 - 4 * sp, s.xEnd, y1);
        ShortRectSet(zone.band, s.xStart, y1, s.xEnd, y5 + 1);
        ShortRectSet(zone.below, s.xStart, y5 + 1, s.xEnd, y5 + 4 * sp);
        return zone;
    }
};

void StemStages(benchmark::State& state)
{
    TStemSetup setup;
    CLocContext& set = setup.page->GetLocalizers();
    const int count = static_cast<int>(setup.staves.size());
    int stems = 0, heads = 0;
    for (auto _ : state) {
        stems = heads = 0;
        for (int k = 0; k < count; ++k) {
            CLocRunSearch search;
            const TStaveRecord* above = k > 0 ? &setup.staves[static_cast<std::size_t>(k - 1)] : nullptr;
            const TStaveRecord* below = k + 1 < count ? &setup.staves[static_cast<std::size_t>(k + 1)] : nullptr;
            search.Run(set, above, &setup.staves[static_cast<std::size_t>(k)], below, setup.Zone(k));
            search.GetCandidates().RemoveContained();
            CStaveMeasures& measures = *setup.measures[static_cast<std::size_t>(k)];
            for (int i = 0; i < search.GetCandidates().GetCount(); ++i) {
                CLocStem stem;
                stem.Init(&set);
                stem.stemLine = TLocRect::From(search.GetCandidates().GetAt(i));
                stem.FindStemEnds(measures);
                stem.AttachTracedEnds();
                if (stem.FindNoteHeads(measures)) {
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
