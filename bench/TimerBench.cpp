// Schedules 100,000 MIDI events (1,000 at the smallest size) through the timer layer and plays them on the null backend: the timer's own
// cost per event (buffer, clock, channel states), without any device.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchMain.h"
#include "playback/engine/NullMidiSystem.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerLibrary.h"
#include "tests/support/BenchmarkSize.h"

namespace {

const int kEvents = testsupport::BenchmarkSize(100000, 1000);
constexpr std::int64_t kMicrosecondsPerTick = 500000 / 120;

void ScheduleAndPlay(benchmark::State& state)
{
    for (auto _ : state) {
        auto clock = std::make_unique<CManualTimerClock>();
        CManualTimerClock& time = *clock;
        auto devices = std::make_unique<CNullMidiSystem>(time, std::vector<std::string>{"Synth"},
                                                         std::vector<std::string>{});
        devices->SetRecording(false);
        const CNullMidiSystem& sink = *devices;
        if (!LoadTimerLibrary(nullptr, std::move(devices), std::move(clock), false)) {
            state.SkipWithError("the timer did not load");
            return;
        }
        const TimerBufferHandle output = AllocCircularBuffer(4096);
        StartTimer(1, 2000, 500, -1, 0, nullptr, output, 0, 1);
        int put = 0;
        while (sink.GetSentCount() < static_cast<std::size_t>(kEvents)) {
            for (TTimerEvent record; put < kEvents; ++put) {
                record.time = put / 4;  // four events per tick: note-ons and note-offs of a chord
                const int key = 48 + put % 24;
                record.word = MakeChannelWord(0, put % 2 ? 0x80 : 0x90, key, 100);
                if (!PutEvent(output, record))
                    break;
            }
            time.Advance(256 * kMicrosecondsPerTick);
            ProcessTimerLibrary();
        }
        UnloadTimerLibrary();
    }
    state.counters["events_per_second"] =
        benchmark::Counter(static_cast<double>(kEvents) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(ScheduleAndPlay)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
