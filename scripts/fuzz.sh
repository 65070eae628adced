#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with Debian's clang in build/fuzz (installing clang and its fuzzer
# runtime when missing) and runs each reader's target, and the recognition target (pages made from bytes, recognised
# as File > Recognize... recognises them), in turn for SECONDS (default 120), one process at a time.
# Each target starts from its corpus in build/fuzz/corpus/<kind>, seeded from the test files and the program's
# data files; what it finds goes to build/fuzz/findings/<kind>/ (replay one with build/fuzz/bin/fuzz_<kind> FILE
# or with the read_file tool of any build). Not part of CI.
#   usage: scripts/fuzz.sh [SECONDS] [KIND...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-120}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh [SECONDS] [KIND...]" >&2
  exit 2
fi
shift $(($# > 0 ? 1 : 0))

bash "$root/scripts/deps.sh"
if ! command -v clang++ >/dev/null 2>&1 || ! compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null; then
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "fuzz: installing clang and its fuzzer runtime"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends clang libclang-rt-dev >/dev/null
fi

kinds=("$@")
if ((${#kinds[@]} == 0)); then
  kinds=(midi tiff bmp dib enf score miditoscore records sets cif pvd tsl instemp systempl expressions niff recognition)
fi

build="$root/build/fuzz"
# Line tables are enough for the sanitizers' stack traces and keep the build a fraction of full debug size.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DPARLIVENTO_FUZZ=ON -DPARLIVENTO_TESTS=OFF -DPARLIVENTO_BENCHMARKS=OFF \
  -DPARLIVENTO_BRAVURA_DIR="$bravura_dir" >/dev/null
cmake --build "$build" --parallel "${PARLIVENTO_JOBS:-$(nproc)}" --target "${kinds[@]/#/fuzz_}"

# The files each reader starts from.
seeds() {
  case "$1" in
    midi | miditoscore) echo "$root"/tests/data/midi/*.mid "$root"/tests/data/hostile/*.mid ;;
    enf | score) echo "$root"/tests/data/hostile/*.enf ;;
    tiff) echo "$root"/tests/data/tiff/*.tif "$root"/tests/data/hostile/*.tif ;;
    dib) echo "$root"/tests/data/hostile/*.dib ;;
    pvd) echo "$root"/data/Style/*.pvd ;;
    instemp) echo "$root"/data/instemp.dat ;;
    systempl) echo "$root"/data/SysTempl.dat ;;
    expressions) echo "$root"/data/expressions.dat ;;
    niff) echo "$root"/tests/data/niff/*.nif ;;
    recognition) echo "$root"/tests/data/recognition-pages/*.bin ;;
    *) ;;
  esac
}

# fontconfig keeps what it loaded until the process ends: not a leak of ours.
export LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

status=0
for kind in "${kinds[@]}"; do
  corpus="$build/corpus/$kind"
  findings="$build/findings/$kind"
  mkdir -p "$corpus" "$findings"
  for seed in $(seeds "$kind"); do
    # Small seeds only: a big one slows every mutation of it (the big hostile cases are read by the tests).
    if [ -f "$seed" ] && [ "$(stat -c %s "$seed")" -le 8192 ]; then cp -n "$seed" "$corpus/"; fi
  done
  # A reader answers a hostile file within a second; recognising a noisy page of the target's largest size takes 10
  # to 20 s under the fuzzer's instrumentation (every comparison counted), which is no hang.
  timeout=10
  if [ "$kind" = recognition ]; then timeout=90; fi
  echo "fuzz: $kind for $seconds s"
  if ! "$build/bin/fuzz_$kind" "$corpus" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
      -max_len=16384 -artifact_prefix="$findings/" -print_final_stats=1 >"$build/fuzz_$kind.log" 2>&1; then
    echo "fuzz: $kind found something: $(ls "$findings" | tr '\n' ' ') (log: $build/fuzz_$kind.log)"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/fuzz_$kind.log" | tr '\n' ' ' || true
  echo
done
exit "$status"
