// Figures for the Spacing dialog's live preview on the generated score of 8 staves and 800 columns (about 100
// pages): one typed change of a staff's space above, which takes back the open step and records the line's
// spacing again, and the same with the layout of the part that follows the keystrokes.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QLineEdit>

#include "bench/BenchMain.h"
#include "bench/NewViewZoom.h"
#include "dialogs/document/ENFSpacingDlg.h"
#include "editor/ScoreEditor.h"
#include "platform/Controls.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"

namespace {

// The document, editor and dialog of one run: the dialog open on the first line, its first staff's space above
// being edited.
struct SpacingSession {
    SpacingSession()
    {
        document.SetScore(std::make_unique<CScore>());
        testsupport::ScoreGeneratorOptions options;
        options.columns = testsupport::BenchmarkSize(options.columns, 8);
        testsupport::GenerateScore(*document.GetScore(), options);
        document.CreateTransaction();
        document.GetScore()->Repaginate();
        editor = std::make_unique<CScoreEditor>(document.GetScore(), document.GetTransaction(), nullptr);
        ZoomAsNewView(*editor);
        dialog = std::make_unique<CENFSpacingDlg>();
        dialog->SetEditor(editor.get());
        dialog->OnInitDialog();
        editing = dialog->EditCell(0, 3);
        top = platform::FindControl<QLineEdit>(dialog.get(), CENFSpacingDlg::kTopEdit);
    }
    ~SpacingSession() { dialog->reject(); }
    void Type() { top->setText(++n % 2 ? QStringLiteral("3.0") : QStringLiteral("4.0")); }

    CParlivento4Doc document;
    std::unique_ptr<CScoreEditor> editor;
    std::unique_ptr<CENFSpacingDlg> dialog;
    QLineEdit* top = nullptr;
    bool editing = false;
    int n = 0;
};

// One keystroke: the open step taken back and the line's spacing recorded again (the layout waits).
void BM_SpacingPreviewChange(benchmark::State& state)
{
    SpacingSession session;
    if (!session.editing) {
        state.SkipWithError("no staff row to edit");
        return;
    }
    for (auto _ : state)
        session.Type();
    state.counters["pages"] = session.document.GetScore()->GetPart(0)->GetPageCount();
}
BENCHMARK(BM_SpacingPreviewChange)->Unit(benchmark::kMillisecond);

// A keystroke and the layout of the part that shows it.
void BM_SpacingPreviewChangeLaidOut(benchmark::State& state)
{
    SpacingSession session;
    if (!session.editing) {
        state.SkipWithError("no staff row to edit");
        return;
    }
    for (auto _ : state) {
        session.Type();
        session.dialog->FlushLayout();
    }
}
BENCHMARK(BM_SpacingPreviewChangeLaidOut)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
