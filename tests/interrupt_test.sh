#!/bin/sh
# Interrupts. indexer and textindexer stopped by SIGINT or SIGTERM in the middle of a build of
# several passes (raised at the Nth write(2) to a temporary run or to the new index file, by the
# preload library fault_shim.so): the run or new index file being written is deleted, an older
# index file stays as it was, only a run written whole may stay (as at every ending with status
# 10), and the program ends by the signal (status 128 + signal). Every other signal that ends a
# program and can be caught does the same. SIGKILL, which cannot be caught, at any write leaves
# the old index file as it was (and may leave the new one under its temporary name); killed at
# any moment from outside, the index file is the old one or the whole new one. Once the new
# index file is moved onto its name the run has succeeded: a signal that comes during that move
# or after it ends the program with status 0, the new index file in place.
# generator at a real terminal (a tmux pane) stopped by SIGINT or SIGTERM while it waits in
# the fatal pause or the damaged-files alert, or in the middle of writing its main output: the
# terminal is back afterwards (echo and line mode on, the cursor visible, the user's own screen)
# and the status tells the signal. The same for the moment of success of the generator (its
# main output moved into place) and of projectfile pack (the last of its three moves): a signal
# then ends the program with status 0, the generator's terminal put back first.
# Usage: QZ_FAULT_SHIM=BUILD/tests/fault_shim.so sh interrupt_test.sh BINDIR
set -u
BIN=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
SHIM=${QZ_FAULT_SHIM:-}
[ -f "$SHIM" ] || { echo "FAIL: no preload library at QZ_FAULT_SHIM=$SHIM (ctest sets it to the built tests/fault_shim.so)"; exit 1; }
command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is not installed (tools/setup.sh)"; exit 1; }
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS

WORK=$(mktemp -d)
SOCK="qzint$$"
cleanup() {
  tmux -L "$SOCK" kill-server >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM
fail() {
  echo "FAIL: $1"
  if [ -n "${2:-}" ]; then
    echo "--- pane $2:"
    tmux -L "$SOCK" capture-pane -p -t "$2"
  fi
  exit 1
}

# --- the index builders ---------------------------------------------------------------------
. "$(dirname "$0")/multi_pass_project.sh"


builder_cases=0
ulimit -c 0  # SIGQUIT and SIGXCPU would leave a core file
for prog in indexer textindexer; do
  for file in 'qz??????' 'P.qze~*'; do
    rm -rf "$WORK/counted" "$WORK/count"
    cp -R "$BASE_IDX" "$WORK/counted"
    (cd "$WORK/counted" && LD_PRELOAD="$SHIM" QZ_FAULT_PATH="$file" QZ_FAULT_COUNT="$WORK/count" \
      "$BIN/$prog" P >/dev/null 2>&1)
    writes=$(cut -d' ' -f1 "$WORK/count")
    whole_index="$WORK/whole-$prog.qze"
    cp "$WORK/counted/P.qze" "$whole_index"
    [ "$writes" -ge 1 ] || fail "$prog writes nothing to $file"
    # SIGKILL cannot be caught: the old index file stays as it was all the same; the new one may
    # be left under its temporary name only, and the run being written may be left cut.
    for sig in 2 15 9; do
      n=1
      while [ $n -le "$writes" ]; do
        what="$prog, signal $sig at write $n of $file"
        D="$WORK/case"
        rm -rf "$D"
        cp -R "$BASE_IDX" "$D"
        OUT=$(cd "$D" && LD_PRELOAD="$SHIM" QZ_FAULT_PATH="$file" QZ_FAULT_WRITE=$n \
          QZ_FAULT_SIGNAL=$sig "$BIN/$prog" P </dev/null 2>&1)
        STATUS=$?
        [ $STATUS -eq $((128 + sig)) ] || fail "$what: status $STATUS"
        [ "$(cat "$D/P.qze")" = "old index" ] || fail "$what: the old index file changed"
        if [ $sig -eq 9 ]; then
          for t in $(temporaries_in "$D"); do
            case $t in P.qze~[0-9a-z][0-9][0-9][0-9][0-9][0-9]) ;; *) fail "$what: left $t" ;; esac
          done
          builder_cases=$((builder_cases + 1))
          n=$((n + 1))
          continue
        fi
        [ -z "$OUT" ] || fail "$what: printed $OUT"
        left=$(runs_in "$D")
        [ -z "$(temporaries_in "$D")" ] || fail "$what: left $(temporaries_in "$D")"
        # Only the runs of passes that ended: every one left was read whole by its pass.
        [ "$(printf '%s\n' "$left" | grep -c .)" -le 1 ] || fail "$what: runs left: $left"
        for run in $left; do
          if [ $prog = indexer ]; then
            [ $(($(wc -c <"$D/$run") % 108)) -eq 0 ] || fail "$what: cut run $run left"
          else
            [ "$(tail -c 1 "$D/$run" | od -An -c | tr -d ' ')" = '\n' ] ||
              fail "$what: cut run $run left"
          fi
        done
        builder_cases=$((builder_cases + 1))
        n=$((n + 1))
      done
    done
  done
