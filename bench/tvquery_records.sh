#!/bin/sh
# tvquery --rate over ROWS call records (default 10,000,000) with a start time and a length in
# seconds, priced by the week of a PERIODS.CFG, against an awk program doing the same: the number
# to its area code and prefix, the first record of that prefix in the area code's database, the
# period at the start worked out from the date by arithmetic, the seconds rounded up to minutes and
# the cost in that period. Best of a few runs each, their rows per second and the ratio (goal: at
# least 10 times awk's rows per second), and tvquery's peak resident memory (limit 16 MB, whatever
# the length of the input). On a sample of the rows the two programs must write the same bytes.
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
# The usual week, written out as a file: the schedule is read and checked as any would be.
cat >PERIODS.CFG <<'WEEK'
$$$ Mon-Fri 08:00-17:00
$$ Sun-Fri 17:00-23:00
$ * 23:00-08:00
$ Sat
$ Sun 00:00-17:00
WEEK

# The records: every prefix each database holds, in the forms people write, a start on every day
# of 2026 at every minute, and from 0 to 3599 seconds.
awk -v n="$ROWS" "$RATE_PREFIXES_AWK"'
  END {
    split("31 28 31 30 31 30 31 31 30 31 30 31", len, " ")
    for (m = 1; m <= 12; m++) for (d = 1; d <= len[m]; d++) date[days++] = sprintf("2026-%02d-%02d", m, d)
    print "start,number,seconds"
    for (i = 0; i < n; i++) {
      t = i * 37 % 1440
      printf "%s %02d:%02d:%02d,%s,%d\n", date[i * 7919 % 365], int(t / 60), t % 60, i % 60,
        number_form(i, i % k + 1), i * 13 % 3600
    }
  }' AC312.TVF AC708.TVF AC815.TVF >records.csv

# The same in awk, for rows as generated (no quotes, no zones, every number found).
rate_awk() {
  awk -F, "$RATE_TABLES_AWK"'
  function day_number(y, m, d) {
    if (m <= 2) { y--; m += 12 }
    return 365 * y + int(y / 4) - int(y / 100) + int(y / 400) + int((153 * (m - 3) + 2) / 5) + d - 719469
  }
  BEGIN { load_rate_tables(); split("$$$ $$ $", pname, " ") }
  FNR == 1 && $1 == "start" { print "start,number,seconds,area_code,prefix,band,locality,period,minutes,cost,error"; next }
  {
    lookup($2); b = bi[band[key]]
    w = (day_number(substr($1, 1, 4) + 0, substr($1, 6, 2) + 0, substr($1, 9, 2) + 0) + 3) % 7
    t = substr($1, 12, 2) * 60 + substr($1, 15, 2)
    if (w < 5 && t >= 480 && t < 1020) p = 1
    else if (w != 5 && t >= 1020 && t < 1380) p = 2
    else p = 3
    m = int(($3 + 59) / 60)
    cost = m == 0 ? 0 : (rate[b * 6 + p - 1] + (m - 1) * rate[b * 6 + p + 2]) / 100
    printf "%s,%s,%s,%s,%s,%s,%s,%s,%d,%.2f,\n", $1, $2, $3, substr(d, 1, 3), substr(d, 4, 3), band[key],
      locality[key], pname[p], m, cost
  }' "$1"
}

head -n 100001 records.csv >sample.csv
"$TVQUERY" --rate sample.csv >tvquery.out
rate_awk sample.csv >awk.out
cmp -s tvquery.out awk.out || { echo "tvquery and awk wrote different rows:" >&2; diff tvquery.out awk.out | head >&2; exit 1; }
rm -f tvquery.out awk.out sample.csv

run_tvquery() { "$TVQUERY" --rate records.csv >/dev/null; }
run_awk() { rate_awk records.csv >/dev/null; }
/usr/bin/time -f %M -o rss.txt "$TVQUERY" --rate records.csv >/dev/null
rss_kb=$(tail -n 1 rss.txt)
tvquery_ns=$(best_of run_tvquery)
awk_ns=$(best_of run_awk)

awk -v n="$ROWS" -v b="$(wc -c <records.csv)" -v a="$awk_ns" -v t="$tvquery_ns" -v r="$rss_kb" \
    -v lim="$LIMIT_KB" -v goal="$GOAL" 'BEGIN {
  printf "records %d (%.0f MB) with start times and seconds, best of runs, output to /dev/null\n", n, b / 1e6
  printf "tvquery --rate %8.1f ms %12.0f rows/s\n", t / 1e6, n / (t / 1e9)
  printf "awk            %8.1f ms %12.0f rows/s\n", a / 1e6, n / (a / 1e9)
  printf "tvquery / awk rows per second  %6.2f (goal at least %d)\n", a / t, goal
  printf "peak memory    %8d KB (limit %d KB)\n", r, lim
  exit (a / t < goal || r > lim) ? 1 : 0 }'
