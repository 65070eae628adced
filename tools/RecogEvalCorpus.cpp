/*
 * Measures recognition over a set of pieces, each a pair of page images and a MusicXML truth, and
 * prints a row per piece followed by totals. Run parses the arguments, loads every truth and page
 * list, then recognises the pieces one by one, compares the music found with the truth and adds
 * each result to running totals. With --check the totals, not the single pieces, are held against
 * the thresholds. The exit code is 2 for bad arguments or input, 1 for a missed target under
 * --check and 0 otherwise.
 */
#include "tools/RecogEvalCorpus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/GearHandles.h"
#include "tools/MeasureMusicComparison.h"
#include "tools/MusicXmlTruth.h"
#include "tools/NoteErrorBreakdown.h"
#include "tools/RecognitionEvaluation.h"
#include "tools/ScoreMusic.h"

namespace recogcorpus {

namespace {

using measuremusic::TMusicComparison;

// Returns the exit code for a bad call, though ParseArguments drops it and Run returns the same 2
// itself. The text goes to stderr, which keeps it out of the result table on stdout.
int Usage(const std::string& problem)
{
    if (!problem.empty())
        std::fprintf(stderr, "recog_eval: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage: recog_eval --corpus [--set=NAME] [--option=ID:VALUE]... [--verbose] [--check] [--min-notes=F]\n"
                 "                  [--min-paired=F] [--min-rests=F] [--min-signs=F] [--min-filled=F]\n"
                 "                  [--max-measure-errors=N] PAGES TRUTH.musicxml [PAGES TRUTH.musicxml]...\n");
    return 2;
}

// The limits used by --check. By default only two can be missed: strict notes F1 must reach 0.95,
// and no piece may differ from the truth in its measure count. A limit of 0 is met by any
// fraction, so the others count only when set on the command line.
struct TThresholds {
    double notes = 0.95;
    double paired = 0;
    double rests = 0;
    double signs = 0;
    double filled = 0;
    int measureErrors = 0;
};

// The command line after parsing. `set` is just the label printed in the rows and verdicts, and
// `options` holds the ID and VALUE pairs in the order given.
struct TArguments {
    std::string set = "corpus";
    std::vector<std::pair<int, int>> options;
    bool verbose = false;
    bool check = false;
    TThresholds thresholds;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> pieces;  // pages, truth
};

// A fraction from 0 to 1 after `prefix`; false when the argument is not of that form.
bool ParseFraction(const std::string& arg, const char* prefix, double& out, bool& bad)
{
    // The return value says only whether the prefix matched; `bad` says whether the value was
    // unusable, in which case `out` keeps its old value. For "--min-notes=", the argument
    // "--min-notes=0.9" gives true and stores 0.9, while "--min-notes=1.5" gives true with `bad`
    // set.
    const std::size_t n = std::strlen(prefix);
    if (arg.compare(0, n, prefix) != 0)
        return false;
    char* end = nullptr;
    const double value = std::strtod(arg.c_str() + n, &end);
    // An empty value needs its own test, because strtod would return 0 with `end` at the
    // terminator and pass the others. In "0.9x" `end` stops at the x, so trailing text is caught
    // too.
    bad = arg.size() == n || *end != '\0' || value < 0 || value > 1;
    if (!bad)
        out = value;
    return true;
}

// False with the usage printed for arguments that are not understood.
bool ParseArguments(int argc, char** argv, TArguments& out)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        int a = 0, b = 0;
        // Catches text after the last number. "--option=3:5" fills two fields and is taken;
        // "--option=3:5x" fills three, fails the test for 2 and ends up as not understood.
        char tail = 0;
        bool bad = false;
        if (arg == "--corpus") {
            continue;
        } else if (arg.rfind("--set=", 0) == 0 && arg.size() > 6) {
            // 6 is the length of "--set=". An empty name doesn't enter this branch and is refused
            // below.
            out.set = arg.substr(6);
        } else if (std::sscanf(arg.c_str(), "--option=%d:%d%c", &a, &b, &tail) == 2) {
            out.options.emplace_back(a, b);
        } else if (arg == "--verbose") {
            out.verbose = true;
        } else if (arg == "--check") {
            out.check = true;
        } else if (ParseFraction(arg, "--min-notes=", out.thresholds.notes, bad) ||
                   ParseFraction(arg, "--min-paired=", out.thresholds.paired, bad) ||
                   ParseFraction(arg, "--min-rests=", out.thresholds.rests, bad) ||
                   ParseFraction(arg, "--min-signs=", out.thresholds.signs, bad) ||
                   ParseFraction(arg, "--min-filled=", out.thresholds.filled, bad)) {
            // The chain stops at the first prefix that matches, so `bad` belongs to this argument
            // and not to an earlier attempt.
            if (bad) {
                Usage("not a fraction from 0 to 1: " + arg);
                return false;
            }
        } else if (std::sscanf(arg.c_str(), "--max-measure-errors=%d%c", &a, &tail) == 1 && a >= 0) {
            // A negative count such as -1 fails the condition and falls through to the refusal
            // below.
            out.thresholds.measureErrors = a;
        } else if (arg.rfind("--", 0) == 0) {
            // Must come after all known options. Without it a mistyped option would be taken for a
            // file name and shift the pairing of pages and truths.
            Usage("not understood: " + arg);
            return false;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty() || files.size() % 2 != 0) {
        Usage(files.empty() ? "no pages and truth given" : "pages and truths go in pairs: PAGES TRUTH.musicxml");
        return false;
    }
    // The count is even here, so files[i + 1] exists: the first file is the pages of piece one,
    // the second its truth, the third the pages of piece two.
    for (std::size_t i = 0; i < files.size(); i += 2)
        out.pieces.emplace_back(files[i], files[i + 1]);
    return true;
}

// The pages of a piece: page-N.tif of a folder by N, or every page of one TIFF file. False with `error` set when
// there is none.
bool ListPages(const std::filesystem::path& where, std::vector<recogeval::TPageFile>& pages, std::string& error)
{
    std::error_code code;
    // With an error code instead of an exception, a path that doesn't exist simply isn't a
    // directory and goes on to the single-file branch, which reports it.
    if (std::filesystem::is_directory(where, code)) {
        // Keyed by number so that page-10 comes after page-2, which sorting by name would reverse.
        // Gaps in the numbering are allowed; page-2 and page-02 share one key, so only one of them
        // stays.
        std::map<int, std::string> numbered;
        for (const auto& entry : std::filesystem::directory_iterator(where, code)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with("page-") || !name.ends_with(".tif"))
                continue;
            // 9 is the five characters of "page-" plus the four of ".tif". For "page-12.tif", 11
            // characters long, this takes 2 characters from position 5, giving "12".
            const std::string digits = name.substr(5, name.size() - 9);
            if (digits.empty() || digits.size() > 6 ||
                !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            // At most six digits get this far, so stoi can neither overflow nor meet a character
            // that isn't a digit.
            const int n = std::stoi(digits);
                numbered[n] = entry.path().string();
        }
        // Each file of a folder adds one entry, for its page 1; further pages inside such a file
        // are not listed.
        for (const auto& [n, path] : numbered)
            pages.push_back({path, 1});
        if (pages.empty())
            error = where.string() + ": no page-N.tif in the folder";
        return !pages.empty();
    }
    int count = 0;
    // A result of 0 means success, so anything else, or a count below 1, refuses the piece.
    if (GearGetFilePageCount(where.string(), &count) != 0 || count < 1) {
        error = where.string() + ": no page can be read";
        return false;
    }
    // Page numbers start at 1 here, as in the folder case.
    for (int p = 1; p <= count; ++p)
        pages.push_back({where.string(), p});
    return true;
}

double Percent(const scorecompare::TAgreement& a)
{
    return 100 * a.Fraction();
}

// Prints one table row. The field widths have to match the heading that Run prints, so a change to
// a column belongs in both places. The last figure is time per page, with 0 printed when there are
// no pages.
void PrintPiece(const std::string& set, const std::string& name, int pages, const TMusicComparison& c,
                double milliseconds, bool failed)
{
    std::printf("%-18s %-58s %2d %4d/%-4d %2d/%-2d %6.3f %6.3f %6.3f %6.3f %6.3f %5.1f %5.1f %5.1f %5.1f %6.0f%s\n",
                set.c_str(), name.c_str(), pages, c.truthMeasures, c.foundMeasures, c.truthStaves, c.foundStaves,
                c.notesStrict.F1(), c.notesPaired.F1(), c.restsStrict.F1(), c.restsPaired.F1(), c.graces.F1(),
                Percent(c.clefs), Percent(c.keys), Percent(c.times), Percent(c.foundFilled),
                pages ? milliseconds / pages : 0.0, failed ? "  FAILED" : "");
}

// Prints the summary from figures already added up over all pieces. `milliseconds` is the sum for
// the whole run, while `slowest` is already a time per page.
void PrintTotals(const std::string& set, const TMusicComparison& c, const measuremusic::TNoteErrors& errors,
                 int pages, int failed, double milliseconds, double slowest)
{
    std::printf("\n%s: %d pieces, %d pages, %d failed\n", set.c_str(), c.scores, pages, failed);
    std::printf("  notes F1 strict %.3f (P %.3f R %.3f)  paired %.3f (P %.3f R %.3f)  of %d notes\n",
                c.notesStrict.F1(), c.notesStrict.Precision(), c.notesStrict.Recall(), c.notesPaired.F1(),
                c.notesPaired.Precision(), c.notesPaired.Recall(), c.notesStrict.truth);
    std::printf("  rests F1 strict %.3f  paired %.3f  of %d rests; grace notes F1 %.3f of %d\n", c.restsStrict.F1(),
                c.restsPaired.F1(), c.restsStrict.truth, c.graces.F1(), c.graces.truth);
    std::printf("  measures: %d in the truth, %d found, %d paired; %d of %d pieces with the truth's measure count, "
                "%d with its staff count\n",
                c.truthMeasures, c.foundMeasures, c.pairedMeasures, c.measureCountsEqual, c.scores,
                c.staffCountsEqual);
    std::printf("  signs over the truth's staves of every measure: clefs %.1f %%  keys %.1f %%  times %.1f %%\n",
                Percent(c.clefs), Percent(c.keys), Percent(c.times));
    std::printf("  measures filling their time signature: %.1f %% of %d found (truth %.1f %% of %d); in every voice "
                "%.1f %% (truth %.1f %%)\n",
                Percent(c.foundFilled), c.foundFilled.rows, Percent(c.truthFilled), c.truthFilled.rows,
                Percent(c.foundVoicesFilled), Percent(c.truthVoicesFilled));
    std::printf("  CPU time: %.0f ms per page, %.0f ms per page in the slowest piece\n",
                pages ? milliseconds / pages : 0.0, slowest);
    std::printf("  notes missed or in excess by cause (a pair counts once):");
    // The line break goes before each cause, so the heading above can end without one, and a run
    // without errors still ends its line properly through the last printf.
    for (const std::string& line : measuremusic::DescribeNoteErrors(errors))
        std::printf("\n    %s", line.c_str());
    std::printf("\n");
}

}  // namespace

