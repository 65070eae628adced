// Figures for the page-image window: an A4 page at 300 dpi (bilevel, staves across it) brought on the screen at
// 33 % and at 100 % (the view's update: the zoomed picture and the scroll sizes), and one line drawn on the page
// and read back into it as the line tool applies it (each wanted under 50 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QPainter>

#include "bench/BenchMain.h"
#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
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
    // The picture on the screen is the page at the zoom, with the staff lines drawn dark on light paper.
    const QImage& picture = view.GetPageBitmap();
    const int expectedWidth = kWidth * view.GetZoomPercent() / 100;
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        dark += qGray(picture.pixel(picture.width() / 2, y)) < 128 ? 1 : 0;
    if (picture.isNull() || std::abs(picture.width() - expectedWidth) > 2 || dark == 0 || dark > picture.height() / 4)
        state.SkipWithError("the page was not brought on the screen at its zoom");
}
BENCHMARK(BM_ShowPageAtZoom)->Arg(7)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_ApplyLine(benchmark::State& state)
{
    ImgBitmapPtr page = MakeStavesPage();
    const QPen pen = PageRaster::ToolPen(5, 0);
    // The middle of the line, clear of the staves before it is drawn.
    constexpr int kMiddleX = 1200;
    constexpr int kMiddleY = 1750;
    const bool clearBefore = !DibBit(ImgGetRow(page.get(), kMiddleY), kMiddleX);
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
    if (!clearBefore || !DibBit(ImgGetRow(page.get(), kMiddleY), kMiddleX))
        state.SkipWithError("the line did not reach the page");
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
