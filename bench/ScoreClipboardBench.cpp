// Figures for selecting and the clipboard on the generated score of 8 staves and 800 columns (about 100 pages): one
// move of a select band that covers a whole page, Select All of the part, Copy of what it selects (the fragment
// made from the part's records), and a barline paste of a fragment of 100 columns with its undo step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchMain.h"
#include "bench/NewViewZoom.h"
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
#include "tests/support/FakeScoreView.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationStack.h"

namespace {

constexpr int kPasteColumns = 100;

// The generated score in a document that records undo steps, with an editor in select mode on it, in a view large
// enough to show a page whole (a band is held inside the view).
struct TClipboardSetup {
    CParlivento4Doc document;
    CSystemKeyState keys;
    testsupport::FakeScoreView view;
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
        view.client = QRect(0, 0, 40000, 40000);
        editor = std::make_unique<CScoreEditor>(document.GetScore(), document.GetTransaction(), &view, *palettes);
        ZoomAsNewView(*editor);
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
        const CSelection* band = setup.editor->GetPendingSelection();
        const bool selected = band && !band->IsEmpty();
        setup.editor->ClearSelection(true);
        setup.editor->EndLeftDrag();
        state.ResumeTiming();
        if (!selected) {
            state.SkipWithError("the band over the page selected nothing");
            break;
        }
    }
}
BENCHMARK(BM_BandMoveOverPage)->Unit(benchmark::kMillisecond);

void BM_SelectAll(benchmark::State& state)
{
    TClipboardSetup& setup = Setup();
    for (auto _ : state) {
        setup.editor->SelectAll(-1, -1, -1);
        state.PauseTiming();
        const bool selected = setup.editor->HasSelection();
        setup.editor->ClearSelection(true);
        state.ResumeTiming();
        if (!selected) {
            state.SkipWithError("Select All selected nothing");
            break;
        }
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

void BM_CopyAll(benchmark::State& state)
{
    TClipboardSetup& setup = Setup();
    const int columns = setup.Part().GetSystemManager()->GetSystemCount();
    int copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup.editor->SelectAll(-1, -1, -1);
        setup.context.ReleaseFragment();
        state.ResumeTiming();
        setup.editor->CopySelection();
        state.PauseTiming();
        copied = setup.context.HasFragment() ? setup.context.GetFragment()->GetSystemManager()->GetSystemCount() : 0;
        state.ResumeTiming();
        if (copied != columns) {
            const std::string error = "the copy holds " + std::to_string(copied) + " of the part's " +
                                      std::to_string(columns) + " columns";
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["fragment columns"] = copied;
}
BENCHMARK(BM_CopyAll)->Unit(benchmark::kMillisecond);

// A generated score of 100 columns (the part of the main one, in a document of its own) copied whole as the user
// copies it, then pasted before column 1 of the main score with the bars inserted; each paste is checked to be one
// undo step that adds the 100 columns, and its undo (outside the timing) to take them out again.
void BM_BarlinePasteOf100Columns(benchmark::State& state)
{
    TClipboardSetup& setup = Setup();
    {
        CParlivento4Doc source;
        source.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.columns = kPasteColumns;
        testsupport::GenerateScore(*source.GetScore(), options);
        source.CreateTransaction();
        source.GetScore()->Repaginate();
        CScoreEditor copier(source.GetScore(), source.GetTransaction(), nullptr, *setup.palettes);
        ZoomAsNewView(copier);
        copier.ValidateIfStale();
        copier.SelectAll(-1, -1, -1);
        copier.CopySelection();
    }
    const CPart* fragment = setup.context.HasFragment() ? setup.context.GetFragment() : nullptr;
    if (!fragment || fragment->GetSystemManager()->GetSystemCount() != kPasteColumns) {
        const std::string error = "the copy made no fragment of the 100 columns but one of " +
                                  std::to_string(fragment ? fragment->GetSystemManager()->GetSystemCount() : 0);
        state.SkipWithError(error.c_str());
        return;
    }
    setup.context.Options().insertBars = 1;
    CSystemManager& grid = *setup.Part().GetSystemManager();
    const int columns = grid.GetSystemCount();
    for (auto _ : state) {
        const std::size_t steps = setup.Stack().GetUndoCount();
        setup.context.Paste(grid, 1, *setup.document.GetTransaction(), false);
        state.PauseTiming();
        const bool pasted = setup.Stack().GetUndoCount() == steps + 1 && grid.GetSystemCount() == columns + kPasteColumns;
        const bool undone = pasted && setup.Stack().Undo() && grid.GetSystemCount() == columns;
        state.ResumeTiming();
        if (!undone) {
            state.SkipWithError(pasted ? "the undo did not take the pasted columns out"
                                       : "the paste was no step of 100 new columns");
            break;
        }
    }
    state.counters["columns"] = columns;
}
BENCHMARK(BM_BarlinePasteOf100Columns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
