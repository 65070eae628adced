// Writes the program's keys into the user's guide: make_shortcut_table <guide.md>. The section "## Keys" (up to the
// next section or the end) is replaced by the tables made from the program's own tables of keys; a guide without
// that section gets it at its end. A test fails while the guide's section differs from them.
#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QSaveFile>

#include "shell/ShortcutTable.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_shortcut_table <guide.md>\n");
        return 2;
    }
    QFile guide(QString::fromLocal8Bit(argv[1]));
    if (!guide.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_shortcut_table: %s: %s\n", argv[1], qPrintable(guide.errorString()));
        return 1;
    }
    QString text = QString::fromUtf8(guide.readAll());
    guide.close();
    const QString section = ShortcutSection();
    const qsizetype start = text.indexOf(QStringLiteral("\n## Keys\n"));
    if (start < 0) {
        text += QStringLiteral("\n") + section;
    } else {
        const qsizetype next = text.indexOf(QStringLiteral("\n## "), start + 1);
        text.replace(start + 1, (next < 0 ? text.size() : next + 1) - (start + 1),
                     next < 0 ? section : section + QStringLiteral("\n"));
    }
    QSaveFile out(guide.fileName());
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "make_shortcut_table: %s: %s\n", argv[1], qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
