#!/bin/sh
# Two generator runs at once on one project (the generator bench project of 10,000 items, so
# that the runs overlap for many screens): both share the screen side file P.qzt, which each
# writes over at every screen. Each run ends with status 0, prints nothing and writes exactly
# the application a run alone writes; no temporary file is left.
# - Both with the base name P: the application the last run moved into place is checked.
# - With the base names P and p: one project still (the DOS lookup finds P.qzh, P.qzv, P.qze,
#   P.qzg and the side file P.qzt for p), but each run writes its own application, P.qzs and
#   p.qzs, both of which are checked.
# Usage: sh concurrent_runs_test.sh BINDIR
set -u
BIN=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../bench/projects.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
fail() {
  echo "FAIL: $1"
  exit 1
}

cd "$WORK" || fail "no work folder"
make_generator_project "$BIN/generator"
make_generator_hierarchy 10000 "$BIN/indexer" || fail "indexer cannot index the project"

# A run alone: what each run must write.
prog/generator /SPAWNED P >alone.out 2>&1 || fail "a run alone ends with status $?"
[ -s alone.out ] && fail "a run alone prints: $(cat alone.out)"
mv P.qzs alone.qzs
cp P.qzt alone.qzt
rm -f P.ERR

# differs WHAT FILE: fails unless FILE holds the application of a run alone; says how many
# lines differ.
differs() {
  [ -f "$2" ] || fail "$1: no $2"
  cmp -s "$2" alone.qzs && return 0
  lines=$(diff alone.qzs "$2" | grep -c '^[<>]')
  fail "$1: $2 differs from a run alone in $lines lines, the first: $(diff alone.qzs "$2" |
    grep -m 1 '^>' | tr -d '\r')"
}

# ended WHAT NAME: fails unless the run whose status and output are NAME.status and NAME.out
# ended with status 0 and printed nothing.
ended() {
  [ "$(cat "$2.status")" = 0 ] || fail "$1: run $2 ended with status $(cat "$2.status")"
  [ -s "$2.out" ] && fail "$1: run $2 printed: $(cat "$2.out")"
  return 0
}

# at_once BASE1 BASE2: the two runs, started together.
at_once() {
  (prog/generator /SPAWNED "$1" >first.out 2>&1; echo $? >first.status) &
  (prog/generator /SPAWNED "$2" >second.out 2>&1; echo $? >second.status) &
  wait
}

cases=0
for round in 1 2 3; do
  what="round $round, both runs with base name P"
  rm -f P.qzs p.qzs
  at_once P P
  ended "$what" first
  ended "$what" second
  differs "$what" P.qzs
  [ -z "$(ls | grep '~')" ] || fail "$what: left $(ls | grep '~')"
  cases=$((cases + 1))

  # Each name has its own application file before the runs, so that each run's lookup finds
  # its own; p.qzt is never made: the side file of both is P.qzt.
  what="round $round, runs with base names P and p"
  printf 'old' >P.qzs
  printf 'old' >p.qzs
  at_once P p
  ended "$what" first
  ended "$what" second
  [ -e p.qzt ] && fail "$what: a side file of its own was made for p"
  differs "$what (base name P)" P.qzs
  differs "$what (base name p)" p.qzs
  [ -z "$(ls | grep '~')" ] || fail "$what: left $(ls | grep '~')"
  cases=$((cases + 1))
done

# A run alone afterwards still writes the side file of the last screen.
rm -f P.qzs p.qzs
prog/generator /SPAWNED P >/dev/null 2>&1 || fail "a run alone afterwards ends with status $?"
cmp -s P.qzt alone.qzt || fail "a run alone afterwards leaves another side file"
differs "a run alone afterwards" P.qzs
echo "two runs at once: $cases cases"
