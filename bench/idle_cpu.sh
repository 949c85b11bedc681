#!/bin/sh
# A program left waiting at its prompt in a pseudo-terminal: its CPU time, how often it wakes and what
# its running clock writes to the terminal. Goals: at most 0.05% of one core and 1.5 wakes a second (the
# clock changes once a second; nothing else is to wake it), at most 32 bytes a second.
# Usage: sh bench/idle_cpu.sh [PROGRAM [ARGS...]]
#   Without a program: build/bin/tarivon in data/ when both are there (its splash and start-up window are
#   passed with a key each), else build/bin/kitdemo. BUILD=dir picks another build directory;
#   IDLE_SECONDS=N measures for N seconds instead of 60.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
PROBE="$BUILD/bin/pty_idle_probe"
if [ ! -x "$PROBE" ]; then
  echo "idle_cpu: $PROBE is not built (make build)" >&2
  exit 2
fi
LIMITS="--seconds ${IDLE_SECONDS:-60} --max-cpu 0.05 --max-wakes 1.5 --max-bytes 32"
if [ $# -gt 0 ]; then
  exec "$PROBE" $LIMITS -- "$@"
elif [ -x "$BUILD/bin/tarivon" ] && [ -f data/TARIVON.CFG ]; then
  exec "$PROBE" $LIMITS --cwd data --key ' ' --key ' ' -- "$PWD/$BUILD/bin/tarivon"
else
  exec "$PROBE" $LIMITS -- "$PWD/$BUILD/bin/kitdemo"
fi
