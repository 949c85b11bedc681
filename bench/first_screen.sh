#!/bin/sh
# tarivon's first screen against less's on the same pseudo-terminal: the wall time from the start of
# each program to its first screen shown, and the CPU time it had used by then, the two programs in
# turn (tests/e2e/pty_start_probe). The ratio is the median of the pairs' ratios; goal at most 1.00
# in wall time. nano is printed beside it where it is installed.
# Usage: sh bench/first_screen.sh   (BUILD=dir picks another build directory, RUNS=n the pairs,
# default 41)
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-41}
PROBE="$PWD/$BUILD/bin/pty_start_probe"
TARIVON="$PWD/$BUILD/bin/tarivon"
if [ ! -x "$PROBE" ] || [ ! -x "$TARIVON" ]; then
  echo "first_screen: $PROBE or $TARIVON is not built (make build-tests)" >&2
  exit 2
fi
LESS_PROG=$(command -v less || true)
[ -n "$LESS_PROG" ] || { echo "first_screen: less is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A page of text for less, and HOME away from the user's files (less reads its key file there).
awk 'BEGIN { for (i = 1; i <= 200; i++) printf "line %d of the page less shows\n", i }' >"$work/page.txt"
mkdir "$work/home"
cd data
out=$(HOME="$work/home" "$PROBE" --runs "$RUNS" Veltrania "$TARIVON" -- "line 1 of the page" "$LESS_PROG" "$work/page.txt")
echo "$out" | grep -v '_ratio='
ratio=$(echo "$out" | sed -n 's/^wall_ratio=\([0-9.]*\) cpu_ratio=\([0-9.]*\)$/\1 \2/p')
if NANO_PROG=$(command -v nano); then
  HOME="$work/home" "$PROBE" --runs "$RUNS" Veltrania "$TARIVON" -- "GNU nano" "$NANO_PROG" "$work/page.txt" |
    sed -n 's/^wall_ratio=\([0-9.]*\) cpu_ratio=\([0-9.]*\)$/against nano: wall \1, CPU \2/p'
fi
echo "$ratio" | awk '{
  printf "tarivon / less: wall %.2f, CPU %.2f (goal: wall at most 1.00)\n", $1, $2
  exit ($1 > 1.00) ? 1 : 0 }'
