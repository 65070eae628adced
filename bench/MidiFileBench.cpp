// Figures for the standard MIDI file reader and writer on a generated format-1 file of 16 tracks holding 100,000
// channel events (notes on and off with a controller now and then, on all 16 channels), and for the reader on a
// format-0 file of 100 measures holding 4,000 pitch-bend events each (one every tick: many events in one
// measure), and for the reader on a note held over thousands of bars (a long tie chain); and for closing the model
// of the first file.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiFileWriter.h"
#include "shell/Parlivento4Doc.h"

#include "tests/support/BenchmarkSize.h"
#include "tests/support/GeneratedMidiFile.h"
#include "tests/support/SmallMidiFile.h"

namespace {

using namespace benchmidi;

constexpr int kBendMeasures = 100;
constexpr int kBendsPerMeasure = 4000;

// 4/4 at 1,000 ticks a quarter: a pitch bend on every tick of 100 measures, in running status.
std::vector<std::uint8_t> GeneratePitchBendFile()
{
    std::vector<std::uint8_t> track{0, 0xE0, 0, 0x40};
    for (int e = 1; e < kBendMeasures * kBendsPerMeasure; ++e)
        track.insert(track.end(), {1, static_cast<std::uint8_t>(e & 0x7F), static_cast<std::uint8_t>((e >> 7) & 0x7F)});
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xE8, 'M', 'T', 'r', 'k'};
    Put32(file, static_cast<std::uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

const std::string& PitchBendPath()
{
    static const std::string path = WriteTemporary("parlivento-bench-100x4000-bends.mid", GeneratePitchBendFile());
    return path;
}

// Only the read is timed: the document is made before it and closed after it with the timing paused
// (BM_CloseMidiFile times the close).
void ReadFigures(benchmark::State& state, const std::string& path, std::int64_t events)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<CLoaded>();
        state.ResumeTiming();
        CMidiFileReader reader(path);
        if (!reader.Read(loaded->midi))
            state.SkipWithError("the generated file did not read");
        benchmark::DoNotOptimize(loaded->midi->GetPartCount());
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * events);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadMidiFile(benchmark::State& state)
{
    ReadFigures(state, GeneratedPath(), EventCount());
}
BENCHMARK(BM_ReadMidiFile)->Unit(benchmark::kMillisecond);

void BM_ReadPitchBendsPerMeasure(benchmark::State& state)
{
    ReadFigures(state, PitchBendPath(), std::int64_t{kBendMeasures} * kBendsPerMeasure);
}
BENCHMARK(BM_ReadPitchBendsPerMeasure)->Unit(benchmark::kMillisecond);

// Closing: destroying the document that holds the model read from the generated file; the read is not timed.
void BM_CloseMidiFile(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<CLoaded>();
        if (!ReadGenerated(*loaded)) {
            state.SkipWithError("the generated file did not read");
            break;
        }
        state.ResumeTiming();
        loaded.reset();
    }
    state.SetItemsProcessed(state.iterations() * EventCount());
}
BENCHMARK(BM_CloseMidiFile)->Unit(benchmark::kMillisecond);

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
    state.SetItemsProcessed(state.iterations() * EventCount());
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteMidiFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// A file of one track whose only note is held over `bars` bars of 4/4: the reader lays it out as a tie chain of
// one piece a bar, each piece added in constant time, so the time per bar stays level from 1,000 to 16,000 bars.
void BM_ReadLongTieChain(benchmark::State& state)
{
    // Eight bars a size in the test build's smallest run.
    const int bars = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 8);
    testsupport::SmallMidiFile file(96);
    file.Meter(0, 4, 4);
    file.AddNote(file.AddTrack("held", 0, 0), 60, 0, bars * 4 * 96);
    const std::string path = WriteTemporary("parlivento-bench-held-" + std::to_string(bars) + ".mid", file.Bytes());
    for (auto _ : state) {
        CLoaded loaded;
        CMidiFileReader reader(path);
        if (!reader.Read(loaded.midi))
            state.SkipWithError("the file did not read");
    }
    std::filesystem::remove(path);
    state.counters["s_per_bar"] =
        benchmark::Counter(bars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadLongTieChain)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

// The document's settings use the font database, which needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
