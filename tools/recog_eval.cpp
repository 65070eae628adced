// Recognition measured on whole pages: makes printed pages whose music is known, recognises each page with the
// program's recognition (the batch of File > Recognize... with one worker) and compares the recognised score with
// the truth.
//
//     recog_eval [--seeds=A-B | --seeds=N] [--clean | --degraded] [--dpi=N] [--option=ID:VALUE]... [--keep=FOLDER]
//                [--damage=turn,strokes,flips] [--verbose] [--check] [FILE.enf]...
//
// Without files, the pages are the acceptance pages: for every seed (1-8 unless --seeds says otherwise) the score
// generator's score of several instruments drawn on one A4 page at 300 dpi (or N), clean and degraded (a turn of
// up to a degree, flipped pixels, strokes a pixel thicker or thinner, from the seed); --clean or --degraded keeps
// one of the two; --damage names the kinds of damage the degraded pages get (all three unless it says otherwise),
// to see one kind alone. Each ENF file named is drawn instead (its current part), clean and degraded with seed 1.
// --option sets a recognition setting of the Recognition Options by its number (514 Endings, 516 lyrics, 517
// Triplets, 518 Implied, 520 Hymnal Fonts, 521 Heavy beams, 522 Pedals, 523 Bowings, 524 Part Linking, 525 voice
// joining, 528 chord names, 529 Ossias) before the run; the run starts from the program's factory settings (the
// user's profile is not read) with Triplets, Endings and Pedals on. --keep writes the drawn pages into FOLDER as
// TIFF files (ink as set bits). --verbose lists, page by page, the notes and rests missed, the ones found in their
// stead, the ties missed and found in excess (by the note each leaves), and the staff rows whose clef, key, time or
// measure count differ.
//
// Prints one line per page: notes F1 (every field), notes F1 without duration, rests F1, notes precision and recall,
// CPU milliseconds; then the totals of each set with the agreement of clefs, keys, times and measure counts over
// the staves of every row, and the ties matched by the note they leave (no part of the notes F1). --check exits 1
// when a target is missed: every clean page at notes F1 >= 0.95, every degraded page at >= 0.85, clefs, keys and
// times agreeing on >= 95 % of the clean staves, no page failed. A bad argument gives the usage and exit 2; a file
// that cannot be read is named, with exit 2.
//
// With --corpus, pages engraved elsewhere are recognised and compared with their MusicXML truth instead
// (tools/RecogEvalCorpus.h says how).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "recognition/RecogOptions.h"
#include "render/GlyphTable.h"
#include "score/ModelDocument.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "tools/RecogEvalCorpus.h"
#include "tools/RecognitionEvaluation.h"
#include "tools/ScoreFromFile.h"

namespace {

using scorecompare::TComparison;

constexpr double kCleanNotesTarget = 0.95;
constexpr double kDegradedNotesTarget = 0.85;
constexpr double kSignsTarget = 0.95;

int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "recog_eval: %s\n", problem);
    std::fprintf(stderr,
                 "usage: recog_eval [--seeds=A-B | --seeds=N] [--clean | --degraded] [--dpi=N] [--option=ID:VALUE]...\n"
                 "                  [--keep=FOLDER] [--damage=turn,strokes,flips] [--verbose] [--check] [FILE.enf]...\n");
    return 2;
}

struct TArguments {
    int firstSeed = 1, lastSeed = 8;
    bool clean = true, degraded = true;
    int dpi = 300;
    std::vector<std::pair<int, int>> options;
    std::string keep;
    bool verbose = false;
    bool check = false;
    testsupport::TDrawScoreOptions damage;  // the kinds of damage of the degraded pages
    std::vector<std::filesystem::path> files;
};

