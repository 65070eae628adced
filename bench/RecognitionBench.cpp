// Figures for the first layer of recognition on an A4 page at 300 dpi with 12 staves in systems of two (barlines,
// joins, a few heads and a little noise): encoding the row runs, the column runs, the long horizontal runs of
// staff detection, and the whole of staff detection with the system grouping; then the staff stages whole (both run
// tables and staff detection) on such a page level, turned a little and turned far enough to be levelled first;
// and a whole page recognised into its page score by one worker's recogniser and builder (without symbols); the
// barline finder and the export of the barlines into the page score; the page mask of the symbol stage; both zone
// passes of the zone scanner; the key signatures and start signs of the symbol stage; and the acceptance pages
// (generated scores of several instruments drawn on A4, clean and degraded) recognised whole as File > Recognize...
// recognises a page, with the notes' precision, recall and F1 against the drawn score; and one-page pieces of the
// engraved corpus (real music set by another program in other music fonts) recognised the same way, with the
// notes' F1 against their MusicXML.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// Before Qt's headers: the signs buffer has a member named as one of Qt's keywords.
#include "recognition/symbols/SymbolWork.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "bench/BenchMain.h"
#include "image/GearHandles.h"
#include "image/ImgFile.h"
#include "recogbuild/RecogBatch.h"
#include "recogbuild/RecogBatchHost.h"
#include "recogbuild/RecogMeasureCheck.h"
#include "recognition/RecogList.h"
#include "score/ModelDocument.h"
#include "shell/RecognitionJob.h"
#include "recogbuild/RecogBuilder.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "score/Score.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/PageMaker.h"
#include "tools/MeasureMusicComparison.h"
#include "tools/MusicXmlTruth.h"
#include "tools/RecognitionEvaluation.h"
#include "tools/RecognitionProbe.h"
#include "tools/ScoreMusic.h"

namespace {

const testsupport::TDrawnPage& Page()
{
    static const testsupport::TDrawnPage page = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2, 4);
        maker.SetTilt(0.2);
        maker.SetNoise({.seed = 3, .flipRate = 0.0005});
        return maker.Draw();
    }();
    return page;
}

// One of the two encoders of the run image, on the whole page.
void Encode(benchmark::State& state, int (CRunImage::*build)(const TPageGeometry&, const std::uint8_t*))
{
    CRecogPage page;
    page.SetUpPage(Page().image.get());
    const std::int16_t sixth = page.GetSixth(), unit = page.GetUnit();
    CRunImage runs(&page.GetGeometry(), &sixth, &unit);
    for (auto _ : state)
        benchmark::DoNotOptimize((runs.*build)(page.GetGeometry(), ImgGetBits(Page().image.get())));
}
BENCHMARK_CAPTURE(Encode, RowRuns, &CRunImage::BuildRowRuns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, ColumnRuns, &CRunImage::BuildColumnRuns)->Unit(benchmark::kMillisecond);

void LongRuns(benchmark::State& state)
{
    CRecogPage page;
    page.SetUpPage(Page().image.get());
    page.BuildRunTables();
    TLongRunTable table;
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.FindLongRuns(table));
        state.counters["records"] = table.count;
    }
}
BENCHMARK(LongRuns)->Unit(benchmark::kMillisecond);

void FindStaves(benchmark::State& state)
{
    CRecogPage page;
    page.SetUpPage(Page().image.get());
    page.BuildRunTables();
    for (auto _ : state) {
        benchmark::DoNotOptimize(page.FindStaves());
        state.counters["staves"] = page.GetStaveTable().count;
    }
}
BENCHMARK(FindStaves)->Unit(benchmark::kMillisecond);

// The page turned by a tenth of the argument in degrees.
const testsupport::TDrawnPage& TurnedPage(int tenths)
{
    static std::map<int, testsupport::TDrawnPage> pages;
    auto it = pages.find(tenths);
    if (it == pages.end()) {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2, 4);
        maker.SetTilt(tenths / 10.0);
        maker.SetNoise({.seed = 3, .flipRate = 0.0005});
        it = pages.emplace(tenths, maker.Draw()).first;
    }
    return it->second;
}

