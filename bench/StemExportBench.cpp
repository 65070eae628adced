// Figures for the last stem stages of an A4 page at 300 dpi with 12 staves in systems of two, 16 chords each
// (filled and open heads, chords of two, stems up and down): every other chord with an accidental in front of a
// head (sharps, flats, naturals, double sharps) and a mark beyond its heads (staccato, accent, tenuto, fermata,
// strong accent). The located stems fill the page's stem tables afresh before every pass (not timed); the pass
// runs the stages of the list below on the whole set in order: the clean-up passes over the stem tables (with the
// articulation probes of every stem), the accidentals of every head on the page, and the export of every stem to a
// builder that makes nothing. Further stages take their place in the list.
// Target: under 40 ms.
#include <functional>
#include <string>
#include <vector>

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "bench/StemSetup.h"
#include "recognition/RecogPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::EHeadKind;
using testsupport::TChordSpec;

const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        const char32_t accidentals[] = {0xE262, 0xE260, 0xE261, 0xE263};
        const char32_t marks[] = {0xE4A2, 0xE4A0, 0xE4A4, 0xE4C0, 0xE4AC};
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2);
        for (int s = 0; s < 12; ++s) {
            const testsupport::TStaveSpec& stave = maker.Stave(s);
            const double pitch = (stave.right - stave.left) / 17;
            for (int c = 0; c < 16; ++c) {
                TChordSpec chord;
                chord.stave = s;
                chord.x = stave.left + (c + 1) * pitch;
                const int step = (s * 3 + c * 5) % 11 - 1;
                const bool up = step >= 4;
                chord.stem = up ? 1 : -1;
                const EHeadKind kind = c % 4 == 3 ? EHeadKind::kOpen : EHeadKind::kFilled;
                chord.heads = {{step, up, kind, 0}};
                if (c % 3 == 1)
                    chord.heads.push_back({step + (up ? -2 : 2), up, kind, 0});
                const int k = maker.AddChord(chord);
                if (c % 2 == 0) {
                    maker.AddAccidental(k, 0, accidentals[(c / 2) % 4]);
                    maker.AddChordMark(k, marks[(c / 2) % 5], !up);
                }
            }
        }
        return maker.Draw();
    }();
    return page;
}

// A builder of the page's 12 staves that counts what it is asked to make and makes nothing.
class CCountingBuilder : public IRecogPageBuilder {
public:
    void BeginPage(const std::string&, int, int, int, int) override {}
    void BuildAllSystems(const TStaveTable&) override {}
    void EndPage() override {}
    void ResetCursor(int) override {}
    void ResetStaffCursor(int) override {}
    void CopyCursor(int, int) override {}
    int NextSystem(int, int) override { return 0; }
    int NextStaff(int, int) override { return 0; }
    int SeekStaff(int, int n) override { return n >= 0 && n < 12 ? 1 : 0; }
    int GetSystemIndex(int) const override { return -1; }
    int GetStaffIndex(int) const override { return -1; }
    int GetCurrentStaffValue(int) const override { return -1; }
    int GetSystemStaffCount(int) const override { return 0; }
    int GetPageSystemCount() const override { return 0; }
    CStemChunk* CreateChordEvent(int, int, int, int, bool, CBeamChunkData*) override
    {
        ++chords;
        return reinterpret_cast<CStemChunk*>(&m_token);
    }
    CNoteChunk* CreateNote(int, int, int, const TShortRect&) override
    {
        ++notes;
        return nullptr;
    }

    int chords = 0;
    int notes = 0;

private:
    char m_token = 0;  // the address that stands for every chord made
};

struct TStage {
    const char* name;
    std::function<int(CLocContext&, CCountingBuilder&)> run;  // a count for the figures
};

// Every located stem of every stave, per stave right to left.
std::vector<std::vector<CLocStem>> LocateAll(TStemSetup& setup)
{
    std::vector<std::vector<CLocStem>> stems(static_cast<std::size_t>(setup.Count()));
    for (int k = 0; k < setup.Count(); ++k) {
        CLocRunSearch search;
        setup.FindCandidates(k, search);
        for (int i = 0; i < search.GetCandidates().GetCount(); ++i) {
            CLocStem stem;
            if (setup.Locate(k, search, i, stem))
                stems[static_cast<std::size_t>(k)].push_back(stem);
        }
    }
    return stems;
}

// The page's stem tables filled with the located stems, each stave's measures as the stem stage sets them.
void Fill(TStemSetup& setup, const std::vector<std::vector<CLocStem>>& stems)
{
    CLocContext& set = setup.page->GetLocalizers();
    set.FreeStaves();
    for (int k = 0; k < setup.Count(); ++k) {
        const TStaveRecord& stave = setup.staves[static_cast<std::size_t>(k)];
        const auto [w1, w2] = CRecogPage::HeadSizes(4 * stave.lineDistance);
        set.UpdateStaveMeasures(k, &stave, &setup.page->GetGeometry(), static_cast<std::uint8_t>(w1),
                                static_cast<std::uint8_t>(w2));
        CLocStemTable& table = set.GetStave(k);
        table.GetMeasures().SetTransformBuffers(&set.GetTransformBuffers());
        for (const CLocStem& stem : stems[static_cast<std::size_t>(k)])
            table.InsertAt(table.GetCount(), stem);
    }
}

// f(stem, measures) on every stem of every stave.
int EachStem(CLocContext& set, const std::function<int(CLocStem&, CStaveMeasures&)>& f)
{
    int sum = 0;
    for (int k = 0; k < set.GetStaveCount(); ++k) {
        CLocStemTable& table = set.GetStave(k);
        for (int j = 0; j < table.GetCount(); ++j)
            sum += f(table.GetAt(j), table.GetMeasures());
    }
    return sum;
}

void StemExport(benchmark::State& state)
{
    TStemSetup setup(Page());
    const std::vector<std::vector<CLocStem>> located = LocateAll(setup);
    const std::vector<TStage> stages{
        // The clean-up passes over the stem tables; the articulation probes of every stem run in them.
        {"consolidated",
         [](CLocContext& set, CCountingBuilder&) {
             set.ConsolidateStems();
             return EachStem(set, [](CLocStem&, CStaveMeasures&) { return 1; });
         }},
        {"accidentals",
         [](CLocContext& set, CCountingBuilder&) {
             return EachStem(set, [&](CLocStem& stem, CStaveMeasures& measures) {
                 stem.OrderNotes();
                 return set.GetStages().MeasureNotes(stem, measures, 1);
             });
         }},
        {"exported",
         [](CLocContext& set, CCountingBuilder& builder) {
             set.ExportStems(builder, 0);
             return builder.chords;
         }},
    };
    std::vector<int> counts(stages.size());
    CLocContext& set = setup.page->GetLocalizers();
    int marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Fill(setup, located);
        CCountingBuilder builder;
        state.ResumeTiming();
        for (std::size_t i = 0; i < stages.size(); ++i)
            counts[i] = stages[i].run(set, builder);
        state.PauseTiming();
        marked = EachStem(set, [](CLocStem& stem, CStaveMeasures&) { return stem.flags != 0 ? 1 : 0; });
        state.ResumeTiming();
    }
    std::size_t stems = 0;
    for (const std::vector<CLocStem>& stave : located)
        stems += stave.size();
    state.counters["located"] = static_cast<double>(stems);
    state.counters["marked"] = marked;
    for (std::size_t i = 0; i < stages.size(); ++i)
        state.counters[stages[i].name] = counts[i];
}
BENCHMARK(StemExport)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunDrawingBenchmarks(argc, argv);
}
