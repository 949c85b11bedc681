#!/usr/bin/env bash
# The bash completion of tvdb and tvquery, driven as bash drives it: COMP_WORDS and COMP_CWORD
# set, the completion function called, COMPREPLY compared.
# Usage: completion.sh SOURCE_DIR TVQUERY SCRATCH
set -u
source_dir=$1 tvquery=$2 scratch=$3
rm -rf "$scratch" && mkdir -p "$scratch/sub dir" || exit 1
cd "$scratch" || exit 1
touch AC312.TVF AC708.TVF 'my db.TVF' rows.csv
source "$source_dir/completion/tvdb" && source "$source_dir/completion/tvquery" || exit 1

failures=0
# expect FUNCTION 'WORD|WORD|' WORD... : the words typed, the last one being completed.
expect() {
  local fn=$1 want=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  "$fn"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' '|')
  [ "${#COMPREPLY[@]}" -eq 0 ] && got=""
  if [ "$got" != "$want" ]; then
    echo "FAIL: $* -> '$got', expected '$want'"
    failures=$((failures + 1))
  fi
}

expect _tvdb '--help|--version|check|export|import|' tvdb ''
expect _tvdb 'import|' tvdb im
expect _tvdb 'AC312.TVF|AC708.TVF|' tvdb check AC
expect _tvdb 'AC708.TVF|' tvdb check AC312.TVF AC7
expect _tvdb 'my db.TVF|' tvdb check my
expect _tvdb 'sub dir|' tvdb export su
expect _tvdb '' tvdb export AC312.TVF ''
expect _tvdb 'rows.csv|' tvdb import ro
expect _tvdb '-|' tvdb import -
expect _tvdb 'AC312.TVF|' tvdb import rows.csv AC3
expect _tvdb '' tvdb import rows.csv AC312.TVF ''
expect _tvdb '' tvdb frobnicate AC

# The options come from the program's own --help; without the program, from a list of its own.
expect _tvquery '--json|' "$tvquery" --j
expect _tvquery '--|--by|--cdr|--columns|--find|--help|--json|--periods|--rate|--split|--total|--version|' "$tvquery" --
expect _tvquery '--rate|' "$tvquery" --ra
expect _tvquery 'rows.csv|' "$tvquery" --rate ro
expect _tvquery '-|' "$tvquery" --rate -
expect _tvquery 'rows.csv|' "$tvquery" --total --rate ro
expect _tvquery '' "$tvquery" 214 ''
expect _tvquery '' "$tvquery" -- -
expect _tvquery '--json|' "$scratch/no-such-tvquery" --j
# The values of the options that take one; a value is not the FILE of --rate.
expect _tvquery 'asterisk|' "$tvquery" --rate --cdr ''
expect _tvquery 'month|' "$tvquery" --rate --by mo
expect _tvquery 'seconds=|start=|' "$tvquery" --rate --columns s
expect _tvquery 'number=dst,seconds=|number=dst,start=|' "$tvquery" --rate --columns number=dst,s
expect _tvquery 'rows.csv|' "$tvquery" --rate --by band ro

exit $((failures > 0))