done

# Every other signal that ends a program and can be caught, at the first write of a run and of
# the new index file: the same cleanup, the same end by the signal.
for prog in indexer textindexer; do
  for sig in 1 3 10 12 13 14 24 26 27 29 30 16 34 64; do
    for file in 'qz??????' 'P.qze~*'; do
      what="$prog, signal $sig at the first write of $file"
      D="$WORK/case"
      rm -rf "$D"
      cp -R "$BASE_IDX" "$D"
      OUT=$(cd "$D" && LD_PRELOAD="$SHIM" QZ_FAULT_PATH="$file" QZ_FAULT_WRITE=1 \
        QZ_FAULT_SIGNAL=$sig "$BIN/$prog" P </dev/null 2>&1)
      STATUS=$?
      [ $STATUS -eq $((128 + sig)) ] || fail "$what: status $STATUS"
      [ "$(cat "$D/P.qze")" = "old index" ] || fail "$what: the old index file changed"
      [ -z "$(temporaries_in "$D")" ] || fail "$what: left $(temporaries_in "$D")"
      [ "$(runs_in "$D" | grep -c .)" -le 1 ] || fail "$what: runs left: $(runs_in "$D")"
      builder_cases=$((builder_cases + 1))
    done
  done
done

# The move of the new index file onto P.qze is the moment the run succeeds. A signal raised at
# that rename waits until the move is made; one raised at the close of the hierarchy file, the
# builder's last step, comes after it. Either ends the program with status 0, printing nothing,
# the whole new index file in place, and neither a temporary file nor a run left.
for prog in indexer textindexer; do
  whole_index="$WORK/whole-$prog.qze"
  for sig in 15 2 1 10 34; do
    for when in move after; do
      case $when in
        move) watched='P.qze~*' point=QZ_FAULT_RENAME=1 moment=at ;;
        after) watched=P.qzh point=QZ_FAULT_CLOSE=1 moment=after ;;
      esac
      what="$prog, signal $sig $moment the move of the index file"
      D="$WORK/case"
      rm -rf "$D"
      cp -R "$BASE_IDX" "$D"
      OUT=$(cd "$D" && env LD_PRELOAD="$SHIM" QZ_FAULT_PATH="$watched" "$point" \
        QZ_FAULT_SIGNAL=$sig "$BIN/$prog" P </dev/null 2>&1)
      STATUS=$?
      [ $STATUS -eq 0 ] || fail "$what: status $STATUS"
      [ -z "$OUT" ] || fail "$what: printed $OUT"
      cmp -s "$D/P.qze" "$whole_index" || fail "$what: P.qze is not the new index file"
      [ -z "$(temporaries_in "$D")" ] || fail "$what: left $(temporaries_in "$D")"
      [ -z "$(runs_in "$D")" ] || fail "$what: runs left: $(runs_in "$D")"
      builder_cases=$((builder_cases + 1))
    done
  done
done

