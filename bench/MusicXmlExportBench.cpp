// Figures for the MusicXML export: the generated score of 8 staves and 800 columns (about 100 pages) written as
// one MusicXML document in memory, with its notes, directions and layout, and saved to a file; files of 100, 400
// and 1,000 pages.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "exchange/MusicXmlWriter.h"
#include "exchange/XmlWriter.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"

namespace {

void BM_WriteMusicXmlDocument(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    score.Repaginate();
    TMusicXmlOptions options;
    options.pageLayout = true;
    options.systemLayout = true;
    std::size_t bytes = 0;
    for (auto _ : state) {
        CMusicXmlWriter writer(score, "generated.xml", options);
        CXmlWriter xml;
        writer.WriteDocument(xml, 0);
        bytes = xml.GetText().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["pages"] = score.GetPart(0)->GetPageCount();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteMusicXmlDocument)->Unit(benchmark::kMillisecond);

void BM_ExportMusicXmlFile(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    const std::string path = (std::filesystem::temp_directory_path() / "parlivento_bench_export.xml").string();
    for (auto _ : state) {
        std::string error;
        if (!ExportScoreAsMusicXml(score, path, TMusicXmlOptions{}, &error))
            state.SkipWithError(error.c_str());
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportMusicXmlFile)->Unit(benchmark::kMillisecond);

// The export of generated scores of 100, 400 and 1,000 pages (eight columns a page) to a file: the time per page
// should stay about level, since nothing a measure costs grows with the score.
void BM_ExportMusicXmlPages(benchmark::State& state)
{
    // One page a size in the test build's smallest run.
    const int pages = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 1);
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    testsupport::ScoreGeneratorOptions options;
    options.columns = pages * 8;
    testsupport::GenerateScore(*document.GetScore(), options);
    const std::string path = (std::filesystem::temp_directory_path() / "parlivento_bench_export_pages.xml").string();
    for (auto _ : state) {
        std::string error;
        if (!ExportScoreAsMusicXml(*document.GetScore(), path, TMusicXmlOptions{}, &error))
            state.SkipWithError(error.c_str());
    }
    std::filesystem::remove(path);
    state.counters["s_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportMusicXmlPages)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // The page layout measures the fonts of texts and lyrics.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
