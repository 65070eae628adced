// Figures for the score file: saving and loading a generated score of 8 staves and 800 columns (about 100 pages)
// with notes, chords, rests, beams, ties, slurs, hairpins, lyrics, dynamics and tempo marks in every measure; and
// opening it in a new process each time, from the start of the program to the first page drawn, with the first
// turn to the next page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "bench/NewViewZoom.h"
#include "editor/KeyState.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "midi/Midi.h"
#include "render/QPainterDevice.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"
#include "score/Score.h"
#include "core/EnfStream.h"
#include "shell/Parlivento4Doc.h"

namespace {

void BM_SaveScore(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    std::size_t bytes = 0;
    for (auto _ : state) {
        CEnfWriter writer;
        score.SaveEnf(writer, false);
        // Every save of the unchanged score writes as many bytes as the first, which wrote some.
        const std::size_t written = writer.GetLength();
        if (written == 0 || (bytes != 0 && written != bytes)) {
            state.SkipWithError("the save wrote no records, or not the same as before");
            break;
        }
        bytes = written;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveScore)->Unit(benchmark::kMillisecond);

// A fresh document with an empty score, ready to read into.
std::unique_ptr<CParlivento4Doc> EmptyDocument()
{
    auto document = std::make_unique<CParlivento4Doc>();
    document->SetScore(std::make_unique<CScore>());
    return document;
}

// Reads the written score's records into `document`; the reason when they do not load.
bool ReadInto(CParlivento4Doc& document, const CEnfWriter& writer, std::string& error)
{
    CEnfReader reader(writer, &document);
    return reader.ReadFileHeader() && document.GetScore()->ReadRecords(reader, &error);
}

// Reads the written score into a fresh document in each iteration; only the reading is timed.
void LoadEachIteration(benchmark::State& state, const CEnfWriter& writer)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto document = EmptyDocument();
        state.ResumeTiming();
        std::string error;
        if (!ReadInto(*document, writer, error))
            state.SkipWithError(error.c_str());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}

void BM_LoadScore(benchmark::State& state)
{
    CEnfWriter writer;
    GeneratedScore().SaveEnf(writer, false);
    LoadEachIteration(state, writer);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * writer.GetLength()));
}
BENCHMARK(BM_LoadScore)->Unit(benchmark::kMillisecond);