// Run tables and staff detection of one page, as a page recogniser runs them.
void StaffStages(benchmark::State& state)
{
    const testsupport::TDrawnPage& drawn = TurnedPage(static_cast<int>(state.range(0)));
    CRecogPage page;
    for (auto _ : state) {
        page.SetUpPage(drawn.image.get());
        page.BuildRunTables();
        benchmark::DoNotOptimize(page.FindStaves());
        state.counters["staves"] = page.GetStaveTable().count;
    }
}
BENCHMARK(StaffStages)->Arg(0)->Arg(2)->Arg(7)->Arg(-10)->Unit(benchmark::kMillisecond);

// The whole page as a worker recognises it: run tables, staves, the page's systems built into a fresh page score
// (barlines and heads drawn; the symbol stage has nothing to find yet). Target: under 0.2 s.
void RecognizePage(benchmark::State& state)
{
    const testsupport::TDrawnPage& drawn = TurnedPage(0);
    CRecogPage page;
    for (auto _ : state) {
        CRecogBuilder builder(std::make_unique<CScore>(), true);
        builder.CreatePart();
        TRecogPageJob job;
        job.image = drawn.image.get();
        job.page = 1;
        benchmark::DoNotOptimize(page.RecognizePage(job, builder, nullptr));
        state.counters["systems"] = builder.GetStatistics().totalSystems;
    }
}
BENCHMARK(RecognizePage)->Unit(benchmark::kMillisecond);

// The barline finder of that page and the export of its barlines into a fresh page score. Target: under 30 ms.
void Barlines(benchmark::State& state)
{
    const testsupport::TDrawnPage& drawn = TurnedPage(0);
    CRecogPage page;
    page.SetUpPage(drawn.image.get());
    page.PrepareRunTables();
    const TStaveTable staves = page.GetStaveTable();
    for (auto _ : state) {
        state.PauseTiming();
        page.GetStaveTable() = staves;
        std::fill(page.GetStaveBarlines().begin(), page.GetStaveBarlines().end(), TBarlineRow{});
        std::fill(page.GetSpaceBarlines().begin(), page.GetSpaceBarlines().end(), TBarlineRow{});
        CRecogBuilder builder(std::make_unique<CScore>(), true);
        builder.CreatePart();
        builder.BeginPage({}, 1, drawn.truth.width, drawn.truth.height, 300);
        state.ResumeTiming();
        TStaveTable& table = page.GetStaveTable();
        benchmark::DoNotOptimize(page.GetBarlines(table));
        builder.BuildAllSystems(table);
        benchmark::DoNotOptimize(page.AlignSystemBarlines(table, builder));
        state.counters["rows"] = page.GetStaveBarlines()[0].Count();
    }
}
BENCHMARK(Barlines)->Unit(benchmark::kMillisecond);

// The page mask as the symbol stage uses it on that page: built with 8 boxes per staff-line segment, 2,000 found
// symbols erased, the staff lines painted back and both run tables re-encoded. Target: under 40 ms.
void PageMask(benchmark::State& state)
{
    const testsupport::TDrawnPage& drawn = TurnedPage(0);
    CRecogPage page;
    page.SetUpPage(drawn.image.get());
    page.PrepareRunTables();
    const TStaveTable& staves = page.GetStaveTable();
    const std::int16_t sixth = page.GetSixth(), unit = page.GetUnit();
    CRunImage runs(&page.GetGeometry(), &sixth, &unit);
    ImgBitmapPtr picture(ImgNewEmpty());
    std::vector<TLocRect> found;
    const int width = drawn.truth.width, height = drawn.truth.height;
    for (int i = 0; i < 2000; ++i) {
        const int x = (i * 7919) % (width - 40), y = (i * 104729) % (height - 60);
        found.push_back({x, y, x + 4 + i % 24, y + 8 + i % 40});
    }
    for (auto _ : state) {
        state.PauseTiming();
        ImgCopy(picture.get(), drawn.image.get());
        TRecogPageJob job;
        job.image = picture.get();
        CPageMask mask(&runs);
        state.ResumeTiming();
        mask.Build(job, staves, 3);
        mask.SetEnabled(1);
        for (const TLocRect& rect : found)
            mask.EraseRect(rect);
        mask.PaintStaffLineBoxes();
        benchmark::DoNotOptimize(mask.RebuildRuns());
        state.counters["boxes"] = static_cast<double>(mask.GetBoxes().size());
    }
}
BENCHMARK(PageMask)->Unit(benchmark::kMillisecond);

