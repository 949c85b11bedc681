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
time_of() {  # time_of COMMAND...: the wall time of one run, in nanoseconds
  t0=$(now_ns); "$@"; t1=$(now_ns)
  echo $((t1 - t0))
}
# paired A B: runs the commands A and B (each one word, a shell function say) in turn $RUNS times,
# the one going first alternating, so that a host whose load changes from second to second weighs
# on both alike; prints the median time of each in nanoseconds and the median of the ratios A / B.
paired() {
  i=0
  while [ "$i" -lt "$RUNS" ]; do
    if [ $((i % 2)) -eq 0 ]; then
      ta=$(time_of "$1"); tb=$(time_of "$2")
    else
      tb=$(time_of "$2"); ta=$(time_of "$1")
    fi
    echo "$ta $tb"
    i=$((i + 1))
  done | awk '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { a[NR] = $1; b[NR] = $2; r[NR] = $1 / $2 }
    END { printf "%.0f %.0f %.4f\n", median(a, NR), median(b, NR), median(r, NR) }'
}
# peak_kb COMMAND...: the peak resident memory of one run in KB (GNU time), or "?" without it.
peak_kb() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "${TMPDIR:-/tmp}/peak.$$" "$@" >/dev/null 2>&1 || true
    cat "${TMPDIR:-/tmp}/peak.$$"; rm -f "${TMPDIR:-/tmp}/peak.$$"
  else
    echo "?"
  fi
}
