// Figures for the ENF byte stream: writing and reading a score-sized run of records.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"

namespace {

// A run of small records shaped like notes: tag, length, id and a dozen fields.
void WriteRecords(CEnfWriter& writer, int count)
{
    for (int i = 0; i < count; ++i) {
        writer.BeginRecord(MakeTag("note"), static_cast<std::uint32_t>(i + 1));
        for (int field = 0; field < 6; ++field)
            writer.WriteU32(static_cast<std::uint32_t>(field * i));
        writer.WriteU16(0x1234);
        writer.WriteStdString("lyric");
        writer.EndRecord();
    }
}

void BM_WriteRecords(benchmark::State& state)
{
    for (auto _ : state) {
        CEnfWriter writer;
        WriteRecords(writer, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(writer.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteRecords)->Arg(1000)->Arg(100000);

void BM_ReadRecords(benchmark::State& state)
{
    CEnfWriter writer;
    WriteRecords(writer, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CEnfReader reader(writer, nullptr);
        std::uint32_t sum = 0;
        while (!reader.AtEnd()) {
            const std::size_t start = reader.GetCursor();
            reader.ReadU32();
            const std::size_t length = reader.ReadU16();
            sum += reader.ReadU32();
            for (int field = 0; field < 6; ++field)
                sum += reader.ReadU32();
            reader.ReadU16();
            benchmark::DoNotOptimize(reader.ReadStdString());
            reader.SetCursor(start + length);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecords)->Arg(1000)->Arg(100000);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
