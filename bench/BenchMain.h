#pragma once

// The shared main of the benchmark programs: Google Benchmark's own options (--help lists them); anything else
// is answered with a usage line and exit status 2.

#include <benchmark/benchmark.h>

#include <cstdio>

#include <QGuiApplication>

#include "render/GlyphTable.h"

inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);  // takes the --benchmark_* options out of argv
    if (argc > 1) {
        std::fprintf(stderr, "usage: %s [--benchmark_filter=REGEX] [--benchmark_* options, see --help]\n", argv[0]);
        std::fprintf(stderr, "  not understood: %s\n", argv[1]);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// For the programs that draw music: true when the music font loaded; otherwise says why (naming the file it
// looked for) and answers false, so that no figure is measured on pages drawn without their glyphs.
inline bool RequireMusicFont()
{
    if (CMusicFont::Instance().IsLoaded())
        return true;
    std::fprintf(stderr, "%s\n(set PARLIVENTO_DATA to the folder that holds fonts/bravura)\n",
                 CMusicFont::Instance().GetError().toUtf8().constData());
    return false;
}

// The main of the programs that draw music: an off-screen application of kind `App` (QApplication where widgets
// are made), the music font required, then the benchmarks.
template <class App = QGuiApplication>
int RunDrawingBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    if (!RequireMusicFont())
        return 1;
    return RunBenchmarks(argc, argv);
}