# A signal from another program at whatever moment it comes: a build of 20000 records takes
# ten passes or more; whenever SIGTERM arrives, the index file is then either gone or whole,
# and whole exactly when the status says the run succeeded.
BIG="$WORK/big"
pack_numbered "$BIG" 20000 7919
for prog in indexer textindexer; do
  rm -rf "$WORK/big-whole"
  cp -R "$BIG" "$WORK/big-whole"
  (cd "$WORK/big-whole" && "$BIN/$prog" P >/dev/null) || fail "$prog cannot index the big project"
  for delay in 0.01 0.04 0.15; do
    D="$WORK/case"
    rm -rf "$D"
    cp -R "$BIG" "$D"
    (cd "$D" && exec "$BIN/$prog" P >/dev/null 2>&1) &
    pid=$!
    sleep $delay
    kill -TERM $pid 2>/dev/null
    wait $pid
    STATUS=$?
    [ $STATUS -eq 0 ] || [ $STATUS -eq 143 ] || fail "$prog, SIGTERM after ${delay}s: status $STATUS"
    if [ -e "$D/P.qze" ]; then
      cmp -s "$D/P.qze" "$WORK/big-whole/P.qze" || fail "$prog, SIGTERM after ${delay}s: a cut index file is left"
      [ $STATUS -eq 0 ] || fail "$prog, SIGTERM after ${delay}s: status $STATUS, yet the new index file stands"
    fi
    [ -z "$(temporaries_in "$D")" ] || fail "$prog, SIGTERM after ${delay}s: left $(temporaries_in "$D")"
    builder_cases=$((builder_cases + 1))
  done
  # SIGKILL from outside over an old index file: the old one or the whole new one.
  for delay in 0.01 0.05 0.1 0.2 0.4; do
    D="$WORK/case"
    rm -rf "$D"
    cp -R "$BIG" "$D"
    printf 'old index' >"$D/P.qze"
    (cd "$D" && exec "$BIN/$prog" P >/dev/null 2>&1) &
    pid=$!
    sleep $delay
    kill -KILL $pid 2>/dev/null
    wait $pid
    if [ "$(cat "$D/P.qze")" != "old index" ]; then
      cmp -s "$D/P.qze" "$WORK/big-whole/P.qze" || fail "$prog, SIGKILL after ${delay}s: a cut index file is left"
    fi
    builder_cases=$((builder_cases + 1))
  done
done
echo "index builders: $builder_cases interrupts"

# --- projectfile ----------------------------------------------------------------------------
# pack writes the three files as P.qzX.partN beside the old ones, then moves them into place.
# A signal while the parts are written deletes them and leaves the old project as it was; a
# signal during the moves waits until all three are in place: never a mix of old and new files.
# The last move is the moment pack succeeds, so a signal that waited for it ends the program
# with status 0.
PF="$WORK/pf"
mkdir -p "$PF"
for ext in qzh qzv qzg; do printf 'old %s' $ext >"$PF/P.$ext"; done
rm -rf "$WORK/pf-whole"
cp -R "$PF" "$WORK/pf-whole"
(cd "$WORK/pf-whole" && "$BIN/projectfile" pack "$WORK/idx.json" P) || fail "projectfile cannot pack"
pf_cases=0
# what DIR: old or new, the project files of DIR, when they are all old or all new and nothing
# else is left; "mixed" otherwise.
project_in() {
  old=0
  new=0
  for ext in qzh qzv qzg; do
    if [ "$(cat "$1/P.$ext")" = "old $ext" ]; then
      old=$((old + 1))
    elif cmp -s "$1/P.$ext" "$WORK/pf-whole/P.$ext"; then
      new=$((new + 1))
    fi
  done
  [ -z "$(cd "$1" && ls | grep -v -E '^P\.qz[hvg]$')" ] || { echo "left $(ls "$1")"; return; }
  if [ $old -eq 3 ]; then echo old; elif [ $new -eq 3 ]; then echo new; else echo mixed; fi
}
for sig in 15 10 1; do
  for ext in qzh qzg; do  # the project has no viewable item: P.qzv is written empty
    what="projectfile, signal $sig at the first write of P.$ext"
    D="$WORK/case"
    rm -rf "$D"
    cp -R "$PF" "$D"
    (cd "$D" && LD_PRELOAD="$SHIM" QZ_FAULT_PATH="P.$ext.part*" QZ_FAULT_WRITE=1 \
      QZ_FAULT_SIGNAL=$sig "$BIN/projectfile" pack "$WORK/idx.json" P >/dev/null 2>&1)
    STATUS=$?
    [ $STATUS -eq $((128 + sig)) ] || fail "$what: status $STATUS"
    [ "$(project_in "$D")" = old ] || fail "$what: $(project_in "$D")"
    pf_cases=$((pf_cases + 1))
  done
  n=1
  while [ $n -le 3 ]; do
    what="projectfile, signal $sig at move $n"
    D="$WORK/case"
    rm -rf "$D"
    cp -R "$PF" "$D"
    (cd "$D" && LD_PRELOAD="$SHIM" QZ_FAULT_PATH="P.qz[hvg]*" QZ_FAULT_RENAME=$n \
      QZ_FAULT_SIGNAL=$sig "$BIN/projectfile" pack "$WORK/idx.json" P >/dev/null 2>&1)
    STATUS=$?
    [ $STATUS -eq 0 ] || fail "$what: status $STATUS"
    [ "$(project_in "$D")" = new ] || fail "$what: $(project_in "$D")"
    pf_cases=$((pf_cases + 1))
    n=$((n + 1))
  done
