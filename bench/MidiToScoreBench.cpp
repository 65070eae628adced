// Figures for the conversion of MIDI into notation on the generated format-1 file of 16 tracks holding 100,000
// channel events: copying and preparing the model (quantisation, one-voice chords), and the whole conversion into
// a new score; the whole conversion at sizes from 10,000 to 1,000,000 events, and of one far note.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midi/MidiPart.h"
#include "midi/convert/MidiToScoreSession.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/GeneratedMidiFile.h"

namespace {

using namespace benchmidi;

// The process's peak resident memory in MB (VmHWM), -1 when the system does not tell it.
double PeakResidentMegabytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes < 0 ? -1 : static_cast<double>(kilobytes) / 1024.0;
}

// Starts the peak resident memory afresh from the memory in use now; the peak of a process that runs one
// benchmark is the figure either way.
void ResetPeakResident()
{
    if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", refs);
        std::fclose(refs);
    }
}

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

// What a round's converted score is checked for: an error text, empty when the score holds what it should.
using ConvertedCheck = std::function<std::string(const CMidiToScoreSession& session, const CScore& score)>;

// Each round reads the file, converts it into a new score (checked by `check` when given) and closes both, as the
// user does it. The counter peak_MB is the process's peak resident memory during the rounds (model, copy and score
// held at once).
void ReadAndConvertEachIteration(benchmark::State& state, const std::string& path, const ConvertedCheck& check = {})
{
    ResetPeakResident();
    for (auto _ : state) {
        CLoaded loaded;
        CMidiFileReader reader(path);
        if (!reader.Read(loaded.midi)) {
            state.SkipWithError("the file did not read");
            break;
        }
        // A dropped track would leave a figure for a conversion of less than the file holds.
        if (reader.GetDroppedTrackCount() > 0) {
            state.SkipWithError(("the reader dropped a track: " + reader.GetMessage()).c_str());
            break;
        }
        CMidiToScoreSession session(*loaded.midi, CMidiToScoreOptions());
        CParlivento4Doc target;
        target.SetScore(std::make_unique<CScore>());
        if (!session.IsReady() || session.Run(*target.GetScore(), nullptr) != 1) {
            state.SkipWithError("the conversion did not finish");
            break;
        }
        if (check) {
            const std::string error = check(session, *target.GetScore());
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
    }
    state.counters["peak_MB"] = PeakResidentMegabytes();
}

// The whole conversion of generated files of 10,000, 100,000, 300,000 and 1,000,000 channel events (read,
// converted and closed once each): the time per event should stay about level, since nothing a note costs grows
// with the score, and so should the peak memory per event. The largest takes about 25 s: leave it out of routine
// runs with
// --benchmark_filter='ConvertEvents/[0-9]{5,6}/'.
void BM_ConvertEvents(benchmark::State& state)
{
    // 1,600 events a size in the test build's smallest run.
    const int events = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 1600);
    const std::string path =
        WriteTemporary("parlivento-bench-convert-" + std::to_string(events) + ".mid", GenerateFile(events));
    ReadAndConvertEachIteration(state, path);
    std::filesystem::remove(path);
    state.counters["s_per_event"] =
        benchmark::Counter(events, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertEvents)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A variable-length number of a MIDI file appended to `track`.
void AppendVarLength(std::vector<char>& track, std::uint32_t value)
{
    char bytes[5];
    int n = 0;
    bytes[n++] = static_cast<char>(value & 0x7F);
    while ((value >>= 7) != 0)
        bytes[n++] = static_cast<char>(0x80 | (value & 0x7F));
    while (n > 0)
        track.push_back(bytes[--n]);
}

// A format-1 standard MIDI file of the one track (96 ticks a quarter).
std::vector<char> OneTrackFile(const std::vector<char>& track)
{
    std::vector<char> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<char>((size >> shift) & 0xFF));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// A standard MIDI file of one track whose only note starts `restBars` bars of 4/4 in and sounds `heldTicks` (96 a
// quarter).
std::vector<char> OneNote(int restBars, std::uint32_t heldTicks)
{
    std::vector<char> track;
    AppendVarLength(track, static_cast<std::uint32_t>(restBars) * 4 * 96);
    track.insert(track.end(), {'\x90', 60, 100});
    AppendVarLength(track, heldTicks);
    track.insert(track.end(), {'\x80', 60, 0});
    AppendVarLength(track, 0);
    track.insert(track.end(), {'\xFF', 0x2F, 0});
    return OneTrackFile(track);
}

// The check of a converted score of one part: at least `bars` columns, and a column for each bar of the model.
ConvertedCheck HoldsColumns(int bars)
{
    return [bars](const CMidiToScoreSession& session, const CScore& score) {
        const int columns = score.GetPartCount() == 1 ? score.GetPart(0)->GetSystemManager()->GetSystemCount() : 0;
        return columns < bars || columns != session.GetMidi()->GetPart(0)->GetSystemCount()
                   ? std::string("the score does not hold a column per bar")
                   : std::string();
    };
}

// Reads and converts a file of one note, `bars` per iteration reported; each round's score is checked to hold the
// bars.
void ConvertOneNote(benchmark::State& state, const std::string& name, int bars, const std::vector<char>& bytes)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("parlivento-bench-" + name + "-" + std::to_string(bars) + ".mid");
    {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ReadAndConvertEachIteration(state, path.string(), HoldsColumns(bars));
    std::filesystem::remove(path);
    state.counters["s_per_bar"] =
        benchmark::Counter(bars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One note `bars` bars in: the conversion makes one column per bar, each appended (numbered, joined to the time
// signature and the clef chain) in constant time, so the time per bar stays level from 1,000 to 16,000 bars (a
// file's part gets at most CMidiFileReader::kMaxSystems bars; a note beyond them drops its track).
void BM_ConvertOneFarNote(benchmark::State& state)
{
    const int bars = static_cast<int>(state.range(0));
    ConvertOneNote(state, "far-note", bars, OneNote(bars, 96));
}
BENCHMARK(BM_ConvertOneFarNote)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One note held over `bars` bars: a tie chain of a piece per bar, whose pieces are moved to their channel's
// track, chord-cut and measured once each, so the time per bar stays level here too.
void BM_ConvertOneHeldNote(benchmark::State& state)
{
    const int bars = static_cast<int>(state.range(0));
    ConvertOneNote(state, "held-note", bars, OneNote(0, static_cast<std::uint32_t>(bars) * 4 * 96));
}
BENCHMARK(BM_ConvertOneHeldNote)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A standard MIDI file of one track whose 128 keys all start at once and sound to its end, `bars` bars of 4/4 later,
// without a note-off. The reader lets held notes make CMidiFileReader::kNotePiecesPerFileByte pieces for each byte
// of the file, so a text event at the start gives the file the bytes its 128 chains of `bars` pieces need (16 KB for
// 2,000 bars); the notes alone take 413 bytes.
std::vector<char> HeldChord(int bars)
{
    const auto pieces = std::int64_t{128} * bars;
    const auto text = static_cast<std::uint32_t>(pieces / CMidiFileReader::kNotePiecesPerFileByte + 1);
    std::vector<char> track = {0, '\xFF', 0x01};
    AppendVarLength(track, text);
    track.insert(track.end(), text, ' ');
    track.insert(track.end(), {0, '\x90', 0, 64});
    for (int key = 1; key < 128; ++key)
        track.insert(track.end(), {0, static_cast<char>(key), 64});
    AppendVarLength(track, static_cast<std::uint32_t>(bars) * 4 * 96);
    track.insert(track.end(), {'\xFF', 0x2F, 0});
    return OneTrackFile(track);
}

// The 128 held keys over `bars` bars: each key is a tie chain of a piece per bar, so the conversion writes 128
// pieces a bar into chords. Each round is checked: the score has a column per bar of the model, and at least the
// bars of the file.
void BM_ConvertHeldChord(benchmark::State& state)
{
    // 20 bars a size in the test build's smallest run.
    const int bars = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 20);
    const std::vector<char> bytes = HeldChord(bars);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("parlivento-bench-held-chord-" + std::to_string(bars) + ".mid");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ReadAndConvertEachIteration(state, path.string(), HoldsColumns(bars));
    std::filesystem::remove(path);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["s_per_bar"] =
        benchmark::Counter(bars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertHeldChord)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The document's settings use the font database, which needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
