#!/usr/bin/env bash
# Sets up the dependencies, builds the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors, and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
# All cores unless the caller gives CMake's or CTest's own job counts.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
ABC_DIR="$(./scripts/setup-deps.sh | tail -n 1)"
BUILD="${PARVEL_TEST_BUILD:-build-test}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPARVEL_SANITIZE=ON -DPARVEL_WERROR=ON -DABC_DIR="$ABC_DIR" >/dev/null
cmake --build "$BUILD"
# Leaks fail the suite; tests/lsan.supp names what lives until the process
# ends. The end-to-end tests compare standard error, so LeakSanitizer does
# not list the suppressions it used.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
ctest --test-dir "$BUILD" --output-on-failure "$@"
