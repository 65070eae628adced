// Draws the pages of scores to PNG files for a person to look at: each file named on the command line is opened
// as the program opens it (an ENF score read, a NIFF file imported, a MIDI file converted into notation, saved and
// read back) and every page of its first part becomes "<file stem>-page-NN.png" in the output folder.
//     draw_pages [--dpi=N] [--clip=X,Y,W,H] <output folder> <file>...
// The pages are drawn at 150 dots per inch (or N) with the factory settings of the program (no user profile is
// read); --clip keeps only that rectangle of each page (pixels), for looking closely at one place.
// Exits with 1 when a file cannot be opened or a picture cannot be written, naming it, and draws nothing when the
// music font cannot be loaded (pages without notes and clefs), naming the font file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QImage>

#include "render/GlyphTable.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Part.h"
#include "score/Score.h"
#include "shell/Parlivento4Doc.h"
#include "core/SettingsOwners.h"
#include "tools/ScoreFromFile.h"

namespace {

constexpr int kDotsPerInch = 150;

struct TOptions {
    int dpi = kDotsPerInch;
    QRect clip;
};

bool DrawPages(CPart& part, const std::filesystem::path& folder, const std::string& stem, const TOptions& options)
{
    CScorePainter painter;
    painter.SetTextStyleTable(&part.GetScore()->GetTextStyles());
    painter.SetTextStyles(part.GetScore()->GetDocumentSettings());
    painter.SetZoom(CScorePainter::PrinterZoom(options.dpi, options.dpi));
    part.LayoutSystems();
    for (int n = 0; n < part.GetPageCount(); ++n) {
        QImage image = DrawPagePicture(painter, *part.GetPage(n), QSize());
        char name[32];
        std::snprintf(name, sizeof name, "-page-%02d.png", n + 1);
        const std::filesystem::path file = folder / (stem + name);
        if (!options.clip.isEmpty())
            image = image.copy(options.clip);
        if (!image.save(QString::fromStdString(file.string()))) {
            std::fprintf(stderr, "%s: the picture cannot be written\n", file.string().c_str());
            return false;
        }
        std::printf("%s\n", file.string().c_str());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TOptions options;
    int first = 1;
    for (; first < argc && std::string(argv[first]).rfind("--", 0) == 0; ++first) {
        const std::string option = argv[first];
        int x = 0, y = 0, w = 0, h = 0;
        if (option.rfind("--dpi=", 0) == 0)
            options.dpi = std::max(10, std::atoi(option.c_str() + 6));
        else if (std::sscanf(option.c_str(), "--clip=%d,%d,%d,%d", &x, &y, &w, &h) == 4)
            options.clip = QRect(x, y, w, h);
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: draw_pages [--dpi=N] [--clip=X,Y,W,H] <output folder> <file>...\n");
        return 2;
    }
    if (!CMusicFont::Instance().IsLoaded()) {
        std::fprintf(stderr, "%s\nNo page is drawn without the music font.\n",
                     CMusicFont::Instance().GetError().toUtf8().constData());
        return 1;
    }
    CAppSettingsOwner settings;
    settings.DefineSets();
    SetAppProperties(&settings);
    const std::filesystem::path folder = argv[first];
    std::filesystem::create_directories(folder);
    int status = 0;
    for (int i = first + 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        CParlivento4Doc document;
        std::string message;
        if (!scorefiles::OpenScore(path, folder / "scratch", document, message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            status = 1;
            continue;
        }
        if (!DrawPages(*document.GetScore()->GetPart(0), folder, path.stem().string(), options))
            status = 1;
    }
    SetAppProperties(nullptr);
    return status;
}
