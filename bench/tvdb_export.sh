#!/bin/sh
# tvdb export of a 10,000,000-record database (290 MB, the sample data's 950 records over and over)
# against wc -l counting the lines of the same file: the two in turn, RUNS times, the median of the
# pairs' ratios (goal at most 4.00), and tvdb's peak resident memory at 10,000,000 records and at
# 100,000 (flat: the same within a megabyte). The CSV is checked once against the export of the
# build before this one when BASE names its tvdb, else against an awk program writing the same rows.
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
cat data/AC312.TVF data/AC708.TVF data/AC815.TVF >"$work/sample.tvf"
cd "$work"
awk -v n="$RECORDS" 'BEGIN { ORS = "" } { r[NR] = $0 "\n" } END { for (i = 0; i < n; i++) print r[i % NR + 1] }' \
  sample.tvf >db.tvf
head -c $((100000 * 29)) db.tvf >small.tvf

# The rows of the sample data hold only letters, digits, blanks and the bands: no field needs quotes.
if [ -n "${BASE:-}" ]; then
  "$BASE" export db.tvf >want.csv
else
  awk 'BEGIN { print "prefix,locality,band" } {
    sub(/\r$/, ""); l = substr($0, 1, 23); sub(/ +$/, "", l); b = substr($0, 27, 1); if (b == " ") b = ""
    print substr($0, 24, 3) "," l "," b }' db.tvf >want.csv
fi
"$TVDB" export db.tvf >got.csv
cmp -s got.csv want.csv || { echo "tvdb export wrote other bytes than expected" >&2; exit 1; }
rm got.csv want.csv

run_export() { "$TVDB" export db.tvf >/dev/null; }
run_wc() { wc -l db.tvf >/dev/null; }
run_export; run_wc  # the page cache warm for both
set -- $(paired run_export run_wc)
peak=$(peak_kb "$TVDB" export db.tvf)
peak_small=$(peak_kb "$TVDB" export small.tvf)
size=$(wc -c <db.tvf)
awk -v e="$1" -v w="$2" -v r="$3" -v n="$RECORDS" -v s="$size" -v p="$peak" -v q="$peak_small" -v runs="$RUNS" 'BEGIN {
  printf "records %d, %d bytes; medians of %d runs in turn\nwc -l        %8.1f ms\ntvdb export  %8.1f ms\n", n, s, runs, w / 1e6, e / 1e6
  printf "ratio        %8.2f (export / wc -l, median of the pairs; goal at most 4.00)\n", r
  printf "peak memory  %s KB (%s KB at 100,000 records)\n", p, q
  exit (r > 4.0) ? 1 : 0 }'
