#!/bin/sh
# The installed tree, used as a user has it: installed into a temporary prefix (and staged
# under DESTDIR), then moved, so that nothing of the build can be reached through it, it holds
# exactly the programs, the HTML template set with its link to the generator, the manual
# pages, the documents with the sample project, the bash completion and the lintian
# overrides; with only those files the sample is packed, indexed by both index builders and
# generated through share/qz/templates/html/generator, and the application is the one the
# build's own programs make with the templates of the source tree; projectfile build finds
# the installed template set, and builds the installed sample from another folder. Every
# manual page renders without a warning and names the folders of the prefix it was installed
# under. The uninstall script removes exactly what an install put there.
# Usage: sh install_test.sh BUILD_DIR SOURCE_DIR CMAKE
set -u
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR SOURCE_DIR CMAKE"; exit 2; }
BUILD=$(cd "$1" && pwd) || { echo "FAIL: no folder $1"; exit 1; }
SRC=$(cd "$2" && pwd) || { echo "FAIL: no folder $2"; exit 1; }
CMAKE=$3

WORK=$(mktemp -d)
trap 'chmod -R u+w "$WORK"; rm -rf "$WORK"' EXIT INT TERM
fail() {
  echo "FAIL: $1"
  [ -n "${OUT:-}" ] && printf '%s\n' "--- output:" "$OUT"
  exit 1
}

# What an installation holds, below its prefix ("@" marks a link).
EXAMPLES="ANCHOR.PCC FERRY.PCC HARBOUR.PCX HISTORY.TXT LOGBOOK.TXT MAP.PCC PRICES.TXT
SAILBOAT.PCC STEAMER.PCC TRAWLER.PCC TUG.PCC sample.json"
EXPECTED=$( (
  printf '%s\n' bin/generator bin/indexer bin/projectfile bin/textindexer \
    libexec/qz/projectfile-serve share/bash-completion/completions/projectfile \
    share/doc/qz/README.md share/doc/qz/changelog.gz share/doc/qz/copyright \
    share/doc/qz/docs/reference.md share/doc/qz/docs/screenshot.png \
    share/doc/qz/docs/templates.md share/lintian/overrides/qz \
    share/man/man1/generator.1.gz share/man/man1/indexer.1.gz \
    share/man/man1/projectfile.1.gz share/man/man1/textindexer.1.gz \
    share/man/man5/qz-description.5.gz share/qz/description.schema.json \
    share/qz/templates/html/generator@
  for f in $EXAMPLES; do echo "share/doc/qz/examples/$f"; done
  i=1
  while [ $i -le 19 ]; do
    printf 'share/qz/templates/html/qzproto.f%02d\n' $i
    i=$((i + 1))
  done
) | LC_ALL=C sort)

# listing DIR: every file and link below DIR, links marked with "@", sorted.
listing() {
  (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort | while read -r f; do
    if [ -L "$f" ]; then echo "$f@"; else echo "$f"; fi
  done)
}

# Installed with --prefix, and staged under DESTDIR with a prefix of its own.
OUT=$("$CMAKE" --install "$BUILD" --prefix "$WORK/prefix" 2>&1) || fail "cmake --install --prefix"
OUT=$(DESTDIR="$WORK/stage" "$CMAKE" --install "$BUILD" --prefix /opt/qz 2>&1) ||
  fail "cmake --install with DESTDIR"
OUT=""
for tree in "$WORK/prefix" "$WORK/stage/opt/qz"; do
  got=$(listing "$tree")
  [ "$got" = "$EXPECTED" ] || fail "$tree holds:
