#pragma once

// The size the benchmark programs run at: their full size, or their smallest when the environment variable
// PARLIVENTO_BENCH_SMALLEST is set (the test build runs every benchmark once that way, so a crash in one fails
// the tests without the time a full run takes).

#include <cstdlib>

namespace testsupport {

inline bool BenchmarkAtSmallestSize()
{
    const char* value = std::getenv("PARLIVENTO_BENCH_SMALLEST");
    return value && *value && *value != '0';
}

// `full` for a full run, `smallest` for the smallest.
inline int BenchmarkSize(int full, int smallest)
{
    return BenchmarkAtSmallestSize() ? smallest : full;
}

}  // namespace testsupport
