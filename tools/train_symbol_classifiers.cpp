// Trains the tables of the symbol classifiers (the grace-note and the jump-sign classifier) on pictures drawn with
// the music font, and writes them as recognition/SymbolClassifierTables.cpp. Run by hand when the drawing, the
// features or the fitting change; the same options give the same file byte for byte.
//
//     train_symbol_classifiers [--seed N] [--pages N] [--scenes N] [--pictures FOLDER] OUTPUT
//
// OUTPUT "-" writes to the standard output. The figures of the fit go to the standard error. `--pictures` also
// writes every training picture into FOLDER as a PBM file named after its classifier, class and number, for a
// person to look at.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

#include "image/ImgBitmap.h"
#include "recognition/symbols/SymbolPictures.h"
#include "render/GlyphTable.h"
#include "tools/SymbolSamples.h"
#include "tools/SymbolTraining.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: train_symbol_classifiers [--seed N] [--pages N] [--scenes N] [--pictures FOLDER] OUTPUT\n");
    return 2;
}

std::string Figures(const char* name, const symboltraining::TAccuracy& accuracy, const char* classes)
{
    std::string text = name;
    for (int k = 0; k < 3; ++k) {
        char part[96];
        std::snprintf(part, sizeof part, "%s \"%c\" %d of %d", k ? "," : "", classes[k], accuracy.right[k],
                      accuracy.samples[k]);
        text += part;
    }
    return text;
}

// A picture (1 is ink) as a plain PBM file.
bool WritePicture(const std::string& path, const ImgBitmap& picture)
{
    std::string text = "P1\n" + std::to_string(ImgGetWidth(&picture)) + " " + std::to_string(ImgGetHeight(&picture)) + "\n";
    const CImage image(&picture);
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x)
            text += image.GetPixel(x, y) ? '1' : '0';
        text += '\n';
    }
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// Named "<classifier>-<class>-<answer>-<number>.pbm", the answer of the fitted table ('_' for none).
void WritePictures(const std::string& folder, const char* name, const std::vector<symboltraining::TSample>& samples,
                   const TSymbolClassifierTable& table)
{
    CSymbolClassifier classifier(table);
    CVector features(TSymbolClassifierTable::kFeatures);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (int k = 0; k < TSymbolClassifierTable::kFeatures; ++k)
            features.SetAt(k, samples[i].features[static_cast<std::size_t>(k)]);
        const int answer = classifier.Evaluate(features);
        const std::string path = folder + "/" + name + "-" + table.classes[samples[i].label] + "-" +
                                 (answer < 0 ? '_' : table.classes[answer]) + "-" + std::to_string(i) + ".pbm";
        if (samples[i].picture && !WritePicture(path, *samples[i].picture))
            std::fprintf(stderr, "train_symbol_classifiers: %s could not be written\n", path.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    symboltraining::TSampleOptions options;
    options.seed = 1;
    options.pages = 40;
    options.scenesPerPage = 12;
    std::string output, pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&](int& into) {
            if (i + 1 >= argc)
                return false;
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (!end || *end || value < 1 || value > 100000)
                return false;
            into = static_cast<int>(value);
            return true;
        };
        int value = 0;
        if (arg == "--seed" && number(value))
            options.seed = static_cast<std::uint32_t>(value);
        else if (arg == "--pages" && number(value))
            options.pages = value;
        else if (arg == "--scenes" && number(value))
            options.scenesPerPage = value;
        else if (arg == "--pictures" && i + 1 < argc)
            pictures = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && output.empty())
            output = arg;
        else if (arg == "-" && output.empty())
            output = arg;
        else
            return Usage();
    }
    if (output.empty())
        return Usage();
    if (!CMusicFont::Instance().IsLoaded()) {
        std::fprintf(stderr, "train_symbol_classifiers: %s\n", CMusicFont::Instance().GetError().toUtf8().constData());
        return 1;
    }

    using symboltraining::EClassifier;
    int dropped = 0;
    const auto graceSamples = symboltraining::DrawSamples(EClassifier::kGraceNote, options, &dropped);
    const auto jumpSamples = symboltraining::DrawSamples(EClassifier::kJumpSign, options);
    const TSymbolClassifierTable grace = symboltraining::FitTable(EClassifier::kGraceNote, graceSamples);
    const TSymbolClassifierTable jump = symboltraining::FitTable(EClassifier::kJumpSign, jumpSamples);
    const auto graceFit = symboltraining::Measure(grace, EClassifier::kGraceNote, graceSamples);
    const auto jumpFit = symboltraining::Measure(jump, EClassifier::kJumpSign, jumpSamples);

    if (!pictures.empty()) {
        WritePictures(pictures, "grace", graceSamples, grace);
        WritePictures(pictures, "jump", jumpSamples, jump);
    }

    const std::string command = "train_symbol_classifiers --seed " + std::to_string(options.seed) + " --pages " +
                                std::to_string(options.pages) + " --scenes " + std::to_string(options.scenesPerPage) +
                                " recognition/SymbolClassifierTables.cpp";
    const std::vector<std::string> header = {
        "The trained tables of the symbol classifiers, written by tools/train_symbol_classifiers. Do not edit:",
        "regenerate, byte for byte, in the source folder with the tool of a build folder BUILD of this tree:",
        "    BUILD/bin/" + command,
        "",
        "Right on the training pictures: " + Figures("grace notes", graceFit, grace.classes) + ";",
        Figures("jump signs", jumpFit, jump.classes) + ".",
        "Left out: " + std::to_string(dropped) + " drawn grace notes that a finder would not narrow to a grace stem.",
    };
    const std::string text = symboltraining::WriteTables(grace, jump, header);
    for (std::size_t i = 4; i < header.size(); ++i)
        std::fprintf(stderr, "%s\n", header[i].c_str());
    for (const auto* fit : {&graceFit, &jumpFit})
        for (int k = 0; k < 3; ++k)
            std::fprintf(stderr, "  class %d answered as 0, 1, 2, none: %d %d %d %d\n", k, fit->answers[k][0],
                         fit->answers[k][1], fit->answers[k][2], fit->answers[k][3]);
    if (output == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // Written beside the target and renamed over it: a failed run leaves the committed tables as they were.
    QSaveFile file(QString::fromStdString(output));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        std::fprintf(stderr, "train_symbol_classifiers: %s could not be written\n", output.c_str());
        return 1;
    }
    return 0;
}
