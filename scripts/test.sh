#!/usr/bin/env bash
# Sets up the machine, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer) and runs every
# test; exits non-zero on any failure.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$root/scripts/deps.sh"
configure_and_build "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DPARLIVENTO_SANITIZE=ON
cd "$root/build/test"
ctest --output-on-failure --parallel "${PARLIVENTO_JOBS:-$(nproc)}" "$@"
