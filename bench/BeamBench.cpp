// Figures for the beam localizer on an A4 page at 300 dpi with 12 staves of 8 beamed groups each (2 to 4 chords,
// 1 to 3 beam lines, up and down, sloped): the beam search over the traced stem ends, the export of the beams with
// their stems, and the beams erased in the page mask. The stems and their traced ends are made once; each round
// starts from a copy of them.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/StemSetup.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/RecogPageJob.h"
#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::EHeadKind;
using testsupport::TChordSpec;

// Drawn once, at the first call, and then shared by every setup; users must work on copies if they
// change pixels.
const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2);
        for (int s = 0; s < 12; ++s) {
            const testsupport::TStaveSpec& stave = maker.Stave(s);
            // The fullest staves hold 25 chords. With the pitch left free at the start and half a
            // pitch after each group, their last chord stands at 28.5 pitches, inside the 34.
            const double pitch = (stave.right - stave.left) / 34;
            double x = stave.left + pitch;
            for (int g = 0; g < 8; ++g) {
                // Group 4 of stave 3, for example, gets 2 + 7 % 3 = 3 chords and 1 + 4 % 3 = 2
                // beam lines, with stems down because 7 is odd.
                const int size = 2 + (g + s) % 3, lines = 1 + g % 3;
                const bool up = (g + s) % 2 == 0;
                int first = -1;
                for (int c = 0; c < size; ++c) {
                    TChordSpec chord;
                    chord.stave = s;
                    chord.x = x;
                    chord.stem = up ? 1 : -1;
                    chord.heads = {{up ? 6 - c % 2 : 2 + c % 2, up, EHeadKind::kFilled, 0}};
                    // Stems grow with the number of beam lines: 3.5, 4.25 and 5 for one, two and
                    // three.
                    chord.length = 3.5 + 0.75 * (lines - 1);
                    const int k = maker.AddChord(chord);
                    first = first < 0 ? k : first;
                    x += pitch;
                }
                // The last index is reckoned from the first, so the chords of a group must be
                // added one after another with no other chord between. The rise follows g alone
                // and the stem direction g + s, so both directions meet both slopes over the
                // staves.
                maker.AddBeam({.firstChord = first, .lastChord = first + size - 1, .lines = lines,
                               .rise = (g % 2 == 0 ? 0.3 : -0.3) * stave.interline});
                x += 0.5 * pitch;
            }
        }
        return maker.Draw();
    }();
    return page;
}

// A builder that knows every staff and makes nothing: the export's own work is measured.
class CNullBuilder : public IRecogPageBuilder {
public:
    void BeginPage(const std::string&, int, int, int, int) override {}
    void BuildAllSystems(const TStaveTable&) override {}
    void EndPage() override {}
    void ResetCursor(int) override {}
    void ResetStaffCursor(int) override {}
    void CopyCursor(int, int) override {}
    int NextSystem(int, int) override { return 0; }
    int NextStaff(int, int) override { return 0; }
    // This answer is what makes every staff count as known. Nothing is stored, so all lookups
    // answer the same in every round.
    int SeekStaff(int, int) override { return 1; }
    int GetSystemIndex(int) const override { return -1; }
    int GetStaffIndex(int) const override { return -1; }
    int GetCurrentStaffValue(int) const override { return -1; }
    int GetSystemStaffCount(int) const override { return 0; }
    int GetPageSystemCount() const override { return 0; }
};

// Holds all that the search works on: the constructor makes it once and Restore puts back what a
// round changes. The measures are given the addresses of the stave records and buffers in here, so
// a setup must stay in place while its page is used.
struct TBeamSetup {
    std::unique_ptr<CRecogPage> page = std::make_unique<CRecogPage>();
    TStaveTable staves;
    TTransformBuffers buffers;
    std::vector<std::vector<CLocStem>> stems;  // per stave, as the stem stage leaves them
    ImgBitmapPtr picture;
    TRecogPageJob job;

    TBeamSetup()
    {
        page->SetUpPage(Page().image.get());
        page->BuildRunTables();
        CLocContext& set = page->GetLocalizers();
        const auto& specs = Page().truth.staves;
        staves.count = static_cast<int>(specs.size());
        for (std::size_t k = 0; k < specs.size(); ++k) {
            TStaveRecord& stave = staves.records[k];
            stave = LevelStaveRecord(specs[k]);
            CStaveMeasures& m = set.GetStave(static_cast<int>(k)).GetMeasures();
            const auto [w1, w2] = CRecogPage::HeadSizes(4 * stave.lineDistance);
            m.SetStaveParameters(&stave, &page->GetGeometry(), w1, w2, {});
            m.SetTransformBuffers(&buffers);
        }
        // One list for each stave must exist before the chords are sorted into them by stave
        // index.
        stems.resize(specs.size());
        // Stem tables run right to left.
        const auto& chords = Page().truth.chords;
        // Chords were added from left to right in each stave, so the walk from the back gives the
        // order wanted.
        for (auto c = chords.rbegin(); c != chords.rend(); ++c) {
            CLocStem stem;
            stem.Init(&set);
            stem.stemLine = {static_cast<int>(c->stemLeft), static_cast<int>(c->stemTop),
                             static_cast<int>(c->stemRight), static_cast<int>(c->stemBottom)};
            // Tracing reads the stave's measures, so it has to come after the loop that sets them.
            stem.FindStemEnds(set.GetStave(c->stave).GetMeasures());
            stems[static_cast<std::size_t>(c->stave)].push_back(stem);
        }
        // The job gets a copy of the drawn page, so work on its image leaves the shared page as it
        // was. The picture stays the owner; the job only points to it.
        picture.reset(ImgNewEmpty());
        ImgCopy(picture.get(), Page().image.get());
        job.image = picture.get();
    }

    // The stem tables as the stem stage leaves them; the beams emptied.
    void Restore()
    {
        CLocContext& set = page->GetLocalizers();
        set.Beam().RemoveAll();
        for (std::size_t k = 0; k < stems.size(); ++k) {
            CLocStemTable& table = set.GetStave(static_cast<int>(k));
            // Removing from the end keeps the index valid as the count falls.
            while (table.GetCount() > 0)
                table.RemoveAt(table.GetCount() - 1);
            // Inserting at the current count appends, which keeps the stored order from right to
            // left.
            for (const CLocStem& stem : stems[k])
                table.InsertAt(table.GetCount(), stem);
        }
    }
};

void BeamSearchExportAndMask(benchmark::State& state)
{
    TBeamSetup setup;
    CLocContext& set = setup.page->GetLocalizers();
    CPageMask& mask = set.GetPageMask();
    // The mask is built once, outside the timing, and Restore leaves it alone, so later rounds
    // mark on the mask that earlier rounds have marked.
    mask.Build(setup.job, setup.staves, 3);
    mask.SetEnabled(1);
    CNullBuilder builder;
    int beams = 0;
    for (auto _ : state) {
        // Restoring the stems and emptying the beams is kept out of the figure, but is needed
        // before each search so that every round does the same work.
        state.PauseTiming();
        setup.Restore();
        state.ResumeTiming();
        // The search comes first because the count, the marking and the export all use the beams
        // it finds.
        set.Beam().FindBeams();
        beams = set.Beam().GetBeamCount();
        set.Beam().MarkAreas(mask);
        set.Beam().Export(builder, 0);
        benchmark::DoNotOptimize(beams);
    }
    // The count of the last round, to be held against the drawing: 12 staves of 8 groups make 96
    // groups, with 15 beam lines a stave or 180 in all.
    state.counters["beams"] = beams;
}
BENCHMARK(BeamSearchExportAndMask)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
