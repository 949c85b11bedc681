# Sourced by the benchmark scripts: runs a Google Benchmark binary nine times over and prints the
# median real time of each benchmark, one "NAME TIME" line each (NAME ends in _median).
medians() {
  "$1" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true --benchmark_format=json \
    2>/dev/null | awk '
    /"name":/ { name = $2; gsub(/[",]/, "", name) }
    /"real_time":/ { t = $2; gsub(/,/, "", t); print name, t }'
}
