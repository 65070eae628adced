// Figures for editing with the mouse: a press with the quarter-note tool that inserts a note into the generated
// score of 8 staves and 800 columns (about 100 pages), the repagination of the part included, and the undo of that
// step with the relayout the view's Undo runs (the score laid out twice); and the left-edge marker of the vertical
// ruler dropped with "Minimize reformating" on, which respaces every line of the part and repaginates it; Edit >
// Transpose of the whole score with its MIDI twin, and the Undo of it.
#include <benchmark/benchmark.h>

#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "bench/NewViewZoom.h"
#include "dialogs/transpose/TransposeCommand.h"
#include "editor/transpose/TransposeEngine.h"
#include "editor/KeyState.h"
#include "editor/PaletteSet.h"
#include "editor/ScoreEditor.h"
#include "render/QPainterDevice.h"
#include "render/ScorePage.h"
#include "render/SystemRespacer.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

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
        ZoomAsNewView(*editor);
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
        const std::size_t steps = setup.Stack().GetUndoCount();
        state.ResumeTiming();
        setup.editor->OnLButtonDown(setup.click, 0);
        setup.editor->EndLeftDrag();
        state.PauseTiming();
        const bool inserted = setup.Stack().GetUndoCount() == steps + 1;
        const bool undone = inserted && setup.Stack().Undo();
        setup.document.GetScore()->Repaginate();
        state.ResumeTiming();
        if (!undone) {
            state.SkipWithError(inserted ? "the inserted note could not be undone" : "the click inserted no note");
            break;
        }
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
        const std::size_t steps = setup.Stack().GetUndoCount();
        setup.editor->OnLButtonDown(setup.click, 0);
        setup.editor->EndLeftDrag();
        const bool inserted = setup.Stack().GetUndoCount() == steps + 1;
        state.ResumeTiming();
        const bool undone = inserted && setup.Stack().Undo();
        setup.document.GetScore()->Repaginate();
        setup.document.GetScore()->Repaginate();
        setup.document.GetScore()->UpdateAllSystems();
        if (!undone || setup.Stack().GetUndoCount() != steps) {
            state.SkipWithError(inserted ? "the undo did not take the inserted note out" : "the click inserted no note");
            break;
        }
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
        const std::size_t steps = setup.Stack().GetUndoCount();
        editor.ApplyRulerMarker(CScoreEditor::kLeftEdgeMarker, margin + 300);
        state.PauseTiming();
        const bool moved = setup.Stack().GetUndoCount() == steps + 1;
        const bool undone = moved && setup.Stack().Undo();
        setup.document.GetScore()->Repaginate();
        editor.SyncWithScore();
        state.ResumeTiming();
        if (!undone) {
            state.SkipWithError(moved ? "the move of the left edge could not be undone" : "the drop moved no left edge");
            break;
        }
    }
    state.counters["pages"] = editor.GetScorePageCount();
    state.counters["keeps widths"] = CSystemRespacer::KeepsWidths(editor.GetCurrentPart()) ? 1 : 0;
    state.counters["redo steps"] = static_cast<double>(setup.Stack().GetRedoCount());
}
BENCHMARK(BM_LeftEdgeDragMinimizeReformating)->Unit(benchmark::kMillisecond);

// The generated score with its MIDI twin in a document that records undo steps, and the transposition of all its
// measures, staff after staff, as Edit > Transpose runs it with stems and rests following: up two fifths from the
// first measure's key (a key change, which changes every measure's key signature too), or up five semitones.
struct TTransposeSetup {
    CParlivento4Doc document;
    std::vector<CMeasure*> measures;
    TTransposeRun run;
    int amount = 0;

