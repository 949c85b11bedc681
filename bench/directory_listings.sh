#!/bin/sh
# How many directories one tvquery run lists, under strace, when its databases are named in
# another case than their files and sit in the last of 20 PATH directories, and one is nowhere:
# every search looks each such name up along the whole PATH. Goal: each directory listed at most
# once per run (21: the working directory and the 20 of PATH); fails above it.
# TVQUERY overrides the program (default build/bin/tvquery).
set -eu
cd "$(dirname "$0")/.."
TVQUERY=${TVQUERY:-$PWD/build/bin/tvquery}
[ -x "$TVQUERY" ] || { echo "no $TVQUERY: build first" >&2; exit 1; }
STRACE=$(command -v strace) || { echo "strace is needed (apt-get install strace)" >&2; exit 1; }

data=$PWD/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/here"
path=
for i in $(seq 1 20); do
  mkdir "$work/p$i"
  for f in $(seq 1 50); do : >"$work/p$i/file$f"; done
  path=$path${path:+:}$work/p$i
done
cp "$data/AC312.TVF" "$data/AC708.TVF" "$work/p20/"
awk 'NR == 1 { print "312=ac312.tvf\r"; next } NR == 2 { print "708=ac708.tvf\r"; next }
     NR == 3 { print "815=missing.tvf\r"; next } { print }' "$data/TARIVON.CFG" >"$work/here/TARIVON.CFG"

cd "$work/here"
PATH=$path "$STRACE" -f -qq -e trace=openat -o "$work/trace" "$TVQUERY" 684 >/dev/null || [ $? -eq 1 ]
listed=$(grep -c 'O_DIRECTORY' "$work/trace" || true)
goal=21
echo "directories listed by one tvquery run: $listed (goal: at most $goal, each directory once)"
[ "$listed" -le "$goal" ]
