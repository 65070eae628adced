// Figures for the score painter: a full A4 page of 12 five-line staves with its glyphs (heads, stems with flags,
// rests, accidentals, clefs, signatures) and barlines drawn into an image: 400 glyphs at 100 % zoom on a 96 dpi
// screen, and a dense page of 2,000 glyphs at 300 dpi as a printer or a page picture draws it.
#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "render/GlyphTable.h"
#include "render/QPainterDevice.h"
#include "render/ScorePainter.h"

namespace {

// The zoom that shows a page inch as `dpi` device pixels (9144 page units per inch).
constexpr double ZoomForDpi(int dpi)
{
    return dpi * 100.0 / 9144;
}
constexpr int kPageWidth = 75600;                  // A4 in page units (9144 per inch)
constexpr int kPageHeight = 106900;
constexpr int kLineSpacing = 630;  // 1.75 mm between staff lines
constexpr int kStaves = 12;

struct TPage {
    CScorePainter painter;
    std::vector<char> keys = std::vector<char>(kStaves);
    int glyphs;

    TPage(int dpi, int glyphCount) : glyphs(glyphCount)
    {
        painter.SetZoom(ZoomForDpi(dpi));
        painter.ResetLayout(4);
        painter.AddPage(nullptr, kPageWidth, kPageHeight, 5000, 6000, 5000, 6000, 0, 0, false);
        for (int i = 0; i < kStaves; ++i)
            painter.AddStaff(i, Key(i), 0, 2800, 5, kLineSpacing, 2800, 1, false, false, true, true, false, {});
    }
    const CPageStaff* Key(int i) const { return reinterpret_cast<const CPageStaff*>(&keys[i]); }

    // Staff lines and barlines of four measures per staff, then the glyphs spread over the staves.
    void Draw(IPaintDevice& device)
    {
        painter.BeginPaint(&device, false);
        painter.PushColour(0x08, -1, 0);
        const int usable = kPageWidth - 10000;
        const int perStaff = glyphs / kStaves + 1;
        int drawn = 0;
        for (int staff = 0; staff < kStaves; ++staff) {
            painter.SelectStaff(Key(staff));
            const int origin = painter.LoadStaffOrigin();
            painter.DrawMeasureStaff(usable, false, false, false, false);
            for (int bar = 1; bar <= 4; ++bar) {
                painter.SetOrigin(origin + bar * usable / 4);
                painter.DrawBarline(bar == 4 ? 3 : 1, false, bar == 4);
                painter.SetOrigin(origin);
            }
            painter.DrawClef(1, 300, 32770, false);
            painter.DrawKeySignature(2200, 0x80, 0, nullptr, 1, std::array<std::int32_t, 1>{32776}.data());
            painter.DrawTimeSignature(4000, 4, 4);
            drawn += 3;
            for (int n = 0; n < perStaff - 3 && drawn < glyphs; ++n) {
                const int x = 6500 + n * (usable - 7000) / perStaff;
                const std::int32_t step = 32766 + (n * 5) % 13;
                switch (n % 4) {
                case 0:
                    painter.DrawNoteHead(x, 4, step, false, 0);
                    break;
                case 1:
                    painter.DrawNoteHead(x, 5, step, false, 0);
                    painter.DrawStem(x + 700, 5, step, step, 0x700, false, 0);  // the flag is a glyph
                    ++drawn;
                    break;
                case 2:
                    painter.DrawRest(x, 4 + n % 3, 32772);
                    break;
                default:
                    painter.DrawAccidental(x, step, 0x20);
                    break;
                }
                ++drawn;
            }
        }
        painter.PopAll(1);
        painter.EndPaint();
    }
};

// Arguments: the device's dots per inch and the number of glyphs on the page. Each page is drawn on a blank
// picture with a painter and paint device of its own, as a view's paint or a printed page does; blanking the
// picture is not counted (BM_BlankPage measures it).
void BM_DrawFullPage(benchmark::State& state)
{
    TPage page(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    QImage image(page.painter.Scale(kPageWidth), page.painter.Scale(kPageHeight), QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        image.fill(Qt::white);
        state.ResumeTiming();
        QPainter qp(&image);
        CQPainterDevice device(qp);
        page.Draw(device);
        qp.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * page.glyphs);
    state.counters["pixels"] = image.width() * image.height();
    // The staves were drawn: at least their five lines each make dark rows.
    int darkRows = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        darkRows += std::any_of(row, row + image.width(), [](QRgb pixel) { return qGray(pixel) < 128; }) ? 1 : 0;
    }
    if (darkRows < kStaves * 5)
        state.SkipWithError("the page's staves were not drawn");
}
BENCHMARK(BM_DrawFullPage)->Args({96, 400})->Args({300, 2000})->Unit(benchmark::kMillisecond);

// Blanking the picture of a page, for comparison: at 300 dpi the 35 MB of an A4 picture are a memory-bound cost
// of their own, whatever is drawn on them. Argument: dots per inch.
void BM_BlankPage(benchmark::State& state)
{
    CScorePainter painter;
    painter.SetZoom(ZoomForDpi(static_cast<int>(state.range(0))));
    QImage image(painter.Scale(kPageWidth), painter.Scale(kPageHeight), QImage::Format_RGB32);
    image.fill(Qt::black);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.constBits());
    }
    if (image.pixel(0, 0) != qRgb(255, 255, 255) || image.pixel(image.width() - 1, image.height() - 1) != qRgb(255, 255, 255))
        state.SkipWithError("the picture was not blanked");
}
BENCHMARK(BM_BlankPage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
