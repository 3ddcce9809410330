#!/bin/sh
# Benchmark of the generator: for projects of 100, 1,000 and 10,000 items, the whole-process
# time of `generator /SPAWNED` per item and the bytes it writes, next to the time `cat` takes
# to copy the same output. The time per item should stay flat as the project grows.
#
# Usage: bench/generator.sh [BINDIR [ITEMS...]]   (BINDIR defaults to build/bin)
#
# The hierarchy is a complete tree of fan-out 12 in a 640 x 480 project: inner items have
# viewable number 0 (their menu entry is skipped for their children), every leaf is a text
# button (-1) except every seventh, which shows an icon picture. The fragments use the layout,
# record and counter codes, write to the main output and to the screen side file, and pad with
# a fill directive. Each timing is the fastest of a few runs.
set -e
here=$(cd "$(dirname "$0")" && pwd)
bindir=${1:-$here/../build/bin}
[ $# -gt 0 ] && shift
sizes=${*:-100 1000 10000}
bindir=$(cd "$bindir" && pwd)
for prog in generator indexer; do
  [ -x "$bindir/$prog" ] || { echo "missing $bindir/$prog (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qzgenbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
. "$here/projects.sh"
make_generator_project "$bindir/generator"

. "$here/timing.sh"

run_generator() { prog/generator /SPAWNED P; }
run_cat() { cat P.qzs > copy.qzs; }

printf '%7s %8s %12s %9s %12s %9s %7s\n' items screens generator_ms us_item qzs_bytes cat_ms ratio
for n in $sizes; do
  make_generator_hierarchy "$n" "$bindir/indexer"
  if [ "$n" -le 100 ]; then reps=20; elif [ "$n" -le 1000 ]; then reps=5; else reps=1; fi
  g=$(timed run_generator)
  c=$(timed run_cat)
  bytes=$(wc -c < P.qzs)
  screens=$(grep -c '^screen ' P.qzs || true)
  awk -v n="$n" -v s="$screens" -v g="$g" -v b="$bytes" -v c="$c" 'BEGIN {
    printf "%7d %8d %12.2f %9.2f %12d %9.2f %7.1f\n", n, s, g / 1e6, g / 1e3 / n, b, c / 1e6, g / c
  }'
done