    explicit TTransposeSetup(int type)
    {
        MakeGeneratedScoreWithTwin(document);
        const CSystemManager& manager = *document.GetScore()->GetPart(0)->GetSystemManager();
        measures = MeasuresOfRange(manager, 0, manager.GetSystemCount() - 1, -1);
        run.type = type;
        run.oldKey = FirstKey();
        amount = type == transpose::kChangeKey ? 2 : 5;
        run.newKey = type == transpose::kChangeKey ? run.oldKey + amount : run.oldKey;
        run.adjustStems = true;
        run.moveRests = true;
        run.transposeSymbols = true;
    }
    int FirstKey() const
    {
        const CKeySignatureChunk* key = measures.front()->GetKeySignature();
        return !key ? 0 : key->IsFlats() ? -static_cast<int>(key->GetCount()) : static_cast<int>(key->GetCount());
    }
    // The first note of the first measure, as its position word; 0 when there is none.
    std::int32_t FirstNote() const
    {
        for (CMeasureChunk* chunk = measures.front()->GetNextVerticalEvent(nullptr); chunk;
             chunk = measures.front()->GetNextVerticalEvent(chunk))
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                    if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot)))
                        if (stem->GetNoteCount() > 0)
                            return stem->GetNote(0)->GetPosition();
        return 0;
    }
    // One transposition step; false when it did not become one step that moved the first note (and the key).
    bool Transpose()
    {
        const std::size_t steps = document.GetUndoStack().GetUndoCount();
        const std::int32_t note = FirstNote();
        CTransposeEngine engine(measures, run);
        COperationTransaction& transaction = *document.GetTransaction();
        transaction.Begin(44184);
        engine.Transpose(transaction, run.type == transpose::kChangeKey ? run.newKey - run.oldKey : amount,
                         transpose::kUp, false);
        transaction.End();
        return document.GetUndoStack().GetUndoCount() == steps + 1 && FirstKey() == run.newKey && FirstNote() != note;
    }
    // Undo of the transposition; false when it did not put the key and the first note back.
    bool Undo(std::int32_t note)
    {
        return document.GetUndoStack().Undo() && FirstKey() == run.oldKey && FirstNote() == note;
    }
};

TTransposeSetup& TransposeSetup(int type)
{
    static auto* byKey = new TTransposeSetup(transpose::kChangeKey);
    static auto* byPitch = new TTransposeSetup(transpose::kChangePitch);
    return type == transpose::kChangeKey ? *byKey : *byPitch;
}

// Each round transposes the whole score (`timeUndo` false) or undoes that (`timeUndo` true), the other outside the
// timing; the argument is the kind of transposition. The counter operations is the size of the step after its
// merges.
void TransposeFigures(benchmark::State& state, bool timeUndo)
{
    TTransposeSetup& setup = TransposeSetup(static_cast<int>(state.range(0)));
    std::size_t operations = 0;
    for (auto _ : state) {
        if (timeUndo)
            state.PauseTiming();
        const std::int32_t note = setup.FirstNote();
        const bool transposed = setup.Transpose();
        if (const CMultiOperation* step = setup.document.GetUndoStack().GetNewestDone())
            operations = step->GetCount();
        if (timeUndo)
            state.ResumeTiming();
        else
            state.PauseTiming();
        const bool undone = transposed && setup.Undo(note);
        if (!timeUndo)
            state.ResumeTiming();
        if (!transposed || !undone) {
            state.SkipWithError(transposed ? "the undo did not put the score back" : "the transposition made no step");
            break;
        }
    }
    state.counters["measures"] = static_cast<double>(setup.measures.size());
    state.counters["operations"] = static_cast<double>(operations);
}

void BM_TransposeWholeScore(benchmark::State& state)
{
    TransposeFigures(state, false);
}
BENCHMARK(BM_TransposeWholeScore)->Arg(transpose::kChangeKey)->Arg(transpose::kChangePitch)->Unit(benchmark::kMillisecond);

void BM_UndoTransposition(benchmark::State& state)
{
    TransposeFigures(state, true);
}
BENCHMARK(BM_UndoTransposition)->Arg(transpose::kChangeKey)->Arg(transpose::kChangePitch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
