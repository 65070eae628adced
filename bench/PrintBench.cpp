// Figures for printing: the generated score of 8 staves and 800 columns (about 100 pages) written as a PDF file
// as File > Save as PDF writes it (a high-resolution PDF printer, one page per sheet), after it was laid out into
// pages.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "editor/PrintFiles.h"
#include "score/Score.h"

namespace {

void BM_PrintScoreToPdf(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    score.Repaginate();
    const int pages = static_cast<int>(score.GetAllPages().size());
    const QString path = QDir::temp().filePath(QStringLiteral("parlivento-print-bench-%1.pdf").arg(getpid()));
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        if (!PrintScorePages(score, printer, 1, pages)) {
            state.SkipWithError("the PDF was not written");
            break;
        }
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
    QFile::remove(path);
}
BENCHMARK(BM_PrintScoreToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks<QApplication>(argc, argv);
}
