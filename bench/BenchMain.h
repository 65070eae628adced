#pragma once

// The shared main of the benchmark programs: Google Benchmark's own options (--help lists them); anything else
// is answered with a usage line and exit status 2.

#include <benchmark/benchmark.h>

#include <cstdio>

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
