// Figures for the standard MIDI file reader and writer on the generated file of 100,000 channel events.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "shell/Parlivento4Doc.h"

#include "GeneratedMidiFile.h"

namespace {

using namespace benchmidi;

void BM_ReadMidiFile(benchmark::State& state)
{
    const std::string& path = GeneratedPath();
    for (auto _ : state) {
        CLoaded loaded;
        CMidiFileReader reader(path);
        if (!reader.Read(loaded.midi))
            state.SkipWithError("the generated file did not read");
        benchmark::DoNotOptimize(loaded.midi->GetPartCount());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadMidiFile)->Unit(benchmark::kMillisecond);

void BM_WriteMidiFile(benchmark::State& state)
{
    CLoaded loaded;
    CMidiFileReader reader(GeneratedPath());
    if (!reader.Read(loaded.midi)) {
        state.SkipWithError("the generated file did not read");
        return;
    }
    const int format = static_cast<int>(state.range(0));
    loaded.midi->SetFileFormat(format);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        CMidiFileWriter writer(loaded.midi);
        if (!writer.WriteToBuffer(false))
            state.SkipWithError("the model did not write");
        bytes += writer.GetSize();
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteMidiFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

// The document's settings use the font database, which needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
