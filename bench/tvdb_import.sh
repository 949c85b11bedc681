#!/bin/sh
# tvdb import of a CSV of ROWS rows (default 10,000,000) into a new database, against an awk
# program that makes the same checks and prints the same messages: best of a few runs each, their
# ratio (limit 1.20), and tvdb's peak resident memory (limit 16 MB). The prefixes run through
# 200..999 and then repeat, so every row after the first 800 is refused as a repeat and the run
# writes a message for each and no record, as an import of such a file must. Then input without
# any line end (/dev/zero) must be refused at its first line without growing.
# TVDB overrides the program (default build/bin/tvdb); ROWS and RUNS the size and the runs.
set -eu
cd "$(dirname "$0")/.."
TVDB=${TVDB:-$PWD/build/bin/tvdb}
ROWS=${ROWS:-10000000}
RUNS=${RUNS:-3}
LIMIT_KB=16384
[ -x "$TVDB" ] || { echo "no $TVDB: build first" >&2; exit 1; }

. bench/lib/wall_time.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk -v n="$ROWS" 'BEGIN { print "prefix,locality,band"
  for (i = 0; i < n; i++) printf "%03d,Alder %d,%s\n", 200 + i % 800, i % 1000, substr("*BCD", i % 4 + 1, 1) }' >in.csv

# The checks of tvdb import for CSV without quotes, and its messages: three fields, the prefix three
# digits from 200 and not repeated, the locality printable ASCII of at most 23 characters (trailing
# blanks dropped), the band one of *, B, C, D (b, c, d taken as capitals). Records go to the file
# only when every row passed. The messages go to standard output, which awk buffers.
import_awk() {
  awk -F, -v file="$2" -v csv="$1" '
  function trim(s) { sub(/^ +/, "", s); sub(/ +$/, "", s); return s }
  function refuse(m) { printf "%s:%d: %s\n", csv, NR, m; bad++ }
  NR == 1 && tolower(trim($1)) == "prefix" && tolower(trim($2)) == "locality" && tolower(trim($3)) == "band" { next }
  /^\r?$/ { next }
  NF != 3 { refuse("row has " NF " fields, not 3 (prefix,locality,band)"); next }
  {
    ok = bad == 0
    p = trim($1)
    if (p !~ /^[0-9][0-9][0-9]$/) refuse("prefix \"" p "\" is not three digits")
    else if (p + 0 < 200) refuse("prefix " p " is below 200")
    else { if (p in seen) refuse("prefix " p " is already on line " seen[p] " of the CSV"); else seen[p] = NR }
    l = $2; sub(/ +$/, "", l)
    if (l ~ /[^ -~]/) refuse("locality: not printable")
    else if (length(l) > 23) refuse("locality is " length(l) " characters long, at most 23")
    b = trim($3); if (b ~ /^[bcd]$/) b = toupper(b)
    if (b !~ /^[*BCD]$/) refuse("band \"" b "\" is not one of *, B, C, D")
    if (bad == 0) { n++; rec[n] = sprintf("%-23s%s%s\r", toupper(l), p, b) }
  }
  END {
    if (bad) { print "tvdb: nothing written to " file; exit 1 }
    for (i = 1; i <= n; i++) print rec[i] > file
  }' "$1"
}

run_tvdb() { rm -f new.tvf; "$TVDB" import in.csv new.tvf 2>/dev/null || [ $? -eq 1 ]; }
run_awk() { rm -f new.tvf; import_awk in.csv new.tvf >/dev/null || [ $? -eq 1 ]; }

# Once each: the messages must be the same, and tvdb's peak memory is taken.
rm -f new.tvf
/usr/bin/time -f %M -o rss.txt "$TVDB" import in.csv new.tvf 2>tvdb.txt || [ $? -eq 1 ]
rm -f new.tvf
import_awk in.csv new.tvf >awk.txt || [ $? -eq 1 ]
cmp -s tvdb.txt awk.txt || { echo "tvdb and awk printed different messages:" >&2; diff tvdb.txt awk.txt | head >&2; exit 1; }
messages=$(wc -l <tvdb.txt)
rss_kb=$(tail -n 1 rss.txt)  # behind a line on the exit status
rm -f tvdb.txt awk.txt

awk_ns=$(best_of run_awk)
tvdb_ns=$(best_of run_tvdb)

# Input without line ends: refused at line 1 after a few KB, memory as small as ever.
zero_code=0
/usr/bin/time -f %M -o zero_rss.txt timeout 60 "$TVDB" import /dev/zero zero.tvf 2>zero.txt || zero_code=$?
zero_kb=$(tail -n 1 zero_rss.txt)

awk -v a="$awk_ns" -v t="$tvdb_ns" -v n="$ROWS" -v m="$messages" -v r="$rss_kb" -v z="$zero_kb" \
    -v zc="$zero_code" -v lim="$LIMIT_KB" -v zmsg="$(head -c 200 zero.txt | head -n 1)" 'BEGIN {
  printf "rows %d, %d messages\nawk          %8.1f ms\ntvdb import  %8.1f ms\nratio        %8.2f (tvdb / awk, limit 1.20)\n", n, m, a / 1e6, t / 1e6, t / a
  printf "peak memory  %8d KB (limit %d KB)\n/dev/zero    %8d KB, exit %d: %s\n", r, lim, z, zc, zmsg
  exit (t / a > 1.2 || r > lim || z > lim || zc != 1) ? 1 : 0 }'
