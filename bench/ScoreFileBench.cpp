// Figures for the score file: saving and loading a generated score of 8 staves and 800 columns (about 100 pages)
// with notes, chords, rests, beams, ties, slurs, hairpins, lyrics, dynamics and tempo marks in every measure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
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
        bytes = writer.GetLength();
        benchmark::DoNotOptimize(bytes);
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

}  // namespace

int main(int argc, char** argv)
{
    // Text styles and lyrics measure their fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
