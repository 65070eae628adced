// Figures for the MusicXML export: the generated score of 8 staves and 800 columns (about 100 pages) written as
// one MusicXML document in memory, with its notes, directions and layout, and saved to a file; files of 100, 400
// and 1,000 pages.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QFile>
#include <QGuiApplication>
#include <QXmlStreamReader>

#include "bench/BenchMain.h"
#include "bench/GeneratedScore.h"
#include "exchange/MusicXmlWriter.h"
#include "exchange/XmlWriter.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/BenchmarkSize.h"
#include "tests/support/ScoreGenerator.h"

namespace {

// Reads a MusicXML document back: well formed, a partwise score whose every part has `columns` measures and whose
// notes are there. Empty when it is; else what is wrong.
std::string CheckReadsBack(const QByteArray& text, int columns)
{
    QXmlStreamReader xml(text);
    int parts = 0;
    int measures = 0;
    int notes = 0;
    bool partwise = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        partwise = partwise || name == u"score-partwise";
        parts += name == u"part" ? 1 : 0;
        measures += name == u"measure" ? 1 : 0;
        notes += name == u"note" ? 1 : 0;
    }
    if (xml.hasError())
        return "the document is not well formed: " + xml.errorString().toStdString();
    if (!partwise || parts == 0 || measures != parts * columns)
        return "the document does not hold every measure of the score";
    if (notes < measures)
        return "the document's measures hold too few notes";
    return {};
}

std::string CheckFileReadsBack(const std::string& path, int columns)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "the exported file cannot be read";
    return CheckReadsBack(file.readAll(), columns);
}

// The columns of the generated score the benchmarks share.
int GeneratedColumns()
{
    return GeneratedScore().GetPart(0)->GetSystemManager()->GetSystemCount();
}

void BM_WriteMusicXmlDocument(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    score.Repaginate();
    TMusicXmlOptions options;
    options.pageLayout = true;
    options.systemLayout = true;
    std::size_t bytes = 0;
    bool checked = false;
    for (auto _ : state) {
        CMusicXmlWriter writer(score, "generated.xml", options);
        CXmlWriter xml;
        writer.WriteDocument(xml, 0);
        bytes = xml.GetText().size();
        benchmark::DoNotOptimize(bytes);
        // The first document written is read back.
        if (!checked) {
            checked = true;
            state.PauseTiming();
            const std::string_view text = xml.GetText();
            const std::string wrong =
                CheckReadsBack(QByteArray(text.data(), static_cast<qsizetype>(text.size())), GeneratedColumns());
            state.ResumeTiming();
            if (!wrong.empty()) {
                state.SkipWithError(wrong.c_str());
                break;
            }
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["pages"] = score.GetPart(0)->GetPageCount();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteMusicXmlDocument)->Unit(benchmark::kMillisecond);

void BM_ExportMusicXmlFile(benchmark::State& state)
{
    CScore& score = GeneratedScore();
    const std::string path = (std::filesystem::temp_directory_path() / "parlivento_bench_export.xml").string();
    for (auto _ : state) {
        std::string error;
        if (!ExportScoreAsMusicXml(score, path, TMusicXmlOptions{}, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    const std::string wrong = CheckFileReadsBack(path, GeneratedColumns());
    std::filesystem::remove(path);
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
}
BENCHMARK(BM_ExportMusicXmlFile)->Unit(benchmark::kMillisecond);

// The export of generated scores of 100, 400 and 1,000 pages (eight columns a page) to a file: the time per page
// should stay about level, since nothing a measure costs grows with the score.
void BM_ExportMusicXmlPages(benchmark::State& state)
{
    // One page a size in the test build's smallest run.
    const int pages = testsupport::BenchmarkSize(static_cast<int>(state.range(0)), 1);
    CParlivento4Doc document;
    document.SetScore(std::make_unique<CScore>());
    testsupport::ScoreGeneratorOptions options;
    options.columns = pages * 8;
    testsupport::GenerateScore(*document.GetScore(), options);
    const std::string path = (std::filesystem::temp_directory_path() / "parlivento_bench_export_pages.xml").string();
    for (auto _ : state) {
        std::string error;
        if (!ExportScoreAsMusicXml(*document.GetScore(), path, TMusicXmlOptions{}, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const std::string wrong = CheckFileReadsBack(path, options.columns);
    std::filesystem::remove(path);
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
    state.counters["s_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExportMusicXmlPages)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // The page layout measures the fonts of texts and lyrics.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
