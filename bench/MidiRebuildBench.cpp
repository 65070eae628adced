// Figures for editing a score through its MIDI overview: erasing one marked note of the generated score of 8
// staves and 800 columns (about 100 pages) in the overview of its MIDI twin, the score measure rebuilt from MIDI
// and the MIDI measure rendered again from the new notation included (the target: under 20 ms). Each erase is
// undone outside the timing.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "midi/Midi.h"
#include "midi/MidiEvent.h"
#include "midi/MidiMeasure.h"
#include "midi/MidiPart.h"
#include "midi/MidiTrack.h"
#include "midiview/MidiOverView.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationStack.h"

namespace {

constexpr unsigned kErase = 57632;

// The first note of the middle measure of the first staff.
CMidiNote* MiddleNote(CMidiPart& part)
{
    CMidiTrack* track = part.GetTrackCount() > 1 ? part.GetTrack(1) : nullptr;
    if (!track || track->GetMeasureCount() == 0)
        return nullptr;
    for (int m = track->GetMeasureCount() / 2; m < track->GetMeasureCount(); ++m)
        for (CMidiTrackEvent* event : track->GetMeasureByIndex(m)->GetEvents())
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && !note->GetPreviousPiece())
                return note;
    return nullptr;
}

void BM_EraseOneNoteThroughTheOverview(benchmark::State& state)
{
    CParlivento4Doc document;
    MakeGeneratedScoreWithTwin(document);
    CMidiOverView view(&document);
    view.resize(1280, 800);
    view.OnInitialUpdate();
    AttachMidiView(view, nullptr, nullptr);
    CMidiPart* part = document.GetMidi()->GetPart(0);
    for (auto _ : state) {
        state.PauseTiming();
        document.GetMidi()->UnmarkAll(true);
        CMidiNote* note = part ? MiddleNote(*part) : nullptr;
        if (!note) {
            state.SkipWithError("the generated score has no note to erase");
            break;
        }
        note->Mark();
        state.ResumeTiming();
        view.OnCommand(kErase);
        state.PauseTiming();
        if (document.GetUndoStack().GetUndoCount() == 0) {
            state.SkipWithError("the erase recorded no step");
            break;
        }
        document.GetUndoStack().Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EraseOneNoteThroughTheOverview)->Unit(benchmark::kMillisecond);

}  // namespace

// The view is a widget: it needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
