#!/bin/sh
# A program left waiting at its prompt for 10 s in a pseudo-terminal: its CPU time (at most 1% of one
# core) and what its running clock writes to the terminal (at most 32 bytes a second).
# Usage: sh bench/idle_cpu.sh [PROGRAM [ARGS...]]
#   Without a program: build/bin/tarivon in data/ when both are there (its splash and start-up window are
#   passed with a key each), else build/bin/kitdemo. BUILD=dir picks another build directory.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
PROBE="$BUILD/bin/pty_idle_probe"
if [ ! -x "$PROBE" ]; then
  echo "idle_cpu: $PROBE is not built (make build)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  exec "$PROBE" -- "$@"
elif [ -x "$BUILD/bin/tarivon" ] && [ -f data/TARIVON.CFG ]; then
  exec "$PROBE" --cwd data --key ' ' --key ' ' -- "$PWD/$BUILD/bin/tarivon"
else
  exec "$PROBE" -- "$PWD/$BUILD/bin/kitdemo"
fi
