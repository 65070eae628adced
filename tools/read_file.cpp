// Reads one outside file with one of the program's readers and prints what came of it: a summary of what was read,
// or the reader's message. For timing a reader on a file from outside (whole process) and for replaying a file
// that a fuzz target reported.
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/ReaderProbes.h"

int main(int argc, char** argv)
{
    if (argc != 3 || !readerprobes::IsKnownKind(argv[1])) {
        std::fprintf(stderr, "usage: %s KIND FILE\n  KIND: %s\n", argc > 0 ? argv[0] : "read_file",
                     readerprobes::KnownKinds().c_str());
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string summary;
    const bool read = readerprobes::ReadFile(argv[1], argv[2], summary);
    std::printf("%s: %s\n", read ? "read" : "refused", summary.c_str());
    return read ? 0 : 1;
}
