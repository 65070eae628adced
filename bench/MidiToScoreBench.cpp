// Figures for the conversion of MIDI into notation on the generated format-1 file of 16 tracks holding 100,000
// channel events: copying and preparing the model (quantisation, one-voice chords), and the whole conversion into
// a new score.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

#include "bench/BenchMain.h"
#include "midi/Midi.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/GeneratedMidiFile.h"

namespace {

using namespace benchmidi;

// Each round copies and prepares the model; with `convert` the copy is then converted into a new score.
void ConversionFigures(benchmark::State& state, bool convert)
{
    CLoaded loaded;
    if (!ReadGenerated(loaded)) {
        state.SkipWithError("the generated file did not read");
        return;
    }
    for (auto _ : state) {
        CMidiToScoreSession session(*loaded.midi, CMidiToScoreOptions());
        if (!session.IsReady())
            state.SkipWithError("the model could not be copied");
        if (!convert)
            continue;
        CParlivento4Doc target;
        target.SetScore(std::make_unique<CScore>());
        if (session.Run(*target.GetScore(), nullptr) != 1)
            state.SkipWithError("the conversion did not finish");
    }
    state.SetItemsProcessed(state.iterations() * EventCount());
}

void BM_PrepareConversion(benchmark::State& state)
{
    ConversionFigures(state, false);
}
BENCHMARK(BM_PrepareConversion)->Unit(benchmark::kMillisecond);

void BM_ConvertMidiToScore(benchmark::State& state)
{
    ConversionFigures(state, true);
}
BENCHMARK(BM_ConvertMidiToScore)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The document's settings use the font database, which needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
