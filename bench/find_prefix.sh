#!/bin/sh
# Runs the built find_prefix_bench (from build/bin, or the directory given as $1) and prints the
# ratio of the search to the plain read of the same file next to the goal of 1.25x; fails above 2x.
# The ratio comes from the search and the reads timed in turn (BM_SearchBesideRead), so that a
# change in the host's load between two separate measurements does not enter it; beside it the
# read that also looks at every cache line once, timed in the same turns, as the floor of any
# search. The separate medians are printed for scale.
set -eu
cd "$(dirname "$0")/.."
BIN=${1:-build/bin}
BENCH=$BIN/find_prefix_bench
[ -x "$BENCH" ] || { echo "no $BENCH: build first" >&2; exit 1; }

"$BENCH" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true --benchmark_format=json \
  2>/dev/null | awk '
  function value(line) { sub(/^[^:]*: */, "", line); sub(/,$/, "", line); return line + 0 }
  /"name":/ { name = $2; gsub(/[",]/, "", name) }
  /"real_time":/ { time[name] = value($0) }
  /"ratio":/ { ratio[name] = value($0) }
  /"floor":/ { floor[name] = value($0) }
  /"search_us":/ { searched[name] = value($0) }
  /"read_us":/ { read[name] = value($0) }
  END {
    p = "BM_SearchBesideRead_median"
    s = time["BM_FindLastPrefix_median"]; r = time["BM_PlainFread_median"]
    if (s == "" || r == "" || !(p in ratio) || !(p in floor)) { print "benchmark gave no medians" > "/dev/stderr"; exit 1 }
    printf "records 100000 (2900000 bytes), median of 9\n"
    printf "find_prefix          %9.1f us\nplain fread          %9.1f us\n", s, r
    printf "in turn              %9.1f us against %.1f us\n", searched[p], read[p]
    printf "floor                %9.2f (the read that looks at every cache line / read, in turn)\n", floor[p]
    printf "ratio                %9.2f (search / read, in turn; goal 1.25, limit 2.00)\n", ratio[p]
    exit (ratio[p] > 2.0) ? 1 : 0
  }'
