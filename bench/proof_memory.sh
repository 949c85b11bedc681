#!/bin/sh
# tarivon searching a database of 100 MB of random bytes, named for all three area codes: it must
# neither crash nor grow, its peak resident memory staying under 16 MB. The same run on a small
# database is printed beside it. BUILD=dir picks the build directory (default build); MB=n the size.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
MB=${MB:-100}
LIMIT_KB=16384
PROBE="$PWD/$BUILD/bin/proof_rss_probe"
TARIVON="$PWD/$BUILD/bin/tarivon"
for b in "$PROBE" "$TARIVON"; do [ -x "$b" ] || { echo "no $b: build first" >&2; exit 1; }; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
config() {  # config DATABASE: a TARIVON.CFG naming it three times, with rates
  for a in 312 708 815; do printf '%s=%s\r\n' "$a" "$1"; done
  i=0; while [ $i -lt 24 ]; do printf 'rate=%d\r\n' $((10 + i)); i=$((i + 1)); done
}
mkdir "$work/small" "$work/random"
printf 'HARBOUR                344B\r\n' >"$work/small/DB.TVF"
config DB.TVF >"$work/small/TARIVON.CFG"
head -c "$((MB * 1024 * 1024))" /dev/urandom >"$work/random/RANDOM.TVF"
config RANDOM.TVF >"$work/random/TARIVON.CFG"

CR=$(printf '\r')
run() {  # run DIR: splash and database window passed, two lookups, then Esc
  "$PROBE" --cwd "$1" --key ' ' --key ' ' --key "344$CR" --key ' ' --key "999$CR" -- "$TARIVON" |
    sed -n 's/^maxrss_kb=\([0-9]*\) seconds=\([0-9.]*\) exit=\([a-z]*\).*/\1 \2 \3/p'
}
set -- $(run "$work/small"); small_kb=$1
set -- $(run "$work/random"); random_kb=$1 random_s=$2 random_exit=$3
printf 'tarivon peak resident memory: %d KB on one small database, %d KB on %d MB of random bytes\n' \
  "$small_kb" "$random_kb" "$MB"
printf '(two lookups over three databases of %d MB, %.1f s in all, %s; limit %d KB)\n' "$MB" "$random_s" \
  "$random_exit" "$LIMIT_KB"
[ "$random_exit" = "exit" ] || { echo "tarivon did not end normally" >&2; exit 1; }
[ "$random_kb" -lt "$LIMIT_KB" ]