done
echo "projectfile: $pf_cases interrupts"

# --- generator, the screen side file -------------------------------------------------------
# The side file P.qzt is written over from its start at every screen, not emptied first. A
# signal in the middle of a screen leaves in it just what the screen had written of it so far,
# as in a file emptied when the screen began, never the tail of an older, longer one. Each
# screen writes more than one 64 KiB block of it; an older P.qzt, longer still, stands there.
GEN="$WORK/gen"
mkdir -p "$GEN/prog"
ln -s "$BIN/generator" "$GEN/prog/generator"
cat >"$WORK/gen.json" <<'JSON'
{"settings": {"screen_width_px": 640, "screen_height_px": 480, "row_gap_tenths": 10},
 "hierarchy": [{"wbs": "1", "item_name": "Ships"}, {"wbs": "2", "item_name": "Prices"},
               {"wbs": "11", "viewable_number": -1, "item_name": "Adler"}],
 "viewable_items": []}
JSON
"$BIN/projectfile" pack "$WORK/gen.json" "$GEN/P" >/dev/null 2>&1 || fail "projectfile cannot pack the side file project"
(cd "$GEN" && "$BIN/indexer" P >/dev/null) || fail "indexer cannot index the side file project"
i=1
while [ $i -le 19 ]; do
  name=$(printf 'qzproto.f%02d' $i)
  printf '1   %s\r\n' "$name" >"$GEN/prog/$name"
  case $i in 2 | 18) printf '10         ,x"10"\r\n' >>"$GEN/prog/$name" ;; esac
  i=$((i + 1))
done
{
  printf '2   '
  head -c 70000 /dev/zero | tr '\0' x
  printf '\r\n'
} >>"$GEN/prog/qzproto.f04"
head -c 200000 /dev/zero | tr '\0' o >"$GEN/P.qzt"
rm -rf "$WORK/counted" "$WORK/count"
cp -R "$GEN" "$WORK/counted"
(cd "$WORK/counted" && LD_PRELOAD="$SHIM" QZ_FAULT_PATH=P.qzt QZ_FAULT_COUNT="$WORK/count" \
  ./prog/generator /SPAWNED P >/dev/null 2>&1) || fail "the side file project does not generate"
writes=$(cut -d' ' -f1 "$WORK/count")
screen_side="$WORK/screen-side.qzt"  # what one screen writes to it, whole
cp "$WORK/counted/P.qzt" "$screen_side"
[ "$(wc -c <"$screen_side")" -eq 70002 ] || fail "the side file project writes $(wc -c <"$screen_side") bytes of a screen"
[ "$writes" -ge 4 ] || fail "the side file project writes $writes times to P.qzt"
side_cases=0
for sig in 15 2 1 10; do
  n=1
  while [ $n -le "$writes" ]; do
    what="generator, signal $sig at write $n of P.qzt"
    D="$WORK/case"
    rm -rf "$D"
    cp -R "$GEN" "$D"
    (cd "$D" && LD_PRELOAD="$SHIM" QZ_FAULT_PATH=P.qzt QZ_FAULT_WRITE=$n QZ_FAULT_SIGNAL=$sig \
      ./prog/generator /SPAWNED P </dev/null >/dev/null 2>&1)
    STATUS=$?
    [ $STATUS -eq $((128 + sig)) ] || fail "$what: status $STATUS"
    size=$(wc -c <"$D/P.qzt")
    # Each screen writes a first block, then the rest when it ends: a signal at the first
    # write of a screen finds nothing written of it, one at the second write the first block.
    if [ $((n % 2)) -eq 1 ]; then
      [ "$size" -eq 0 ] || fail "$what: $size bytes left, none written yet"
    else
      [ "$size" -gt 0 ] && [ "$size" -lt 70002 ] || fail "$what: $size bytes left"
      head -c "$size" "$screen_side" | cmp -s - "$D/P.qzt" || fail "$what: not what the screen wrote"
    fi
    side_cases=$((side_cases + 1))
    n=$((n + 1))
  done
