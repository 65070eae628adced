#!/usr/bin/env bash
# Builds the benchmark programs of bench/ in a release build (-O2, no sanitizers, no tests) in build/release and
# runs them one after the other, printing Google Benchmark's table for each. Figures are only worth comparing
# between runs on the same machine; the test build runs each program once at its smallest size instead. The build
# folder is the one scripts/run.sh uses: its optimisation stays at -O2 once this script has set it.
#   usage: scripts/bench.sh [PROGRAM...] [--benchmark_* options]
#   e.g.   scripts/bench.sh midi_to_score_bench --benchmark_filter=OneFarNote
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

programs=()
options=()
for arg in "$@"; do
  case "$arg" in
    --*) options+=("$arg") ;;
    *) programs+=("$arg") ;;
  esac
done
if ((${#programs[@]} == 0)); then
  mapfile -t programs < <(sed -n 's/^add_executable(\([a-z_]*_bench\) .*/\1/p' "$root/bench/CMakeLists.txt")
fi

bash "$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DPARLIVENTO_SANITIZE=OFF -DPARLIVENTO_TESTS=OFF -DPARLIVENTO_BENCHMARKS=ON \
  -DPARLIVENTO_BRAVURA_DIR="$bravura_dir" >/dev/null
cmake --build "$build" --parallel "${PARLIVENTO_JOBS:-$(nproc)}" --target "${programs[@]}"

# Headless, with the program's data beside the build.
export QT_QPA_PLATFORM=offscreen
status=0
for program in "${programs[@]}"; do
  echo "bench: $program"
  "$build/bin/$program" "${options[@]}" || status=1
done
exit "$status"
