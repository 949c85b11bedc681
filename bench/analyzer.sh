#!/bin/sh
# Runs the built analyzer_bench (from build/bin, or the directory given as $1) and prints the median CPU
# time of a three-window lookup (Enter to the third window drawn; limit 1 ms) and of a whole run.
set -eu
cd "$(dirname "$0")/.."
BIN=${1:-build/bin}
BENCH=$BIN/analyzer_bench
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }

. bench/lib/medians.sh
medians "$BENCH" | awk '
  { time[$1] = $2 }
  END {
    l = time["BM_LookupThreeWindows/manual_time_median"]; w = time["BM_WholeRun/manual_time_median"]
    if (l == "" || w == "") { print "benchmark gave no medians" > "/dev/stderr"; exit 1 }
    printf "CPU time, median of 9 (400 records per database, scripted platform, no tones or pacing)\n"
    printf "lookup, three windows  %9.1f us (limit 1000)\nwhole run              %9.1f us\n", l, w
    exit (l > 1000) ? 1 : 0
  }'
