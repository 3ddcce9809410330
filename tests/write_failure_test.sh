#!/bin/sh
# Every file a program writes, made to fail on its Nth write(2) for every N of a small run, on
# the close(2) that writes it out, on a full disk and at a file size limit (ulimit -f): indexer
# and textindexer (their temporary runs and the index file, written as NAME~XXXXXX beside it),
# generator (main output, written the same way, screen side file, missing-icon report) and
# projectfile (the hierarchy, viewable item and settings files). Each time the program says
# "Error writing NAME" (projectfile: "projectfile: error writing NAME"), ends with its failure
# status, and leaves no cut index, application or project file: the index file and the main
# output file are the old ones byte for byte, no temporary file of theirs is left, project files
# are the old ones, and the generator's input files are unchanged. A read-only index or main
# output file (for a user who is not root) is "Can't open NAME" with status 10, as before.
# The faults come from the preload library fault_shim.so (tests/fault_shim.cpp).
# Usage: QZ_FAULT_SHIM=BUILD/tests/fault_shim.so sh write_failure_test.sh BINDIR
set -u
BIN=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
SHIM=${QZ_FAULT_SHIM:-}
[ -f "$SHIM" ] || { echo "FAIL: no preload library at QZ_FAULT_SHIM=$SHIM (ctest sets it to the built tests/fault_shim.so)"; exit 1; }
# Under the sanitizers the preload library stands before their runtime.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM
fail() {
  echo "FAIL: $1"
  [ -n "${OUT:-}" ] && printf '%s\n' "--- output:" "$OUT"
  exit 1
}

# faulty DIR PATTERN SETTING... PROGRAM ARG...: runs the program in DIR with the preload
# library watching files named PATTERN; standard input is empty (end of input is the key the
# generator's fatal pause waits for). Sets OUT and STATUS.
faulty() {
  dir=$1
  pattern=$2
  shift 2
  OUT=$(cd "$dir" && env LD_PRELOAD="$SHIM" QZ_FAULT_PATH="$pattern" "$@" </dev/null 2>&1)
  STATUS=$?
}

# counts DIR PATTERN PROGRAM ARG...: the writes and closes of files named PATTERN in a run, in
# a copy of DIR, that meets no fault, as "WRITES CLOSES".
counts() {
  rm -rf "$WORK/counted"
  cp -R "$1" "$WORK/counted"
  pattern=$2
  shift 2
  rm -f "$WORK/count"
  (cd "$WORK/counted" && env LD_PRELOAD="$SHIM" QZ_FAULT_PATH="$pattern" QZ_FAULT_COUNT="$WORK/count" \
    "$@" </dev/null >/dev/null 2>&1)
  cat "$WORK/count"
}

# A copy of folder $1 in $2, fresh for every case.
fresh() {
  rm -rf "$2"
  cp -R "$1" "$2"
}

# The temporary runs in folder $1.

# --- the index builders ---------------------------------------------------------------------
. "$(dirname "$0")/multi_pass_project.sh"

# A project of 900 records that both builders index in one pass, with an old index.
BASE_ONE="$WORK/one"
pack_numbered "$BASE_ONE" 900 1
printf 'old index' >"$BASE_ONE/P.qze"

# The read-only cases need a user who is not root: root opens a read-only file for writing.
# They run as user and group 65534 (nobody) through setpriv when the tests run as root, as the
# user running them otherwise.
chmod 755 "$WORK"
as_other_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}
read_only_cases() {
  if [ "$(id -u)" -eq 0 ] && ! command -v setpriv >/dev/null 2>&1; then
    echo "SKIP: read-only cases: running as root and setpriv is not installed"
    return 1
  fi
  if ! as_other_user test -x "$BIN/indexer"; then
    echo "SKIP: read-only cases: $BIN cannot be reached by user 65534"
    return 1
  fi
  return 0
}

