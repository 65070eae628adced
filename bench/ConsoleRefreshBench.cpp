// Figures for the playback console: a full refresh (header, every track row rebuilt and filled) for a MIDI file of
// 64 tracks whose notes use two channels each (the target: under 50 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QTemporaryDir>

#include "bench/BenchMain.h"
#include "console/MidiConsole.h"
#include "console/TrPlDlg.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "tests/support/GeneratedMidiFile.h"
#include "tests/support/SmallMidiFile.h"

namespace {

constexpr int kTracks = 64;

// Writes the file: each track plays eight notes on its own channel and eight on the next one.
std::filesystem::path WriteConsoleFile(const QTemporaryDir& folder)
{
    testsupport::SmallMidiFile file(120);
    for (int t = 0; t < kTracks; ++t) {
        const int channel = (2 * t) % 16 == 9 ? 10 : (2 * t) % 16;
        const int track = file.AddTrack("Track " + std::to_string(t + 1), channel, t % 128);
        for (int i = 0; i < 8; ++i) {
            file.AddNote(track, 60 + i, i * 120, 120);
            file.AddNoteOnChannel(track, (channel + 1) % 16 == 9 ? 11 : (channel + 1) % 16, 48 + i, i * 120, 120);
        }
    }
    const std::filesystem::path path = std::filesystem::path(folder.path().toStdString()) / "console_bench.mid";
    const std::vector<std::uint8_t> bytes = file.Bytes();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void BM_FullRefreshOf64TracksOnTwoChannelsEach(benchmark::State& state)
{
    QTemporaryDir folder;
    benchmidi::CLoaded loaded;
    CMidiFileReader reader(WriteConsoleFile(folder).string());
    if (!folder.isValid() || !reader.Read(loaded.midi)) {
        state.SkipWithError("the written file did not read");
        return;
    }
    CMidiConsole console(&loaded.document);
    // The events a refresh posts (polish and layout requests of the new rows) are handled as the event loop would
    // after it: left queued, every widget deleted later would search an ever longer queue.
    for (auto _ : state) {
        console.FullRefresh();
        QCoreApplication::sendPostedEvents();
    }
    // Channels are shared between tracks, so a track may show more rows than the two instruments of its own.
    const int rows = console.GetPanel() ? console.GetPanel()->GetRowCount() : 0;
    if (rows < 2 * kTracks)
        state.SkipWithError(("the console built only " + std::to_string(rows) + " rows").c_str());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FullRefreshOf64TracksOnTwoChannelsEach)->Unit(benchmark::kMillisecond);

}  // namespace

// The console is a widget: it needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
