#!/bin/sh
# Checks that every tracked C and C++ source is laid out as .clang-format says: lists the files that
# are not and fails. With --fix it reformats them in place instead.
#   sh tools/check-format.sh           the check (CI runs it before the tests)
#   sh tools/check-format.sh --fix     reformat
# CLANG_FORMAT names another clang-format; versions differ in small ways, so use the one CI uses.
set -eu
cd "$(dirname "$0")/.."

fix=no
case "${1-}" in
  "") ;;
  --fix) fix=yes ;;
  *)
    echo "usage: sh tools/check-format.sh [--fix]" >&2
    exit 2
    ;;
esac

CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" >/dev/null 2>&1; then
  echo "check-format: $CLANG_FORMAT not found (Debian package clang-format)" >&2
  exit 2
fi

sources() { git ls-files -z -- '*.c' '*.h' '*.cpp'; }

if [ "$fix" = yes ]; then
  sources | xargs -0 -r "$CLANG_FORMAT" -i
  exit 0
fi

# One clang-format per file, so that the answer is a list of files rather than of lines.
unformatted=$(sources | xargs -0 -r -n 1 -P 4 sh -c \
  '"$0" --dry-run -Werror "$1" >/dev/null 2>&1 || printf "%s\n" "$1"' "$CLANG_FORMAT" | sort)
if [ -n "$unformatted" ]; then
  echo "check-format: these files differ from .clang-format ($("$CLANG_FORMAT" --version)):" >&2
  printf '%s\n' "$unformatted" | sed 's/^/  /' >&2
  echo "check-format: sh tools/check-format.sh --fix reformats them" >&2
  exit 1
fi
echo "check-format: every source is formatted"
