#!/usr/bin/env bash
# Sets up the machine, builds the release build and starts Parlivento with the given files.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$root/scripts/deps.sh"
configure_and_build "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DPARLIVENTO_TESTS=OFF -DPARLIVENTO_BENCHMARKS=OFF
exec "$root/build/release/bin/parlivento" "$@"