// Accepts the flag at any position; argv[0] is skipped because it holds the program's name.
bool IsCorpusRun(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--corpus") == 0)
            return true;
    return false;
}

int Run(int argc, char** argv)
{
    TArguments args;
    // The usage text has been printed by now, so only the exit code is left to give.
    if (!ParseArguments(argc, argv, args))
        return 2;
    // Built once, so every piece is recognised with the same options.
    const TRecogOptions options = recogeval::AcceptanceOptions(args.options);

    // Every truth and every page list first, so that a bad file stops the run before any recognition.
    struct TPiece {
        std::string name;
        std::vector<recogeval::TPageFile> pages;
        measuremusic::TMusic truth;
    };
    std::vector<TPiece> pieces;
    for (const auto& [pagesPath, truthPath] : args.pieces) {
        TPiece piece;
        std::string error;
        // The page list is looked at only when the truth could be read, so `error` holds the
        // reason of the first step that failed.
        if (!musicxmltruth::ReadMusicXmlFile(truthPath.string(), piece.truth, error) ||
            !ListPages(pagesPath, piece.pages, error)) {
            std::fprintf(stderr, "recog_eval: %s\n", error.c_str());
            return 2;
        }
        // The piece is named after its truth, not its pages: "truth/waltz.musicxml" is listed as
        // "waltz".
        piece.name = truthPath.stem().string();
        pieces.push_back(std::move(piece));
    }

    std::printf("%-18s %-58s %2s %9s %5s %6s %6s %6s %6s %6s %5s %5s %5s %5s %6s\n", "set", "piece", "pp",
                "meas t/f", "stf", "strict", "paired", "rest-s", "rest-p", "grace", "clef%", "key%", "time%", "fill%",
                "ms/pp");
    TMusicComparison total;
    measuremusic::TNoteErrors errors;
    int pages = 0, failed = 0;
    double milliseconds = 0, slowest = 0;
    std::vector<std::string> missed;
    for (const TPiece& piece : pieces) {
        // A piece without a score is compared as empty music instead of being skipped, so the
        // notes of its truth still weigh on the totals.
        const recogeval::TPageRecognition found = recogeval::RecognizePages(piece.pages, options);
        const measuremusic::TMusic music = found.score ? scorecompare::ReadScoreMusic(*found.score)
                                                       : measuremusic::TMusic{};
        const TMusicComparison c = measuremusic::CompareMusic(piece.truth, music);
        const int count = static_cast<int>(piece.pages.size());
        PrintPiece(args.set, piece.name, count, c, found.cpuMilliseconds, !found.score);
        // Worked out even without --verbose, because the totals need the causes of every piece.
        const measuremusic::TNoteErrors pieceErrors = measuremusic::ExplainNoteErrors(piece.truth, music);
        if (args.verbose) {
            for (const std::string& line : measuremusic::DescribeDifferences(piece.truth, music))
                std::printf("    %s\n", line.c_str());
            for (const std::string& line : measuremusic::DescribeNoteErrors(pieceErrors))
                std::printf("    cause: %s\n", line.c_str());
        }
        errors += pieceErrors;
        // Shows each row as soon as its piece is done, even when stdout goes to a file or a pipe
        // and is buffered.
        std::fflush(stdout);
        total += c;
        pages += count;
        milliseconds += found.cpuMilliseconds;
        // The division needs no guard: ListPages refuses a piece without pages, so `count` is at
        // least 1.
        slowest = std::max(slowest, found.cpuMilliseconds / count);
        // A failed piece is noted as a missed target at once, so under --check it fails the run
        // even if the totals stay above every threshold.
        if (!found.score) {
            ++failed;
            missed.push_back(piece.name + " failed");
        }
    }
    PrintTotals(args.set, total, errors, pages, failed, milliseconds, slowest);
    // Without --check the run only reports: failed pieces are counted in the totals, but the exit
    // code is still 0.
    if (!args.check)
        return 0;

    const TThresholds& t = args.thresholds;
    char line[200];
    // Reaching the limit exactly is enough. The text is rounded to three decimals, so 0.9496
    // against 0.95 reads "0.950 below 0.950". The buffer can be used again because push_back
    // copies it into a string.
    const auto below = [&](const char* what, double value, double threshold) {
        if (value >= threshold)
            return;
        std::snprintf(line, sizeof line, "%s %.3f below %.3f", what, value, threshold);
        missed.push_back(line);
    };
    below("notes F1 strict", total.notesStrict.F1(), t.notes);
    below("notes F1 paired", total.notesPaired.F1(), t.paired);
    below("rests F1 paired", total.restsPaired.F1(), t.rests);
    // One limit covers the three signs, so the weakest decides: clefs 0.99, keys 0.97 and times
    // 0.90 are judged as 0.90.
    below("signs agreement", std::min({total.clefs.Fraction(), total.keys.Fraction(), total.times.Fraction()}),
          t.signs);
    below("measures filling their time", total.foundFilled.Fraction(), t.filled);
    // Counts pieces, not measures: 12 pieces of which 10 have the truth's measure count give 2,
    // which is too many for the default of 0.
    const int measureErrors = total.scores - total.measureCountsEqual;
    if (measureErrors > t.measureErrors) {
        std::snprintf(line, sizeof line, "%d pieces with a measure count other than the truth's, more than %d",
                      measureErrors, t.measureErrors);
        missed.push_back(line);
    }
    // Every reason is printed, failed pieces first because they were collected during the loop,
    // and then a one-line verdict that matches the exit code.
    for (const std::string& why : missed)
        std::printf("target missed: %s: %s\n", args.set.c_str(), why.c_str());
    std::printf("%s: %s\n", args.set.c_str(), missed.empty() ? "every target met" : "targets missed");
    return missed.empty() ? 0 : 1;
}

}  // namespace recogcorpus
