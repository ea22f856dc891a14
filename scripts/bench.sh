#!/usr/bin/env bash
# Builds parvel as a release build in build-bench/ and runs a fixed set of
# problems several times each, printing one line per problem with the median
# over the runs of: the wall time, the find and check times, the peak
# resident memory and the iterations of the find/check loop.
#
#   ./scripts/bench.sh [runs] [problem.pv ...]
#
# runs defaults to 5; run k solves with -seed k, so that two versions meet
# the same random inputs. The problems default to examples/*.pv, bench/*.pv
# and straight_line64k, a problem generated into the build directory whose
# time is mostly parsing; a line "// bench-options: ..." in a problem file
# gives the parvel options for it. This is a benchmark, not a test: times
# are only printed. The exit code is 1 when a run did not end with exit
# code 0.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# All cores unless the caller gives CMake's own job count.
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

RUNS=5
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  RUNS="$1"
  shift
fi
if [ "$RUNS" -lt 1 ]; then
  echo "bench: at least one run per problem" >&2
  exit 1
fi
BUILD="${PARVEL_BENCH_BUILD:-$ROOT/build-bench}"

# A spec and its Parvel of STATEMENTS / 2 straight-line Boolean statements
# each, x_k = x_k-1 op input, the Parvel's output xor-ed with one bit hole
# (its answer: false). Too large to keep in the repository.
straight_line_problem() {
  awk -v statements="$1" 'BEGIN {
    half = int(statements / 2); split("& | ^", op, " "); split("a b c d", input, " ")
    print "// " statements " straight-line statements, written by scripts/bench.sh."
    print "Filter StraightLine {"
    for (parvel = 0; parvel < 2; parvel++) {
      if (parvel) print "  lineParvel PARVELS line(bit a, bit b, bit c, bit d, !bit o) {"
      else print "  line(bit a, bit b, bit c, bit d, !bit o) {"
      print "    x0 = a & b;"
      for (k = 1; k < half; k++)
        printf "    x%d = x%d %s %s;\n", k, k - 1, op[k % 3 + 1], input[k % 4 + 1]
      printf "    o = x%d%s;\n", half - 1, parvel ? " ^ <h>" : ""
      print "  }"
    }
    print "}"
  }'
}

if [ $# -gt 0 ]; then
  PROBLEMS=("$@")
else
  mkdir -p "$BUILD"
  straight_line_problem 65536 >"$BUILD/straight_line64k.pv"
  PROBLEMS=("$ROOT"/examples/*.pv "$ROOT"/bench/*.pv "$BUILD/straight_line64k.pv")
fi
for p in "${PROBLEMS[@]}"; do
  if [ ! -f "$p" ]; then
    echo "bench: no problem file $p" >&2
    exit 1
  fi
done

ABC_DIR="$("$ROOT/scripts/setup-deps.sh" | tail -n 1)"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPARVEL_TESTS=OFF -DABC_DIR="$ABC_DIR" >/dev/null
cmake --build "$BUILD" --target parvel >/dev/null
PARVEL="$BUILD/parvel"

# parvel writes ABC's scratch files into its working directory.
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "Medians over $RUNS runs (-seed 1 to $RUNS)."
printf '%-22s %10s %10s %10s %9s %6s  %s\n' problem "wall ms" "find ms" "check ms" "RSS MiB" iters "exit codes"
status=0
for problem in "${PROBLEMS[@]}"; do
  problem="$(cd "$(dirname "$problem")" && pwd)/$(basename "$problem")"
  read -r -a options <<<"$(sed -n 's#^// bench-options: ##p' "$problem" | head -n 1)"
  : >"$WORK/wall" >"$WORK/find" >"$WORK/check" >"$WORK/rss" >"$WORK/iters"
  codes=()
  for ((run = 1; run <= RUNS; run++)); do
    start=$EPOCHREALTIME
    code=0
    (cd "$WORK" && timeout 300 "$PARVEL" "${options[@]}" -seed "$run" "$problem" controls.txt >out.txt 2>&1) || code=$?
    end=$EPOCHREALTIME
    codes+=("$code")
    [ "$code" -eq 0 ] || status=1
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f\n", (e - s) * 1000 }' >>"$WORK/wall"
    # " *FIND TIME f CHECK TIME c TOTAL TIME t", the loop's last line.
    (cd "$WORK" && awk '/^ \*FIND TIME / { print $3 >> "find"; print $6 >> "check" }
      /^ \*(GOT THE CORRECT ANSWER|FAILED) IN / { print $(NF - 1) >> "iters" }
      /^Max resident mem \(bytes\):/ { printf "%.1f\n", $NF / 1048576 >> "rss" }' out.txt)
  done
  (
    cd "$WORK"
    printf '%-22s %10s %10s %10s %9s %6s  %s\n' "$(basename "$problem" .pv)" \
      "$(median <wall)" "$(median <find)" "$(median <check)" "$(median <rss)" "$(median <iters)" "${codes[*]}"
  )
done
exit "$status"
