#!/bin/sh
# Runs every benchmark script under bench/ against build/. Each script fails over its own limit;
# all of them run whatever an earlier one gave, and the run fails at the end naming those over.
cd "$(dirname "$0")/.." || exit 2
over=""
for s in bench/*.sh; do
  [ "$s" = bench/run-all.sh ] && continue
  echo "== $s"
  sh "$s" || over="$over $s"
done
if [ -n "$over" ]; then
  echo "over their limits:$over" >&2
  exit 1
fi
