#!/bin/sh
# What a three-window lookup costs in a pseudo-terminal: the CPU time of tarivon, the bytes and frames
# it writes, and beside it the floor on this machine: a program that only writes as many frames of the
# same size with the same 15 ms pauses. The frames and their pacing are the program's; what lies above
# the floor is the writer's and the loop's own work, and that is held to at most 2 ms per lookup (the
# floor itself is the machine's: 62 sleeps cost 3.5 ms of CPU on a loaded virtual machine). On a
# virtual machine both figures move by a fifth from one minute to the next, so the two are measured in
# turn, ROUNDS times, and the median of the rounds' differences is held to the goal. The screen writer
# alone over the same frames, with warm caches and with cold ones (as after each pause), is printed
# last (build/bin/analyzer_bench).
# Usage: sh bench/frames.sh   (BUILD=dir picks another build directory, LOOKUPS=n the lookups per
# round, default 15, ROUNDS=n the rounds, default 5)
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
PROBE="$PWD/$BUILD/bin/pty_lookup_probe"
TARIVON="$PWD/$BUILD/bin/tarivon"
LOOKUPS=${LOOKUPS:-15}
ROUNDS=${ROUNDS:-5}
if [ ! -x "$PROBE" ] || [ ! -x "$TARIVON" ]; then
  echo "frames: $PROBE or $TARIVON is not built (make build)" >&2
  exit 2
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
cd data
cpus=""
floors=""
for _ in $(seq "$ROUNDS"); do
  "$PROBE" --lookups "$LOOKUPS" --max-cpu-ms 1000 -- "$TARIVON" >"$out" || {
    cat "$out"
    exit 2
  }
  line=$(sed -n 's/^cpu_ms=//p' "$out")
  cpu=${line%% *}
  frames=$(echo "$line" | sed -n 's/.* frames=\([0-9]*\).*/\1/p')
  bytes=$(echo "$line" | sed -n 's/.* bytes=\([0-9]*\).*/\1/p')
  floor=$("$PROBE" --lookups "$LOOKUPS" --max-cpu-ms 1000 -- "$PROBE" --floor "$frames" $((bytes / frames)) |
    sed -n 's/^cpu_ms=\([0-9.]*\).*/\1/p')
  echo "round: tarivon ${cpu} ms, floor ${floor} ms ($bytes bytes in $frames frames)"
  cpus="$cpus $cpu"
  floors="$floors $floor"
done
status=0
echo "$cpus" "|" "$floors" | awk -v n="$ROUNDS" -v l="$LOOKUPS" '
  function median(a, k,   i, j, t) {
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return (k % 2) ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  {
    for (i = 1; i <= n; i++) { c[i] = $i; f[i] = $(n + 1 + i); d[i] = c[i] - f[i] }
    mc = median(c, n); mf = median(f, n); md = median(d, n)
    printf "lookup of 214 on xterm-256color, median of %d rounds of %d: CPU %.2f ms\n", n, l, mc
    printf "floor (only the writes and the pauses): %.2f ms\n", mf
    printf "above the floor, median of the rounds: %.2f ms (goal at most 2.0 ms)\n", md
    exit (md > 2.0) ? 1 : 0
  }' || status=$?
if [ -x "../$BUILD/bin/analyzer_bench" ]; then
  "../$BUILD/bin/analyzer_bench" --benchmark_filter=BM_WriteLookupFrames --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    awk '/_median/ {
      printf "the screen writer alone, %s caches: %s %s per lookup\n", ($1 ~ /Cold/ ? "cold" : "warm"), $2, $3
    }'
fi
exit $status
