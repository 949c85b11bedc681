#!/bin/sh
# tvdb check over a 1,000,000-record database against wc -l counting the lines of the same file:
# best of a few runs each, and their ratio; fails above 3x. A million records cannot all hold
# different three-digit prefixes, so every record after the first 800 repeats one and is reported:
# the run writes close to a million findings (to /dev/null), the most a file of this size can give.
# TVDB overrides the program (default build/bin/tvdb); RECORDS and RUNS the size and the runs.
set -eu
cd "$(dirname "$0")/.."
TVDB=${TVDB:-$PWD/build/bin/tvdb}
RECORDS=${RECORDS:-1000000}
RUNS=${RUNS:-11}
[ -x "$TVDB" ] || { echo "no $TVDB: build first" >&2; exit 1; }

. bench/lib/wall_time.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v n="$RECORDS" 'BEGIN { for (i = 0; i < n; i++) printf "ALDER                  %03dC\r\n", 200 + i % 800 }' >db.tvf

run_check() { "$TVDB" check db.tvf >/dev/null || [ $? -eq 1 ]; }
run_wc() { wc -l db.tvf >/dev/null; }

# Warm the page cache and check the result once: one finding per repeated record.
"$TVDB" check db.tvf >report.txt || [ $? -eq 1 ]
expected=$((RECORDS > 800 ? RECORDS - 800 : 0))
got=$(wc -l <report.txt)
[ "$got" -eq "$expected" ] || { echo "tvdb check gave $got findings, not $expected" >&2; exit 1; }
rm report.txt

wc_ns=$(best_of run_wc)
check_ns=$(best_of run_check)
size=$(wc -c <db.tvf)
awk -v w="$wc_ns" -v c="$check_ns" -v n="$RECORDS" -v s="$size" -v f="$expected" 'BEGIN {
  printf "records %d, %d bytes, %d findings\nwc -l       %8.1f ms\ntvdb check  %8.1f ms\nratio       %8.2f (check / wc -l, limit 3.00)\n",
         n, s, f, w / 1e6, c / 1e6, c / w
  exit (c / w > 3.0) ? 1 : 0 }'