done
echo "generator, screen side file: $side_cases interrupts"

# --- generator, the moment of success ---------------------------------------------------------
# The move of the new main output onto P.qzs is the moment the run succeeds. A signal raised at
# that rename waits until the move is made; one raised at the close of the index file, which
# stays open until the program ends, comes after it. Either ends the program with status 0 and
# the whole new P.qzs in place, nothing left beside it. Nothing of what the run printed before
# (the trace of /debug) is lost, and nothing more is done: the display service is not finished
# after a signal at the move.
printf 'old application' >"$GEN/P.qzs"
success_cases=0
for mode in /SPAWNED /debug; do
  R="$WORK/reference"
  rm -rf "$R"
  cp -R "$GEN" "$R"
  (cd "$R" && QZ_DISPLAY_LOG=display.log ./prog/generator $mode P </dev/null >out.txt 2>&1) ||
    fail "the side file project does not generate with $mode"
  for sig in 15 2 1; do
    for when in move after; do
      case $when in
        move) watched='P.qzs~*' point=QZ_FAULT_RENAME=1 moment=at ;;
        after) watched=P.qze point=QZ_FAULT_CLOSE=1 moment=after ;;
      esac
      what="generator $mode, signal $sig $moment the move of P.qzs"
      D="$WORK/case"
      rm -rf "$D"
      cp -R "$GEN" "$D"
      (cd "$D" && env LD_PRELOAD="$SHIM" QZ_FAULT_PATH="$watched" "$point" QZ_FAULT_SIGNAL=$sig \
        QZ_DISPLAY_LOG=display.log ./prog/generator $mode P </dev/null >out.txt 2>&1)
      STATUS=$?
      [ $STATUS -eq 0 ] || fail "$what: status $STATUS"
      cmp -s "$D/P.qzs" "$R/P.qzs" || fail "$what: P.qzs is not the new application"
      [ -z "$(temporaries_in "$D")" ] || fail "$what: left $(temporaries_in "$D")"
      cmp -s "$D/out.txt" "$R/out.txt" || fail "$what: printed $(cat "$D/out.txt")"
      if [ $mode = /debug ]; then
        [ "$(tail -n 1 "$R/display.log")" = "09 status=0" ] || fail "$mode: the display is not finished"
        if [ $when = move ]; then
          sed '$d' "$R/display.log" | cmp -s - "$D/display.log" ||
            fail "$what: display calls $(cat "$D/display.log")"
        else
          cmp -s "$D/display.log" "$R/display.log" || fail "$what: display calls $(cat "$D/display.log")"
        fi
      fi
      success_cases=$((success_cases + 1))
    done
  done
done
echo "generator, the moment of success: $success_cases interrupts"

# --- generator at a terminal ------------------------------------------------------------------
# A project of one item in $1 whose hierarchy record names viewable item $2 (5: there is none,
# so the damaged-files alert comes); the fragments and a link to the program lie in $1/prog.
# The prologue writes 40000 empty lines, more than the main output's buffer holds, so the
# main output file is written while the generation goes on.
make_project() {
  dir=$1
  mkdir -p "$dir/prog"
  ln -s "$BIN/generator" "$dir/prog/generator"
  i=1
  while [ $i -le 19 ]; do
    name=$(printf 'qzproto.f%02d' $i)
    case $i in
      1) printf '1   %s\r\n0   40000\r\n' "$name" >"$dir/prog/$name" ;;
      2 | 18) printf '10         ,x"10"\r\n' >"$dir/prog/$name" ;;
      *) printf '1   %s\r\n' "$name" >"$dir/prog/$name" ;;
    esac
    i=$((i + 1))
  done
  # hierarchy record: wbs "A", viewable_number at offset 102, 340 bytes in all
  { printf 'A'; head -c 101 /dev/zero; printf "\\$(printf '%03o' "$2")\\000\\000\\000"; head -c 234 /dev/zero; } >"$dir/P.qzh"
  # index entry: level 1, record 0, flag 0, key "A", 108 bytes
  { printf '\001\000\000\000\000\000\000A'; head -c 100 /dev/zero; } >"$dir/P.qze"
  # settings: a 640 x 480 screen
  { head -c 10 /dev/zero; printf '\200\002\340\001'; head -c 4 /dev/zero; } >"$dir/P.qzg"
  : >"$dir/P.qzv"
}

