#!/usr/bin/env bash
# Makes the pictures of the user's guide and README.md again: builds the test build's picture maker with the
# program and its driver, runs it (each picture taken from the running program on a screen of a fixed size, from
# the files of tests/data), writes docs/pictures/*.png and sets the PDF manual again with them.
#   usage: scripts/make-pictures.sh [GTEST-FILTER]   (for example '*Console*' for one picture)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$root/build/test"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DPARLIVENTO_BRAVURA_DIR="$bravura_dir" -DCMAKE_BUILD_TYPE=Debug \
        -DPARLIVENTO_SANITIZE=ON >/dev/null
fi
cmake --build "$build" --parallel "${PARLIVENTO_JOBS:-$(nproc)}" --target manual_pictures
PARLIVENTO_PICTURES="$root/docs/pictures" ASAN_OPTIONS=detect_leaks=0 \
  "$build/bin/manual_pictures" --gtest_filter="ManualPictures.${1:-*}"
cmake --build "$build" --target manual
du -ch "$root"/docs/pictures/*.png | tail -1
