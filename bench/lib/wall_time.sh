# Sourced by the benchmark scripts: the best or the median wall time of repeated runs of a command.
now_ns() { date +%s%N; }
best_of() {  # best_of COMMAND...: the shortest wall time of $RUNS runs, in nanoseconds
  best=
  for _ in $(seq "$RUNS"); do
    t0=$(now_ns); "$@"; t1=$(now_ns)
    t=$((t1 - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
median_of() {  # median_of COMMAND...: the median wall time of $RUNS runs, in nanoseconds
  for _ in $(seq "$RUNS"); do
    t0=$(now_ns); "$@"; t1=$(now_ns)
    echo $((t1 - t0))
  done | sort -n | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : int((t[NR / 2] + t[NR / 2 + 1]) / 2) }'
}
