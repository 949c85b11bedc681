#!/bin/sh
# tvquery --rate over ROWS calls (default 10,000,000) as one run and under GNU parallel --pipepart at
# 1, 2, 4 and 8 jobs, each job rating its part of the file: the median wall time of RUNS runs of each,
# the speed-up against the single run, and every parallel output checked byte for byte against the
# single run's. Goal: four jobs at least twice as fast as one run, where four cores are free (the
# load average is printed beside it; on a busier host the figure is printed but not held). One run of
# parallel --pipe at four jobs, the form for input on a pipe, is printed for comparison.
# TVQUERY overrides the program (default build/bin/tvquery); ROWS and RUNS the size and the runs.
set -eu
cd "$(dirname "$0")/.."
TVQUERY=${TVQUERY:-$PWD/build/bin/tvquery}
ROWS=${ROWS:-10000000}
RUNS=${RUNS:-5}
[ -x "$TVQUERY" ] || { echo "no $TVQUERY: build first" >&2; exit 1; }
command -v parallel >/dev/null 2>&1 || sh tools/ensure-packages.sh parallel
command -v parallel >/dev/null 2>&1 || { echo "GNU parallel is not installed" >&2; exit 2; }

. bench/lib/wall_time.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp data/TARIVON.CFG data/AC312.TVF data/AC708.TVF data/AC815.TVF "$work/"
cd "$work"
export HOME="$work"  # parallel keeps its state under the home directory: a scratch one
# The calls: each prefix of each database in turn as AAA-PPP-NNNN, 1 to 90 minutes, every period.
awk -v n="$ROWS" '
  FNR == 1 { code = substr(FILENAME, 3, 3) }
  { number[++k] = code "-" substr($0, 24, 3) }
  END {
    print "number,minutes,period"
    split("$$$|$$|$|", period, "|")
    for (i = 0; i < n; i++) printf "%s-%04d,%d,%s\n", number[i % k + 1], i % 10000, i % 90 + 1, period[i % 4 + 1]
  }' AC312.TVF AC708.TVF AC815.TVF >calls.csv

"$TVQUERY" --rate calls.csv >single.csv || [ $? -eq 1 ]
run_single() { "$TVQUERY" --rate calls.csv >/dev/null || [ $? -eq 1 ]; }
jobs_of() {
  parallel --will-cite --pipepart -a calls.csv --keep-order --block -1 -j "$1" "$TVQUERY" --rate - || [ $? -eq 1 ]
}
for j in 1 2 4 8; do
  jobs_of "$j" >parallel.csv
  cmp -s parallel.csv single.csv || { echo "parallel at $j jobs wrote other bytes than the single run" >&2; exit 1; }
done
parallel --will-cite --pipe --keep-order --block 10M -j 4 "$TVQUERY" --rate - <calls.csv >parallel.csv || [ $? -eq 1 ]
cmp -s parallel.csv single.csv || { echo "parallel --pipe wrote other bytes than the single run" >&2; exit 1; }
rm -f parallel.csv

single=$(median_of run_single)
results=""
for j in 1 2 4 8; do
  eval "run_$j() { jobs_of $j >/dev/null; }"
  results="$results $j $(median_of "run_$j")"
done
t0=$(now_ns)
parallel --will-cite --pipe --keep-order --block 10M -j 4 "$TVQUERY" --rate - <calls.csv >/dev/null || [ $? -eq 1 ]
pipe=$(($(now_ns) - t0))
load=$(cut -d' ' -f1 /proc/loadavg)
echo "$results" | awk -v s="$single" -v p="$pipe" -v n="$ROWS" -v load="$load" -v cores="$(nproc)" -v runs="$RUNS" '{
  printf "rows %d, medians of %d runs; load average %s on %d processors\n", n, runs, load, cores
  printf "tvquery --rate, one run   %8.1f ms\n", s / 1e6
  for (i = 1; i < NF; i += 2) {
    printf "parallel --pipepart -j %d %8.1f ms  %.2f times as fast as one run\n", $i, $(i + 1) / 1e6, s / $(i + 1)
    if ($i == 4) four = s / $(i + 1)
  }
  printf "parallel --pipe -j 4      %8.1f ms  %.2f times (one run)\n", p / 1e6, s / p
  free = cores - load
  printf "four jobs: %.2f times as fast as one run (goal at least 2.00 with four free cores; %.1f free)\n", four, free
  exit (free >= 4 && four < 2.0) ? 1 : 0 }'