start() {
  tmux -L "$SOCK" -f /dev/null new-session -d -s "$1" -x 100 -y 70 sh ||
    fail "tmux cannot start a session"
  tmux -L "$SOCK" set-option -t "$1" status off >/dev/null
}
type_line() { tmux -L "$SOCK" send-keys -t "$1" "$2" Enter; }
pane() { tmux -L "$SOCK" capture-pane -p -N -t "$1"; }

wait_for_text() {
  n=0
  while [ $n -lt 100 ]; do
    pane "$1" | grep -qF -- "$2" && return 0
    sleep 0.1
    n=$((n + 1))
  done
  fail "\"$2\" never shown" "$1"
}
wait_for_file() {
  n=0
  while [ $n -lt 100 ]; do
    [ -s "$1" ] && return 0
    sleep 0.1
    n=$((n + 1))
  done
  fail "$1 never written" "$2"
}
# The program whose process number is in $1 has ended.
wait_gone() {
  wait_for_file "$1" "$2"
  n=0
  while [ $n -lt 100 ]; do
    kill -0 "$(cat "$1")" 2>/dev/null || return 0
    sleep 0.1
    n=$((n + 1))
  done
  fail "the program did not end" "$2"
}

# run_in SESSION DIR [SETTING...]: starts the generator on project P of DIR in the pane, with
# the settings in its environment; its process number goes to DIR/pid.
run_in() {
  session=$1
  dir=$2
  shift 2
  type_line "$session" "cd '$dir' && sh -c 'echo \$\$ >pid; exec env $* ./prog/generator P'"
}

# ended SESSION DIR STATUS: the program ended with STATUS, and echo and line mode are on, the
# cursor is visible and the pane shows the user's own screen again.
ended() {
  wait_gone "$2/pid" "$1"
  # An interrupted command line drops what follows it: the shell is asked afterwards.
  type_line "$1" "echo status=\$? >status.txt; stty -a >stty.txt"
  wait_for_file "$2/stty.txt" "$1"
  [ "$(cat "$2/status.txt")" = "status=$3" ] || fail "$2: $(cat "$2/status.txt"), expected $3" "$1"
  modes=$(tr ' ' '\n' <"$2/stty.txt")
  echo "$modes" | grep -qx 'icanon' || fail "$2: line mode not back: $(cat "$2/stty.txt")" "$1"
  echo "$modes" | grep -qx 'echo' || fail "$2: echo not back: $(cat "$2/stty.txt")" "$1"
  flags=$(tmux -L "$SOCK" display-message -p -t "$1" '#{cursor_flag} #{alternate_on}')
  [ "$flags" = "1 0" ] || fail "$2: cursor visible / alternate screen: \"$flags\"" "$1"
  pane "$1" | grep -qF "Generating Application" && fail "$2: the progress window is still shown" "$1"
  pane "$1" | grep -qF "./prog/generator P" || fail "$2: the user's screen did not come back" "$1"
}

terminal_cases=0

# 1. and 2. The fatal pause waits for a key (qzproto.f01 is missing): SIGTERM from another
#    program, and SIGINT from the keyboard.
for how in term keyboard; do
  DIR="$WORK/pause-$how"
  make_project "$DIR" 0
  rm "$DIR/prog/qzproto.f01"
  start "pause-$how"
  run_in "pause-$how" "$DIR"
  wait_for_text "pause-$how" "Press any key to continue:"
  if [ $how = term ]; then
    kill -TERM "$(cat "$DIR/pid")"
    ended "pause-$how" "$DIR" 143
  else
    tmux -L "$SOCK" send-keys -t "pause-$how" C-c
    ended "pause-$how" "$DIR" 130
  fi
  terminal_cases=$((terminal_cases + 1))
done

# 3. The damaged-files alert waits for ESCAPE: SIGTERM, and the other signals that end a
#    program (SIGUSR1, SIGUSR2, SIGALRM, SIGHUP).
for sig in 15 10 12 14 1; do
  DIR="$WORK/alert-$sig"
  make_project "$DIR" 5
  start "alert-$sig"
  run_in "alert-$sig" "$DIR"
  wait_for_text "alert-$sig" "become currupted"
  kill -"$sig" "$(cat "$DIR/pid")"
  ended "alert-$sig" "$DIR" $((128 + sig))
  terminal_cases=$((terminal_cases + 1))
