// Figures for the standard MIDI file reader and writer on a generated format-1 file of 16 tracks holding 100,000
// channel events (notes on and off with a controller now and then, on all 16 channels), and for the reader on a
// format-0 file of 100 measures holding 4,000 pitch-bend events each (one every tick: many events in one
// measure).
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

namespace {

constexpr int kTracks = 16;
constexpr int kEvents = 100000;

void PutVarLen(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value && n < 4);
    while (n-- > 0)
        out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> GenerateFile()
{
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0, 120};
    const int perTrack = kEvents / kTracks;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<std::uint8_t> track;
        const auto channel = static_cast<std::uint8_t>(t);
        for (int e = 0; e + 1 < perTrack; e += 2) {
            const auto key = static_cast<std::uint8_t>(36 + (e / 2 + t * 5) % 60);
            if (e % 40 == 0) {
                PutVarLen(track, 0);
                track.insert(track.end(), {static_cast<std::uint8_t>(0xB0 | channel), 7, static_cast<std::uint8_t>(e % 128)});
                ++e;
            }
            PutVarLen(track, 30);
            track.insert(track.end(), {static_cast<std::uint8_t>(0x90 | channel), key, 90});
            PutVarLen(track, 60);
            track.insert(track.end(), {static_cast<std::uint8_t>(0x80 | channel), key, 40});
        }
        track.insert(track.end(), {0, 0xFF, 0x2F, 0});
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        Put32(file, static_cast<std::uint32_t>(track.size()));
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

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

std::string WriteTemporary(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

const std::string& GeneratedPath()
{
    static const std::string path = WriteTemporary("parlivento-bench-16x100000.mid", GenerateFile());
    return path;
}

const std::string& PitchBendPath()
{
    static const std::string path = WriteTemporary("parlivento-bench-100x4000-bends.mid", GeneratePitchBendFile());
    return path;
}

// A document holding the model read from the file.
struct CLoaded {
    CLoaded()
    {
        auto model = std::make_unique<CMidi>();
        midi = model.get();
        document.SetMidi(std::move(model));
        midi->SetDocument(&document);
    }
    CParlivento4Doc document;
    CMidi* midi = nullptr;
};

void ReadFigures(benchmark::State& state, const std::string& path, std::int64_t events)
{
    for (auto _ : state) {
        CLoaded loaded;
        CMidiFileReader reader(path);
        if (!reader.Read(loaded.midi))
            state.SkipWithError("the generated file did not read");
        benchmark::DoNotOptimize(loaded.midi->GetPartCount());
    }
    state.SetItemsProcessed(state.iterations() * events);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void BM_ReadMidiFile(benchmark::State& state)
{
    ReadFigures(state, GeneratedPath(), kEvents);
}
BENCHMARK(BM_ReadMidiFile)->Unit(benchmark::kMillisecond);

void BM_ReadPitchBendsPerMeasure(benchmark::State& state)
{
    ReadFigures(state, PitchBendPath(), std::int64_t{kBendMeasures} * kBendsPerMeasure);
}
BENCHMARK(BM_ReadPitchBendsPerMeasure)->Unit(benchmark::kMillisecond);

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
    return RunBenchmarks(argc, argv);
}
