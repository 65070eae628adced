// Writes the template scores of the program folder: one score file per system template of "SysTempl.dat", named
// after the template, built as the new-score dialog builds a custom set-up but with the template's own staves
// (staff spacings, clefs, keys and staff connections). A new score of that system type starts from its file.
//     make_template_scores <SysTempl.dat> <output folder>
// The custom set-up has no file: it is built from the dialog's values each time. Exits with 1, naming the file,
// when the templates cannot be read or a score cannot be written.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <QGuiApplication>

#include "score/ModelDocument.h"
#include "score/NewScoreRecord.h"
#include "score/Score.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_template_scores <SysTempl.dat> <output folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    CSystemTemplateTable table;
    if (!table.ReadFile(argv[1]) || table.GetCount() == 0) {
        std::fprintf(stderr, "make_template_scores: cannot read the system templates of %s\n", argv[1]);
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    for (int n = 0; n < table.GetCount(); ++n) {
        if (n == CNewScoreRecord::kCustomChoice)
            continue;
        CNewScoreRecord record;
        record.templates = table;
        record.choice = n;
        TakeSystemTemplate(table, n, record.pageLayout.paperType, record.system, record.header);
        record.header.m_systemType = n;
        CModelDocument document;
        document.SetScore(std::make_unique<CScore>());
        document.CreateTransaction();
        document.GetScore()->BuildFromSetup(&document, record);
        const std::filesystem::path path = folder / table.GetTemplate(n).name;
        if (!document.GetScore()->SaveEnfFile(path.string())) {
            std::fprintf(stderr, "make_template_scores: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
