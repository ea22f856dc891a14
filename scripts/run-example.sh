#!/usr/bin/env bash
# Sets up the dependencies, builds parvel as a release build in build-release/
# and solves an example problem, printing the control values it found. The
# build uses CMake's default generator (test.sh uses Ninja), so that both stay
# in use.
#
#   ./scripts/run-example.sh [problem.pv] [parvel options...]
#
# The problem defaults to examples/operators.pv; a relative path is taken
# from the current directory, or else from examples/. parvel's exit code is
# this script's.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# All cores unless the caller gives CMake's own job count.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

PROBLEM="${1:-$ROOT/examples/operators.pv}"
shift $(( $# > 0 ? 1 : 0 ))
if [ ! -f "$PROBLEM" ] && [ -f "$ROOT/examples/$PROBLEM" ]; then
  PROBLEM="$ROOT/examples/$PROBLEM"
fi
if [ ! -f "$PROBLEM" ]; then
  echo "run-example: no problem file $PROBLEM" >&2
  exit 1
fi
PROBLEM="$(cd "$(dirname "$PROBLEM")" && pwd)/$(basename "$PROBLEM")"

ABC_DIR="$("$ROOT/scripts/setup-deps.sh" | tail -n 1)"
BUILD="${PARVEL_RUN_BUILD:-$ROOT/build-release}"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPARVEL_TESTS=OFF \
  -DABC_DIR="$ABC_DIR" >/dev/null
cmake --build "$BUILD" --target parvel >/dev/null

# parvel writes ABC's scratch files into its working directory.
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
status=0
( cd "$WORK" && "$BUILD/parvel" "$@" "$PROBLEM" controls.txt ) || status=$?

echo
echo "Control values of $(basename "$PROBLEM") (1 true, -1 false, bit 0 first; exit code $status):"
cat "$WORK/controls.txt" 2>/dev/null || true
exit "$status"
