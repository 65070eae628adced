// Figures for the MIDI overview on the generated format-1 file of 16 tracks holding 100,000 channel events: the
// cells and bars built anew, and one paint of a 1280 x 800 client area, together (the target: under 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchMain.h"
#include "midi/Midi.h"
#include "midi/MidiFileReader.h"
#include "midiview/MidiOverView.h"
#include "shell/Parlivento4Doc.h"

#include "tests/support/GeneratedMidiFile.h"

namespace {

using namespace benchmidi;

void BM_OverviewRebuildAndPaint(benchmark::State& state)
{
    CLoaded loaded;
    CMidiFileReader reader(GeneratedPath());
    if (!reader.Read(loaded.midi)) {
        state.SkipWithError("the generated file did not read");
        return;
    }
    const QSize client(1280, 800);
    CMidiOverView view(&loaded.document);
    view.resize(client);
    view.OnInitialUpdate();
    QImage image(client, QImage::Format_RGB32);
    std::int64_t items = 0;
    for (auto _ : state) {
        view.RebuildCells();
        QPainter painter(&image);
        view.Paint(painter, client);
        for (const CMidiMeasureRect& cell : view.GetRowCells(1))
            items += static_cast<std::int64_t>(cell.GetItems().size());
    }
    state.SetItemsProcessed(items);
}
BENCHMARK(BM_OverviewRebuildAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

// The view is a widget: it needs the application object.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
