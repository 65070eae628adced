// Figures for the page-image window: an A4 page at 300 dpi (bilevel, staves across it) brought on the screen at
// 33 % and at 100 % (the view's update: the zoomed picture and the scroll sizes), and one line drawn on the page
// and read back into it as the line tool applies it (each wanted under 50 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QPainter>

#include "bench/BenchMain.h"
#include "image/ImgBitmap.h"
#include "imageview/ImageDoc.h"
#include "imageview/ImageView.h"
#include "imageview/PageRaster.h"

namespace {

constexpr int kWidth = 2480;  // A4 at 300 dpi
constexpr int kHeight = 3508;

ImgBitmapPtr MakeStavesPage()
{
    ImgBitmapPtr page(ImgNewBilevel(kHeight, kWidth));
    ImgSetXDpi(page.get(), 300);
    ImgSetYDpi(page.get(), 300);
    PageRaster::Draw(page.get(), QRect(0, 0, kWidth, kHeight), [](QPainter& painter) {
        painter.setPen(PageRaster::ToolPen(3, 0));
        for (int staff = 0; staff < 12; ++staff)
            for (int line = 0; line < 5; ++line) {
                const int y = 250 + staff * 260 + line * 25;
                painter.drawLine(150, y, kWidth - 150, y);
            }
    });
    return page;
}

void BM_ShowPageAtZoom(benchmark::State& state)
{
    CImageDoc doc;
    ImgBitmapPtr page = MakeStavesPage();
    doc.AddPage(page);
    CImageView view(&doc);
    view.resize(1000, 800);
    view.SetZoomIndex(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        view.OnUpdate();
        benchmark::DoNotOptimize(view.GetPageBitmap().constBits());
    }
    state.SetLabel(std::to_string(view.GetZoomPercent()) + " %");
}
BENCHMARK(BM_ShowPageAtZoom)->Arg(7)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_ApplyLine(benchmark::State& state)
{
    ImgBitmapPtr page = MakeStavesPage();
    const QPen pen = PageRaster::ToolPen(5, 0);
    for (auto _ : state) {
        // A line across most of the page, as the line tool draws it and reads the page back.
        const QPoint from(200, 300);
        const QPoint to(2200, 3200);
        PageRaster::Draw(page.get(), QRect(from, to).adjusted(-6, -6, 6, 6), [&](QPainter& painter) {
            painter.setPen(pen);
            painter.drawLine(from, to);
        });
        benchmark::DoNotOptimize(ImgGetBits(page.get()));
    }
}
BENCHMARK(BM_ApplyLine)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    return RunBenchmarks(argc, argv);
}
