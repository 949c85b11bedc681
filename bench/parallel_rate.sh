#!/bin/sh
# tvquery --rate over ROWS calls (default 10,000,000) as one run and under GNU parallel --pipepart at
# 1, 2, 4 and 8 jobs, each job rating its part of the file: the median wall time of RUNS rounds,
# the speed-up against the single run of the same round, and every parallel output checked byte for
# byte against the single run's. Goal: four jobs at least twice as fast as one run, where four cores
# are free (the load average is printed beside it; on a busier host the figure is printed but not
# held). Parallel --pipe at four jobs, the form for input on a pipe, is printed for comparison, and
# so are the floors under the four jobs: parallel's own start (running `true`) and four jobs whose
# output goes out unordered (--ungroup, no copy of it through parallel's files).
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

# Each round runs every form once, in turn, so that a host whose load changes from second to second
# weighs on all alike; a form's figure is the median of its rounds' times, and its speed-up the
# median of the rounds' ratios of the single run to it.
run_single() { "$TVQUERY" --rate calls.csv >/dev/null || [ $? -eq 1 ]; }
run_pipe() { parallel --will-cite --pipe --keep-order --block 10M -j 4 "$TVQUERY" --rate - <calls.csv >/dev/null || [ $? -eq 1 ]; }
run_ungrouped() {
  parallel --will-cite --pipepart -a calls.csv --ungroup --block -1 -j 4 "$TVQUERY" --rate - >/dev/null || [ $? -eq 1 ]
}
run_parallel_alone() { parallel --will-cite true ::: 1; }
for j in 1 2 4 8; do eval "run_$j() { jobs_of $j >/dev/null; }"; done
forms="single 1 2 4 8 pipe ungrouped parallel_alone"
round=1
while [ "$round" -le "$RUNS" ]; do
  for form in $forms; do echo "$round $form $(time_of "run_$form")"; done
  round=$((round + 1))
done >times.txt
load=$(cut -d' ' -f1 /proc/loadavg)
awk -v n="$ROWS" -v load="$load" -v cores="$(nproc)" -v runs="$RUNS" '
  function median(v, k,   i, j, t) {
    for (i = 2; i <= k; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return (k % 2) ? v[(k + 1) / 2] : (v[k / 2] + v[k / 2 + 1]) / 2
  }
  { t[$1, $2] = $3 }
  function figure(form,   r, a, q) {
    for (r = 1; r <= runs; r++) { a[r] = t[r, form]; q[r] = t[r, "single"] / t[r, form] }
    ms = median(a, runs) / 1e6
    speed = median(q, runs)
  }
  END {
    printf "rows %d, %d rounds; load average %s on %d processors\n", n, runs, load, cores
    figure("single")
    printf "tvquery --rate, one run   %8.1f ms\n", ms
    for (j = 1; j <= 8; j *= 2) {
      figure(j)
      printf "parallel --pipepart -j %d %8.1f ms  %.2f times as fast as one run\n", j, ms, speed
      if (j == 4) four = speed
    }
    figure("pipe")
    printf "parallel --pipe -j 4      %8.1f ms  %.2f times\n", ms, speed
    figure("ungrouped")
    printf "floors: -j 4 --ungroup    %8.1f ms  %.2f times (the output unordered, not copied by parallel)\n", ms, speed
    figure("parallel_alone")
    printf "        parallel alone    %8.1f ms  (its own start, running true)\n", ms
    free = cores - load
    printf "four jobs: %.2f times as fast as one run (goal at least 2.00 with four free cores; %.1f free)\n", four, free
    exit (free >= 4 && four < 2.0) ? 1 : 0
  }' times.txt