builder_cases() {
  prog=$1
  cases=0
  # A cut run or index file is deleted; the old index stays until the last pass writes; a run
  # written whole before may stay, as at every ending with status 10.
  check_builder() {
    what=$1
    failed=$2
    [ $STATUS -eq 10 ] || fail "$prog, $what: status $STATUS"
    [ -z "$(cd "$D" && ls | grep -F 'P.qze~')" ] || fail "$prog, $what: a temporary index file is left"
    case $failed in
      'P.qze~*')
        [ "$OUT" = "Error writing P.qze" ] || fail "$prog, $what: message"
        [ "$(cat "$D/P.qze")" = "old index" ] || fail "$prog, $what: the old index file changed"
        ;;
      *)
        printf '%s\n' "$OUT" | grep -qxE 'Error writing qz[0-9a-z][0-9]{5}' ||
          fail "$prog, $what: message"
        [ "$(cat "$D/P.qze")" = "old index" ] || fail "$prog, $what: the old index file changed"
        named=${OUT#Error writing }
        [ -e "$D/$named" ] && fail "$prog, $what: the cut run $named is left"
        ;;
    esac
    [ "$(runs_in "$D" | wc -l)" -le 1 ] || fail "$prog, $what: more than one run left"
    cases=$((cases + 1))
  }
  for file in 'qz??????' 'P.qze~*'; do
    set -- $(counts "$BASE_IDX" "$file" "$BIN/$prog" P)
    writes=$1
    [ "$writes" -ge 1 ] || fail "$prog writes nothing to $file"
    n=1
    while [ $n -le "$writes" ]; do
      D="$WORK/case"
      fresh "$BASE_IDX" "$D"
      faulty "$D" "$file" QZ_FAULT_WRITE=$n "$BIN/$prog" P
      check_builder "write $n of $file" "$file"
      # The same with EIO instead of a full disk.
      fresh "$BASE_IDX" "$D"
      faulty "$D" "$file" QZ_FAULT_WRITE=$n QZ_FAULT_ERRNO=EIO "$BIN/$prog" P
      check_builder "write $n of $file (EIO)" "$file"
      n=$((n + 1))
    done
    # The close that writes the last bytes out: the first close of a run is its writer's.
    D="$WORK/case"
    fresh "$BASE_IDX" "$D"
    faulty "$D" "$file" QZ_FAULT_CLOSE=1 "$BIN/$prog" P
    check_builder "close of $file" "$file"
  done
  # A file size limit of 8 blocks: the runs of the big project reach it, and so does the index
  # file of a project of one pass. The limit is a write error, never a silent end by SIGXFSZ.
  D="$WORK/case"
  fresh "$BASE_IDX" "$D"
  OUT=$(cd "$D" && ulimit -f 8 && "$BIN/$prog" P </dev/null 2>&1)
  STATUS=$?
  check_builder "size limit, the runs" 'qz??????'
  D="$WORK/case"
  fresh "$BASE_ONE" "$D"
  OUT=$(cd "$D" && ulimit -f 8 && "$BIN/$prog" P </dev/null 2>&1)
  STATUS=$?
  check_builder "size limit, the index file" 'P.qze~*'
  # A read-only index file, for a user who is not root, cannot be replaced: "Can't open".
  if read_only_cases; then
    D="$WORK/case"
    fresh "$BASE_ONE" "$D"
    chmod 444 "$D/P.qze"
    chmod 777 "$D"
    OUT=$(cd "$D" && as_other_user "$BIN/$prog" P </dev/null 2>&1)
    STATUS=$?
    [ $STATUS -eq 10 ] || fail "$prog, read-only index file: status $STATUS"
    [ "$OUT" = "Can't open P.qze" ] || fail "$prog, read-only index file: message $OUT"
    [ "$(cat "$D/P.qze")" = "old index" ] || fail "$prog, read-only index file: changed"
    [ -z "$(cd "$D" && ls | grep -F 'P.qze~')" ] || fail "$prog, read-only index file: temporary left"
    cases=$((cases + 1))
  fi
  echo "$prog: $cases write-failure cases"
}
builder_cases indexer
builder_cases textindexer