$got
expected:
$EXPECTED"
  link=$(readlink "$tree/share/qz/templates/html/generator")
  case "$link" in
    /*) fail "the generator link in $tree is absolute: $link" ;;
  esac
  [ "$tree/share/qz/templates/html/$link" -ef "$tree/bin/generator" ] ||
    fail "the generator link in $tree leads to $link, not to bin/generator"
done

# Every manual page is gzipped and renders without a warning, under its own name, and names
# the folders of the prefix it was installed under (staged under DESTDIR, the prefix given,
# without DESTDIR), never the one the build was configured with.
for tree in "$WORK/prefix" "$WORK/stage/opt/qz"; do
  prefix=/opt/qz
  [ "$tree" = "$WORK/prefix" ] && prefix=$WORK/prefix
  for page in man1/generator.1 man1/indexer.1 man1/textindexer.1 man1/projectfile.1 \
    man5/qz-description.5; do
    file="$tree/share/man/$page.gz"
    name=$(basename "$page" | sed 's/\.[0-9]$//')
    gzip -t "$file" 2>/dev/null || fail "$page.gz is not gzipped"
    OUT=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$OUT" ] || fail "man -l $page.gz warns"
    OUT=$(MANWIDTH=80 man -l "$file" 2>&1)
    case $page in
      man1/*) sections="NAME SYNOPSIS DESCRIPTION EXIT_STATUS DIAGNOSTICS" ;;
      *) sections="NAME SYNOPSIS DESCRIPTION DIAGNOSTICS EXAMPLES" ;;
    esac
    for section in $sections; do
      heading=$(echo "$section" | tr _ ' ')
      printf '%s\n' "$OUT" | grep -q "^$heading" || fail "man -l $page.gz has no $heading"
    done
    printf '%s\n' "$OUT" | grep -q "^ *$name " || fail "man -l $page.gz does not name $name"
    if printf '%s\n' "$OUT" | grep -q "/usr/local"; then
      fail "man -l $page.gz names /usr/local, not the prefix $prefix"
    fi
    case $page in
      man1/generator.1 | man1/projectfile.1) named=$prefix/share/qz/templates/html ;;
      man5/*) named=$prefix/share/doc/qz/examples/sample.json ;;
      *) named="" ;;
    esac
    if [ -n "$named" ]; then
      # Wide enough that no name is broken across lines.
      MANWIDTH=1000 man -l "$file" 2>/dev/null | grep -qF "$named" ||
        fail "man -l $page.gz does not name $named"
    fi
  done
done
OUT=""

# The installed tree moved elsewhere still works: nothing in it names where it was installed.
mv "$WORK/prefix" "$WORK/moved"
INST="$WORK/moved"

# The sample through the installed programs alone, from the project's folder.
mkdir "$WORK/installed"
cp -R "$SRC/examples/." "$WORK/installed/"
cd "$WORK/installed"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/projectfile" pack sample.json sample 2>&1) ||
  fail "installed projectfile pack"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/textindexer" sample 2>&1) || fail "installed textindexer"
[ -s sample.qze ] || fail "installed textindexer wrote no index"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/indexer" sample 2>&1) || fail "installed indexer"
OUT=$(PATH=/usr/bin:/bin "$INST/share/qz/templates/html/generator" sample /SPAWNED </dev/null 2>&1) ||
  fail "generator through share/qz/templates/html/generator ended with status $?"
grep -q '^screen=start_up' sample.qzs || fail "the application has no first screen"

# The same through the build's programs and the source tree's templates.
mkdir "$WORK/built" "$WORK/built/prog"
cp -R "$SRC/examples/." "$WORK/built/"
cp "$SRC"/templates/html/qzproto.f?? "$WORK/built/prog/"
ln -s "$BUILD/bin/generator" "$WORK/built/prog/generator"
cd "$WORK/built"
OUT=$("$BUILD/bin/projectfile" pack sample.json sample 2>&1 && "$BUILD/bin/indexer" sample 2>&1 &&
  prog/generator sample /SPAWNED </dev/null 2>&1) || fail "the build's programs on the sample"
OUT=""
for f in sample.qzh sample.qzv sample.qzg sample.qze sample.qzs sample.qzt; do
  cmp -s "$WORK/built/$f" "$WORK/installed/$f" || fail "$f of the installed programs differs"
done

# projectfile build finds the installed programs and template set from its own folder, and
# makes the page the build tree's projectfile makes.
cd "$WORK/installed"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/projectfile" build sample.json page 2>&1) ||
  fail "installed projectfile build"
printf '%s\n' "$OUT" | grep -qF "$INST/share/qz/templates/html" ||
  fail "installed projectfile build did not use the installed templates"
cd "$WORK/built"
OUT=$("$BUILD/bin/projectfile" build sample.json page 2>&1) || fail "the build's projectfile build"
OUT=""
cmp -s "$WORK/built/page/index.html" "$WORK/installed/page/index.html" ||
  fail "the page of the installed projectfile build differs"

# The installed projectfile serve runs the installed preview program, which builds the page
# with the installed programs and serves it until a signal ends it.
cd "$WORK/installed"
PATH=/usr/bin:/bin "$INST/bin/projectfile" serve sample.json --port 0 >"$WORK/serve.out" 2>&1 &
serving=$!
for _ in $(seq 100); do
  grep -q 'built: the page is up to date' "$WORK/serve.out" && break
  kill -0 "$serving" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$serving" 2>/dev/null
wait "$serving"
status=$?
OUT=$(cat "$WORK/serve.out")
grep -q '^Serving sample.json at http://127.0.0.1:[0-9]*/' "$WORK/serve.out" &&
  grep -q 'built: the page is up to date' "$WORK/serve.out" || fail "installed projectfile serve"
