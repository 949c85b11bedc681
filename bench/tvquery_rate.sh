#!/bin/sh
# tvquery --rate over ROWS calls (default 10,000,000) against an awk program making the same join
# (the number to its area code and prefix, the first record of that prefix in the area code's
# database, the cost of each period asked) and against `wc -l` on the same input: best of a few
# runs each, their rows per second and ratios (goal: at least 10 times awk's rows per second),
# and tvquery's peak resident memory (limit 16 MB, whatever the length of the input). On a
# sample of the rows the two programs must write the same bytes. The rates are whole cents, so
# every amount is exact in awk's doubles as in tvquery's floats.
# TVQUERY overrides the program (default build/bin/tvquery); ROWS and RUNS the size and the runs.
set -eu
cd "$(dirname "$0")/.."
TVQUERY=${TVQUERY:-$PWD/build/bin/tvquery}
ROWS=${ROWS:-10000000}
RUNS=${RUNS:-3}
LIMIT_KB=16384
GOAL=10
[ -x "$TVQUERY" ] || { echo "no $TVQUERY: build first" >&2; exit 1; }

. bench/lib/wall_time.sh
. bench/lib/rate_tables.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rate_tables "$work"
cd "$work"

# The calls: every prefix each database holds, in the forms people write, with 1 to 120 minutes
# and each period or none.
awk -v n="$ROWS" "$RATE_PREFIXES_AWK"'
  END {
    print "number,minutes,period"
    split("$$$,$$,$,", per, ",")
    for (i = 0; i < n; i++) printf "%s,%d,%s\n", number_form(i, i % k + 1), i % 120 + 1, per[i % 4 + 1]
  }' AC312.TVF AC708.TVF AC815.TVF >calls.csv

# The same join in awk, for rows as generated (no quotes, every number found): the databases and
# the rates read first, then each row normalised, looked up and priced. The columns, and so the
# periods between the locality and the error, are those of tvquery's own header row.
header=$(printf 'number\n' | "$TVQUERY" --rate)
rate_awk() {
  awk -F, -v header="$header" "$RATE_TABLES_AWK"'
  BEGIN {
    ncol = split(header, column, ",")
    for (i = 1; i <= ncol; i++) if (column[i] == "locality") first_cost = i + 1
    periods = ncol - first_cost
    for (p = 1; p <= periods; p++) pidx[column[first_cost + p - 1]] = p
    load_rate_tables()
  }
  FNR == 1 && $1 == "number" { print header; next }
  {
    lookup($1); b = bi[band[key]] * 2 * periods; m = $2
    printf "%s,%s,%s,%s,%s,%s,%s", $1, $2, $3, substr(d, 1, 3), substr(d, 4, 3), band[key], locality[key]
    for (p = 1; p <= periods; p++) {
      if ($3 == "" || pidx[$3] == p)
        printf ",%.2f", (rate[b + p - 1] + (m - 1) * rate[b + periods + p - 1]) / 100
      else printf ","
    }
    printf ",\n"
  }' "$1"
}

head -n 100001 calls.csv >sample.csv
"$TVQUERY" --rate sample.csv >tvquery.out
rate_awk sample.csv >awk.out
cmp -s tvquery.out awk.out || { echo "tvquery and awk wrote different rows:" >&2; diff tvquery.out awk.out | head >&2; exit 1; }
rm -f tvquery.out awk.out

run_tvquery() { "$TVQUERY" --rate calls.csv >/dev/null; }
run_awk() { rate_awk calls.csv >/dev/null; }
run_wc() { wc -l calls.csv >/dev/null; }
/usr/bin/time -f %M -o rss.txt "$TVQUERY" --rate calls.csv >/dev/null
rss_kb=$(tail -n 1 rss.txt)
wc_ns=$(best_of run_wc)
tvquery_ns=$(best_of run_tvquery)
awk_ns=$(best_of run_awk)

awk -v n="$ROWS" -v b="$(wc -c <calls.csv)" -v a="$awk_ns" -v t="$tvquery_ns" -v w="$wc_ns" -v r="$rss_kb" \
    -v lim="$LIMIT_KB" -v goal="$GOAL" 'BEGIN {
  printf "rows %d (%.0f MB), best of runs, output to /dev/null\n", n, b / 1e6
  printf "wc -l          %8.1f ms %12.0f rows/s\n", w / 1e6, n / (w / 1e9)
  printf "tvquery --rate %8.1f ms %12.0f rows/s\n", t / 1e6, n / (t / 1e9)
  printf "awk            %8.1f ms %12.0f rows/s\n", a / 1e6, n / (a / 1e9)
  printf "tvquery / awk rows per second  %6.2f (goal at least %d)\n", a / t, goal
  printf "tvquery / wc -l rows per second %6.3f\n", w / t
  printf "peak memory    %8d KB (limit %d KB)\n", r, lim
  exit (a / t < goal || r > lim) ? 1 : 0 }'