// False with the usage printed for an argument that is not understood.
bool ParseArguments(int argc, char** argv, TArguments& out)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int a = 0, b = 0;
        char tail = 0;
        if (std::sscanf(arg.c_str(), "--seeds=%d-%d%c", &a, &b, &tail) == 2 && a >= 0 && b >= a) {
            out.firstSeed = a;
            out.lastSeed = b;
        } else if (std::sscanf(arg.c_str(), "--seeds=%d%c", &a, &tail) == 1 && a >= 0) {
            out.firstSeed = out.lastSeed = a;
        } else if (arg == "--clean") {
            out.degraded = false;
        } else if (arg == "--degraded") {
            out.clean = false;
        } else if (std::sscanf(arg.c_str(), "--dpi=%d%c", &a, &tail) == 1 && a >= 100 && a <= 1200) {
            out.dpi = a;
        } else if (std::sscanf(arg.c_str(), "--option=%d:%d%c", &a, &b, &tail) == 2) {
            out.options.emplace_back(a, b);
        } else if (arg.rfind("--keep=", 0) == 0 && arg.size() > 7) {
            out.keep = arg.substr(7);
        } else if (arg.rfind("--damage=", 0) == 0) {
            out.damage.turn = out.damage.strokes = out.damage.flips = false;
            std::string kinds = arg.substr(9) + ",";
            for (std::size_t comma; (comma = kinds.find(',')) != std::string::npos; kinds.erase(0, comma + 1)) {
                const std::string kind = kinds.substr(0, comma);
                if (kind == "turn")
                    out.damage.turn = true;
                else if (kind == "strokes")
                    out.damage.strokes = true;
                else if (kind == "flips")
                    out.damage.flips = true;
                else {
                    Usage(("not a kind of damage: " + kind).c_str());
                    return false;
                }
            }
        } else if (arg == "--verbose") {
            out.verbose = true;
        } else if (arg == "--check") {
            out.check = true;
        } else if (arg.rfind("--", 0) == 0) {
            Usage(("not understood: " + arg).c_str());
            return false;
        } else {
            out.files.emplace_back(arg);
        }
    }
    if (!out.clean && !out.degraded) {
        Usage("--clean and --degraded exclude each other");
        return false;
    }
    return true;
}

// One drawn score to recognise: its name in the table, whether degraded, its truth.
struct TSource {
    std::string name;
    bool degraded = false;
    recogeval::TTruthPages truth;
};

struct TSetTotals {
    TComparison sum;
    int pages = 0;
    int failed = 0;
    double milliseconds = 0;
    std::vector<std::string> missed;  // targets missed, for --check
};

void PrintDifferences(const recogeval::TTruthPages& truth, int page, const recogeval::TPageRecognition& found)
{
    scorecompare::TScoreFacts expected = scorecompare::PageFacts(truth.facts, page);
    scorecompare::TScoreFacts got = found.score ? scorecompare::ReadScoreFacts(*found.score) : scorecompare::TScoreFacts{};
    std::sort(expected.notes.begin(), expected.notes.end());
    std::sort(got.notes.begin(), got.notes.end());
    std::vector<scorecompare::TScoreNote> missed, extra;
    std::set_difference(expected.notes.begin(), expected.notes.end(), got.notes.begin(), got.notes.end(),
                        std::back_inserter(missed));
    std::set_difference(got.notes.begin(), got.notes.end(), expected.notes.begin(), expected.notes.end(),
                        std::back_inserter(extra));
    for (const auto& note : missed)
        std::printf("      missed %s\n", scorecompare::DescribeNote(note).c_str());
    for (const auto& note : extra)
        std::printf("      extra  %s\n", scorecompare::DescribeNote(note).c_str());
    std::sort(expected.tieStarts.begin(), expected.tieStarts.end());
    std::sort(got.tieStarts.begin(), got.tieStarts.end());
    missed.clear();
    extra.clear();
    std::set_difference(expected.tieStarts.begin(), expected.tieStarts.end(), got.tieStarts.begin(),
                        got.tieStarts.end(), std::back_inserter(missed));
    std::set_difference(got.tieStarts.begin(), got.tieStarts.end(), expected.tieStarts.begin(),
                        expected.tieStarts.end(), std::back_inserter(extra));
    for (const auto& note : missed)
        std::printf("      missed tie from %s\n", scorecompare::DescribeNote(note).c_str());
    for (const auto& note : extra)
        std::printf("      extra  tie from %s\n", scorecompare::DescribeNote(note).c_str());
    std::map<std::tuple<int, int, int>, const scorecompare::TStaffRow*> rows;
    for (const auto& row : got.rows)
        rows[{row.part, row.staff, row.row}] = &row;
    for (const auto& row : expected.rows) {
        const auto it = rows.find({row.part, row.staff, row.row});
        const scorecompare::TStaffRow* other = it == rows.end() ? nullptr : it->second;
        if (other && other->clef == row.clef && other->key == row.key && other->timeNumerator == row.timeNumerator &&
            other->timeDenominator == row.timeDenominator && other->measures == row.measures)
            continue;
        std::printf("      staff %d row %d: clef %d key %d time %d/%d measures %d; found ", row.staff, row.row,
                    row.clef, row.key, row.timeNumerator, row.timeDenominator, row.measures);
        if (other)
            std::printf("clef %d key %d time %d/%d measures %d\n", other->clef, other->key, other->timeNumerator,
                        other->timeDenominator, other->measures);
        else
            std::printf("no such staff row\n");
    }
}