done

# The program whose process number is in $1 is stopped.
wait_stopped() {
  n=0
  while [ $n -lt 100 ]; do
    case $(ps -o stat= -p "$(cat "$1")" 2>/dev/null) in T*) return 0 ;; esac
    sleep 0.1
    n=$((n + 1))
  done
  fail "the program did not stop" "$2"
}
# given_back SESSION DIR WHAT: the shell has the terminal, as the user had it.
given_back() {
  rm -f "$2/stty-stopped.txt"
  type_line "$1" "stty -a >stty-stopped.txt"
  wait_for_file "$2/stty-stopped.txt" "$1"
  modes=$(tr ' ' '\n' <"$2/stty-stopped.txt")
  echo "$modes" | grep -qx 'icanon' || fail "$3: line mode not back while stopped" "$1"
  echo "$modes" | grep -qx 'echo' || fail "$3: echo not back while stopped" "$1"
  flags=$(tmux -L "$SOCK" display-message -p -t "$1" '#{cursor_flag} #{alternate_on}')
  [ "$flags" = "1 0" ] || fail "$3: cursor visible / alternate screen while stopped: \"$flags\"" "$1"
}

# 4. The alert stopped from outside (SIGTSTP): the terminal goes back to the shell. Continued
#    from outside (SIGCONT) while the shell holds the terminal, the program leaves it alone
#    (and stops again when it would read a key); brought back with fg, it takes the terminal
#    again, draws the alert anew, and ESCAPE still closes it.
DIR="$WORK/alert-stop"
make_project "$DIR" 5
start alert-stop
run_in alert-stop "$DIR"
wait_for_text alert-stop "become currupted"
kill -TSTP "$(cat "$DIR/pid")"
wait_stopped "$DIR/pid" alert-stop
given_back alert-stop "$DIR" "SIGTSTP"
kill -CONT "$(cat "$DIR/pid")"
wait_stopped "$DIR/pid" alert-stop
given_back alert-stop "$DIR" "SIGCONT in the background"
type_line alert-stop "fg"
n=0
until [ "$(tmux -L "$SOCK" display-message -p -t alert-stop '#{alternate_on}')" = 1 ] &&
  pane alert-stop | grep -qF "become currupted"; do
  n=$((n + 1))
  [ $n -lt 100 ] || fail "the alert is not drawn again after fg" alert-stop
  sleep 0.1
done
tmux -L "$SOCK" send-keys -t alert-stop Escape
ended alert-stop "$DIR" 2
terminal_cases=$((terminal_cases + 1))

# 5. and 6. In the middle of the generation, at the first write of the main output file.
for sig in 15 2; do
  DIR="$WORK/generating-$sig"
  make_project "$DIR" 0
  start "generating-$sig"
  run_in "generating-$sig" "$DIR" LD_PRELOAD="$SHIM" QZ_FAULT_PATH="P.qzs~*" QZ_FAULT_WRITE=1 \
    QZ_FAULT_SIGNAL=$sig ASAN_OPTIONS="$ASAN_OPTIONS"
  ended "generating-$sig" "$DIR" $((128 + sig))
  terminal_cases=$((terminal_cases + 1))
done
# 7. SIGTERM at the move of the main output: the run has succeeded; the terminal is back and
#    the status is 0, the new application in place.
DIR="$WORK/moved"
make_project "$DIR" 0
printf 'old application' >"$DIR/P.qzs"
start moved
run_in moved "$DIR" LD_PRELOAD="$SHIM" QZ_FAULT_PATH="P.qzs~*" QZ_FAULT_RENAME=1 QZ_FAULT_SIGNAL=15 \
  ASAN_OPTIONS="$ASAN_OPTIONS"
ended moved "$DIR" 0
rm -rf "$WORK/moved-whole"
make_project "$WORK/moved-whole" 0
(cd "$WORK/moved-whole" && ./prog/generator /SPAWNED P </dev/null >/dev/null) ||
  fail "the terminal project does not generate"
cmp -s "$DIR/P.qzs" "$WORK/moved-whole/P.qzs" || fail "$DIR: P.qzs is not the new application"
[ -z "$(temporaries_in "$DIR")" ] || fail "$DIR: left $(temporaries_in "$DIR")"
terminal_cases=$((terminal_cases + 1))
echo "generator at a terminal: $terminal_cases interrupts"

echo "ok"
exit 0