[ "$status" = 143 ] || fail "installed projectfile serve ended with status $status, not by SIGTERM"
OUT=""

# The installed sample builds from another folder, read-only as a system's documents are:
# build writes nothing beside the description, and the page is the one a copy of the sample
# gives.
mkdir "$WORK/elsewhere"
cd "$WORK/elsewhere"
chmod -R a-w "$INST/share/doc/qz/examples"
OUT=$(PATH=/usr/bin:/bin "$INST/bin/projectfile" build "$INST/share/doc/qz/examples/sample.json" \
  page 2>&1) || fail "installed projectfile build of the installed sample"
chmod -R u+w "$INST/share/doc/qz/examples"
OUT=""
cmp -s "$WORK/elsewhere/page/index.html" "$WORK/installed/page/index.html" ||
  fail "the page of the installed sample differs from the page of a copy of the sample"
left=$(cd "$INST/share/doc/qz/examples" && ls | LC_ALL=C sort | tr '\n' ' ')
[ "$left" = "$(printf '%s\n' $EXAMPLES | LC_ALL=C sort | tr '\n' ' ')" ] ||
  fail "building the installed sample left files beside it: $left"

# The uninstall script removes exactly what an install puts under the prefix, and the
# project's own folders it leaves empty; a file of another program, in a folder the install
# shares (bin/) or in one of the project's own (share/doc/qz/), stays, with its folder.
OUT=$(DESTDIR="$WORK/uninstall" "$CMAKE" --install "$BUILD" --prefix /opt/qz 2>&1) ||
  fail "cmake --install before uninstalling"
echo other >"$WORK/uninstall/opt/qz/bin/other-tool"
mkdir "$WORK/uninstall/opt/qz/share/doc/qz/notes"
echo mine >"$WORK/uninstall/opt/qz/share/doc/qz/notes/mine.txt"
OUT=$(DESTDIR="$WORK/uninstall" "$CMAKE" -DQZ_PREFIX=/opt/qz -P "$BUILD/qz_uninstall.cmake" 2>&1) ||
  fail "qz_uninstall.cmake"
got=$(cd "$WORK/uninstall/opt/qz" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort |
  tr '\n' ' ')
expected="bin bin/other-tool libexec share share/bash-completion share/bash-completion/completions \
share/doc share/doc/qz share/doc/qz/notes share/doc/qz/notes/mine.txt share/lintian \
share/lintian/overrides share/man share/man/man1 share/man/man5 "
[ "$got" = "$expected" ] || fail "after uninstalling, the prefix holds:
$got
expected:
$expected"
rm -r "$WORK/uninstall/opt/qz/share/doc/qz/notes"
OUT=$(DESTDIR="$WORK/uninstall" "$CMAKE" -DQZ_PREFIX=/opt/qz -P "$BUILD/qz_uninstall.cmake" 2>&1) ||
  fail "qz_uninstall.cmake once more"
[ ! -e "$WORK/uninstall/opt/qz/share/doc/qz" ] ||
  fail "uninstalling once more leaves the emptied share/doc/qz"
OUT=""
echo "installed tree, its programs, manual pages, sample and uninstall as expected"