void PrintTotals(const char* set, const TSetTotals& totals)
{
    const TComparison& c = totals.sum;
    std::printf("%-12s %3d pages %2d failed  notes F1 %.3f (P %.3f R %.3f)  no-dur F1 %.3f  rests F1 %.3f  "
                "%.0f ms/page\n",
                set, totals.pages, totals.failed, c.notes.F1(), c.notes.Precision(), c.notes.Recall(),
                c.pitches.F1(), c.rests.F1(), totals.pages ? totals.milliseconds / totals.pages : 0.0);
    std::printf("%-12s staves: clefs %.1f %%  keys %.1f %%  times %.1f %%  measure counts %.1f %% of %d\n", "",
                100 * c.clefs.Fraction(), 100 * c.keys.Fraction(), 100 * c.times.Fraction(),
                100 * c.measures.Fraction(), c.clefs.rows);
    std::printf("%-12s ties: %d of %d matched, %d found\n", "", c.ties.matched, c.ties.truth, c.ties.found);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The factory settings, never the user's profile: the settings folder is a scratch one.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "recog_eval: no scratch folder for the page files\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
    QApplication app(argc, argv);
    if (recogcorpus::IsCorpusRun(argc, argv)) {
        const recogeval::CFactorySettings settings;
        return recogcorpus::Run(argc, argv);
    }
    TArguments args;
    if (!ParseArguments(argc, argv, args))
        return 2;
    if (!CMusicFont::Instance().IsLoaded()) {
        std::fprintf(stderr, "%s\nNo page is drawn without the music font (set PARLIVENTO_DATA).\n",
                     CMusicFont::Instance().GetError().toUtf8().constData());
        return 2;
    }
    const recogeval::CFactorySettings settings;
    const TRecogOptions options = recogeval::AcceptanceOptions(args.options);

    const std::filesystem::path folder = args.keep.empty() ? scratch.path().toStdString() : args.keep;
    std::filesystem::create_directories(folder);

    // The sources: ENF files, else the seeds.
    std::vector<TSource> sources;
    for (const bool degraded : {false, true}) {
        if ((degraded && !args.degraded) || (!degraded && !args.clean))
            continue;
        if (!args.files.empty()) {
            for (const auto& path : args.files) {
                auto document = std::make_unique<CParlivento4Doc>();
                std::string message;
                if (!scorefiles::OpenScore(path, folder / "scratch", *document, message)) {
                    std::fprintf(stderr, "recog_eval: %s\n", message.c_str());
                                    return 2;
                }
                sources.push_back({path.stem().string(), degraded,
                                   recogeval::DrawTruth(std::move(document), degraded, 1, args.dpi, args.damage)});
            }
        } else {
            for (int seed = args.firstSeed; seed <= args.lastSeed; ++seed)
                sources.push_back({"seed " + std::to_string(seed), degraded,
                                   recogeval::MakeSeedPages(static_cast<unsigned>(seed), degraded, args.dpi,
                                                           args.damage)});
        }
    }

    std::printf("%-9s %-8s %4s  %8s %8s %8s  %6s %6s  %8s  %s\n", "set", "source", "page", "notes F1", "no-dur F1",
                "rests F1", "P", "R", "CPU ms", "notes found/truth");
    TSetTotals totals[2];
    int fileNumber = 0;
    for (TSource& source : sources) {
        TSetTotals& total = totals[source.degraded ? 1 : 0];
        const char* set = source.degraded ? "degraded" : "clean";
        const std::string tiff = (folder / ("pages-" + std::to_string(++fileNumber) + ".tif")).string();
        if (source.truth.pages.empty() || !recogeval::WriteTiff(source.truth, tiff)) {
            std::fprintf(stderr, "recog_eval: %s: the pages cannot be drawn or written to %s\n", source.name.c_str(),
                         tiff.c_str());
                    return 2;
        }
        const int pages = static_cast<int>(source.truth.pages.size());
        for (int p = 0; p < pages; ++p) {
            const recogeval::TPageRecognition found = recogeval::RecognizeTiffPage(tiff, p + 1, options);
            const TComparison c = recogeval::ComparePage(source.truth, p, found);
            total.sum += c;
            ++total.pages;
            total.milliseconds += found.cpuMilliseconds;
            std::printf("%-9s %-8s %4d  %8.3f %8.3f %8.3f  %6.3f %6.3f  %8.0f  %d/%d%s\n", set, source.name.c_str(),
                        p + 1, c.notes.F1(), c.pitches.F1(), c.rests.F1(), c.notes.Precision(), c.notes.Recall(),
                        found.cpuMilliseconds, c.notes.found, c.notes.truth, found.score ? "" : "  FAILED");
            if (args.verbose)
                PrintDifferences(source.truth, p, found);
            const double target = source.degraded ? kDegradedNotesTarget : kCleanNotesTarget;
            char why[160];
            if (!found.score) {
                ++total.failed;
                std::snprintf(why, sizeof why, "%s %s page %d failed", set, source.name.c_str(), p + 1);
                total.missed.push_back(why);
            } else if (c.notes.F1() < target) {
                std::snprintf(why, sizeof why, "%s %s page %d: notes F1 %.3f below %.2f", set, source.name.c_str(),
                              p + 1, c.notes.F1(), target);
                total.missed.push_back(why);
            }
        }
        std::fflush(stdout);
    }
    std::printf("\n");
    if (args.clean)
        PrintTotals("clean", totals[0]);
    if (args.degraded)
        PrintTotals("degraded", totals[1]);

    std::vector<std::string> missed = totals[0].missed;
    missed.insert(missed.end(), totals[1].missed.begin(), totals[1].missed.end());
    const TComparison& clean = totals[0].sum;
    const std::pair<const char*, double> signs[] = {
        {"clefs", clean.clefs.Fraction()}, {"keys", clean.keys.Fraction()}, {"times", clean.times.Fraction()}};
    if (args.clean)
        for (const auto& [name, fraction] : signs)
            if (fraction < kSignsTarget)
                missed.push_back(std::string(name) + " agree on " + std::to_string(100 * fraction).substr(0, 5) +
                                 " % of the clean staves, below 95 %");
    if (!args.check)
        return 0;
    for (const std::string& line : missed)
        std::printf("target missed: %s\n", line.c_str());
    std::printf("%s\n", missed.empty() ? "every target met" : "targets missed");
    return missed.empty() ? 0 : 1;
}
