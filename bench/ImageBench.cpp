// Figures for page images: writing and reading a 300-dpi A4 page as CCITT Group 4 TIFF, turning it by half a
// degree (the new-image rotation and the in-place three-shear rotation used for deskewing), and estimating the
// skew and staff interline of that page tilted by 0.4 degrees; and for the thumbnail control, the grey thumbnail of
// that page in a 150 x 200 control and the search for its music (each wanted under 20 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/BenchMain.h"
#include "image/GearHandles.h"
#include "image/ImgBitmap.h"
#include "image/ImgDib.h"
#include "image/ImgFile.h"
#include "image/ImgOps.h"
#include "image/PreviewWnd.h"
#include "image/SkewEstimate.h"

namespace {

constexpr int kWidth = 2480;   // A4 at 300 dpi
constexpr int kHeight = 3508;

// A page shaped like printed music: groups of five staff lines, note heads and stems, some text.
ImgBitmapPtr MakeScorePage()
{
    ImgBitmapPtr page(ImgNewBilevel(kHeight, kWidth));
    ImgSetXDpi(page.get(), 300);
    ImgSetYDpi(page.get(), 300);
    for (int staff = 0; staff < 12; ++staff) {
        const int top = 250 + staff * 260;
        for (int line = 0; line < 5; ++line) {
            for (int t = 0; t < 3; ++t) {
                std::uint8_t* row = ImgGetRow(page.get(), top + line * 25 + t);
                for (int x = 150; x < kWidth - 150; ++x)
                    DibSetBit(row, x);
            }
        }
        for (int note = 0; note < 40; ++note) {
            const int cx = 250 + note * 52;
            const int cy = top + (note * 37) % 100;
            for (int y = cy - 10; y <= cy + 10; ++y) {
                for (int x = cx - 14; x <= cx + 14; ++x) {
                    if ((x - cx) * (x - cx) * 100 / 196 + (y - cy) * (y - cy) * 100 / 100 <= 100)
                        DibSetBit(ImgGetRow(page.get(), y), x);
                }
            }
            for (int y = cy - 80; y < cy; ++y) {
                for (int x = cx + 12; x < cx + 15; ++x)
                    DibSetBit(ImgGetRow(page.get(), y), x);
            }
        }
    }
    return page;
}

const ImgBitmap* ScorePage()
{
    static ImgBitmapPtr page = MakeScorePage();
    return page.get();
}

// The set pixels of a bilevel page.
std::int64_t InkOf(const ImgBitmap* page)
{
    std::int64_t ink = 0;
    for (int y = 0; y < ImgGetHeight(page); ++y)
        ink += DibCountSetBits(ImgGetRow(page, y), 0, ImgGetWidth(page));
    return ink;
}

// True when `read` holds the pixels of `page`, row by row.
bool SamePixels(const ImgBitmap* read, const ImgBitmap* page)
{
    if (!read || ImgGetWidth(read) != ImgGetWidth(page) || ImgGetHeight(read) != ImgGetHeight(page) ||
        ImgGetBitDepth(read) != 1)
        return false;
    for (int y = 0; y < ImgGetHeight(page); ++y)
        for (int x = 0; x < ImgGetWidth(page); ++x)
            if (DibBit(ImgGetRow(read, y), x) != DibBit(ImgGetRow(page, y), x))
                return false;
    return true;
}

std::string BenchFile()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("parlivento-image-bench-" + std::to_string(::getpid()) + ".tif"))
            .string();
    return path;
}

void BM_WriteGroup4Page(benchmark::State& state)
{
    const ImgBitmap* pages[] = {ScorePage()};
    for (auto _ : state) {
        if (ImgSaveImages(BenchFile(), pages, 1, IMG_SAVE_TIFF_G4) != IMG_OK) {
            state.SkipWithError("the page could not be written");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(BenchFile()));
    std::uint16_t format = 0;
    const ImgShellPtr shell(ImgLoadFile(BenchFile(), &format));
    if (!shell || ImgShellGetCount(shell.get()) != 1 || !SamePixels(ImgShellGetAt(shell.get(), 0), ScorePage()))
        state.SkipWithError("the written file does not read back as the page");
}
BENCHMARK(BM_WriteGroup4Page)->Unit(benchmark::kMillisecond);

void BM_ReadGroup4Page(benchmark::State& state)
{
    const ImgBitmap* pages[] = {ScorePage()};
    if (ImgSaveImages(BenchFile(), pages, 1, IMG_SAVE_TIFF_G4) != IMG_OK) {
        state.SkipWithError("the page could not be written");
        return;
    }
    ImgShellPtr shell;
    for (auto _ : state) {
        std::uint16_t format = 0;
        shell.reset(ImgLoadFile(BenchFile(), &format));
        if (!shell) {
            state.SkipWithError("the page could not be read");
            break;
        }
        benchmark::DoNotOptimize(shell.get());
    }
    std::filesystem::remove(BenchFile());
    if (shell && (ImgShellGetCount(shell.get()) != 1 || !SamePixels(ImgShellGetAt(shell.get(), 0), ScorePage())))
        state.SkipWithError("the page read is not the page written");
}
BENCHMARK(BM_ReadGroup4Page)->Unit(benchmark::kMillisecond);

void BM_RotateHalfDegree(benchmark::State& state)
{
    const std::int64_t ink = InkOf(ScorePage());
    for (auto _ : state) {
        ImgBitmap turned;
        if (Rotate(&turned, ScorePage(), 0.5, true) != IMG_OK) {
            state.SkipWithError("the page could not be turned");
            break;
        }
        benchmark::DoNotOptimize(turned.bits);
        // The turned page keeps about the ink of the page (lines and heads are redrawn, a little thicker or
        // thinner where they cross rows).
        state.PauseTiming();
        const std::int64_t turnedInk = InkOf(&turned);
        state.ResumeTiming();
        if (turnedInk < ink * 9 / 10 || turnedInk > ink * 11 / 10) {
            state.SkipWithError("the turned page lost or gained ink");
            break;
        }
    }
}
BENCHMARK(BM_RotateHalfDegree)->Unit(benchmark::kMillisecond);

void BM_ShearRotateHalfDegree(benchmark::State& state)
{
    ImgBitmap work;
    ImgCopy(&work, ScorePage());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.bits, ScorePage()->bits, static_cast<std::size_t>(work.stride) * kHeight);
        state.ResumeTiming();
        ImgShearRotate(&work, 0.5, 1);
        benchmark::DoNotOptimize(work.bits);
    }
    // The turned page differs from the page and keeps about its ink.
    const std::int64_t ink = InkOf(ScorePage());
    const std::int64_t turnedInk = InkOf(&work);
    if (std::memcmp(work.bits, ScorePage()->bits, static_cast<std::size_t>(work.stride) * kHeight) == 0 ||
        turnedInk < ink * 9 / 10 || turnedInk > ink * 11 / 10)
        state.SkipWithError("the page was not turned");
}
BENCHMARK(BM_ShearRotateHalfDegree)->Unit(benchmark::kMillisecond);

