// Figures for recording: one input message's worth of records (200 note-ons and note-offs, 100 notes) taken into
// a staff of the MIDI twin of the generated score of 8 staves and 800 columns (about 100 pages) (the target: under
// 5 ms). The recording begins and ends outside the timing; each message lands in later measures than the last.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "midi/Midi.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "playback/MidiPlayback.h"
#include "playback/MidiPlayer.h"
#include "playback/MidiRecorder.h"
#include "playback/engine/MidiPortManager.h"
#include "playback/engine/TimerLibrary.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/NullMidiRig.h"
#include "tests/support/ScoreGenerator.h"

namespace {

constexpr int kNotesPerMessage = 100;
constexpr std::int32_t kNoteSpacing = 60;

void BM_TakeOneInputMessageIntoAScoreTwin(benchmark::State& state)
{
    CManualTimerClock* clock = nullptr;
    CNullMidiSystem* devices = nullptr;
    if (!testsupport::LoadNullMidiRig(clock, devices)) {
        state.SkipWithError("the MIDI timer did not load");
        return;
    }
    CMidiRecorder::Install();
    {
        CParlivento4Doc document;
        MakeGeneratedScoreWithTwin(document);
        CMidi* midi = document.GetMidi();
        auto* player = midi->GetPartCount() > 0 ? dynamic_cast<CMidiPlayer*>(midi->EnsurePlayer(true)) : nullptr;
        auto* recorder = player ? dynamic_cast<CMidiRecorder*>(player->GetRecorder()) : nullptr;
        CMidiPart* part = midi->GetPartCount() > 0 ? midi->GetPart(0) : nullptr;
        if (!recorder || !part || part->GetTrackCount() < 2) {
            state.SkipWithError("the generated score has no staff to record into");
        } else {
            recorder->SetRecordTrack(part->GetTrack(1));
            const std::int32_t span = kNotesPerMessage * kNoteSpacing;
            const std::int32_t end = std::max(part->GetEndTicks() - span, span);
            std::int32_t base = 0;
            for (auto _ : state) {
                state.PauseTiming();
                recorder->Begin(CMidiRecorder::kRecordMidi);
                state.ResumeTiming();
                for (int i = 0; i < kNotesPerMessage; ++i) {
                    const std::uint32_t key = 48u + static_cast<std::uint32_t>(i % 24);
                    recorder->RecordEvent(base + i * kNoteSpacing, 0x90u | key << 8 | 90u << 16);
                    recorder->RecordEvent(base + i * kNoteSpacing + kNoteSpacing / 2, 0x80u | key << 8);
                }
                state.PauseTiming();
                recorder->End();
                base = (base + span) % end;
                state.ResumeTiming();
            }
        }
    }
    CMidiPlayer::SetRecorderFactory(nullptr);
    DeleteMidiPlayback();
    DeleteMidiPortManager();
    UnloadTimerLibrary();
}
BENCHMARK(BM_TakeOneInputMessageIntoAScoreTwin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);  // the generated score measures its texts
    return RunBenchmarks(argc, argv);
}
