#!/bin/sh
# What a three-window lookup costs in a pseudo-terminal: the CPU time of tarivon (goal at most 2 ms per
# lookup), the bytes and frames it writes, and beside it the floor on this machine: a program that only
# writes as many frames of the same size with the same 15 ms pauses. The frames and their pacing are the
# program's; what lies above the floor is the writer's and the loop's own work.
# Usage: sh bench/frames.sh   (BUILD=dir picks another build directory, LOOKUPS=n the count, default 15)
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
PROBE="$PWD/$BUILD/bin/pty_lookup_probe"
LOOKUPS=${LOOKUPS:-15}
if [ ! -x "$PROBE" ] || [ ! -x "$BUILD/bin/tarivon" ]; then
  echo "frames: $PROBE or $BUILD/bin/tarivon is not built (make build)" >&2
  exit 2
fi
cd data
status=0
"$PROBE" --lookups "$LOOKUPS" --max-cpu-ms 2 -- "$PWD/../$BUILD/bin/tarivon" >/tmp/frames.$$ || status=$?
cat /tmp/frames.$$
frames=$(sed -n 's/.* frames=\([0-9]*\).*/\1/p' /tmp/frames.$$)
bytes=$(sed -n 's/.* bytes=\([0-9]*\).*/\1/p' /tmp/frames.$$)
rm -f /tmp/frames.$$
if [ -n "$frames" ] && [ "$frames" -gt 0 ]; then
  floor=$("$PROBE" --lookups "$LOOKUPS" --max-cpu-ms 1000 -- "$PROBE" --floor "$frames" $((bytes / frames)) |
    sed -n 's/^cpu_ms=\([0-9.]*\).*/\1/p')
  echo "floor: $frames writes of $((bytes / frames)) bytes with 15 ms pauses cost ${floor} ms of CPU here"
fi
exit $status
