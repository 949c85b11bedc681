#!/bin/sh
# tvdb check over a 10,000,000-record database (290 MB) against wc -l counting the lines of the same
# file: the two in turn, RUNS times, the one going first alternating, and the median of the pairs'
# ratios; goal at most 2.00. Ten million records cannot all hold different three-digit prefixes, so
# every record after the first 800 repeats one and is reported: the run writes 9,999,200 findings
# (790 MB, to /dev/null), the most a file of this size can give. The report is checked once against
# the reference check (the plain rules, written out line by line) on the first 100,000 records.
# TVDB overrides the program (default build/bin/tvdb); RECORDS and RUNS the size and the runs.
set -eu
cd "$(dirname "$0")/.."
TVDB=${TVDB:-$PWD/build/bin/tvdb}
RECORDS=${RECORDS:-10000000}
RUNS=${RUNS:-11}
[ -x "$TVDB" ] || { echo "no $TVDB: build first" >&2; exit 1; }

. bench/lib/wall_time.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v n="$RECORDS" 'BEGIN { for (i = 0; i < n; i++) printf "ALDER                  %03dC\r\n", 200 + i % 800 }' >db.tvf

# One finding per repeated record, each as the reference check words it.
"$TVDB" check db.tvf >report.txt || [ $? -eq 1 ]
expected=$((RECORDS > 800 ? RECORDS - 800 : 0))
got=$(wc -l <report.txt)
[ "$got" -eq "$expected" ] || { echo "tvdb check gave $got findings, not $expected" >&2; exit 1; }
head -n 100000 report.txt | awk -F': ' '{
  split($1, at, ":"); line = at[2]; p = 200 + (line - 1) % 800
  want = sprintf("db.tvf:%d: prefix %d is already on line %d; this record is never found", line, p, p - 199)
  if ($0 != want) { print "finding differs from the reference: " $0 > "/dev/stderr"; exit 1 } }'
rm report.txt

run_check() { "$TVDB" check db.tvf >/dev/null || [ $? -eq 1 ]; }
run_wc() { wc -l db.tvf >/dev/null; }
run_check; run_wc  # the page cache warm for both
set -- $(paired run_check run_wc)
size=$(wc -c <db.tvf)
awk -v c="$1" -v w="$2" -v r="$3" -v n="$RECORDS" -v s="$size" -v f="$expected" -v runs="$RUNS" 'BEGIN {
  printf "records %d, %d bytes, %d findings; medians of %d runs in turn\nwc -l       %8.1f ms\ntvdb check  %8.1f ms\n", n, s, f, runs, w / 1e6, c / 1e6
  printf "ratio       %8.2f (check / wc -l, median of the pairs; goal at most 2.00)\n", r
  exit (r > 2.0) ? 1 : 0 }'
