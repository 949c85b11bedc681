#!/bin/sh
# tvband over a 1,000,000-record database of one locality (one question) against cp copying the same
# file: best of a few runs each, and their ratio. TVBAND overrides the program (default build/bin/tvband).
set -eu
cd "$(dirname "$0")/.."
TVBAND=${TVBAND:-$PWD/build/bin/tvband}
RECORDS=${RECORDS:-1000000}
RUNS=${RUNS:-5}
[ -x "$TVBAND" ] || { echo "no $TVBAND: build first" >&2; exit 1; }

. bench/lib/best_of.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v n="$RECORDS" 'BEGIN { for (i = 0; i < n; i++) printf "ALDER                  %03dC\r\n", i % 1000 }' >src.tvf

run_tvband() { printf 'src\rdst\rb' | "$TVBAND" >/dev/null; }
run_cp() { cp src.tvf copy.tvf; }

run_tvband  # warm the page cache and check the result once
expected=$(awk 'BEGIN { n = 0 } { n++ } END { print n }' src.tvf)
got=$(awk 'BEGIN { n = 0 } /B\r$/ { n++ } END { print n }' dst.tvf)
[ "$got" = "$expected" ] || { echo "tvband wrote $got of $expected records with band B" >&2; exit 1; }

cp_ns=$(best_of run_cp)
tvband_ns=$(best_of run_tvband)
size=$(wc -c <src.tvf)
awk -v c="$cp_ns" -v t="$tvband_ns" -v n="$RECORDS" -v s="$size" 'BEGIN {
  printf "records %d, %d bytes\ncp      %8.1f ms\ntvband  %8.1f ms\nratio   %8.2f (tvband / cp, limit 3.00)\n",
         n, s, c / 1e6, t / 1e6, t / c
  exit (t / c > 3.0) }'
