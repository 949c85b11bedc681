#!/bin/sh
# Runs the built find_prefix_bench (from build/bin, or the directory given as $1) and prints the
# median times of the search and of the plain read, and their ratio next to the goal of 1.3x; fails
# above 2x. The read that also looks at every byte once is shown as the floor of any search.
set -eu
cd "$(dirname "$0")/.."
BIN=${1:-build/bin}
BENCH=$BIN/find_prefix_bench
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }

. bench/lib/medians.sh
medians "$BENCH" | awk '
  { time[$1] = $2 }
  END {
    s = time["BM_FindLastPrefix_median"]; r = time["BM_PlainFread_median"]; l = time["BM_PlainFreadLookedAt_median"]
    if (s == "" || r == "" || l == "") { print "benchmark gave no medians" > "/dev/stderr"; exit 1 }
    printf "records 100000 (2900000 bytes), median of 9\n"
    printf "find_prefix          %9.1f us\nplain fread          %9.1f us\n", s, r
    printf "fread, bytes looked  %9.1f us (%.2f x the plain read: the floor of any search)\n", l, l / r
    printf "ratio                %9.2f (search / read, goal 1.30, limit 2.00)\n", s / r
    exit (s / r > 2.0) ? 1 : 0
  }'
