// Records per second that the play scheduler puts into the timer's output buffer, walking the generated file of
// 100,000 channel events from start to end over the null devices. The buffer is emptied as the timer would take
// it, and every taken record is reported back, so that the queue is processed too.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>

#include "bench/BenchMain.h"
#include "midi/MidiFileReader.h"
#include "playback/MidiPlayScheduler.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/engine/NullMidiSystem.h"
#include "playback/engine/TimerClock.h"
#include "playback/engine/TimerLibrary.h"

#include "tests/support/GeneratedMidiFile.h"

namespace {

using namespace benchmidi;

void BM_ScheduleGeneratedFile(benchmark::State& state)
{
    CMidiPlayer::Install();
    auto clock = std::make_unique<CManualTimerClock>();
    auto devices = std::make_unique<CNullMidiSystem>(*clock, std::vector<std::string>{"Synth"},
                                                     std::vector<std::string>{});
    if (!LoadTimerLibrary(GetMidiPlayback(), std::move(devices), std::move(clock), false)) {
        state.SkipWithError("the timer did not load");
        return;
    }
    {
        CLoaded loaded;
        CMidiFileReader reader(GeneratedPath());
        if (!reader.Read(loaded.midi)) {
            state.SkipWithError("the generated file did not read");
            UnloadTimerLibrary();
            return;
        }
        auto* player = static_cast<CMidiPlayer*>(loaded.midi->EnsurePlayer(false));
        CMidiPlayScheduler* scheduler = player->GetScheduler();
        std::int64_t records = 0;
        for (auto _ : state) {
            player->Rewind();
            player->BeginPlay();
            do {
                TTimerEvent record;
                std::uintptr_t last = 0;
                while (GetEvent(scheduler->GetOutputBuffer(), record)) {
                    ++records;
                    if (record.reference)
                        last = record.reference;
                }
                scheduler->OnEventsTaken(last);
            } while (scheduler->FillMore());
        }
        state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
        state.SetItemsProcessed(records);
        // Stopped as the playback stops it: the port manager lets go of the model's instruments before the
        // document that owns them goes (the benchmark is run more than once, each time with a new document).
        player->OnStopped();
    }
    DeleteMidiPlayback();
    UnloadTimerLibrary();
    CMidi::SetPlayerFactory(nullptr);
}
BENCHMARK(BM_ScheduleGeneratedFile)->Unit(benchmark::kMillisecond);

}  // namespace

// The document's settings use the font database, which needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