// Both zone passes of the zone scanner on an A4 page of 12 staves with 4 measures each holding rests (whole,
// half, quarter, eighth) and heads with stems: the first pass between the staves, the second on the whole page.
// Target: under 25 ms.
void ZonePasses(benchmark::State& state)
{
    static const testsupport::TDrawnPage drawn = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2, 2);
        for (int s = 0; s < 12; ++s)
            for (int bar = 0; bar < 4; ++bar) {
                const double x = 0.6 * 300 + 60 + bar * (7.07 * 300 / 4);
                maker.AddGlyph(s, x + 300, 2, 0xE4E3);
                maker.AddGlyph(s, x + 360, 4, 0xE4E4);
                maker.AddGlyph(s, x + 420, 4, 0xE4E5);
                maker.AddGlyph(s, x + 480, 4, 0xE4E6);
            }
        maker.SetNoise({.seed = 3, .flipRate = 0.0005});
        return maker.Draw();
    }();
    CRecogPage page;
    page.SetUpPage(drawn.image.get());
    page.BuildRunTables();
    page.FindStaves();
    TRecogPageJob job;
    job.image = drawn.image.get();
    for (auto _ : state) {
        page.RunFirstZonePass(job, page.GetStaveTable());
        page.GetLocalizers().GetStages().RunSecondZonePass(page.GetLocalizers(), job, page.GetStaveTable());
        state.counters["rests"] = page.GetLocalizers().Rest().GetCount();
        state.PauseTiming();
        page.GetLocalizers().RemoveAll();
        state.ResumeTiming();
    }
}
BENCHMARK(ZonePasses)->Unit(benchmark::kMillisecond);

// The key signatures and the start signs (time signatures voted per system) of an A4 page of 12 staves in systems
// of two, 4 measures each: every stave opens with a treble clef, three flats and 3/4. The clefs are given as the
// clef stage finds them. Target: under 15 ms together with the clefs.
void KeysAndStartSigns(benchmark::State& state)
{
    static std::vector<TShortRect> clefs;
    static const testsupport::TDrawnPage drawn = [] {
        testsupport::CPageMaker maker = testsupport::CPageMaker::A4(300, 12, 2, 0);
        for (int s = 0; s < 12; ++s) {
            const double x = maker.Stave(s).left + 8;
            maker.AddGlyph(s, x, 6, 0xE050);
            const testsupport::TSignBox box = maker.GlyphBox(s, x, 6, 0xE050);
            TShortRect r;
            ShortRectSet(r, static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.right) + 1,
                         static_cast<int>(box.bottom) + 1);
            clefs.push_back(r);
            const auto key = maker.AddKeySignature(s, box.right + 12, 1, 3, true);
            maker.AddTimeSignature(s, key.back().right + 16, 3, 4);
        }
        maker.SetNoise({.seed = 3, .flipRate = 0.0005});
        return maker.Draw();
    }();
    CRecogPage page;
    page.SetUpPage(drawn.image.get());
    page.BuildRunTables();
    page.FindStaves();
    TStaveTable& table = page.GetStaveTable();
    CSymbolStages& stages = page.GetLocalizers().GetStages();
    for (auto _ : state) {
        TSignsBuffer signs;
        signs.Allocate(4, table.count);
        for (int s = 0; s < table.count; ++s)
            signs.refs.push_back({s, s / 2});
        int keys = 0;
        for (int s = 0; s < table.count && s < static_cast<int>(clefs.size()); ++s) {
            table.current = s;
            TSignsSlot& slot = signs.Slot(0, s);
            slot.clef = 1;
            slot.rects[0] = clefs[static_cast<std::size_t>(s)];
            slot.rects[1] = slot.rects[0];
            slot.key = static_cast<std::int16_t>(stages.RecognizeKeySignature(page, table, s, 1, 1, &slot.rects[1]));
            keys += slot.key != 0 ? 1 : 0;
        }
        stages.RecognizeSystemStartSigns(page, table, 0, 0, signs);
        state.counters["keys"] = keys;
        state.counters["times"] = page.GetLocalizers().TimeSign().GetCount();
        state.PauseTiming();
        page.GetLocalizers().RemoveAll();
        state.ResumeTiming();
    }
}
BENCHMARK(KeysAndStartSigns)->Unit(benchmark::kMillisecond);

