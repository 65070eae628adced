// MIDI to notation measured on real music whose notation is known: every MIDI file of a folder (made from the
// MusicXML of the same name in another folder, see scripts/midi_corpus.sh) is converted with the "MIDI To ENF"
// defaults and with a few other settings, and the notes the converted score plays are compared with the MusicXML's
// (tools/MidiConversionEvaluation.h): note F1 by key, onset and tied length, and by key and onset alone.
//
//     midi_eval [--verbose] [--check=DEFAULTS,BEST] MIDI_FOLDER MUSICXML_FOLDER
//
// Prints one line per piece (its notes, then F1 for each setting) and the totals over every note of the corpus.
// The settings: "defaults" (one voice, a sixteenth grid, no triplets), "tuplets" (Interpret Tuplets), "voices"
// (four voices), "both", and "both-1/32" (both on a 32nd grid). --check exits 1 when the defaults' total F1 is below DEFAULTS or the best setting's below
// BEST. --verbose lists each piece's notes missed and found in their stead under the best setting. A bad argument
// gives the usage and exit 2, and so does a file that cannot be read or converted.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "tools/MidiConversionEvaluation.h"
#include "tools/MusicXmlTruth.h"

namespace {

namespace fs = std::filesystem;
using midieval::TNoteCounts;
using midieval::TSoundingNote;

int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "midi_eval: %s\n", problem);
    std::fprintf(stderr, "usage: midi_eval [--verbose] [--check=DEFAULTS,BEST] MIDI_FOLDER MUSICXML_FOLDER\n");
    return 2;
}

struct TSetting {
    const char* name;
    CMidiToScoreOptions options;
};

std::vector<TSetting> Settings()
{
    CMidiToScoreOptions tuplets;
    tuplets.interpretTuplets = true;
    CMidiToScoreOptions voices;
    voices.maxVoiceIndex = 3;
    CMidiToScoreOptions both = voices;
    both.interpretTuplets = true;
    CMidiToScoreOptions fine = both;
    fine.noteOnGrid = fine.durationGrid = 8;  // "1/32"
    return {{"defaults", CMidiToScoreOptions()}, {"tuplets", tuplets}, {"voices", voices}, {"both", both},
            {"both-1/32", fine}};
}

std::string Describe(const TSoundingNote& note)
{
    return std::to_string(note.pitch) + "@" + note.onset.ToString() + "+" + note.length.ToString();
}

void ListDifferences(const std::vector<TSoundingNote>& truth, const std::vector<TSoundingNote>& found)
{
    std::multiset<TSoundingNote> missed(truth.begin(), truth.end());
    std::multiset<TSoundingNote> extra;
    for (const TSoundingNote& note : found) {
        if (const auto at = missed.find(note); at != missed.end())
            missed.erase(at);
        else
            extra.insert(note);
    }
    for (const TSoundingNote& note : missed)
        std::printf("    missed %s\n", Describe(note).c_str());
    for (const TSoundingNote& note : extra)
        std::printf("    found  %s\n", Describe(note).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    if (scratch.isValid())
        qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
    QGuiApplication app(argc, argv);

    bool verbose = false;
    bool check = false;
    double floorDefaults = 0.0;
    double floorBest = 0.0;
    std::vector<fs::path> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose") {
            verbose = true;
        } else if (arg.rfind("--check=", 0) == 0) {
            check = true;
            if (std::sscanf(arg.c_str() + 8, "%lf,%lf", &floorDefaults, &floorBest) != 2)
                return Usage("--check needs two floors, DEFAULTS,BEST");
        } else if (arg.rfind("--", 0) == 0) {
            return Usage(("not understood: " + arg).c_str());
        } else {
            folders.emplace_back(arg);
        }
    }
    if (folders.size() != 2 || !fs::is_directory(folders[0]) || !fs::is_directory(folders[1]))
        return Usage("give the folder of MIDI files and the folder of their MusicXML");

    std::set<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folders[0])) {
        if (entry.path().extension() == ".mid")
            files.insert(entry.path());
    }
    if (files.empty())
        return Usage("no MIDI file in the folder");

    const std::vector<TSetting> settings = Settings();
    std::vector<TNoteCounts> totals(settings.size());
    std::printf("%-52s %6s", "piece", "notes");
    for (const TSetting& setting : settings)
        std::printf(" %9s", setting.name);
    std::printf("\n");
    for (const fs::path& file : files) {
        const fs::path xml = folders[1] / (file.stem().string() + ".musicxml");
        measuremusic::TMusic music;
        std::string error;
        if (!musicxmltruth::ReadMusicXmlFile(xml.string(), music, error)) {
            std::fprintf(stderr, "midi_eval: %s\n", error.c_str());
            return 2;
        }
        std::string text;
        {
            std::FILE* in = std::fopen(xml.string().c_str(), "rb");
            if (!in)
                return Usage(("cannot read " + xml.string()).c_str());
            char buffer[65536];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
                text.append(buffer, n);
            std::fclose(in);
        }
        const std::vector<TSoundingNote> truth = midieval::TruthNotes(music, midieval::StaffTranspositions(text));
        std::printf("%-52s %6zu", file.stem().string().c_str(), truth.size());
        std::vector<std::vector<TSoundingNote>> converted(settings.size());
        for (std::size_t s = 0; s < settings.size(); ++s) {
            if (!midieval::ConvertedNotes(file.string(), settings[s].options, converted[s], error)) {
                std::fprintf(stderr, "\nmidi_eval: %s\n", error.c_str());
                return 2;
            }
            const TNoteCounts counts = midieval::CompareNotes(truth, converted[s]);
            totals[s] += counts;
            std::printf(" %9.3f", counts.F1());
        }
        std::printf("\n");
        if (verbose)
            ListDifferences(truth, converted.back());
    }
    std::size_t best = 0;
    std::printf("%-52s %6d", "total note F1 (key, onset, length)", totals[0].truth);
    for (std::size_t s = 0; s < settings.size(); ++s) {
        std::printf(" %9.3f", totals[s].F1());
        if (totals[s].F1() > totals[best].F1())
            best = s;
    }
    std::printf("\n%-52s %6s", "total note F1 (key, onset)", "");
    for (const TNoteCounts& total : totals)
        std::printf(" %9.3f", total.OnsetF1());
    std::printf("\nbest settings: %s, note F1 %.3f; defaults %.3f\n", settings[best].name, totals[best].F1(),
                totals[0].F1());
    if (check && (totals[0].F1() < floorDefaults || totals[best].F1() < floorBest)) {
        std::printf("midi_eval: below the floors %.3f (defaults) and %.3f (best)\n", floorDefaults, floorBest);
        return 1;
    }
    return 0;
}
