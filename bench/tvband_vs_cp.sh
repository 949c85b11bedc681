#!/bin/sh
# tvband against cp copying the same 1,000,000-record database: the median of several runs each,
# and their ratio, twice: one locality (one question), and a new locality every 100 records
# (10,000 questions, the answers fed by a script). The limits hold against cp. tvband syncs its copy
# and the directory before the copy counts, which cp does not: the ratio to cp followed by a sync
# of its copy is shown beside them (on tmpfs, TMPDIR=/dev/shm, a sync costs nothing and the two
# agree). Medians, not the best run: the time to empty the old copy that cp overwrites varies by
# a factor of two from run to run, and the best of a few catches only its lucky runs.
# TVBAND overrides the program (default build/bin/tvband).
set -eu
cd "$(dirname "$0")/.."
TVBAND=${TVBAND:-$PWD/build/bin/tvband}
RECORDS=${RECORDS:-1000000}
EVERY=${EVERY:-100}
RUNS=${RUNS:-9}
[ -x "$TVBAND" ] || { echo "no $TVBAND: build first" >&2; exit 1; }

. bench/lib/wall_time.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v n="$RECORDS" 'BEGIN { for (i = 0; i < n; i++) printf "ALDER                  %03dC\r\n", i % 1000 }' >one.tvf
awk -v n="$RECORDS" -v e="$EVERY" 'BEGIN {
  for (i = 0; i < n; i++) printf "TOWN %-18d%03dC\r\n", int(i / e), i % 1000 }' >many.tvf
questions=$(( (RECORDS + EVERY - 1) / EVERY ))
printf 'one\rdst\rb' >one.keys
{ printf 'many\rdst\r'; awk -v q="$questions" 'BEGIN { for (i = 0; i < q; i++) printf "b" }'; } >many.keys

run_one() { "$TVBAND" <one.keys >/dev/null; }
run_many() { "$TVBAND" <many.keys >/dev/null; }
run_cp() { cp one.tvf copy.tvf; }
run_cp_sync() { cp one.tvf copy.tvf && sync copy.tvf .; }

check() {  # check RUN: every record written, each with band B
  "$1"
  got=$(awk 'BEGIN { n = 0 } /B\r$/ { n++ } END { print n }' dst.tvf)
  [ "$got" = "$RECORDS" ] || { echo "tvband ($1) wrote $got of $RECORDS records with band B" >&2; exit 1; }
}
check run_one  # also warms the page cache
check run_many

cp_ns=$(median_of run_cp)
cps_ns=$(median_of run_cp_sync)
one_ns=$(median_of run_one)
many_ns=$(median_of run_many)
size=$(wc -c <one.tvf)
awk -v c="$cp_ns" -v cs="$cps_ns" -v o="$one_ns" -v m="$many_ns" -v n="$RECORDS" -v s="$size" -v q="$questions" 'BEGIN {
  printf "records %d, %d bytes\n", n, s
  printf "cp                       %8.1f ms\n", c / 1e6
  printf "cp, then sync            %8.1f ms\n", cs / 1e6
  printf "tvband, 1 question       %8.1f ms  ratio %5.2f (to cp, limit 3.00; to cp and sync %5.2f)\n", o / 1e6, o / c, o / cs
  printf "tvband, %6d questions %8.1f ms  ratio %5.2f (to cp, limit 2.00; to cp and sync %5.2f)\n", q, m / 1e6, m / c, m / cs
  exit (o / c > 3.0 || m / c > 2.0) }'
