#!/usr/bin/env bash
# Sets up the machine, builds the test build (AddressSanitizer and UndefinedBehaviorSanitizer) and runs every
# test; exits non-zero on any failure. Prints how long the build and the tests took.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bash "$root/scripts/deps.sh"
start=$(date +%s)
configure_and_build "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DPARLIVENTO_SANITIZE=ON
built=$(date +%s)
echo "test.sh: the test build took $((built - start)) s"
cd "$root/build/test"
status=0
ctest --output-on-failure --parallel "${PARLIVENTO_JOBS:-$(nproc)}" "$@" || status=$?
echo "test.sh: the tests took $(( $(date +%s) - built )) s"
exit "$status"