void BM_EstimateSkewAndInterline(benchmark::State& state)
{
    // The page in the holder's working polarity (set bits paper), its lines descending 0.4 degrees to the right.
    ImgBitmap page;
    ImgCopy(&page, ScorePage());
    ImgInvertInPlace(&page);
    ImgShearRotate(&page, 0.4, 1);
    ImgBitmap* cell = &page;
    double angle = 0;
    int interline = 0;
    for (auto _ : state) {
        angle = EstimateSkewAndInterline(&cell, true, &interline, 300);
        benchmark::DoNotOptimize(angle);
    }
    state.counters["angle"] = angle;
    state.counters["interline"] = interline;
    // The page was tilted by 0.4 degrees; its staff lines stand 25 pixels apart.
    if (std::abs(std::abs(angle) - 0.4) > 0.1 || interline < 23 || interline > 27)
        state.SkipWithError("the skew or the interline found is not the page's");
}
BENCHMARK(BM_EstimateSkewAndInterline)->Unit(benchmark::kMicrosecond);

void BM_BilevelThumbnail(benchmark::State& state)
{
    const ImgBitmapPtr page = MakeScorePage();
    const int scale = CPreviewWnd::ComputeScale(QSize(150, 200), QSize(kWidth, kHeight));
    QImage thumbnail;
    for (auto _ : state) {
        thumbnail = CPreviewWnd::RenderBilevelThumbnail(ImgGetBits(page.get()), kWidth, kHeight,
                                                        ImgGetStride(page.get()), scale, true);
        benchmark::DoNotOptimize(thumbnail);
    }
    state.counters["scale"] = scale;
    // The thumbnail fits the control and shows the staves: grey and dark pixels on a light ground.
    int shaded = 0;
    for (int y = 0; y < thumbnail.height(); ++y)
        for (int x = 0; x < thumbnail.width(); ++x)
            shaded += qGray(thumbnail.pixel(x, y)) < 224 ? 1 : 0;
    if (thumbnail.isNull() || thumbnail.width() > 150 || thumbnail.height() > 200 || shaded == 0 ||
        shaded == thumbnail.width() * thumbnail.height())
        state.SkipWithError("the thumbnail does not show the page");
}
BENCHMARK(BM_BilevelThumbnail)->Unit(benchmark::kMillisecond);

const std::uint8_t* PageRow(const void* context, int y)
{
    return ImgGetRow(static_cast<const ImgBitmap*>(context), y);
}

// The two passes of the content search over the whole page, as the thumbnail control runs them.
void BM_ContentDetection(benchmark::State& state)
{
    const ImgBitmapPtr page = MakeScorePage();
    GearRect found;
    for (auto _ : state) {
        found = GearRect{0, 0, kWidth - 1, kHeight - 1};
        if (CPreviewWnd::FindContent(found, page.get(), PageRow))
            CPreviewWnd::FindContent(found, page.get(), PageRow);
        benchmark::DoNotOptimize(found);
    }
    state.counters["top"] = found.top;
    state.counters["bottom"] = found.bottom;
    // The music runs from the first staff's top line (row 250; stems reach higher) to the last staff's bottom line
    // (row 3,212); the search stops a few rows inside the edges of the ink.
    if (found.top < 100 || found.top > 260 || found.bottom < 3200 || found.bottom > 3300) {
        const std::string wrong = "the content found (rows " + std::to_string(found.top) + " to " +
                                  std::to_string(found.bottom) + ") is not the music of the page";
        state.SkipWithError(wrong.c_str());
    }
}
BENCHMARK(BM_ContentDetection)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
