#!/bin/sh
# Benchmark of the index builders: for hierarchies of 1,000 to 300,000 records, the
# whole-process time of `indexer` and `textindexer` next to their floor and to `LC_ALL=C sort`
# of the same WBS codes as lines, with each builder's ratio to both.
#
# Usage: bench/index_builders.sh [BINDIR [RECORDS...]]   (BINDIR defaults to build/bin)
#        BENCH_BASE=OTHER_BINDIR bench/index_builders.sh ...
#
# The floor (bench/index_floor.cpp, built into BINDIR/../bench/) moves exactly the bytes a
# builder's passes must move, in the same pattern (this pass's records read, the previous run
# read, the new run written and the old one deleted, the last pass writing the index), in
# reads and writes of 64 KiB ("floor") and of 1 MiB as the builders make them ("1M"), without
# sorting or decoding: the cascade rewrites the whole run at every pass, so its own floor grows
# with the square of the records, and the ratio to the floor is the builder's own cost. `textindexer` carries record numbers below 100,000 only, so it is
# not run on larger hierarchies.
#
# The hierarchy is a complete tree of fan-out 20, stored in a scrambled order. Inner items have
# viewable number 0 (a second entry "/"); leaves alternate between a viewable item (second
# entry "0") and -1 (no second entry), so `indexer` makes about 1.5 entries per record.
#
# Timings are paired: every round runs sort, the floors and the builders one after the other,
# each as a batch of runs (many for small hierarchies), and each figure is the median over the
# rounds. With BENCH_BASE the builders of that program folder run in the same rounds, and a
# second line ("base") shows them beside the first ("this").
#
# The files lie in a folder beside BINDIR, on the disk of the build tree: on a memory file
# system (a tmpfs /tmp) writes cost far less than on disk.
set -e
here=$(cd "$(dirname "$0")" && pwd)
bindir=${1:-$here/../build/bin}
[ $# -gt 0 ] && shift
sizes=${*:-1000 10000 100000 300000}
bindir=$(cd "$bindir" && pwd)
floor=$(cd "$bindir/../bench" 2>/dev/null && pwd)/index_floor
base=""
[ -n "${BENCH_BASE:-}" ] && base=$(cd "$BENCH_BASE" && pwd)
for prog in $bindir/indexer $bindir/textindexer $floor ${base:+$base/indexer $base/textindexer}; do
  [ -x "$prog" ] || { echo "missing $prog (build first)" >&2; exit 1; }
done

. "$here/projects.sh"
. "$here/timing.sh"
work=$(bench_folder "$bindir")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"
echo "index builders, in $work ($(stat -f -c %T .)): ms, medians of paired rounds"

run_sort() { LC_ALL=C sort codes.txt > sorted.txt; }
run_binary_floor() { "$floor" run binary.plan P.qzh F.qze; }
run_binary_floor_1m() { "$floor" run binary.plan P.qzh F.qze 1048576; }
run_text_floor() { "$floor" run text.plan P.qzh F.qze; }
run_text_floor_1m() { "$floor" run text.plan P.qzh F.qze 1048576; }
run_indexer() { "$bindir/indexer" P; }
run_textindexer() { "$bindir/textindexer" P; }
run_base_indexer() { "$base/indexer" P; }
run_base_textindexer() { "$base/textindexer" P; }

# line NAME RECORDS SORT IFLOOR IFLOOR1M INDEXER TFLOOR TFLOOR1M TEXTINDEXER
# (ns; "-" for a builder not run)
line() {
  awk -v b="$1" -v n="$2" -v s="$3" -v fi="$4" -v fm="$5" -v i="$6" -v ft="$7" -v tm="$8" \
    -v t="$9" 'BEGIN {
    printf "%8d %-5s %9.2f %9.2f %9.2f %10.2f %6.2f %6.2f %6.2f", n, b, s / 1e6, fi / 1e6,
      fm / 1e6, i / 1e6, i / fi, i / fm, i / s
    if (t == "-") printf " %9s %9s %11s %6s %6s %6s\n", "-", "-", "-", "-", "-", "-"
    else printf " %9.2f %9.2f %11.2f %6.2f %6.2f %6.2f\n", ft / 1e6, tm / 1e6, t / 1e6, t / ft,
      t / tm, t / s
  }'
}

printf '%8s %-5s %9s %9s %9s %10s %6s %6s %6s %9s %9s %11s %6s %6s %6s\n' records build sort \
  floor 1M indexer /floor /1M /sort floor 1M textindexer /floor /1M /sort
for n in $sizes; do
  make_index_hierarchy "$n"
  "$floor" plan binary P.qzh > binary.plan
  "$floor" plan text P.qzh > text.plan
  if [ "$n" -le 1000 ]; then reps=20; rounds=7
  elif [ "$n" -le 10000 ]; then reps=5; rounds=7
  elif [ "$n" -le 100000 ]; then reps=1; rounds=5
  else reps=1; rounds=3; fi
  text="run_text_floor run_text_floor_1m run_textindexer ${base:+run_base_textindexer}"
  [ "$n" -le 100000 ] || text=""
  # The floor writes an index of the builder's size, or it is not this builder's floor.
  run_binary_floor
  run_indexer > /dev/null
  [ "$(wc -c < F.qze)" -eq "$(wc -c < P.qze)" ] || echo "  (the binary floor wrote another size)"
  if [ -n "$text" ]; then
    run_text_floor
    run_textindexer > /dev/null
    [ "$(wc -c < F.qze)" -eq "$(wc -c < P.qze)" ] || echo "  (the text floor wrote another size)"
  fi
  set -- $(paired "$rounds" run_sort run_binary_floor run_binary_floor_1m run_indexer \
    ${base:+run_base_indexer} $text)
  s=$1 fi=$2 fm=$3 i=$4
  shift 4
  if [ -n "$base" ]; then bi=$1; shift; fi
  if [ -n "$text" ]; then ft=$1 tm=$2 t=$3; bt=${4:-}; else ft=- tm=- t=- bt=-; fi
  line this "$n" "$s" "$fi" "$fm" "$i" "$ft" "$tm" "$t"
  [ -z "$base" ] || line base "$n" "$s" "$fi" "$fm" "$bi" "$ft" "$tm" "$bt"
done
