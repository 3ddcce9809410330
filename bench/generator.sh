#!/bin/sh
# Benchmark of the generator: for projects of 100, 1,000 and 10,000 items, the whole-process
# time of `generator /SPAWNED` per item and the bytes it writes, next to the time `cat` takes
# to copy the same output. The time per item should stay flat as the project grows.
#
# Usage: bench/generator.sh [BINDIR [ITEMS...]]   (BINDIR defaults to build/bin)
#        BENCH_BASE=OTHER_BINDIR bench/generator.sh ...
#
# The hierarchy is a complete tree of fan-out 12 in a 640 x 480 project: inner items have
# viewable number 0 (their menu entry is skipped for their children), every leaf is a text
# button (-1) except every seventh, which shows an icon picture. The fragments use the layout,
# record and counter codes, write to the main output and to the screen side file, and pad with
# a fill directive.
#
# Timings are paired: every round runs the generator and cat one after the other, each as a
# batch of runs, and each figure is the median over the rounds. With BENCH_BASE the generator
# of that program folder runs in the same rounds, on the same project, and a second line
# ("base") shows it beside the first ("this"). The files lie in a folder beside BINDIR, on
# the disk of the build tree.
set -e
here=$(cd "$(dirname "$0")" && pwd)
bindir=${1:-$here/../build/bin}
[ $# -gt 0 ] && shift
sizes=${*:-100 1000 10000}
bindir=$(cd "$bindir" && pwd)
base=""
[ -n "${BENCH_BASE:-}" ] && base=$(cd "$BENCH_BASE" && pwd)
for prog in $bindir/generator $bindir/indexer ${base:+$base/generator}; do
  [ -x "$prog" ] || { echo "missing $prog (build first)" >&2; exit 1; }
done

. "$here/projects.sh"
. "$here/timing.sh"
work=$(bench_folder "$bindir")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
echo "generator, in $work ($(stat -f -c %T .)): medians of paired rounds"
make_generator_project "$bindir/generator"
if [ -n "$base" ]; then
  mkdir base
  cd base
  make_generator_project "$base/generator"
  cd ..
fi

run_generator() { prog/generator /SPAWNED P; }
run_base_generator() { (cd base && prog/generator /SPAWNED P); }
run_cat() { cat P.qzs > copy.qzs; }

# line NAME ITEMS SCREENS GENERATOR_NS BYTES CAT_NS
line() {
  awk -v b="$1" -v n="$2" -v s="$3" -v g="$4" -v by="$5" -v c="$6" 'BEGIN {
    printf "%7d %-5s %8d %12.2f %9.2f %12d %9.2f %7.1f\n", n, b, s, g / 1e6, g / 1e3 / n, by, c / 1e6, g / c
  }'
}

printf '%7s %-5s %8s %12s %9s %12s %9s %7s\n' items build screens generator_ms us_item qzs_bytes \
  cat_ms ratio
for n in $sizes; do
  make_generator_hierarchy "$n" "$bindir/indexer"
  [ -z "$base" ] || cp P.qzh P.qze base/
  if [ "$n" -le 100 ]; then reps=20; elif [ "$n" -le 1000 ]; then reps=5; else reps=1; fi
  prog/generator /SPAWNED P > /dev/null
  set -- $(paired 7 run_generator run_cat ${base:+run_base_generator})
  g=$1 c=$2 bg=${3:-}
  bytes=$(wc -c < P.qzs)
  screens=$(grep -c '^screen ' P.qzs || true)
  line this "$n" "$screens" "$g" "$bytes" "$c"
  if [ -n "$base" ]; then
    cmp -s P.qzs base/P.qzs || echo "  (the base build wrote a different P.qzs)"
    line base "$n" "$screens" "$bg" "$bytes" "$c"
  fi
done