# --- generator ------------------------------------------------------------------------------
# Two screens of items whose icon pictures are missing; the fragments write the main output
# file (more than one buffer of it, through a fill directive), the screen side file and so the
# missing-icon report.
BASE_GEN="$WORK/gen"
mkdir -p "$BASE_GEN/prog"
ln -s "$BIN/generator" "$BASE_GEN/prog/generator"
cat >"$WORK/gen.json" <<'JSON'
{"settings": {"screen_width_px": 640, "screen_height_px": 480, "row_gap_tenths": 10},
 "hierarchy": [{"wbs": "1", "item_name": "Ships", "icon_file": "SHIP"},
               {"wbs": "2", "item_name": "Prices", "icon_file": "COIN"},
               {"wbs": "11", "viewable_number": -1, "item_name": "Adler", "icon_file": "STEAM"}],
 "viewable_items": []}
JSON
"$BIN/projectfile" pack "$WORK/gen.json" "$BASE_GEN/P" || fail "projectfile cannot pack the test project"
(cd "$BASE_GEN" && "$BIN/indexer" P >/dev/null) || fail "indexer cannot index the test project"
printf 'the last good application\r\n' >"$BASE_GEN/P.qzs"
i=1
while [ $i -le 19 ]; do
  name=$(printf 'qzproto.f%02d' $i)
  {
    printf '1   %s\r\n' "$name"
    case $i in
      1) printf '0   40000\r\n' ;;
      2 | 18) printf '10         ,x"10"\r\n' ;;
      4) printf '2   side of the screen\r\n' ;;
      7 | 8 | 9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17) printf '1;  item\r\n2C  side\r\n' ;;
    esac
  } >"$BASE_GEN/prog/$name"
  i=$((i + 1))
done
mkdir -p "$WORK/gen-inputs"
cp "$BASE_GEN"/P.qz? "$WORK/gen-inputs/"

gen_cases=0
check_generator() {
  what=$1
  failed=$2
  [ $STATUS -eq 1 ] || fail "generator, $what: status $STATUS"
  printf '%s' "$OUT" | grep -qF "Error writing $failed" || fail "generator, $what: message"
  printf '%s' "$OUT" | tail -n 1 | grep -qF "Press any key to continue:" ||
    fail "generator, $what: no fatal pause"
  for f in P.qzh P.qzv P.qzg P.qze; do
    cmp -s "$D/$f" "$WORK/gen-inputs/$f" || fail "generator, $what: $f changed"
  done
  cmp -s "$D/P.qzs" "$BASE_GEN/P.qzs" || fail "generator, $what: the old main output file changed"
  [ -z "$(cd "$D" && ls | grep -F 'P.qzs~')" ] || fail "generator, $what: a temporary main output file is left"
  gen_cases=$((gen_cases + 1))
}
for file in 'P.qzs~*' P.qzt P.ERR; do
  named=${file%'~*'}
  set -- $(counts "$BASE_GEN" "$file" ./prog/generator P /SPAWNED)
  writes=$1
  [ "$writes" -ge 1 ] || fail "generator writes nothing to $file"
  for mode in /SPAWNED interactive; do
    args="P"
    [ $mode = /SPAWNED ] && args="P /SPAWNED"
    n=1
    while [ $n -le "$writes" ]; do
      D="$WORK/case"
      fresh "$BASE_GEN" "$D"
      # shellcheck disable=SC2086
      faulty "$D" "$file" QZ_FAULT_WRITE=$n ./prog/generator $args
      check_generator "$mode, write $n of $file" "$named"
      n=$((n + 1))
    done
    D="$WORK/case"
    fresh "$BASE_GEN" "$D"
    # shellcheck disable=SC2086
    faulty "$D" "$file" QZ_FAULT_CLOSE=1 ./prog/generator $args
    check_generator "$mode, close of $file" "$named"
    D="$WORK/case"
    fresh "$BASE_GEN" "$D"
    if [ "$named" = P.qzs ]; then
      # The main output file is never written through a link: a size limit fills its disk.
      # shellcheck disable=SC2086
      OUT=$(cd "$D" && ulimit -f 40 && ./prog/generator $args </dev/null 2>&1)
    else
      ln -s /dev/full "$D/$file"
      # shellcheck disable=SC2086
      OUT=$(cd "$D" && ./prog/generator $args </dev/null 2>&1)
    fi
    STATUS=$?
    check_generator "$mode, $named on a full disk" "$named"
  done
