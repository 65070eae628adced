// Figures for the page layout: laying out the generated score of 8 staves and 800 columns (about 100 pages) into
// pages, rows and staff rows, and drawing one of its pages (every row built, staves and objects drawn) into an
// image at 100 % zoom on a 96 dpi screen.
#include <benchmark/benchmark.h>

#include <memory>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "render/QPainterDevice.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr double kScreenZoom = 96.0 * 100 / 9144;  // 100 % on a 96 dpi screen

void BM_LayOutScore(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    for (auto _ : state)
        score.Repaginate();
    const CPart& part = *score.GetPart(0);
    int rows = 0;
    for (int n = 0; n < part.GetPageCount(); ++n)
        rows += part.GetPage(n)->GetRowCount();
    state.counters["pages"] = part.GetPageCount();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LayOutScore)->Unit(benchmark::kMillisecond);

void BM_DrawOnePage(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    score.Repaginate();
    CPart& part = *score.GetPart(0);
    CScorePage& page = *part.GetPage(part.GetPageCount() / 2);
    CScorePainter painter(&score.GetTextStyles());
    painter.SetZoom(kScreenZoom);
    painter.ResetLayout(4);
    page.PlaceOnPainter(painter);
    QImage image(painter.Scale(page.GetWidth()), painter.Scale(page.GetHeight()), QImage::Format_RGB32);
    for (auto _ : state) {
        // Every draw rebuilds the rows' rectangles, as the first draw after a layout does.
        for (int r = 0; r < page.GetRowCount(); ++r)
            page.GetRow(r)->ResetLayout();
        image.fill(Qt::white);
        QPainter qp(&image);
        CQPainterDevice target(qp);
        painter.BeginPaint(&target, false);
        page.Draw(painter, nullptr, nullptr);
        painter.EndPaint();
    }
    state.counters["rows"] = page.GetRowCount();
}
BENCHMARK(BM_DrawOnePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Text styles and lyrics measure their fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!RequireMusicFont())
        return 1;
    return RunBenchmarks(argc, argv);
}
