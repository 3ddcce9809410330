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
mkdir prog
ln -s "$bindir/generator" prog/generator

# Template fragments.
printf '1   program generated\n1   screens:\n' > prog/qzproto.f01
printf '10         ,x"10"\n1   next page button\n' > prog/qzproto.f02
printf '1   end of screen\n2   end of side lines\n' > prog/qzproto.f03
printf '1!  screen \n1@  name \n1%%  rows \n1&  per row \n1)  grid bottom \n2@  side of \n' \
  > prog/qzproto.f04
printf '1#  row \n1"  height \n2#  side row \n' > prog/qzproto.f05
printf '0   page 20\n1   close screen\n' > prog/qzproto.f06
for f in 07 08 09 10 11 12 13 14 15 16 17; do
  printf '1A  item \n1C  name \n1N  keys \n1(  left \n1)  bottom \n1'"'"'  width \n2A  side item \n' \
    > prog/qzproto.f$f
done
printf '1;  icon \n1>  icon width \n1=  icon height \n' >> prog/qzproto.f08
printf '1;  icon \n1>  icon width \n1=  icon height \n' >> prog/qzproto.f11
printf '10         ,x"10"\n1   document page button\n' > prog/qzproto.f18
printf '1V  document \n' > prog/qzproto.f19

# Settings: column gap 1.0, colours 1 to 6, no picture pages, 640 x 480, row gap 1.5.
printf '\000\012\000\001\002\003\004\005\006\000\200\002\340\001\000\017\000\000' > P.qzg
# An icon picture of 64 x 48 pixels.
{ printf '\012\005\001\010\000\000\000\000\100\000\060\000'; head -c 116 /dev/zero; } > ICON.PCC
: > P.qzv

# Writes N hierarchy records to P.qzh. Each record is printed as 340 characters with markers
# that tr turns into bytes: blank = NUL, "~" = 0xFF (viewable number "    " = 0, "~~~~" = -1).
make_hierarchy() {
  awk -v n="$1" 'BEGIN {
    digits = "ABCDEFGHIJKL"; fan = 12
    for (j = 0; j < n; j++) {
      c = substr(digits, j % fan + 1, 1)
      code[j] = (j < fan) ? c : code[int(j / fan) - 1] c
    }
    rest = sprintf("%131s", "")
    for (j = 0; j < n; j++) {
      vn = ((j + 1) * fan < n) ? "    " : "~~~~"
      icon = (vn == "~~~~" && j % 7 == 0) ? "ICON" : ""
      printf "%-102s%s%-41s%-61s%s%s", code[j], vn, "Item" code[j], icon, c, rest
    }
  }' > P.qzh.txt
  tr ' ~' '\000\377' < P.qzh.txt > P.qzh
  rm -f P.qzh.txt P.qze
  "$bindir/indexer" P > /dev/null
}

. "$here/timing.sh"

run_generator() { prog/generator /SPAWNED P; }
run_cat() { cat P.qzs > copy.qzs; }

printf '%7s %8s %12s %9s %12s %9s %7s\n' items screens generator_ms us_item qzs_bytes cat_ms ratio
for n in $sizes; do
  make_hierarchy "$n"
  if [ "$n" -le 100 ]; then reps=20; elif [ "$n" -le 1000 ]; then reps=5; else reps=1; fi
  g=$(timed run_generator)
  c=$(timed run_cat)
  bytes=$(wc -c < P.qzs)
  screens=$(grep -c '^screen ' P.qzs || true)
  awk -v n="$n" -v s="$screens" -v g="$g" -v b="$bytes" -v c="$c" 'BEGIN {
    printf "%7d %8d %12.2f %9.2f %12d %9.2f %7.1f\n", n, s, g / 1e6, g / 1e3 / n, b, c / 1e6, g / c
  }'
done
