// Figures for the NIFF export: the generated score of 8 staves and 800 columns (about 100 pages) written as one
// NIFF file of the short chunk forms and as one FFIN file, with the file's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <QGuiApplication>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "exchange/EMF_FIN.h"
#include "exchange/NiffRead.h"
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
    const auto bytes = std::filesystem::file_size(path, error);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["pages"] = score.GetPart(0)->GetPageCount();
    // The file read back: a NIFF file through the program's reader with every page of the part; an FFIN file by
    // its RIFX header, whose size is the file's.
    std::string why;
    if (error || bytes == 0) {
        why = "no file was written";
    } else if (!ffin) {
        CNiffRead reader;
        if (!reader.Open(path))
            why = "the NIFF file does not read back: " + reader.GetLastMessage();
        else if (reader.GetPageCount() != score.GetPart(0)->GetPageCount())
            why = "the NIFF file does not hold the part's pages";
    } else {
        std::ifstream in(path, std::ios::binary);
        char header[12] = {};
        in.read(header, sizeof header);
        const auto size = (std::uint32_t{static_cast<std::uint8_t>(header[4])} << 24) |
                          (std::uint32_t{static_cast<std::uint8_t>(header[5])} << 16) |
                          (std::uint32_t{static_cast<std::uint8_t>(header[6])} << 8) |
                          std::uint32_t{static_cast<std::uint8_t>(header[7])};
        if (std::string(header, 4) != "RIFX" || std::string(header + 8, 4) != "FFIN" || (size + 9) / 2 * 2 != bytes)
            why = "the FFIN file's header does not match the file";
    }
    std::filesystem::remove(path, error);
    if (!why.empty())
        state.SkipWithError(why.c_str());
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
