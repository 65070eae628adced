// Figures for selecting and the clipboard on the generated score of 8 staves and 800 columns (about 100 pages): one
// move of a select band that covers a whole page, Select All of the part, Copy of what it selects (the fragment
// made from the part's records), and a barline paste of a fragment of 100 columns with its undo step.
#include <benchmark/benchmark.h>

#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchMain.h"
#include "editor/KeyState.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "editor/ScoreEditorModeHooks.h"
#include "render/QPainterDevice.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PasteContext.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationStack.h"

namespace {

constexpr int kPasteColumns = 100;

// The generated score in a document that records undo steps, with an editor in select mode on it.
struct TClipboardSetup {
    CParlivento4Doc document;
    CSystemKeyState keys;
    std::unique_ptr<CPaletteSet> palettes;
    std::unique_ptr<CScoreEditor> editor;
    CScoreEditorModeHooks hooks;
    CPasteContext context;

    TClipboardSetup()
    {
        document.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.columns = testsupport::BenchmarkSize(options.columns, 8);
        testsupport::GenerateScore(*document.GetScore(), options);
        document.CreateTransaction();
        document.GetScore()->Repaginate();
        palettes = std::make_unique<CPaletteSet>(keys);
        palettes->ModifyModeFlags(EditMode::kExclusive, EditMode::kSelect);
        editor = std::make_unique<CScoreEditor>(document.GetScore(), document.GetTransaction(), nullptr, *palettes);
        editor->SetZoom(100.0);
        CScoreEditor::SetHooks(&hooks);
        CScoreEditor::SetPasteContext(&context);
        context.SetShowOptionsDialog(false);
    }
    // The view paints the first page before the band is dragged over it.
    QRect PaintFirstPage()
    {
        editor->ValidateIfStale();
        const QSize page = editor->GetCurrentPageSize();
        const QPoint origin = editor->GetCurrentPageOrigin(true);
        const QRect area(origin, QSize(page.width(), page.height()));
        QImage image(64, 64, QImage::Format_RGB32);
        QPainter painter(&image);
        CQPainterDevice device(painter);
        editor->Draw(&device, area);
        return area;
    }
    CPart& Part() { return *document.GetScore()->GetPart(0); }
    COperationStack& Stack() { return document.GetUndoStack(); }
};

TClipboardSetup& Setup()
{
    static auto* setup = new TClipboardSetup;
    return *setup;
}

void BM_BandMoveOverPage(benchmark::State& state)
{
    TClipboardSetup& setup = Setup();
    const QRect page = setup.PaintFirstPage();
    for (auto _ : state) {
        state.PauseTiming();
        setup.editor->OnLButtonDown(page.topLeft() + QPoint(2, 2), 0);
        state.ResumeTiming();
        setup.editor->OnMouseMove(page.bottomRight() - QPoint(2, 2), InputFlag::kLeftButton);
        state.PauseTiming();
        setup.editor->ClearSelection(true);
        setup.editor->EndLeftDrag();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BandMoveOverPage)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state)
{
    TClipboardSetup& setup = Setup();
    for (auto _ : state) {
        setup.editor->SelectAll(-1, -1, -1);
        state.PauseTiming();
        setup.editor->ClearSelection(true);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

void BM_CopyAll(benchmark::State& state)
{
    TClipboardSetup& setup = Setup();
    for (auto _ : state) {
        state.PauseTiming();
        setup.editor->SelectAll(-1, -1, -1);
        state.ResumeTiming();
        setup.editor->CopySelection();
    }
    state.counters["fragment columns"] =
        setup.context.HasFragment() ? setup.context.GetFragment()->GetSystemManager()->GetSystemCount() : 0;
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

void BM_BarlinePasteOf100Columns(benchmark::State& state)
{
    TClipboardSetup& setup = Setup();
    setup.editor->SelectAll(0, kPasteColumns - 1, -1);
    setup.document.GetScore()->CountCopySelectedParts();
    setup.context.PrepareFragment(setup.Part(), true, true);
    setup.editor->ClearSelection(true);
    setup.context.Options().insertBars = 1;
    for (auto _ : state) {
        setup.context.Paste(*setup.Part().GetSystemManager(), 1, *setup.document.GetTransaction(), false);
        state.PauseTiming();
        setup.Stack().Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarlinePasteOf100Columns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
