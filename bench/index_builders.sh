#!/bin/sh
# Benchmark of the index builders: for hierarchies of 1,000, 10,000 and 100,000 records, the
# whole-process time of `indexer` and `textindexer` next to `LC_ALL=C sort` of the same WBS
# codes as lines, and the ratio of each builder to sort.
#
# Usage: bench/index_builders.sh [BINDIR [RECORDS...]]   (BINDIR defaults to build/bin)
#
# The hierarchy is a complete tree of fan-out 20 (WBS codes of up to four levels at 100,000
# records), stored in a scrambled order. Inner items have viewable number 0 (a second entry
# "/"); leaves alternate between a viewable item (second entry "0") and -1 (no second entry),
# so `indexer` makes about 1.5 entries per record. Each timing is the mean of a batch of runs,
# the fastest of three batches.
set -e
here=$(cd "$(dirname "$0")" && pwd)
bindir=${1:-$here/../build/bin}
[ $# -gt 0 ] && shift
sizes=${*:-1000 10000 100000}
bindir=$(cd "$bindir" && pwd)
for prog in indexer textindexer; do
  [ -x "$bindir/$prog" ] || { echo "missing $bindir/$prog (build first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qzbench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

. "$here/projects.sh"
. "$here/timing.sh"

run_sort() { LC_ALL=C sort codes.txt > sorted.txt; }

printf '%9s %10s %12s %7s %14s %7s\n' records sort_ms indexer_ms ratio textindexer_ms ratio
for n in $sizes; do
  make_index_hierarchy "$n"
  if [ "$n" -le 1000 ]; then reps=50; elif [ "$n" -le 10000 ]; then reps=10; else reps=1; fi
  s=$(timed run_sort)
  i=$(timed "$bindir/indexer" P)
  t=$(timed "$bindir/textindexer" P)
  awk -v n="$n" -v s="$s" -v i="$i" -v t="$t" 'BEGIN {
    printf "%9d %10.2f %12.2f %7.2f %14.2f %7.2f\n", n, s / 1e6, i / 1e6, i / s, t / 1e6, t / s
  }'
done
