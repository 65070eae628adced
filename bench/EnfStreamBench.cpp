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

// Reads the records back as WriteRecords wrote them, checking each; the number read, or -1 when a record is not
// one it wrote.
int ReadRecords(const CEnfWriter& writer, std::uint32_t& sum)
{
    CEnfReader reader(writer, nullptr);
    int count = 0;
    while (!reader.AtEnd()) {
        const std::size_t start = reader.GetCursor();
        const std::uint32_t tag = reader.ReadU32();
        const std::size_t length = reader.ReadU16();
        const std::uint32_t id = reader.ReadU32();
        for (int field = 0; field < 6; ++field)
            sum += reader.ReadU32();
        const bool ok = tag == MakeTag("note") && id == static_cast<std::uint32_t>(count + 1) &&
                        reader.ReadU16() == 0x1234 && reader.ReadStdString() == "lyric";
        if (!ok || length == 0)
            return -1;
        reader.SetCursor(start + length);
        ++count;
    }
    return count;
}

void BM_WriteRecords(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::size_t length = 0;
    for (auto _ : state) {
        CEnfWriter writer;
        WriteRecords(writer, count);
        length = writer.GetLength();
        benchmark::DoNotOptimize(length);
    }
    // What each round wrote reads back as the records.
    CEnfWriter writer;
    WriteRecords(writer, count);
    std::uint32_t sum = 0;
    if (length == 0 || writer.GetLength() != length || ReadRecords(writer, sum) != count)
        state.SkipWithError("the records written do not read back");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteRecords)->Arg(1000)->Arg(100000);

void BM_ReadRecords(benchmark::State& state)
{
    CEnfWriter writer;
    WriteRecords(writer, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::uint32_t sum = 0;
        if (ReadRecords(writer, sum) != static_cast<int>(state.range(0))) {
            state.SkipWithError("the records did not read back");
            break;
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
