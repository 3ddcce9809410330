#!/bin/sh
# Golden run: the sample and the bench projects through all three programs, every file they
# write, their standard output and exit status, summed up as one line per file in a listing.
# Two builds whose listings differ write different bytes somewhere:
#
#   bench/golden_run.sh OLD_BINDIR > old.txt; bench/golden_run.sh NEW_BINDIR > new.txt
#   diff old.txt new.txt
#
# Usage: bench/golden_run.sh [BINDIR]   (BINDIR defaults to build/bin)
set -e
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
bindir=$(cd "${1:-$here/../build/bin}" && pwd)
for prog in generator indexer textindexer projectfile; do
  [ -x "$bindir/$prog" ] || { echo "missing $bindir/$prog (build first)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/qzgolden.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
. "$here/projects.sh"

# Lists every file of the current folder but the inputs: NAME SHA256 BYTES.
list_files() {
  for f in $(ls | sort); do
    case "$f" in prog | *.qzh | *.qzv | *.qzg | *.PCC | *.PCX | *.TXT | *.json | *.sh | qzproto.f*) continue ;;
      *.status) printf '%s %s %s\n' "$1" "$f" "$(cat "$f")"; continue ;; esac
    [ -f "$f" ] || continue
    printf '%s %s %s %s\n' "$1" "$f" "$(sha256sum < "$f" | cut -c1-64)" "$(wc -c < "$f")"
  done
}

# Runs a program, its standard output to NAME.out and its status to NAME.status.
run() {
  name=$1
  shift
  status=0
  "$@" > "$name.out" 2>&1 < /dev/null || status=$?
  echo "$status" > "$name.status"
}

# The sample with the HTML templates: both index forms, each generated spawned and traced.
mkdir "$work/sample"
cd "$work/sample"
cp -R "$src/examples/." .
mkdir prog
cp "$src"/templates/html/qzproto.f?? prog/
ln -s "$bindir/generator" prog/generator
"$bindir/projectfile" pack sample.json sample > /dev/null
for form in textindexer indexer; do
  run "$form" "$bindir/$form" sample
  cp sample.qze "sample.qze.$form"
  run "generator-$form" prog/generator /SPAWNED sample
  for f in qzs qzt ERR; do [ -f "sample.$f" ] && mv "sample.$f" "sample.$f.$form"; done
done
run generator-debug prog/generator /debug sample
list_files sample

# The index builder bench projects.
for n in 1000 10000 100000; do
  mkdir "$work/index$n"
  cd "$work/index$n"
  make_index_hierarchy "$n"
  rm -f codes.txt
  run textindexer "$bindir/textindexer" P
  mv P.qze P.qze.text
  run indexer "$bindir/indexer" P
  list_files "index$n"
done

# The generator bench projects, spawned, and one traced.
for n in 100 1000 10000; do
  mkdir "$work/generator$n"
  cd "$work/generator$n"
  make_generator_project "$bindir/generator"
  make_generator_hierarchy "$n" "$bindir/indexer"
  run generator prog/generator /SPAWNED P
  if [ "$n" -eq 1000 ]; then
    for f in qzs qzt ERR; do [ -f "P.$f" ] && mv "P.$f" "P.$f.spawned"; done
    run generator-debug prog/generator /debug P
  fi
  list_files "generator$n"
done
