// Figures for what is read beside the stems of an A4 page at 300 dpi with 12 staves in systems of two, 16 chords of
// one head each per stave: half of the heads with an accidental in front (sharps, flats, naturals, double sharps)
// and a mark above (accent, staccato, tenuto, fermata, strong accent, down-bow). The accidentals of every head and
// every articulation probe (bowings on) at every head.
// Target (with the stem consolidation and the stem export): under 40 ms.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchMain.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/NoteMarks.h"
#include "tests/support/PageMaker.h"

namespace {

struct THead {
    int stave = 0;
    int code = 0;
    TShortRect rect;
};

struct TMarkedPage {
    testsupport::TDrawnPage drawn;
    std::vector<THead> heads;
};

TMarkedPage DrawPage()
{
    constexpr char32_t kHead = 0xE0A4;
    const char32_t accidentals[] = { 0xE262, 0xE260, 0xE261, 0xE263 };
    const char32_t marks[] = { 0xE4A0, 0xE4A2, 0xE4A4, 0xE4C0, 0xE4AC, 0xE610 };
    TMarkedPage page;
    testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2, 0);
    for (int s = 0; s < 12; ++s) {
        const testsupport::TStaveSpec stave = maker.Stave(s);
        const double sp = stave.interline, pitch = (stave.right - stave.left - 4 * sp) / 16;
        for (int k = 0; k < 16; ++k) {
            const int step = 1 + (k * 3) % 7;
            const double x = stave.left + 3 * sp + k * pitch;
            const testsupport::TSignBox box = maker.AddGlyphFrom(s, x, step, kHead);
            if (k % 2 == 0) {
                const char32_t glyph = accidentals[(k / 2) % 4];
                const testsupport::TSignBox probe = maker.GlyphBox(s, 0, step, glyph);
                maker.AddGlyphFrom(s, x - 0.2 * sp - (probe.right - probe.left), step, glyph);
                maker.AddMark(s, (box.left + box.right) / 2, stave.top - 0.5 * sp, true, marks[(k / 2) % 6]);
            }
            TShortRect rect;
            ShortRectSet(rect, static_cast<int>(std::floor(box.left)), static_cast<int>(std::floor(box.top)),
                static_cast<int>(std::ceil(box.right)), static_cast<int>(std::ceil(box.bottom)));
            page.heads.push_back({ s, 136 - step, rect });
        }
    }
    page.drawn = maker.Draw();
    return page;
}

void NoteMarks(benchmark::State& state)
{
    static const TMarkedPage drawn = DrawPage();
    CRecogPage page;
    page.SetUpPage(drawn.drawn.image.get());
    page.BuildRunTables();
    page.FindStaves();
    page.MeasureColumnInk(page.GetStaveTable());
    const TStaveTable& table = page.GetStaveTable();
    if (table.count != 12) {
        state.SkipWithError("the page's staves were not found");
        return;
    }
    for (auto _ : state) {
        int accidentals = 0, marks = 0, k = 0, unmarked = 0;
        for (const THead& head : drawn.heads) {
            const TStaveRecord& stave = table.records[static_cast<std::size_t>(head.stave)];
            TShortRect rects[1] = { head.rect };
            int codes[1] = { head.code };
            accidentals += page.RecognizeNoteAccidentals(rects, codes, stave) ? 1 : 0;
            const TStavePoint lines = CStaveLines::RowsAt(stave, head.rect.left);
            const TProbeScale scale { stave.columnInk, head.rect.Width(), lines.y[0], lines.y[4] };
            TShortRect found[12];
            const int flags = page.ProbeArticulations(head.rect, scale, true, found);
            (k++ % 2 == 0 ? marks : unmarked) += flags != 0 ? 1 : 0;
        }
        state.counters["accidentals"] = accidentals;
        state.counters["marked"] = marks;
        state.counters["unmarked"] = unmarked; // heads without a mark where one was read
    }
}
BENCHMARK(NoteMarks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
