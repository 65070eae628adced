// Figures for the standard MIDI file reader and writer on a generated format-1 file of 16 tracks holding 100,000
// channel events (notes on and off with a controller now and then, on all 16 channels), and for the reader on a
// format-0 file of 100 measures holding 4,000 pitch-bend events each (one every tick: many events in one
// measure), and for the reader on a note held over thousands of bars (a long tie chain); and for closing the model
// of the first file.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiEvent.h"
#include "midi/MidiEventWalk.h"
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

// The channel messages of a standard MIDI file with the status `kind` (0x90 note-on, 0xB0 controller, 0xE0 pitch
// bend; note-ons of velocity 0 left out), counted in its bytes: what a read of it must give as events.
std::int64_t MessagesInFile(const std::string& path, int kind)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::int64_t count = 0;
    std::size_t at = 14;  // after the header chunk
    while (at + 8 <= bytes.size()) {
        const std::size_t length = (std::size_t{bytes[at + 4]} << 24) | (std::size_t{bytes[at + 5]} << 16) |
                                   (std::size_t{bytes[at + 6]} << 8) | bytes[at + 7];
        std::size_t i = at + 8;
        const std::size_t end = std::min(bytes.size(), i + length);
        int status = 0;
        while (i < end) {
            while (i < end && (bytes[i++] & 0x80)) {}  // delta time
            if (i >= end)
                break;
            if (bytes[i] & 0x80)
                status = bytes[i++];
            if (status == 0xFF) {
                i += 1;  // the meta type; its length follows
                std::size_t size = 0;
                while (i < end && (bytes[i] & 0x80))
                    size = (size << 7) | (bytes[i++] & 0x7F);
                size = (size << 7) | (i < end ? bytes[i++] : 0);
                i += size;
                continue;
            }
            const int high = status & 0xF0;
            const int data = high == 0xC0 || high == 0xD0 ? 1 : 2;
            if (high == kind && !(kind == 0x90 && i + 1 < end && bytes[i + 1] == 0))
                ++count;
            i += static_cast<std::size_t>(data);
        }
        at = end;
    }
    return count;
}

// The events of the model with the status `kind`; a note counts once, by its first piece (a note held over a
// barline goes on in a piece of the next measure).
std::int64_t EventsOfKind(const CMidi& midi, int kind)
{
    std::int64_t count = 0;
    ForEachMidiEvent(midi, [&](CMidiTrackEvent* event) {
        const CMidiNote* note = event->AsNote();
        if (event->GetStatusKind() == kind && !event->AsDurationEnd() && !(note && note->GetPreviousPiece()))
            ++count;
    });
    return count;
}

// Only the read is timed: the document is made before it and closed after it with the timing paused
// (BM_CloseMidiFile times the close). Each read must give the file's notes, controllers and pitch bends as events.
void ReadFigures(benchmark::State& state, const std::string& path, std::int64_t events)
{
    constexpr int kKinds[] = {CMidiTrackEvent::kNoteOn, CMidiTrackEvent::kController, CMidiTrackEvent::kPitchBend};
    std::int64_t expected[3];
    for (int k = 0; k < 3; ++k)
        expected[k] = MessagesInFile(path, kKinds[k]);
    if (expected[0] + expected[1] + expected[2] == 0) {
        state.SkipWithError("the generated file holds no channel events");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<CLoaded>();
        state.ResumeTiming();
        CMidiFileReader reader(path);
        if (!reader.Read(loaded->midi)) {
            state.SkipWithError("the generated file did not read");
            break;
        }
        state.PauseTiming();
        std::string missing;
        for (int k = 0; k < 3; ++k)
            if (const std::int64_t read = EventsOfKind(*loaded->midi, kKinds[k]); read != expected[k])
                missing += " status " + std::to_string(kKinds[k]) + ": " + std::to_string(read) + " of " +
                           std::to_string(expected[k]);
        loaded.reset();
        state.ResumeTiming();
        if (!missing.empty()) {
            missing = "the read model does not hold the file's events:" + missing;
            state.SkipWithError(missing.c_str());
            break;
        }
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
        if (!writer.WriteToBuffer(false)) {
            state.SkipWithError("the model did not write");
            return;
        }
        bytes += writer.GetSize();
    }
    // The file written reads back with the model's notes.
    const std::string path = (std::filesystem::temp_directory_path() / "parlivento-bench-written.mid").string();
    CMidiFileWriter writer(loaded.midi);
    CLoaded back;
    const bool written = writer.Write(false, path) && writer.GetSize() > 0;
    const bool read = written && CMidiFileReader(path).Read(back.midi);
    std::filesystem::remove(path);
    const std::int64_t notes = EventsOfKind(*loaded.midi, CMidiTrackEvent::kNoteOn);
    if (!read || notes == 0 || EventsOfKind(*back.midi, CMidiTrackEvent::kNoteOn) != notes)
        state.SkipWithError("the written file does not read back with the model's notes");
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
        if (!reader.Read(loaded.midi)) {
            state.SkipWithError("the file did not read");
            break;
        }
        // One note, held as a chain of pieces over every bar.
        state.PauseTiming();
        std::int64_t heads = 0;
        std::int64_t pieces = 0;
        ForEachMidiEvent(*loaded.midi, [&](CMidiTrackEvent* event) {
            if (CMidiNote* note = event->AsNote()) {
                ++pieces;
                heads += note->GetPreviousPiece() ? 0 : 1;
            }
        });
        state.ResumeTiming();
        if (heads != 1 || pieces < bars) {
            state.SkipWithError("the held note was not read as one chain over its bars");
            break;
        }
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
