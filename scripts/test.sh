#!/usr/bin/env bash
# Sets up the dependencies, builds the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors, and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
ABC_DIR="$(./scripts/setup-deps.sh | tail -n 1)"
BUILD="${PARVEL_TEST_BUILD:-build-test}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPARVEL_SANITIZE=ON -DPARVEL_WERROR=ON -DABC_DIR="$ABC_DIR" >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
# Leaks fail the suite; tests/lsan.supp names what lives until the process
# ends. The end-to-end tests compare standard error, so LeakSanitizer does
# not list the suppressions it used.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" "$@"
