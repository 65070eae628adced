// Figures for one classification of a symbol picture as a finder makes it: the block cut out of a 300-dpi page,
// inverted, wrapped in a CImage, resampled, measured into its 183 features and scored by the trained tables. A
// segno for the jump-sign classifier, a slashed grace note for the grace-note classifier.
// Target: under 0.2 ms per classification.
#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "image/ImgOps.h"
#include "recognition/symbols/SymbolClassifier.h"
#include "tests/support/PageMaker.h"

namespace {

struct TSymbolPage {
    testsupport::TDrawnPage drawn;
    int left = 0, top = 0, width = 0, height = 0;  // the block to cut out
};

// A stave at 300 dpi (20-pixel spacing) with a segno above it, or a grace note on it; the block is the sign's box.
const TSymbolPage& Page(bool grace)
{
    static const TSymbolPage pages[2] = {
        [] {
            TSymbolPage page;
            testsupport::CPageMaker maker(600, 400, 300);
            maker.AddStave({50, 550, 200, 20, 2, 5});
            const testsupport::TSignBox box = maker.AddMark(0, 300, 180, true, 0xE047);
            page.drawn = maker.Draw();
            page.left = static_cast<int>(box.left), page.top = static_cast<int>(box.top);
            page.width = static_cast<int>(box.right - box.left) + 1, page.height = static_cast<int>(box.bottom - box.top) + 1;
            return page;
        }(),
        [] {
            TSymbolPage page;
            testsupport::CPageMaker maker(600, 400, 300);
            maker.AddStave({50, 550, 200, 20, 2, 5});
            testsupport::TChordSpec chord;
            chord.x = 300;
            chord.heads = {{5, true, testsupport::EHeadKind::kFilled, 0}};
            chord.length = 2.4;
            chord.size = 0.65;
            chord.flags = 1;
            chord.slash = true;
            maker.AddChord(chord);
            page.drawn = maker.Draw();
            page.left = 288, page.top = 200 + 50 - 48, page.width = 25, page.height = 56;
            return page;
        }(),
    };
    return pages[grace ? 1 : 0];
}

template <class Classifier>
void Classify(benchmark::State& state, bool grace)
{
    const TSymbolPage& page = Page(grace);
    char answer = 0;
    for (auto _ : state) {
        ImgBitmapPtr crop(ImgCopyRect(page.drawn.image.get(), page.left, page.top, page.width, page.height));
        ImgInvertInPlace(crop.get());
        const CImage image(crop.get());
        answer = Classifier().Classify(&image);
        benchmark::DoNotOptimize(answer);
    }
    state.SetLabel(std::string("answer ") + answer);
}

void JumpSign(benchmark::State& state)
{
    Classify<CJumpSignClassifier>(state, false);
}

void GraceNote(benchmark::State& state)
{
    Classify<CGraceNoteClassifier>(state, true);
}

BENCHMARK(JumpSign)->Unit(benchmark::kMicrosecond);
BENCHMARK(GraceNote)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
