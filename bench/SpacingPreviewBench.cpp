// Figures for the Spacing dialog's live preview on the generated score of 8 staves and 800 columns (about 100
// pages): one typed change of a staff's space above, which takes back the open step, records the line's spacing
// again and lays the part out anew, as every keystroke in the dialog does.
#include <benchmark/benchmark.h>

#include <memory>

#include <QApplication>
#include <QLineEdit>

#include "bench/BenchMain.h"
#include "dialogs/document/ENFSpacingDlg.h"
#include "editor/ScoreEditor.h"
#include "platform/Controls.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"

namespace {

void BM_SpacingPreviewChange(benchmark::State& state)
{
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    testsupport::ScoreGeneratorOptions options;
    options.columns = testsupport::BenchmarkSize(options.columns, 8);
    testsupport::GenerateScore(*document.GetScore(), options);
    document.CreateTransaction();
    document.GetScore()->Repaginate();
    CScoreEditor editor(document.GetScore(), document.GetTransaction(), nullptr);
    editor.SetZoom(100.0);
    CENFSpacingDlg dialog;
    dialog.SetEditor(&editor);
    dialog.OnInitDialog();
    if (!dialog.EditCell(0, 3)) {
        state.SkipWithError("no staff row to edit");
        return;
    }
    QLineEdit* top = platform::FindControl<QLineEdit>(&dialog, CENFSpacingDlg::kTopEdit);
    int n = 0;
    for (auto _ : state)
        top->setText(++n % 2 ? QStringLiteral("3.0") : QStringLiteral("4.0"));
    state.counters["pages"] = document.GetScore()->GetPart(0)->GetPageCount();
    dialog.reject();
}
BENCHMARK(BM_SpacingPreviewChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
