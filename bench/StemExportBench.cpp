// Figures for the last stem stages of an A4 page at 300 dpi with 12 staves in systems of two, 16 chords each
// (filled and open heads, chords of two, stems up and down): every other chord with an accidental in front of a
// head (sharps, flats, naturals, double sharps) and a mark beyond its heads (staccato, accent, tenuto, fermata,
// strong accent). The located stems fill the page's stem tables afresh before every pass (not timed); the pass
// runs the stages of the list below on the whole set in order: the clean-up passes over the stem tables (with the
// articulation probes of every stem), the accidentals of every head on the page, and the export of every stem to a
// recording builder. Further stages take their place in the list.
// Target: under 40 ms.
#include <functional>
#include <string>
#include <vector>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/StemSetup.h"
#include "recognition/RecogPageBuilder.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::TChordSpec;

const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        const char32_t accidentals[] = {0xE262, 0xE260, 0xE261, 0xE263};
        const char32_t marks[] = {0xE4A2, 0xE4A0, 0xE4A4, 0xE4C0, 0xE4AC};
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2);
        for (int s = 0; s < 12; ++s) {
            for (int c = 0; c < 16; ++c) {
                const TChordSpec chord = BenchChord(maker, s, c, 0);
                const int k = maker.AddChord(chord);
                if (c % 2 == 0) {
                    maker.AddAccidental(k, 0, accidentals[(c / 2) % 4]);
                    maker.AddChordMark(k, marks[(c / 2) % 5], chord.stem < 0);
                }
            }
        }
        return maker.Draw();
    }();
    return page;
}

struct TStage {
    const char* name;
    std::function<int(CLocContext&, IRecogPageBuilder&)> run;  // a count for the figures
};

// Every located stem of every stave, per stave right to left.
std::vector<std::vector<CLocStem>> LocateAll(TStemSetup& setup)
{
    std::vector<std::vector<CLocStem>> stems(static_cast<std::size_t>(setup.Count()));
    for (int k = 0; k < setup.Count(); ++k) {
        CLocRunSearch search;
        setup.FindCandidates(k, search);
        for (int i = 0; i < search.GetCandidates().GetCount(); ++i) {
            CLocStem stem;
            if (setup.Locate(k, search, i, stem))
                stems[static_cast<std::size_t>(k)].push_back(stem);
        }
    }
    return stems;
}

// The page's stem tables filled with the located stems, each stave's measures as the stem stage sets them.
void Fill(TStemSetup& setup, const std::vector<std::vector<CLocStem>>& stems)
{
    CLocContext& set = setup.page->GetLocalizers();
    set.FreeStaves();
    for (int k = 0; k < setup.Count(); ++k) {
        const TStaveRecord& stave = setup.staves[static_cast<std::size_t>(k)];
        const auto [w1, w2] = CRecogPage::HeadSizes(4 * stave.lineDistance);
        set.UpdateStaveMeasures(k, &stave, &setup.page->GetGeometry(), static_cast<std::uint8_t>(w1),
                                static_cast<std::uint8_t>(w2));
        CLocStemTable& table = set.GetStave(k);
        table.GetMeasures().SetTransformBuffers(&set.GetTransformBuffers());
        for (const CLocStem& stem : stems[static_cast<std::size_t>(k)])
            table.InsertAt(table.GetCount(), stem);
    }
}

// f(stem, measures) on every stem of every stave.
int EachStem(CLocContext& set, const std::function<int(CLocStem&, CStaveMeasures&)>& f)
{
    int sum = 0;
    for (int k = 0; k < set.GetStaveCount(); ++k) {
        CLocStemTable& table = set.GetStave(k);
        for (int j = 0; j < table.GetCount(); ++j)
            sum += f(table.GetAt(j), table.GetMeasures());
    }
    return sum;
}

void StemExport(benchmark::State& state)
{
    TStemSetup setup(Page());
    const std::vector<std::vector<CLocStem>> located = LocateAll(setup);
    const std::vector<TStage> stages{
        // The clean-up passes over the stem tables; the articulation probes of every stem run in them.
        {"consolidated",
         [](CLocContext& set, IRecogPageBuilder&) {
             set.ConsolidateStems();
             return EachStem(set, [](CLocStem&, CStaveMeasures&) { return 1; });
         }},
        {"accidentals",
         [](CLocContext& set, IRecogPageBuilder&) {
             return EachStem(set, [&](CLocStem& stem, CStaveMeasures& measures) {
                 stem.OrderNotes();
                 return set.GetStages().MeasureNotes(stem, measures, 1);
             });
         }},
        {"exported",
         [](CLocContext& set, IRecogPageBuilder& builder) {
             set.ExportStems(builder, 0);
             return EachStem(set, [](CLocStem& stem, CStaveMeasures&) { return stem.exported; });
         }},
    };
    std::vector<int> counts(stages.size());
    CLocContext& set = setup.page->GetLocalizers();
    int marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(setup, located);
        std::vector<std::string> log;
        recogtest::CRecordingPageBuilder builder(log, 12);
        state.ResumeTiming();
        for (std::size_t i = 0; i < stages.size(); ++i)
            counts[i] = stages[i].run(set, builder);
        state.PauseTiming();
        marked = EachStem(set, [](CLocStem& stem, CStaveMeasures&) { return stem.flags != 0 ? 1 : 0; });
        state.ResumeTiming();
    }
    std::size_t stems = 0;
    for (const std::vector<CLocStem>& stave : located)
        stems += stave.size();
    state.counters["located"] = static_cast<double>(stems);
    state.counters["marked"] = marked;
    for (std::size_t i = 0; i < stages.size(); ++i)
        state.counters[stages[i].name] = counts[i];
}
BENCHMARK(StemExport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
