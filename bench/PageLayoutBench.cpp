// Figures for the page layout: laying out the generated score of 8 staves and 800 columns (about 100 pages) into
// pages, rows and staff rows, and drawing one of its pages (every row built, staves and objects drawn) into an
// image at 100 % zoom on a 96 dpi screen; and Page Setup given to every part of it (Letter portrait and A4 landscape
// in turn, as one step with undo), the layout into pages included, with and without keeping the columns' shares;
// and the refresh after the document's preferences were applied (measures renumbered, the systems' parameters and
// measures recomputed, every staff's column grids run; the target is under 0.5 s).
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
#include "score/ModelDocument.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"

namespace {

constexpr double kScreenZoom = 96.0 * 100 / 9144;  // 100 % on a 96 dpi screen

void BM_LayOutScore(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    for (auto _ : state) {
        score.Repaginate();
        if (score.GetPart(0)->GetPageCount() == 0) {
            state.SkipWithError("the score was laid out on no page");
            return;
        }
    }
    const CPart& part = *score.GetPart(0);
    int rows = 0;
    for (int n = 0; n < part.GetPageCount(); ++n)
        rows += part.GetPage(n)->GetRowCount();
    state.counters["pages"] = part.GetPageCount();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_LayOutScore)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterPreferences(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    for (auto _ : state)
        score.RefreshAfterPreferences();
    state.counters["systems"] = score.GetPart(0)->GetSystemManager()->GetSystemCount();
}
BENCHMARK(BM_RefreshAfterPreferences)->Unit(benchmark::kMillisecond);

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
    // The page drawn shows music: some pixel of it is not white.
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = image.pixel(x, y) != qRgb(255, 255, 255);
    if (!inked)
        state.SkipWithError("the page was drawn blank");
    state.counters["rows"] = page.GetRowCount();
}
BENCHMARK(BM_DrawOnePage)->Unit(benchmark::kMillisecond);

// The part's templates with every fixed format on `paper` in `orientation`.
CPageTemplates OnPaper(CPageTemplates templates, std::int32_t paper, std::int32_t orientation)
{
    templates.SetPaper(paper, orientation);
    for (int n = CPageTemplates::kCentre; n <= CPageTemplates::kRight; ++n) {
        CPageLayout layout = templates.GetFixedLayout(n);
        layout.SetPaper(paper, orientation);
        templates.SetAt(n, layout);
    }
    return templates;
}

void BM_PageSetupEveryPart(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    CModelDocument& document = *score.GetDocument();
    COperationTransaction& transaction =
        document.GetTransaction() ? *document.GetTransaction() : document.CreateTransaction();
    const CPageTemplates original = score.GetPart(0)->GetPageTemplates();
    const CPageTemplates landscape = OnPaper(original, CPageLayout::kA4, CPageLayout::kLandscape);
    const bool keepWidths = state.range(0) != 0;
    bool turned = false;
    for (auto _ : state) {
        turned = !turned;
        transaction.Begin(44135);
        score.ApplyPageTemplates(transaction, turned ? landscape : original, keepWidths, nullptr);
        transaction.End();
        score.Repaginate();
        state.PauseTiming();
        const bool applied = document.GetUndoStack().CanUndo() && score.GetPart(0)->GetPageCount() > 0;
        document.GetUndoStack().Clear();
        state.ResumeTiming();
        if (!applied) {
            state.SkipWithError("the page setup made no step or left no page");
            break;
        }
    }
    state.counters["pages"] = score.GetPart(0)->GetPageCount();
}
BENCHMARK(BM_PageSetupEveryPart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
