#!/bin/sh
# Checks that every C++ file git tracks is formatted as .clang-format says, with the one
# clang-format version the project formats with (tools/setup.sh --format installs it), and
# lists the files that are not. Nothing is changed; with --fix the files named (or, with none
# named, every tracked C++ file) are formatted in place.
# Usage: tools/check_format.sh [--fix [FILE...]]
set -eu
CLANG_FORMAT=clang-format-14
cd "$(dirname "$0")/.."
command -v "$CLANG_FORMAT" >/dev/null 2>&1 ||
  { echo "$0: $CLANG_FORMAT is missing (tools/setup.sh --format installs it)" >&2; exit 2; }
files=$(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  shift
  [ $# -gt 0 ] && exec "$CLANG_FORMAT" -i --style=file "$@"
  # shellcheck disable=SC2086
  exec "$CLANG_FORMAT" -i --style=file $files
fi
# Each place that would change is reported as FILE:LINE:COLUMN: error: ...
status=0
# shellcheck disable=SC2086
report=$("$CLANG_FORMAT" --style=file --dry-run --Werror $files 2>&1) || status=$?
unformatted=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ "$status" -ne 0 ] && [ -z "$unformatted" ]; then
  printf '%s\n' "$report" >&2
  echo "$0: $CLANG_FORMAT failed" >&2
  exit 2
fi
if [ -n "$unformatted" ]; then
  echo "Not formatted as .clang-format says (tools/check_format.sh --fix FILE... formats them):"
  for f in $unformatted; do echo "  $f"; done
  exit 1
fi
echo "every C++ file is formatted"