done
# A read-only main output file, for a user who is not root: "Can't open", status 10.
if read_only_cases; then
  D="$WORK/case"
  fresh "$BASE_GEN" "$D"
  chmod 444 "$D/P.qzs"
  chmod 777 "$D"
  OUT=$(cd "$D" && as_other_user ./prog/generator P /SPAWNED </dev/null 2>&1)
  STATUS=$?
  [ $STATUS -eq 10 ] || fail "generator, read-only main output file: status $STATUS"
  [ "$OUT" = "Can't open P.qzs" ] || fail "generator, read-only main output file: message"
  cmp -s "$D/P.qzs" "$BASE_GEN/P.qzs" || fail "generator, read-only main output file: changed"
  gen_cases=$((gen_cases + 1))
fi
echo "generator: $gen_cases write-failure cases"

# --- projectfile ----------------------------------------------------------------------------
# The description of 2500 records above, packed over an older project (and over none). Each
# file is written whole beside its target first; a failure leaves every file as it was.
BASE_PF="$WORK/pf"
mkdir -p "$BASE_PF"
for ext in qzh qzv qzg; do printf 'old %s' $ext >"$BASE_PF/P.$ext"; done
BASE_PF_NONE="$WORK/pf-none"
mkdir -p "$BASE_PF_NONE"

pf_cases=0
check_projectfile() {
  what=$1
  failed=$2
  before=$3
  [ $STATUS -eq 2 ] || fail "projectfile, $what: status $STATUS"
  # The test project's codes have no parents, which pack warns of before it writes.
  errors=$(printf '%s\n' "$OUT" | grep -v '^projectfile: warning: ')
  [ "$errors" = "projectfile: error writing $failed" ] || fail "projectfile, $what: message"
  for kept in qzh qzv qzg; do
    if [ "$before" = old ]; then
      [ "$(cat "$D/P.$kept")" = "old $kept" ] || fail "projectfile, $what: P.$kept changed"
    else
      [ -e "$D/P.$kept" ] && fail "projectfile, $what: P.$kept was made"
    fi
  done
  left=$(cd "$D" && ls | grep -v -E '^P\.qz[hvg]$')
  [ -z "$left" ] || fail "projectfile, $what: left behind: $left"
  pf_cases=$((pf_cases + 1))
}
for base in "$BASE_PF" "$BASE_PF_NONE"; do
  before=old
  [ "$base" = "$BASE_PF_NONE" ] && before=none
  for ext in qzh qzv qzg; do
    file="P.$ext.part*"
    set -- $(counts "$base" "$file" "$BIN/projectfile" pack "$WORK/idx.json" P)
    writes=$1
    n=1
    while [ $n -le "$writes" ]; do
      D="$WORK/case"
      fresh "$base" "$D"
      faulty "$D" "$file" QZ_FAULT_WRITE=$n "$BIN/projectfile" pack "$WORK/idx.json" P
      check_projectfile "write $n of P.$ext over $before" "P.$ext" $before
      n=$((n + 1))
    done
    D="$WORK/case"
    fresh "$base" "$D"
    faulty "$D" "$file" QZ_FAULT_CLOSE=1 "$BIN/projectfile" pack "$WORK/idx.json" P
    check_projectfile "close of P.$ext over $before" "P.$ext" $before
  done
  # A full disk: no write of any file goes through.
  D="$WORK/case"
  fresh "$base" "$D"
  faulty "$D" '*.part*' QZ_FAULT_WRITE=1 "$BIN/projectfile" pack "$WORK/idx.json" P
  check_projectfile "full disk over $before" P.qzh $before
done
echo "projectfile: $pf_cases write-failure cases"

echo "ok"
exit 0