// An acceptance page (seed, 1 for degraded) recognised as the recognition batch of File > Recognize... does it with
// one worker: the page read from its TIFF file, run tables, staves, systems, barlines, ossias, the whole symbol stage
// and the page score merged into a new score. Counters: the notes' precision, recall and F1 against the drawn score
// (0 when the page fails). Target: under 0.5 s a page.
void RecognizeAcceptancePage(benchmark::State& state)
{
    struct TPage {
        recogeval::TTruthPages truth;
        std::string tiff;
    };
    // The program's settings published, as the program runs with them (the page layout and the recognised score
    // read them).
    static const recogeval::CFactorySettings settings;
    static QTemporaryDir folder;
    static std::map<std::pair<int, int>, TPage> pages;
    const auto key = std::make_pair(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto it = pages.find(key);
    if (it == pages.end()) {
        TPage page{recogeval::MakeSeedPages(static_cast<unsigned>(key.first), key.second != 0, 300), {}};
        page.tiff = (folder.path() + QStringLiteral("/page-%1-%2.tif").arg(key.first).arg(key.second)).toStdString();
        if (page.truth.pages.empty() || !recogeval::WriteTiff(page.truth, page.tiff)) {
            state.SkipWithError("the page cannot be drawn or written");
            return;
        }
        it = pages.emplace(key, std::move(page)).first;
    }
    const TRecogOptions options = recogeval::AcceptanceOptions();
    scorecompare::TComparison figures;
    for (auto _ : state) {
        const recogeval::TPageRecognition found = recogeval::RecognizeTiffPage(it->second.tiff, 1, options);
        state.PauseTiming();
        figures = recogeval::ComparePage(it->second.truth, 0, found);
        state.ResumeTiming();
    }
    state.counters["precision"] = figures.notes.Precision();
    state.counters["recall"] = figures.notes.Recall();
    state.counters["F1"] = figures.notes.F1();
}
BENCHMARK(RecognizeAcceptancePage)
    ->ArgNames({"seed", "degraded"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        const int seeds = testsupport::BenchmarkSize(8, 1);
        for (int degraded = 0; degraded < 2; ++degraded)
            for (int seed = 1; seed <= seeds; ++seed)
                if (degraded == 0 || seeds > 1)
                    b->Args({seed, degraded});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Pages of the engraved corpus: the one-page pieces (a page of a string quartet, four staves a system, 14 to 18
// measures), then the first page of the piece whose pages are the slowest (a chorus of four staves with lyrics, a
// treble clef with an 8 below); and the page sets they are recognised in.
struct TEngravedPage {
    const char* piece;
    bool whole;  // the piece's only page: its figures are counted against the whole truth
};
constexpr TEngravedPage kEngravedPages[] = {
    {"schumann-sq-no-1-op-41-no-1-mvt2-m0-15", true},
    {"elgar-sq-op-83-mvt2-m1-16", true},
    {"glinka-sq-mvt4-m0-14", true},
    {"grieg-sq-no-1-op-27-mvt2-m1-14", true},
    {"andree-sq-in-a-major-mvt4-m1-16", true},
    {"brahms-sq-no-2-op-51-no-2-mvt3-m0-15", true},
    {"beethoven-sq-no-4-op-18-no-4-mvt2-m1-16", true},
    {"saint-georges-sq-in-d-major-op-1-no-6-mvt1-excerpt", true},
    {"johnson-lift-every-voice-and-sing", false},
};
constexpr const char* kEngravedSets[] = {"leipzig", "bravura", "leipzig-degraded"};

// A page of the engraved corpus recognised as the recognition batch of File > Recognize... does it with one
// worker. Counters: the measures found and, for a one-page piece, the notes' F1 against the piece's MusicXML,
// strict and with the measures paired. Target: under 0.5 s a page.
void RecognizeEngravedPage(benchmark::State& state)
{
    static const recogeval::CFactorySettings settings;
    const TEngravedPage& which = kEngravedPages[state.range(0)];
    const std::string piece = which.piece;
    const std::string set = kEngravedSets[state.range(1)];
    const std::string folder = PARLIVENTO_ENGRAVED_DIR;
    const std::string page = folder + "/pages/" + set + "/" + piece + "/page-1.tif";
    measuremusic::TMusic truth;
    std::string error;
    if (!musicxmltruth::ReadMusicXmlFile(folder + "/musicxml/" + piece + ".musicxml", truth, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const TRecogOptions options = recogeval::AcceptanceOptions();
    measuremusic::TMusicComparison figures;
    for (auto _ : state) {
        const recogeval::TPageRecognition found = recogeval::RecognizePages({{page, 1}}, options);
        state.PauseTiming();
        if (!found.score) {
            state.SkipWithError(("the page is not recognised: " + page).c_str());
            return;
        }
        figures = measuremusic::CompareMusic(truth, scorecompare::ReadScoreMusic(*found.score));
        state.ResumeTiming();
    }
    state.SetLabel(set + " " + piece);
    state.counters["measures"] = figures.foundMeasures;
    if (which.whole) {
        state.counters["strict"] = figures.notesStrict.F1();
        state.counters["paired"] = figures.notesPaired.F1();
    }
}
BENCHMARK(RecognizeEngravedPage)
    ->ArgNames({"piece", "set"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        const int pieces = testsupport::BenchmarkSize(static_cast<int>(std::size(kEngravedPages)), 1);
        const int sets = testsupport::BenchmarkSize(static_cast<int>(std::size(kEngravedSets)), 1);
        for (int set = 0; set < sets; ++set)
            for (int piece = 0; piece < pieces; ++piece)
                b->Args({piece, set});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The measure check of a recognised page's score (recogbuild/RecogMeasureCheck.h) with "Implied" on, run again on
// the page of the engraved corpus that File > Recognize... made (the measures it left unfilled are searched through
// again, the costly part). Counters: the measures checked and the check's time as a share of the page's whole
// recognition, the check included. Target: under 0.1 of the page.
void CheckEngravedMeasures(benchmark::State& state)
{
    static const recogeval::CFactorySettings settings;
    const TEngravedPage& which = kEngravedPages[state.range(0)];
    const std::string page =
        std::string(PARLIVENTO_ENGRAVED_DIR) + "/pages/" + kEngravedSets[state.range(1)] + "/" + which.piece +
        "/page-1.tif";
    TRecogOptions options = recogeval::AcceptanceOptions();
    options.implied = true;
    const auto start = std::chrono::steady_clock::now();
    const recogeval::TPageRecognition found = recogeval::RecognizePages({{page, 1}}, options);
    const double recognition = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!found.score) {
        state.SkipWithError(("the page is not recognised: " + page).c_str());
        return;
    }
    TMeasureCheckResult result;
    const auto loop = std::chrono::steady_clock::now();
    for (auto _ : state)
        result = CheckRecognisedMeasures(*found.score, {.impliedTuplets = true});
    const double checking = std::chrono::duration<double>(std::chrono::steady_clock::now() - loop).count();
    if (result.checked == 0) {
        state.SkipWithError("no measure was checked");
        return;
    }
    state.SetLabel(std::string(kEngravedSets[state.range(1)]) + " " + which.piece);
    state.counters["measures"] = result.checked;
    state.counters["unfilled"] = result.unfilled;
    state.counters["of page"] = checking / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)) /
                                recognition;
}
// In Bravura, where every page's time signature is read (a page without one has no measure to check).
BENCHMARK(CheckEngravedMeasures)
    ->ArgNames({"piece", "set"})
    ->Apply([](benchmark::internal::Benchmark* b) {
        const int pieces = testsupport::BenchmarkSize(static_cast<int>(std::size(kEngravedPages)), 1);
        for (int piece = 0; piece < pieces; ++piece)
            b->Args({piece, 1});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The batch's view of a run without a user: one worker, every failure counted and passed over.
class CCountingHost : public IRecogBatchHost {
public:
    int GetThreadCount() const override { return 1; }
    IProgress* Row(int) override { return nullptr; }
    void ResetRow(int) override {}
    void SetRowLabel(int, const std::string&) override {}
    void CountPage() override { ++recognised; }
    bool IsStopRequested() const override { return false; }
    void RequestStopAll() override {}
    bool AskResolution(const std::string&, int, int&, int&) override { return false; }
    int ShowFailure(const std::string&, const std::string&) override { return ++failed, 0; }

    int recognised = 0;
    int failed = 0;
};

// File > Recognize... on a file of `pages` white A4 pages at 300 dpi in CCITT Group 4, as the score document runs
// it: the pages counted, their extents measured, and the batch run by one worker; every page holds no staff, fails
// and is reported. Counter: pages decoded, once each (the whole file was loaded for every page, twice: 13.7 s for
// 40 pages). Target: under 2 s for 40 pages.
void RecognizeBlankPages(benchmark::State& state)
{
    const int pages = static_cast<int>(state.range(0));
    static QTemporaryDir folder;
    const std::string path = (folder.path() + QStringLiteral("/blank-%1.tif").arg(pages)).toStdString();
    {
        ImgBitmapPtr white(ImgNewBilevel(3508, 2480));
        ImgSetXDpi(white.get(), 300);
        ImgSetYDpi(white.get(), 300);
        const std::vector<const ImgBitmap*> all(static_cast<std::size_t>(pages), white.get());
        if (ImgSaveTiffPages(path, all.data(), pages, IMG_SAVE_TIFF_G4) != IMG_OK) {
            state.SkipWithError("the file cannot be written");
            return;
        }
    }
    const TRecogOptions options = recogeval::AcceptanceOptions();
    std::uint64_t decoded = 0;
    for (auto _ : state) {
        const std::uint64_t before = ImgPageDecodeCount();
        CRecogList list;
        list.AddTail(std::make_unique<CRecogItem>("blank", 0, std::make_unique<CRecogList>()));
        int count = 0;
        if (GearGetFilePageCount(path, &count) != 0 || count != pages) {
            state.SkipWithError("the pages were not counted");
            break;
        }
        for (int page = 1; page <= count; ++page)
            list.AddTail(std::make_unique<CRecogItem>(path, page));
        MeasurePageExtents(list);
        CModelDocument document;
        CScore score;
        score.SetDocument(&document);
        CCountingHost host;
        CRecogBatch batch(score, list, options);
        batch.Run(host);
        decoded = ImgPageDecodeCount() - before;
        if (host.failed + host.recognised != pages) {
            state.SkipWithError("not every page was taken");
            break;
        }
    }
    state.counters["pages_decoded"] = static_cast<double>(decoded);
    state.counters["s_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RecognizeBlankPages)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The starting pages of the recognition fuzz target (tests/data/recognition-pages: pages drawn from bytes, one of
// them all noise) and the hostile page with note-like blobs by its bottom edge, each recognised as File >
// Recognize... recognises a page file. Under the fuzzer's instrumentation a page of noise once took 70 s; its
// cost is what the page's specks cost. Counter: the page's milliseconds of CPU in the batch.
void RecognizeHostilePage(benchmark::State& state, const char* name)
{
    const std::string source = std::string(PARLIVENTO_TESTDATA_DIR) + "/" + name;
    static QTemporaryDir folder;
    std::string tiff = source;
    if (source.ends_with(".bin")) {
        std::ifstream in(source, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const ImgBitmapPtr page = recognitionprobe::PageFromBytes(bytes);
        if (bytes.empty() || !page) {
            state.SkipWithError("the page's bytes cannot be read");
            return;
        }
        tiff = (folder.path() + "/page.tif").toStdString();
        recognitionprobe::RecognizePage(*page, tiff, recogeval::AcceptanceOptions());  // writes the page file
    }
    const TRecogOptions options = recogeval::AcceptanceOptions();
    double cpu = 0;
    for (auto _ : state) {
        const recogeval::TPageRecognition result = recogeval::RecognizeTiffPage(tiff, 1, options);
        if (!result.document) {
            state.SkipWithError("the page was not taken by the batch");
            break;
        }
        cpu = result.cpuMilliseconds;
    }
    state.counters["cpu_ms"] = cpu;
}
BENCHMARK_CAPTURE(RecognizeHostilePage, Noise, "recognition-pages/noise.bin")
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(RecognizeHostilePage, TurnedStavesNoiseBeams, "recognition-pages/turned-staves-noise-beams.bin")
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(RecognizeHostilePage, StavesAndHeadsDamaged, "recognition-pages/staves-and-heads-damaged.bin")
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(RecognizeHostilePage, BlobsByTheBottomEdge, "hostile/recognition-rest-ink-null-row.tif")
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // The acceptance pages are recognised with the factory settings: no user's profile is read.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    return RunDrawingBenchmarks(argc, argv);
}