// Opening the written score as the program opens a file: its records read, then the pages laid out (twice, as the
// first pass settles the rows that the second flows into pages).
void BM_OpenScore(benchmark::State& state)
{
    CEnfWriter writer;
    GeneratedScore().SaveEnf(writer, false);
    for (auto _ : state) {
        state.PauseTiming();
        auto document = EmptyDocument();
        state.ResumeTiming();
        CEnfReader reader(writer, document.get());
        if (!document->GetScore()->LoadEnf(document.get(), reader))
            state.SkipWithError("the written score did not open");
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenScore)->Unit(benchmark::kMillisecond);

// Loading scores of 10, 100 and 400 pages (eight columns a page): the time per page should stay about the same,
// since the clef, key and time-signature chains are built once per load, each link in constant time, and the
// loaded objects are found by id and handed to their owners in constant time each.
void BM_LoadScorePages(benchmark::State& state)
{
    // One page a size in the test build's smallest run.
    const int pages = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 1);
    CEnfWriter writer;
    {
        CParlivento4Doc made;
        made.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.columns = pages * 8;
        testsupport::GenerateScore(*made.GetScore(), options);
        made.GetScore()->SaveEnf(writer, false);
    }
    // The first load of a size runs on memory the process never used: its page faults, costly on a virtual
    // machine, grow with the score's memory and are reported apart (first_load_ms). The timed loads that follow
    // reuse the memory of the one before, as warm at every size, so that their time per page shows the reading.
    {
        auto document = EmptyDocument();
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        if (!ReadInto(*document, writer, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["first_load_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    LoadEachIteration(state, writer);
    // Seconds per page: the figure that stays level when the load is linear.
    state.counters["s_per_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadScorePages)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// The option that makes this program the child of BM_OpenInFreshProcess: it opens the file named after it.
constexpr std::string_view kOpenChildOption = "--open-score-in-this-process";

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Draws the editor's current page as the view paints it in a window of 1280 x 1024 scrolled to the page's top left
// corner; false when the page has no size.
bool DrawCurrentPage(CScoreEditor& editor)
{
    editor.ValidateIfStale();
    if (editor.GetCurrentPageSize().isEmpty())
        return false;
    QImage window(1280, 1024, QImage::Format_RGB32);
    QPainter painter(&window);
    const QPoint origin = editor.GetCurrentPageOrigin(true);
    painter.translate(-origin);
    CQPainterDevice device(painter);
    editor.Draw(&device, QRect(origin, window.size()));
    return true;
}

// The child: opens `path` as File > Open does (the records read on the progress dialog's worker, the pages laid
// out; the MIDI twin waits for its first use), draws the first page in an editor, then turns to the second page and
// draws it, then builds the twin as the first playback would. Prints "open_ms=... turn_ms=... twin_ms=...
// pages=..." (open_ms from the start of main) and answers 0, or non-zero on a failure.
int OpenInThisProcess(int argc, char** argv, std::chrono::steady_clock::time_point started)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!RequireMusicFont())
        return 2;
    CParlivento4Doc document;
    if (!document.OnOpenDocument(argv[2]) || !document.GetScore() || !document.GetTransaction())
        return 3;
    CSystemKeyState keys;
    CPaletteSet palettes(keys);
    CScoreEditor editor(document.GetScore(), document.GetTransaction(), nullptr, palettes);
    ZoomAsNewView(editor);
    if (!DrawCurrentPage(editor))
        return 4;
    const double opened = MillisecondsSince(started);
    double turned = 0;
    const int pages = editor.GetScorePageCount();
    if (pages > 1) {
        const auto turn = std::chrono::steady_clock::now();
        editor.MoveTo(1, 0, 0);
        if (editor.GetPageIndex() != 1 || !DrawCurrentPage(editor))
            return 5;
        turned = MillisecondsSince(turn);
    }
    if (!document.IsTwinDeferred())
        return 6;
    const auto play = std::chrono::steady_clock::now();
    const CMidi* twin = document.GetMidi();
    if (!twin || twin->GetPartCount() == 0 || twin->GetScore() != document.GetScore())
        return 7;
    const double twinMs = MillisecondsSince(play);
    std::printf("open_ms=%f turn_ms=%f twin_ms=%f pages=%d\n", opened, turned, twinMs, pages);
    return 0;
}

// One run of the child on `path`: its wall time, its CPU time and what it printed; false when it failed.
struct TChildRun {
    double wallMs = 0;
    double cpuMs = 0;
    double openMs = 0;
    double turnMs = 0;
    double twinMs = 0;
    int pages = 0;
};

bool RunChild(const std::string& path, TChildRun& run)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string option(kOpenChildOption);
    std::string file = path;
    char* arguments[] = {self.data(), option.data(), file.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    run.wallMs = MillisecondsSince(start);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(printed.c_str(), "open_ms=%lf turn_ms=%lf twin_ms=%lf pages=%d", &run.openMs, &run.turnMs,
                       &run.twinMs, &run.pages) == 4;
}

// Opening the generated score as a person meets it: each round starts this program anew, which opens the saved file
// and draws the first page, then turns to the second page (see OpenInThisProcess). The time is the round's wall
// time as this process sees it; counters: cpu_ms of the child, open_ms from its main to the first page drawn,
// turn_ms for the turn to the second page with its drawing, twin_ms for the MIDI twin's build on its first use.
void BM_OpenInFreshProcess(benchmark::State& state)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("parlivento-bench-open-" + std::to_string(getpid()) + ".enf");
    if (!GeneratedScore().SaveEnfFile(path.string())) {
        state.SkipWithError("the generated score could not be saved");
        return;
    }
    TChildRun total;
    for (auto _ : state) {
        TChildRun run;
        if (!RunChild(path.string(), run)) {
            state.SkipWithError("the child did not open the score and draw its first page");
            break;
        }
        state.SetIterationTime(run.wallMs / 1000.0);
        total.cpuMs += run.cpuMs;
        total.openMs += run.openMs;
        total.turnMs += run.turnMs;
        total.twinMs += run.twinMs;
        total.pages = run.pages;
    }
    std::filesystem::remove(path);
    const auto average = [&state](double sum) { return state.iterations() ? sum / static_cast<double>(state.iterations()) : 0; };
    state.counters["cpu_ms"] = average(total.cpuMs);
    state.counters["open_ms"] = average(total.openMs);
    state.counters["turn_ms"] = average(total.turnMs);
    state.counters["twin_ms"] = average(total.twinMs);
    state.counters["pages"] = total.pages;
}
BENCHMARK(BM_OpenInFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    if (argc == 3 && argv[1] == kOpenChildOption)
        return OpenInThisProcess(argc, argv, started);
    // Text styles and lyrics measure their fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
