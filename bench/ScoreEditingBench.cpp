// Figures for editing with the mouse: a press with the quarter-note tool that inserts a note into the generated
// score of 8 staves and 800 columns (about 100 pages), the repagination of the part included, and the undo of that
// step with the relayout the view's Undo runs (the score laid out twice); and the left-edge marker of the vertical
// ruler dropped with "Minimize reformating" on, which respaces every line of the part and repaginates it.
#include <benchmark/benchmark.h>

#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchMain.h"
#include "editor/KeyState.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "render/QPainterDevice.h"
#include "render/ScorePage.h"
#include "render/SystemRespacer.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationStack.h"

namespace {

constexpr int kQuarterTool = 16403;
constexpr int kMiddleLine = 32772;

// The generated score in a document that records undo steps, with an editor in insert mode on it.
struct TEditingSetup {
    CParlivento4Doc document;
    CSystemKeyState keys;
    std::unique_ptr<CPaletteSet> palettes;
    std::unique_ptr<CScoreEditor> editor;
    QPoint click;
    int column = 0;

    TEditingSetup()
    {
        document.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.columns = testsupport::BenchmarkSize(options.columns, 8);
        column = options.columns / 2;
        testsupport::GenerateScore(*document.GetScore(), options);
        document.CreateTransaction();
        document.GetScore()->Repaginate();
        palettes = std::make_unique<CPaletteSet>(keys);
        palettes->ChooseTool(kQuarterTool);
        editor = std::make_unique<CScoreEditor>(document.GetScore(), document.GetTransaction(), nullptr, *palettes);
        editor->SetZoom(100.0);
    }
    // The view paints before the user can click: the rows around the place are placed on the canvas.
    void PaintAroundClick()
    {
        editor->ValidateIfStale();
        editor->CanvasPointOf(0, column, 16000, kMiddleLine, click);
        constexpr int kSide = 2000;
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter painter(&image);
        CQPainterDevice device(painter);
        editor->Draw(&device, QRect(click - QPoint(kSide, kSide), QSize(2 * kSide, 2 * kSide)));
        editor->CanvasPointOf(0, column, 16000, kMiddleLine, click);
    }
    COperationStack& Stack() { return document.GetUndoStack(); }
};

TEditingSetup& Setup()
{
    static auto* setup = new TEditingSetup;
    return *setup;
}

void BM_ClickInsertsNote(benchmark::State& state)
{
    TEditingSetup& setup = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.PaintAroundClick();
        state.ResumeTiming();
        setup.editor->OnLButtonDown(setup.click, 0);
        setup.editor->EndLeftDrag();
        state.PauseTiming();
        setup.Stack().Undo();
        setup.document.GetScore()->Repaginate();
        state.ResumeTiming();
    }
    state.counters["pages"] = setup.editor->GetScorePageCount();
    state.counters["redo steps"] = static_cast<double>(setup.Stack().GetRedoCount());
}
BENCHMARK(BM_ClickInsertsNote)->Unit(benchmark::kMillisecond);

void BM_UndoInsertedNote(benchmark::State& state)
{
    TEditingSetup& setup = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.PaintAroundClick();
        setup.editor->OnLButtonDown(setup.click, 0);
        setup.editor->EndLeftDrag();
        state.ResumeTiming();
        setup.Stack().Undo();
        setup.document.GetScore()->Repaginate();
        setup.document.GetScore()->Repaginate();
        setup.document.GetScore()->UpdateAllSystems();
    }
}
BENCHMARK(BM_UndoInsertedNote)->Unit(benchmark::kMillisecond);

// The left edge of the first line of the middle page moved 300 page units to the right and back, as a drop of the
// ruler's marker: "Change position" with every line of the part respaced (their measures keep their share of the
// line) and the part repaginated; the undo is outside the timing.
void BM_LeftEdgeDragMinimizeReformating(benchmark::State& state)
{
    TEditingSetup& setup = Setup();
    CScoreEditor& editor = *setup.editor;
    editor.ValidateIfStale();
    editor.MoveTo(editor.GetScorePageCount() / 2, 0, 0);
    editor.ValidateIfStale();
    const std::int32_t margin = editor.GetCurrentPage()->GetLayout().leftMargin;
    for (auto _ : state) {
        editor.ApplyRulerMarker(CScoreEditor::kLeftEdgeMarker, margin + 300);
        state.PauseTiming();
        setup.Stack().Undo();
        setup.document.GetScore()->Repaginate();
        editor.SyncWithScore();
        state.ResumeTiming();
    }
    state.counters["pages"] = editor.GetScorePageCount();
    state.counters["keeps widths"] = CSystemRespacer::KeepsWidths(editor.GetCurrentPart()) ? 1 : 0;
    state.counters["redo steps"] = static_cast<double>(setup.Stack().GetRedoCount());
}
BENCHMARK(BM_LeftEdgeDragMinimizeReformating)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
