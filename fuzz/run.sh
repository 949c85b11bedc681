#!/bin/sh
# Runs every fuzz target for a time or a number of executions; fails on the first finding.
# Usage: sh fuzz/run.sh SECONDS [JOBS]     each target SECONDS of wall time, JOBS processes each
#        RUNS=N sh fuzz/run.sh 0 [JOBS]    each target N executions in total instead
#        sh fuzz/run.sh ci                 each target the seconds its CMake line gives it (make fuzz-ci)
# The targets are those fuzz/CMakeLists.txt lists, as the build in build-fuzz (BUILD=dir for another)
# wrote them to BUILD/fuzz/targets; TARGETS="name..." runs some of them. The seeds in
# fuzz/corpus/NAME are read, new inputs go to BUILD/corpus/NAME and findings to BUILD/findings/NAME.
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:?usage: fuzz/run.sh SECONDS|ci [JOBS]}
JOBS=${2:-1}
BUILD=${BUILD:-build-fuzz}
listed="$BUILD/fuzz/targets"
[ -f "$listed" ] || { echo "fuzz: $listed is missing (make fuzz)" >&2; exit 2; }
TARGETS=${TARGETS:-$(cat "$listed")}
echo "== under coverage: $(cat "$BUILD/fuzz/instrumented")"
status=0
artifacts() { ls "$1" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' || true; }
for t in $TARGETS; do
  bin="$BUILD/bin/fuzz_$t"
  [ -x "$bin" ] || { echo "fuzz: $bin is not built (make fuzz)" >&2; exit 2; }
  # Absolute paths: some targets change their working directory.
  work="$PWD/$BUILD/corpus/$t"
  findings="$PWD/$BUILD/findings/$t"
  seeds="$PWD/fuzz/corpus/$t"
  mkdir -p "$work" "$findings"
  seconds=$SECONDS_EACH
  [ "$seconds" = ci ] && seconds=$(awk -v t="$t" '$1 == t { print $2 }' "$BUILD/fuzz/ci_seconds" 2>/dev/null)
  seconds=${seconds:-30}
  if [ "$seconds" -gt 0 ]; then limit="-max_total_time=$seconds"; else limit="-runs=$(( (${RUNS:?} + JOBS - 1) / JOBS ))"; fi
  log="$findings/log"
  before=$(artifacts "$findings")
  echo "== fuzz_$t ($limit, $JOBS job(s))"
  start=$(date +%s)
  # -max_len 4096: long enough for whole sessions; -timeout 10: a run that long is a hang.
  if [ "$JOBS" -gt 1 ]; then
    rm -f "$findings"/fuzz-*.log
    # The workers write their logs to the working directory.
    ( cd "$findings" && "$OLDPWD/$bin" -jobs="$JOBS" -workers="$JOBS" "$limit" -max_len=4096 -timeout=10 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$work" "$seeds" ) >"$log" 2>&1 || true
    # The workers' own logs hold their statistics.
    cat "$findings"/fuzz-*.log >"$log.workers" 2>/dev/null || true
    mv "$log.workers" "$log"
  else
    "$bin" "$limit" -max_len=4096 -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 \
        "$work" "$seeds" >"$log" 2>&1 || true
  fi
  runs=$(awk '/stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }' "$log")
  after=$(artifacts "$findings")
  if [ "$runs" -eq 0 ]; then
    # A target that runs nothing proves nothing: a broken build or seed directory, not a pass.
    echo "   NO EXECUTIONS (see $log)"
    tail -n 3 "$log" | sed 's/^/   /'
    status=1
  elif [ "$after" != "$before" ]; then
    echo "   FINDING after $runs executions (in $findings):"
    grep -m 5 -h -E "fuzzer: |ERROR: |SUMMARY: " "$log" | sed 's/^/   /'
    status=1
  else
    echo "   $runs executions in $(( $(date +%s) - start )) s, no finding"
  fi
done
exit $status
