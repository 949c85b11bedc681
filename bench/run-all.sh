#!/bin/sh
# Runs every benchmark script under bench/ against build/.
set -e
cd "$(dirname "$0")/.."
for s in bench/*.sh; do
  [ "$s" = bench/run-all.sh ] && continue
  echo "== $s"; sh "$s"
done
