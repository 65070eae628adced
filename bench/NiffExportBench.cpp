// Figures for the NIFF export: the generated score of 8 staves and 800 columns (about 100 pages) written as one
// NIFF file of the short chunk forms and as one FFIN file, with the file's size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <QGuiApplication>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "exchange/EMF_FIN.h"
#include "score/Part.h"
#include "score/Score.h"

namespace {

std::string OutputPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void Export(benchmark::State& state, bool ffin)
{
    CScore& score = GeneratedScore();
    score.Repaginate();
    const std::string path = OutputPath(ffin ? "parlivento_bench.fin" : "parlivento_bench.nif");
    CEMF_FIN exporter;
    for (auto _ : state) {
        const int result = ffin ? exporter.ExportFfin(score, path) : exporter.ExportNiff(score, path, {});
        if (result != CEMF_FIN::kOk) {
            state.SkipWithError(exporter.GetLastMessage().c_str());
            break;
        }
    }
    std::error_code error;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path, error));
    state.counters["pages"] = score.GetPart(0)->GetPageCount();
    std::filesystem::remove(path, error);
}

void BM_ExportNiff(benchmark::State& state)
{
    Export(state, false);
}
BENCHMARK(BM_ExportNiff)->Unit(benchmark::kMillisecond);

void BM_ExportFfin(benchmark::State& state)
{
    Export(state, true);
}
BENCHMARK(BM_ExportFfin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Text styles and lyrics measure their fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
