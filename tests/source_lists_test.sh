#!/bin/sh
# The build files name their sources one by one, so a source file that no CMakeLists.txt
# names is never compiled (a forgotten unit test would silently never run). Every .cpp below
# the source folders must be named by the CMakeLists.txt of its folder or of a folder above
# (as testing/temp_dir.cpp in common/), a fuzz target by its name in fuzz/, and every shell
# test tests/*_test.sh in tests/CMakeLists.txt.
# Usage: sh source_lists_test.sh SOURCE_DIR
set -u
SRC=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
cd "$SRC"
missing=""

# named FILE: the CMakeLists.txt of FILE's folder or of a folder above names it, by its path
# from there (or, in fuzz/, by the target name, the file name without .cpp).
named() {
  dir=$(dirname "$1")
  rel=$(basename "$1")
  while [ "$dir" != "." ]; do
    list="$dir/CMakeLists.txt"
    if [ -f "$list" ]; then
      grep -qw -- "$rel" "$list" && return 0
      [ "$dir" = fuzz ] && grep -qw -- "${rel%.cpp}" "$list" && return 0
    fi
    rel="$(basename "$dir")/$rel"
    dir=$(dirname "$dir")
  done
  return 1
}

for f in $(find common generator indexers tools tests fuzz bench -name node_modules -prune -o -name '*.cpp' -print | sort); do
  named "$f" || missing="$missing $f"
done
for f in tests/*_test.sh; do
  name=$(basename "$f" .sh)
  grep -qw -- "$name" tests/CMakeLists.txt || missing="$missing $f"
done

if [ -n "$missing" ]; then
  echo "FAIL: named by no CMakeLists.txt, so never built or run:$missing"
  exit 1
fi
echo "every source file and shell test is named by a build file"
