#!/bin/sh
# Benchmark of `projectfile build` on a project of pictures: by default 300 pictures of
# 320 x 240 (clouds from ppmforge, 256 colours, 8-bit PCX files as paint programs wrote them),
# one a viewable item, in groups of 30. Each round builds
#   first    with an empty picture cache, as the first build of the project does;
#   rebuild  the same project again, every picture from the cache the first build filled;
#   nocache  with --no-cache;
#   base     with BENCH_BASE's projectfile, when one is given (as it builds today);
# one after the other, each into an OUTDIR of its own. Each figure is the median over the
# rounds of the whole build's time and of its peak memory (the largest resident set of
# projectfile or of a program it ran, from /usr/bin/time -v). The ratios are those of the
# goals: the first build against the base, the rebuild against the first build. Every page
# must be the same bytes; a line says so when one is not.
#
# Usage: bench/projectfile_build.sh [BINDIR [PICTURES [ROUNDS]]]   (BINDIR: build/bin)
#        BENCH_BASE=OTHER_BINDIR bench/projectfile_build.sh ...
#
# The pictures need netpbm (ppmforge, pnmquant, ppmtopcx; tools/setup.sh installs it). The
# files lie in a folder beside BINDIR, on the disk of the build tree.
set -e
here=$(cd "$(dirname "$0")" && pwd)
bindir=$(cd "${1:-$here/../build/bin}" && pwd)
pictures=${2:-300}
rounds=${3:-5}
base=""
[ -n "${BENCH_BASE:-}" ] && base=$(cd "$BENCH_BASE" && pwd)
for prog in $bindir/projectfile $bindir/indexer $bindir/generator ${base:+$base/projectfile}; do
  [ -x "$prog" ] || { echo "missing $prog (build first)" >&2; exit 1; }
done
for tool in ppmforge pnmquant ppmtopcx; do
  command -v $tool > /dev/null || { echo "missing $tool (tools/setup.sh installs netpbm)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian's time)" >&2; exit 1; }

. "$here/timing.sh"
work=$(bench_folder "$bindir")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# The pictures, made on a few processors at once, and the description.
seq 1 "$pictures" | xargs -P 4 -I{} sh -c '
  f=$(printf "PIC%03d.PCX" {})
  ppmforge -clouds -seed {} -width 320 -height 240 2>/dev/null | pnmquant 256 2>/dev/null |
    ppmtopcx -8bit > "$f" 2>/dev/null'
awk -v n="$pictures" 'BEGIN {
  digits = "123456789ABCDEFGHIJKLMNOPQRSTU"
  printf "{\"settings\": {\"viewable_picture_pages\": 1, \"screen_width_px\": 640,"
  printf " \"screen_height_px\": 480},\n \"hierarchy\": [\n"
  sep = ""
  for (i = 1; i <= n; i++) {
    g = int((i - 1) / 30)
    if ((i - 1) % 30 == 0) { printf "%s  {\"wbs\": \"%c\", \"item_name\": \"Group %d\"}", sep, 65 + g, g + 1; sep = ",\n" }
    printf "%s  {\"wbs\": \"%c%s\", \"item_name\": \"Picture %d\", \"viewable_number\": %d}", sep, 65 + g, substr(digits, (i - 1) % 30 + 1, 1), i, i
  }
  printf "],\n \"viewable_items\": [\n"
  sep = ""
  for (i = 1; i <= n; i++) { printf "%s  {\"pathname\": \"PIC%03d.PCX\", \"label\": \"Picture %d\"}", sep, i, i; sep = ",\n" }
  printf "]}\n"
}' > p.json
kb=$(cat PIC*.PCX | wc -c | awk '{ printf "%d", $1 / 1024 }')
echo "projectfile build, $pictures pictures of 320x240 ($kb KiB of PCX files), in $work" \
  "($(stat -f -c %T .)): medians of $rounds rounds"

# build NAME PROGRAM [OPTION]: one build into out-NAME; appends "NS PEAK_KB" to NAME.runs.
build() {
  name=$1
  prog=$2
  shift 2
  t0=$(now_ns)
  /usr/bin/time -v -o "$name.time" "$prog" build "$@" p.json "out-$name" > /dev/null 2> "$name.err" ||
    { echo "the $name build failed:" >&2; cat "$name.err" >&2; exit 1; }
  t1=$(now_ns)
  peak=$(awk -F: '/Maximum resident set size/ { print $2 + 0 }' "$name.time")
  echo "$((t1 - t0)) $peak" >> "$name.runs"
}

: > first.runs
: > rebuild.runs
: > nocache.runs
: > base.runs
round=0
while [ "$round" -lt "$rounds" ]; do
  rm -rf cache
  mkdir cache
  XDG_CACHE_HOME=$work/cache build first "$bindir/projectfile"
  XDG_CACHE_HOME=$work/cache build rebuild "$bindir/projectfile"
  XDG_CACHE_HOME=$work/cache build nocache "$bindir/projectfile" --no-cache
  [ -z "$base" ] || XDG_CACHE_HOME=$work/cache build base "$base/projectfile"
  round=$((round + 1))
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { cut -d' ' -f1 "$1.runs" | median | awk '{ printf "%.1f", $1 / 1e6 }'; }
peak() { cut -d' ' -f2 "$1.runs" | median; }

first_ms=$(ms first)
base_ms=""
[ -z "$base" ] || base_ms=$(ms base)
printf '%-8s %10s %10s  %s\n' build ms peak_kib ratio
[ -z "$base" ] || printf '%-8s %10s %10s  %s\n' base "$base_ms" "$(peak base)" ""
printf '%-8s %10s %10s  %s\n' first "$first_ms" "$(peak first)" \
  "${base:+$(awk -v a="$first_ms" -v b="$base_ms" 'BEGIN { printf "%.3f of base (goal 0.33)", a / b }')}"
printf '%-8s %10s %10s  %s\n' rebuild "$(ms rebuild)" "$(peak rebuild)" \
  "$(awk -v a="$(ms rebuild)" -v b="$first_ms" 'BEGIN { printf "%.3f of first (goal 0.1)", a / b }')"
printf '%-8s %10s %10s  %s\n' nocache "$(ms nocache)" "$(peak nocache)" \
  "$(awk -v a="$(ms nocache)" -v b="$first_ms" 'BEGIN { printf "%.3f of first", a / b }')"
echo "cache: $(ls cache/qz | wc -l) entries, $(du -sk cache/qz | cut -f1) KiB"
for name in rebuild nocache ${base:+base}; do
  cmp -s out-first/index.html "out-$name/index.html" || echo "  (the $name build wrote another page)"
done
