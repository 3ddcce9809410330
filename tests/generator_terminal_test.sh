#!/bin/sh
# `generator` at a real terminal, a tmux pane: the progress window and the damaged-files
# alert are drawn at their places, a key other than ESCAPE leaves the alert on the screen,
# ESCAPE ends it, and afterwards the terminal is fully back (echo and line mode, the cursor
# visible, the user's own screen). Also after the fatal pause, and after an interrupt.
# Usage: sh generator_terminal_test.sh BINDIR
set -u
BIN=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
command -v tmux >/dev/null 2>&1 || { echo "FAIL: tmux is not installed (tools/setup.sh)"; exit 1; }

WORK=$(mktemp -d)
SOCK="qzgen$$"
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

# A project of one item in $1, whose hierarchy record names viewable item $2; the template
# fragments and a link to the program lie in $1/prog.
make_project() {
  dir=$1
  mkdir -p "$dir/prog"
  ln -s "$BIN/generator" "$dir/prog/generator"
  i=1
  while [ $i -le 19 ]; do
    name=$(printf 'qzproto.f%02d' $i)
    if [ $i -eq 2 ] || [ $i -eq 18 ]; then
      printf '10         ,x"10"\r\n' >"$dir/prog/$name"
    else
      printf '1   %s\r\n' "$name" >"$dir/prog/$name"
    fi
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

# start SESSION COLUMNS ROWS: a shell in a new pane of that size.
start() {
  tmux -L "$SOCK" -f /dev/null new-session -d -s "$1" -x "$2" -y "$3" sh ||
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

# at SESSION ROW COLUMN TEXT: the text stands at that row and column (both from 0).
at() {
  got=$(pane "$1" | sed -n "$(($2 + 1))p" | cut -c"$(($3 + 1))-$(($3 + ${#4}))")
  [ "$got" = "$4" ] || fail "row $2 column $3: expected \"$4\", got \"$got\"" "$1"
}

# restored SESSION DIR: after the program, echo and line mode are on, the cursor is visible and
# the pane shows the user's own screen again.
restored() {
  wait_for_file "$2/stty.txt" "$1"
  modes=$(tr ' ' '\n' <"$2/stty.txt")
  echo "$modes" | grep -qx 'icanon' || fail "line mode not back: $(cat "$2/stty.txt")"
  echo "$modes" | grep -qx 'echo' || fail "echo not back: $(cat "$2/stty.txt")"
  flags=$(tmux -L "$SOCK" display-message -p -t "$1" '#{cursor_flag} #{alternate_on}')
  [ "$flags" = "1 0" ] || fail "cursor visible / alternate screen: expected \"1 0\", got \"$flags\"" "$1"
}

frame80="+------------------------------------------------------------------------------+"
line1="Your Viewable Item (P.qzv       ) and Hierarchy (P.qzh       ) have"
line2="become currupted.  Restore these files from your most recent backup"
line3="                    (Press ESCAPE to continue.)"

# 1. The alert on a screen as tall as the settings describe (60 rows): drawn unmoved.
ALERT_DIR="$WORK/alert"
make_project "$ALERT_DIR" 5
start alert 100 70
type_line alert "cd '$ALERT_DIR' && ./prog/generator P; echo status=\$? >status.txt; stty -a >stty.txt"
wait_for_text alert "become currupted"
at alert 26 0 "$frame80"
at alert 27 11 "$line1"
at alert 29 11 "$line2"
at alert 31 11 "$line3"
at alert 32 0 "$frame80"
at alert 23 70 " ESCAPE "
pane alert | grep -qF "Generating Application" && fail "the progress window was not closed" alert
tmux -L "$SOCK" send-keys -t alert x
tmux -L "$SOCK" send-keys -t alert Enter
sleep 0.5
[ -e "$ALERT_DIR/status.txt" ] && fail "a key other than ESCAPE ended the alert" alert
at alert 27 11 "$line1"
tmux -L "$SOCK" send-keys -t alert Escape
wait_for_file "$ALERT_DIR/status.txt" alert
[ "$(cat "$ALERT_DIR/status.txt")" = "status=2" ] || fail "alert ended with $(cat "$ALERT_DIR/status.txt")" alert
restored alert "$ALERT_DIR"
pane alert | grep -qF "become currupted" && fail "the alert is still on the screen" alert
pane alert | grep -qF "./prog/generator P" || fail "the user's screen did not come back" alert

# 2. The progress window stays through a fatal pause; any key ends it.
PAUSE_DIR="$WORK/pause"
make_project "$PAUSE_DIR" 0
rm "$PAUSE_DIR/prog/qzproto.f01"
start pause 80 24
type_line pause "cd '$PAUSE_DIR' && ./prog/generator P; echo status=\$? >status.txt; stty -a >stty.txt"
wait_for_text pause "Press any key to continue:"
at pause 1 1 "+------------------------------------+"
at pause 4 1 "|"
at pause 4 11 "Generating Application: ..."
at pause 4 38 "|"
at pause 6 1 "+------------------------------------+"
pane pause | grep -qF "Error has occurred trying to open qzproto.f01" ||
  fail "the error line is not shown" pause
tmux -L "$SOCK" send-keys -t pause q
wait_for_file "$PAUSE_DIR/status.txt" pause
[ "$(cat "$PAUSE_DIR/status.txt")" = "status=1" ] || fail "pause ended with $(cat "$PAUSE_DIR/status.txt")" pause
restored pause "$PAUSE_DIR"
pane pause | grep -qF "Generating Application" && fail "the progress window is still shown" pause
# The error line stays readable on the user's screen.
pane pause | grep -qF "Error has occurred trying to open qzproto.f01" ||
  fail "the error line was lost" pause

# 3. On a terminal of 24 rows the alert moves up to fit, with its texts and button; an
#    interrupt ends the program and the terminal is back all the same.
SMALL_DIR="$WORK/small"
make_project "$SMALL_DIR" 5
start small 80 24
type_line small "cd '$SMALL_DIR' && ./prog/generator P"
wait_for_text small "become currupted"
at small 17 0 "$frame80"
at small 18 11 "$line1"
at small 20 11 "$line2"
at small 22 11 "$line3"
at small 23 0 "$frame80"
at small 14 70 " ESCAPE "
tmux -L "$SOCK" send-keys -t small C-c
# Keys typed before the program has ended could still be read by it: wait until the shell is
# back in the pane.
n=0
while [ "$(tmux -L "$SOCK" display-message -p -t small '#{pane_current_command}')" = generator ]; do
  [ $n -lt 100 ] || fail "the interrupt did not end the program" small
  sleep 0.1
  n=$((n + 1))
done
# The shell drops the rest of an interrupted command line: ask it afterwards.
type_line small "echo status=\$? >status.txt; stty -a >stty.txt"
wait_for_file "$SMALL_DIR/status.txt" small
[ "$(cat "$SMALL_DIR/status.txt")" = "status=130" ] || fail "interrupt ended with $(cat "$SMALL_DIR/status.txt")" small
restored small "$SMALL_DIR"

echo "ok"
exit 0
